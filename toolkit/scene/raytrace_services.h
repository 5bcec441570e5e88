// The scene database's seam into picking and the ray tracer, which sit
// above it: a scene's pick state and pick lists as instances go, are
// renamed or re-attached, the pick questions of the display traversal, and
// freeing a primitive's ray-tracer data. Filled by the ray-tracing library
// at start-up (toolkit/runtime/seam.h); it does not exist yet. Defaults:
// nothing is ever picked or ray traced, so the pick list stays empty, the
// pick type is Lt_INSTANCE and no primitive carries ray-tracer data.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_Prim_Node;

struct LX_Scene_Raytrace_Seam {
  void (*init_picking)();
  void (*reset_picking)();
  void (*deleted_instance_from_pick_list)(const char* name);
  // Renames the instance in every pick-result entry and entry path.
  void (*rename_in_pick_list)(const char* old_name, const char* new_name);
  void (*update_reattached_pick_state)(Comm_Type* instance, std::int16_t parent_kind, Comm_Type* parent,
                                       std::int16_t old_picked, std::int16_t parent_picked);
  void (*delete_raytrace_info)(LX_Prim_Node* prim);
  // The pick type (Lt_INSTANCE or Lt_POLYGON).
  LdToken (*current_pick_type)();
  // Whether a changed or deselected pick-list element names one of the
  // instances on the path.
  int (*pick_changed_on_path)(Comm_Type** instance_stack, std::int32_t depth);
  // Whether a selected element has the instance's name as its leaf name.
  int (*pick_selected_leaf)(const char* instance_name);
};
extern LX_Scene_Raytrace_Seam Lv_Scene_Raytrace_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Scene_Raytrace_Seam Lv_Scene_Raytrace_Seam_Defaults;
