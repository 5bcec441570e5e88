// What the runtime needs of the animation subsystem: finding and making the
// channels of a camera or instance for the channel references of argument
// lists, and checking that an address names a channel of the scene.
#pragma once

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;

// Stores in *result the first channel of the type in the owner's list
// (depth first); leaves *result unchanged when there is none.
void LX_FindAnimChannel(Comm_Type** result, Comm_Type* first, LdToken type);
// A new channel node of that name in the scene's channel list, appended to
// the owner's list; null after a report when the name is taken.
Comm_Type* LX_Alloc_AnimChannel_Node(const char* name, Comm_Type** owner_list);

// Filled by the animation subsystem:
// true when node is an animation channel node of the current scene; the
// channel-id reference of a list is refused otherwise.
bool LX_AnimChannel_Is_Known(const Comm_Type* node);
// Records in a new channel its type, its owner, the owner's kind token and
// the caller's extra word.
void LX_AnimChannel_Set_Owner(Comm_Type* channel, LdToken type, void* owner, LdToken owner_kind,
                              const void* extra);
// The channel node's name.
const char* LX_AnimChannel_Name(const Comm_Type* channel);
