// ASCII STL files through the real vx program, held against Debian's
// readers of the same file: a file cut off before its last "endsolid"
// keeps the facets assimp and admesh read of it, and vx's STL of it
// holds them; a byte-order mark changes nothing for any of the three.
#include <gtest/gtest.h>

#include <filesystem>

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
  EXPECT_NE((r.out + r.err).find("ends inside solid 'b' after line 24, without its \"endsolid\" line: 1 whole facet of the "
                       "solid is kept.\n"),
            std::string::npos)
      << r.out << r.err;
}

}  // namespace
