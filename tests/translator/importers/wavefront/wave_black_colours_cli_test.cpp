// Black Ka and Ks of an OBJ material stay black in the formats that write
// a coefficient alone, through the real vx program: a LightWave surface's
// specular level and RenderWare's Surface line (no Debian reader shows
// either), and VRML 2.0's ambientIntensity, which osgconv reads into the
// material's ambient colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace wave_black_colours_test {
namespace {

using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

// Two groups: red with a black Ka and Ks and a map, green with a grey Ks.
constexpr char kScene[] =
    "mtllib scene.mtl\n"
    "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 1\nv 2 0 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "g front\nusemtl red\nf 1/1 2/2 3/3 4/4\n"
    "g floor\nusemtl green\nf 1 5 6 2\n";
constexpr char kSceneMtl[] =
    "newmtl red\nKa 0 0 0\nKd 1 0 0\nKs 0 0 0\nmap_Kd tex.jpg\n"
    "newmtl green\nKd 0 1 0\nKs 0.3 0.3 0.3\n";

std::uint32_t be(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(s[at + std::size_t(i)]);
  return v;
}

// LWOB surface sub-chunks holding a level from 0 to 256.
constexpr char kSpecularLevel[] = "SPEC";
constexpr char kDiffuseLevel[] = "DIFF";

// The U2 value of a sub-chunk of the named surface of an LWOB file, or -1.
long lwob_surface_level(const std::string& lwo, const std::string& surface, const char* id) {
  if (lwo.size() < 12 || lwo.compare(0, 4, "FORM") != 0 || lwo.compare(8, 4, "LWOB") != 0) return -1;
  for (std::size_t at = 12; at + 8 <= lwo.size();) {
    const std::size_t length = be(lwo, at + 4, 4), body = at + 8;
    if (body + length > lwo.size()) return -1;
    if (lwo.compare(at, 4, "SURF") == 0 && lwo.compare(body, surface.size() + 1, surface.c_str(), surface.size() + 1) == 0) {
      std::size_t p = body + ((surface.size() + 2) & ~std::size_t(1));
      while (p + 6 <= body + length) {
        const std::size_t sub = be(lwo, p + 4, 2);
        if (lwo.compare(p, 4, id) == 0 && sub == 2) return long(be(lwo, p + 6, 2));
        p += 6 + sub + (sub & 1);
      }
    }
    at = body + length + (length & 1);
  }
  return -1;
}

// The line after "# Material name 'NAME'" that begins with `key`.
std::string rwx_material_line(const std::string& rwx, const std::string& name, const std::string& key) {
  std::size_t at = rwx.find("# Material name '" + name + "'");
  if (at == std::string::npos) return "(no material)";
  std::istringstream in(rwx.substr(at));
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of("\t ");
    if (start != std::string::npos && line.compare(start, key.size(), key) == 0) return line.substr(start);
  }
  return "(none)";
}

// The line beginning with `key` of the MTL material that holds the line
// `kd`, blanks before them ignored.
std::string mtl_line(const std::string& mtl, const std::string& kd, const std::string& key) {
  std::istringstream in(mtl);
  std::string line, wanted = "(none)";
  bool holds_kd = false;
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of("\t ");
    const std::string text = start == std::string::npos ? "" : line.substr(start);
    if (text.rfind("newmtl", 0) == 0) {
      if (holds_kd) return wanted;
      wanted = "(none)";
    }
    if (text == kd) holds_kd = true;
    if (text.rfind(key + " ", 0) == 0) wanted = text;
  }
  return holds_kd ? wanted : "(no material)";
}

class WaveBlackColours : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    Write_File(dir / "scene.obj", kScene);
    Write_File(dir / "scene.mtl", kSceneMtl);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(WaveBlackColours, BlackAmbientAndSpecularStayBlackWhereOnlyTheCoefficientIsWritten) {
  Run_Result r = vx({"-o=lw", "-od=lw", "scene.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string front = Read_File(dir / "lw" / "front.lwo"), floor = Read_File(dir / "lw" / "floor.lwo");
  EXPECT_EQ(lwob_surface_level(front, "red", kSpecularLevel), 0);
  EXPECT_EQ(lwob_surface_level(floor, "green", kSpecularLevel), 76);  // 0.3 of 256
  EXPECT_EQ(lwob_surface_level(front, "red", kDiffuseLevel), 256);

  r = vx({"-o=rw", "scene.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rwx = Read_File(dir / "scene.rwx");
  // Surface: ambient, diffuse and specular coefficients.
  EXPECT_EQ(rwx_material_line(rwx, "red", "Surface"), "Surface 0.000000 1.000000 0.000000") << rwx;
  EXPECT_EQ(rwx_material_line(rwx, "green", "Surface"), "Surface 0.300000 1.000000 0.300000") << rwx;

  r = vx({"-o=vrml", "-out-vrml-file-version", "=", "2", "scene.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Run_Result osg = vx_test_support::Run_Program("/usr/bin/osgconv", {"scene.wrl", "back.obj"}, dir.path);
  ASSERT_TRUE(fs::exists(dir / "back.mtl")) << osg.out << osg.err;
  const std::string mtl = Read_File(dir / "back.mtl");
  EXPECT_EQ(mtl_line(mtl, "Kd 1 0 0 1", "Ka"), "Ka 0 0 0 1") << mtl;
  EXPECT_EQ(mtl_line(mtl, "Kd 1 0 0 1", "Ks"), "Ks 0 0 0 1") << mtl;
  EXPECT_EQ(mtl_line(mtl, "Kd 0 1 0 1", "Ks"), "Ks 0.3 0.3 0.3 1") << mtl;
}

}  // namespace
}  // namespace wave_black_colours_test
