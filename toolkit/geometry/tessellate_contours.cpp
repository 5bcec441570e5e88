// Tessellation of collected polygons: the contours of a concave polygon or
// a polygon with holes are gathered as they arrive, then the whole polygon
// is broken into triangles by libGLU or, under "usetriang2" or after a
// libGLU error, by the toolkit's own triangulator. Corners the triangulator
// makes on edges get attributes blended from the edge's ends.
#include <cmath>
#include <cstdint>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/tessellate_internal.h"
#include "toolkit/geometry/triangulate.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/scene_record.h"

namespace {

LX_Contour_Set g_contours;

void append_units(std::vector<float>& data, const float* v) { data.insert(data.end(), v, v + 3); }

// Copies corner i of P into the data and returns the mask of what was copied.
std::uint8_t copy_corner(LX_Contour_Set& set, const LX_CollectPolygonData_Struct* record,
                         const LX_Poly_Pipeline_Info* P, int i) {
  const LX_Collect_Corner c = LX_CollectPolygonData_PipelineCorner(P, i);
  std::uint8_t mask = 0;
  if (c.colour && (record->wanted & LX_COLLECT_COLOURS)) {
    append_units(set.data, c.colour);
    mask |= LX_COLLECT_COLOURS;
  }
  if (c.normal && (record->wanted & LX_COLLECT_NORMALS)) {
    append_units(set.data, c.normal);
    mask |= LX_COLLECT_NORMALS;
  }
  if (c.texture && (record->wanted & LX_COLLECT_TEXTURES)) {
    append_units(set.data, c.texture);
    mask |= LX_COLLECT_TEXTURES;
  }
  if (c.utangent && c.vtangent && (record->wanted & LX_COLLECT_TANGENTS)) {
    append_units(set.data, c.utangent);
    append_units(set.data, c.vtangent);
    mask |= LX_COLLECT_MASK_UTANGENT | LX_COLLECT_MASK_VTANGENT;
  }
  append_units(set.data, c.position);
  return mask;
}

void add_gathered(LX_CollectPolygonData_Struct* record, const LX_Contour_Set& set, void* vertex) {
  const auto* v = static_cast<const LX_CollectPolygonData_ContourVertex*>(vertex);
  LX_CollectPolygonData_AddCorner(record, LX_Contour_Vertex_Corner(set, *v));
}

void simple_triangle(void* client, void* a, void* b, void* c) {
  auto* record = static_cast<LX_CollectPolygonData_Struct*>(client);
  LX_CollectPolygonData_AddPolygon(record, 3);
  add_gathered(record, g_contours, a);
  add_gathered(record, g_contours, b);
  add_gathered(record, g_contours, c);
}

// A corner of the sweep: an input vertex, or a new point on an edge whose
// attributes blend the edge's ends (a missing colour counts as white, any
// other missing attribute as zero).
void add_sweep_corner(LX_CollectPolygonData_Struct* record, const LX_DoreTriang_Corner* k) {
  const auto* first = static_cast<const LX_CollectPolygonData_ContourVertex*>(k->first);
  if (!k->new_point) {
    add_gathered(record, g_contours, k->first);
    return;
  }
  const auto* second = static_cast<const LX_CollectPolygonData_ContourVertex*>(k->second);
  const LX_Collect_Corner a = LX_Contour_Vertex_Corner(g_contours, *first);
  const LX_Collect_Corner b = LX_Contour_Vertex_Corner(g_contours, *second);
  static const float kWhite[3] = {1, 1, 1}, kZero[3] = {0, 0, 0};
  float colour[3], normal[3], texture[3], ut[3], vt[3];
  const auto blend = [&](const float* x, const float* y, const float* missing, float* out) -> const float* {
    if (!x && !y) return nullptr;
    if (!x) x = missing;
    if (!y) y = missing;
    for (int i = 0; i < 3; ++i) out[i] = k->w1 * x[i] + k->w2 * y[i];
    return out;
  };
  LX_Collect_Corner c{};
  c.colour = blend(a.colour, b.colour, kWhite, colour);
  c.normal = blend(a.normal, b.normal, kZero, normal);
  c.texture = blend(a.texture, b.texture, kZero, texture);
  if ((a.utangent && a.vtangent) || (b.utangent && b.vtangent)) {
    c.utangent = blend(a.utangent, b.utangent, kZero, ut);
    c.vtangent = blend(a.vtangent, b.vtangent, kZero, vt);
  }
  c.position = k->position;
  LX_CollectPolygonData_AddCorner(record, c);
}

void complex_triangle(void* client, const LX_DoreTriang_Corner* a, const LX_DoreTriang_Corner* b,
                      const LX_DoreTriang_Corner* c) {
  auto* record = static_cast<LX_CollectPolygonData_Struct*>(client);
  LX_CollectPolygonData_AddPolygon(record, 3);
  add_sweep_corner(record, a);
  add_sweep_corner(record, b);
  add_sweep_corner(record, c);
}

void triangulator_path(LX_CollectPolygonData_Struct* record, LX_Contour_Set& set) {
  record->tessellator = nullptr;
  LX_DoreTriang_initialize();
  LX_DoreTriang_create_polygon();
  const std::size_t contours = set.starts.size();
  for (std::size_t k = 0; k < contours; ++k) {
    const std::size_t end = k + 1 < contours ? static_cast<std::size_t>(set.starts[k + 1]) : set.vertices.size();
    LX_DoreTriang_create_contour();
    for (std::size_t i = static_cast<std::size_t>(set.starts[k]); i < end; ++i) {
      const LX_Collect_Corner c = LX_Contour_Vertex_Corner(set, set.vertices[i]);
      LX_DoreTriang_create_contour_vertex(&set.vertices[i], c.position[0], c.position[1], c.position[2]);
    }
    LX_DoreTriang_close_contour();
  }
  LX_DoreTriang_close_polygon();
  const int method = curr_scene && curr_scene->assume_complex_polygons ? LX_TRIANG_SWEEP : LX_TRIANG_SPLIT;
  if (LX_DoreTriang_triangulate_polygon(method, simple_triangle, complex_triangle, record) != 0) ++record->refused;
}

// A corner that is no finite point makes a polygon that has no triangles:
// libGLU's sweep crashes on one, and no order of the corners holds.
bool finite_positions(const LX_Contour_Set& set) {
  for (const LX_CollectPolygonData_ContourVertex& v : set.vertices) {
    const float* p = LX_Contour_Vertex_Corner(set, v).position;
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return false;
  }
  return true;
}

void tessellate(LX_CollectPolygonData_Struct* record, LX_Contour_Set& set) {
  if (!finite_positions(set)) {
    ++record->refused;
    return;
  }
  const bool own_only = curr_scene && curr_scene->alt_triangulation;
  if (own_only || !LX_CollectPolygonData_GluTessellate(record, set)) triangulator_path(record, set);
}

void reset(LX_Contour_Set& set) {
  set.active = false;
  set.copied = false;
  set.vertices.clear();
  set.starts.clear();
  set.data.clear();
}

}  // namespace

LX_Collect_Corner LX_Contour_Vertex_Corner(const LX_Contour_Set& set, const LX_CollectPolygonData_ContourVertex& v) {
  if (v.offset < 0) return LX_CollectPolygonData_PipelineCorner(v.polygon, v.index);
  LX_Collect_Corner c{};
  const float* u = set.data.data() + 3 * static_cast<std::size_t>(v.offset);
  if (v.mask & LX_COLLECT_COLOURS) c.colour = u, u += 3;
  if (v.mask & LX_COLLECT_NORMALS) c.normal = u, u += 3;
  if (v.mask & LX_COLLECT_TEXTURES) c.texture = u, u += 3;
  if (v.mask & LX_COLLECT_MASK_UTANGENT) {
    c.utangent = u;
    c.vtangent = u + 3;
    u += 6;
  }
  c.position = u;
  return c;
}

void LX_CollectPolygonData_AddContour(LX_Poly_Pipeline_Info* P, LX_CollectPolygonData_Struct* record) {
  LX_Contour_Set& set = g_contours;
  if (!P->hole) {
    // A new polygon; one whose last contour never came is finished first.
    LX_CollectPolygonData_FlushContours(record);
    reset(set);
    set.active = true;
    set.copied = P->more_contours != 0;
    record->contours = &set;
    record->contour_count = 0;
  } else if (!set.active) {
    return;  // a hole without its outer contour
  }
  const int n = P->num_vertices;
  const auto first = static_cast<std::int32_t>(set.vertices.size());
  set.starts.push_back(first);
  set.vertices.reserve(set.vertices.size() + static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    LX_CollectPolygonData_ContourVertex v{P, record, n, i, -1, 0};
    if (set.copied) {
      v.offset = static_cast<std::int32_t>(set.data.size() / 3);
      v.mask = copy_corner(set, record, P, i);
    }
    set.vertices.push_back(v);
  }
  ++record->contour_count;
  if (P->more_contours) return;
  tessellate(record, set);
  LX_CollectPolygonData_DropContours(record);
}

void LX_CollectPolygonData_FlushContours(LX_CollectPolygonData_Struct* record) {
  if (!g_contours.active) return;
  // Vertices read from a pipeline record are only valid while it is being
  // delivered: only copied contours can be finished later.
  if (g_contours.copied && record) tessellate(record, g_contours);
  LX_CollectPolygonData_DropContours(record);
}

void LX_CollectPolygonData_DropContours(LX_CollectPolygonData_Struct* record) {
  reset(g_contours);
  if (record) {
    record->contours = nullptr;
    record->contour_count = 0;
    record->tessellator = nullptr;
  }
}
