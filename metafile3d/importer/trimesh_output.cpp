// TriMesh and TriGrid output: triangle sets as objects of one
// indexed-polygon primitive, and the playback of a recorded TriMesh.
#include <string>

#include "metafile3d/importer/output_common.h"
#include "metafile3d/importer/outputs.h"

using namespace qd3d_out;

// Copies triangle sets into an indexed-polygon record of three-cornered polygons and hands it on
// through finish_indexed_object. Both output functions validate first, then raise the import's
// running counts, allocate the record, fill it and compute the bounding box. A set that is refused
// returns 0 with a warning, or silently for a null pointer; a failed allocation aborts the import.
// TriMesh passes on points and triangles alone, while TriGrid adds parsed face surfaces and vertex
// attributes. Playback makes no geometry and only instances the recorded object.
int QD3D_OutputTriMeshToRenderer(MF3DTriMeshObj* t) {
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  if (!t) return 0;
  if (t->nTriangles == 0 || t->nPoints == 0 || !t->triangles || !t->points) {
    skip_warning("TriMesh skipped: it has no triangles.\n");
    return 0;
  }
  // Three corners per triangle must fit a signed 32-bit count, which allows 715827882 triangles at
  // most. The 64-bit product keeps the test itself from wrapping.
  if (std::uint64_t{t->nTriangles} * 3 > 0x7FFFFFFF || t->nPoints > 0x7FFFFFFF) {
    skip_warning("TriMesh skipped: it has too many triangles.\n");
    return 0;
  }
  // Every index is checked before the counts and the record are touched, so a skipped mesh changes
  // neither.
  for (std::uint32_t i = 0; i < t->nTriangles; ++i)
    for (int k = 0; k < 3; ++k)
      if (t->triangles[i][k] >= t->nPoints) {
        skip_warning("TriMesh skipped: point index " + std::to_string(t->triangles[i][k]) + " is past its " +
                     std::to_string(t->nPoints) + " points.\n");
        return 0;
      }
  qd3d_num_polygons += static_cast<std::int32_t>(t->nTriangles);
  qd3d_num_vertices += static_cast<std::int32_t>(t->nPoints);
  const auto triangles = static_cast<std::int32_t>(t->nTriangles);
  Import_Polygons_Record* r = Import_IO_Alloc_Indexedpolygons(triangles, 3 * triangles,
                                                              static_cast<std::int32_t>(t->nPoints), 0, 0, 0, 0, 0,
                                                              0, 0, 0, 0, 0);
  if (!r) Import_IO_Abort_Import("Out of memory for a 3DMF trimesh.");
  for (std::uint32_t i = 0; i < t->nPoints; ++i) r->vertices[i] = {t->points[i][0], t->points[i][1], t->points[i][2]};
  for (std::int32_t i = 0; i < triangles; ++i) {
    r->vertices_per_polygon[i] = 3;
    // The mesh counts its points from 0 and the record from 1, so corners 0, 1, 2 become 1, 2, 3.
    for (int k = 0; k < 3; ++k) r->vertex_indices[3 * i + k] = static_cast<std::int32_t>(t->triangles[i][k]) + 1;
  }
  Import_IO_Compute_BoundingBox(r->num_vertices, r->vertices);
  finish_indexed_object("trimesh", level);
  return 1;
}

int QD3D_OutputTriGridToRenderer(MF3DTriGridObj* g) {
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  if (!g) return 0;
  const std::uint64_t rows = g->nRows, columns = g->nColumns;
  // The vertex count is tested before the corner count: once rows * columns fits 31 bits, six
  // times the number of cells cannot wrap in 64. A 3 by 4 grid has 6 cells, 12 triangles and 36
  // corners.
  if (rows < 2 || columns < 2 || !g->vertices || rows * columns > 0x7FFFFFFF ||
      6 * (rows - 1) * (columns - 1) > 0x7FFFFFFF) {
    skip_warning("TriGrid skipped: its size is not usable.\n");
    return 0;
  }
  bool with_surfaces = false;
  for (const QD3D_Attr_List* l = parsed_face_attr_data.lists; l; l = l->next) with_surfaces |= l->position != 0;
  const QD3D_Attr_List* lists = parsed_vertex_attr_data.lists;
  const auto total = [&](int k) { return static_cast<std::int32_t>(chain_total(lists, k)); };
  const auto triangles = static_cast<std::int32_t>(2 * (rows - 1) * (columns - 1));
  const auto vertices = static_cast<std::int32_t>(rows * columns);
  qd3d_num_polygons += triangles;
  qd3d_num_vertices += vertices;
  qd3d_num_normals += total(QD3D_ATTR_NORMAL);
  qd3d_num_uv_texture_coords += total(QD3D_ATTR_UV);
  Import_Polygons_Record* r = Import_IO_Alloc_Indexedpolygons(
      triangles, 3 * triangles, vertices, total(QD3D_ATTR_NORMAL), total(QD3D_ATTR_DIFFUSE), total(QD3D_ATTR_UV),
      total(QD3D_ATTR_TANGENT), total(QD3D_ATTR_TANGENT), 0, 0, 0, 0, with_surfaces ? 1 : 0);
  if (!r) Import_IO_Abort_Import("Out of memory for a 3DMF trigrid.");
  for (std::int32_t i = 0; i < vertices; ++i) r->vertices[i] = {g->vertices[i][0], g->vertices[i][1], g->vertices[i][2]};
  QD3D_BuildFaceSurfaceList(r->surface_names, triangles);

  const auto C = static_cast<std::int32_t>(columns);
  // Vertex numbers run along the rows from 1: with C = 4, row 1 and column 2 give 1 * 4 + 2 + 1 =
  // 7.
  auto at = [C](std::int32_t row, std::int32_t column) { return row * C + column + 1; };
  std::int32_t n = 0, p = 0, t = 0;
  auto triangle = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
    r->vertices_per_polygon[t++] = 3;
    r->vertex_indices[p++] = a;
    r->vertex_indices[p++] = b;
    r->vertex_indices[p++] = c;
  };
  for (std::int32_t row = 0; row + 1 < static_cast<std::int32_t>(rows); ++row) {
    for (std::int32_t c = 0; c + 1 < C; ++c, ++n) {
      // The diagonal alternates from cell to cell while the winding stays the same. With 4
      // columns, cell 0 gives 1 6 5 and 2 6 1, and cell 1 gives 2 3 6 and 3 7 6. n runs on across
      // rows, so the second row there starts with the odd split.
      if (n % 2 == 0) {
        triangle(at(row, c), at(row + 1, c + 1), at(row + 1, c));
        triangle(at(row, c + 1), at(row + 1, c + 1), at(row, c));
      } else {
        triangle(at(row, c), at(row, c + 1), at(row + 1, c));
        triangle(at(row, c + 1), at(row + 1, c + 1), at(row + 1, c));
      }
    }
  }
  // Corners without a value are filled by the Import I/O layer.
  QD3D_OutputVertexAttributes(r, 3 * triangles);
  Import_IO_Compute_BoundingBox(r->num_vertices, r->vertices);
  finish_indexed_object("trigrid", level);
  return 1;
}

int QD3D_OutputTriMeshReferenceToRenderer(MF3DCustomData* data, std::int32_t, MF3DObjHeader*) {
  if (!data || !data->objectName[0]) return 1;
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  // The instance is placed by the level current at playback, and linked to the default surface of
  // that moment if there is one.
  const std::string instance = add_instance("trimesh", data->objectName, level, level_matrix(level));
  if (const char* surface = QD3D_GetDefaultSurfaceName())
    Lx_Surfacelink(Lt_SURFACE, surface, Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
  return 1;
}
