// The lights of a VRML 2.0 file as view3dscene's tovrmlx3d reads them,
// through the real vx program: the scene's ambient light adds its ambient
// term and no point light of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using vx_test_support::Run_Result;
using vx_test_support::Write_File;

// A field of a node as the reader wrote it back (fields at their default
// are left out), or `fallback`.
double node_field(const std::string& node, const std::string& field, double fallback) {
  std::istringstream in(node);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    double value = 0;
    if (words >> name && name == field && words >> value) return value;
  }
  return fallback;
}

// The bodies of every node of a type in the reader's classic-encoding text.
std::vector<std::string> nodes(const std::string& text, const std::string& type) {
  std::vector<std::string> found;
  for (std::size_t at = text.find(type + " {"); at != std::string::npos; at = text.find(type + " {", at + 1))
    found.push_back(text.substr(at, text.find('}', at) - at));
  return found;
}

TEST(VRMLLights, TheAmbientLightAddsNoPointLight) {
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  Write_File(dir / "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const Run_Result r = vx_test_support::Run_Vx({"-o=vrml", "-out-vrml-file-version", "=", "2", "tri.obj"}, dir.path,
                                               {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(fs::exists("/usr/bin/tovrmlx3d")) << "view3dscene is needed (scripts/install-deps.sh)";
  const Run_Result read = vx_test_support::Run_Program("/usr/bin/tovrmlx3d", {"tri.wrl"}, dir.path);
  ASSERT_EQ(read.status, 0) << read.err;
  const auto lights = nodes(read.out, "PointLight");
  ASSERT_EQ(lights.size(), 1u) << read.out;
  EXPECT_EQ(node_field(lights[0], "intensity", 1.0), 0.0) << lights[0];
  EXPECT_EQ(node_field(lights[0], "ambientIntensity", 0.0), 1.0) << lights[0];
  EXPECT_TRUE(nodes(read.out, "DirectionalLight").empty());
  EXPECT_TRUE(nodes(read.out, "SpotLight").empty());
}

}  // namespace
