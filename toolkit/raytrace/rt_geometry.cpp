// Ray transforms by matrix class, the ray-box entry test, triangulated
// meshes of primitives (face normals, dominant-axis codes), the triangle
// test and interpolation of mesh attributes at a hit.
#include "toolkit/raytrace/rt_geometry.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/raytrace/rt_mailbox.h"
#include "toolkit/raytrace/rt_ray_cache.h"
#include "toolkit/raytrace/rt_stats.h"
#include "toolkit/raytrace/rt_voxel.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

using lx_rt_detail::normalise;
using lx_rt_detail::times_3x3;

// The first of equal magnitudes does not always win: x beats both others on a tie, but z beats y,
// so (0.5, 0.5, 0.1) gives 0 and (0, 0.7, 0.7) gives 2. A zero normal gives 0.
int axis_code(const float* n) {
  const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  if (ax >= ay && ax >= az) return 0;
  return ay > az ? 1 : 2;
}

// The two coordinates a dominant-axis code projects onto.
constexpr int kU[3] = {1, 0, 0};
// Read as pairs, code 0 keeps (y, z), 1 keeps (x, z) and 2 keeps (x, y). Dropping the axis along
// which the normal is longest leaves the projected triangle with as much area as it can have,
// which the divisions in the triangle test depend on.
constexpr int kV[3] = {2, 2, 1};

// Builds the checked triangle table of a mesh.
bool make_triangles(LX_RayTrace_GeometryNode_Info* geo, const LX_IndexedPolygons_Struct* mesh) {
  LX_RT_Triangles& t = geo->triangles;
  t.count = mesh->polygons > 0 ? mesh->polygons : 0;
  // The vertex values are borrowed, not copied, so the mesh has to live as long as this table.
  t.vertices = mesh->vertices.values;
  const std::size_t n = static_cast<std::size_t>(t.count);
  // Whole cache lines: every worker reads a mesh's tables at each triangle
  // test, so no block a worker writes may share a line with them.
  t.corners = static_cast<std::int32_t*>(LX_Alloc_Line_Block(sizeof(std::int32_t) * (3 * n + 1), false));
  t.first = static_cast<std::int32_t*>(LX_Alloc_Line_Block(sizeof(std::int32_t) * (n + 1), false));
  // An array that was allocated stays in geo, and free_geometry releases it with the record.
  if (!t.corners || !t.first) return false;
  // Offset of the current polygon in the mesh's index list. It has to be summed, since polygons
  // may differ in size: sizes 3, 4, 3 start at 0, 3 and 7.
  std::int64_t at = 0;
  for (std::int32_t p = 0; p < t.count; ++p) {
    const int k = mesh->vertices_per_polygon ? mesh->vertices_per_polygon[p] : 0;
    t.first[p] = static_cast<std::int32_t>(at);
    // A polygon that is not a triangle, or whose corners run past the index list, is rejected but
    // keeps its number, so normals, axis codes and voxel entries can all be indexed by polygon.
    bool ok = k == 3 && at + 3 <= mesh->indices && mesh->vertices.indices;
    for (int c = 0; c < 3; ++c) {
      const std::int32_t v = ok ? mesh->vertices.indices[at + c] : 0;
      ok = ok && v >= 1 && v <= mesh->vertices.count;
      // Mesh indices are 1-based and the table is 0-based: with 8 vertices, index 5 is stored as
      // 4, while 0 or 9 is stored as -1.
      t.corners[3 * p + c] = ok ? v - 1 : -1;
    }
    // The tests look at the first corner alone to recognise a rejected triangle, so a fault found
    // at the second or third corner has to be written back there.
    if (!ok) t.corners[3 * p] = -1;
    // Coordinates that are not finite make no triangle.
    for (int c = 0; ok && c < 3; ++c)
      for (int a = 0; a < 3; ++a) ok = ok && std::isfinite((&t.vertices[t.corners[3 * p + c]].x)[a]);
    if (!ok) t.corners[3 * p] = -1;
    at += k > 0 ? k : 0;
  }
  return true;
}

// The mesh is freed only if this record owns it, that is, if it is neither the node's temp_mesh
// nor the primitive's own data noted in source. No lock is taken, so no worker may still be
// testing this geometry.
void free_geometry(LX_RayTrace_GeometryNode_Info* geo, const LX_Prim_Node* node) {
  if (geo->mesh && geo->mesh != node->temp_mesh && geo->mesh != geo->source) LX_Free_IndexedPolygons_Record(geo->mesh);
  std::free(geo->face_normals);
  std::free(geo->axis_codes.load());
  std::free(geo->triangles.corners);
  std::free(geo->triangles.first);
  delete geo;
}

// A ray's origin and direction carried by a matrix of class cls (the
// direction normalised); returns the direction's length before that.
double transform_ray(const float* origin, const float* direction, float* out_origin, float* out_direction,
                     const LdMatrix* m, int cls) {
  // Both inputs are copied before anything is written, so the output arrays may be the input
  // arrays.
  const float o[3] = {origin[0], origin[1], origin[2]};
  const float d[3] = {direction[0], direction[1], direction[2]};
  switch (cls) {
    // Class 0 leaves the ray as it is. Classes 0 and 1 do not change lengths, so the direction is
    // not normalised again and the scale is 1.
    case 0:
      std::memcpy(out_origin, o, sizeof o);
      std::memcpy(out_direction, d, sizeof d);
      return 1.0;
    case 1:
      for (int a = 0; a < 3; ++a) out_origin[a] = o[a] + m->m[3][a];
      std::memcpy(out_direction, d, sizeof d);
      return 1.0;
    // Only the diagonal is applied, and class 3 adds the translation row. With a diagonal of 2 in
    // x, direction (1, 0, 0) becomes (2, 0, 0), is normalised back to (1, 0, 0), and 2 is
    // returned: a distance of 5 along the original ray is 10 along the new one.
    case 2:
    case 3:
      for (int a = 0; a < 3; ++a) {
        out_origin[a] = o[a] * m->m[a][a] + (cls == 3 ? m->m[3][a] : 0.0f);
        out_direction[a] = d[a] * m->m[a][a];
      }
      return std::fabs(normalise(out_direction));
    default:
      // The full 3x3 part is applied to both, but the translation of class 5 goes to the origin
      // alone, since a direction has no position.
      times_3x3(o, out_origin, m);
      if (cls == 5)
        for (int a = 0; a < 3; ++a) out_origin[a] += m->m[3][a];
      times_3x3(d, out_direction, m);
      return std::fabs(normalise(out_direction));
  }
}

// The common guard of the interpolation functions: a non-null result means that the triangle
// number is within the table, so the face normals and first[] may be indexed with it.
const LX_IndexedPolygons_Struct* mesh_of(const LX_RT_Hit_Record* hit, const LX_RayTrace_GeometryNode_Info** geo) {
  if (!hit->record) return nullptr;
  *geo = LX_RT_Geometry_Of(hit->record->primitive);
  if (!*geo || !(*geo)->mesh || hit->triangle < 0 || hit->triangle >= (*geo)->triangles.count) return nullptr;
  return (*geo)->mesh;
}

// Attribute index of corner c of the hit triangle (1-based, <1 missing).
std::int32_t corner_index(const LX_IndexedPolygons_Struct* m, const LX_IP_Attribute& a,
                          const LX_RayTrace_GeometryNode_Info* geo, std::int32_t tri, int c) {
  // A shared attribute is indexed by the vertex index list, others by a list of their own with the
  // same layout of corners.
  const std::int32_t* idx = a.shared ? m->vertices.indices : a.indices;
  if (!idx || a.count <= 0) return 0;
  // The position comes from first[] and not from 3 * tri, because rejected polygons of other sizes
  // also take up room in the index list.
  const std::int64_t at = static_cast<std::int64_t>(geo->triangles.first[tri]) + c;
  if (at >= m->indices) return 0;
  const std::int32_t v = idx[at];
  return v >= 1 && v <= a.count ? v : 0;
}

}  // namespace

// Writes only the origin and direction of *out. A caller that needs the ray's other fields there
// has to copy them beforehand.
double LX_RT_Transform_Ray(const LX_Ray* ray, LX_Ray* out, const LdMatrix* m, int cls) {
  return transform_ray(ray->origin, ray->direction, out->origin, out->direction, m, cls);
}

double LX_RT_Ray_BBox_Hit_Test(const LX_Ray* ray, const float* box, float* out_point) {
  rt_stats().bbox_tests++;
  return lx_rt_detail::box_entry(ray, box, out_point);
}

// Returns 1 when the node has a usable mesh. On failure it returns 0 and leaves a record marked
// invalid on the node, so a later call deletes it and tries again, while a valid record is reused
// at once. *aborted tells an abort in the direct export from other failures.
int LX_RT_CreateTriangulatedMeshStructure(LX_Prim_Node* node, LX_RT_PrimNode_Info* record, std::int16_t* aborted) {
  *aborted = 0;
  if (LX_RayTrace_GeometryNode_Info* old = LX_RT_Geometry_Of(node)) {
    if (!old->invalid) return 1;
  }
  LX_Delete_RayTrace_GeometryNode_Info(node);
  auto* geo = new LX_RayTrace_GeometryNode_Info{};
  node->raytrace = geo;
  LX_Scene* s = curr_scene;
  Surface_Type* saved_surface = s->curr_surface;
  // The scene's current surface is replaced by the marker while polygons are collected. Every way
  // out from here on has to put saved_surface back.
  s->curr_surface = rt_inherited_surf_marker;
  auto* own = node->kind == LX_PRIM_INDEXEDPOLYGONS ? static_cast<LX_IndexedPolygons_Struct*>(node->data) : nullptr;
  // The primitive's own mesh is used in place only if each polygon has exactly three vertices. One
  // quad among them, or an empty mesh, sends it through collection below.
  bool all_triangles = own && own->vertices_per_polygon && own->polygons > 0;
  for (std::int32_t p = 0; all_triangles && p < own->polygons; ++p) all_triangles = own->vertices_per_polygon[p] == 3;
  const char* name = record && record->instance && record->instance->name ? record->instance->name : "";
  bool told = false;
  LX_IndexedPolygons_Struct* mesh = nullptr;
  if (all_triangles) {
    mesh = own;
    // Marks the mesh as belonging to the primitive, which keeps free_geometry from freeing it.
    geo->source = own;
  } else {
    const bool small_mesh = node->kind == LX_PRIM_INDEXEDPOLYGONS && own && own->polygons < 5001;
    if (!s->quiet && node->kind != LX_PRIM_POLYGON && !small_mesh) {
      Lx_Report_Error(LX_INFO, "INFO_RT_MAKE_IP_PRIM", "LX_RT_CreateTriangulatedMeshStructure()", name);
      // Remembered so that the closing message is sent only if the opening one was.
      told = true;
    }
    LX_CollectPolygonData_VertexOptions options;
    LX_CollectPolygonData_VertexOptionsInit(&options);
    options.triangulate_all = 1;
    options.triangulate_concave = 1;
    options.split_above_four = 0;
    options.coordinate_space = 0;
    LX_CollectPolygonData_Struct collect;
    LX_CollectPolygonData_Init(&collect);
    collect.wanted = LX_COLLECT_COLOURS | LX_COLLECT_TEXTURES | LX_COLLECT_NORMALS | LX_COLLECT_TANGENTS;
    std::int16_t handed = 0;
    // Indexed polygons try the direct export first. The general collection below runs only if
    // handed is still 0 afterwards.
    if (node->kind == LX_PRIM_INDEXEDPOLYGONS && own) {
      if (CheckIPforPossibleDirectExport(node, &mesh, &collect, &options, nullptr, 0, 1, 0, 0, 0, &handed)) {
        LX_CollectPolygonData_Cleanup();
        s->curr_surface = saved_surface;
        geo->invalid = 1;
        *aborted = 1;
        return 0;
      }
      if (!handed) mesh = nullptr;
    }
    if (!handed) {
      Do_SendPolygonData(node, LX_CollectPolygonData_Callback, &collect, &options, nullptr, 0, 1, 1);
      // A non-zero result of the conversion is a failure: a mesh it left behind is freed and the
      // pointer cleared, so that the check after the collection sees no mesh.
      if (LX_CollectPolygonData_Convert(&collect, &mesh, 0, 1, 0, 0) && mesh) {
        LX_Free_IndexedPolygons_Record(mesh);
        mesh = nullptr;
      }
    }
    LX_CollectPolygonData_Cleanup();
  }
  s->curr_surface = saved_surface;
  if (!mesh || !make_triangles(geo, mesh)) {
    if (mesh && mesh != own) LX_Free_IndexedPolygons_Record(mesh);
    // With no mesh in the record, free_geometry cannot free a second time what was just released.
    geo->mesh = nullptr;
    geo->invalid = 1;
    return 0;
  }
  geo->mesh = mesh;
  num_polygons_processed += mesh->polygons;
  if (mesh != own) expand_ip_surface_list(mesh);
  if (told) Lx_Report_Error(LX_INFO, "INFO_RT_MESH_DONE", "LX_RT_CreateTriangulatedMeshStructure()", name);
  return 1;
}

// Has to run before rays are tested: without face normals test_record passes over the whole record
// and Compute_DNAA fails. A second call does nothing.
void LX_RT_Create_Geometric_Normals(LX_IndexedPolygons_Struct* mesh, LX_RayTrace_GeometryNode_Info* geo) {
  if (geo->face_normals) return;
  const std::int32_t n = geo->triangles.count;
  // One extra triangle's room keeps the request above zero bytes for an empty mesh.
  const std::size_t bytes = sizeof(float) * 3 * (static_cast<std::size_t>(n) + 1);
  geo->face_normals = static_cast<float*>(LX_Alloc_Line_Block(bytes, true));
  if (!geo->face_normals) {
    LX_Report_Memory_Shortage(LX_FATAL, "LX_RT_Create_Geometric_Normals()", static_cast<long long>(bytes));
    return;
  }
  for (std::int32_t p = 0; p < n; ++p) {
    const std::int32_t* c = geo->triangles.corners + 3 * p;
    float* out = geo->face_normals + 3 * p;
    // The slot of a rejected triangle gets no normal. The ray tests check the first corner before
    // they read it.
    if (c[0] < 0) continue;
    // make_indexed_normal is given 1-based indices, so the table's 0-based corners are raised by
    // one again.
    const std::int32_t idx[3] = {c[0] + 1, c[1] + 1, c[2] + 1};
    make_indexed_normal(mesh->vertices.values, idx, 3, out, mesh->vertices.count);
  }
}

// Packs the axis codes, four to a byte. Workers that arrive together wait on the lock, and those
// after the first find the codes stored and return 1. On 0 nothing is stored, so the next test
// that needs the codes tries again.
int Compute_DNAA(LX_RayTrace_GeometryNode_Info* geo, LX_IndexedPolygons_Struct*) {
  std::lock_guard<std::mutex> hold(geo->axis_codes_lock);
  if (geo->axis_codes.load(std::memory_order_acquire)) return 1;
  const std::int32_t n = geo->triangles.count;
  // The loop ORs each code into its byte, so the block has to start out as zeros. Triangle 5 goes
  // to byte 1, bits 2 and 3.
  auto* codes = static_cast<unsigned char*>(LX_Alloc_Line_Block(static_cast<std::size_t>(n / 4 + 1), true));
  if (!codes || !geo->face_normals) {
    std::free(codes);
    return 0;
  }
  for (std::int32_t p = 0; p < n; ++p)
    codes[p / 4] = static_cast<unsigned char>(codes[p / 4] | (axis_code(geo->face_normals + 3 * p) << (2 * (p % 4))));
  // Stored only once complete. The release pairs with the acquire loads in the tests, so a worker
  // that sees the pointer without taking the lock also sees the finished codes.
  geo->axis_codes.store(codes, std::memory_order_release);
  return 1;
}

void LX_Delete_RayTrace_GeometryNode_Info(LX_Prim_Node* node) {
  if (!node || !node->raytrace) return;
  free_geometry(static_cast<LX_RayTrace_GeometryNode_Info*>(node->raytrace), node);
  // Cleared so that a repeated call returns early and a later create starts afresh.
  node->raytrace = nullptr;
}

namespace {

// What the tests of one call share: the ray's kind, the nearest distance
// taken, the worker's counters and its mailbox (held for the ray when a
// record first needs it).
struct Test_Common {
  LX_RT_Stats& st;
  double min_dist;
  bool shadow;  // a hit of a shadow ray blocks it; it is not recorded
  // A thread index outside the worker range is replaced by 0, which keeps the mailbox lookup
  // within the workers.
  int worker;
  std::int32_t ray;
  LX_RT_Mailbox* box = nullptr;
  explicit Test_Common(const LX_Ray* r)
      : st(rt_stats()),
        min_dist(LX_RT_Parameters().min_ray_int_dist),
        shadow(r->kind == LX_RAY_SHADOW),
        worker(r->thread_index >= 0 && r->thread_index < LX_RT_MAX_WORKERS ? r->thread_index : 0),
        ray(r->id) {}
  LX_RT_Mailbox* mailbox() {
    if (!box) box = &LX_RT_Mailbox_For(worker, ray);
    return box;
  }
};

// The ray in a record's space, as the tests read it.
struct Test_Ray {
  double o[3], d[3];
  // The direction in float again, for the denominator, which is rounded to float before it
  // divides. The rest of the test works in double.
  float fd[3];
  Test_Ray(const float* origin, const float* direction)
      : o{origin[0], origin[1], origin[2]},
        d{direction[0], direction[1], direction[2]},
        fd{direction[0], direction[1], direction[2]} {}
};

// Tests, in order, the triangles of one record that entry(k, &i) names for
// k from `k` to `to`, stopping at the first k whose entry is of another
// record (entry returns false); returns that k. found is set on a hit; a
// shadow ray's hit skips the rest of the record's entries.
template <class Entry>
std::int32_t test_record(Test_Common& c, const Test_Ray& R, LX_RT_Hit_Record* hit, float& contribution,
                         LX_RT_PrimNode_Info* record, std::int32_t k, std::int32_t to, Entry&& entry, int& found) {
  std::int32_t i = 0;
  // Moves k past what is left of the record's run. An early exit has to return this, or
  // LX_RT_Hit_Test_Cell would start again on the same record.
  const auto rest = [&] {
    while (k < to && entry(k, &i)) ++k;
    return k;
  };
  LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(record->primitive);
  if (!geo || !geo->mesh || !geo->face_normals) return rest();
  const LX_RT_Triangles& T = geo->triangles;
  const std::int64_t mb = record->mailbox - 1;  // -1: none
  LX_RT_Mailbox* box = mb >= 0 ? c.mailbox() : nullptr;
  const unsigned char* codes = geo->axis_codes.load(std::memory_order_acquire);
  const double min_dist = c.min_dist;
  const bool shadow = c.shadow;
  LX_RT_Stats& st = c.st;
  const double* o = R.o;
  const double* d = R.d;
  const float* fd = R.fd;
  // A cell's triangles of one record are mostly near in number: the last
  // word of marks looked up serves the next triangle in it (only a new
  // word may move the table's words).
  std::int64_t last_word = -1;
  std::uint64_t* last_marks = nullptr;
  for (; k < to && entry(k, &i); ++k) {
    if (i < 0 || i >= T.count) continue;
    std::uint64_t* marks = nullptr;
    std::uint64_t bit = 0;
    if (box) {
      // Each triangle has one bit, counted from the record's base: with mb = 100, triangle 30 has
      // bit 130, which is bit 2 of word 2.
      if ((mb + i) >> 6 != last_word) last_word = (mb + i) >> 6, last_marks = &box->word(mb + i);
      marks = last_marks;
      bit = std::uint64_t(1) << ((mb + i) & 63);
      // A triangle reaching into several cells is listed in each of them. The mark set for this
      // ray in an earlier cell saves the second test.
      if (*marks & bit) {
        st.retests_avoided++;
        continue;
      }
    }
    st.triangle_tests++;
    // The codes are built by the first test that needs them. If that fails, the record's remaining
    // entries are passed over.
    if (!codes) {
      if (!Compute_DNAA(geo, geo->mesh)) return rest();
      codes = geo->axis_codes.load(std::memory_order_acquire);
    }
    const std::int32_t* cn = T.corners + 3 * i;
    if (cn[0] < 0) continue;
    const float* nv = geo->face_normals + 3 * i;
    const double den = static_cast<float>(nv[0] * fd[0] + nv[1] * fd[1] + nv[2] * fd[2]);
    // Marked before the outcome is known, so a miss is not tried again either. That holds as long
    // as hit->distance does not grow for the same ray between calls: what is too far now stays too
    // far.
    if (marks) *marks |= bit;
    // The ray runs parallel to the plane, or the normal is zero.
    if (den == 0) continue;
    const float* p0 = &T.vertices[cn[0]].x;
    const float* p1 = &T.vertices[cn[1]].x;
    const float* p2 = &T.vertices[cn[2]].x;
    const double t = (nv[0] * (p0[0] - o[0]) + nv[1] * (p0[1] - o[1]) + nv[2] * (p0[2] - o[2])) / den;
    // Written as a negated range so that a NaN is rejected too. A triangle at exactly the current
    // distance is accepted and replaces the earlier hit.
    if (!(t >= min_dist && t <= hit->distance)) continue;
    const int code = (codes[i / 4] >> (2 * (i % 4))) & 3;
    const int u = kU[code], v = kV[code];
    const double Pu = o[u] + t * d[u] - p0[u], Pv = o[v] + t * d[v] - p0[v];
    const double e1u = double(p1[u]) - p0[u], e1v = double(p1[v]) - p0[v];
    const double e2u = double(p2[u]) - p0[u], e2v = double(p2[v]) - p0[v];
    // Solves P = alpha * e1 + beta * e2 in the projection. With e1 = (4, 0), e2 = (0, 4) and P =
    // (1, 2), den2 is 16, beta = 8 / 16 = 0.5 and alpha = 1 / 4 = 0.25, which leaves 0.25 for the
    // first corner.
    const double den2 = e2v * e1u - e2u * e1v;
    if (den2 == 0) continue;
    const double beta = (Pv * e1u - Pu * e1v) / den2;
    if (!(beta >= 0 && beta <= 1)) continue;
    double alpha;
    // Alpha is found by dividing by one component of e1. The v component stands in when the u
    // component is too close to zero to divide by.
    if (std::fabs(e1u) < 1e-5) {
      if (std::fabs(e1v) < 1e-5) continue;
      alpha = (Pv - beta * e2v) / e1v;
    } else {
      alpha = (Pu - beta * e2u) / e1u;
    }
    // Points on an edge count as inside, so a ray through an edge shared by two triangles does not
    // slip between them.
    if (!(alpha >= 0 && alpha + beta <= 1)) continue;
    if (shadow) {
      // A blocked shadow ray changes only the contribution. The distance, weights and record in
      // hit stay as they were.
      contribution = 0;
    } else {
      hit->distance = t;
      hit->weight1 = static_cast<float>(alpha);
      hit->weight2 = static_cast<float>(beta);
      hit->weight0 = static_cast<float>(1 - alpha - beta);
      hit->triangle = i;
      hit->record = record;
    }
    st.triangle_hits++;
    found = 1;
    if (shadow && contribution < 0.002f) {
      ++k;
      return rest();
    }
  }
  return k;
}

}  // namespace

// Tests a range of the record's triangles with the ray as given, so the ray and hit->distance must
// already be in the record's space. A count of 0 means up to the last triangle.
int LX_RT_Hit_Test(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_RT_PrimNode_Info* record, std::int32_t first,
                   std::int32_t count) {
  const LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(record->primitive);
  if (!geo) return 0;
  const std::int32_t from = first < 0 ? 0 : first;
  // The range is cut at the end of the table: first 10 and count 5 on 12 triangles give last = 12,
  // and k then runs over 0 and 1 as offsets from 10.
  const std::int32_t last = count == 0 ? geo->triangles.count : std::min(first + count, geo->triangles.count);
  Test_Common c(ray);
  int found = 0;
  test_record(c, Test_Ray(ray->origin, ray->direction), hit, ray->contribution, record, 0, last - from,
              [from](std::int32_t k, std::int32_t* i) { return *i = from + k, true; }, found);
  return found;
}

// Reads only the triangle number of each entry, so the caller has to make sure that all entries
// between from and to belong to this record. As in LX_RT_Hit_Test, the ray is not transformed
// here.
int LX_RT_Hit_Test_Entries(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_RT_PrimNode_Info* record, const LX_Voxel_List& list,
                           std::int32_t from, std::int32_t to) {
  return LX_RT_With_Entry_Reader(list, [&](auto read) {
    Test_Common c(ray);
    int found = 0;
    test_record(c, Test_Ray(ray->origin, ray->direction), hit, ray->contribution, record, from, to,
                [read](std::int32_t k, std::int32_t* i) { return *i = read(k).triangle, true; }, found);
    return found;
  });
}

// Walks a cell's list run by run, carrying the ray into each record's space once and handing the
// run to test_record. While it works, hit->distance is in the current record's units. Each return
// puts it back into the ray's own.
int LX_RT_Hit_Test_Cell(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_RT_PrimNode_Info* const* records,
                        const LX_Voxel_List& list, bool shadow) {
  return LX_RT_With_Entry_Reader(list, [&](auto read) {
    Test_Common c(ray);
    // The ray as carried into the current record's space, with its
    // contribution as the tests leave it.
    float origin[3], direction[3];
    float contribution = ray->contribution;
    // b is the nearest distance in the ray's own units, the one measure that can be compared
    // between records of different scale.
    double b = hit->distance, scale = 1;
    std::int32_t previous = -1;
    int found = 0;
    for (std::int32_t k = 0; k < list.count;) {
      const std::int32_t rec = read(k).record;
      // The record's entries in a row are its run, tested at once.
      const auto entry = [read, rec](std::int32_t j, std::int32_t* i) {
        const LX_Voxel_Entry e = read(j);
        *i = e.triangle;
        return e.record == rec;
      };
      LX_RT_PrimNode_Info* r = records[rec];
      if (shadow && !LX_RT_Casts_Shadow(r)) {
        while (k < list.count && read(k).record == rec) ++k;
        continue;
      }
      // previous changes only when a record is really tested. If a record that casts no shadow
      // lies between two runs of the same record, the carried ray and hit->distance are still
      // valid for the second run.
      if (rec != previous) {
        previous = rec;
        LX_RT_Ray_In_Record& cached = LX_RT_Ray_Cache_Entry(r);
        if (LX_RT_Ray_Cached(cached, r, ray->id)) {
          c.st.cache_hits++;
          std::memcpy(origin, cached.origin, sizeof origin);
          std::memcpy(direction, cached.direction, sizeof direction);
          scale = cached.scale;
        } else {
          scale = transform_ray(ray->origin, ray->direction, origin, direction, &r->from_eye, r->from_eye_class);
          std::memcpy(cached.origin, origin, sizeof origin);
          std::memcpy(cached.direction, direction, sizeof direction);
          cached.scale = scale;
          // The entry is stamped with record, ray and epoch, since the carried ray holds for that
          // combination alone.
          cached.record = r;
          cached.ray = ray->id;
          cached.epoch = Lv_RT_Ray_Id_Epoch.load(std::memory_order_relaxed);
        }
        // The limit is converted to the record's units, but LX_RT_FAR is passed on unscaled so
        // that it still means no limit. With scale 2, b = 5 gives a limit of 10, and a hit at 6
        // comes back as b = 3.
        hit->distance = b >= LX_RT_FAR ? LX_RT_FAR : b * scale;
      }
      int run = 0;
      k = test_record(c, Test_Ray(origin, direction), hit, contribution, r, k, list.count, entry, run);
      if (run) {
        found = 1;
        if (hit->distance < LX_RT_FAR && scale != 0) b = hit->distance / scale;
        if (shadow) {
          ray->contribution = contribution;
          // Once next to nothing of the light gets through, further blockers make no difference,
          // so the rest of the cell is skipped.
          if (ray->contribution < 0.002f) {
            hit->distance = b;
            return 1;
          }
        }
      }
    }
    hit->distance = b;
    return found;
  });
}

// Finds where the ray meets the plane of triangle i and the weights there, without requiring the
// point to be inside the triangle. Weights may therefore be negative or above 1, and attributes
// are then extrapolated. The ray is given in its own space and carried over here.
int LX_RT_Calc_Barycentric(const LX_Ray* ray, LX_RT_Hit_Record* hit, std::int32_t i, LX_RT_PrimNode_Info* record) {
  rt_stats().triangle_tests++;
  LX_Ray local = *ray;
  const double s = LX_RT_Transform_Ray(ray, &local, &record->from_eye, record->from_eye_class);
  // A scale of zero or NaN is turned away here, since t is divided by it further down.
  if (!(s > 0)) return 0;
  LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(record->primitive);
  const float* p[3];
  if (!geo || !geo->face_normals || !LX_RT_Triangle_Corners(geo, i, p)) return 0;
  const float* n = geo->face_normals + 3 * i;
  const double den = n[0] * local.direction[0] + n[1] * local.direction[1] + n[2] * local.direction[2];
  if (den == 0) return 0;
  const double t = (n[0] * (p[0][0] - local.origin[0]) + n[1] * (p[0][1] - local.origin[1]) +
                    n[2] * (p[0][2] - local.origin[2])) / den;
  if (!(t >= 0)) return 0;
  // Worked out from the normal directly, so the packed codes need not exist yet.
  const int code = axis_code(n);
  const int u = kU[code], v = kV[code];
  const double Pu = local.origin[u] + t * local.direction[u] - p[0][u];
  const double Pv = local.origin[v] + t * local.direction[v] - p[0][v];
  const double e1u = double(p[1][u]) - p[0][u], e1v = double(p[1][v]) - p[0][v];
  const double e2u = double(p[2][u]) - p[0][u], e2v = double(p[2][v]) - p[0][v];
  double alpha, beta;
  // With e1u near zero, Pu depends on beta alone. For e1 = (0, 4), e2 = (4, 0) and P = (1, 2),
  // beta = 1 / 4 = 0.25 and alpha = 2 / 4 = 0.5.
  if (std::fabs(e1u) < 1e-5) {
    if (e2u == 0 || e1v == 0) return 0;
    beta = Pu / e2u;
    alpha = (Pv - e2v * beta) / e1v;
  } else {
    const double den2 = e2v * e1u - e2u * e1v;
    if (den2 == 0) return 0;
    beta = (Pv * e1u - Pu * e1v) / den2;
    alpha = (Pu - beta * e2u) / e1u;
  }
  // The hit is filled in before the weights are checked, so a return of 0 from the check below
  // leaves it changed.
  hit->triangle = i;
  // t was measured in the record's space. Dividing by the scale gives the distance along the
  // original ray, from which the point is computed.
  hit->distance = t / s;
  hit->weight2 = static_cast<float>(beta);
  hit->weight1 = static_cast<float>(alpha);
  hit->record = record;
  hit->weight0 = static_cast<float>(1 - alpha - beta);
  // A triangle seen almost edge-on can give enormous weights. Those beyond 100 either way, and
  // NaN, are refused because interpolating with them would be meaningless.
  for (double wgt : {double(hit->weight0), double(hit->weight1), double(hit->weight2)})
    if (!(wgt > -100 && wgt < 100)) return 0;
  for (int a = 0; a < 3; ++a) hit->point[a] = static_cast<float>(ray->origin[a] + ray->direction[a] * hit->distance);
  return 1;
}

// Returns the length of the blended normal before it was normalised, which shrinks as the corner
// normals diverge: (1, 0, 0) and (0, 1, 0) at half weight each give about 0.71. It returns 0 with
// the face normal in out when there are no vertex normals, and 0 with out untouched when there is
// no mesh.
float InterpolateVertexNormal(const LX_RT_Hit_Record* hit, float* out) {
  const LX_RayTrace_GeometryNode_Info* geo = nullptr;
  const LX_IndexedPolygons_Struct* m = mesh_of(hit, &geo);
  if (!m) return 0;
  const float* face = geo->face_normals ? geo->face_normals + 3 * hit->triangle : nullptr;
  const std::int32_t i0 = corner_index(m, m->normals, geo, hit->triangle, 0);
  if (!i0 || !m->normals.values) {
    for (int a = 0; a < 3; ++a) out[a] = face ? face[a] : 0.0f;
    return 0;
  }
  const std::int32_t i1 = corner_index(m, m->normals, geo, hit->triangle, 1);
  const std::int32_t i2 = i1 ? corner_index(m, m->normals, geo, hit->triangle, 2) : 0;
  const float* n0 = &m->normals.values[i0 - 1].x;
  // A missing second or third normal is replaced by the face normal.
  const float* n1 = i1 ? &m->normals.values[i1 - 1].x : face;
  const float* n2 = i2 ? &m->normals.values[i2 - 1].x : face;
  // With no face normal to fall back on, the first corner's normal serves for the whole triangle.
  if (!n1 || !n2) n1 = n2 = n0;
  for (int a = 0; a < 3; ++a) out[a] = n2[a] * hit->weight2 + n1[a] * hit->weight1 + n0[a] * hit->weight0;
  return static_cast<float>(normalise(out));
}

void InterpolateVertexColor(const LX_RT_Hit_Record* hit, float* out) {
  // Alpha is set even when the mesh has no colours. The other three components are then left
  // alone, so the caller has to fill them with its default beforehand.
  out[3] = 1;
  const LX_RayTrace_GeometryNode_Info* geo = nullptr;
  const LX_IndexedPolygons_Struct* m = mesh_of(hit, &geo);
  if (!m || !m->colors.values) return;
  const std::int32_t i0 = corner_index(m, m->colors, geo, hit->triangle, 0);
  if (!i0) return;
  std::int32_t i1 = corner_index(m, m->colors, geo, hit->triangle, 1);
  std::int32_t i2 = i1 ? corner_index(m, m->colors, geo, hit->triangle, 2) : 0;
  // A corner without a colour takes that of the corner before it.
  if (!i1) i1 = i2 = i0;
  else if (!i2) i2 = i1;
  const float* c0 = &m->colors.values[i0 - 1].x;
  const float* c1 = &m->colors.values[i1 - 1].x;
  const float* c2 = &m->colors.values[i2 - 1].x;
  for (int a = 0; a < 3; ++a) {
    const float v = c2[a] * hit->weight2 + c1[a] * hit->weight1 + c0[a] * hit->weight0;
    // Weights from LX_RT_Calc_Barycentric can lie outside the triangle and push a blend out of
    // range, hence the clamp to 0..1.
    out[a] = v < 0 ? 0 : v > 1 ? 1 : v;
  }
}

// Needs all three corners. Unlike colours and normals, a missing one is not replaced: the result
// is 0 and out is untouched.
int InterpolateVertexTexture(const LX_RT_Hit_Record* hit, float* out) {
  const LX_RayTrace_GeometryNode_Info* geo = nullptr;
  const LX_IndexedPolygons_Struct* m = mesh_of(hit, &geo);
  if (!m || !m->textures.values) return 0;
  std::int32_t i[3];
  for (int c = 0; c < 3; ++c)
    if (!(i[c] = corner_index(m, m->textures, geo, hit->triangle, c))) return 0;
  const float w[3] = {hit->weight0, hit->weight1, hit->weight2};
  for (int a = 0; a < 3; ++a) {
    out[a] = 0;
    for (int c = 0; c < 3; ++c) out[a] += (&m->textures.values[i[c] - 1].x)[a] * w[c];
  }
  return 1;
}

// Returns 1 only if both tangent sets gave a value. The u set is done first, so out_u may already
// be written when a missing v set makes the result 0.
int InterpolateVertexTangents(const LX_RT_Hit_Record* hit, float* out_u, float* out_v) {
  const LX_RayTrace_GeometryNode_Info* geo = nullptr;
  const LX_IndexedPolygons_Struct* m = mesh_of(hit, &geo);
  if (!m) return 0;
  const float w[3] = {hit->weight0, hit->weight1, hit->weight2};
  const LX_IP_Attribute* attrs[2] = {&m->utangents, &m->vtangents};
  float* outs[2] = {out_u, out_v};
  for (int k = 0; k < 2; ++k) {
    const LX_IP_Attribute& a = *attrs[k];
    if (!a.values) return 0;
    std::int32_t i[3];
    i[0] = corner_index(m, a, geo, hit->triangle, 0);
    if (!i[0]) return 0;
    i[1] = corner_index(m, a, geo, hit->triangle, 1);
    i[2] = i[1] ? corner_index(m, a, geo, hit->triangle, 2) : 0;
    if (!i[1]) i[1] = i[2] = i[0];
    else if (!i[2]) i[2] = i[1];
    // The blend is not normalised, so its length can differ from that of the corner tangents.
    for (int x = 0; x < 3; ++x) {
      outs[k][x] = 0;
      for (int c = 0; c < 3; ++c) outs[k][x] += (&a.values[i[c] - 1].x)[x] * w[c];
    }
  }
  return 1;
}
