// The exporters' text output: vertex lines written through the buffered
// Export_IO_File (numbers formatted into the buffer, one large write per
// 64 KiB) against one Export_IO_fprintf per line on a bare stream, both into
// /dev/null with CR LF line endings; and one number in "%g" and "%f" by the
// exporters' formatter, by std::to_chars and by snprintf.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <vector>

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

// Coordinates of a mesh of a few metres in millimetre steps, both signs.
std::vector<float> numbers() {
  std::vector<float> v;
  for (int i = 0; i < 4096; ++i) v.push_back(static_cast<float>((i * 7919) % 20000 - 10000) * 0.000731f);
  return v;
}

template <char* (*Format)(char*, double)>
void FormatNumbers(benchmark::State& state) {
  const std::vector<float> values = numbers();
  char text[kExportNumberRoom];
  for (auto _ : state)
    for (float v : values) benchmark::DoNotOptimize(Format(text, v));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(FormatNumbers<Export_Format_G>)->Name("NumberG/Export_Format");
BENCHMARK(FormatNumbers<Export_Format_F>)->Name("NumberF/Export_Format");

char* to_chars_g(char* p, double v) { return std::to_chars(p, p + 32, v, std::chars_format::general, 6).ptr; }
char* to_chars_f(char* p, double v) { return std::to_chars(p, p + kExportNumberRoom, v, std::chars_format::fixed, 6).ptr; }
char* snprintf_g(char* p, double v) { return p + std::snprintf(p, 32, "%g", v); }
char* snprintf_f(char* p, double v) { return p + std::snprintf(p, kExportNumberRoom, "%f", v); }
BENCHMARK(FormatNumbers<to_chars_g>)->Name("NumberG/to_chars");
BENCHMARK(FormatNumbers<to_chars_f>)->Name("NumberF/to_chars");
BENCHMARK(FormatNumbers<snprintf_g>)->Name("NumberG/snprintf");
BENCHMARK(FormatNumbers<snprintf_f>)->Name("NumberF/snprintf");

}  // namespace
