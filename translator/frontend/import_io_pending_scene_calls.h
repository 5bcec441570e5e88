// Toolkit calls the Import I/O layer makes that the toolkit API does not
// declare yet: the camera and animation-channel calls (the animation system). Each
// declaration here goes, with its weak stand-in in
// import_io_pending_scene_calls.cpp, as soon as its owner declares it in
// toolkit/runtime/api.
#pragma once
#include "toolkit/runtime/lumora.h"

int Lx_Inquire_Camera(const char* name, ...);
// Animation channels by identifier (Lt_CHANNELID, id, items..., Lt_CMDEND).
int Lx_AnimChannel(LdToken selector, ...);
int Lx_Inquire_AnimChannel(LdToken selector, ...);
