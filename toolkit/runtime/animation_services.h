// The runtime's seam into the animation library, which sits above it: what
// the argument parsers need of channels (the channel references of camera
// and instance inquiries). Filled by LX_Register_Animation_Seams (seam.h).
// Defaults: no channel exists, so none is found or known, and making one
// reports that animation is not available in this build.
#pragma once

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;

struct LX_Runtime_Animation_Seam {
  // Stores in *result the first channel of the type in the owner's list
  // (depth first); leaves *result unchanged when there is none.
  void (*find_channel)(Comm_Type** result, Comm_Type* first, LdToken type);
  // A new channel node of that name in the scene's channel list, appended
  // to the owner's list; null after a report when the name is taken.
  Comm_Type* (*alloc_channel_node)(const char* name, Comm_Type** owner_list);
  // True when node is an animation channel node of the current scene; the
  // channel-id reference of a list is refused otherwise.
  bool (*is_channel)(const Comm_Type* node);
  // Records in a new channel its type, its owner, the owner's kind token
  // and the caller's extra word.
  void (*set_owner)(Comm_Type* channel, LdToken type, void* owner, LdToken owner_kind, const void* extra);
  // The channel node's name.
  const char* (*channel_name)(const Comm_Type* channel);
};
extern LX_Runtime_Animation_Seam Lv_Runtime_Animation_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Runtime_Animation_Seam Lv_Runtime_Animation_Seam_Defaults;
