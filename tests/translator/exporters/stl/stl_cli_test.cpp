// STL files through the real vx program: binary and ASCII import with
// their statistics, STL written in both forms and read back by Debian's
// admesh and assimp, and output that cannot be written in every form.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/importers/stl/stl_test_files.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class StlProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // Empty option files keep the start-up quiet.
    vx_test_support::Write_Empty_Option_Files(dir);
    Write_File(dir / "part.stl", stl_test_files::binary_solid(stl_test_files::cube()));
    Write_File(dir / "text.stl", stl_test_files::ascii_solid("text", stl_test_files::cube()));
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  // vx with writes beyond 1 KB failing, as on a full disk.
  Run_Result vx_on_full_disk(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx_With_File_Limit(arguments, dir.path, 1024,
                                                  {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result admesh(const std::string& file) { return vx_test_support::Run_Program("/usr/bin/admesh", {file}, dir.path); }
  Run_Result assimp_info(const std::string& file) {
    return vx_test_support::Run_Program("/usr/bin/assimp", {"info", file}, dir.path);
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(StlProgram, ReadsBothFormsWithTheirStatistics) {
  for (const char* input : {"part.stl", "text.stl"}) {
    auto r = vx({"-in-stl-report-statistics", "=", "on", "-o=stl", "-od", "=", "out", input});
    ASSERT_EQ(r.status, 0) << input << r.err;
    EXPECT_TRUE(contains(r.out, "StereoLithography STL import parsing statistics:")) << input << r.out;
    EXPECT_TRUE(contains(r.out, "\tObjects             = 1\n")) << input;
    EXPECT_TRUE(contains(r.out, "\tPolygons            = 12\n")) << input;
    EXPECT_TRUE(contains(r.out, "\tVertex coordinates  = 36\n")) << input;
    EXPECT_TRUE(fs::exists(dir / "out" / input)) << input;
  }
}

TEST_F(StlProgram, WritesStlThatAdmeshAndAssimpRead) {
  // The ASCII STL written from the binary input, beside it in its own
  // folder (an output never replaces an input).
  auto r = vx({"-o=stl", "-od=asc", "part.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(Read_File(dir / "asc/part.stl").rfind("solid ", 0), 0u);

  r = vx({"-o=stl", "-out-stl-binary-output=on", "-od=bin", "text.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(fs::file_size(dir / "bin/text.stl"), 84u + 12u * 50u);

  struct Case {
    const char* file;
    const char* type;
  };
  for (const Case& c : {Case{"asc/part.stl", "ASCII STL file"}, Case{"bin/text.stl", "Binary STL file"}}) {
    auto a = admesh(c.file);
    ASSERT_EQ(a.status, 0) << c.file << a.err;
    EXPECT_TRUE(contains(a.out, c.type)) << a.out;
    EXPECT_EQ(listed_number(a.out, "Number of facets"), 12) << a.out;
    auto i = assimp_info(c.file);
    ASSERT_EQ(i.status, 0) << c.file << i.err << i.out;
    EXPECT_EQ(listed_number(i.out, "Faces:"), 12) << i.out;
    EXPECT_EQ(listed_number(i.out, "Meshes:"), 1) << i.out;
  }
}

// Two solids in, one solid out for the whole scene: the form admesh reads
// (it takes only the first solid of an ASCII file).
TEST_F(StlProgram, OneSolidForTheSceneIsReadWhole) {
  Write_File(dir / "two.stl", stl_test_files::ascii_solid("a", stl_test_files::cube()) +
                                  stl_test_files::ascii_solid("b", stl_test_files::cube()));
  auto r = vx({"-o=stl", "-out-stl-output-single-entity", "=", "on", "-od=one", "two.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = Read_File(dir / "one/two.stl");
  EXPECT_EQ(text.rfind("solid single\n", 0), 0u) << text.substr(0, 40);
  auto a = admesh("one/two.stl");
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(listed_number(a.out, "Number of facets"), 24) << a.out;
  auto i = assimp_info("one/two.stl");
  ASSERT_EQ(i.status, 0) << i.err;
  EXPECT_EQ(listed_number(i.out, "Faces:"), 24) << i.out;
  EXPECT_EQ(listed_number(i.out, "Meshes:"), 1) << i.out;
}

TEST_F(StlProgram, SlpIsWritten) {
  auto r = vx({"-o", "=", "slp", "-od=slp", "part.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = Read_File(dir / "slp/part.slp");
  EXPECT_EQ(text.rfind("solid ", 0), 0u) << text;
  EXPECT_TRUE(contains(text, "  color "));
  EXPECT_TRUE(contains(text, "      normal "));
}

TEST_F(StlProgram, OutputThatCannotBeWrittenFailsInEveryForm) {
  const std::vector<std::vector<std::string>> forms = {
      {"-o=stl"}, {"-o=stl", "-out-stl-binary-output=on"}, {"-o=slp"}};
  // A bigger part, so that every form writes more than one block.
  std::vector<stl_test_files::Tri> many;
  for (int i = 0; i < 40; ++i)
    for (auto t : stl_test_files::cube()) {
      t.a.x += i, t.b.x += i, t.c.x += i;
      many.push_back(t);
    }
  Write_File(dir / "many.stl", stl_test_files::binary_solid(many));
  for (const auto& form : forms) {
    std::vector<std::string> args = form;
    // /proc exists and takes no new file, not even from root.
    args.insert(args.end(), {"-od=/proc", "many.stl"});
    auto r = vx(args);
    EXPECT_EQ(r.status, 1) << form.back() << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "cannot open the output file")) << form.back() << r.err;

    args = form;
    args.insert(args.end(), {"-od=full", "many.stl"});
    r = vx_on_full_disk(args);
    EXPECT_EQ(r.status, 1) << form.back() << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "writing the output file")) << form.back() << r.err;
    EXPECT_FALSE(fs::exists(dir / "full/many.stl"));
    EXPECT_FALSE(fs::exists(dir / "full/many.slp"));
    for (const auto& e : fs::directory_iterator(dir / "full")) ADD_FAILURE() << "left behind: " << e.path();
  }
}

}  // namespace

namespace {

// An OBJ of quads and pentagons: each polygon of n corners is written as
// n - 2 facets, which admesh counts.
TEST_F(StlProgram, QuadsAndPentagonsOfAnObjBecomeTheirFanTriangles) {
  Write_File(dir / "shapes.obj",
             "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 3 0.5 0\nv 2 1 0\n"
             "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\nv 1.5 1.5 1\n"
             "f 1 2 3 4\nf 2 5 6 7 3\nf 8 9 10 11\nf 9 12 10 11 8\nf 4 3 6\n");
  auto r = vx({"-o=stl", "-out-stl-binary-output=on", "-od=out", "shapes.obj"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  auto a = admesh("out/shapes.stl");
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(listed_number(a.out, "Number of facets"), 2 + 3 + 2 + 3 + 1) << a.out;
}

}  // namespace
