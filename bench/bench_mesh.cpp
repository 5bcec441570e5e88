// Mesh operation speed against mesh size: welding a mesh whose quads each
// carry their own four vertices (a weld of every shared corner), vertex
// normals by angle and by masks, unifying orientation and smoothing groups,
// at 10k, 100k and 1M vertices. Each should grow linearly (the BigO line).
//
// Large blocks are kept on the heap (no mmap threshold), so that repeated
// runs reuse memory already touched instead of timing the kernel's page
// faults on fresh mappings, and every size runs long enough for several
// iterations.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"

namespace {

void quiet_toolkit() {
  static bool done = false;
  if (done) return;
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = Lx_Ignore_Err_Handler;
  curr_scene->quiet = 1;
  done = true;
}

float height(int x, int y) { return 0.3f * std::sin(x * 0.37f) * std::cos(y * 0.23f); }

// A bumpy w x h grid of quads. With `split`, every quad has four vertices
// of its own (4wh vertices); otherwise neighbours share them.
LX_IndexedPolygons_Struct* bumpy_grid(int w, int h, bool split) {
  const std::int32_t polygons = w * h;
  const std::int32_t vertices = split ? 4 * polygons : (w + 1) * (h + 1);
  LX_IndexedPolygons_Struct* m =
      alloc_indexedpolygons(polygons, 4 * polygons, vertices, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  std::int32_t next = 0;
  auto point = [](int x, int y) { return LdVector{static_cast<float>(x), static_cast<float>(y), height(x, y)}; };
  if (!split)
    for (int y = 0; y <= h; ++y)
      for (int x = 0; x <= w; ++x) m->vertices.values[next++] = point(x, y);
  std::int32_t* e = m->vertices.indices;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
      m->vertices_per_polygon[y * w + x] = 4;
      for (const auto& c : corners) {
        if (split) {
          m->vertices.values[next] = point(c[0], c[1]);
          *e++ = ++next;
        } else {
          *e++ = c[1] * (w + 1) + c[0] + 1;
        }
      }
    }
  update_indexedpolygon_poly_flags(m);
  Lv_IP_Build_State.constructing = 0;
  return m;
}

// Grid sides for about n vertices.
int side_for(std::int64_t vertices, bool split) {
  return static_cast<int>(std::sqrt(static_cast<double>(split ? vertices / 4 : vertices)));
}

void BM_WeldVertices(benchmark::State& state) {
  quiet_toolkit();
  const int side = side_for(state.range(0), true);
  for (auto _ : state) {
    state.PauseTiming();
    LX_IndexedPolygons_Struct* m = bumpy_grid(side, side, true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(LX_Combine_Coordinates_FrontEnd(&m, Lt_VERTEX, 1e-4f));
    state.PauseTiming();
    LX_Free_IndexedPolygons_Record(m);
    state.ResumeTiming();
  }
  state.SetComplexityN(4LL * side * side);
  state.SetItemsProcessed(state.iterations() * 4LL * side * side);
}
BENCHMARK(BM_WeldVertices)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Complexity(benchmark::oN);

void BM_NormalsByAngle(benchmark::State& state) {
  quiet_toolkit();
  const int side = side_for(state.range(0), false);
  LX_IndexedPolygons_Struct* m = bumpy_grid(side, side, false);
  for (auto _ : state) benchmark::DoNotOptimize(LX_IndexedPolygons_Calc_Normals(Lt_ANGLE, m, 30.0f, nullptr));
  state.SetComplexityN(static_cast<std::int64_t>(m->vertices.count));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(m->vertices.count));
  LX_Free_IndexedPolygons_Record(m);
}
BENCHMARK(BM_NormalsByAngle)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Complexity(benchmark::oN);

void BM_NormalsByMasks(benchmark::State& state) {
  quiet_toolkit();
  const int side = side_for(state.range(0), false);
  LX_IndexedPolygons_Struct* m = bumpy_grid(side, side, false);
  std::vector<std::int32_t> masks(static_cast<std::size_t>(m->polygons));
  for (std::size_t i = 0; i < masks.size(); ++i) masks[i] = 1 << (i % 3);
  for (auto _ : state) benchmark::DoNotOptimize(LX_IndexedPolygons_Calc_Normals(Lt_BITMASKS, m, 0.0f, masks.data()));
  state.SetComplexityN(static_cast<std::int64_t>(m->vertices.count));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(m->vertices.count));
  LX_Free_IndexedPolygons_Record(m);
}
BENCHMARK(BM_NormalsByMasks)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Complexity(benchmark::oN);

void BM_UnifyOrientation(benchmark::State& state) {
  quiet_toolkit();
  const int side = side_for(state.range(0), false);
  LX_IndexedPolygons_Struct* m = bumpy_grid(side, side, false);
  // Every other row turned over, so that half the polygons are reversed.
  for (auto _ : state) {
    state.PauseTiming();
    for (std::int32_t p = 0; p < m->polygons; p += 2) LX_Reverse_IP_Polygon(m, 4LL * p, 4);
    state.ResumeTiming();
    benchmark::DoNotOptimize(LX_Reorient_Polygons(m));
  }
  state.SetComplexityN(static_cast<std::int64_t>(m->vertices.count));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(m->vertices.count));
  LX_Free_IndexedPolygons_Record(m);
}
BENCHMARK(BM_UnifyOrientation)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Complexity(benchmark::oN);

void BM_SmoothingGroups(benchmark::State& state) {
  quiet_toolkit();
  const int side = side_for(state.range(0), false);
  LX_IndexedPolygons_Struct* m = bumpy_grid(side, side, false);
  LX_IndexedPolygons_Calc_Normals(Lt_ANGLE, m, 30.0f, nullptr);
  for (auto _ : state) {
    std::int32_t* masks = nullptr;
    benchmark::DoNotOptimize(LX_ComputeSmoothingGroups(m, &masks, nullptr));
    Lx_Free_Memory(masks);
  }
  state.SetComplexityN(static_cast<std::int64_t>(m->vertices.count));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(m->vertices.count));
  LX_Free_IndexedPolygons_Record(m);
}
BENCHMARK(BM_SmoothingGroups)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Complexity(benchmark::oN);

}  // namespace
