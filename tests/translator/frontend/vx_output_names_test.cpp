// Output names the real vx program is given. A name that holds a line
// break (or another control character) is written into the files' text
// with the break made '_', so the programs that read them back see the
// whole scene: tovrmlx3d reads the VRML file's shapes and materials,
// assimp a text DirectX file and an OBJ file's materials from its MTL
// file (named so that "mtllib" names it on one line), and a RenderWare
// file's header stays comment. A "-of" name with no base name is refused
// before anything is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using vx_test_support::Read_File;
using vx_test_support::Run_Program;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class OutputNames : public ::testing::Test {
 protected:
  void SetUp() override { write_inputs(dir.path); }
  // The option files and a one-triangle OBJ with its material library.
  static void write_inputs(const fs::path& folder) {
    vx_test_support::Write_Empty_Option_Files(folder);
    Write_File(folder / "a.obj", "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    Write_File(folder / "a.mtl", "newmtl red\nKd 1 0 0\n");
  }
  Run_Result vx(std::vector<std::string> arguments) {
    arguments.emplace_back("a.obj");
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  // The lines of the comment block a text file opens with after its first
  // line, up to the empty line that ends it: each must be comment.
  void expect_header_all_comment(const fs::path& file, const std::string& prefix) {
    std::istringstream text(Read_File(file));
    std::string line;
    std::getline(text, line);  // the format's own first line
    bool named = false;
    bool begun = false;
    while (std::getline(text, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() && begun) break;
      if (line.empty()) continue;
      begun = true;
      EXPECT_EQ(line.rfind(prefix, 0), 0u) << file << ": " << line;
      named = named || contains(line, "file: ");
    }
    EXPECT_TRUE(named) << file;
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(OutputNames, VrmlNamedWithALineBreakIsReadWhole) {
  const std::string name = "q\nz.wrl";
  const Run_Result r = vx({"-o", "vrml", "-of", "=", name});
  ASSERT_EQ(r.status, 0) << r.err;
  expect_header_all_comment(dir / name, "#");
  EXPECT_TRUE(contains(Read_File(dir / name), "/q_z.wrl\n")) << Read_File(dir / name);
  const Run_Result back = Run_Program("/usr/bin/tovrmlx3d", {name}, dir.path);
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_FALSE(contains(back.err, "Error") || contains(back.err, "skip")) << back.err;
  EXPECT_TRUE(contains(back.out, "diffuseColor 1 0 0")) << back.out;
  EXPECT_TRUE(contains(back.out, "IndexedFaceSet")) << back.out;
}

// The MTL file is named as "mtllib" says it: the materials come back.
TEST_F(OutputNames, ObjNamedWithALineBreakKeepsItsMaterials) {
  const std::string name = "n\nw.obj";
  const Run_Result r = vx({"-o", "wave", "-of", "=", name});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string obj = Read_File(dir / name);
  EXPECT_TRUE(contains(obj, "\nmtllib n_w.mtl\n")) << obj;
  EXPECT_TRUE(fs::exists(dir / "n_w.mtl"));
  EXPECT_FALSE(fs::exists(dir / "n\nw.mtl"));
  expect_header_all_comment(dir / name, "#");
  expect_header_all_comment(dir / "n_w.mtl", "#");
  const Run_Result back = Run_Program("/usr/bin/assimp", {"export", name, "back.obj"}, dir.path);
  ASSERT_EQ(back.status, 0) << back.out << back.err;
  EXPECT_TRUE(contains(Read_File(dir / "back.mtl"), "newmtl red\nKd 1 0 0\n")) << Read_File(dir / "back.mtl");
}

TEST_F(OutputNames, TextDirectXAndRenderWareNamedWithControlCharactersKeepTheirHeaders) {
  struct Case {
    const char* keyword;
    std::vector<std::string> options;
    std::string name;
    const char* prefix;
  } cases[] = {
      {"xof", {"-out-xof-binary-output", "=", "off"}, "d\r\nx\t.x", "//"},
      {"rw", {}, "r\nw\x7f.rwx", "#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    std::vector<std::string> arguments{"-o", c.keyword};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    for (const std::string& a : {std::string("-of"), std::string("="), c.name}) arguments.push_back(a);
    const Run_Result r = vx(arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_header_all_comment(dir / c.name, c.prefix);
  }
  const Run_Result back = Run_Program("/usr/bin/assimp", {"info", "d\r\nx\t.x"}, dir.path);
  EXPECT_FALSE(contains(back.out, "Unable to load")) << back.out << back.err;
  const std::size_t faces = back.out.find("Faces:");
  ASSERT_NE(faces, std::string::npos) << back.out << back.err;
  EXPECT_EQ(std::stoi(back.out.substr(faces + 6)), 1) << back.out;
}

// Without a base name the outputs would be hidden files named by their
// extension alone (".obj", ".mtl"): refused before anything is read. Run
// as a user who may not write "/", should the refusal ever go.
TEST_F(OutputNames, AnOutputNameWithNoBaseNameIsRefused) {
  const vx_test::Unprivileged_Folder home;
  ASSERT_EQ(home.problem, "");
  write_inputs(home.path);
  fs::create_directories(home / "adir");
  for (const char* name : {"adir/", ".", "/", "adir/..", ".obj"}) {
    SCOPED_TRACE(name);
    const Run_Result r = vx_test_support::Run_Vx_Unprivileged({"-o", "wave", "-of", "=", name, "a.obj"}, home.path,
                                                               {"LM_SEARCHPATH_DEFAULT=" + home.path.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, std::string("The output file name '") + name + "' given with '-of' has no base name."))
        << r.err;
    EXPECT_FALSE(contains(r.out, "Reading Wavefront")) << r.out;
  }
  for (const fs::path& folder : {home.path, home / "adir"})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_NE(e.path().filename().string()[0], '.') << "written: " << e.path();
}

}  // namespace
