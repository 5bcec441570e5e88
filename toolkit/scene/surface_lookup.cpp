// The surfaces and textures of the current scene as the database reads
// them: lookup by name (surfaces through the scene's name table), the
// surface "default", and the user counts that objects, instances and
// surface changes hold. Making, changing and deleting them is the surfaces
// library's.
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/scene/name_table.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"

Surface_Type* lookup_surface(const char* name) {
  if (!name || !curr_scene) return nullptr;
  if (curr_scene->surface_table)
    return static_cast<Surface_Type*>(LX_Name_Table_Find(curr_scene->surface_table, name, std::strlen(name)));
  for (Surface_Type* s = curr_scene->surfaces; s; s = s->next)
    if (s->name && std::strcmp(s->name, name) == 0) return s;
  return nullptr;
}

Surface_Type* find_surface_ptr(const char* name) {
  Surface_Type* s = lookup_surface(name);
  if (!s) Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_SURFACE", "find_surface_ptr()", name ? name : "");
  return s;
}

Surface_Type* get_surface_ptr(const char* name, int /*ignored*/) {
  Surface_Type* s = lookup_surface(name);
  if (!s) Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_SURFACE", "get_surface_ptr()", name ? name : "");
  return s;
}

Surface_Type* LX_Default_Surface() { return curr_scene ? curr_scene->surfaces : nullptr; }

void LX_Surface_Ref(Surface_Type* surface) {
  if (surface) surface->user_count += 1;
}

void LX_Surface_Unref(Surface_Type* surface) {
  if (surface && surface->user_count > 0) surface->user_count -= 1;
}

LdTexture* lookup_texture(const char* name) {
  Comm_Type* node = lookup_name(&curr_scene->textures, name);
  return node ? static_cast<LdTexture*>(node->payload) : nullptr;
}
