// vx with binary scene files: a ".bdf" input is recognised by its header
// (without "-i") and loaded through the toolkit's reader; blocks this build
// has no codec for make the load fail with the reader's reason; writing
// ".bdf" output fails the same way and leaves no file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "frontend_test_support.h"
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

TEST_F(VxBdf, BlocksWithoutTheirCodecFailTheLoad) {
  // Instances: a kind whose codec has not landed.
  write_bdf(dir / "instances.bdf", {1052});
  auto r = run({"-o", "stl", "instances.bdf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "not available in this build")) << r.err;
  EXPECT_TRUE(contains(r.err, "Could not open file 'instances.bdf' for reading.\n")) << r.err;
}

TEST_F(VxBdf, WritingAFileFailsWithoutTheCodecsAndLeavesNothing) {
  Write_File(dir / "tri.stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                              "endloop\nendfacet\nendsolid t\n");
  auto r = run({"-o", "lm_bdf", "tri.stl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "not available in this build")) << r.err;
  EXPECT_TRUE(contains(r.err, "Error writing to Lumora BDF file")) << r.err;
  // Nothing but the input and the error log: no file, no temporary.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "tri.stl" || name == "errors.log") << name;
  }
}

}  // namespace
