// Speed of the Imagine importer in-process: a binary TDDD object of n
// triangles in its wide forms (PNT2, EDG2, FAC2) with a colour per face
// (CLS2, cycling through 64 colours, so that every face asks for its
// surface), read into the records alone and imported into a fresh scene.
// Time per triangle should stay flat as n grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/imagine/ima_import.h"

namespace {

void quiet(LdErrorReport*) {}
void no_text(const char*) {}

// Appends the value high byte first, whatever the byte order of the host: 65536 becomes 00 01 00
// 00.
void put32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xff));
}
// Fixed point with 16 fraction bits: 0.01 is 655.36, stored as 655. Going through int32_t keeps
// negative heights in two's complement, so -0.05 is stored as -3277; the value must lie within
// about ±32768.
void put_fract(std::string& out, double v) { put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536)))); }
// The identifier must have four characters. The stored size leaves out the pad byte that keeps
// chunks at even length: 3 bytes of data take 12 bytes in the file, yet the size field says 3.
void put_chunk(std::string& out, const char* id, const std::string& data) {
  out.append(id, 4);
  put32(out, static_cast<std::uint32_t>(data.size()));
  out += data;
  if (data.size() % 2) out.push_back('\0');
}

// A strip grid of about n triangles, written once per size.
std::pair<std::string, long long> mesh_file(int triangles) {
  const auto path = std::filesystem::temp_directory_path() / ("vx_bench_imagine_" + std::to_string(triangles) + ".iob");
  // A file left by an earlier run is reused as it is, so after a change to the generator the old
  // files must be deleted to take effect.
  if (!std::filesystem::exists(path)) {
    // Two triangles per cell, rounded up: 10000 triangles give side 71, room for 10082, and the
    // loops stop once the count is reached. That test runs per cell, so an odd count would get one
    // triangle more.
    const int side = static_cast<int>(std::ceil(std::sqrt(triangles / 2.0)));
    const int row = side + 1;
    std::string points, edges, faces, colours;
    put32(points, static_cast<std::uint32_t>(row * row));
    for (int j = 0; j <= side; ++j)
      for (int i = 0; i <= side; ++i) {
        put_fract(points, i * 0.01);
        put_fract(points, j * 0.01);
        put_fract(points, 0.05 * std::sin(i * 0.03));
      }
    std::uint32_t edge_count = 0, face_count = 0;
    std::string edge_data, face_data, colour_data;
    // Returns the index of the edge just added. Edges are not shared between triangles, so the
    // diagonal of a cell is stored twice and there are three edges per face.
    auto edge = [&](int a, int b) {
      put32(edge_data, static_cast<std::uint32_t>(a));
      put32(edge_data, static_cast<std::uint32_t>(b));
      return edge_count++;
    };
    for (int j = 0; j < side && static_cast<int>(face_count) < triangles; ++j)
      for (int i = 0; i < side && static_cast<int>(face_count) < triangles; ++i) {
        const int a = j * row + i, b = a + 1, c = a + row + 1, d = a + row;
        const int halves[2][3] = {{a, b, c}, {a, c, d}};
        for (const auto& t : halves) {
          const std::uint32_t e0 = edge(t[0], t[1]), e1 = edge(t[1], t[2]), e2 = edge(t[2], t[0]);
          put32(face_data, e0);
          put32(face_data, e1);
          put32(face_data, e2);
          // Red rises and green falls in steps of 4: face 63 gets 252, 3, 128, and face 64 starts
          // again at 0, 255, 128.
          const int k = static_cast<int>(face_count++ % 64);
          colour_data += static_cast<char>(k * 4);
          colour_data += static_cast<char>(255 - k * 4);
          colour_data += static_cast<char>(128);
        }
      }
    // The counts precede their data but are known only after the loops, which is why the data was
    // gathered in separate strings.
    put32(edges, edge_count);
    edges += edge_data;
    put32(faces, face_count);
    faces += face_data;
    put32(colours, face_count);
    colours += colour_data;
    std::string desc;
    put_chunk(desc, "NAME", std::string("grid").append(14, '\0'));
    // The explicit length is needed because the data begins with a zero byte, where a plain C
    // string would end.
    put_chunk(desc, "SHAP", std::string("\0\2\0\0", 4));
    put_chunk(desc, "PNT2", points);
    put_chunk(desc, "EDG2", edges);
    put_chunk(desc, "FAC2", faces);
    put_chunk(desc, "CLS2", colours);
    std::string obj;
    put_chunk(obj, "DESC", desc);
    put_chunk(obj, "TOBJ", "");
    std::string body = "TDDD";
    put_chunk(body, "OBJ ", obj);
    std::string file = "FORM";
    // The size covers the four bytes of the form type too, since body already starts with them.
    put32(file, static_cast<std::uint32_t>(body.size()));
    file += body;
    // The temporary stream closes at the end of this statement, so the file size taken below is
    // that of the complete file.
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  return {path.string(), static_cast<long long>(std::filesystem::file_size(path))};
}

void start() {
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
}

void BM_ImagineRead(benchmark::State& state) {
  const auto [path, bytes] = mesh_file(static_cast<int>(state.range(0)));
  start();
  for (auto _ : state) {
    // The list of open paths is global; emptying it lets each iteration read the same path without
    // entries from the one before.
    ima_open_files.paths.clear();
    bool opened = false;
    auto world = ima_read_named_file(path, &opened);
    if (!world) state.SkipWithError("the read failed");
    benchmark::DoNotOptimize(world.get());
  }
  Lx_Reset();
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetComplexityN(state.range(0));
}

void BM_ImagineImport(benchmark::State& state) {
  const auto [path, bytes] = mesh_file(static_cast<int>(state.range(0)));
  start();
  Import_IO_Callbacks callbacks{24, nullptr, nullptr, nullptr, nullptr, no_text};
  Import_IO_Set_Callbacks(&callbacks);
  imagine_init_import_variables();
  // Names and values are matched by position, with a null name ending the list; the three normal
  // options are passed with null values.
  const char* names[] = {"filename", "compute_normals", "unify_normals", "orient_normals_outward", nullptr};
  const void* values[] = {path.c_str(), nullptr, nullptr, nullptr, nullptr};
  for (auto _ : state) {
    std::int32_t status = -1;
    ImportConverter_Imagine(names, values, &status, nullptr);
    if (status != 0) state.SkipWithError("the import failed");
    // Clearing and restarting the scene is kept out of the time, yet must happen so that the next
    // import does not add to this one's scene.
    state.PauseTiming();
    Lx_Reset();
    start();
    state.ResumeTiming();
  }
  Import_IO_Set_Callbacks(nullptr);
  Lx_Reset();
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ImagineRead)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ImagineImport)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
