// Every format vx both reads and writes keeps a part where it is: a wedge
// (an OBJ, y up) is written in the format, that file is translated into
// the same format again, and vx reads the second file back into an OBJ
// holding the wedge's box. STL, which is z up, turns at the border both
// ways; assimp finds the two STL files alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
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

void PrintTo(const Format& f, std::ostream* out) { *out << f.keyword; }

class XToX : public exporter_test::Vx_Folder_Test, public ::testing::WithParamInterface<Format> {};

TEST_P(XToX, KeepsTheWedgesBox) {
  const Format& f = GetParam();
  const std::string option = std::string("-o=") + f.keyword;
  Write_File(dir / "w.obj", kWedge);
  std::string first = "w.obj";
  if (std::string(f.keyword) != "wave") {
    const Run_Result r = vx({option, "-od=one", first});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    first = std::string("one/w") + f.extension;
  }
  const std::string second = std::string("two/w") + f.extension;
  Run_Result r = vx({option, "-od=two", first});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(fs::exists(dir / second)) << second;
  r = vx({"-o=wave", "-od=read", second});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  expect_box(exporter_test::obj_box(Read_File(dir / "read/w.obj")), kWedgeBox, f.keyword);

  if (std::string(f.keyword) != "stl") return;
  // An independent reader finds the STL written from STL where the first was.
  std::string boxes[2];
  for (int i = 0; i < 2; ++i) {
    const Run_Result info = exporter_test::run_tool("/usr/bin/assimp", {"info", i == 0 ? first : second}, dir.path);
    ASSERT_EQ(info.status, 0) << info.err;
    boxes[i] = exporter_test::listed_point(info.out, "Minimum point") + exporter_test::listed_point(info.out, "Maximum point");
  }
  EXPECT_EQ(boxes[1], boxes[0]);
  EXPECT_EQ(boxes[0].find("(none)"), std::string::npos) << boxes[0];
}

INSTANTIATE_TEST_SUITE_P(EveryFormatVxReadsAndWrites, XToX,
                         ::testing::Values(Format{"3ds", ".3ds"}, Format{"flt", ".flt"}, Format{"lw", ".lws"},
                                           Format{"lm_bdf", ".bdf"}, Format{"slp", ".slp"}, Format{"soft", ".hrc"},
                                           Format{"stl", ".stl"}, Format{"wave", ".obj"}),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.keyword); });

}  // namespace
