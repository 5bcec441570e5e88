// One SLP solid into the scene: its facets as one indexed-polygon object
// with an instance under the root instance, its surface, then the
// optional welding, normal combining, reversal and split by surface.
#include <algorithm>
#include <vector>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/slp/slp_import.h"

namespace {

// The polygon operations answer -1 when they did nothing (the toolkit has
// said why) and -2 when every polygon was welded away with the object.
// Either ends this solid's building; anything else below 0 ends the import.
bool operation_done(int result) {
  if (result == -1 || result == -2) return false;
  if (result < 0) Import_IO_Abort_Import("polygon operation failed");
  return true;
}

void fill_record(const SLP_Solid& solid, const SLP_Colours& colours, bool per_polygon_surfaces) {
  const auto facets = static_cast<std::int32_t>(solid.facets.size());
  std::int32_t normals = 0;
  for (const SLP_Facet& f : solid.facets)
    for (int k = 0; k < f.normal_count; ++k) normals += f.normals[k].x != kSlpNoNormal;
  if (!Import_IO_Alloc_Indexedpolygons(facets, 3 * facets, 3 * facets, normals, 0, 0, 0, 0, 0, 0, 0, 0,
                                       per_polygon_surfaces ? 1 : 0))
    Import_IO_Abort_Import("no polygon record");
  std::int32_t vertex = 0, normal = 0;
  int previous_surface = -1;
  for (std::int32_t p = 0; p < facets; ++p) {
    const SLP_Facet& f = solid.facets[static_cast<std::size_t>(p)];
    IPI->vertices_per_polygon[p] = 3;
    for (int k = 0; k < 3; ++k) {
      IPI->vertices[vertex] = f.vertices[k];
      IPI->vertex_indices[vertex] = vertex + 1;
      if (normals) {
        std::int32_t index = -1;
        if (k < f.normal_count && f.normals[k].x != kSlpNoNormal) {
          IPI->normals[normal] = f.normals[k];
          index = ++normal;
        }
        IPI->normal_indices[vertex] = index;
      }
      ++vertex;
    }
    // A polygon without a name of its own keeps the surface before it.
    if (per_polygon_surfaces && f.surface >= 0 && (p == 0 || f.surface != previous_surface))
      Import_IO_Copy_String(&IPI->surface_names[p], colours.Surface(f.surface).c_str());
    previous_surface = f.surface;
  }
  Import_IO_Compute_BoundingBox(IPI->num_vertices, IPI->vertices);
}

}  // namespace

void SLP_Build_Solid(const SLP_Solid& solid, const SLP_Colours& colours, const std::string& root) {
  // The surfaces the facets show, each once, whether this solid made them
  // or an earlier one did: more than one go on the polygons, one on the
  // instance.
  std::vector<int> shown;
  for (const SLP_Facet& f : solid.facets)
    if (f.surface >= 0 && std::find(shown.begin(), shown.end(), f.surface) == shown.end()) shown.push_back(f.surface);
  fill_record(solid, colours, shown.size() > 1);
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, solid.name.c_str());
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  const int refused = Import_IO_Simple_Output_Indexedpolygons();
  Lx_Object_End(Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
  if (refused) Import_IO_Abort_Import("polygon record refused");

  const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, solid.name.c_str());
  Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, root.c_str(), Lt_CMDEND);
  if (shown.size() == 1)
    Lx_Surfacelink(Lt_SURFACE, colours.Surface(shown.front()).c_str(), Lt_INSTANCE, instance.c_str(), Lt_CMDEND);

  if (slp_weld_vertices_enable) {
    Import_IO_Display_Info_Text("Welding vertices together.");
    float threshold = slp_weld_vertices_threshold;
    if (!operation_done(Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_COMBINE, Lt_VERTEX, &threshold,
                                                      Lt_CMDEND)))
      return;
  }
  if (slp_combine_normals) {
    Import_IO_Display_Info_Text("Removing redundant vertex normals.");
    float threshold = 1e-5f;
    if (!operation_done(Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_COMBINE, Lt_NORMAL, &threshold,
                                                      Lt_CMDEND)))
      return;
  }
  if (slp_reverse_poly_orientations) {
    Import_IO_Display_Info_Text("Reversing polygon orientations.");
    if (!operation_done(Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_FLIPALLNORMALS, Lt_CMDEND))) return;
  }
  if (slp_explode_object) Import_IO_ExplodeObjectBySurfaceNames(object.c_str(), instance.c_str());
}
