// The polygons of an NFF file as the one indexed-polygon object "single
// polygons": every corner a vertex of its own, normals (when the file had
// any) with an index list of their own, -1 for a corner without one.
#include <cstring>

#include "translator/importers/nff/nff_import.h"

void NFF_Send_Polygons(NFF_Polygons& p) {
  if (p.corners.empty() || p.positions.empty()) return;
  Import_IO_Display_Info_Text("Sending data to renderer");
  const auto polygons = static_cast<std::int32_t>(p.corners.size());
  const auto vertices = static_cast<std::int32_t>(p.positions.size());
  const auto normals = static_cast<std::int32_t>(p.normals.size());
  if (!Import_IO_Alloc_Indexedpolygons(polygons, vertices, vertices, normals, 0, 0, 0, 0, 0, 1, 0, 0, 0))
    Import_IO_Abort_Import("no polygon record");
  std::memcpy(IPI->vertices_per_polygon, p.corners.data(), p.corners.size() * sizeof(std::uint32_t));
  std::memcpy(IPI->vertices, p.positions.data(), p.positions.size() * sizeof(LdVector));
  Import_IO_Compute_BoundingBox(vertices, IPI->vertices);
  // The collected lists are not needed once copied; free them before the
  // toolkit takes its own copy of the record.
  std::vector<std::uint32_t>().swap(p.corners);
  std::vector<LdVector>().swap(p.positions);
  for (std::int32_t i = 0; i < vertices; ++i) IPI->vertex_indices[i] = i;
  if (normals > 0) {
    std::memcpy(IPI->normals, p.normals.data(), p.normals.size() * sizeof(LdVector));
    std::memcpy(IPI->normal_indices, p.normal_indices.data(), p.normal_indices.size() * sizeof(std::int32_t));
  }
  std::vector<LdVector>().swap(p.normals);
  std::vector<std::int32_t>().swap(p.normal_indices);
  const bool sent = Import_IO_Output_Indexedpolygons(1, "single polygons", 0, 0.0f) != nullptr;
  Import_IO_Free_Indexedpolygons();
  if (!sent) Import_IO_Abort_Import("polygon record refused");
}
