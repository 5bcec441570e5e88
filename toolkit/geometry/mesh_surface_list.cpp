// The two forms of a mesh's per-polygon surface list: expanded (every
// entry set, the marker surface standing for the inherited one) and
// compressed (an empty entry repeats the polygon before; an empty first
// entry is the inherited surface). Every set entry holds one reference.
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

void expand_ip_surface_list(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh || !mesh->surfaces || mesh->polygons <= 0) return;
  Surface_Type** list = mesh->surfaces;
  if (!list[0]) {
    list[0] = lookup_surface(LX_INHERITED_SURFACE_MARKER);
    LX_Surface_Ref(list[0]);
  }
  for (std::int32_t p = 1; p < mesh->polygons; ++p) {
    if (list[p]) continue;
    list[p] = list[p - 1];
    LX_Surface_Ref(list[p]);
  }
}

int optimize_ip_surface_list(Surface_Type** list, std::int32_t polygons) {
  if (!list || polygons <= 0) return 1;
  Surface_Type* previous = list[0];
  if (list[0] && list[0] == lookup_surface(LX_INHERITED_SURFACE_MARKER)) {
    LX_Surface_Unref(list[0]);
    list[0] = nullptr;
  }
  bool all_empty = list[0] == nullptr;
  for (std::int32_t p = 1; p < polygons; ++p) {
    Surface_Type* here = list[p];
    if (here && previous && here == previous) {
      LX_Surface_Unref(here);
      list[p] = nullptr;
    }
    if (list[p]) all_empty = false;
    previous = here;
  }
  return all_empty ? 1 : 0;
}
