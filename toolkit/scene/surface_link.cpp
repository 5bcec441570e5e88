// Linking a surface to an object or instance, or unlinking it; the link
// holds one reference on the surface.
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

// Points a named object or instance at a surface, or at none when the surface name is null or
// empty, with both lookups done before the link is touched so that a failed one leaves link and
// counts alone.
void change_instobj_surf_ptr(std::int16_t kind, const char* node_name, const char* surface_name) {
  static const char* const caller = "change_instobj_surf_ptr()";
  Surface_Type* surface = nullptr;
  if (surface_name && surface_name[0]) {
    if (std::strcmp(surface_name, LX_INHERITED_SURFACE_MARKER) == 0) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_MARKER_ASSIGN", caller, surface_name);
      return;
    }
    surface = find_surface_ptr(surface_name);
    if (!surface) return;
  }
  Comm_Type* node = kind == LX_CODE_OBJECT ? find_object(node_name) : find_instance(node_name);
  if (!node) return;
  Surface_Type*& slot = kind == LX_CODE_OBJECT ? LX_Object_Of(node)->surface : LX_Instance_Of(node)->surface;
  // Counting down before up keeps a relink of the same surface level: a count of 3 goes to 2 and
  // back to 3.
  LX_Surface_Unref(slot);
  slot = surface;
  LX_Surface_Ref(surface);
}
