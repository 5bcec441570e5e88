// Channel and controller nodes of the current scene: creation with their
// defaults, chains, controller sharing by reference count, deletion, and
// the small key-list helpers every other animation file uses.
#include "toolkit/animation/anim_records.h"

#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Addresses of the live channel and controller nodes of every scene, with
// the scene that owns each: an address handed in by a client is checked
// here without being read.
std::unordered_map<const void*, const LX_Scene*>& channel_nodes() {
  static auto* nodes = new std::unordered_map<const void*, const LX_Scene*>();
  return *nodes;
}
std::unordered_map<const void*, const LX_Scene*>& controller_nodes() {
  static auto* nodes = new std::unordered_map<const void*, const LX_Scene*>();
  return *nodes;
}

bool known_in_current_scene(const std::unordered_map<const void*, const LX_Scene*>& nodes,
                            const void* node) {
  if (!node || !curr_scene) return false;
  const auto it = nodes.find(node);
  return it != nodes.end() && it->second == curr_scene;
}

void free_node(Comm_Type* node, LX_Node_List* list) {
  // delete_node still needs the name for the name table.
  char* name = node->name;
  delete_node(node, list);
  std::free(name);
}

// Takes a channel out of its chain. Without a chain (or with the scene's
// list in its place) a child channel is still taken out of its parent's
// child chain, so that no chain keeps pointing at it.
void unlink_channel(Comm_Type* node, Comm_Type** chain) {
  LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
  if (!chain || chain == &curr_scene->anim_channels.head)
    chain = ch->parent_kind == Lt_ANIMCHAN && ch->parent ? &static_cast<Comm_Type*>(ch->parent)->children
                                                          : nullptr;
  if (ch->previous)
    LX_Channel_Of(ch->previous)->next = ch->next;
  else if (chain && *chain == node)
    *chain = ch->next;
  if (ch->next) LX_Channel_Of(ch->next)->previous = ch->previous;
  ch->previous = ch->next = nullptr;
}

}  // namespace

Comm_Type* LX_Alloc_AnimChannel_Node(const char* name, Comm_Type** chain) {
  // Channels belong to a scene; there are none to make before it exists.
  if (!curr_scene) return nullptr;
  if (lookup_name(&curr_scene->anim_channels, name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXISTS_GENERIC", "LX_Alloc_AnimChannel_Node()", "Animation channel",
                    name);
    return nullptr;
  }
  Comm_Type* node = alloc_node(&curr_scene->anim_channels, name, false);
  auto* ch = static_cast<LX_AnimChannel_Struct*>(
      LX_Alloc_Mem("LX_Alloc_AnimChannel_Node()", 1, 0, sizeof(LX_AnimChannel_Struct)));
  ch->type = Lt_NONE;
  ch->euler_order = curr_scene->anim_euler_order;
  ch->inherit_transform = 1;
  node->payload = ch;
  channel_nodes()[node] = curr_scene;
  if (chain) {
    if (!*chain) {
      *chain = node;
    } else {
      Comm_Type* tail = *chain;
      while (LX_Channel_Of(tail)->next) tail = LX_Channel_Of(tail)->next;
      LX_Channel_Of(tail)->next = node;
      ch->previous = tail;
    }
  }
  return node;
}

Comm_Type* LX_Alloc_AnimController_Node(const char* name) {
  if (!curr_scene) return nullptr;
  if (lookup_name(&curr_scene->anim_controllers, name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXISTS_GENERIC", "LX_Alloc_AnimController_Node()",
                    "Animation controller", name);
    return nullptr;
  }
  Comm_Type* node = alloc_node(&curr_scene->anim_controllers, name, false);
  auto* c = static_cast<LX_AnimController_Struct*>(
      LX_Alloc_Mem("LX_Alloc_AnimController_Node()", 1, 0, sizeof(LX_AnimController_Struct)));
  c->references = 1;
  c->creator_reference = 1;
  c->type = Lt_NONE;
  c->pre_extrapolation = curr_scene->anim_extrapolate_before;
  c->post_extrapolation = curr_scene->anim_extrapolate_after;
  c->fractal = 1;
  c->intensity = 50.0f;
  node->payload = c;
  controller_nodes()[node] = curr_scene;
  return node;
}

void LX_Delete_Single_AnimChannel_Node(Comm_Type* node, Comm_Type** chain) {
  if (!node) return;
  Lx_Broadcast_Notification_Message_Without_Deferral(LX_NOTIFY_NODE_DELETED, Lt_ANIMCHAN, node->name);
  if (LX_AnimChannel_Struct* ch = LX_Channel_Of(node)) {
    unlink_channel(node, chain);
    // Children left behind must not point at the freed channel.
    for (Comm_Type* child = node->children; child; child = LX_Channel_Of(child)->next) {
      LX_Channel_Of(child)->parent = nullptr;
      LX_Channel_Of(child)->parent_kind = nullptr;
    }
    if (ch->controller) LX_Delete_AnimController_Node(ch->controller);
    std::free(ch);
    node->payload = nullptr;
  }
  channel_nodes().erase(node);
  free_node(node, &curr_scene->anim_channels);
}

void LX_Delete_AnimChannel_Nodes(Comm_Type** chain) {
  if (!chain) return;
  // Children before their channel, without recursion: a tree read from a
  // file may be deep.
  std::vector<Comm_Type**> pending{chain};
  while (!pending.empty()) {
    Comm_Type** at = pending.back();
    Comm_Type* head = *at;
    if (!head) {
      pending.pop_back();
    } else if (head->children) {
      pending.push_back(&head->children);
    } else {
      LX_Delete_Single_AnimChannel_Node(head, at);
      // A chain given as the scene's list itself is not unlinked by the
      // deletion; the list head has moved on all the same.
      if (*at == head) *at = nullptr;
    }
  }
}

void LX_Delete_AnimController_Node(Comm_Type* node) {
  if (!node) return;
  Lx_Broadcast_Notification_Message_Without_Deferral(LX_NOTIFY_NODE_DELETED, Lt_ANIMCTRLR, node->name);
  if (LX_AnimController_Struct* c = LX_Controller_Of(node)) {
    if (--c->references > 0) return;
    lx_anim_release_controller_keys(c);
    // A noise controller should hold no keys; any it does hold go too.
    LX_Delete_All_AnimKeyframe_Nodes(&c->first_key);
    std::free(c);
    node->payload = nullptr;
  }
  controller_nodes().erase(node);
  free_node(node, &curr_scene->anim_controllers);
}

void LX_Anim_Assign_Controller(Comm_Type* channel, Comm_Type* controller) {
  if (!channel || !LX_Channel_Of(channel)) return;
  LX_AnimChannel_Struct* ch = LX_Channel_Of(channel);
  if (ch->controller == controller) return;
  Comm_Type* old = ch->controller;
  ch->controller = controller;
  if (controller && LX_Controller_Of(controller)) {
    LX_AnimController_Struct* c = LX_Controller_Of(controller);
    if (c->creator_reference)
      c->creator_reference = 0;
    else
      ++c->references;
  }
  if (old) LX_Delete_AnimController_Node(old);
}

void LX_Delete_All_AnimKeyframe_Nodes(LX_AnimKeyframe_Node** head) {
  if (!head) return;
  LX_AnimKeyframe_Node* key = *head;
  while (key) {
    LX_AnimKeyframe_Node* next = key->next;
    std::free(key);
    key = next;
  }
  *head = nullptr;
}

LX_AnimController_Struct* LX_GetAnimControllerPtrFromAnimChanNode(const Comm_Type* node) {
  if (!node || !node->payload) return nullptr;
  const Comm_Type* controller = LX_Channel_Of(node)->controller;
  return controller ? LX_Controller_Of(controller) : nullptr;
}

LX_AnimKeyframe_Node* LX_GetKeyFramePtrFromAnimChanNode(const Comm_Type* node) {
  LX_AnimController_Struct* c = LX_GetAnimControllerPtrFromAnimChanNode(node);
  if (!c || c->type == Lt_NOISE) return nullptr;
  return c->first_key;
}

int LX_KeyframeGetNumValueComponents(const LX_AnimKeyframe_Node* key) {
  if (key->value_kind == Lt_QUATVALUE || key->value_kind == Lt_ANGLEAXISVALUE) return 4;
  if (key->value_kind == Lt_VECTORVALUE) return 3;
  return 1;
}

void LX_UpdateLastKeyframePointer(LX_AnimController_Struct* controller) {
  if (!controller || controller->tail_valid || controller->type == Lt_NOISE) return;
  controller->last_key = lx_anim_last_keyframe(controller->first_key);
  controller->tail_valid = 1;
}

LX_AnimKeyframe_Node* lx_anim_last_keyframe(LX_AnimKeyframe_Node* first) {
  if (!first) return nullptr;
  while (first->next) first = first->next;
  return first;
}

int lx_anim_count_keyframes(const LX_AnimKeyframe_Node* first) {
  int count = 0;
  for (; first; first = first->next) ++count;
  return count;
}

void lx_anim_release_controller_keys(LX_AnimController_Struct* controller) {
  if (!controller || controller->type == Lt_NOISE) return;
  LX_Delete_All_AnimKeyframe_Nodes(&controller->first_key);
  controller->last_key = nullptr;
  controller->tail_valid = 0;
}

bool LX_Anim_Is_Channel_Node(const void* node) { return known_in_current_scene(channel_nodes(), node); }

bool LX_Anim_Is_Controller_Node(const void* node) { return known_in_current_scene(controller_nodes(), node); }

void LX_Anim_Delete_Scene_Animation() {
  if (!curr_scene) return;
  LX_Node_List& channels = curr_scene->anim_channels;
  while (channels.head) LX_Delete_Single_AnimChannel_Node(channels.head, &channels.head);
  LX_Node_List& controllers = curr_scene->anim_controllers;
  while (controllers.head) {
    // Whatever still holds a reference is gone with the scene.
    if (LX_AnimController_Struct* c = LX_Controller_Of(controllers.head)) c->references = 1;
    LX_Delete_AnimController_Node(controllers.head);
  }
}
