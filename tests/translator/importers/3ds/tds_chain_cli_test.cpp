// Key-framer nodes in one parent chain, read by the real vx program and
// written out on a small stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/translator/importers/importer_test_support.h"

namespace fs = std::filesystem;

namespace {

using vx_test_support::Run_Result;

class Tds_Chain : public importer_test::Vx_Run {
 protected:
  // chain.3ds: n one-triangle meshes, node i the parent of node i + 1.
  void make_chain(int n) {
    const Run_Result made = run("/usr/bin/python3", {TDS_FILES_SCRIPT, "--chain", std::to_string(n), "chain.3ds"});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // vx on a stack of 256 KB.
  Run_Result vx_on_small_stack(const std::string& format) {
    return vx_test_support::Run_Program("/usr/bin/prlimit",
                                        {"--stack=262144", vx_test_support::Vx_Program(), "-o=" + format,
                                         "-od=out", "chain.3ds"},
                                        dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  std::vector<std::string> lines_starting(const std::string& file, const std::string& start) {
    std::istringstream in(vx_test_support::Read_File(dir / "out" / file));
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find_first_not_of(" \t");
      if (at != std::string::npos && line.compare(at, start.size(), start) == 0) found.push_back(line.substr(at));
    }
    return found;
  }
  // The largest first coordinate of the lines that start with `start`.
  double largest_x(const std::string& file, const std::string& start) {
    double largest = -1e30;
    for (const std::string& line : lines_starting(file, start)) {
      std::istringstream fields(line.substr(start.size()));
      double x = 0;
      if (fields >> x) largest = std::max(largest, x);
    }
    return largest;
  }
  // Nothing but the finished files in the output folder: no temporary
  // file of a writer that died.
  std::vector<std::string> written() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path / "out")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// 1,000 levels read from the file's parent ids, on a stack of 256 KB: a
// walk recursing once per level would overflow it. Every triangle of the
// chain comes out, the deepest one (node 999 at x = 999) among them. (The
// same at 32,800 levels and through every writer is bench/tds_chain_growth.sh;
// at that size the sanitizer build takes some 20 s a run, however the nodes
// hang.)
TEST_F(Tds_Chain, ChainOnASmallStackIntoStlAndWavefront) {
  constexpr int kNodes = 1000;
  make_chain(kNodes);
  Run_Result r = vx_on_small_stack("stl");
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(lines_starting("chain.stl", "facet normal").size(), std::size_t{kNodes});
  EXPECT_DOUBLE_EQ(largest_x("chain.stl", "vertex "), 999.5);

  r = vx_on_small_stack("wave");
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(lines_starting("chain.obj", "f ").size(), std::size_t{kNodes});
  EXPECT_DOUBLE_EQ(largest_x("chain.obj", "v "), 999.5);
  EXPECT_EQ(written(), (std::vector<std::string>{"chain.mtl", "chain.obj", "chain.stl"}));
}

}  // namespace
