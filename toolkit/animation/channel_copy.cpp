// Deep copies of channel trees for a copied owner: every channel a new node
// with a unique name, every controller a new one with its own keys, so that
// editing the copy never touches the source.
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/unique_name.h"

Comm_Type* lx_copy_anim_controller(const Comm_Type* source) {
  if (!source || !LX_Controller_Of(source)) return nullptr;
  const std::string name = LX_MakeHandleNameUnique(Lt_ANIMCTRLR, source->name ? source->name : "controller");
  Comm_Type* node = LX_Alloc_AnimController_Node(name.c_str());
  if (!node) return nullptr;
  LX_AnimController_Struct* copy = LX_Controller_Of(node);
  const LX_AnimController_Struct* from = LX_Controller_Of(source);
  *copy = *from;
  copy->references = 1;
  copy->creator_reference = 1;
  copy->tail_valid = 0;
  copy->derived_current = 0;
  copy->first_key = nullptr;
  copy->last_key = nullptr;
  // Keys are appended at the tail in the source's order, so that keys
  // sharing a time are all kept.
  LX_AnimKeyframe_Node* tail = nullptr;
  for (const LX_AnimKeyframe_Node* key = from->first_key; key; key = key->next) {
    LX_AnimKeyframe_Node* alone = nullptr;
    LX_AnimKeyframe_Node* k = LX_Alloc_AnimKeyframe_Node(nullptr, key->time, &alone);
    *k = *key;
    k->previous = tail;
    k->next = nullptr;
    if (tail)
      tail->next = k;
    else
      copy->first_key = k;
    tail = k;
  }
  copy->last_key = tail;
  copy->tail_valid = 1;
  return node;
}

int LX_Copy_Local_Animation_Channels(Comm_Type* first, Comm_Type** target_head, Comm_Type* owner, void* sub_owner) {
  // The chains still to copy: trees read from files may be deep, so no
  // recursion.
  struct Pending {
    Comm_Type* first;
    Comm_Type** head;
    void* parent;
    void* sub_parent;
  };
  std::vector<Pending> pending{{first, target_head, owner, sub_owner}};
  while (!pending.empty()) {
    const Pending chain = pending.back();
    pending.pop_back();
    for (Comm_Type* source = chain.first; source && LX_Channel_Of(source); source = LX_Channel_Of(source)->next) {
      const std::string name = LX_MakeHandleNameUnique(Lt_ANIMCHAN, source->name ? source->name : "channel");
      Comm_Type* node = LX_Alloc_AnimChannel_Node(name.c_str(), chain.head);
      if (!node) return 1;
      LX_AnimChannel_Struct* copy = LX_Channel_Of(node);
      const LX_AnimChannel_Struct* from = LX_Channel_Of(source);
      Comm_Type* const previous = copy->previous;
      Comm_Type* const next = copy->next;
      *copy = *from;
      copy->previous = previous;
      copy->next = next;
      copy->parent = from->parent_kind ? chain.parent : nullptr;
      copy->texture_layer = chain.sub_parent;
      copy->controller = nullptr;
      if (from->controller) LX_Anim_Assign_Controller(node, lx_copy_anim_controller(from->controller));
      if (source->children) pending.push_back({source->children, &node->children, node, nullptr});
    }
  }
  return 0;
}
