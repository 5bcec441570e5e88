// OBJ statements continued over several lines and MTL map statements with
// every option of the MTL description, through the real vx program: vx
// reads the statements assimp reads, and the MTL it writes names each
// map's own file.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"

namespace {

using exporter_test::expect_box;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

using Wave_Syntax = exporter_test::Vx_Folder_Test;

// Every kind of statement continued by a trailing backslash.
constexpr char kContinued[] =
    "mtllib \\\n  cont.mtl\n"
    "v 0 0 0\nv 3 \\\n  4 5\nv 1 0 \\\n0\nv 0 1 0\n"
    "vt 0.5 \\\n 0.25\nvn 0 0 \\\n 1\n"
    "usemtl \\\n  red\ng part \\\n  one\n"
    "f 1 2 \\\n 3\nf 1/1/1 3/1/1 \\\n 4/1/1\n";

TEST_F(Wave_Syntax, ContinuedStatementsAreReadWhole) {
  Write_File(dir / "cont.obj", kContinued);
  Write_File(dir / "cont.mtl", "newmtl red\nKd 1 0 0\n");
  const Run_Result r = vx({"-o=wave", "-od=out", "cont.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Parse error"), std::string::npos) << r.out;
  const std::string obj = Read_File(dir / "out/cont.obj");
  EXPECT_EQ(exporter_test::occurrences(obj, "\nv "), 4) << obj;
  EXPECT_EQ(exporter_test::occurrences(obj, "\nf "), 2) << obj;
  const double box[6] = {0, 3, 0, 4, 0, 5};
  expect_box(exporter_test::obj_box(obj), box, "points");
  // The faces keep the continued material, from the continued library, as
  // assimp reads them from the input.
  const std::string input = exporter_test::assimp_mesh_materials("cont.obj", dir.path);
  EXPECT_EQ(input, "0 1 0 0 | red\n");
  EXPECT_EQ(exporter_test::without_names(exporter_test::assimp_mesh_materials("out/cont.obj", dir.path)),
            exporter_test::without_names(input));
}

// A tab ends a keyword as a blank does, in the OBJ and in its library:
// the vertex after "v<TAB>" keeps its place, so the face is the one assimp
// reads (area 6 through (4, 0, 0), not through the fourth vertex), with the
// library's red.
TEST_F(Wave_Syntax, TabsEndKeywordsAsBlanksDo) {
  Write_File(dir / "tabs.obj",
             "mtllib\ttabs.mtl\nv 0 0 0\nv\t4 0 0\nv 0 3 0\nv 9 9 9\nvt\t0 0\nvn\t0 0 1\n"
             "g\tpart\nusemtl\tred\ns\t1\nf\t1/1/1 2/1/1 3/1/1\n");
  Write_File(dir / "tabs.mtl", "newmtl\tred\nKd\t1 0 0\nNs\t\t20\n");
  const Run_Result r = vx({"-o=wave", "-od=out", "tabs.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Parse error"), std::string::npos) << r.out;
  const std::string input = exporter_test::assimp_mesh_materials("tabs.obj", dir.path);
  EXPECT_EQ(input, "0 1 0 0 | red\n");
  EXPECT_EQ(exporter_test::without_names(exporter_test::assimp_mesh_materials("out/tabs.obj", dir.path)),
            exporter_test::without_names(input));
  for (const std::string file : {"tabs.obj", "out/tabs.obj"}) {
    const Run_Result info = exporter_test::run_tool("/usr/bin/assimp", {"info", file}, dir.path);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(exporter_test::listed_point(info.out, "Minimum point"), "(0.000000 0.000000 0.000000)") << file;
    EXPECT_EQ(exporter_test::listed_point(info.out, "Maximum point"), "(4.000000 3.000000 0.000000)") << file;
  }
}

// Each option of a map statement with its values, before the file name.
constexpr const char* kMapOptions[] = {
    "-blendu on", "-blendv off", "-cc on",        "-clamp on",        "-bm 0.5",       "-boost 2",
    "-imfchan m", "-mm 0 1",     "-o 0.1",        "-o 0.1 0.2",       "-o 0.1 0.2 0.3", "-s 2 2 1",
    "-t 0.1 0.1", "-texres 256", "-type sphere",  "-CLAMP Off -bm 2", "",
    "-s 2 2 1 -o 0.5 0 0 -clamp on -blendu off",
};

TEST_F(Wave_Syntax, MapOptionsComeBeforeTheFileName) {
  std::string mtl, obj = "mtllib maps.mtl\n";
  const int n = static_cast<int>(std::size(kMapOptions));
  for (int i = 0; i < n; ++i) {
    const std::string m = "m" + std::to_string(i);
    mtl += "newmtl " + m + "\nKd 1 1 1\nmap_Kd " + kMapOptions[i] + " tex.tga\n";
    obj += "v " + std::to_string(2 * i) + " 0 0\nv " + std::to_string(2 * i + 1) + " 0 0\nv " +
           std::to_string(2 * i) + " 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl " + m + "\nf";
    for (int k = 1; k <= 3; ++k) obj += " " + std::to_string(3 * i + k) + "/" + std::to_string(3 * i + k);
    obj += "\n";
  }
  Write_File(dir / "maps.mtl", mtl);
  Write_File(dir / "maps.obj", obj);
  // A 1 x 1 Targa image, so that the map's file is found.
  Write_File(dir / "tex.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0\0\0\xff", 21));
  const Run_Result r = vx({"-o=wave", "-od=out", "maps.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;

  // Each material vx wrote names the image, after the options it keeps.
  const std::string written = Read_File(dir / "out/maps.mtl");
  const std::regex map_line(R"(\tmap_Kd(( -o \S+ \S+)|( -s \S+ \S+ \S+))* (\.\./)?tex\.tga)");
  for (int i = 0; i < n; ++i) {
    const std::size_t block = written.find("newmtl m" + std::to_string(i) + "\n");
    ASSERT_NE(block, std::string::npos) << written;
    const std::size_t at = written.find("\tmap_Kd", block);
    ASSERT_NE(at, std::string::npos) << written;
    const std::string line = written.substr(at, written.find('\n', at) - at);
    EXPECT_TRUE(std::regex_match(line, map_line)) << kMapOptions[i] << ": " << line;
  }

  // The options the surfaces use still place the map.
  const std::size_t last = written.find("newmtl m" + std::to_string(n - 1));
  ASSERT_NE(last, std::string::npos) << written;
  const std::string block = written.substr(last);
  EXPECT_NE(block.find("-o 0.5 0"), std::string::npos) << block;
  EXPECT_NE(block.find("-s 2 2 1"), std::string::npos) << block;
}

}  // namespace
