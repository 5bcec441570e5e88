// Re-forming channel trees: rotation channels between Euler and quaternion
// form, position and look-at channels between X, Y, Z and path form, whole
// trees moved from one instance to another, and owner links repointed
// after a copy.
#include <string>

#include "toolkit/animation/channel_trees.h"
#include "toolkit/animation/anim_statistics.h"
#include "toolkit/animation/key_reduction.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"

namespace {

std::string unique_channel_name(const char* base) { return LX_MakeHandleNameUnique(Lt_ANIMCHAN, base); }

// The channel is identified to do_rename by its current name. The new name is made unique first,
// since another tree may already hold a channel called, say, "Rotation, Euler".
void rename_channel(Comm_Type* channel, const char* base) {
  const std::string name = unique_channel_name(base);
  do_rename(LX_CODE_ANIMCHAN, channel->name, name.c_str());
}

// The allocation is given only the head of the child chain, so the link back to the parent is set
// here. The result is null when no node could be made, and must be checked before the child is
// used.
Comm_Type* append_child(Comm_Type* parent, const char* base, LdToken type) {
  const std::string name = unique_channel_name(base);
  Comm_Type* child = LX_Alloc_AnimChannel_Node(name.c_str(), &parent->children);
  if (!child) return nullptr;
  LX_AnimChannel_Struct* ch = LX_Channel_Of(child);
  ch->type = type;
  ch->parent = parent;
  ch->parent_kind = Lt_ANIMCHAN;
  return child;
}

// A new controller, assigned to the channel; null when its name is taken.
LX_AnimController_Struct* attach_new_controller(Comm_Type* channel) {
  const std::string name = LX_MakeHandleNameUnique(Lt_ANIMCTRLR, "controller");
  Comm_Type* node = LX_Alloc_AnimController_Node(name.c_str());
  if (!node) return nullptr;
  LX_Anim_Assign_Controller(channel, node);
  return LX_Controller_Of(node);
}

// Deletes through the parent's own head pointer until it is null, so that new children can then be
// appended to an empty chain.
void delete_children(Comm_Type* channel) {
  while (channel->children) LX_Delete_AnimChannel_Nodes(&channel->children);
}

// Hands a loose key list to the controller.
void give_keys(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* keys) {
  controller->first_key = keys;
  // Both flags vouch for data worked out from the previous keys. They are cleared before the tail
  // is looked up, so that the old last_key is not taken as current.
  controller->tail_valid = 0;
  controller->derived_current = 0;
  LX_UpdateLastKeyframePointer(controller);
}

// LX_FindAnimChannel writes its result only on a match, so found must start as null for a missing
// type to be noticed.
Comm_Type* find_in(Comm_Type* chain, LdToken type) {
  Comm_Type* found = nullptr;
  LX_FindAnimChannel(&found, chain, type);
  return found;
}

}  // namespace

// Keeps the rotation channel's node and changes its type, name and children in place, so its
// position in the tree stays the same. Only the structure changes: no key is converted in either
// direction. A tree without a transform channel, or without a rotation in the opposite form, is
// left alone and counts as success; only an unknown form gives 1.
int LX_Replace_Rotation_Channel(Comm_Type** chain, LdToken form) {
  if (form != Lt_EULERROTATE && form != Lt_QUATROTATE) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_CHAN_TYPE_UNHANDLED", "LX_ReplaceAnimationChannels()",
                    LX_Token_Text(form));
    return 1;
  }
  if (!chain || !find_in(*chain, Lt_TRANSFORM)) return 0;
  if (form == Lt_EULERROTATE) {
    Comm_Type* rotation = find_in(*chain, Lt_QUATROTATE);
    if (!rotation) return 0;
    rename_channel(rotation, "Rotation, Euler");
    LX_AnimChannel_Struct* ch = LX_Channel_Of(rotation);
    // The order is taken from the scene at the moment of the change; a later change of the scene's
    // setting does not reach this channel.
    ch->euler_order = curr_scene->anim_euler_order;
    ch->type = Lt_EULERROTATE;
    append_child(rotation, "X", Lt_XROTATE);
    append_child(rotation, "Y", Lt_YROTATE);
    append_child(rotation, "Z", Lt_ZROTATE);
    return 0;
  }
  Comm_Type* rotation = find_in(*chain, Lt_EULERROTATE);
  if (!rotation) return 0;
  // The axis children have no place in quaternion form, where the rotation is held by a single
  // channel.
  delete_children(rotation);
  rename_channel(rotation, "Rotation, Quaternion");
  LX_Channel_Of(rotation)->type = Lt_QUATROTATE;
  return 0;
}

int LX_ReplaceAnimationChannels(Comm_Type* instance, LdToken form) {
  if (!instance || !LX_Instance_Of(instance)) return 0;
  return LX_Replace_Rotation_Channel(&LX_Instance_Of(instance)->anim_channels, form);
}

// Turns the three axis controllers into one key list on the channel itself, then adds a timing
// child that runs from 0 to 100 percent. The axis controllers may each be null. They normally
// belong to the children deleted on the way, so the caller must not use them afterwards.
LX_AnimKeyframe_Node* lx_replace_xyz_with_path_channels(Comm_Type** chain, LdToken path_type,
                                                        LX_AnimController_Struct* x, LX_AnimController_Struct* y,
                                                        LX_AnimController_Struct* z) {
  const bool position = path_type == Lt_TRANSLATEPATH;
  if (!position && path_type != Lt_LOOKATPATH) return nullptr;
  const LdToken timing_type = position ? Lt_TIMINGPATH : Lt_LOOKATTIMINGPATH;
  if (!chain || !find_in(*chain, Lt_TRANSFORM)) return nullptr;
  Comm_Type* channel = find_in(*chain, position ? Lt_TRANSLATE : Lt_LOOKAT);
  if (!channel) return nullptr;

  // Resampling has to come before the children are deleted, because it reads the axis keys. The
  // resulting list belongs to this function until a controller takes it or it is deleted.
  LX_AnimKeyframe_Node* path_keys = nullptr;
  LX_ResampleXYZKeyframesToMotionPath(x, y, z, &path_keys);
  // The extrapolation and type come from the first axis controller there
  // is; the axis channels (and with them the controllers) go next.
  LX_AnimController_Struct* source = x ? x : y ? y : z;
  // With no axis controller at all, the path falls back to Bezier keys and constant extrapolation.
  const LdToken source_type = source ? source->type : Lt_KFBEZIER;
  const LdToken before = source ? source->pre_extrapolation : Lt_CONSTANT;
  const LdToken after = source ? source->post_extrapolation : Lt_CONSTANT;
  delete_children(channel);
  rename_channel(channel, position ? "Position, Path" : "Look At, Path");
  LX_Channel_Of(channel)->type = path_type;

  if (path_keys) {
    if (LX_AnimController_Struct* c = attach_new_controller(channel)) {
      c->type = source_type;
      c->pre_extrapolation = before;
      c->post_extrapolation = after;
      give_keys(c, path_keys);
    } else {
      LX_Delete_All_AnimKeyframe_Nodes(&path_keys);
    }
  }
  Comm_Type* timing = append_child(channel, "Percentage along path", timing_type);
  if (!timing) return nullptr;
  LX_AnimController_Struct* t = attach_new_controller(timing);
  if (!t) return nullptr;
  t->type = Lt_KFBEZIER;
  // Asked of the channel rather than of path_keys, because the keys have been deleted if no
  // controller could be made for them. Without keys the timing does not inherit the axis
  // extrapolation.
  const bool keyed = LX_GetKeyFramePtrFromAnimChanNode(channel) != nullptr;
  t->pre_extrapolation = keyed ? before : Lt_CONSTANT;
  t->post_extrapolation = keyed ? after : Lt_CONSTANT;

  // The scene's range is only the fallback. If the path's keys run from time 160 to 4800, the
  // timing gets 0 at 160 and 100 at 4800.
  std::int32_t start = curr_scene->anim_start;
  std::int32_t end = curr_scene->anim_end;
  if (keyed) {
    std::int32_t earliest = LX_ANIM_NO_EARLIEST;
    std::int32_t latest = LX_ANIM_NO_LATEST;
    LX_FindKeyframeListTimeExtents(LX_GetKeyFramePtrFromAnimChanNode(channel), 1, &earliest, &latest);
    // Extents still at their starting markers mean that no key time was found, and those markers
    // must not become key times.
    if (earliest != LX_ANIM_NO_EARLIEST && latest != LX_ANIM_NO_LATEST) {
      start = earliest;
      end = latest;
    }
  }
  LX_AnimKeyframe_Node* last = nullptr;
  const std::int32_t times[2] = {start, end};
  const float values[2] = {0.0f, 100.0f};
  for (int i = 0; i < 2; ++i) {
    last = LX_Alloc_AnimKeyframe_Node(t, times[i], &t->first_key);
    last->value_kind = Lt_VALUE;
    last->value[0] = values[i];
    last->in_tangent_type = Lt_SMOOTH;
    last->out_tangent_type = Lt_SMOOTH;
  }
  return last;
}

// Samples the path into three key lists, rebuilds the channel as an axis parent, and gives each
// new child its own controller with the path's type and extrapolation. A null path or a missing
// channel leaves the tree untouched.
void lx_replace_path_with_xyz_channels(Comm_Type** chain, LdToken xyz_type, LX_AnimController_Struct* path) {
  const bool position = xyz_type == Lt_TRANSLATE;
  if ((!position && xyz_type != Lt_LOOKAT) || !path) return;
  if (!chain || !find_in(*chain, Lt_TRANSFORM)) return;
  Comm_Type* channel = find_in(*chain, position ? Lt_TRANSLATEPATH : Lt_LOOKATPATH);
  if (!channel) return;

  LX_AnimKeyframe_Node* keys[3] = {};
  if (path->first_key) {
    // The resampler is steered through the scene's export settings, so these three are borrowed
    // and put back afterwards. A return added between the two halves would leave the user's export
    // settings changed.
    LX_Scene* s = curr_scene;
    const std::int16_t reduce = s->export_reduce_keys;
    const LdToken interval = s->export_resample_mode;
    const float distance = s->export_reduce_distance;
    s->export_reduce_keys = 1;
    s->export_resample_mode = Lt_KEYLISTEXTENTS;
    s->export_reduce_distance = 0.1f;
    LX_ResampleMotionChannelToXYZKeyframes(path, &keys[0], &keys[1], &keys[2]);
    s->export_reduce_keys = reduce;
    s->export_resample_mode = interval;
    s->export_reduce_distance = distance;
  }
  // The path controller may be the channel's own, which goes with it: its
  // settings are read first.
  const LdToken type = path->type;
  const LdToken before = path->pre_extrapolation;
  const LdToken after = path->post_extrapolation;
  // Removes what hung below the path, such as its timing child, before the axis children are
  // appended.
  delete_children(channel);
  rename_channel(channel, position ? "Position, XYZ" : "Look At, XYZ");
  LX_Channel_Of(channel)->type = xyz_type;
  static const char* const kAxes[3] = {"X", "Y", "Z"};
  const LdToken types[3] = {position ? Lt_XTRANSLATE : Lt_XLOOKAT, position ? Lt_YTRANSLATE : Lt_YLOOKAT,
                            position ? Lt_ZTRANSLATE : Lt_ZLOOKAT};
  for (int i = 0; i < 3; ++i) {
    Comm_Type* axis = append_child(channel, kAxes[i], types[i]);
    LX_AnimController_Struct* c = axis ? attach_new_controller(axis) : nullptr;
    // The axes are independent: if one cannot be built, its keys are freed, as nothing else owns
    // them, and the others still go ahead.
    if (!c) {
      LX_Delete_All_AnimKeyframe_Nodes(&keys[i]);
      continue;
    }
    c->type = type;
    c->pre_extrapolation = before;
    c->post_extrapolation = after;
    // A path without keys leaves all three lists null; the axes then keep their new controllers
    // with no keys.
    if (keys[i]) give_keys(c, keys[i]);
  }
}

// Hands over the whole tree by its head pointer; no channel is copied, so names, controllers and
// keys stay the same.
int LX_MoveAllAnimationChannels(Comm_Type* source, Comm_Type* target) {
  // Moving onto itself must stop here, because the target's channels are deleted before the
  // source's are taken over.
  if (!source || !target || source == target) return 0;
  LX_Instance_Struct* from = LX_Instance_Of(source);
  LX_Instance_Struct* to = LX_Instance_Of(target);
  // An empty source also stops here, which leaves the target's existing channels in place instead
  // of clearing them.
  if (!from || !to || !from->anim_channels) return 0;
  LX_Delete_AnimChannel_Nodes(&to->anim_channels);
  to->anim_channels = from->anim_channels;
  // The source gives up the chain, so that two instances do not own the same nodes.
  from->anim_channels = nullptr;
  // Walking the top level is enough: deeper channels point at their parent channel, and those
  // nodes have not moved.
  for (Comm_Type* node = to->anim_channels; node; node = LX_Channel_Of(node)->next) LX_Channel_Of(node)->parent = target;
  return 0;
}

void LX_Fixup_AnimChannel_ParentPtrs(Comm_Type* chain, void* owner) {
  for (Comm_Type* node = chain; node; node = LX_Channel_Of(node)->next) {
    LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    // A null parent stays null, and channels of a texture layer are left to the two functions
    // below.
    if (ch->parent && !ch->texture_layer && ch->parent_kind != Lt_ANIMCHAN) ch->parent = owner;
  }
}

// Changes the parent only, leaving the layer link for the companion function. The chain is walked
// along next without entering children.
void LX_Fixup_SurfTxtrAnimChannel_Surface(Comm_Type* chain, void* surface) {
  for (Comm_Type* node = chain; node; node = LX_Channel_Of(node)->next) {
    LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    if (ch->texture_layer && ch->parent && ch->parent_kind == Lt_SURFACE) ch->parent = surface;
  }
}

// Selects by the same test as the surface function, so the two can run in either order as long as
// neither is given null. A null layer would stop these channels from being recognised as layer
// channels.
void LX_Fixup_SurfTxtrAnimChannel_SubParentPtrs(Comm_Type* chain, void* layer) {
  for (Comm_Type* node = chain; node; node = LX_Channel_Of(node)->next) {
    LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    if (ch->texture_layer && ch->parent && ch->parent_kind == Lt_SURFACE) ch->texture_layer = layer;
  }
}
