// Copying an instance (its placement, looks and attributes, not its
// children) and copying the whole sub-tree below one instance onto another,
// each copy under a unique name.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surfaces_services.h"
#include "toolkit/scene/txtr_param_record.h"

namespace {

// Empties the list by taking off its head until none is left. The head is read afresh on each
// pass, since a node that has been unlinked can no longer be used to reach the next.
void free_overrides(Comm_Type* instance) {
  while (LX_Light_Override* o = LX_Instance_Of(instance)->attributes->light_overrides)
    unlink_dll_node(&instance, o);
}

// The sub-tree walk's findings: every instance below the source, in walk
// order, with its parent.
struct Subtree {
  Comm_Type* source;
  std::vector<Comm_Type*> instances;
};
// The walk callback receives only the walk's info and action, so it finds its result list through
// this pointer. It must be set before Lx_Walk_Tree starts, and walks on two threads would share
// it.
Subtree* current_subtree = nullptr;

void collect(LX_Walk_Tree_Info* info, int* action) {
  Comm_Type* node = info->node;
  // The source is left out because the target takes its place at the top of the copied tree.
  if (node == current_subtree->source) return;
  if (node->state == -1) {
    *action = 2;  // the pseudo-node of an empty master object
    return;
  }
  current_subtree->instances.push_back(node);
}

}  // namespace

// Finds or makes the target, overwrites its placement, looks and channels, then moves it under the
// source's parent. Copying onto itself and copying the world are refused first, before anything
// changes.
int LX_Copy_Instance(const char* source_name, const char* target_name) {
  static const char* const caller = "LX_Copy_Instance()";
  if (std::strcmp(source_name, target_name) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COPY_INST", caller, source_name);
    return 1;
  }
  if (std::strcmp(source_name, LX_WORLD_NAME) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COPY_WRLD", caller, source_name);
    return 1;
  }
  Comm_Type* source = find_instance(source_name);
  if (!source) return 1;
  LX_Instance_Struct* s = LX_Instance_Of(source);
  // A missing target is normal and is made here, from the source's master or as an empty instance.
  // A target that already exists keeps its own master.
  Comm_Type* target = lookup_name(&curr_scene->instances, target_name);
  const bool existed = target != nullptr;
  if (!target) target = s->master ? add_instance(s->master->name, target_name) : create_null_instance(target_name);
  if (!target) return 1;
  LX_Instance_Struct* t = LX_Instance_Of(target);

  *target->matrix = *source->matrix;
  *t->axes = *s->axes;
  t->attributes->culling_override = s->attributes->culling_override;
  t->attributes->flags = s->attributes->flags;
  Copy_AutoCubEnvMap_Attributes(source, target);
  Copy_AutoReflectMap_Attributes(source, target);
  // The target's own overrides go first, so that none of them outlasts the copy.
  free_overrides(target);
  LX_Copy_Disabled_Light_List(source, target);
  t->opened = s->opened;
  t->channels_opened = s->channels_opened;
  t->picked = s->picked;
  // The target gives up its reference to the old surface while it still has the pointer, then
  // takes one on the surface it now shares, so each instance holds its own.
  LX_Surface_Unref(t->surface);
  t->surface = s->surface;
  LX_Surface_Ref(t->surface);
  if (s->txtr_params) {
    LX_Free_Txtr_Params(&t->txtr_params);
    init_txtr_params(&t->txtr_params);
    if (t->txtr_params) LX_Copy_Txtr_Params(t->txtr_params, s->txtr_params);
  }
  // The old channels are deleted through the same head pointer that the copies are written to; in
  // the other order the copies would be deleted.
  Lv_Scene_Animation_Seam.delete_channel_nodes(&t->anim_channels);
  Lv_Scene_Animation_Seam.copy_local_channels(s->anim_channels, &t->anim_channels, target, nullptr);

  if (existed) delete_children_of_obj_inst(target);
  // An unattached source leaves the target where it is. Otherwise, with the source under "p" and
  // the target under "q", the target is detached from "q" and attached to "p"; if it is already
  // under "p" nothing moves. A parent in state -1 belongs to an object, hence the object code.
  if (source->state == 1) {
    Comm_Type* parent = search_for_parent(source);
    if (parent && search_for_parent(target) != parent) {
      if (target->state == 1) detach_child(target->name);
      attach_child(parent->state == -1 ? LX_CODE_OBJECT : LX_CODE_INSTANCE, parent->name, target->name);
    }
  }
  return 0;
}

int LX_Copy_Instance_Children(const char* source_name, const char* target_name) {
  static const char* const caller = "LX_Copy_Instance_Children()";
  if (std::strcmp(source_name, target_name) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COPY_CHILD", caller, source_name);
    return 1;
  }
  if (std::strcmp(source_name, LX_WORLD_NAME) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COPY_WRLD2", caller, source_name);
    return 1;
  }
  Comm_Type* source = find_instance(source_name);
  Comm_Type* target = find_instance(target_name);
  if (!source || !target) return 1;

  LX_BDF_TranslateNameInit();
  LX_BDF_MakeNameUniqueInit();
  // Maps the source to the target, so that the source's direct children find the target as their
  // new parent. Copying "arm" onto "arm2", a child "hand" looks up its parent "arm" and its copy
  // goes under "arm2".
  LX_BDF_TranslateNameAlloc("Instance", LX_CODE_INSTANCE, source_name, target_name, 0);

  // The target is taken out of the tree while the work is done, so a target that lies below the
  // source is not gathered by the walk. Its parent's name and kind are kept for putting it back at
  // the end.
  Comm_Type* target_parent = search_for_parent(target);
  std::string parent_name = target_parent ? target_parent->name : "";
  const std::int16_t parent_kind = target_parent && target_parent->state == -1 ? LX_CODE_OBJECT : LX_CODE_INSTANCE;
  if (target_parent) detach_child(target_name);

  // Walk first, copy afterwards: the copies must not join the walk.
  Subtree found{source, {}};
  Subtree* outer = current_subtree;
  current_subtree = &found;
  Lx_Walk_Tree(nullptr, 0, 0, collect, Lt_SUBSET, source_name, Lt_CMDEND);
  current_subtree = outer;

  // From here on the instances are found again by name, so nothing depends on node pointers
  // staying valid while copies are made.
  std::vector<std::string> names;
  names.reserve(found.instances.size());
  for (Comm_Type* n : found.instances) names.emplace_back(n->name);
  for (const std::string& name : names) {
    char unique[256];
    LX_BDF_MakeNameUnique("Instance", LX_CODE_INSTANCE, name.c_str(), unique, nullptr);
    const std::string copy_name = LX_BDF_TranslateName(LX_CODE_INSTANCE, name.c_str());
    // LX_Copy_Instance puts each copy under the original's parent, inside the source tree. It is
    // detached again at once and waits for the next loop.
    LX_Copy_Instance(name.c_str(), copy_name.c_str());
    if (Comm_Type* copy = lookup_name(&curr_scene->instances, copy_name.c_str()); copy && copy->state == 1)
      detach_child(copy_name.c_str());
  }
  // Attaching waits until all the copies have been made, so a parent's copy exists whatever the
  // order of the names.
  for (const std::string& name : names) {
    Comm_Type* original = lookup_name(&curr_scene->instances, name.c_str());
    if (!original || original->state != 1) continue;
    Comm_Type* parent = search_for_parent(original);
    if (!parent || parent->state == -1) continue;  // no copy exists of an object
    const std::string copy_name = LX_BDF_TranslateName(LX_CODE_INSTANCE, name.c_str());
    const std::string copy_parent = LX_BDF_TranslateName(LX_CODE_INSTANCE, parent->name);
    attach_child(LX_CODE_INSTANCE, copy_parent.c_str(), copy_name.c_str());
  }

  // Comes last, so the finished sub-tree returns to its old place as a whole.
  if (target_parent) attach_child(parent_kind, parent_name.c_str(), target_name);
  LX_BDF_TranslateNameInit();
  LX_BDF_MakeNameUniqueFree();
  return 0;
}
