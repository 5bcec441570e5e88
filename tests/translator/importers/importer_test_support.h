// Helpers of the importer tests: an entry run with option arrays as the
// front end builds them (each option as an integer or a "%g" text), the
// scene read back (counts, polygons corner by corner, surfaces), fixtures
// of tests/fixtures, and vx with the independent readers of Debian.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/frontend/frontend_test_support.h"
#include "tests/translator/frontend/import_io_test_support.h"
#include "toolkit/scene/surface_record.h"
#include "translator/frontend/import_converter.h"

namespace importer_test {

using namespace import_io_test;

// One slot of an entry's arrays: an integer, or a text for a number option.
struct Option {
  const char* name;
  std::intptr_t integer = 0;
  const char* text = nullptr;
};

inline std::string fixture(const std::string& folder, const std::string& name) {
  return std::string(VX_FIXTURES_DIR) + "/" + folder + "/" + name;
}

// Calls the entry for `path` with "filename" first, then the options; the
// status it set.
inline int run_entry(Import_Converter_Entry entry, const std::string& path, const std::vector<Option>& options = {}) {
  std::vector<const char*> names{"filename"};
  std::vector<const void*> values{path.c_str()};
  for (const Option& o : options) {
    names.push_back(o.name);
    values.push_back(o.text ? static_cast<const void*>(o.text) : reinterpret_cast<const void*>(o.integer));
  }
  names.push_back(nullptr);
  values.push_back(nullptr);
  std::int32_t status = -7;
  entry(names.data(), values.data(), &status, nullptr);
  return status;
}

// The probe answer for `path`.
inline int probe(Import_Converter_Entry entry, const std::string& path) {
  const char* names[] = {kProbeOptionName, nullptr};
  const void* values[] = {path.c_str(), nullptr};
  std::int32_t status = -7;
  entry(names, values, &status, nullptr);
  return status;
}

inline int count_nodes(const Comm_Type* node) {
  int n = 0;
  for (; node; node = node->next) ++n;
  return n;
}
inline int objects() { return count_nodes(curr_scene->objects.head); }
// Instances besides "world".
inline int instances() { return count_nodes(curr_scene->instances.head) - 1; }
// Surfaces besides the scene's own ("default" and the inherited marker).
inline int surfaces() {
  int n = 0;
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next)
    n += std::strcmp(s->name, "default") != 0 && std::strcmp(s->name, LX_INHERITED_SURFACE_MARKER) != 0;
  return n;
}

inline std::vector<std::string> names_of(const LX_Node_List& list) {
  std::vector<std::string> names;
  for (const Comm_Type* n = list.head; n; n = n->next) names.emplace_back(n->name);
  return names;
}

inline bool has_surface(const char* name) { return find_surface_ptr(name) != nullptr; }

// The surface linked to an instance or an object, "" for none.
inline std::string instance_surface(const char* name) {
  Comm_Type* i = instance(name);
  const Surface_Type* s = i ? LX_Instance_Of(i)->surface : nullptr;
  return s && s->name ? s->name : "";
}
inline std::string object_surface(const char* name) {
  Comm_Type* o = object(name);
  const Surface_Type* s = o ? LX_Object_Of(o)->surface : nullptr;
  return s && s->name ? s->name : "";
}

// The colour of a surface ((-1, -1, -1) when there is none of that name).
inline LX_RGBA colour_of(const char* surface) {
  const Surface_Type* s = find_surface_ptr(surface);
  return s ? s->colour : LX_RGBA{-1, -1, -1, 1};
}

// The corners of the polygons of an object's first mesh, as vertex
// positions, and as 0-based vertex numbers.
inline std::vector<std::vector<LdVector>> polygons_of(const char* object_name) {
  std::vector<std::vector<LdVector>> out;
  const LX_IndexedPolygons_Struct* mesh = mesh_of(object_name);
  if (!mesh) return out;
  std::int32_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    std::vector<LdVector> poly;
    for (std::int32_t k = 0; k < mesh->vertices_per_polygon[p]; ++k, ++at)
      poly.push_back(mesh->vertices.values[mesh->vertices.indices[at] - 1]);
    out.push_back(poly);
  }
  return out;
}

inline std::vector<std::vector<std::int32_t>> indices_of(const char* object_name) {
  std::vector<std::vector<std::int32_t>> out;
  const LX_IndexedPolygons_Struct* mesh = mesh_of(object_name);
  if (!mesh) return out;
  std::int32_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    std::vector<std::int32_t> poly;
    for (std::int32_t k = 0; k < mesh->vertices_per_polygon[p]; ++k, ++at) poly.push_back(mesh->vertices.indices[at] - 1);
    out.push_back(poly);
  }
  return out;
}

// The surface each polygon of an object's first mesh shows ("" for none);
// a polygon without an entry continues the one before it.
inline std::vector<std::string> polygon_surfaces(const char* object_name) {
  std::vector<std::string> out;
  const LX_IndexedPolygons_Struct* mesh = mesh_of(object_name);
  if (!mesh) return out;
  const Surface_Type* current = nullptr;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (mesh->surfaces && mesh->surfaces[p]) current = mesh->surfaces[p];
    out.emplace_back(current && current->name ? current->name : "");
  }
  return out;
}

using exporter_test::listed_number;

// A scratch folder with empty start-up files in which vx runs.
class Vx_Run : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
  }
  vx_test_support::Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path,
                                   {"LM_SEARCHPATH_DEFAULT=" + dir.path.string(), "LM_SEARCHPATH_OBJECTS=."});
  }
  vx_test_support::Run_Result run(const std::string& program, const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Program(program, arguments, dir.path);
  }
  void copy_fixture(const std::string& folder, const std::string& name) {
    std::filesystem::copy_file(fixture(folder, name), dir / name, std::filesystem::copy_options::overwrite_existing);
  }
  vx_test_support::Scratch_Dir dir;
};

}  // namespace importer_test
