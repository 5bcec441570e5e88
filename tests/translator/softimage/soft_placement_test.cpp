// Where the ".hrc" the real vx program writes puts each point, read back by
// vx's own importer (which gathers a model's scaling along its own axes, as
// Softimage does) and by the kit's reader: what a model cannot hold (a
// shear, a parent's uneven scale under a turned child, a mirror) is folded
// into its points, so that the box stays where the scene has it over three
// trips from ".hrc" to ".hrc"; and every vertex keeps a float's precision
// of its own value, however far the others lie.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/softimage/soft_model_world.h"

namespace {

using exporter_test::expect_box;
using exporter_test::obj_box;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

const char kCube[] = "define object cube {\n  box (centervertex = (0.5, 0.5, 0.5), length = 1, width = 1, height = 1);\n}\n";

// A null scaled (1, 3, 1) holding a cube turned 45 degrees about z: the
// cube lies at x [-0.707, 0.707], y [0, 4.243], z [0, 1].
std::string turned_under_stretch() {
  return std::string(kCube) +
         "nullnode (instance = g1);\nattach (childinstance = g1);\n"
         "matrix (instance = g1, ((1, 0, 0), (0, 3, 0), (0, 0, 1), (0, 0, 0)));\n"
         "add instance (b, cube);\nattach (childinstance = b, parentinstance = g1);\n"
         "matrix (instance = b, ((0.70710678, 0.70710678, 0), (-0.70710678, 0.70710678, 0), (0, 0, 1), (0, 0, 0)));\n";
}

// Four levels of uneven scales, turns and moves, with a cube at the
// bottom and one two levels up.
std::string four_levels() {
  return std::string(kCube) +
         "nullnode (instance = a);\nattach (childinstance = a);\n"
         "matrix (instance = a, ((1.5, 0, 0), (0, 1, 0), (0, 0, 0.8), (1, 0, 0)));\n"
         "nullnode (instance = b);\nattach (childinstance = b, parentinstance = a);\n"
         "matrix (instance = b, ((0.8660254, 0.5, 0), (-1, 1.7320508, 0), (0, 0, 1), (0, 1, 0)));\n"
         "nullnode (instance = c);\nattach (childinstance = c, parentinstance = b);\n"
         "matrix (instance = c, ((1, 0, 0), (0, 0.6, 0.8), (0, -1.6, 1.2), (0.5, 0, 1)));\n"
         "add instance (d, cube);\nattach (childinstance = d, parentinstance = c);\n"
         "matrix (instance = d, ((0.7071068, 0, 0.7071068), (0, 2.5, 0), (-0.7071068, 0, 0.7071068), (0, 0.5, 0)));\n"
         "add instance (e, cube);\nattach (childinstance = e, parentinstance = b);\n"
         "translate (instance = e, (2, 0, 0));\n";
}

class Soft_Placement : public exporter_test::Vx_Folder_Test {};

TEST_F(Soft_Placement, WhatAModelCannotHoldIsFoldedAndThreeTripsKeepTheBox) {
  struct Scene {
    const char* name;
    std::string script;
    int trips;
  };
  const Scene scenes[] = {
      {"turned", turned_under_stretch(), 1},
      {"nested", exporter_test::nested_shear_script(), 1},
      {"four", four_levels(), 3},
  };
  // One vx run a step, the scenes its inputs: where the scene has them
  // (OBJ), the first trip from the scene, then two more from ".hrc" to
  // ".hrc" for the four levels, and every last ".hrc" read back.
  const auto run = [&](std::vector<std::string> arguments, const std::vector<std::string>& inputs) {
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const Run_Result r = vx(arguments);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  };
  std::vector<std::string> scripts;
  for (const Scene& s : scenes) {
    Write_File(dir / (std::string(s.name) + ".scr"), s.script);
    scripts.push_back(std::string(s.name) + ".scr");
  }
  run({"-i=lm_scr", "-o=wave", "-od=obj"}, scripts);
  run({"-i=lm_scr", "-o=soft", "-od=t1"}, scripts);
  run({"-i=soft", "-o=soft", "-od=t2"}, {"t1/four.hrc"});
  run({"-i=soft", "-o=soft", "-od=t3"}, {"t2/four.hrc"});
  run({"-i=soft", "-o=wave", "-od=back"}, {"t1/turned.hrc", "t1/nested.hrc", "t3/four.hrc"});
  if (HasFatalFailure()) return;
  int compared = 0;
  for (const Scene& s : scenes) {
    const std::string name = s.name;
    const std::vector<double> where = obj_box(Read_File(dir / "obj" / (name + ".obj")));
    if (name == "turned") expect_box(where, std::vector<double>{-0.7071068, 0.7071068, 0, 4.2426407, 0, 1}, name);
    expect_box(obj_box(Read_File(dir / "back" / (name + ".obj"))), where,
               name + " after " + std::to_string(s.trips) + " trips");
    ++compared;
  }
  EXPECT_EQ(compared, 3);
}

// Each vertex of a model file, as the kit reads it, in the world.
std::vector<LdVector> world_vertices(const std::string& hrc) {
  std::vector<LdVector> out;
  DK_Model* root = DK_modelReadFile(hrc.c_str());
  EXPECT_NE(root, nullptr) << hrc;
  for (DK_Model* m = root; m; m = DK_modelNextNode(m)) {
    if (m->type != DK_MODEL_MESH || !m->definition) continue;
    const auto* mesh = static_cast<const DK_Mesh*>(m->definition);
    const LdMatrix w = soft_test::world_of(m);
    for (int i = 0; i < mesh->nbVertices; ++i) {
      const float* p = mesh->vertices[i].position;
      LdVector v{};
      for (int k = 0; k < 3; ++k)
        (&v.x)[k] = p[0] * w.m[0][k] + p[1] * w.m[1][k] + p[2] * w.m[2][k] + w.m[3][k];
      out.push_back(v);
    }
  }
  if (root) DK_modelDispose(&root);
  return out;
}

TEST_F(Soft_Placement, EachVertexKeepsAFloatsPrecisionOfItsOwnValue) {
  // A tetrahedron with one more vertex far away, and coordinates from
  // 1e-5 to 3e10: each comes back as the float of its own value.
  const std::vector<std::vector<LdVector>> meshes = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1e8f, 0, 0}},
      {{1.2345e-5f, 2.5e-5f, 3.75e-5f}, {3e10f, 1.5e-5f, 2e-5f}, {2.25e-5f, 1e-5f, 3e10f}, {1.5e-5f, 3e10f, 1e-5f},
       {7.125e-5f, 4e-5f, 5.5e-5f}},
  };
  int checked = 0;
  for (std::size_t n = 0; n < meshes.size(); ++n) {
    const std::string name = "m" + std::to_string(n);
    std::ostringstream obj;
    obj.precision(9);
    for (const LdVector& v : meshes[n]) obj << "v " << v.x << " " << v.y << " " << v.z << "\n";
    obj << "f 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\nf 1 5 3\n";
    Write_File(dir / (name + ".obj"), obj.str());
    const Run_Result r = vx({"-o=soft", name + ".obj"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<LdVector> got = world_vertices((dir / (name + ".hrc")).string());
    ASSERT_EQ(got.size(), meshes[n].size()) << name;
    for (std::size_t i = 0; i < got.size(); ++i)
      for (int k = 0; k < 3; ++k) {
        const float want = (&meshes[n][i].x)[k];
        EXPECT_NEAR((&got[i].x)[k], want, std::fabs(want) * 1e-6) << name << " vertex " << i << " axis " << k;
        ++checked;
      }
  }
  EXPECT_EQ(checked, 30);
  // Through vx both ways: the tetrahedron keeps (1, 0, 0) beside (1e8, 0, 0).
  const Run_Result back = vx({"-i=soft", "-o=wave", "-od=back", "m0.hrc"});
  ASSERT_EQ(back.status, 0) << back.out << back.err;
  std::istringstream lines(Read_File(dir / "back/m0.obj"));
  int ones = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream v(line);
    std::string tag;
    double x = 0, y = 0, z = 0;
    if (v >> tag >> x >> y >> z && tag == "v" && x == 1 && y == 0 && z == 0) ++ones;
  }
  EXPECT_EQ(ones, 1);
}

}  // namespace
