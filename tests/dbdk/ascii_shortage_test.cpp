// A Softimage model file in its text form read short of memory at each
// allocation in turn: the shortage leaves the read by exception, and the
// records read so far (the tree, meshes, materials, textures, NURBS) go
// with it. What was not freed the leak check names when the binary ends.
// Allocations fail through this binary's own operator new
// (failing_allocations.h), so this test has a binary of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/scratch_folder.h"

namespace {

const std::string kTests = std::string(VX_FIXTURES_DIR) + "/..";

TEST(AsciiModelShortOfMemory, WhatWasReadGoesWhereverTheMemoryRunsOut) {
  vx_test::Scratch_Folder folder("dk_ascii_short_");
  // A textured quad (a mesh, its material and texture) written in the
  // text form, and NURBS surfaces with trims as a text file holds them.
  const std::string quad = (folder.path / "quad.hrc").string();
  {
    DK_Model* binary = DK_modelReadFile((kTests + "/fixtures/softimage/textured_quad.hrc").c_str());
    ASSERT_NE(binary, nullptr);
    ASSERT_NE(DK_modelWriteAsciiFile(quad.c_str(), binary), 0);
    DK_modelDispose(&binary);
  }
  // The same with every name given twice, the second too long to be held
  // without an allocation: it replaces the first, which must stay the
  // record's until it does.
  const std::string twice = (folder.path / "twice.hrc").string();
  {
    std::ifstream in(quad);
    std::ofstream out(twice);
    for (std::string line; std::getline(in, line);) {
      out << line << '\n';
      std::istringstream words(line);
      std::string first;
      if (words >> first && (first == "name" || first == "glbname"))
        out << "  " << first << " \"" << std::string(40, 'n') << "\"\n";
    }
  }
  // A meta system whose group, primitive and unblend names take memory.
  const std::string meta = (folder.path / "meta.hrc").string();
  {
    const std::string a = '"' + std::string(40, 'a') + '"', b = '"' + std::string(40, 'b') + '"';
    std::ofstream(meta) << "HRCH: Softimage 4D Creative Environment v3.00\n\nmodel\n{\n  name \"m\"\n  metasystem\n  {\n"
                        << "    group\n    {\n      name " << a << "\n      primitive " << b << "\n    }\n"
                        << "    unblend " << a << " " << b << "\n  }\n}\n";
  }
  const std::string surfaces = (folder.path / "surfaces.hrc").string();
  std::filesystem::copy_file(kTests + "/fuzz/corpus/softimage/seed-surfaces", surfaces);
  for (const std::string& path : {quad, twice, meta, surfaces}) {
    SCOPED_TRACE(path);
    int short_runs = 0;
    for (long at = 0;; ++at) {
      DK_Model* model = nullptr;
      vx_test::Fail_Allocations_After(at);
      try {
        model = DK_modelReadFile(path.c_str());
      } catch (const std::bad_alloc&) {
        EXPECT_EQ(model, nullptr);
      }
      const bool shortage = vx_test::Allocation_Failed();
      vx_test::Fail_Allocations_After(-1);
      if (!shortage) EXPECT_NE(model, nullptr);
      // A reader that took the shortage in and gave back less is the
      // importer's to judge: here only what it holds must be freed.
      DK_modelDispose(&model);
      if (!shortage) break;
      ++short_runs;
      ASSERT_LT(at, 100000) << "the read never ended without a shortage";
    }
    EXPECT_GT(short_runs, 0);
  }
}

}  // namespace
