// OBJ to VRML through the real vx program, read back by independent
// readers: OpenSceneGraph's osgconv turns our file into an OBJ whose
// triangles, box, materials and map assimp lists against the input's, and
// view3dscene's tovrmlx3d parses it without an error. Also output that
// cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The sorted sizes of assimp's box ("Minimum point (x y z)" and "Maximum
// point"), so a y-up and a z-up copy compare equal.
std::array<double, 3> box_sizes(const std::string& info) {
  // The label is paired with a pointer to its array, so one loop body fills both corners.
  std::array<double, 3> lo{}, hi{};
  for (auto [label, v] : {std::pair{"Minimum point", &lo}, std::pair{"Maximum point", &hi}}) {
    // The search for the parenthesis starts at the label, so numbers printed earlier in assimp's
    // listing are not picked up.
    const std::size_t at = info.find('(', info.find(label));
    std::istringstream in(info.substr(at + 1));
    in >> (*v)[0] >> (*v)[1] >> (*v)[2];
  }
  std::array<double, 3> s{hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
  // Sorting drops which axis a size belongs to: sizes 1, 3, 2 and 1, 2, 3 both end as 1, 2, 3.
  std::sort(s.begin(), s.end());
  return s;
}

// Before a test body runs, a Python script builds scene.obj in the scratch folder and assimp's
// listing of it is kept in input, as the measure for what comes back from the VRML file.
class VRMLProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    auto r = vx_test_support::Run_Program("/usr/bin/python3", {VRML_SCENE_SCRIPT, dir.path.string()}, dir.path);
    // A fatal failure here also keeps gtest from running the test body, which would have no scene
    // to convert.
    ASSERT_EQ(r.status, 0) << r.err;
    input = assimp("scene.obj");
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  std::string assimp(const std::string& name) {
    auto r = vx_test_support::Run_Program("/usr/bin/assimp", {"info", name}, dir.path);
    // This has to be EXPECT, since gtest's ASSERT macros return without a value and so cannot be
    // used in a function that returns a string.
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    return r.out;
  }
  vx_test_support::Scratch_Dir dir;
  std::string input;
};

TEST_F(VRMLProgram, BothVersionsReadBackWithTheInputsTrianglesBoxAndMaterials) {
  struct Case {
    const char* version;
    const char* textures;
    const char* embed;
    const char* first_line;
  };
  const Case cases[] = {
      {"1", "off", "off", "#VRML V1.0 ascii"}, {"1", "on", "off", "#VRML V1.0 ascii"},
      {"1", "on", "on", "#VRML V1.0 ascii"},   {"2", "off", "off", "#VRML V2.0 utf8"},
      {"2", "on", "off", "#VRML V2.0 utf8"},   {"2", "on", "on", "#VRML V2.0 utf8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " textures " + c.textures + " embed " + c.embed);
    // The cases share one output name, so the last file is removed first; otherwise a run that
    // wrote nothing would be checked against the text of the case before.
    fs::remove(dir / "scene.wrl");
    auto r = vx({"-out-vrml-file-version", "=", c.version, "-out-vrml-output-texture-data", "=", c.textures,
                 "-out-vrml-embed-texture-images", "=", c.embed, "-o=vrml", "scene.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = Read_File(dir / "scene.wrl");
    // Searching backwards from position 0 can match only at the start, so this demands that the
    // file begins with the line.
    EXPECT_EQ(text.rfind(c.first_line, 0), 0u);
    const bool textured = std::string(c.textures) == "on";
    const bool embedded = textured && std::string(c.embed) == "on";
    // The reference names the Targa map itself, beside the file.
    EXPECT_EQ(contains(text, "\"wood.tga\""), textured && !embedded);
    // In VRML the numbers are width, height and components: 4 by 2 pixels of 3 components.
    EXPECT_EQ(contains(text, "image 4 2 3 \n"), embedded);
    // With textures a VRML 1.0 instance gets one Separator per surface.
    if (std::string(c.version) == "1") {
      // The leading space in the pattern matches a named "DEF x Separator {" but not the scene's
      // own Separator, which starts its line.
      std::size_t separators = 0;
      for (std::size_t at = text.find(" Separator {"); at != std::string::npos; at = text.find(" Separator {", at + 1))
        ++separators;
      EXPECT_EQ(separators, textured ? 3u : 1u);
    }

    ASSERT_TRUE(fs::exists("/usr/bin/tovrmlx3d")) << "view3dscene is needed (scripts/install-deps.sh)";
    auto check = vx_test_support::Run_Program("/usr/bin/tovrmlx3d", {"scene.wrl"}, dir.path);
    EXPECT_FALSE(contains(check.err, "Error") || contains(check.out, "Error")) << check.err;
    // The converter is judged by whether back.obj exists, not by its exit status, so copies from
    // the case before must go.
    fs::remove(dir / "back.obj");
    fs::remove(dir / "back.mtl");
    auto conv = vx_test_support::Run_Program("/usr/bin/osgconv", {"scene.wrl", "back.obj"}, dir.path);
    ASSERT_TRUE(fs::exists(dir / "back.obj")) << conv.out << conv.err;
    const std::string back = assimp("back.obj");
    EXPECT_EQ(listed_number(back, "Faces:"), listed_number(input, "Faces:")) << back;
    EXPECT_EQ(box_sizes(back), box_sizes(input));
    EXPECT_EQ(listed_number(back, "Materials:"), 3) << back;
    const std::string mtl = Read_File(dir / "back.mtl");
    // Only a referenced image has a file name to carry over into the material file; an embedded
    // one must not show up as wood.tga.
    EXPECT_EQ(contains(mtl, "map_Kd wood.tga"), textured && !embedded) << mtl;
  }
}

TEST_F(VRMLProgram, OutputThatCannotBeWrittenLeavesNoFile) {
  // Linux does not let a program create files in /proc, even as root, so this fails whoever runs
  // the test.
  auto r = vx({"-o=vrml", "-od=/proc", "scene.obj"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // Here the folder can be made but the file size limit is too small for the scene, so the failure
  // comes while writing.
  r = vx_test_support::Run_Vx_With_File_Limit({"-o=vrml", "-od=full", "scene.obj"}, dir.path, 512,
                                              {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.err, "writing the output file")) << r.err;
  // The iterator throws if the folder is not there, so the folder itself has to exist and be
  // empty; a half-written or temporary file counts as left behind.
  for (const auto& e : fs::directory_iterator(dir / "full")) ADD_FAILURE() << "left behind: " << e.path();
}

}  // namespace
