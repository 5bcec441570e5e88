// Every format vx both reads and writes keeps a part where it is: a wedge
// (an OBJ, y up) is written in the format, that file is translated into
// the same format again, and vx reads the second file back into an OBJ
// holding the wedge's box. STL, which is z up, turns at the border both
// ways; assimp finds the two STL files alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::expect_box;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

// Standing on y = 0, its slope rising along -x; no two sides alike, so a
// turn or a mirror shows in its box.
constexpr char kWedge[] =
    "v 1 0 0.5\nv 4 0 0.5\nv 4 0 1.5\nv 1 0 1.5\nv 1 2 0.5\nv 1 2 1.5\n"
    "f 1 2 3 4\nf 1 4 6 5\nf 2 5 6 3\nf 1 5 2\nf 4 3 6\n";
constexpr double kWedgeBox[6] = {1, 4, 0, 2, 0.5, 1.5};

struct Format {
  const char* keyword;    // "-o=" keyword
  const char* extension;  // of the file vx reads back (the scene file for LightWave)
};
constexpr Format kFormats[] = {{"3ds", ".3ds"}, {"flt", ".flt"}, {"lw", ".lws"},   {"lm_bdf", ".bdf"},
                               {"slp", ".slp"}, {"soft", ".hrc"}, {"stl", ".stl"}, {"wave", ".obj"}};

using XToX = exporter_test::Vx_Folder_Test;

TEST_F(XToX, EveryFormatVxReadsAndWritesKeepsTheWedgesBox) {
  // One name per format, so that a single run reads every second file.
  std::vector<std::string> second_files;
  for (const Format& f : kFormats) {
    const std::string name = std::string("w_") + f.keyword;
    const std::string option = std::string("-o=") + f.keyword;
    Write_File(dir / (name + ".obj"), kWedge);
    std::string first = name + ".obj";
    if (std::string(f.keyword) != "wave") {
      const Run_Result r = vx({option, "-od=one", first});
      ASSERT_EQ(r.status, 0) << f.keyword << r.out << r.err;
      first = "one/" + name + f.extension;
    }
    const Run_Result r = vx({option, "-od=two", first});
    ASSERT_EQ(r.status, 0) << f.keyword << r.out << r.err;
    second_files.push_back("two/" + name + f.extension);
    ASSERT_TRUE(fs::exists(dir / second_files.back())) << second_files.back();
  }
  std::vector<std::string> read = {"-o=wave", "-od=read"};
  read.insert(read.end(), second_files.begin(), second_files.end());
  const Run_Result r = vx(read);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const Format& f : kFormats)
    expect_box(exporter_test::obj_box(Read_File(dir / "read" / (std::string("w_") + f.keyword + ".obj"))), kWedgeBox,
               f.keyword);

  // An independent reader finds the STL written from STL where the first was.
  std::string boxes[2];
  for (int i = 0; i < 2; ++i) {
    const Run_Result info =
        exporter_test::run_tool("/usr/bin/assimp", {"info", i == 0 ? "one/w_stl.stl" : "two/w_stl.stl"}, dir.path);
    ASSERT_EQ(info.status, 0) << info.err;
    boxes[i] = exporter_test::listed_point(info.out, "Minimum point") + exporter_test::listed_point(info.out, "Maximum point");
  }
  EXPECT_EQ(boxes[1], boxes[0]);
}

}  // namespace
