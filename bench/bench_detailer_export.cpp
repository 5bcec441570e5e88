// Detailer export speed: one instance of a grid mesh of N triangles written
// through the exporter's entry (collection, append to the shared mesh, the
// hashed merge of equal coordinates, the tables and the mesh). The time per
// triangle should stay flat from 10,000 to 1,000,000 triangles; peak memory
// per size: run one size under /usr/bin/time -v (--benchmark_filter=.../N).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bench/bench_grid.h"
#include "toolkit/export/exporter_entries.h"

namespace {

void BM_DetailerExport(benchmark::State& state) {
  const int triangles = static_cast<int>(state.range(0));
  bench_grid::show(static_cast<int>(std::lround(std::sqrt(triangles / 2.0))));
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
