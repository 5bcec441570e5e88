// Speed of defining one object with one indexed-polygon mesh through the
// API (Lx_Object_Define, Lx_Primitive with Lt_DATA, Lx_Object_End): a grid
// of n quads with normals and texture coordinates sharing the vertex
// indices. The time per polygon should stay flat from 10,000 to 1,000,000
// polygons; the reported complexity should be O(N).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <vector>

#include "toolkit/runtime/lumora.h"

namespace {

void quiet(LdErrorReport*) {}

const int kKeepHeap = [] {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return 0;
}();

// A side x side grid of quads.
struct Grid {
  std::vector<LdVector> vertices, normals, textures;
  std::vector<LdInt> indices, per_polygon;
  LdIndexedPolygons record{};

  explicit Grid(int side) {
    const int row = side + 1;
    for (int y = 0; y <= side; ++y)
      for (int x = 0; x <= side; ++x) {
        vertices.push_back({float(x), float(y), 0.0f});
        normals.push_back({0.0f, 0.0f, 1.0f});
        textures.push_back({float(x) / side, float(y) / side, 1.0f});
      }
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const int v = y * row + x + 1;
        indices.insert(indices.end(), {v, v + 1, v + row + 1, v + row});
        per_polygon.push_back(4);
      }
    record.vertices = vertices.data();
    record.normals = normals.data();
    record.textures = textures.data();
    record.vertex_indices = indices.data();
    record.vertices_per_polygon = per_polygon.data();
    record.shared_flags = LX_IP_SHARE_NORMALS | LX_IP_SHARE_TEXTURES;
    record.num_polygons = static_cast<LdInt>(per_polygon.size());
    record.num_indices = static_cast<LdInt>(indices.size());
    record.num_vertices = record.num_normals = record.num_textures = static_cast<LdInt>(vertices.size());
  }
};

void BM_DefineMeshObject(benchmark::State& state) {
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  const int side = static_cast<int>(std::lround(std::sqrt(double(state.range(0)))));
  Grid grid(side);
  for (auto _ : state) {
    Lx_Object_Define("grid", Lt_CMDEND);
    Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_DATA, &grid.record, Lt_CMDEND);
    Lx_Object_End(Lt_CMDEND);
    state.PauseTiming();
    Lx_Remove(Lt_OBJECT, "grid", Lt_CMDEND);
    state.ResumeTiming();
  }
  state.SetComplexityN(grid.record.num_polygons);
  state.counters["per_polygon"] = benchmark::Counter(double(grid.record.num_polygons),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  Lx_Reset();
}

}  // namespace

BENCHMARK(BM_DefineMeshObject)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)  // past the first touch of the mesh's pages
    ->Complexity(benchmark::oN);
