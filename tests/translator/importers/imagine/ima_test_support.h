// Helpers of the Imagine importer tests: the fixtures of
// tests/fixtures/imagine (read from that folder, where their external
// objects lie), an import through the entry with every option given, a
// world read straight into records, and what was said.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/translator/importers/importer_test_support.h"
#include "translator/importers/imagine/ima_import.h"

namespace ima_test {

using namespace importer_test;

inline std::string ima_fixture(const std::string& name) { return fixture("imagine", name); }

// Standard input from /dev/null for the whole test program: a missing
// external file must never wait for an answer.
struct Closed_Input {
  Closed_Input() { (void)std::freopen("/dev/null", "r", stdin); }
};

class Ima_Test : public Import_IO_Test {
 protected:
  void SetUp() override {
    static Closed_Input closed;
    Import_IO_Test::SetUp();
    empty_objects = objects();
    empty_instances = instances();
  }
  int import(const std::string& name, std::vector<Option> options = {}) {
    vx_test_support::Current_Directory here(std::string(VX_FIXTURES_DIR) + "/imagine");
    std::vector<Option> all = {{"compute_normals", 0}, {"unify_normals", 0}, {"orient_normals_outward", 0},
                               {"smoothing_angle", 0, "45"}};
    all.insert(all.end(), options.begin(), options.end());
    return run_entry(ImportConverter_Imagine, name, all);
  }
  // The file read into records (from the fixture folder); the reader's
  // failure leaves by Import_IO_Abort.
  std::unique_ptr<TDDD_World> read(const std::string& name) {
    vx_test_support::Current_Directory here(std::string(VX_FIXTURES_DIR) + "/imagine");
    ima_open_files.paths.clear();
    bool opened = false;
    return ima_read_named_file(name, &opened);
  }
  bool said(const std::string& part) const { return messages_contain(part); }
  bool scene_is_empty() const { return objects() == empty_objects && instances() == empty_instances; }

  int empty_objects = 0, empty_instances = 0;
};

inline std::vector<std::string> child_names(const TDDD_Object* o) {
  std::vector<std::string> names;
  for (const TDDD_Object* c = o ? o->child.get() : nullptr; c; c = c->next.get())
    names.emplace_back(c->desc ? c->desc->name : "");
  return names;
}

inline std::vector<std::string> top_names(const TDDD_World& w) {
  std::vector<std::string> names;
  for (const TDDD_Object* c = w.objects.get(); c; c = c->next.get()) names.emplace_back(c->desc ? c->desc->name : "");
  return names;
}

}  // namespace ima_test
