// STL files through the real vx program, held against Debian's readers of
// the same file: a text file cut off before its last "endsolid" keeps the
// facets assimp and admesh read of it, and vx's STL of it holds them; a
// byte-order mark changes nothing for any of the three. A binary solid
// that announces more facets than it holds keeps those admesh reads.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/translator/importers/importer_test_support.h"
#include "tests/translator/importers/stl/stl_test_files.h"

namespace {

using namespace importer_test;
using namespace stl_test_files;
namespace fs = std::filesystem;
using vx_test_support::Write_File;

class StlProgram : public Vx_Run {
 protected:
  // Faces assimp reads of a file, -1 when it refuses it.
  long long assimp_faces(const std::string& file) {
    const auto r = run("/usr/bin/assimp", {"info", file});
    return r.status == 0 ? listed_number(r.out, "Faces:") : -1;
  }
  // Facets admesh reads of a file (its "Original" column), -1 when it refuses it.
  long long admesh_facets(const std::string& file) {
    const auto r = run("/usr/bin/admesh", {file});
    return r.status == 0 ? listed_number(r.out, "Number of facets") : -1;
  }
  // The facets vx keeps of a file: its binary STL of it, as assimp reads
  // that; -1 when vx fails.
  long long vx_facets(const std::string& file) {
    const auto r = vx({"-o=stl", "-od=out", "-out-stl-output-single-entity=on", file});
    if (r.status != 0) return -1;
    return assimp_faces("out/" + fs::path(file).filename().string());
  }
  // The corners of each facet of an ASCII STL, in the file's order.
  std::vector<std::array<float, 9>> facet_corners(const std::string& file) {
    std::istringstream text(vx_test_support::Read_File(dir / file));
    std::vector<std::array<float, 9>> facets;
    std::size_t corner = 0;
    for (std::string word; text >> word;) {
      if (word != "vertex") continue;
      if (corner % 3 == 0) facets.push_back({});
      float* xyz = facets.back().data() + 3 * (corner++ % 3);
      text >> xyz[0] >> xyz[1] >> xyz[2];
    }
    return facets;
  }
};

TEST_F(StlProgram, ACutFileKeepsTheFacetsAssimpAndAdmeshRead) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  std::string single = ascii_solid("cube", cube());
  single.resize(single.find("endsolid"));
  std::string b = ascii_solid("b", {cube()[2]});
  b.resize(b.find("endsolid"));
  const std::string two = ascii_solid("a", {cube()[0], cube()[1]}) + b;
  Write_File(dir / "single.stl", single);
  Write_File(dir / "two.stl", two);
  Write_File(dir / "marked.stl", "\xEF\xBB\xBF" + single);

  EXPECT_EQ(admesh_facets("single.stl"), 12);
  EXPECT_EQ(assimp_faces("single.stl"), 12);
  EXPECT_EQ(vx_facets("single.stl"), 12);
  // admesh reads one solid a file.
  EXPECT_EQ(assimp_faces("two.stl"), 3);
  EXPECT_EQ(vx_facets("two.stl"), 3);
  EXPECT_EQ(admesh_facets("marked.stl"), 12);
  EXPECT_EQ(assimp_faces("marked.stl"), 12);
  EXPECT_EQ(vx_facets("marked.stl"), 12);

  const auto r = vx({"-o=stl", "-od=out", "two.stl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE((r.out + r.err).find("it ends at line 24, inside solid 'b', without its \"endsolid\" line; 1 whole facet of "
                                 "the solid is kept.\n"),
            std::string::npos)
      << r.out << r.err;
}

// admesh reads a binary solid by the file's size when its count says more
// (and refuses a file that ends inside a facet, as assimp refuses both).
TEST_F(StlProgram, ABinarySolidCutShortKeepsTheFacetsAdmeshReads) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  Write_File(dir / "cut.stl", binary_solid(cube(), 20));
  const auto theirs = run("/usr/bin/admesh", {"-c", "--write-ascii-stl=admesh.stl", "cut.stl"});
  ASSERT_EQ(theirs.status, 0) << theirs.out << theirs.err;
  const auto ours = vx({"-o=stl", "-od=out", "cut.stl"});
  EXPECT_EQ(ours.status, 0) << ours.out << ours.err;
  EXPECT_NE((ours.out + ours.err).find("announces 20 facets; 12 whole facets of the solid are kept.\n"), std::string::npos)
      << ours.out << ours.err;
  const auto admesh_read = facet_corners("admesh.stl");
  EXPECT_EQ(admesh_read.size(), 12u);
  EXPECT_EQ(facet_corners("out/cut.stl"), admesh_read);
}

}  // namespace
