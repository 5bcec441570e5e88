// Speed of the Wavefront importer in-process: a grid OBJ of n quads (with
// texture coordinates, normals, groups and materials, as the generator
// script writes them) read into a fresh scene, split by group or not, and
// the parse alone (the scene built from the tables left out). Bytes per
// second should stay flat as n grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/wavefront/wave_import.h"

namespace {

void quiet(LdErrorReport*) {}
void no_text(const char*) {}

// Writes the grid once per size and group count; the file's path and size.
std::pair<std::string, long long> grid_file(int quads, int groups) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vx_bench_grid_" + std::to_string(quads) + "_" + std::to_string(groups) + ".obj");
  if (!std::filesystem::exists(path)) {
    std::ofstream out(path);
    const int side = static_cast<int>(std::ceil(std::sqrt(double(quads))));
    const int row = side + 1;
    char line[160];
    for (int j = 0; j <= side; ++j)
      for (int i = 0; i <= side; ++i) {
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", i * 0.01, j * 0.01, 0.05 * std::sin(i * 0.03));
        out << line;
      }
    for (int j = 0; j <= side; ++j)
      for (int i = 0; i <= side; ++i) {
        std::snprintf(line, sizeof line, "vt %.6f %.6f\n", double(i) / side, double(j) / side);
        out << line;
      }
    for (int j = 0; j <= side; ++j)
      for (int i = 0; i <= side; ++i) out << "vn 0.0000 0.7071 0.7071\n";
    int written = 0;
    const int per_group = std::max(1, quads / groups);
    for (int j = 0; j < side && written < quads; ++j) {
      for (int i = 0; i < side && written < quads; ++i, ++written) {
        if (written % per_group == 0) {
          const int g = written / per_group;
          out << "g part" << g << "\nusemtl mat" << g % 4 << "\ns " << g % 3 << "\n";
        }
        const int a = j * row + i + 1, b = a + 1, c = a + row + 1, d = a + row;
        std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c, d, d, d);
        out << line;
      }
    }
  }
  return {path.string(), static_cast<long long>(std::filesystem::file_size(path))};
}

void run(benchmark::State& state, const char* split, bool parse_only) {
  const auto [path, bytes] =
      grid_file(static_cast<int>(state.range(0)), state.range(1) > 0 ? static_cast<int>(state.range(1)) : 8);
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  Import_IO_Callbacks callbacks{24, nullptr, nullptr, nullptr, nullptr, no_text};
  Import_IO_Set_Callbacks(&callbacks);
  obj_globals_initialized = 0;
  wave_init_import_variables();
  obj_print_statistics = 0;
  obj_read_mat_file = 0;
  // The parse alone: leave before the scene is built.
  if (parse_only) WAVE_Parsed_Data_Hook = [] { Import_IO_Abort_Import(""); };
  Converter_Options options;
  options.Add_Text("filename", path.c_str());
  options.Add_Text("splitting_method", split);
  for (auto _ : state) {
    std::int32_t status = -1;
    ImportConverter_Wavefront(options.names.data(), options.values.data(), &status, nullptr);
    if (status != (parse_only ? 1 : 0)) state.SkipWithError("the import failed");
    state.PauseTiming();
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Lv_Error_Handler = quiet;
    state.ResumeTiming();
  }
  WAVE_Parsed_Data_Hook = nullptr;
  Import_IO_Set_Callbacks(nullptr);
  Lx_Reset();
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetComplexityN(state.range(0));
}

void BM_WavefrontImport(benchmark::State& state) { run(state, "dont_split", false); }
void BM_WavefrontImportSplitByGroup(benchmark::State& state) { run(state, "split_by_group_name", false); }
void BM_WavefrontParseOnly(benchmark::State& state) { run(state, "dont_split", true); }

BENCHMARK(BM_WavefrontImport)
    ->ArgsProduct({{10000, 100000, 1000000}, {8}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
// Many groups: each group's copy should cost the group, not the whole mesh.
BENCHMARK(BM_WavefrontImportSplitByGroup)->Args({300000, 8})->Args({300000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavefrontParseOnly)
    ->ArgsProduct({{10000, 100000, 1000000}, {8}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
