// Helpers of the Wavefront importer tests: a started toolkit that keeps
// every message (from the Import I/O tests), a scratch folder per test,
// the entry run on a written file, and a copy of the parsed tables taken
// just before the scene is built.
#pragma once
#include <unistd.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/translator/frontend/import_io_test_support.h"
#include "toolkit/scene/surface_record.h"
#include "translator/importers/wavefront/wave_import.h"

namespace wave_test {

using namespace import_io_test;

// What the parse left in the tables.
struct Parsed {
  std::vector<std::array<float, 4>> vertices;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::array<float, 3>> texture_vertices;
  std::vector<std::array<double, 3>> parameter_vertices;
  std::vector<std::int32_t> vertex_indices, texture_indices, normal_indices;
  struct Face {
    // Indices are copied exactly as the parser's tables hold them, with no shift of their base.
    std::vector<std::int32_t> v, t, n;  // t, n empty when the face has none
    std::string material, mapping, group, object;
    int smoothing;
    std::uint8_t flags;
  };
  // One entry per polygon, in table order. The flat index vectors above hold the same numbers
  // without the split into faces.
  std::vector<Face> faces;
  std::vector<std::pair<int, std::string>> names;
  std::vector<std::int16_t> smoothing_numbers;
  long line_number = 0;
  long polygons_read = 0;
  long mapping_names = 0, material_names = 0, group_names = 0, object_names = 0;
  long num_curves = 0;
  std::vector<WAVE_Curve> curves;
  WAVE_Patch_Info patch;
  // Set only by copy_tables, so a test can tell a parse that left empty tables from an import that
  // ended before the hook ran.
  bool taken = false;
};

// The hook is a plain function with no argument for a destination, so the copy lives in this one
// static, shared by the hook and the tests.
inline Parsed& parsed() {
  static Parsed p;
  return p;
}

// Runs as WAVE_Parsed_Data_Hook, while the global tables are still filled. It starts from an empty
// Parsed, so after a second import in the same test only that import's data is seen.
inline void copy_tables() {
  const WAVE_Data& d = wave;
  Parsed& p = parsed();
  p = Parsed{};
  p.taken = true;
  for (std::size_t i = 0; i < d.vertices.size(); ++i)
    p.vertices.push_back({d.vertices[i].x, d.vertices[i].y, d.vertices[i].z, d.vertices[i].w});
  for (std::size_t i = 0; i < d.normals.size(); ++i) p.normals.push_back({d.normals[i].x, d.normals[i].y, d.normals[i].z});
  for (std::size_t i = 0; i < d.texture_vertices.size(); ++i)
    p.texture_vertices.push_back({d.texture_vertices[i].u, d.texture_vertices[i].v, d.texture_vertices[i].w});
  for (std::size_t i = 0; i < d.parameter_vertices.size(); ++i)
    p.parameter_vertices.push_back({d.parameter_vertices[i].u, d.parameter_vertices[i].v, d.parameter_vertices[i].w});
  for (std::size_t i = 0; i < d.vertex_indices.size(); ++i) p.vertex_indices.push_back(d.vertex_indices[i]);
  for (std::size_t i = 0; i < d.texture_indices.size(); ++i) p.texture_indices.push_back(d.texture_indices[i]);
  for (std::size_t i = 0; i < d.normal_indices.size(); ++i) p.normal_indices.push_back(d.normal_indices[i]);
  // Running positions in the texture and normal index tables. Those tables have entries only for
  // polygons with the matching flag, so poly.first, which locates the vertex indices, cannot be
  // used for them. After a plain quad, a textured triangle reads texture indices 0 to 2. The
  // polygons must therefore be visited in order and none skipped.
  std::size_t t = 0, n = 0;
  auto text = [](const WAVE_Name* name) { return name ? name->text : std::string("<none>"); };
  for (std::size_t i = 0; i < d.polygons.size(); ++i) {
    const WAVE_Polygon& poly = d.polygons[i];
    Parsed::Face f;
    for (std::uint32_t c = 0; c < poly.corners; ++c) f.v.push_back(d.vertex_indices[poly.first + c]);
    if (poly.flags & WAVE_POLYGON_TEXTURES)
      for (std::uint32_t c = 0; c < poly.corners; ++c) f.t.push_back(d.texture_indices[t++]);
    if (poly.flags & WAVE_POLYGON_NORMALS)
      for (std::uint32_t c = 0; c < poly.corners; ++c) f.n.push_back(d.normal_indices[n++]);
    // Names and smoothing are not stored in the polygon; it refers to an entry of the state table
    // by index.
    const WAVE_Polygon_State& s = d.states[poly.state];
    f.material = text(s.material);
    f.mapping = text(s.mapping);
    f.group = text(s.group);
    f.object = text(s.object);
    f.smoothing = s.smoothing;
    f.flags = poly.flags;
    p.faces.push_back(std::move(f));
  }
  for (const WAVE_Name& name : d.names) p.names.emplace_back(name.kind, name.text);
  p.smoothing_numbers = d.smoothing_numbers;
  p.line_number = d.line_number;
  p.polygons_read = d.polygons_read;
  p.mapping_names = d.mapping_names;
  p.material_names = d.material_names;
  p.group_names = d.group_names;
  p.object_names = d.object_names;
  p.num_curves = d.num_curves;
  p.curves.assign(d.curves.begin(), d.curves.end());
  p.patch = d.patch;
}

// Creates missing parent folders, so a test may name a file in a subfolder. Binary mode keeps the
// line ends exactly as the test wrote them.
inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Every message the import printed, in one text.
inline std::string all_messages() {
  std::string all;
  for (const auto& m : messages()) all += m;
  return all;
}

// Counts matches that do not overlap, because each search resumes after the previous match: "aa"
// is found twice in "aaaa".
inline int count_in(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Fixture for a whole import. SetUp resets the importer's globals and installs the hook, import()
// writes a file and runs the entry on it, and the test then looks at the returned status, parsed()
// and the messages.
class Wave_Test : public Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    // The importer keeps its settings in globals that outlive a test, so they are set again here
    // and not inherited from the test before.
    obj_globals_initialized = 0;
    wave_init_import_variables();
    obj_print_statistics = 0;
    parsed() = Parsed{};
    WAVE_Parsed_Data_Hook = copy_tables;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps runs side by side (ctest -j) out of each other's way.
    dir_ = std::filesystem::temp_directory_path() / (std::string("vx_wave_") + std::to_string(::getpid()) + "_" +
                                                     info->test_suite_name() + "_" + info->name());
    // Process ids are reused, so a folder left by a run that was killed could have this very name.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The hook is global too; left set, it would go on copying tables for imports made outside
    // this fixture.
    WAVE_Parsed_Data_Hook = nullptr;
    std::filesystem::remove_all(dir_);
    Import_IO_Test::TearDown();
  }

  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

  // Writes the file and imports it with the given integer and text options.
  int import(const std::string& name, const std::string& text,
             const std::vector<std::pair<const char*, std::string>>& text_options = {},
             const std::vector<std::pair<const char*, int>>& int_options = {}) {
    write_file(file(name), text);
    return import_existing(file(name).string(), text_options, int_options);
  }

  // Imports a file that is already on disk, so a test can prepare several files first or pass a
  // path that does not exist.
  int import_existing(const std::string& path, const std::vector<std::pair<const char*, std::string>>& text_options = {},
                      const std::vector<std::pair<const char*, int>>& int_options = {}) {
    Converter_Options options;
    options.Add_Owned_Text("filename", path);
    for (const auto& [key, value] : int_options) options.Add_Integer(key, value);
    for (const auto& [key, value] : text_options) options.Add_Owned_Text(key, value);
    // A value chosen to stand out: if the entry returns without setting the status, the test sees
    // -7 and not a 0 that looks like success.
    std::int32_t status = -7;
    ImportConverter_Wavefront(options.names.data(), options.values.data(), &status, nullptr);
    return status;
  }

  std::filesystem::path dir_;
};

// The indices of a mesh attribute, corner by corner (an attribute may
// share the vertex indices).
inline std::vector<std::int32_t> indices_of(const LX_IndexedPolygons_Struct* mesh, const LX_IP_Attribute& a) {
  // A shared attribute has no index list of its own to read; its corners use the vertex indices.
  // Both lists have mesh->indices entries, and a null list gives an empty vector.
  const std::int32_t* indices = a.shared ? mesh->vertices.indices : a.indices;
  return indices ? std::vector<std::int32_t>(indices, indices + mesh->indices) : std::vector<std::int32_t>{};
}

}  // namespace wave_test
