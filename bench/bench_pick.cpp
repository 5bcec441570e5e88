// Ray pick speed over 1,000 and 10,000 instances of a cube in a grid: one
// pick tests every instance's box (and the meshes of those it meets), so
// the time per instance should stay flat (linear in the instances).
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

void quiet(LdErrorReport*) {}

// A fresh scene of n cubes on a square grid in the plane z = 0.
void grid_scene(int n) {
  static bool started = false;
  if (!started) {
    Lx_Initialize(nullptr, nullptr);
    started = true;
  }
  Lv_Error_Handler = quiet;
  Lx_Flush(Lt_STRUCTURES, Lt_CMDEND);
  curr_scene->quiet = 1;
  curr_scene->curr_object = add_object("cube");
  LX_IndexedPolygons_Struct* m = alloc_indexedpolygons(6, 24, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  LX_Prim_Node* prim = curr_scene->curr_prim;
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  for (int i = 0; i < 8; ++i) m->vertices.values[i] = {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)};
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (int q = 0; q < 6; ++q) {
    m->vertices_per_polygon[q] = 4;
    for (int k = 0; k < 4; ++k) m->vertices.indices[4 * q + k] = quads[q][k] + 1;
  }
  update_indexedpolygon_poly_flags(m);
  set_prim_bb(prim, 0, 0, 0, 1, 1, 1, 1, 1);
  const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  set_object_bb("cube", lo, hi);
  const int side = static_cast<int>(std::ceil(std::sqrt(n)));
  for (int i = 0; i < n; ++i) {
    const std::string name = "c" + std::to_string(i);
    Comm_Type* c = add_instance("cube", name.c_str());
    Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
    make_identity(c->matrix);
    trans_matrix(c->matrix, 2.0f * (i % side), 2.0f * (i / side), 0, 0);
  }
}

void BM_RayPick(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  grid_scene(n);
  const LdVector origin{0.5f, 0.5f, 10}, direction{0, 0, -1};
  for (auto _ : state)
    benchmark::DoNotOptimize(Lx_Pick(Lt_SELECTMODE, Lt_SELECT, Lt_CMDSEP, Lt_METHOD, Lt_BYRAYINTERSECT, &origin,
                                     &direction, Lt_CMDEND));
  state.counters["instances"] = n;
  state.counters["per_instance"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_RayPick)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
