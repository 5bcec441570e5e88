// Toolkit calls the Import I/O layer makes that the toolkit API does not
// declare yet: the instance inquiry (the scene database's instance API) and
// the camera and animation-channel calls (the animation system). Each
// declaration here goes, with its weak stand-in in
// import_io_pending_scene_calls.cpp, as soon as its owner declares it in
// toolkit/runtime/api.
#pragma once
#include "toolkit/runtime/lumora.h"

// Lx_Inquire_Instance(name, item, result pointers..., Lt_CMDSEP, ..., Lt_CMDEND).
int Lx_Inquire_Instance(const char* name, ...);
int Lx_Inquire_Camera(const char* name, ...);
// Animation channels by identifier (Lt_CHANNELID, id, items..., Lt_CMDEND).
int Lx_AnimChannel(LdToken selector, ...);
int Lx_Inquire_AnimChannel(LdToken selector, ...);
