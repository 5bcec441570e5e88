// OBJ to 3D Studio through the real vx program, read back by Debian's
// independent readers: lib3ds's 3dsdump walks the chunk tree, assimp counts
// faces and measures the box, osgconv converts the file; a multi-object OBJ
// written by assimp, DXF drawings made by ezdxf and a grid beyond the
// format's counts; and a file that cannot be written.
#include <gtest/gtest.h>
#include <lib3ds/file.h>

#include <filesystem>
#include <sstream>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

constexpr char kBox[] =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 2\nv 1 0 2\nv 1 1 2\nv 0 1 2\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The chunk names of a `3dsdump -s` listing, in order (indentation kept).
std::vector<std::string> chunk_lines(const std::string& listing) {
  std::vector<std::string> lines;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);)
    if (contains(line, "(0x")) lines.push_back(line.substr(0, line.find(" size=")));
  return lines;
}

class TdsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    Write_File(dir / "box.obj", kBox);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result tool(const std::string& program, const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Program(program, arguments, dir.path);
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(TdsProgram, BoxIsReadBackByLib3dsAssimpAndOsg) {
  auto r = vx({"-o=3ds", "box.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(fs::exists(dir / "box.3ds"));
  EXPECT_TRUE(contains(r.out, "exported 1 objects, 12 polygons, 1 surfaces, 1 cameras"));

  auto dump = tool("/usr/bin/3dsdump", {"-s", "box.3ds"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const std::vector<std::string> expected = {
      "  LIB3DS_M3D_VERSION (0x2)",        "  LIB3DS_MDATA (0x3D3D)",
      "    LIB3DS_MESH_VERSION (0x3D3E)",  "    LIB3DS_MAT_ENTRY (0xAFFF)",
  };
  const std::vector<std::string> lines = chunk_lines(dump.out);
  ASSERT_GE(lines.size(), expected.size()) << dump.out;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << dump.out;
  // The top-level chunks of the mesh data, in the exporter's order.
  std::vector<std::string> top;
  for (const std::string& l : lines)
    if (l.rfind("    L", 0) == 0) top.push_back(l.substr(4));
  const std::vector<std::string> order = {
      "LIB3DS_MESH_VERSION (0x3D3E)", "LIB3DS_MAT_ENTRY (0xAFFF)", "LIB3DS_VIEWPORT_LAYOUT (0x7001)",
      "LIB3DS_AMBIENT_LIGHT (0x2100)", "LIB3DS_SOLID_BGND (0x1200)", "LIB3DS_USE_SOLID_BGND (0x1201)",
      "LIB3DS_NAMED_OBJECT (0x4000)",  "LIB3DS_NAMED_OBJECT (0x4000)",
      // then the key-frame section's own chunks
      "LIB3DS_KFHDR (0xB00A)", "LIB3DS_VIEWPORT_LAYOUT (0x7001)", "LIB3DS_KFSEG (0xB008)",
      "LIB3DS_KFCURTIME (0xB009)", "LIB3DS_OBJECT_NODE_TAG (0xB002)", "LIB3DS_OBJECT_NODE_TAG (0xB002)",
      "LIB3DS_CAMERA_NODE_TAG (0xB003)", "LIB3DS_TARGET_NODE_TAG (0xB004)", "LIB3DS_AMBIENT_NODE_TAG (0xB001)"};
  EXPECT_EQ(top, order) << dump.out;
  EXPECT_TRUE(contains(dump.out, "LIB3DS_FACE_ARRAY (0x4120)"));
  EXPECT_TRUE(contains(dump.out, "LIB3DS_MSH_MAT_GROUP (0x4130)"));

  auto info = tool("/usr/bin/assimp", {"info", "box.3ds"});
  ASSERT_EQ(info.status, 0) << info.err << info.out;
  EXPECT_EQ(listed_number(info.out, "Faces:"), 12) << info.out;
  EXPECT_TRUE(contains(info.out, "Minimum point      (0.000000 0.000000 0.000000)")) << info.out;
  EXPECT_TRUE(contains(info.out, "Maximum point      (1.000000 1.000000 2.000000)")) << info.out;

  auto osg = tool("/usr/bin/osgconv", {"box.3ds", "osg_box.obj"});
  ASSERT_EQ(osg.status, 0) << osg.err << osg.out;
  EXPECT_TRUE(fs::exists(dir / "osg_box.obj"));
}

TEST_F(TdsProgram, MultiObjectObjWrittenByAssimp) {
  Write_File(dir / "parts.mtl", "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\n");
  std::string obj = "mtllib parts.mtl\no first\n";
  obj += kBox;
  obj.insert(obj.find("f 1 4"), "usemtl red\n");
  obj += "o second\nv 5 0 0\nv 6 0 0\nv 6 3 0\nv 5 3 0\nusemtl green\nf 9 10 11 12\n";
  Write_File(dir / "source.obj", obj);
  auto a = tool("/usr/bin/assimp", {"export", "source.obj", "multi.obj"});
  ASSERT_EQ(a.status, 0) << a.err << a.out;
  auto r = vx({"-o=3ds", "multi.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto theirs = tool("/usr/bin/assimp", {"info", "multi.obj"});
  auto ours = tool("/usr/bin/assimp", {"info", "multi.3ds"});
  ASSERT_EQ(ours.status, 0) << ours.err << ours.out;
  // assimp triangulates neither input: compare triangles with triangles.
  EXPECT_EQ(listed_number(ours.out, "Faces:"), 14) << ours.out;
  for (const char* label : {"Minimum point", "Maximum point"}) {
    const std::size_t a_at = theirs.out.find(label), o_at = ours.out.find(label);
    ASSERT_NE(a_at, std::string::npos) << theirs.out;
    ASSERT_NE(o_at, std::string::npos) << ours.out;
    EXPECT_EQ(ours.out.substr(o_at, ours.out.find('\n', o_at) - o_at),
              theirs.out.substr(a_at, theirs.out.find('\n', a_at) - a_at));
  }
  // assimp keeps the materials faces use.
  EXPECT_EQ(listed_number(ours.out, "Materials:"), 2) << ours.out;
  EXPECT_TRUE(contains(ours.out, "'red'")) << ours.out;
  EXPECT_TRUE(contains(ours.out, "'green'")) << ours.out;
}

TEST_F(TdsProgram, LargeGridIsSplitAndAssimpTotalsItsTriangles) {
  std::string obj;
  constexpr int columns = 50000;
  obj.reserve(columns * 40);
  for (int i = 0; i < columns; ++i) {
    obj += "v " + std::to_string(i) + " 0 0\n";
    obj += "v " + std::to_string(i) + " 1 0\n";
  }
  for (int i = 0; i + 1 < columns; ++i)
    obj += "f " + std::to_string(2 * i + 1) + " " + std::to_string(2 * i + 3) + " " + std::to_string(2 * i + 4) +
           " " + std::to_string(2 * i + 2) + "\n";
  Write_File(dir / "grid.obj", obj);
  auto r = vx({"-o=3ds", "grid.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto info = tool("/usr/bin/assimp", {"info", "grid.3ds"});
  ASSERT_EQ(info.status, 0) << info.err << info.out;
  EXPECT_EQ(listed_number(info.out, "Faces:"), 2 * (columns - 1)) << info.out;
  EXPECT_EQ(listed_number(info.out, "Meshes:"), 2) << info.out;
}

// The box assimp prints for a file ("Minimum point ...", "Maximum point ...").
std::string box_of(const std::string& listing) {
  std::string box;
  for (const char* label : {"Minimum point", "Maximum point"}) {
    const std::size_t at = listing.find(label);
    if (at == std::string::npos) return "";
    box += listing.substr(at, listing.find('\n', at) - at) + "\n";
  }
  return box;
}

TEST_F(TdsProgram, DxfDrawingsMadeByEzdxfKeepTheirBoxes) {
  // Fixtures written by ezdxf (tests/fixtures/dxf/make_dxf_fixtures.py);
  // assimp reads the DXF itself and the 3D Studio file vx writes from it.
  struct Case {
    const char* name;
    long long faces;  // triangles in our file; -1: assimp counts the DXF's polygons otherwise
  };
  for (const Case& c : {Case{"polyface", 13}, Case{"meshes", -1}}) {
    SCOPED_TRACE(c.name);
    fs::copy_file(fs::path(VX_FIXTURES_DIR) / "dxf" / (std::string(c.name) + ".dxf"),
                  dir / (std::string(c.name) + ".dxf"));
    auto r = vx({"-o=3ds", std::string(c.name) + ".dxf"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto theirs = tool("/usr/bin/assimp", {"info", std::string(c.name) + ".dxf"});
    auto ours = tool("/usr/bin/assimp", {"info", std::string(c.name) + ".3ds"});
    ASSERT_EQ(ours.status, 0) << ours.err << ours.out;
    const std::string box = box_of(ours.out);
    ASSERT_FALSE(box.empty()) << ours.out;
    EXPECT_EQ(box, box_of(theirs.out));
    if (c.faces >= 0) {
      EXPECT_EQ(listed_number(ours.out, "Faces:"), c.faces) << ours.out;
      EXPECT_EQ(listed_number(theirs.out, "Faces:"), c.faces) << theirs.out;
    }
  }
}

TEST_F(TdsProgram, AFileTooLargeForTheLimitIsNotLeftBehind) {
  // A box is small: write a larger scene so the limit (512 bytes) is met.
  std::string obj;
  for (int i = 0; i < 400; ++i) obj += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i) + " 1 0\n";
  for (int i = 0; i + 1 < 400; ++i)
    obj += "f " + std::to_string(2 * i + 1) + " " + std::to_string(2 * i + 3) + " " + std::to_string(2 * i + 2) + "\n";
  Write_File(dir / "box.obj", obj);
  auto r = vx_test_support::Run_Vx_With_File_Limit({"-o=3ds", "box.obj"}, dir.path, 512,
                                                   {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  EXPECT_NE(r.status, 0) << r.out;
  for (const auto& entry : fs::directory_iterator(dir.path))
    EXPECT_EQ(entry.path().extension().string().find(".3ds"), std::string::npos) << entry.path();
  for (const auto& entry : fs::directory_iterator(dir.path))
    EXPECT_EQ(entry.path().filename().string().find("vxtmp"), std::string::npos) << entry.path();
}

// lib3ds writes a gradient background and fog; vx reads them and writes
// them again, and lib3ds finds the same colours, densities and planes.
TEST_F(TdsProgram, BackgroundAndFogSurviveARoundTrip) {
  {
    Lib3dsFile* f = lib3ds_file_new();
    Lib3dsGradient& g = f->background.gradient;
    g.use = LIB3DS_TRUE;
    g.percent = 0.25f;
    g.top[0] = 1;
    g.middle[1] = 1;
    g.bottom[2] = 1;
    Lib3dsFog& fog = f->atmosphere.fog;
    fog.use = LIB3DS_TRUE;
    fog.fog_background = LIB3DS_TRUE;
    fog.col[0] = fog.col[1] = fog.col[2] = 0.5f;
    fog.near_plane = 1;
    fog.near_density = 30;
    fog.far_plane = 90;
    fog.far_density = 100;
    ASSERT_TRUE(lib3ds_file_save(f, (dir / "sky.3ds").c_str()));
    lib3ds_file_free(f);
  }
  const auto r = vx({"-o=3ds", "-od=out", "sky.3ds"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  Lib3dsFile* out = lib3ds_file_load((dir / "out/sky.3ds").c_str());
  ASSERT_NE(out, nullptr);
  const Lib3dsGradient& g = out->background.gradient;
  EXPECT_TRUE(g.use);
  EXPECT_FLOAT_EQ(g.percent, 0.25f);
  EXPECT_FLOAT_EQ(g.top[0], 1.0f);
  EXPECT_FLOAT_EQ(g.top[2], 0.0f);
  EXPECT_FLOAT_EQ(g.middle[1], 1.0f);
  EXPECT_FLOAT_EQ(g.bottom[2], 1.0f);
  const Lib3dsFog& fog = out->atmosphere.fog;
  EXPECT_TRUE(fog.use);
  EXPECT_TRUE(fog.fog_background);
  EXPECT_FLOAT_EQ(fog.near_plane, 1.0f);
  EXPECT_FLOAT_EQ(fog.far_plane, 90.0f);
  EXPECT_NEAR(fog.near_density, 30.0f, 1e-4);
  EXPECT_NEAR(fog.far_density, 100.0f, 1e-4);
  // lib3ds does not read a fog colour back, not even from its own files.
  lib3ds_file_free(out);
}

}  // namespace
