// A null whose matrix is not position x rotation x scale, through the real
// vx program: the LightWave scene, read as LightWave places its items
// (lw_scene_box.py, osgconv reading the objects), puts the box where the
// scene has it, also below nulls inside each other that shear and mirror;
// a key-framed one is named in one warning and its box still lands in
// place at frame 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"
#include "translator/frontend/export_toolkit_seams.h"

namespace {

using exporter_test::expect_box;
using exporter_test::kShearedBox;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

class LwShearedParent : public exporter_test::Exporter_Vx_Test {
 protected:
  std::vector<double> scene_box(const std::string& scene) {
    const Run_Result r = exporter_test::run_tool("/usr/bin/python3", {LW_SCENE_BOX, scene}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    return exporter_test::box_numbers(r.out);
  }
};

TEST_F(LwShearedParent, TheBoxLandsWhereTheSceneHasIt) {
  Write_File(dir / "shear.scr", exporter_test::sheared_holder_script());
  Write_File(dir / "nest.scr", exporter_test::nested_shear_script());
  Run_Result r = vx({"-i=lm_scr", "-o=lw", "-od=out", "shear.scr"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  expect_box(scene_box("out/shear.lws"), kShearedBox, "still");
  // Nulls inside each other that shear and mirror: where the OBJ written
  // from the same scene has the boxes.
  for (const char* format : {"-o=wave", "-o=lw"}) {
    r = vx({"-i=lm_scr", format, "-od=nest", "nest.scr"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  expect_box(scene_box("nest/nest.lws"), exporter_test::obj_box(vx_test_support::Read_File(dir / "nest/nest.obj")),
             "nested");
}

TEST_F(LwShearedParent, AKeyFramedShearedNullIsNamedOnceAndFoldedBelow) {
  exporter_test::define_keyed_sheared_holder();
  ASSERT_EQ(Export_Write_BDF_File(file("keyed.bdf").c_str()), 0);
  const Run_Result r = vx({"-o=lw", "-out-lw-enable-animation-data=on", "-od=out", "keyed.bdf"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(exporter_test::occurrences(r.out + r.err, "'holder' is key-framed"), 1) << r.out << r.err;
  expect_box(scene_box("out/keyed.lws"), kShearedBox, "frame 0");
}

}  // namespace
