// Speed of replacing primitives by meshes: a sphere of N quadrilaterals
// converted to a welded mesh (Lx_Object with Lt_CONVERTTOIP, through polygon
// collection), and a mesh of N quadrilaterals triangulated (Lt_TRIANGULATE,
// through the direct hand-over's fan split). The time per quadrilateral
// should stay flat from 250,000 to 1,000,000 quadrilaterals.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <string>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"

namespace {

void quiet(LdErrorReport*) {}

const int kKeepHeap = [] {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return 0;
}();

void start() {
  static bool started = false;
  if (started) return;
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  curr_scene->quiet = 1;
  started = true;
}

void remove_object(const char* name) {
  if (Comm_Type* o = lookup_name(&curr_scene->objects, name)) delete_object(o);
}

// A sphere of side x side quadrilaterals (its poles are triangle fans).
void sphere_object(const char* name, int side) {
  remove_object(name);
  const LdInt sub = side;
  Lx_Object_Define(name, Lt_CMDEND);
  Lx_Primitive(Lt_SPHERE, Lt_USUBDIV, &sub, Lt_CMDSEP, Lt_VSUBDIV, &sub, Lt_CMDEND);
  Lx_Object_End(Lt_CMDEND);
}

// A grid mesh of side x side quadrilaterals.
void grid_object(const char* name, int side) {
  remove_object(name);
  curr_scene->curr_object = add_object(name);
  const int points = (side + 1) * (side + 1);
  LX_IndexedPolygons_Struct* mesh =
      alloc_indexedpolygons(side * side, 4 * side * side, points, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  for (int j = 0; j <= side; ++j)
    for (int i = 0; i <= side; ++i)
      mesh->vertices.values[j * (side + 1) + i] = {static_cast<float>(i), static_cast<float>(j), 0.0f};
  std::int64_t e = 0;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      const int a = j * (side + 1) + i + 1;
      mesh->vertices_per_polygon[j * side + i] = 4;
      for (int v : {a, a + 1, a + side + 2, a + side + 1}) mesh->vertices.indices[e++] = v;
    }
  update_indexedpolygon_poly_flags(mesh);
}

int side_of(benchmark::State& state) {
  return static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
}

void report(benchmark::State& state) {
  state.counters["per_quad"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
  state.SetComplexityN(state.range(0));
}

void BM_ConvertSphereToMesh(benchmark::State& state) {
  start();
  const int side = side_of(state);
  for (auto _ : state) {
    state.PauseTiming();
    sphere_object("ball", side);
    state.ResumeTiming();
    Lx_Object("ball", Lt_CONVERTTOIP, Lt_ALL, Lt_CMDEND);
  }
  report(state);
}

void BM_TriangulateQuadMesh(benchmark::State& state) {
  start();
  const int side = side_of(state);
  for (auto _ : state) {
    state.PauseTiming();
    grid_object("grid", side);
    state.ResumeTiming();
    Lx_Object("grid", Lt_TRIANGULATE, Lt_ALL, Lt_CMDEND);
  }
  report(state);
}

}  // namespace

BENCHMARK(BM_ConvertSphereToMesh)->Arg(250000)->Arg(490000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_TriangulateQuadMesh)->Arg(250000)->Arg(490000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
