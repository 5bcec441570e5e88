// Test helpers of the ray tracer: triangle-soup objects with their boxes,
// instances placed by a matrix, the frame's data built with world space as
// eye space, and a brute-force nearest hit over every triangle of a scene.
#pragma once
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/toolkit/render/render_test_support.h"
#include "toolkit/raytrace/rt_geometry.h"
#include "toolkit/raytrace/rt_lifecycle.h"
#include "toolkit/raytrace/rt_stats.h"
#include "toolkit/raytrace/rt_trace.h"
#include "toolkit/raytrace/rt_types.h"
#include "toolkit/raytrace/rt_voxel.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/bbox.h"

namespace rt_test {

using Tri = std::array<LdVector, 3>;

class RayTest : public render_test::RenderTest {
 protected:
  void TearDown() override {
    LX_Delete_RayTrace_Sub_Structs();
    LX_RT_Free_ABVHstack();
    render_test::RenderTest::TearDown();
  }
};

// An object of one mesh holding the triangles, its boxes set from them
// (non-finite coordinates are left out of the boxes).
inline LX_IndexedPolygons_Struct* soup_object(const char* name, const std::vector<Tri>& tris) {
  const auto n = static_cast<std::int32_t>(tris.size());
  LX_IndexedPolygons_Struct* m = render_test::mesh_object(name, n, 3 * n, 3 * n);
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (std::int32_t t = 0; t < n; ++t) {
    m->vertices_per_polygon[t] = 3;
    for (int k = 0; k < 3; ++k) {
      m->vertices.values[3 * t + k] = tris[t][k];
      m->vertices.indices[3 * t + k] = 3 * t + k + 1;
      const float* p = &tris[t][k].x;
      for (int a = 0; a < 3; ++a)
        if (std::isfinite(p[a])) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    }
  }
  if (lo[0] > hi[0]) lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;
  update_indexedpolygon_poly_flags(m);
  set_prim_bb(render_test::first_primitive(name), lo[0], lo[1], lo[2], 1, hi[0], hi[1], hi[2], 1);
  set_object_bb(name, lo, hi);
  return m;
}

inline Comm_Type* place(const char* name, const char* object, const LdMatrix& matrix) {
  Comm_Type* instance = render_test::instance_of(name, object);
  *instance->matrix = matrix;
  return instance;
}

inline LdMatrix identity() {
  LdMatrix m;
  make_identity(&m);
  return m;
}

// `count` instances of `object` ("i0", "i1" ...) in a row along x, `step`
// apart, each squashed in y by `y_scale`.
inline void place_in_row(const char* object, int count, float step, float y_scale = 1) {
  for (int k = 0; k < count; ++k) {
    LdMatrix m = identity();
    m.m[1][1] = y_scale;
    m.m[3][0] = step * k;
    place(("i" + std::to_string(k)).c_str(), object, m);
  }
}

// Builds the frame's data with eye space = world space.
inline void build() {
  make_identity(&curr_scene->world_to_eye);
  make_identity(&curr_scene->eye_to_world);
  LX_RT_Init_Raytrace_Data_Structures(nullptr);
  LX_RT_Init_ABVHstack();
}

struct Hit {
  bool hit = false;
  double t = 0;
};

inline Hit trace(const LdVector& o, const LdVector& d, int thread = 0) {
  LX_Ray ray{};
  LX_RT_Init_Ray_Info(&ray, nullptr, &Air_Medium);
  ray.thread_index = static_cast<std::int16_t>(thread);
  const double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  ray.origin[0] = o.x, ray.origin[1] = o.y, ray.origin[2] = o.z;
  ray.direction[0] = float(d.x / len), ray.direction[1] = float(d.y / len), ray.direction[2] = float(d.z / len);
  LX_RT_Hit_Record h{};
  h.distance = LX_RT_FAR;
  h.triangle = std::numeric_limits<std::int32_t>::max();
  Hit r;
  r.hit = LX_RT_Trace_Ray(&ray, &h) && h.record;
  r.t = h.distance;
  return r;
}

// Random triangles: each around a point within +-reach, its corners
// within +-spread of that point.
inline std::vector<Tri> random_soup(unsigned seed, int count, float reach, float spread) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-reach, reach), near(-spread, spread);
  std::vector<Tri> tris;
  for (int i = 0; i < count; ++i) {
    const LdVector c{u(rng), u(rng), u(rng)};
    tris.push_back({LdVector{c.x + near(rng), c.y + near(rng), c.z + near(rng)},
                    LdVector{c.x + near(rng), c.y + near(rng), c.z + near(rng)},
                    LdVector{c.x + near(rng), c.y + near(rng), c.z + near(rng)}});
  }
  return tris;
}

// A grid record over the same primitives as `g`, ready for a main build.
inline LX_Voxel_Grid* twin_of(const LX_Voxel_Grid* g) {
  LX_Voxel_Grid* t = LX_RT_Init_VoxelGrid(g->primitives);
  t->depth = 1;
  t->triangle_count = g->triangle_count;
  return t;
}

// Builds `g`'s main grid twice: by one thread (`alone`) and by eight at
// once sharing `job` (`shared`).
inline void build_main_grid_both_ways(const LX_Voxel_Grid* g, LX_Voxel_Grid*& alone, LX_Voxel_Grid*& shared,
                                      LX_RT_Grid_Job& job) {
  alone = twin_of(g);
  shared = twin_of(g);
  ASSERT_EQ(LX_RT_Prim_Create_Voxel_Grid(alone, nullptr), 1);
  std::vector<std::thread> helpers;
  for (int w = 1; w < 8; ++w)
    helpers.emplace_back([&job, w] {
      LX_RT_Set_Worker_Slot(w);
      LX_RT_Grid_Job_Help(&job);
      LX_RT_Set_Worker_Slot(0);
    });
  ASSERT_EQ(LX_RT_Prim_Create_Main_Grid(shared, &job), 1);
  for (std::thread& t : helpers) t.join();
}

// The same cells, and every cell's entries in the same order (which
// decides equally near hits).
inline void expect_same_grid(const LX_Voxel_Grid* shared, const LX_Voxel_Grid* alone) {
  ASSERT_EQ(shared->cell_count, alone->cell_count);
  ASSERT_EQ(shared->occupied, alone->occupied);
  ASSERT_EQ(shared->entries, alone->entries);
  EXPECT_EQ(shared->crowded, alone->crowded);
  const std::size_t words = (static_cast<std::size_t>(alone->cell_count) + 63) / 64;
  EXPECT_EQ(std::memcmp(shared->cells.load(), alone->cells.load(), words * 12), 0) << "cell table";
  EXPECT_EQ(std::memcmp(shared->cell_block, alone->cell_block, sizeof(LX_Voxel_Cell) * alone->occupied), 0);
  ASSERT_NE(shared->packed_block, nullptr);
  EXPECT_EQ(shared->packed_shift, alone->packed_shift);
  EXPECT_EQ(std::memcmp(shared->packed_block, alone->packed_block, sizeof(std::uint32_t) * alone->entries), 0);
}

// Builds the scene's frame data (a ray from `eye` along +z prepares the
// meshes), checks that its main grid `g` holds `records` records, and
// builds that grid again by one thread and by eight: false after a failure.
inline bool main_grid_both_ways(const LdVector& eye, std::int32_t records, const LX_Voxel_Grid*& g,
                                LX_Voxel_Grid*& alone, LX_Voxel_Grid*& shared, LX_RT_Grid_Job& job) {
  build();
  trace(eye, LdVector{0, 0, 1});
  g = abvh_top_node ? abvh_top_node->grids : nullptr;
  if (!g || g->record_count != records) {
    ADD_FAILURE() << "no main grid of " << records << " records";
    return false;
  }
  build_main_grid_both_ways(g, alone, shared, job);
  return !::testing::Test::HasFatalFailure();
}

// Möller–Trumbore in double; margin > 0 asks the hit to lie that far inside
// the triangle (in barycentric units), < 0 allows it that far outside.
inline bool meets(const LdVector& o, const double* d, const Tri& tri, double margin, double* t) {
  const double p0[3] = {tri[0].x, tri[0].y, tri[0].z}, p1[3] = {tri[1].x, tri[1].y, tri[1].z},
               p2[3] = {tri[2].x, tri[2].y, tri[2].z};
  double e1[3], e2[3], s[3];
  for (int a = 0; a < 3; ++a) e1[a] = p1[a] - p0[a], e2[a] = p2[a] - p0[a];
  const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
  const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  if (std::fabs(det) < 1e-300) return false;
  const double oo[3] = {o.x, o.y, o.z};
  for (int a = 0; a < 3; ++a) s[a] = oo[a] - p0[a];
  const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
  const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
  *t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
  return u >= margin && v >= margin && u + v <= 1 - margin && *t > 1e-4;
}

// The nearest hit that lies clearly inside a triangle, and the nearest that
// lies inside or just outside one: a sound tracer answers in between.
struct Bracket {
  double sure = INFINITY;
  double loose = INFINITY;
};

inline Bracket brute(const std::vector<Tri>& tris, const LdVector& o, const LdVector& dir) {
  const double len = std::sqrt(double(dir.x) * dir.x + double(dir.y) * dir.y + double(dir.z) * dir.z);
  const double d[3] = {dir.x / len, dir.y / len, dir.z / len};
  Bracket b;
  for (const Tri& tri : tris) {
    double t;
    if (meets(o, d, tri, 1e-5, &t)) b.sure = std::min(b.sure, t);
    if (meets(o, d, tri, -1e-5, &t)) b.loose = std::min(b.loose, t);
  }
  return b;
}

}  // namespace rt_test
