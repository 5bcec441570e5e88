// Helpers of the trueSpace importer tests: the fixtures written by
// tests/fixtures/truespace/make_cob_fixtures.py, an import through the
// entry with every option given as the front end gives it, and questions
// on the scene it leaves.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/translator/frontend/frontend_test_support.h"
#include "tests/translator/frontend/import_io_test_support.h"
#include "toolkit/scene/surface_record.h"
#include "translator/importers/truespace/cob_import.h"

namespace cob_test {

using import_io_test::messages;
using import_io_test::messages_contain;

inline std::string fixture(const std::string& name) { return std::string(VX_FIXTURES_DIR) + "/truespace/" + name; }

struct Option {
  const char* name;
  std::intptr_t value;
};

class Cob_Import : public import_io_test::Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    empty_objects = objects();
    empty_instances = instances();
    empty_textures = textures();
  }

  // Imports the file with the six options at their defaults but for those
  // given; returns the entry's status.
  int import_path(const std::string& file, std::vector<Option> options = {}) {
    std::vector<Option> all = {{"do_normal_smoothing", 1},       {"print_statistics", 0},
                               {"print_warnings", 0},            {"output_debug_info", 0},
                               {"remove_dbl_sided_polygons", 0}, {"remove_redundant_materials", 0}};
    for (const Option& o : options) {
      bool replaced = false;
      for (Option& a : all)
        if (std::strcmp(a.name, o.name) == 0) a = o, replaced = true;
      if (!replaced) all.push_back(o);
    }
    path = file;
    std::vector<const char*> names{"filename"};
    std::vector<const void*> values{path.c_str()};
    for (const Option& o : all) {
      names.push_back(o.name);
      values.push_back(reinterpret_cast<const void*>(o.value));
    }
    names.push_back(nullptr);
    values.push_back(nullptr);
    std::int32_t status = -7;
    ImportConverter_Caligari(names.data(), values.data(), &status, nullptr);
    return status;
  }
  int import(const std::string& name, std::vector<Option> options = {}) {
    return import_path(fixture(name), std::move(options));
  }

  static int count(const Comm_Type* node) {
    int n = 0;
    for (; node; node = node->next) ++n;
    return n;
  }
  int objects() const { return count(curr_scene->objects.head); }
  // Instances besides "world".
  int instances() const { return count(curr_scene->instances.head) - 1; }
  int textures() const { return count(curr_scene->textures.head); }
  // Nothing of an import is left.
  bool scene_is_empty() const {
    return objects() == empty_objects && instances() == empty_instances && textures() == empty_textures;
  }
  int empty_objects = 0, empty_instances = 0, empty_textures = 0;

  static Surface_Type* instance_surface(const char* instance) {
    Comm_Type* i = import_io_test::instance(instance);
    return i ? LX_Instance_Of(i)->surface : nullptr;
  }
  static bool message_count_is(const std::string& part, int expected) {
    int n = 0;
    for (const auto& m : messages()) n += m.find(part) != std::string::npos;
    return n == expected;
  }

  std::string path;
};

}  // namespace cob_test
