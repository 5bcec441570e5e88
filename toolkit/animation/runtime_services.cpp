// What the runtime's argument parsers ask of channels: whether an address
// is a channel of the scene, recording a new channel's owner, its name.
#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/animation_services.h"

bool LX_AnimChannel_Is_Known(const Comm_Type* node) { return LX_Anim_Is_Channel_Node(node); }

void LX_AnimChannel_Set_Owner(Comm_Type* channel, LdToken type, void* owner, LdToken owner_kind,
                              const void* extra) {
  if (!channel || !LX_Channel_Of(channel)) return;
  LX_AnimChannel_Struct* ch = LX_Channel_Of(channel);
  ch->type = type;
  ch->parent = owner;
  ch->parent_kind = owner_kind;
  ch->texture_layer = const_cast<void*>(extra);
}

const char* LX_AnimChannel_Name(const Comm_Type* channel) { return channel ? channel->name : nullptr; }
