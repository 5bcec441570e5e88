// The animation channel record: the payload of a channel node, which an
// instance, camera, light or surface owns in its channel chain. The scene
// database holds it below the animation library, which makes, evaluates
// and deletes channels (toolkit/animation/anim_records.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/nodes.h"

// The payload of a channel node; the node's child link heads its children.
struct LX_AnimChannel_Struct {
  LdToken type;
  std::int16_t opened;
  std::int32_t euler_order;  // 0..11, for Lt_EULERROTATE channels
  std::int16_t lock_axis;
  std::int16_t inherit_transform;
  void* parent;         // owner node or record, or the parent channel node
  LdToken parent_kind;  // Lt_INSTANCE, Lt_CAMERA, ..., Lt_ANIMCHAN for a child
  void* texture_layer;  // surface-texture layer of a surface's channel
  Comm_Type* controller;
  Comm_Type* previous;  // chain links
  Comm_Type* next;
};

inline LX_AnimChannel_Struct* LX_Channel_Of(const Comm_Type* node) {
  return static_cast<LX_AnimChannel_Struct*>(node->payload);
}
