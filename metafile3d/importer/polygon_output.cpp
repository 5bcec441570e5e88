// Polygon, GeneralPolygon and Triangle output: one planar face (a general
// polygon's further contours are its holes) as an object of one
// indexed-polygon primitive of one polygon.
#include <string>
#include <vector>

#include "metafile3d/importer/output_common.h"
#include "metafile3d/importer/outputs.h"

using namespace qd3d_out;

namespace {


struct Contour {
  std::uint32_t count;
  const float (*vertices)[3];
};

// One polygon of the contours (the first the outline, the rest holes) with
// the attribute values of `lists` (the chain, or only its newest list).
// The newest vertex list alone, while a polygon is made from it.
struct Newest_Only {
  QD3D_Attr_List* head;
  QD3D_Attr_List* older;
  explicit Newest_Only(bool on) : head(on ? parsed_vertex_attr_data.lists : nullptr), older(head ? head->next : nullptr) {
    if (head) head->next = nullptr;
  }
  ~Newest_Only() {
    if (head) head->next = older;
  }
};

int output_face(const char* base, const std::vector<Contour>& contours, bool count_vertices) {
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  const Newest_Only newest(!count_vertices);
  QD3D_Attr_List* const lists = parsed_vertex_attr_data.lists;
  std::uint64_t all = 0;
  for (const Contour& c : contours) {
    if (c.count < 3 || !c.vertices) {
      skip_warning(std::string(base) + " skipped: a contour has fewer than three vertices.\n");
      return 0;
    }
    all += c.count;
  }
  const std::uint64_t positions = all + contours.size() - 1;
  if (positions > 0x7FFFFFFF) {
    skip_warning(std::string(base) + " skipped: it has too many vertices.\n");
    return 0;
  }
  const auto total = [&](int k) { return static_cast<std::int32_t>(chain_total(lists, k)); };
  ++qd3d_num_polygons;
  if (count_vertices) {
    qd3d_num_vertices += static_cast<std::int32_t>(all);
    qd3d_num_normals += total(QD3D_ATTR_NORMAL);
    qd3d_num_uv_texture_coords += total(QD3D_ATTR_UV);
  }
  Import_Polygons_Record* r = Import_IO_Alloc_Indexedpolygons(
      1, static_cast<std::int32_t>(positions), static_cast<std::int32_t>(all), total(QD3D_ATTR_NORMAL),
      total(QD3D_ATTR_DIFFUSE), total(QD3D_ATTR_UV), total(QD3D_ATTR_TANGENT), total(QD3D_ATTR_TANGENT), 0, 0, 0, 0,
      0);
  if (!r) Import_IO_Abort_Import("Out of memory for a 3DMF polygon.");
  std::int32_t v = 0, p = 0;
  for (std::size_t c = 0; c < contours.size(); ++c) {
    if (c) r->vertex_indices[p++] = kHole;
    for (std::uint32_t i = 0; i < contours[c].count; ++i, ++v) {
      const float* x = contours[c].vertices[i];
      r->vertices[v] = {x[0], x[1], x[2]};
      r->vertex_indices[p++] = v + 1;
    }
  }
  r->vertices_per_polygon[0] = static_cast<std::uint32_t>(positions);

  // The attribute values, placed by element number; corners without one
  // are filled by the Import I/O layer.
  if (lists) QD3D_OutputVertexAttributes(r, static_cast<std::int32_t>(positions));
  Import_IO_Compute_BoundingBox(r->num_vertices, r->vertices);
  finish_indexed_object(base, level);
  return 1;
}

}  // namespace

int QD3D_OutputGeneralPolygonToRenderer(MF3DGeneralPolygonObj* g) {
  if (!g || g->nContours == 0 || !g->contours) {
    skip_warning("general_polygon skipped: it has no contours.\n");
    return 0;
  }
  std::vector<Contour> contours;
  for (std::uint32_t c = 0; c < g->nContours; ++c) contours.push_back({g->contours[c].nVertices, g->contours[c].vertices});
  return output_face("general_polygon", contours, true);
}

int QD3D_OutputTriangleToRenderer(MF3DTriangleObj* t) {
  if (!t) return 0;
  return output_face("triangle", {{3, t->vertices}}, true);
}

int QD3D_OutputPolygonToRenderer(MF3DPolygonObj* p) {
  if (!p) return 0;
  // A polygon takes the values of its newest vertex list only.
  return output_face("polygon", {{p->nVertices, p->vertices}}, false);
}
