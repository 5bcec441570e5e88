// Softimage model files made from Debian's writers, through the real vx
// program: an OBJ written by assimp and an STL written by admesh become
// binary and ASCII ".hrc" files (tests/fixtures/softimage; an ASCII one
// also behind a byte-order mark), and what vx makes of them has assimp's
// faces and box, or admesh's facets and size.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbdk/dk_material.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_model_file.h"
#include "tests/support/run_together.h"
#include "tests/support/utf16_text.h"
#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_line;
using exporter_test::listed_number;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

const char kBox[] =
    "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 3\nv 2 0 3\nv 2 1 3\nv 0 1 3\nv 5 5 5\nv 6 5 5\nv 6 6 5\n"
    "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 4 8 5 1\nf 9 10 11\n";

// The three extents admesh lists ("Min X = a, Max X = b" ...), sorted: the
// STL writer turns the scene's y-up axes to z-up.
std::vector<double> sizes(const std::string& listing) {
  std::vector<double> out;
  for (const char* axis : {"X", "Y", "Z"}) {
    const std::string min = std::string("Min ") + axis + " =", max = std::string("Max ") + axis + " =";
    const std::size_t a = listing.find(min), b = listing.find(max);
    if (a == std::string::npos || b == std::string::npos) return {};
    out.push_back(std::stod(listing.substr(b + max.size())) - std::stod(listing.substr(a + min.size())));
  }
  std::sort(out.begin(), out.end());
  return out;
}

class Soft_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    Write_File(dir / "box.obj", kBox);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result run(const std::string& program, const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Program(program, arguments, dir.path);
  }
  // The binary ".hrc" of `input` by the fixture script, and its ASCII copy
  // ("<stem>_text.hrc") written by the kit.
  void make_hrc(const std::string& input, const std::string& stem) {
    const Run_Result made = run("/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/softimage/make_softimage_mesh.py",
                                                     input, stem + ".hrc"});
    ASSERT_EQ(made.status, 0) << made.err;
    DK_Model* model = DK_modelReadFile((dir / (stem + ".hrc")).c_str());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(DK_modelWriteFile((dir / (stem + "_text.hrc")).c_str(), model, 0), 1);
    DK_modelDispose(&model);
    ASSERT_EQ(Read_File(dir / (stem + "_text.hrc")).rfind("HRCH", 0), 0u);
  }
  std::string Read_File(const fs::path& p) { return vx_test_support::Read_File(p); }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(Soft_Program, AssimpObjAsHrcKeepsFacesAndBox) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  const Run_Result exported = run("/usr/bin/assimp", {"export", "box.obj", "a.obj"});
  ASSERT_EQ(exported.status, 0) << exported.out << exported.err;
  const Run_Result in = run("/usr/bin/assimp", {"info", "a.obj"});
  ASSERT_EQ(in.status, 0);
  make_hrc("a.obj", "a");
  // The ASCII form also after a UTF-8 byte-order mark.
  Write_File(dir / "a_marked.hrc", "\xEF\xBB\xBF" + Read_File(dir / "a_text.hrc"));
  for (const char* file : {"a.hrc", "a_text.hrc", "a_marked.hrc"}) {
    SCOPED_TRACE(file);
    const Run_Result r = vx({"-o=wave", "-od=out", file});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string obj = "out/" + fs::path(file).stem().string() + ".obj";
    const Run_Result out = run("/usr/bin/assimp", {"info", obj});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(listed_number(out.out, "Faces:"), listed_number(in.out, "Faces:")) << out.out << in.out;
    EXPECT_EQ(listed_line(out.out, "Minimum point"), listed_line(in.out, "Minimum point"));
    EXPECT_EQ(listed_line(out.out, "Maximum point"), listed_line(in.out, "Maximum point"));
  }
}

// Text the reader cannot take refuses the file by name: saved as UTF-16
// (with its byte-order mark or without one), or holding a number the scene
// cannot hold.
TEST_F(Soft_Program, TextItCannotTakeIsRefusedByName) {
  make_hrc("box.obj", "b");
  const std::string text = Read_File(dir / "b_text.hrc");
  std::vector<std::string> arguments{"-o=wave", "-od=out"};
  for (const vx_test::UTF16_Form& form : vx_test::kUTF16_Forms) {
    Write_File(dir / ("u_" + std::string(form.name) + ".hrc"), vx_test::UTF16(text, form));
    arguments.push_back("u_" + std::string(form.name) + ".hrc");
  }
  std::string huge = text;
  const std::size_t at = huge.find("position") + std::string("position").size();
  ASSERT_NE(at, std::string::npos) << text;
  huge.insert(at, "  1e39");
  Write_File(dir / "n.hrc", huge);
  arguments.push_back("n.hrc");
  const Run_Result r = vx(arguments);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::string printed = r.out + r.err;
  for (const vx_test::UTF16_Form& form : vx_test::kUTF16_Forms)
    EXPECT_NE(printed.find("u_" + std::string(form.name) +
                           ".hrc' failed: it is UTF-16 text, which is not read (save it as UTF-8 or ASCII)."),
              std::string::npos)
        << printed;
  EXPECT_NE(printed.find("n.hrc' failed: it holds the number '1e39', which is not finite"), std::string::npos)
      << printed;
  EXPECT_FALSE(fs::exists(dir / "out")) << printed;
}

TEST_F(Soft_Program, AdmeshStlAsHrcKeepsFacetsAndSize) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  ASSERT_EQ(run("/usr/bin/assimp", {"export", "box.obj", "t.stl"}).status, 0);
  ASSERT_EQ(run("/usr/bin/admesh", {"-b", "s.stl", "t.stl"}).status, 0);
  const Run_Result in = run("/usr/bin/admesh", {"s.stl"});
  ASSERT_EQ(in.status, 0) << in.out << in.err;
  ASSERT_EQ(sizes(in.out).size(), 3u) << in.out;
  make_hrc("s.stl", "s");
  for (const char* file : {"s.hrc", "s_text.hrc"}) {
    SCOPED_TRACE(file);
    const Run_Result r = vx({"-o=stl", "-od=out", file});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Run_Result out = run("/usr/bin/admesh", {"out/" + fs::path(file).stem().string() + ".stl"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(listed_line(out.out, "Number of facets"), listed_line(in.out, "Number of facets")) << out.out;
    EXPECT_EQ(sizes(out.out), sizes(in.out)) << out.out << in.out;
  }
}

// A material with a wood texture over a closed bicubic patch and a trimmed
// bicubic NURBS surface: assimp reads both tessellated meshes from vx's
// OBJ, the material with its texture under the name the import gave the
// picture, and the surface's box (a clamped surface runs through its
// corner points, z = +-2.25, and stays within its control points).
TEST_F(Soft_Program, PatchAndTrimmedNurbsReachAssimpWithTheirMaterial) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  const Run_Result made = run("/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/softimage/make_softimage_mesh.py",
                                                   "--surfaces", "s.hrc"});
  ASSERT_EQ(made.status, 0) << made.err;
  const Run_Result r = vx({"-o=wave", "-od=out", "-in-soft-print-stats=on", "s.hrc"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(listed_number(r.out, "Number of NURB trim curves parsed ="), 2) << r.out;
  EXPECT_EQ((r.out + r.err).find("drawn untrimmed"), std::string::npos) << r.out << r.err;
  const Run_Result info = run("/usr/bin/assimp", {"info", "out/s.obj", "--verbose"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(listed_number(info.out, "Meshes:"), 2) << info.out;
  EXPECT_NE(info.out.find("(hill): ["), std::string::npos);
  EXPECT_NE(info.out.find("(lid): ["), std::string::npos);
  EXPECT_NE(info.out.find("'oak'"), std::string::npos);
  EXPECT_NE(info.out.find("'wood.pic'"), std::string::npos);
  const std::string low = listed_line(info.out, "Minimum point"), high = listed_line(info.out, "Maximum point");
  EXPECT_NE(low.find("-2.250000)"), std::string::npos) << low;
  EXPECT_NE(high.find(" 2.250000)"), std::string::npos) << high;
}

// Random triangles under a texture placed by a planar, cylindrical or
// spherical support (turned and scaled): numpy recomputes every corner's
// coordinates from the support's geometry and compares them with the
// OBJ vx writes.
TEST_F(Soft_Program, ProjectedCoordinatesAgreeWithNumpy) {
  const struct {
    int method;
    float rotation[3], scale[3];
  } cases[] = {
      {1, {0, 0, 0.3f}, {0.5f, 1, 1}},
      {2, {0.2f, 0, 0}, {1, 1, 2}},
      {5, {0.2f, 0.4f, 0}, {1, 1, 1}},
      {6, {0, 0.7f, 0}, {1, 2, 1}},
  };
  std::mt19937 random(8181);
  std::uniform_real_distribution<float> coordinate(-2.0f, 3.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    DK_Model* root = DK_modelAllocate();
    root->name = strdup("root");
    DK_Model* m = DK_modelAllocate();
    m->name = strdup("cloud");
    m->type = DK_MODEL_MESH;
    DK_Mesh* mesh = DK_meshAllocate();
    constexpr int kTriangles = 60;
    mesh->nbVertices = 3 * kTriangles;
    mesh->vertices = DK_vertexAllocate(mesh->nbVertices);
    for (int i = 0; i < mesh->nbVertices; ++i)
      for (float& x : mesh->vertices[i].position) x = coordinate(random);
    mesh->nbPolygons = kTriangles;
    mesh->polygons = DK_polygonAllocate(kTriangles);
    for (int t = 0; t < kTriangles; ++t) DK_polygonInitializeVertex(&mesh->polygons[t], 3, 3 * t, 3 * t + 1, 3 * t + 2);
    mesh->discontinuity = 60.0f;
    m->definition = mesh;
    DK_Material* material = DK_materialAllocate();
    material->name = strdup("paint");
    material->type = 3;
    DK_Texture* texture = DK_textureAllocate();
    texture->name = strdup("map.tif");
    texture->glbname = strdup("map");
    texture->method = c.method;
    texture->diffuse = 1.0f;
    for (int i = 0; i < 3; ++i) texture->txtsup_rot[i] = c.rotation[i], texture->txtsup_scal[i] = c.scale[i];
    material->textures = texture;
    m->materials = material;
    m->nbMaterials = 1;
    ASSERT_EQ(DK_modelCreateParentship(root, m), 1);
    ASSERT_EQ(DK_modelWriteFile((dir / "p.hrc").c_str(), root, 1), 1);
    DK_modelDispose(&root);
    const Run_Result r = vx({"-o=wave", "-od=out", "p.hrc"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> arguments = {std::string(VX_FIXTURES_DIR) + "/softimage/check_projection.py",
                                          "out/p.obj", std::to_string(c.method)};
    for (float x : c.rotation) arguments.push_back(std::to_string(x));
    for (float x : c.scale) arguments.push_back(std::to_string(x));
    const Run_Result check = run("/usr/bin/python3", arguments);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    fs::remove_all(dir / "out");
  }
}

TEST_F(Soft_Program, DetectsHrcAndNeedsTheFormatForScenes) {
  make_hrc("box.obj", "b");
  const Run_Result r = vx({"-o=wave", "-od=out", "b.hrc"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(dir / "out/b.obj"));
  Write_File(dir / "x.dsc", "SCENE\n");
  const Run_Result scene = vx({"-i=soft", "-o=wave", "-od=out", "x.dsc"});
  EXPECT_NE(scene.status, 0);
  EXPECT_FALSE(fs::exists(dir / "out/x.obj"));
}

// A model file shortened while vx reads it (in place, from its mapping) is
// a failed input with a message and status 1, never a bus error. The file
// is cut as soon as vx has it mapped, while it is still being read.
TEST_F(Soft_Program, AFileShortenedWhileReadFailsWithAMessage) {
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(150));
  ASSERT_EQ(vx({"-o", "soft", "grid.obj"}).status, 0);
  const fs::path model = fs::canonical(dir / "grid.hrc");
  ASSERT_GT(fs::file_size(model), std::uintmax_t{1} << 20);
  const std::string err_path = (dir / "vx.err").string();
  const int pid = vx_test_support::Start_Vx({"-o", "stl", "-i", "soft", "grid.hrc"}, dir.path,
                                            {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()}, err_path);
  ASSERT_GT(pid, 0);
  bool cut = false;
  int status = 0;
  while (!cut && ::waitpid(pid, &status, WNOHANG) == 0) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream listed;
    listed << maps.rdbuf();
    if (listed.str().find(model.string()) == std::string::npos) continue;
    fs::resize_file(model, 100);
    cut = true;
  }
  if (cut) ::waitpid(pid, &status, 0);
  ASSERT_TRUE(cut) << "vx ended before the file was mapped";
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_NE(Read_File(err_path).find("'" + model.string() + "' failed: it changed while it was read."),
            std::string::npos)
      << Read_File(err_path);
  EXPECT_FALSE(fs::exists(dir / "grid.stl"));
}

// A model file cut short, binary or ASCII, is a failed input with a
// message and status 1: none of its model is taken, and the old output
// stays as it was. A binary one is said cut where it ends: inside its
// header, its prototype (before its hierarchy), or its hierarchy, to its
// last bytes. The cuts run together.
TEST_F(Soft_Program, AFileCutShortFailsWithAMessage) {
  make_hrc("box.obj", "b");
  const std::string binary = Read_File(dir / "b.hrc"), text = Read_File(dir / "b_text.hrc");
  const struct {
    std::string content;
    std::string said;
  } cases[] = {
      {text.substr(0, text.size() * 6 / 10), "' failed: it ends before the data it declares."},
      {binary.substr(0, 40), "' is cut short: it ends at byte 40, inside its header;"},
      {binary.substr(0, 84), "' is cut short: it ends at byte 84, inside its header;"},
      {binary.substr(0, 300), "' is cut short: it ends at byte 300, inside its prototype, before its hierarchy;"},
      {binary.substr(0, 700), "' is cut short: it ends at byte 700, inside its prototype, before its hierarchy;"},
      {binary.substr(0, binary.size() * 6 / 10), "inside its hierarchy;"},
      {binary.substr(0, binary.size() - 7), "inside its hierarchy;"},
      {binary.substr(0, binary.size() - 1), "inside its hierarchy;"},
  };
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    names.push_back("cut" + std::to_string(i));
    Write_File(dir / (names.back() + ".hrc"), cases[i].content);
    Write_File(dir / (names.back() + ".stl"), "old output\n");
  }
  const std::vector<Run_Result> results = vx_test::Run_Together(std::size(cases), [&](std::size_t i) {
    return vx({"-o=stl", "-of=" + names[i] + ".stl", names[i] + ".hrc"});
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(names[i]);
    const Run_Result& r = results[i];
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(names[i] + ".hrc'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(cases[i].said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot open"), std::string::npos) << r.err;
    EXPECT_EQ(Read_File(dir / (names[i] + ".stl")), "old output\n");
  }
}

}  // namespace
