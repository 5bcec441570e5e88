// The surfaces every scene holds ("default" and the inherited-surface
// marker), surface lookup through the scene's surface name table, removal
// and reference counting. The surfaces library takes this file over.
#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/name_table.h"
#include "toolkit/scene/notify.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Keeps each surface both in the scene's linked list and in its name table, with surface_count in
// step, so additions and removals must update all three. Lookups go through the table, while the
// list gives the order and the default surface. Users are counted with LX_Surface_Ref and
// LX_Surface_Unref, and delete_surface refuses a surface whose count is not zero.
Surface_Type* append_surface(const char* name) {
  auto* s = static_cast<Surface_Type*>(LX_Alloc_Mem("alloc_surface()", 1, 0, sizeof(Surface_Type)));
  LX_Repoint_String(&s->name, name);
  s->pass_to_children = 1;
  Surface_Type** link = &curr_scene->surfaces;
  while (*link) link = &(*link)->next;
  *link = s;
  LX_HandleName_HashLookUp(&curr_scene->surface_table, name, std::strlen(name), 1, s);
  curr_scene->surface_count += 1;
  return s;
}

void free_surface(Surface_Type* s) {
  LX_Free_String(&s->name);
  std::free(s);
}

}  // namespace

Surface_Type* lookup_surface(const char* name) {
  if (!name || !curr_scene) return nullptr;
  // When a table exists its answer is final; the list is scanned only when there is none.
  if (curr_scene->surface_table)
    return static_cast<Surface_Type*>(LX_Name_Table_Find(curr_scene->surface_table, name, std::strlen(name)));
  for (Surface_Type* s = curr_scene->surfaces; s; s = s->next)
    if (std::strcmp(s->name, name) == 0) return s;
  return nullptr;
}

Surface_Type* find_surface_ptr(const char* name) {
  Surface_Type* s = lookup_surface(name);
  if (!s) Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_SURFACE", "find_surface_ptr()", name ? name : "(null)");
  return s;
}

// Relies on the default being the head of the list, which holds because add_default_surface
// appends it first to an empty list.
Surface_Type* LX_Default_Surface() { return curr_scene ? curr_scene->surfaces : nullptr; }

void add_default_surface() {
  append_surface(LX_DEFAULT_NAME);
  append_surface(LX_INHERITED_SURFACE_MARKER);
}

// Drops everything regardless of user counts, the two built-in surfaces included, so
// add_default_surface has to run again before the scene has a default.
void remove_surfaces() {
  for (Surface_Type* s = curr_scene->surfaces; s;) {
    Surface_Type* next = s->next;
    free_surface(s);
    s = next;
  }
  curr_scene->surfaces = nullptr;
  LX_Name_Table_Free(curr_scene->surface_table);
  curr_scene->surface_table = nullptr;
  curr_scene->surface_count = 0;
}

// Returns 0 when the surface is gone, or 1 after a report with nothing changed.
int delete_surface(Surface_Type* surface) {
  static const char* const caller = "delete_surface()";
  if (std::strcmp(surface->name, LX_DEFAULT_NAME) == 0 || std::strcmp(surface->name, LX_INHERITED_SURFACE_MARKER) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SURF_RM_DEF", caller, surface->name);
    return 1;
  }
  if (surface->user_count != 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SURF_RM_PTRS", caller, surface->name);
    return 1;
  }
  // Notifies while the surface is still linked and its name is still readable.
  LX_Notify_Deleted(Lt_SURFACE, surface->name);
  Surface_Type** link = &curr_scene->surfaces;
  while (*link && *link != surface) link = &(*link)->next;
  if (*link) *link = surface->next;
  // Must come before free_surface, since the key is the surface's own name.
  LX_Name_Table_Erase(curr_scene->surface_table, surface->name, std::strlen(surface->name));
  curr_scene->surface_count -= 1;
  free_surface(surface);
  return 0;
}

void LX_Surface_Ref(Surface_Type* surface) {
  if (surface) surface->user_count += 1;
}

void LX_Surface_Unref(Surface_Type* surface) {
  // Stops at zero, so a surplus release cannot make the count negative.
  if (surface && surface->user_count > 0) surface->user_count -= 1;
}
