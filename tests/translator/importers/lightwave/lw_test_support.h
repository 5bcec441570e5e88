// Helpers of the LightWave importer tests: an import through the entry
// with every option given (the importer's options persist between
// imports), the fixtures of tests/fixtures/lightwave, and what was said.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/translator/importers/importer_test_support.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/shadowmap_list.h"
#include "translator/importers/lightwave/lw_import.h"

namespace lw_test {

using namespace importer_test;

inline std::string lw_fixture(const std::string& name) { return fixture("lightwave", name); }

class LW_Import : public Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    empty_objects = objects();
    empty_instances = instances();
  }
  // The fixture imported with the options at a known state but for those given.
  int import(const std::string& name, std::vector<Option> options = {}) { return import_path(lw_fixture(name), options); }
  int import_path(const std::string& path, std::vector<Option> options = {}) {
    std::vector<Option> all = {{"compute_normals", 1},           {"make_surface_names_unique", 1},
                               {"import_keyframe0_only", 1},     {"print_warnings", 0},
                               {"import_uview_txtr_coords", 0},  {"print_statistics", 0},
                               {"smoothing_angle", 0, "89.5"},   {"output_debug_info", 0},
                               {"strip_filepaths_from_images", 1}, {"explode_obj_by_surf_names", 1}};
    for (const Option& o : options) {
      bool replaced = false;
      for (Option& a : all)
        if (std::strcmp(a.name, o.name) == 0) a = o, replaced = true;
      if (!replaced) all.push_back(o);
    }
    testing::internal::CaptureStdout();
    const int status = run_entry(ImportConverter_Lightwave, path, all);
    out = testing::internal::GetCapturedStdout();
    return status;
  }
  bool said(const std::string& part) const { return import_io_test::said(part, {out}); }
  bool scene_is_empty() const { return objects() == empty_objects && instances() == empty_instances; }

  int empty_objects = 0, empty_instances = 0;
  std::string out;
};

// The instance's matrix applied to a point.
inline LdVector transformed(const char* instance_name, LdVector p) {
  LdMatrix m;
  Lx_Inquire_Instance(instance_name, Lt_MATRIX, &m, Lt_CMDEND);
  return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
          p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

inline LX_Light_Struct* light_record(const char* name) {
  Comm_Type* node = find_light(name);
  return node ? LX_Light_Of(node) : nullptr;
}

}  // namespace lw_test
