// Speed of the 3DMF importer in-process: one Mesh and one TriMesh of
// 10^4, 10^5 and 10^6 triangles, in binary and in text form, imported
// into a fresh scene; the surface lookup with 10^3 and 10^4 distinct
// colours, each made once and then found again; and attribute values
// filed into one growing array. Time per face, per lookup and per value
// should stay flat as the counts grow.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "metafile3d/importer/attributes.h"
#include "metafile3d/importer/qd3d_import.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

namespace {

void quiet(LdErrorReport*) {}
void no_text(const char*) {}

struct Writer {
  bool text;
  std::string out;
  void u32(std::uint32_t v) {
    if (text) {
      out += std::to_string(v);
      out += ' ';
      return;
    }
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (24 - 8 * i)));
  }
  void index(std::uint32_t v, int bytes) {
    if (text || bytes == 4) return u32(v);
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
  }
  void f32(float f) {
    if (text) {
      char b[32];
      std::snprintf(b, sizeof b, "%g ", f);
      out += b;
      return;
    }
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  // A strip of points along a wave: point i at (i, i % 2, sin-like z).
  void points(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
      f32(float(i) * 0.01f);
      f32(float(i % 2));
      f32(float(i % 7) * 0.1f);
    }
  }
};

// One object in a Container after the header; sizes of binary objects are
// patched in once the data is known.
std::string metafile(bool text, bool trimesh, std::uint32_t faces) {
  Writer w{text, {}};
  const std::uint32_t n = faces + 2;
  if (text) {
    w.out = "3DMetafile ( 1 6 Normal > )\nContainer (\n";
    w.out += trimesh ? "TriMesh ( " : "Mesh ( ";
  }
  std::string head;
  if (trimesh) {
    for (std::uint32_t v : {faces, 0u, 0u, 0u, n, 0u}) w.u32(v);
    const int bytes = n < 255 ? 1 : n < 65535 ? 2 : 4;
    for (std::uint32_t i = 0; i < faces; ++i)
      for (std::uint32_t k = 0; k < 3; ++k) w.index(i + k, bytes);
    if (!text)
      while (w.out.size() % 4) w.out.push_back('\0');
    w.points(n);
    for (int i = 0; i < 6; ++i) w.f32(float(i % 3));
    if (text)
      w.out += "False ";
    else
      w.u32(0);
  } else {
    w.u32(n);
    w.points(n);
    w.u32(faces);
    w.u32(0);
    for (std::uint32_t i = 0; i < faces; ++i) {
      w.u32(3);
      for (std::uint32_t k = 0; k < 3; ++k) w.u32(i + k);
    }
  }
  if (text) return w.out + ")\n)\n";
  Writer file{false, {}};
  auto object = [&](const char* tag, const std::string& data) {
    file.out.append(tag, 4);
    file.u32(static_cast<std::uint32_t>(data.size()));
    file.out += data;
  };
  object("3DMF", std::string("\0\1\0\6", 4) + std::string(12, '\0'));
  Writer inner{false, {}};
  inner.out.append(trimesh ? "tmsh" : "mesh", 4);
  inner.u32(static_cast<std::uint32_t>(w.out.size()));
  inner.out += w.out;
  object("cntr", inner.out);
  return file.out;
}

std::pair<std::string, long long> bench_file(bool text, bool trimesh, std::uint32_t faces) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vx_bench_3dmf_" + std::string(trimesh ? "trimesh_" : "mesh_") + (text ? "text_" : "binary_") +
                     std::to_string(faces) + ".3dmf");
  if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary) << metafile(text, trimesh, faces);
  return {path.string(), static_cast<long long>(std::filesystem::file_size(path))};
}

void fresh_toolkit() {
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  static Import_IO_Callbacks callbacks{24, nullptr, nullptr, nullptr, nullptr, no_text};
  Import_IO_Set_Callbacks(&callbacks);
}

void BM_3dmfImport(benchmark::State& state) {
  const bool text = state.range(0) == 1, trimesh = state.range(1) == 1;
  const auto faces = static_cast<std::uint32_t>(state.range(2));
  const auto [path, bytes] = bench_file(text, trimesh, faces);
  fresh_toolkit();
  Converter_Options options;
  options.Add_Text("filename", path.c_str());
  options.Add_Integer("print_statistics", 0);
  for (auto _ : state) {
    std::int32_t status = -1;
    ImportConverter_QD3D(options.names.data(), options.values.data(), &status, nullptr);
    if (status != 0) state.SkipWithError("the import failed");
    state.PauseTiming();
    Lx_Reset();
    fresh_toolkit();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["ns_per_face"] =
      benchmark::Counter(double(faces), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// form (0 binary, 1 text), object (0 Mesh, 1 TriMesh), faces
BENCHMARK(BM_3dmfImport)
    ->ArgsProduct({{0, 1}, {0, 1}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Colours 0.02 apart in each component: every one its own surface.
void colour_of(int i, float* colour) {
  colour[0] = float(i % 50) * 0.02f;
  colour[1] = float((i / 50) % 50) * 0.02f;
  colour[2] = float(i / 2500) * 0.02f;
}

// pass 0: n surfaces made (the scene's own surface list included); pass 1:
// the same n colours found again, which is the lookup alone.
void BM_3dmfSurfaceLookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool finding = state.range(1) == 1;
  const std::string path = (std::filesystem::temp_directory_path() / "vx_bench_surfaces.3dmf").string();
  const std::uint32_t flags = QD3D_Attr_Flag(QD3D_ATTR_DIFFUSE);
  auto look_up_all = [&] {
    for (int i = 0; i < n; ++i) {
      LdVector colour;
      colour_of(i, &colour.x);
      benchmark::DoNotOptimize(
          QD3D_LookupOrAdd_UniqueSurfaceName("", nullptr, &colour, nullptr, nullptr, nullptr, nullptr, flags));
    }
  };
  for (auto _ : state) {
    state.PauseTiming();
    fresh_toolkit();
    Import_IO_Initialize(path.c_str(), quiet);
    if (finding) look_up_all();
    state.ResumeTiming();
    look_up_all();
    state.PauseTiming();
    qd3d_free_surface_list();
    Import_IO_Cleanup();
    Lx_Reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_lookup"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// n colours, then 0 making them or 1 finding them again
BENCHMARK(BM_3dmfSurfaceLookup)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
   ->Unit(benchmark::kMillisecond)->UseRealTime();

// Values filed one after another into one element array, as the importer
// files a list's attribute values (blocks of 256) and a cap record's
// (blocks of 1): the time per value should not grow with the array.
void BM_3dmfAttributeAppend(benchmark::State& state) {
  const long per_block = static_cast<long>(state.range(0));
  const long n = static_cast<long>(state.range(1));
  for (auto _ : state) {
    Import_Element_Array* values = nullptr;
    for (long i = 0; i < n; ++i)
      benchmark::DoNotOptimize(Import_IO_Get_Element(&values, kQD3D_AttrSize[QD3D_ATTR_DIFFUSE], per_block));
    state.PauseTiming();
    Import_IO_Free_Array(&values);
    state.ResumeTiming();
  }
  state.counters["ns_per_value"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// values per block, values: 1x, 4x and 16x
BENCHMARK(BM_3dmfAttributeAppend)
    ->Args({kQD3D_ElementsPerBlock, 1 << 20})
    ->Args({kQD3D_ElementsPerBlock, 1 << 22})
    ->Args({kQD3D_ElementsPerBlock, 1 << 24})
    ->Args({1, 1 << 12})
    ->Args({1, 1 << 14})
    ->Args({1, 1 << 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
