// Moving an instance under a new parent while keeping its world placement
// and its looks; a move the hierarchy refuses leaves the instance where it
// was.
#include <cstring>
#include <string>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/raytrace_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// What a search walk finds at one instance.
struct Place {
  bool found = false;
  LdMatrix world{};
  Surface_Type* surface = nullptr;
  std::int16_t picked = 0;
};
// note_place has no parameter for its result, so place_of hands over the target through this
// pointer. It is null outside a place_of call.
Place* current_place = nullptr;

// Each call overwrites the last, so if the walk reports the name at several spots, the final one
// counts. A spot without a surface name gives a null surface.
void note_place(LX_Walk_Tree_Info* info, int*) {
  current_place->found = true;
  current_place->world = info->world_matrix;
  current_place->surface = info->surface_name ? lookup_surface(info->surface_name) : nullptr;
  current_place->picked = info->picked;
}

// Where the instance sits below "world"; when it is not reachable from
// there, its own matrix and its own or its master's surface.
Place place_of(Comm_Type* instance) {
  Place place;
  // The previous target is put back after the walk, so a place_of running inside another would not
  // lose the outer one's result.
  Place* outer = current_place;
  current_place = &place;
  Lx_Walk_Tree(nullptr, 0, 0, note_place, Lt_SEARCH, instance->name, Lt_CMDEND);
  current_place = outer;
  if (!place.found) {
    place.world = *instance->matrix;
    Surface_Type* surface = nullptr;
    // The default surface stands in when neither the instance nor its master has one, so this
    // branch does not depend on a surface being set.
    place.surface = DetermineCurrSurfaceOfInstance(instance, &surface) ? surface : LX_Default_Surface();
    place.picked = LX_Instance_Of(instance)->picked;
  }
  return place;
}

}  // namespace

void ReAttachInstance(const char* child_name, const char* parent_name, std::int16_t kind) {
  static const char* const caller = "ReAttachInstance()";
  if (std::strcmp(child_name, LX_WORLD_NAME) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CHILD_WORLD", caller, child_name);
    return;
  }
  Comm_Type* child = lookup_name(&curr_scene->instances, child_name);
  if (!child) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_CHILD", caller, child_name);
    return;
  }
  Comm_Type* parent = lookup_name(kind == LX_CODE_OBJECT ? &curr_scene->objects : &curr_scene->instances, parent_name);
  if (!parent) {
    Lx_Report_Error(LX_RECOVERABLE, kind == LX_CODE_OBJECT ? "ERR_FIND_PARENT_OBJ" : "ERR_FIND_PARENT_INST", caller,
                    parent_name);
    return;
  }
  const std::string child_copy = child_name;
  const std::string parent_copy = parent_name;

  // Must be measured before the child's matrix is reset below, because its world placement
  // includes that matrix. The local matrix and old parent are saved for undoing a refused move.
  const Place old_place = place_of(child);
  const LdMatrix old_local = *child->matrix;
  Comm_Type* old_parent = search_for_parent(child);
  const std::string old_parent_name = old_parent ? old_parent->name : "";
  const std::int16_t old_parent_kind = old_parent && old_parent->state == -1 ? LX_CODE_OBJECT : LX_CODE_INSTANCE;

  // Under an object parent the matrix stays identity; only an instance parent gets a compensating
  // matrix.
  make_identity(child->matrix);
  Place new_place;
  if (kind == LX_CODE_INSTANCE) {
    new_place = place_of(parent);
    LdMatrix inverse;
    InvertMatrix(&new_place.world, &inverse);
    // New local = old world times the inverse of the parent's world, so local times parent world
    // gives the old world again. With plain shifts, a child at x = 5 under a parent at x = 2 gets
    // local x = 3.
    matrix_mult_2(&old_place.world, &inverse, child->matrix);
  }
  if (old_parent) detach_child(child_copy.c_str());
  attach_child(kind, parent_copy.c_str(), child_copy.c_str());
  // State 1 marks an attached child, so anything else after attach_child means the move failed.
  if (child->state != 1) {
    // Refused (reported by attach_child): put everything back.
    *child->matrix = old_local;
    if (old_parent) attach_child(old_parent_kind, old_parent_name.c_str(), child_copy.c_str());
    return;
  }
  if (kind == LX_CODE_INSTANCE && old_place.surface != new_place.surface) {
    // The old surface is pinned on the child only if it has none of its own and the new parent's
    // differs; otherwise its looks would change with the parent.
    Surface_Type* own = nullptr;
    if (!DetermineCurrSurfaceOfInstance(child, &own) && old_place.surface)
      change_instobj_surf_ptr(LX_CODE_INSTANCE, child_copy.c_str(), old_place.surface->name);
  }
  Lv_Scene_Raytrace_Seam.update_reattached_pick_state(child, kind, parent, old_place.picked,
                                                      kind == LX_CODE_INSTANCE ? new_place.picked : 0);
}
