// DXF files through the real vx program, checked by Debian's readers: vx
// finds the format by itself, admesh counts the facets we predict, and as
// many as assimp's own DXF import writes, within the same box.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Run_Result;

struct Box {
  double lo[3], hi[3];
};

// The box admesh reports ("Min X = ..., Max X = ...").
bool admesh_box(const std::string& listing, Box* box) {
  const char* axes[] = {"Min X =", "Min Y =", "Min Z ="};
  for (int k = 0; k < 3; ++k) {
    const std::size_t at = listing.find(axes[k]);
    if (at == std::string::npos) return false;
    if (std::sscanf(listing.c_str() + at + 7, " %lf, Max %*c = %lf", &box->lo[k], &box->hi[k]) != 2) return false;
  }
  return true;
}

class Dxf_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_File(dir / "setup.ini", "");
    vx_test_support::Write_File(dir / "envvar.ini", "");
  }
  void copy(const std::string& name) {
    fs::copy_file(std::string(VX_FIXTURES_DIR) + "/dxf/" + name, dir / name, fs::copy_options::overwrite_existing);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result tool(const std::string& program, const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Program(program, arguments, dir.path);
  }
  // Translates name.dxf to one STL solid; the facets admesh counts in it.
  long long our_facets(const std::string& name, Box* box = nullptr) {
    copy(name + ".dxf");
    const Run_Result r = vx({"-o=stl", "-out-stl-output-single-entity=on", "-od=out", name + ".dxf"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const Run_Result check = tool("/usr/bin/admesh", {"out/" + name + ".stl"});
    EXPECT_EQ(check.status, 0) << check.err;
    if (box) {
      EXPECT_TRUE(admesh_box(check.out, box)) << check.out;
    }
    return listed_number(check.out, "Number of facets");
  }
  long long assimp_facets(const std::string& name, Box* box = nullptr) {
    const Run_Result r = tool("/usr/bin/assimp", {"export", name + ".dxf", "assimp_" + name + ".stl", "-fstl"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const Run_Result check = tool("/usr/bin/admesh", {"assimp_" + name + ".stl"});
    EXPECT_EQ(check.status, 0) << check.err;
    if (box) {
      EXPECT_TRUE(admesh_box(check.out, box)) << check.out;
    }
    return listed_number(check.out, "Number of facets");
  }

  vx_test_support::Scratch_Dir dir;
};

TEST_F(Dxf_Program, FoundWithoutAFormatAndCountedAsAssimpCounts) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  Box ours{}, theirs{};
  const long long facets = our_facets("drawing_lf", &ours);
  EXPECT_EQ(facets, 12 + 4 + 6);
  EXPECT_EQ(assimp_facets("drawing_lf", &theirs), facets);
  // Our STL is in the drawing's Z-up axes, assimp's in Y-up: (x, z, -y).
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(ours.lo[0] + k * (ours.hi[0] - ours.lo[0]), theirs.lo[0] + k * (theirs.hi[0] - theirs.lo[0]), 1e-4);
  EXPECT_NEAR(ours.lo[2], theirs.lo[1], 1e-4);
  EXPECT_NEAR(ours.hi[2], theirs.hi[1], 1e-4);
  EXPECT_NEAR(ours.lo[1], -theirs.hi[2], 1e-4);
  EXPECT_NEAR(ours.hi[1], -theirs.lo[2], 1e-4);
  // The binary twins translate to the same facets.
  EXPECT_EQ(our_facets("drawing_r12"), facets);
  EXPECT_EQ(our_facets("drawing_r2000"), facets);
}

TEST_F(Dxf_Program, MeshesAndInsertsAsAssimpCountsThem) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  // Six quads of the tube, two caps and a triangle.
  EXPECT_EQ(our_facets("polyface"), 4 * 2 + 2 * 2 + 1);
  EXPECT_EQ(assimp_facets("polyface"), 13);
  // Three cubes of twelve triangles.
  EXPECT_EQ(our_facets("inserts"), 36);
  EXPECT_EQ(assimp_facets("inserts"), 36);
}

// Block references placed as ezdxf's virtual_entities() places them (the
// block's base point, scale, rotation and MINSERT grid). assimp's box of
// inserts.dxf reaches x = 43 (it scales the insertion point (20, 0, 0) with
// the block); ezdxf's, and ours, x = 22.
TEST_F(Dxf_Program, InsertsPlacedAsEzdxfPlacesThem) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  for (const char* name : {"inserts", "minsert"}) {
    SCOPED_TRACE(name);
    Box ours{}, theirs{};
    our_facets(name, &ours);
    const Run_Result r = tool("/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/dxf/drawing_extent.py",
                                                   std::string(name) + ".dxf"});
    ASSERT_EQ(r.status, 0) << "python3-ezdxf is needed (scripts/install-deps.sh): " << r.err;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%lf %lf %lf %lf %lf %lf", &theirs.lo[0], &theirs.lo[1], &theirs.lo[2],
                          &theirs.hi[0], &theirs.hi[1], &theirs.hi[2]),
              6)
        << r.out;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(ours.lo[k], theirs.lo[k], 1e-4) << k;
      EXPECT_NEAR(ours.hi[k], theirs.hi[k], 1e-4) << k;
    }
  }
}

TEST_F(Dxf_Program, PredictedFacets) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  // Meshes 3 x 4: 6, 9, 8 and 12 quads; a polyface of a quad and a triangle.
  EXPECT_EQ(our_facets("meshes"), 2 * (6 + 9 + 8 + 12) + 2 + 1);
  // A MINSERT of 3 x 2 cubes.
  EXPECT_EQ(our_facets("minsert"), 6 * 12);
  // A disc of 30, a tube of 30 walls, a thick quarter arc of 8 walls, a
  // thick full arc made a tube, a closed prism of 4 sides, a wide polyline
  // of 1 straight and 16 arc segments, a closed polyline of 11 points with
  // one bulge, a SOLID and a LINE strip.
  EXPECT_EQ(our_facets("curves"), 30 + 60 + 16 + 60 + 8 + 34 + 9 + 2 + 2);
  // The LWPOLYLINE is skipped, the faces around it stay.
  EXPECT_EQ(our_facets("lwpolyline"), 2 + 1);
}

TEST_F(Dxf_Program, ScanListsNames) {
  copy("inserts.dxf");
  const Run_Result r = vx({"-in-dxf-scan-file", "inserts.dxf"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("--> Block names found in the DXF file:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\tbox\n"), std::string::npos) << r.out;
}

}  // namespace
