// vx with binary scene files: a ".bdf" input is recognised by its header
// (without "-i") and loaded through the toolkit's reader; an OBJ scene and
// an STL solid written to a binary scene file and read back keep the counts
// assimp and admesh see; a file cut short fails the load and writes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frontend_test_support.h"
#include "tests/translator/importers/stl/stl_test_files.h"
#include "toolkit/files/bdf_header.h"
#include "toolkit/runtime/bdf_packets.h"

using vx_test_support::Run_Vx;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A binary scene file: the header, the given top-level blocks (each with one
// name packet) and the end marker.
void write_bdf(const std::filesystem::path& path, const std::vector<std::uint16_t>& blocks) {
  std::vector<unsigned char> bytes;
  {
    LX_BDF_Writer w(&bytes);
    LX_BDF_Write_Header(&w);
    for (const std::uint16_t opcode : blocks) {
      LX_FileWrite_BlockBegin(&w, opcode);
      LX_FileWritePacket_String(&w, 9, "thing");
      LX_FileWrite_BlockEnd(&w, opcode);
    }
    LX_FileWrite_PacketHeader(&w, 0, 0);
  }
  Write_File(path, std::string(bytes.begin(), bytes.end()));
}

class VxBdf : public ::testing::Test {
 protected:
  vx_test_support::Run_Result run(const std::vector<std::string>& arguments) {
    return Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Scratch_Dir dir;
};

TEST_F(VxBdf, AFileIsRecognisedByItsHeaderAndLoaded) {
  write_bdf(dir / "empty.bdf", {4000});  // a block no reader knows is skipped
  Write_File(dir / "text.bdf", "solid x\nendsolid x\n");
  auto r = run({"-o", "stl", "empty.bdf", "text.bdf"});
  EXPECT_TRUE(contains(r.out, "Loading from BDF scene file 'empty.bdf'\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "BDF scene file 'empty.bdf' loaded successfully\n")) << r.out;
  // Not the header: not taken for a binary scene file, read as the STL it is.
  EXPECT_FALSE(contains(r.out, "Loading from BDF scene file 'text.bdf'")) << r.out;
}

// An OBJ scene with normals, texture coordinates and two materials.
const char* const kObj =
    "mtllib two.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\nvn 0 1 0\n"
    "g top\nusemtl red\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n"
    "g side\nusemtl blue\nf 1/1/2 2/2/2 6/3/2\nf 1/1/2 6/3/2 5/4/2\n";
const char* const kMtl =
    "newmtl red\nKd 1 0 0\nKa 0.1 0 0\nKs 0.5 0.5 0.5\nNs 20\n"
    "newmtl blue\nKd 0 0 1\nKa 0 0 0.1\nKs 0.5 0.5 0.5\nNs 40\n";

// The figure of a line of assimp's "info" listing ("Faces:" and so on).
std::string info_line(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return "(none)";
  const std::size_t end = text.find('\n', at);
  std::string value = text.substr(at + label.size(), end - at - label.size());
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

TEST_F(VxBdf, AnObjSceneKeepsItsCountsThroughABinarySceneFile) {
  Write_File(dir / "two.obj", kObj);
  Write_File(dir / "two.mtl", kMtl);
  auto w = run({"-o=lm_bdf", "-od", "=", "bdf", "two.obj"});
  ASSERT_EQ(w.status, 0) << w.err;
  ASSERT_TRUE(std::filesystem::exists(dir / "bdf" / "two.bdf"));
  auto r = run({"-i=lm_bdf", "-o=wave", "-od", "=", "back", "bdf/two.bdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto source = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "two.obj"}, dir.path);
  const auto back = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "back/two.obj"}, dir.path);
  ASSERT_EQ(source.status, 0) << source.err;
  ASSERT_EQ(back.status, 0) << back.err << vx_test_support::Read_File(dir / "back" / "two.obj");
  for (const char* label : {"Vertices:", "Faces:", "Materials:"})
    EXPECT_EQ(info_line(back.out, label), info_line(source.out, label)) << label << "\n" << back.out;
}

TEST_F(VxBdf, AnStlSolidKeepsItsFacetsThroughABinarySceneFile) {
  Write_File(dir / "cube.stl", stl_test_files::binary_solid(stl_test_files::cube()));
  ASSERT_EQ(run({"-o=lm_bdf", "cube.stl"}).status, 0);
  auto r = run({"-i=lm_bdf", "-o=stl", "-out-stl-output-single-entity", "=", "on", "-od", "=", "back", "cube.bdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto admesh = vx_test_support::Run_Program("/usr/bin/admesh", {"back/cube.stl"}, dir.path);
  ASSERT_EQ(admesh.status, 0) << admesh.err;
  // "Number of facets   :   <original>   <after repair>"
  const std::string facets = info_line(admesh.out, "Number of facets");
  EXPECT_EQ(std::atoi(facets.substr(facets.find(':') + 1).c_str()), 12) << admesh.out;
}

TEST_F(VxBdf, AFileCutShortFailsTheLoadAndWritesNothing) {
  Write_File(dir / "two.obj", kObj);
  Write_File(dir / "two.mtl", kMtl);
  ASSERT_EQ(run({"-o=lm_bdf", "two.obj"}).status, 0);
  const std::string whole = vx_test_support::Read_File(dir / "two.bdf");
  // Cut in the middle of the first object block.
  const std::size_t object = whole.find(std::string("\xe8\x03\xff\xff\xff\xff", 6));
  ASSERT_NE(object, std::string::npos);
  Write_File(dir / "cut.bdf", whole.substr(0, object + 40));
  auto r = run({"-i=lm_bdf", "-o=wave", "-od", "=", "out", "cut.bdf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "error reading the binary scene file 'cut.bdf'")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "cut.obj"));
}

}  // namespace
