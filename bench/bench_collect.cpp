// Polygon collection speed: a grid mesh of N quadrilaterals delivered
// through Do_SendPolygonData into the collection and converted to one mesh,
// as an exporter does, kept whole, fanned into triangles, or with the
// concavity test of every polygon. The time per quadrilateral should stay
// flat from 250,000 to 1,000,000 quadrilaterals (linear collection).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <map>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

void quiet(LdErrorReport*) {}

const int kKeepHeap = [] {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return 0;
}();

// A side x side grid of quadrilaterals with per-vertex normals, made once
// per size as a mesh primitive of its own object.
LX_Prim_Node* grid(int quads) {
  static std::map<int, LX_Prim_Node*> made;
  if (made.count(quads)) return made[quads];
  static bool initialised = false;
  if (!initialised) {
    Lx_Initialize(nullptr, nullptr);
    Lv_Error_Handler = quiet;
    curr_scene->quiet = 1;
    initialised = true;
  }
  const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(quads))));
  const int points = (side + 1) * (side + 1);
  const std::string name = "grid" + std::to_string(quads);
  curr_scene->curr_object = add_object(name.c_str());
  LX_IndexedPolygons_Struct* mesh = alloc_indexedpolygons(side * side, 4 * side * side, points, points, 0, 0, 0, 0,
                                                          0, 0, LX_IP_SHARE_NORMALS, 0, 1);
  LX_Prim_Node* prim = curr_scene->curr_prim;
  curr_scene->curr_object = nullptr;
  for (int j = 0; j <= side; ++j)
    for (int i = 0; i <= side; ++i) {
      const float z = 0.1f * std::sin(0.01f * i) * std::cos(0.01f * j);
      mesh->vertices.values[j * (side + 1) + i] = {static_cast<float>(i), static_cast<float>(j), z};
      mesh->normals.values[j * (side + 1) + i] = {0, 0, 1};
    }
  std::int64_t e = 0;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      const int a = j * (side + 1) + i + 1;
      mesh->vertices_per_polygon[j * side + i] = 4;
      mesh->vertices.indices[e++] = a;
      mesh->vertices.indices[e++] = a + 1;
      mesh->vertices.indices[e++] = a + side + 2;
      mesh->vertices.indices[e++] = a + side + 1;
    }
  made[quads] = prim;
  return prim;
}

// mode 0: whole quadrilaterals; 1: triangulate all; 2: concave test.
void collect(benchmark::State& state, int mode) {
  const int quads = static_cast<int>(state.range(0));
  LX_Prim_Node* prim = grid(quads);
  std::int32_t polygons = 0;
  for (auto _ : state) {
    LX_CollectPolygonData_Struct record;
    LX_CollectPolygonData_Init(&record);
    record.wanted = LX_COLLECT_NORMALS | LX_COLLECT_COLOURS | LX_COLLECT_TEXTURES;
    LX_CollectPolygonData_VertexOptions options;
    LX_CollectPolygonData_VertexOptionsInit(&options);
    options.triangulate_all = mode == 1;
    options.triangulate_concave = mode == 2;
    Do_SendPolygonData(prim, LX_CollectPolygonData_Callback, &record, &options, nullptr, 0, 1, 0);
    LX_IndexedPolygons_Struct* mesh = nullptr;
    LX_CollectPolygonData_Convert(&record, &mesh, 0, 1, 0, 0);
    polygons = mesh ? mesh->polygons : 0;
    if (mesh) LX_Free_IndexedPolygons_Record(mesh);
    LX_CollectPolygonData_Cleanup();
  }
  state.counters["polygons"] = polygons;
  state.counters["per_quad"] =
      benchmark::Counter(static_cast<double>(quads), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.SetComplexityN(quads);
}

void BM_CollectQuads(benchmark::State& state) { collect(state, 0); }
void BM_CollectTriangulated(benchmark::State& state) { collect(state, 1); }
void BM_CollectConcavityTested(benchmark::State& state) { collect(state, 2); }

}  // namespace

BENCHMARK(BM_CollectQuads)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CollectTriangulated)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CollectConcavityTested)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
