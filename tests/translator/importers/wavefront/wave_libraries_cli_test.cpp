// Material libraries through the real vx program: a library the file names
// after its first "usemtl" supplies the materials without a word about the
// file's namesake library, a material no library defines is named, a bump
// map's multiplier comes back as it was written, and a library that is a
// device or a pipe is refused as a missing one is while the import goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/hang_guard.h"
#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

using Wave_Libraries = exporter_test::Vx_Folder_Test;

constexpr char kTwoTriangles[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 0 0\nv 6 0 0\nv 5 1 0\n";

TEST_F(Wave_Libraries, ALibraryNamedAfterTheFirstUsemtlSuppliesItsMaterials) {
  Write_File(dir / "scene.obj", std::string("usemtl red\n") + kTwoTriangles +
                                    "mtllib a.mtl b.mtl\nf 1 2 3\nusemtl blue\nf 4 5 6\nusemtl ghost\nf 1 3 2\n");
  Write_File(dir / "a.mtl", "newmtl red\nKd 1 0 0\n");
  Write_File(dir / "b.mtl", "newmtl blue\nKd 0 0 1\n");
  const Run_Result r = vx({"-o=wave", "-od=out", "scene.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // No library of the file's own name is looked for: the file names its own.
  EXPECT_EQ(r.err.find("scene.mtl"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("scene.mtl"), std::string::npos) << r.out;
  // The material that stays undefined is named, once.
  const std::string all = r.out + r.err;
  EXPECT_NE(all.find("no material library defines the material 'ghost'"), std::string::npos) << all;
  EXPECT_EQ(all.find("'red'"), std::string::npos) << all;
  // The faces keep the libraries' colours, as assimp reads them.
  const std::string listing = exporter_test::assimp_mesh_materials("out/scene.obj", dir.path);
  EXPECT_NE(listing.find("5 0 0 1 | blue"), std::string::npos) << listing;
  EXPECT_NE(listing.find("0 1 0 0 | red"), std::string::npos) << listing;
}

TEST_F(Wave_Libraries, TheNamesakeLibraryServesAFileThatNamesNone) {
  Write_File(dir / "own.obj", std::string(kTwoTriangles) + "usemtl red\nf 1 2 3\n");
  Write_File(dir / "own.mtl", "newmtl red\nKd 1 0 0\n");
  Write_File(dir / "none.obj", std::string(kTwoTriangles) + "usemtl red\nf 1 2 3\n");
  const Run_Result r = vx({"-o=wave", "-od=out", "own.obj", "none.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(exporter_test::assimp_mesh_materials("out/own.obj", dir.path), "0 1 0 0 | red\n");
  EXPECT_NE(r.err.find("cannot open the Wavefront material file 'none.mtl'"), std::string::npos) << r.err;
  EXPECT_NE((r.out + r.err).find("no material library defines the material 'red'"), std::string::npos) << r.out;
}

// The scene keeps a bump map's strength in the unit every reader gives it
// and every writer takes back: OBJ to OBJ keeps "-bm".
TEST_F(Wave_Libraries, BumpMultipliersComeBackAsWritten) {
  Write_File(dir / "bump.obj", "mtllib bump.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                               "usemtl rough\nf 1/1 2/2 3/3\nusemtl fine\nf 1/1 3/3 2/2\n");
  Write_File(dir / "bump.mtl", "newmtl rough\nKd 1 1 1\nmap_Bump -bm 2 bump.tga\n"
                               "newmtl fine\nKd 1 1 1\nmap_bump -bm 0.3 bump.tga\n");
  // A 2 x 2 Targa image, so that the map's file is found (and can be
  // converted for 3D Studio below).
  Write_File(dir / "bump.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x18\0", 18) + std::string(12, '\x7f'));
  Run_Result r = vx({"-o=wave", "-od=once", "bump.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string once = Read_File(dir / "once/bump.mtl");
  EXPECT_TRUE(std::regex_search(once, std::regex("newmtl rough\n(.*\n)*\tmap_bump -bm 2 "))) << once;
  EXPECT_TRUE(std::regex_search(once, std::regex("newmtl fine\n(.*\n)*\tmap_bump -bm 0.3 "))) << once;
  // And again from what it wrote.
  r = vx({"-o=wave", "-od=twice", "once/bump.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string twice = Read_File(dir / "twice/bump.mtl");
  EXPECT_EQ(exporter_test::occurrences(twice, "map_bump -bm 2 "), 1) << twice;
  EXPECT_EQ(exporter_test::occurrences(twice, "map_bump -bm 0.3 "), 1) << twice;

  // Through 3D Studio, whose bump percentage is the same unit (up to 1):
  // lib3ds reads 0.3, and the OBJ written from that file says it again.
  r = vx({"-o=3ds", "-od=tds", "bump.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Run_Result dump = exporter_test::run_tool("/usr/bin/3dsdump", {"-m", "tds/bump.3ds"}, dir.path);
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_TRUE(std::regex_search(dump.out, std::regex("bump_map:\n.*\n.*\n +percent: +0.300000\n"))) << dump.out;
  r = vx({"-o=wave", "-od=back", "tds/bump.3ds"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string back = Read_File(dir / "back/bump.mtl");
  EXPECT_EQ(exporter_test::occurrences(back, "map_bump -bm 0.3 "), 1) << back;
}

// A library that is a device would be read for ever, a named pipe would
// hold the open for ever: each is refused with what it is, and the faces
// are still translated.
TEST_F(Wave_Libraries, DevicesAndPipesAreRefusedAsLibraries) {
  ASSERT_EQ(::mkfifo((dir / "pipe.mtl").c_str(), 0600), 0);
  vx_test_support::Write_Empty_Option_Files(dir);
  struct Case {
    const char* library;
    const char* said;
  } cases[] = {{"/dev/zero", "a character device"},
               {"/dev/urandom", "a character device"},
               {"pipe.mtl", "a named pipe"},
               // The kernel's files say they are regular and may never end.
               {"/proc/self/pagemap", "a file of the kernel (proc)"},
               {"/sys/kernel/mm/transparent_hugepage/enabled", "a file of the kernel (sysfs)"}};
  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    if (!fs::exists(c.library) && c.library[0] == '/') continue;
    Write_File(dir / "dev.obj", std::string("mtllib ") + c.library + "\n" + kTwoTriangles + "usemtl m\nf 1 2 3\n");
    fs::remove_all(dir / "out");
    const Run_Result r = vx_test_support::Run_Program(
        "/usr/bin/timeout", {vx_test_support::Hang_Timeout(), vx_test_support::Vx_Program(), "-o=stl", "-od=out", "dev.obj"}, dir.path,
        {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(std::string("material file '") + c.library + "' failed: it is " + c.said), std::string::npos)
        << r.err;
    EXPECT_EQ(exporter_test::occurrences(Read_File(dir / "out/dev.stl"), "endfacet"), 1);
    ++checked;
  }
  EXPECT_GE(checked, 4);
}

// A library larger than any real one is refused as a device is; the
// import goes on without it.
TEST_F(Wave_Libraries, ALibraryLargerThanAnyIsRefused) {
  vx_test_support::Write_Empty_Option_Files(dir);
  Write_File(dir / "huge.mtl", "newmtl m\nKd 1 0 0\n");
  fs::resize_file(dir / "huge.mtl", (std::uintmax_t{256} << 20) + 1);  // sparse: no disk is taken
  Write_File(dir / "big.obj", std::string("mtllib huge.mtl\n") + kTwoTriangles + "usemtl m\nf 1 2 3\n");
  const Run_Result r = vx({"-o=stl", "-od=out", "big.obj"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("material file 'huge.mtl' failed: it holds 268435457 bytes, more than any file of its kind"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(exporter_test::occurrences(Read_File(dir / "out/big.stl"), "endfacet"), 1);
}

// One missing library, named again and again (a line of a megabyte), is
// said to be missing once.
TEST_F(Wave_Libraries, AMissingLibraryIsSaidOnce) {
  std::string names;
  while (names.size() < (1u << 20)) names += " gone.mtl";
  Write_File(dir / "many.obj", "mtllib" + names + "\nmtllib gone.mtl a.mtl\n" + kTwoTriangles + "usemtl red\nf 1 2 3\n");
  Write_File(dir / "a.mtl", "newmtl red\nKd 1 0 0\n");
  const Run_Result r = vx({"-o=wave", "-od=out", "many.obj"});
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(exporter_test::occurrences(r.out + r.err, "gone.mtl"), 1) << r.err.substr(0, 2000);
  EXPECT_LT(r.err.size(), 2000u);
  EXPECT_EQ(exporter_test::assimp_mesh_materials("out/many.obj", dir.path), "0 1 0 0 | red\n");
}

}  // namespace
