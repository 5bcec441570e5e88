// Helpers of the DXF importer tests: a started toolkit that keeps every
// message, the entry run on a written text or a fixture with option
// values, the scene read back (objects, instances, their polygons and
// matrices), and a bare model for the geometry builders.
#pragma once
#include <unistd.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/translator/frontend/import_io_test_support.h"
#include "toolkit/scene/surface_record.h"
#include "translator/importers/dxf/dxf_import.h"

namespace dxf_test {

using namespace import_io_test;

inline std::string fixture(const std::string& name) { return std::string(VX_FIXTURES_DIR) + "/dxf/" + name; }

inline std::string all_messages() {
  std::string all;
  for (const auto& m : messages()) all += m;
  return all;
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An ASCII DXF from (group code, value) pairs, one line each.
inline std::string pairs(const std::vector<std::pair<int, std::string>>& items, const char* eol = "\n") {
  std::string text;
  for (const auto& [code, value] : items) text += std::to_string(code) + eol + value + eol;
  return text;
}

// An ENTITIES section holding the given entity text, ended by EOF.
inline std::string entities(const std::string& body) {
  return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}

// A 3DFACE on a layer (colour text optional).
inline std::string face3d(const std::string& layer, const std::array<std::array<double, 3>, 4>& c,
                          const std::string& colour = "") {
  std::string t = "0\n3DFACE\n8\n" + layer + "\n";
  if (!colour.empty()) t += "62\n" + colour + "\n";
  const int codes[4] = {10, 11, 12, 13};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) t += std::to_string(codes[i] + 10 * k) + "\n" + std::to_string(c[i][k]) + "\n";
  return t;
}

// A corner of a scene polygon.
struct Corner {
  float x, y, z;
};
using Polygon = std::vector<Corner>;

// The polygons of an object's first mesh, corner by corner.
inline std::vector<Polygon> polygons_of(const char* object_name) {
  std::vector<Polygon> out;
  const LX_IndexedPolygons_Struct* mesh = mesh_of(object_name);
  if (!mesh) return out;
  std::int32_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    Polygon poly;
    for (std::int32_t k = 0; k < mesh->vertices_per_polygon[p]; ++k, ++at) {
      const LdVector& v = mesh->vertices.values[mesh->vertices.indices[at] - 1];
      poly.push_back({v.x, v.y, v.z});
    }
    out.push_back(poly);
  }
  return out;
}

// The names of the nodes of a list, in order.
inline std::vector<std::string> names_of(const LX_Node_List& list) {
  std::vector<std::string> names;
  for (const Comm_Type* n = list.head; n; n = n->next) names.emplace_back(n->name);
  return names;
}

inline bool contains(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (n == name) return true;
  return false;
}

inline LdMatrix matrix_of(const char* instance) {
  LdMatrix m{};
  Lx_Inquire_Instance(instance, Lt_MATRIX, &m, Lt_CMDEND);
  return m;
}

// The entry with the test's defaults: no statistics, warnings printed, and
// no post-processing that would reorder corners.
class Dxf_Test : public Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    dxf_globals_initialized = 0;
    dxf_init_import_variables();
    dxf_list_parsing_stats = 0;
    dxf_print_warnings = 1;
    dxf_weld_vertices = 0;
    dxf_unify_normals = 0;
    dxf_point_normals_outward = 0;
    dxf_compute_normals = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("vx_dxf_") + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
            info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    Import_IO_Test::TearDown();
  }

  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

  // An empty scene, its reports kept as before.
  void fresh_scene() {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Lv_Error_Handler = keep_toolkit_report;
  }

  using Text_Options = std::vector<std::pair<const char*, std::string>>;
  using Int_Options = std::vector<std::pair<const char*, int>>;

  int import(const std::string& name, const std::string& text, const Text_Options& texts = {},
             const Int_Options& ints = {}) {
    write_file(file(name), text);
    return import_path(file(name).string(), texts, ints);
  }

  int import_path(const std::string& path, const Text_Options& texts = {}, const Int_Options& ints = {}) {
    Converter_Options options;
    options.Add_Owned_Text("filename", path);
    for (const auto& [key, value] : ints) options.Add_Integer(key, value);
    for (const auto& [key, value] : texts) options.Add_Owned_Text(key, value);
    std::int32_t status = -7;
    ImportConverter_DXF(options.names.data(), options.values.data(), &status, nullptr);
    return status;
  }

  int probe(const std::string& path) {
    const char* names[] = {"filename", kProbeOptionName, nullptr};
    const void* values[] = {"ignored", path.c_str(), nullptr};
    std::int32_t status = 99;
    ImportConverter_DXF(names, values, &status, nullptr);
    return status;
  }

  std::filesystem::path dir_;
};

// A bare model, colour map and arc rings, for calling the builders
// directly; the faces they make are read back from the model.
class Model_Scope {
 public:
  Model_Scope() : model_(DXF_AllocNewModelStruct()) {
    DXF_InitModelStruct(model_.get());
    DXF_Set_Current_Model(model_.get());
    reset_dxf_block_code();
    dxfSetColorMap(nullptr);
    dxfArcAlloc(dxf_num_arc_segments);
    polyline_mem_info = {};
  }
  ~Model_Scope() {
    dxfArcDealloc();
    dxfDestroyAutoCADMap();
    reset_dxf_block_code();
    DXF_DestroyModelStruct(model_);
  }
  DxfModel& model() { return *model_; }

  // The corners of every polygon entity at the top level, in order.
  std::vector<std::vector<DxfVector>> faces() const {
    std::vector<std::vector<DxfVector>> out;
    for (const DxfEntity* e = model_->entities.head; e; e = e->next) {
      if ((e->flags & DXF_ENTITY_KIND_BITS) != DXF_ENTITY_POLY) continue;
      const auto* p = static_cast<const DxfPoly*>(e->payload);
      std::vector<DxfVector> corners;
      for (int k = 0; k < p->corners(); ++k) corners.push_back(p->corner(k));
      out.push_back(corners);
    }
    return out;
  }

 private:
  std::unique_ptr<DxfModel> model_;
};

inline void expect_near(const DxfVector& got, const DxfVector& want, double tolerance = 1e-9) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

}  // namespace dxf_test
