// Speed of the elevation-model importer in-process: USGS DEMs written by
// GDAL (gdal_translate -of USGSDEM) and GTOPO30 grids written by the
// fixture script, of 901, 1801 and 3601 samples a side, read into a fresh
// scene with every sample kept. Samples per second should stay flat as the
// grid grows; peak memory is measured by bench/dem_time.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/dem/dem_import.h"

namespace {

void quiet(LdErrorReport*) {}
void no_text(const char*) {}

// Writes the grid once per size and kind; its path.
std::string grid_file(const char* kind, int side) {
  const auto folder = std::filesystem::temp_directory_path() / "vx_bench_dem";
  std::filesystem::create_directories(folder);
  const std::string name = std::string(kind) + std::to_string(side) + (std::string(kind) == "usgs" ? ".dem" : ".DEM");
  const auto path = folder / name;
  if (!std::filesystem::exists(path)) {
    const std::string command = std::string("python3 '") + VX_DEM_FIXTURE_SCRIPT + "' " + kind + " '" +
                                path.string() + "' " + std::to_string(side) + " " + std::to_string(side) + " 100";
    if (std::system(command.c_str()) != 0) return {};
  }
  return path.string();
}

void run(benchmark::State& state, const char* kind) {
  const int side = static_cast<int>(state.range(0));
  const std::string path = grid_file(kind, side);
  if (path.empty()) {
    state.SkipWithError("the grid could not be written (gdal-bin and python3 needed)");
    return;
  }
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  Import_IO_Callbacks callbacks{24, nullptr, nullptr, nullptr, nullptr, no_text};
  Import_IO_Set_Callbacks(&callbacks);
  Converter_Options options;
  options.Add_Text("filename", path.c_str());
  options.Add_Integer("skip_factor", 1);
  options.Add_Integer("add_default_camera", 0);
  options.Add_Integer("print_statistics", 0);
  options.Add_Integer("list_header_info", 0);
  options.Add_Text("map_to_sphere", "0");
  for (auto _ : state) {
    std::int32_t status = -1;
    ImportConverter_USGS_DEM(options.names.data(), options.values.data(), &status, nullptr);
    if (status != 0) state.SkipWithError("the import failed");
    state.PauseTiming();
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Lv_Error_Handler = quiet;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(side) * side);
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(std::filesystem::file_size(path)));
}

void BM_Usgs_Dem_Import(benchmark::State& state) { run(state, "usgs"); }
void BM_Gtopo30_Import(benchmark::State& state) { run(state, "gtopo30"); }

BENCHMARK(BM_Usgs_Dem_Import)->Arg(901)->Arg(1801)->Arg(3601)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gtopo30_Import)->Arg(901)->Arg(1801)->Arg(3601)->Unit(benchmark::kMillisecond);

}  // namespace
