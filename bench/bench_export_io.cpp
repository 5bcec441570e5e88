// The exporters' text output: vertex lines written through the buffered
// Export_IO_File (to_chars numbers, one large write per 64 KiB) against one
// Export_IO_fprintf per line on a bare stream, both into /dev/null with
// CR LF line endings.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "toolkit/runtime/remote_io.h"
#include "translator/frontend/export_io.h"

namespace {

constexpr int kVertices = 100000;

float coordinate(int i, int axis) { return static_cast<float>(i % 1000) * 0.731f + static_cast<float>(axis) * 1.5f; }

void BufferedVertexLines(benchmark::State& state) {
  FILE* sink = std::fopen("/dev/null", "wb");
  line_ending_style = 2;
  for (auto _ : state) {
    Export_IO_File out;
    out.Attach(sink, "/dev/null", "bench()");
    for (int i = 0; i < kVertices; ++i) {
      const LdVector v{coordinate(i, 0), coordinate(i, 1), coordinate(i, 2)};
      Export_IO_Output_ASCII_Vector(out, "v", v, 1);
    }
    if (!out.Finish()) state.SkipWithError("write failed");
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * kVertices * 3);
}
BENCHMARK(BufferedVertexLines)->Unit(benchmark::kMillisecond);

void FprintfVertexLines(benchmark::State& state) {
  FILE* sink = std::fopen("/dev/null", "wb");
  line_ending_style = 2;
  for (auto _ : state) {
    for (int i = 0; i < kVertices; ++i)
      Export_IO_fprintf(sink, "v %g %g %g\n", coordinate(i, 0), coordinate(i, 1), coordinate(i, 2));
    std::fflush(sink);
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * kVertices * 3);
}
BENCHMARK(FprintfVertexLines)->Unit(benchmark::kMillisecond);

void BufferedFixedVectors(benchmark::State& state) {
  FILE* sink = std::fopen("/dev/null", "wb");
  line_ending_style = 1;
  for (auto _ : state) {
    Export_IO_File out;
    out.Attach(sink, "/dev/null", "bench()");
    for (int i = 0; i < kVertices; ++i) {
      const LdVector v{coordinate(i, 0), 1.0f, coordinate(i, 2)};
      Export_IO_Output_ASCII_Vector_2(out, "point", v, 1);
    }
    if (!out.Finish()) state.SkipWithError("write failed");
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * kVertices * 3);
}
BENCHMARK(BufferedFixedVectors)->Unit(benchmark::kMillisecond);

}  // namespace
