// The two forms of a mesh's per-polygon surface list: expanded (every
// entry set, the marker surface standing for the inherited one) and
// compressed (an empty entry repeats the polygon before; an empty first
// entry is the inherited surface). Every set entry holds one reference.
// The settled reading gives each polygon's surface from either form.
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

LX_IP_Settled_Surfaces::LX_IP_Settled_Surfaces(const LX_IndexedPolygons_Struct* mesh)
    : list_(mesh ? mesh->surfaces : nullptr),
      current_(curr_scene ? curr_scene->curr_surface : nullptr),
      marker_(lookup_surface(LX_INHERITED_SURFACE_MARKER)) {}

Surface_Type* LX_IP_Settled_Surfaces::At(std::int32_t p) {
  while (at_ < p) {
    ++at_;
    Surface_Type* entry = list_ ? list_[at_] : current_;
    if (entry)
      raw_ = entry;
    else if (at_ == 0)
      raw_ = current_ ? current_ : marker_;
  }
  return marker_ && current_ && raw_ == marker_ ? current_ : raw_;
}

std::vector<Surface_Type*> LX_IP_Polygon_Surfaces(const LX_IndexedPolygons_Struct* mesh) {
  std::vector<Surface_Type*> out;
  if (!mesh || mesh->polygons <= 0) return out;
  out.reserve(static_cast<std::size_t>(mesh->polygons));
  LX_IP_Settled_Surfaces settled(mesh);
  for (std::int32_t p = 0; p < mesh->polygons; ++p) out.push_back(settled.At(p));
  return out;
}
