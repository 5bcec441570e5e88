// A null whose matrix is not position x rotation x scale, through the real
// vx program and read back by assimp: its box lands where the scene has
// it, with the hierarchy written and without, also below nulls inside each
// other that shear and mirror; a key-framed one is named in one warning
// and its box still lands in place at frame 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"
#include "translator/frontend/export_toolkit_seams.h"

namespace {

using exporter_test::expect_box;
using exporter_test::kShearedBox;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

class TdsShearedParent : public exporter_test::Exporter_Vx_Test {
 protected:
  // The box of a 3D Studio file's points as assimp places them.
  std::vector<double> assimp_box(const std::string& file) {
    const std::string obj = file + ".obj";
    const Run_Result r = exporter_test::run_tool("/usr/bin/assimp", {"export", file, obj}, dir.path);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return exporter_test::obj_box(Read_File(dir / obj));
  }
};

TEST_F(TdsShearedParent, AssimpFindsTheBoxWhereTheSceneHasIt) {
  Write_File(dir / "shear.scr", exporter_test::sheared_holder_script());
  Write_File(dir / "nest.scr", exporter_test::nested_shear_script());
  // Where the nested boxes are: the OBJ written from the same scene.
  Run_Result r = vx({"-i=lm_scr", "-o=wave", "-od=obj", "nest.scr"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<double> nested = exporter_test::obj_box(Read_File(dir / "obj/nest.obj"));
  struct Case {
    const char* scene;
    const char* folder;
    std::vector<std::string> options;
    std::vector<double> box;
  };
  const std::vector<double> single(std::begin(kShearedBox), std::end(kShearedBox));
  for (const Case& c : {Case{"shear", "tree", {}, single}, Case{"shear", "flat", {"-out-3ds-enable-hierarchy=off"}, single},
                        Case{"nest", "tree", {}, nested}, Case{"nest", "flat", {"-out-3ds-enable-hierarchy=off"}, nested}}) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(),
                     {"-i=lm_scr", "-o=3ds", std::string("-od=") + c.folder, std::string(c.scene) + ".scr"});
    r = vx(arguments);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expect_box(assimp_box(std::string(c.folder) + "/" + c.scene + ".3ds"), c.box, std::string(c.scene) + " " + c.folder);
  }
}

TEST_F(TdsShearedParent, AKeyFramedShearedNullIsNamedOnceAndFoldedBelow) {
  exporter_test::define_keyed_sheared_holder();
  ASSERT_EQ(Export_Write_BDF_File(file("keyed.bdf").c_str()), 0);
  const Run_Result r = vx({"-o=3ds", "-od=out", "keyed.bdf"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(exporter_test::occurrences(r.out + r.err, "'holder' is key-framed"), 1) << r.out << r.err;
  expect_box(assimp_box("out/keyed.3ds"), kShearedBox, "frame 0");
}

}  // namespace
