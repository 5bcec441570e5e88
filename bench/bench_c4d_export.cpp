// Cinema 4D export speed: one instance of a grid mesh of N quadrilaterals
// written through the exporter's entry (collection, triangulation, the
// polygon, edge, point and UV chunks, the file put in place). The time per
// quadrilateral should stay flat from 250,000 to 1,000,000; peak memory
// per size: run one size under /usr/bin/time -v (--benchmark_filter=.../N).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bench/bench_grid.h"
#include "toolkit/export/exporter_entries.h"

namespace {

void BM_C4dExport(benchmark::State& state) {
  const int quads = static_cast<int>(state.range(0));
  bench_grid::show(static_cast<int>(std::lround(std::sqrt(static_cast<double>(quads)))));
  const std::string path = "/tmp/vx_bench_c4d_" + std::to_string(quads) + ".c4d";
  const char* names[] = {"filename", "create_export_directory", nullptr};
  void* values[] = {const_cast<char*>(path.c_str()), nullptr, nullptr};
  for (auto _ : state) {
    Export_Stats stats{};
    if (LX_Export_Cinema4D_File(names, values, &stats) != 0) state.SkipWithError("export failed");
  }
  std::remove(path.c_str());
  state.counters["per_quad"] = benchmark::Counter(
      static_cast<double>(quads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(quads);
}

}  // namespace

BENCHMARK(BM_C4dExport)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
