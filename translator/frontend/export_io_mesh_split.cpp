// Splitting an indexed-polygon mesh into one mesh per surface, for the
// exporters whose formats carry one material per mesh.
#include <unordered_map>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/scene/surface_record.h"
#include "translator/frontend/export_io.h"

std::int16_t LX_OutputIndexedPolygonsBySurfaceAssignment(LX_IndexedPolygons_Struct* mesh, std::intptr_t word1,
                                                         std::intptr_t word2, LX_Surface_Mesh_Writer writer) {
  static const char* const caller = "LX_OutputIndexedPolygonsBySurfaceAssignment()";
  if (!mesh || !writer) return 0;
  const std::int32_t n = mesh->polygons;
  const std::vector<Surface_Type*> surfaces = mesh->surfaces ? LX_IP_Polygon_Surfaces(mesh) : std::vector<Surface_Type*>{};
  Surface_Type* const first = surfaces.empty() ? nullptr : surfaces[0];

  bool single = true;
  for (std::size_t p = 1; p < surfaces.size() && single; ++p) single = surfaces[p] == first;
  if (single) return writer(mesh, word1, word2, first);

  // Group the polygons by surface in one pass, groups in the order of their
  // first polygon: a chain per group through `next`, so a mesh of many
  // surfaces costs no scan of the whole mesh per surface.
  std::vector<std::int32_t> heads, tails;
  std::vector<std::int32_t> next(static_cast<std::size_t>(n), -1);
  std::unordered_map<Surface_Type*, std::int32_t> group_of;
  for (std::int32_t p = 0; p < n; ++p) {
    auto [it, added] = group_of.try_emplace(surfaces[static_cast<std::size_t>(p)], static_cast<std::int32_t>(heads.size()));
    if (added) {
      heads.push_back(p);
      tails.push_back(p);
    } else {
      next[static_cast<std::size_t>(tails[static_cast<std::size_t>(it->second)])] = p;
      tails[static_cast<std::size_t>(it->second)] = p;
    }
  }

  std::vector<unsigned char> selected(static_cast<std::size_t>(n), 0);
  std::int16_t result = 0;
  // Each group's copy costs the polygons from its first to its last.
  LX_IP_Subset_Run run;
  for (std::size_t g = 0; g < heads.size(); ++g) {
    const std::int32_t head = heads[g];
    for (std::int32_t p = head; p >= 0; p = next[static_cast<std::size_t>(p)]) selected[static_cast<std::size_t>(p)] = 1;
    run.Expect(head, tails[g] + 1);
    LX_IndexedPolygons_Struct* part = nullptr;
    LX_Copy_Flagged_IndexedPolygons_Variation2(mesh, &part, selected.data(), 0, 0);
    for (std::int32_t p = head; p >= 0; p = next[static_cast<std::size_t>(p)]) selected[static_cast<std::size_t>(p)] = 0;
    if (!part) {
      // Skipping the group would drop its polygons from the file unnoticed.
      Surface_Type* surface = surfaces[static_cast<std::size_t>(head)];
      Lx_Report_Error(LX_RECOVERABLE, "ERR_EXPORT_SPLIT_COPY", caller, surface && surface->name ? surface->name : "");
      return 1;
    }
    result = writer(part, word1, word2, surfaces[static_cast<std::size_t>(head)]);
    LX_Free_IndexedPolygons_Record(part);
    if (result != 0) break;
  }
  return result;
}
