// Wavefront files through the real vx program, checked by Debian's readers:
// OBJ to OBJ keeps what assimp counts (vertices, faces, materials) and the
// colours of materials whatever their names, and OBJ to STL keeps the
// facet count admesh reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

// A grid of quads in groups with materials, texture coordinates and
// normals, written with CR LF line ends, a continued face and relative
// indices in its last rows.
struct Model {
  std::string obj;
  int quads = 0;
  int triangles = 0;
};

Model grid_model(int nx, int ny) {
  Model m;
  std::string& o = m.obj;
  o += "# test grid\r\nmtllib grid.mtl\r\n";
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) o += "v " + std::to_string(i) + " " + std::to_string(j) + " " + std::to_string((i * j) % 3) + "\r\n";
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i)
      o += "vt " + std::to_string(i / double(nx)) + " " + std::to_string(j / double(ny)) + "\r\n";
  o += "vn 0 0 1\r\nvn 0 1 0\r\n";
  const int row = nx + 1;
  for (int j = 0; j < ny; ++j) {
    o += "g row" + std::to_string(j % 3) + "\r\nusemtl mat" + std::to_string(j % 2) + "\r\n";
    for (int i = 0; i < nx; ++i) {
      const int a = j * row + i + 1, b = a + 1, c = a + row + 1, d = a + row;
      const std::string n = (i % 2) ? "1" : "2";
      auto corner = [&](int v) { return std::to_string(v) + "/" + std::to_string(v) + "/" + n; };
      if (i == 0) {
        o += "f " + corner(a) + " " + corner(b) + " \\\r\n " + corner(c) + "\r\n";  // a triangle, continued
        ++m.triangles;
      } else {
        o += "f " + corner(a) + " " + corner(b) + " " + corner(c) + " " + corner(d) + "\r\n";
        ++m.quads;
      }
    }
  }
  // Two faces by relative numbers: three new vertices each.
  for (int k = 0; k < 2; ++k) {
    o += "v 0 0 " + std::to_string(10 + k) + "\r\nv 1 0 " + std::to_string(10 + k) + "\r\nv 0 1 " +
         std::to_string(10 + k) + "\r\nf -3 -2 -1\r\n";
    ++m.triangles;
  }
  return m;
}

const char kLibrary[] = "newmtl mat0\nKd 0.8 0.2 0.2\nKs 0.5 0.5 0.5\nNs 40\nnewmtl mat1\nKd 0.2 0.2 0.8\n";

class Wave_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    model = grid_model(6, 5);
    Write_File(dir / "grid.obj", model.obj);
    Write_File(dir / "grid.mtl", kLibrary);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  static bool have(const char* program) { return fs::exists(program); }

  vx_test_support::Scratch_Dir dir;
  Model model;
};

TEST_F(Wave_Program, ObjToObjKeepsWhatAssimpCounts) {
  ASSERT_TRUE(have("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  const Run_Result r = vx({"-i=wave", "-o=wave", "-od=out", "grid.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(fs::exists(dir / "out/grid.obj"));

  // Raw counts: every corner is a vertex, faces as written.
  const Run_Result in = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "grid.obj", "-r"}, dir.path);
  const Run_Result out = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "out/grid.obj", "-r"}, dir.path);
  ASSERT_EQ(in.status, 0) << in.err;
  ASSERT_EQ(out.status, 0) << out.err;
  const long long faces = model.quads + model.triangles;
  EXPECT_EQ(listed_number(in.out, "Faces:"), faces) << in.out;
  EXPECT_EQ(listed_number(out.out, "Faces:"), faces) << out.out;
  EXPECT_EQ(listed_number(out.out, "Vertices:"), listed_number(in.out, "Vertices:")) << out.out;

  // Materials in use, once assimp has dropped the ones nothing uses.
  const Run_Result in_used = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "grid.obj"}, dir.path);
  const Run_Result out_used = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "out/grid.obj"}, dir.path);
  ASSERT_EQ(in_used.status, 0) << in_used.err;
  ASSERT_EQ(out_used.status, 0) << out_used.err;
  EXPECT_EQ(listed_number(in_used.out, "Materials:"), 2) << in_used.out;
  EXPECT_EQ(listed_number(out_used.out, "Materials:"), listed_number(in_used.out, "Materials:")) << out_used.out;
  EXPECT_EQ(listed_number(out_used.out, "Faces:"), listed_number(in_used.out, "Faces:"));
}

TEST_F(Wave_Program, ObjToStlKeepsTheFacetsAdmeshReads) {
  ASSERT_TRUE(have("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  const Run_Result r = vx({"-i=wave", "-in-wave-split-method=dont-split", "-o=stl", "-od=out", "grid.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Run_Result check = vx_test_support::Run_Program("/usr/bin/admesh", {"out/grid.stl"}, dir.path);
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(listed_number(check.out, "Number of facets"), 2LL * model.quads + model.triangles) << check.out;
}

// A material library that cannot be read is named, as one that is missing
// is, with the cause: a folder opens but reads nothing. One run, two inputs.
TEST_F(Wave_Program, UnreadableMaterialLibrariesAreNamed) {
  const std::string faces = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl mat0\nf 1 2 3\n";
  Write_File(dir / "missing.obj", "mtllib nowhere.mtl\n" + faces);
  Write_File(dir / "folder.obj", "mtllib shelf.mtl\n" + faces);
  fs::create_directories(dir / "shelf.mtl");
  const Run_Result r = vx({"-i=wave", "-o=wave", "-od=out", "missing.obj", "folder.obj"});
  EXPECT_NE(r.err.find("cannot open the Wavefront material file 'nowhere.mtl'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("reading the Wavefront material file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(std::string("shelf.mtl' failed: ") + std::strerror(EISDIR)), std::string::npos) << r.err;
}

TEST_F(Wave_Program, BadIndicesDropFacesAndTheTranslationGoesOn) {
  Write_File(dir / "bad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\nf 0 1 2\nf 3 2 1\n");
  const Run_Result r = vx({"-i=wave", "-o=wave", "-od=out", "bad.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("the face is left out"), std::string::npos) << r.out;
  const std::string obj = vx_test_support::Read_File(dir / "out/bad.obj");
  int faces = 0;
  for (std::size_t at = obj.find("\nf "); at != std::string::npos; at = obj.find("\nf ", at + 1)) ++faces;
  EXPECT_EQ(faces, 2) << obj;
}

// A face too small for a normal of its coordinates gets the normal of its
// sums scaled up, each product in double and each sum kept as a float: the
// numbers every build writes, however it is optimised (the exact normal,
// 1 2 -1 made unit, would be 0.408248 0.816497 -0.408248).
TEST_F(Wave_Program, ATinyFaceHasTheNormalOfItsFloatSums) {
  Write_File(dir / "tiny.obj",
             "s 1\nv 100.0009765625 0.0 0.0009765625\nv 100.0009765625 0.00048828125 0.001953125\n"
             "v 100.001953125 0.0 0.001953125\nf 1 2 3\n");
  const Run_Result r = vx({"-o=wave", "-od=out", "tiny.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string obj = vx_test_support::Read_File(dir / "out/tiny.obj");
  EXPECT_NE(obj.find("\nvn  0.406159 0.818578 -0.406159 \n"), std::string::npos) << obj;
}

// Material names with blanks or letters above ASCII (Latin-1 or UTF-8):
// each triangle keeps its own material's colour, through OBJ (the names
// keep those letters there, blanks become '_') and through a .bdf, where
// the names keep their bytes.
TEST_F(Wave_Program, MaterialNamesKeepTheirMaterials) {
  ASSERT_TRUE(have("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  struct Case {
    const char* what;
    std::string name, other;  // as the files write them
  } cases[] = {{"latin-1", "Terraind\xe6k", "Terraind\xf8k"}, {"utf-8", "Terraind\xc3\xa6k", "Terraind\xc3\xb8k"}};
  auto listing = [&](const std::string& file) { return exporter_test::assimp_mesh_materials(file, dir.path); };
  using exporter_test::without_names;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write_File(dir / "names.obj", "mtllib names.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 0 0\nv 6 0 0\nv 5 1 0\n"
                                  "v 9 0 0\nv 10 0 0\nv 9 1 0\nv 12 0 0\nv 13 0 0\nv 12 1 0\n"
                                  "usemtl Hard Plastic\nf 1 2 3\nusemtl Hard Rubber \t\nf 4 5 6\n"
                                  "usemtl " + c.name + "\nf 7 8 9\nusemtl " + c.other + "\nf 10 11 12\n");
    Write_File(dir / "names.mtl", "newmtl Hard Plastic\nKd 1 0 0\nnewmtl Hard Rubber\nKd 0 0 1\nnewmtl " + c.name +
                                  "\nKd 0.4 0.3 0.3\nnewmtl " + c.other + "\nKd 0 1 0\n");
    const std::string source = listing("names.obj");
    ASSERT_EQ(without_names(source), "0 1 0 0\n5 0 0 1\n9 0.4 0.3 0.3\n12 0 1 0\n") << source;

    const Run_Result r = vx({"-i=wave", "-o=wave", "-od=out", "names.obj"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // assimp's listing takes each byte above ASCII for a Latin-1 letter.
    auto as_listed = [](const std::string& name) {
      std::string utf8;
      for (unsigned char b : name) {
        if (b < 0x80) {
          utf8 += static_cast<char>(b);
        } else {
          utf8 += static_cast<char>(0xC0 | (b >> 6));
          utf8 += static_cast<char>(0x80 | (b & 0x3F));
        }
      }
      return utf8;
    };
    EXPECT_EQ(listing("out/names.obj"), "0 1 0 0 | Hard_Plastic\n5 0 0 1 | Hard_Rubber\n9 0.4 0.3 0.3 | " +
                                            as_listed(c.name) + "\n12 0 1 0 | " + as_listed(c.other) + "\n");
    const std::string mtl = vx_test_support::Read_File(dir / "out/names.mtl");
    EXPECT_NE(mtl.find("newmtl " + c.name + "\n"), std::string::npos) << mtl;
    EXPECT_NE(mtl.find("newmtl " + c.other + "\n"), std::string::npos) << mtl;

    const Run_Result saved = vx({"-i=wave", "-o=lm_bdf", "-od=bdf", "names.obj"});
    ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
    const std::string bdf = vx_test_support::Read_File(dir / "bdf/names.bdf");
    EXPECT_NE(bdf.find(c.name), std::string::npos);
    EXPECT_NE(bdf.find(c.other), std::string::npos);
    EXPECT_NE(bdf.find("Hard Rubber"), std::string::npos);
    const Run_Result back = vx({"-i=lm_bdf", "-o=wave", "-od=back", "bdf/names.bdf"});
    ASSERT_EQ(back.status, 0) << back.out << back.err;
    EXPECT_EQ(without_names(listing("back/names.obj")), without_names(source));
  }
}

}  // namespace

namespace {

// Blanks at the ends of a material's name, where the library defines it
// and where the faces use it, are no part of it: each triangle keeps its
// material's colour as assimp reads the files (assimp trims these blanks
// too). So it does when the OBJ or the library begins with a byte-order
// mark (which assimp does not pass over: it is held to the files without).
TEST_F(Wave_Program, BlanksAtTheEndsOfNamesAndAByteOrderMarkChangeNoMaterial) {
  ASSERT_TRUE(have("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  auto listing = [&](const std::string& file) { return exporter_test::assimp_mesh_materials(file, dir.path); };
  using exporter_test::without_names;
  const std::string obj = "mtllib ends.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 0 0\nv 6 0 0\nv 5 1 0\n"
                          "usemtl red  \t\nf 1 2 3\nusemtl blue\nf 4 5 6\n";
  const std::string mtl = "newmtl red\f\nKd 1 0 0\nnewmtl blue \t\nKd 0 0 1\n";
  Write_File(dir / "ends.obj", obj);
  Write_File(dir / "ends.mtl", mtl);
  const std::string source = listing("ends.obj");
  ASSERT_EQ(without_names(source), "0 1 0 0\n5 0 0 1\n") << source;
  struct Case {
    const char* what;
    std::string obj_mark, mtl_mark;
  } cases[] = {{"no mark", "", ""}, {"marked OBJ", "\xEF\xBB\xBF", ""}, {"marked library", "", "\xEF\xBB\xBF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write_File(dir / "ends.obj", c.obj_mark + obj);
    Write_File(dir / "ends.mtl", c.mtl_mark + mtl);
    const Run_Result r = vx({"-i=wave", "-o=wave", "-od=out", "ends.obj"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("no material library defines"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(listing("out/ends.obj"), "0 1 0 0 | red\n5 0 0 1 | blue\n");
  }
}

}  // namespace
