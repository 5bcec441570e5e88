// Every writer on deep hierarchies, in-process: N nulls each holding a
// one-triangle mesh (the scene the 3D Studio reader makes of a key-framer
// chain), the nulls in one chain N levels deep or all below the world,
// written by each exporter's entry, the two formats only the toolkit API
// reaches (Cinema 4D, Detailer) and the binary scene file included. The
// scene is built untimed; the time is the writer's alone, so that what a
// chain costs more than the same nodes flat, and how it grows from 4,000 to
// 16,000 nodes, is not hidden by reading the scene (bench/writer_chain_growth.sh
// times the whole program). Arguments: writer, nodes, chained (0 or 1).
//   bench_writer_chains --benchmark_filter='BM_WriterChain/(3|8)/'
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/export/exporter_entries.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "translator/frontend/export_toolkit_seams.h"

namespace {

void quiet(LdErrorReport*) {}

struct Option {
  const char* name;
  std::intptr_t value;
};

struct Writer {
  const char* label;
  const char* file;
  int (*entry)(const char**, void**, Export_Stats*);  // null: the binary scene file
  std::vector<Option> options;
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"3ds", "c.3ds", LX_Export_3D_Studio_File, {}},
      {"lw", "c.lws", LX_Export_Lightwave_File, {{"create_export_directory", 0}}},
      {"xof-text", "c.x", LX_Export_DirectX_File, {{"binary_output", 0}}},
      {"xof-binary", "c.x", LX_Export_DirectX_File, {{"binary_output", 1}}},
      {"vrml1", "c.wrl", LX_Export_VRML_File, {{"file_version", 1}}},
      {"vrml2", "c.wrl", LX_Export_VRML_File, {{"file_version", 2}}},
      {"flt", "c.flt", LX_Export_MultiGen_FLT_File, {{"create_export_directory", 0}}},
      {"rw", "c.rwx", LX_Export_Renderware_File, {}},
      {"wave", "c.obj", LX_Export_Wavefront_File, {}},
      {"stl-ascii", "c.stl", LX_Export_STL_SLP_File, {{"output_stl_file", 1}, {"binary_output", 0}}},
      {"stl-binary", "c.stl", LX_Export_STL_SLP_File, {{"output_stl_file", 1}, {"binary_output", 1}}},
      {"slp", "c.slp", LX_Export_STL_SLP_File, {{"output_stl_file", 0}}},
      {"soft", "c.hrc", LX_Export_SoftImage_File, {{"output_scene_file", 0}, {"create_export_directory", 0}}},
      {"c4d", "c.c4d", LX_Export_Cinema4D_File, {{"create_export_directory", 0}}},
      {"detailer", "c.det", LX_Export_Detailer_File, {}},
      {"lm_bdf", "c.bdf", nullptr, {}},
  };
  return all;
}

// N nulls n0.. each holding a triangle instance t0.. of its own object.
void build(int n, bool chained) {
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  curr_scene->quiet = 1;
  std::string parent = "world";
  for (int i = 0; i < n; ++i) {
    const std::string null = "n" + std::to_string(i), object = "o" + std::to_string(i), mesh = "t" + std::to_string(i);
    Lx_Add_Empty_Node(Lt_INSTANCE, null.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, null.c_str(), Lt_INSTANCE, chained ? parent.c_str() : "world", Lt_CMDEND);
    curr_scene->curr_object = add_object(object.c_str());
    LX_IndexedPolygons_Struct* m = alloc_indexedpolygons(1, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    curr_scene->curr_object = nullptr;
    const float x = static_cast<float>(i);
    m->vertices.values[0] = {x, 0, 0};
    m->vertices.values[1] = {x + 1, 0, 0};
    m->vertices.values[2] = {x, 1, 0};
    m->vertices_per_polygon[0] = 3;
    for (int k = 0; k < 3; ++k) m->vertices.indices[k] = k + 1;
    Lx_Add_Instance(Lt_INSTANCE, mesh.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, mesh.c_str(), Lt_INSTANCE, null.c_str(), Lt_CMDEND);
    parent = null;
  }
}

void BM_WriterChain(benchmark::State& state) {
  const Writer& w = writers()[static_cast<std::size_t>(state.range(0))];
  const int n = static_cast<int>(state.range(1));
  const bool chained = state.range(2) != 0;
  state.SetLabel(std::string(w.label) + (chained ? " chain" : " flat"));
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vx_bench_writer_chains";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / w.file).string();
  std::vector<const char*> names{"filename"};
  std::vector<void*> values{const_cast<char*>(path.c_str())};
  for (const Option& o : w.options) {
    names.push_back(o.name);
    values.push_back(reinterpret_cast<void*>(o.value));
  }
  names.push_back(nullptr);
  values.push_back(nullptr);
  build(n, chained);
  for (auto _ : state) {
    Export_Stats stats{};
    const int failed = w.entry ? w.entry(names.data(), values.data(), &stats) : Export_Write_BDF_File(path.c_str());
    if (failed) state.SkipWithError("export failed");
  }
  Lx_Reset();
  std::filesystem::remove_all(folder);
  state.counters["per_node"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void writer_args(benchmark::internal::Benchmark* b) {
  for (int w = 0; w < static_cast<int>(writers().size()); ++w)
    for (int n : {4000, 16000})
      for (int chained : {0, 1}) b->Args({w, n, chained});
}

}  // namespace

BENCHMARK(BM_WriterChain)->Apply(writer_args)->Unit(benchmark::kMillisecond)->MinTime(0.5);
