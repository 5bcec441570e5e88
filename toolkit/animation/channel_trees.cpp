// Questions about channel trees that the scene database and the argument
// parsers ask: finding a channel by type and whether any channel is active.
#include "toolkit/animation/channel_walk.h"
#include "toolkit/runtime/api/lx_tokens.h"

void LX_FindAnimChannel(Comm_Type** result, Comm_Type* chain, LdToken type) {
  lx_anim_visit_channels(chain, [&](Comm_Type* node, int) {
    const LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    if (!ch || ch->type != type) return false;
    *result = node;
    return true;
  });
}

bool LX_Anim_Channel_Is_Active(const Comm_Type* channel, std::int16_t exclude_noise) {
  const LX_AnimController_Struct* c = LX_GetAnimControllerPtrFromAnimChanNode(channel);
  if (!c) return false;
  if (c->type != Lt_NOISE) return c->first_key != nullptr;
  return c->intensity > 0.0f && !exclude_noise;
}

void LX_HasActiveChannels(std::int16_t* flag, std::int16_t exclude_noise, Comm_Type* chain) {
  if (*flag) return;
  if (lx_anim_visit_channels(chain, [&](Comm_Type* node, int) { return LX_Anim_Channel_Is_Active(node, exclude_noise); }))
    *flag = 1;
}

void LX_CountNumActiveChannels(std::int32_t* count, std::int16_t exclude_noise, Comm_Type* chain) {
  lx_anim_visit_channels(chain, [&](Comm_Type* node, int) {
    if (LX_Anim_Channel_Is_Active(node, exclude_noise)) ++*count;
    return false;
  });
}
