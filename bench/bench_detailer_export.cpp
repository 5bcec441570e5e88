// Detailer export speed: one instance of a grid mesh of N triangles written
// through the exporter's entry (collection, append to the shared mesh, the
// hashed merge of equal coordinates, the tables and the mesh). The time per
// triangle should stay flat from 10,000 to 1,000,000 triangles; peak memory
// per size: run one size under /usr/bin/time -v (--benchmark_filter=.../N).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "toolkit/export/exporter_entries.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

void quiet(LdErrorReport*) {}

// A side x side grid of quadrilaterals (two triangles each) in its own
// object and instance; the instances of other sizes are hidden.
void show_grid(int triangles) {
  static std::map<int, std::string> made;
  static bool initialised = false;
  if (!initialised) {
    Lx_Initialize(nullptr, nullptr);
    Lv_Error_Handler = quiet;
    curr_scene->quiet = 1;
    initialised = true;
  }
  if (!made.count(triangles)) {
    const int side = static_cast<int>(std::lround(std::sqrt(triangles / 2.0)));
    const int points = (side + 1) * (side + 1);
    const std::string name = "grid" + std::to_string(triangles);
    curr_scene->curr_object = add_object(name.c_str());
    LX_IndexedPolygons_Struct* mesh =
        alloc_indexedpolygons(side * side, 4 * side * side, points, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    curr_scene->curr_object = nullptr;
    for (int j = 0; j <= side; ++j)
      for (int i = 0; i <= side; ++i)
        mesh->vertices.values[j * (side + 1) + i] = {static_cast<float>(i), static_cast<float>(j),
                                                     0.1f * std::sin(0.01f * i) * std::cos(0.01f * j)};
    std::int64_t e = 0;
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) {
        const int a = j * (side + 1) + i + 1;
        mesh->vertices_per_polygon[j * side + i] = 4;
        for (int v : {a, a + 1, a + side + 2, a + side + 1}) mesh->vertices.indices[e++] = v;
      }
    Lx_Add_Instance(Lt_INSTANCE, name.c_str(), Lt_OBJECT, name.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
    made[triangles] = name;
  }
  for (const auto& [size, name] : made) {
    Comm_Type* node = lookup_name(&curr_scene->instances, name.c_str());
    auto& flags = LX_Instance_Of(node)->attributes->flags;
    flags = static_cast<std::int16_t>(size == triangles ? flags & ~LX_ATTR_HIDDEN : flags | LX_ATTR_HIDDEN);
  }
}

void BM_DetailerExport(benchmark::State& state) {
  const int triangles = static_cast<int>(state.range(0));
  show_grid(triangles);
  const std::string path = "/tmp/vx_bench_detailer_" + std::to_string(triangles) + ".det";
  const char* names[] = {"filename", nullptr};
  void* values[] = {const_cast<char*>(path.c_str()), nullptr};
  for (auto _ : state) {
    Export_Stats stats{};
    if (LX_Export_Detailer_File(names, values, &stats) != 0) state.SkipWithError("export failed");
  }
  std::remove(path.c_str());
  state.counters["per_triangle"] = benchmark::Counter(
      static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(triangles);
}

}  // namespace

BENCHMARK(BM_DetailerExport)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
