// Speed of the Strata StudioPro importer in-process: generated ".vis"
// files of about 1, 10 and 100 MB (meshes of 60,000 triangles, polygons
// with two holes each, every record placed by an instance, the instances in
// groups) read into a fresh scene, the scene tree included. Bytes per
// second should stay flat as the file grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/strata/strata_import.h"

namespace {

// Builds a scene file in memory, saves it, and times the importer on it. Scene_Writer appends
// numbered records to one byte string, and records name each other by those numbers, so a mesh or
// hole is written before whatever refers to it. scene_file then puts the header, the class names
// and the record count in front of that string. The benchmark resets the toolkit between imports
// with the clock stopped, so each one fills a fresh scene.
void quiet(LdErrorReport*) {}
void no_text(const char*) {}

const char* const kClasses[] = {"TENTITY", "TMESH", "TPOLYLINE", "THOLE", "TPOLYGON", "TINSTANCE", "TGROUP"};
// Each tag is the 1-based place of its class in kClasses (TMESH is second, so 2; TGROUP is
// seventh, so 7). Reordering the names means renumbering these.
enum : std::uint16_t { kMesh = 2, kHole = 4, kPolygon = 5, kInstance = 6, kGroup = 7 };

// Numbers go out high byte first: u32(0x01020304) gives the bytes 01 02 03 04. Bits above the
// width asked for are dropped silently.
struct Writer {
  std::string bytes;
  void u8(unsigned v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
  void u16(unsigned v) {
    u8(v >> 8);
    u8(v);
  }
  void u32(std::uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  }
  // Copies the bits rather than the value, so 1.0f is written as 3F 80 00 00.
  void f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
};

// One record per call; returns its 1-based number.
struct Scene_Writer {
  Writer w;
  std::int32_t count = 0;
  std::int32_t mesh(int side) {
    w.u16(kMesh);
    w.u8(0);
    w.u8(2);
    for (int i = 0; i < 3; ++i) w.u32(1);
    for (int i = 0; i < 3; ++i) w.f32(1);
    w.u8(0);
    w.u8(0);
    // Both counts and the vertex indices are written in 16 bits. Side 173 gives 30,276 points and
    // 59,858 faces; 181 is the largest side that fits, since 182 would need 66,248 faces.
    const int points = (side + 1) * (side + 1), faces = 2 * side * side;
    w.u16(points);
    w.u16(faces);
    w.u8(1);
    w.u8(0);
    for (int j = 0; j <= side; ++j)
      for (int i = 0; i <= side; ++i) {
        w.f32(i * 0.01f);
        w.f32(j * 0.01f);
        w.f32(0.05f * std::sin(i * 0.03f));
        w.f32(0);
        w.f32(0);
        w.f32(1);
      }
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) {
        // The two triangles of a cell share the diagonal a-c and turn the same way. With side 173
        // the first cell has corners 0, 1, 175, 174 and gives 0 1 175 and 0 175 174.
        const int a = j * (side + 1) + i, b = a + 1, c = a + side + 2, d = a + side + 1;
        w.u16(a), w.u16(b), w.u16(c);
        w.u16(a), w.u16(c), w.u16(d);
      }
    return ++count;
  }
  // Not a record of its own: it has no tag and leaves count alone, as it is a part of the hole and
  // polygon records. The vector holds three floats per point.
  void polyline(const std::vector<float>& xyz) {
    w.u8(0);
    w.u8(1);
    w.u16(static_cast<unsigned>(xyz.size() / 3));
    for (float f : xyz) w.f32(f);
  }
  // A right triangle with legs of 0.1 from (x, y); the corners used below, 0.2 and 0.6, keep both
  // holes inside the unit square of polygon and clear of each other.
  std::int32_t hole(float x, float y) {
    w.u16(kHole);
    polyline({x, y, 0, x + 0.1f, y, 0, x, y + 0.1f, 0});
    w.u8(0);
    return ++count;
  }
  std::int32_t polygon(std::int32_t h1, std::int32_t h2) {
    w.u16(kPolygon);
    polyline({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    w.u8(0);
    w.u8(0);
    w.f32(0), w.f32(0), w.f32(1);
    w.u16(2);
    w.u8(1);
    w.u8(0);
    w.u32(h1);
    w.u32(h2);
    return ++count;
  }
  std::int32_t instance(std::int32_t target, float x) {
    w.u16(kInstance);
    w.u8(0);
    w.u8(3);
    w.u32(target);
    w.u32(0);
    w.u16(0);
    w.u16(0);
    w.f32(x), w.f32(0), w.f32(0);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    w.u16(0);
    w.u8(0);
    w.u8(0);
    return ++count;
  }
  std::int32_t group(const std::vector<std::int32_t>& members) {
    w.u16(kGroup);
    w.u8(0);
    w.u8(2);
    w.u32(0);
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(members.size()));
    w.u16(0);
    w.u8(0);
    w.u8(0);
    for (std::int32_t m : members) w.u32(m);
    return ++count;
  }
};

// About `megabytes` of meshes of 60,000 triangles, each with 100 polygons
// of two holes beside it, every mesh and polygon placed by an instance and
// each mesh's instances in a group of their own.
std::pair<std::string, long long> scene_file(int megabytes) {
  // The name carries the size alone and a file already there is reused, so after a change to the
  // records the old files must be deleted.
  const auto path = std::filesystem::temp_directory_path() / ("vx_bench_strata_" + std::to_string(megabytes) + ".vis");
  if (!std::filesystem::exists(path)) {
    Scene_Writer s;
    // One mesh takes about 1.09 MB (30,276 points of 24 bytes, 59,858 faces of 6), so the mesh
    // count serves as the size in megabytes.
    for (int m = 0; m < megabytes; ++m) {
      std::vector<std::int32_t> members;
      // The argument is evaluated first, so the mesh is record 1 and its instance 2; the first
      // polygon's holes are then 3 and 4, the polygon 5 and its instance 6. Each pass writes 403
      // records, the group last.
      members.push_back(s.instance(s.mesh(173), float(m)));
      for (int p = 0; p < 100; ++p) {
        const std::int32_t h1 = s.hole(0.2f, 0.2f), h2 = s.hole(0.6f, 0.6f);
        members.push_back(s.instance(s.polygon(h1, h2), float(p)));
      }
      s.group(members);
    }
    Writer file;
    file.bytes = "Vis3";
    file.u16(1);
    file.u16(75);
    file.u16(std::size(kClasses));
    for (const char* c : kClasses) {
      file.u8(static_cast<unsigned>(std::strlen(c)));
      file.bytes += c;
    }
    // The count stands before the records, which is why they are gathered in a buffer of their own
    // first.
    file.u32(static_cast<std::uint32_t>(s.count));
    file.bytes += s.w.bytes;
    file.u16(1);
    for (int i = 0; i < 4; ++i) file.u32(0);
    std::ofstream(path, std::ios::binary) << file.bytes;
  }
  return {path.string(), static_cast<long long>(std::filesystem::file_size(path))};
}

void BM_StrataImport(benchmark::State& state) {
  const auto [path, bytes] = scene_file(static_cast<int>(state.range(0)));
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  Import_IO_Callbacks callbacks{24, nullptr, nullptr, nullptr, nullptr, no_text};
  Import_IO_Set_Callbacks(&callbacks);
  strata_init_import_variables();
  strata_report_stats = 0;
  Converter_Options options;
  options.Add_Text("filename", path.c_str());
  for (auto _ : state) {
    std::int32_t status = -1;
    ImportConverter_Strata(options.names.data(), options.values.data(), &status, nullptr);
    if (status != 0) state.SkipWithError("the import failed");
    state.PauseTiming();
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Lv_Error_Handler = quiet;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["MB"] = double(bytes) / 1e6;
}

// Wall-clock time makes the byte rate include waits that use no processor time, such as reading
// the file.
BENCHMARK(BM_StrataImport)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
