// Parametric primitives written as Wavefront OBJ and read back by Debian's
// assimp: the unit sphere's box and the faces of a capped cylinder.
#include <gtest/gtest.h>

#include <string>

#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"

namespace {

using exporter_test::listed_number;

// Each shape is defined as an object, instanced, exported to the fixture's directory and then
// judged by the text "assimp info" prints, so the checks depend on that tool's wording as well as
// on the geometry.
class WavePrimitives : public exporter_test::Exporter_Test {
 protected:
  // The tool runs inside dir.path, so a bare file name is enough. A failed run is recorded but its
  // output is still returned.
  std::string assimp_info(const std::string& name) {
    auto r = exporter_test::run_tool("/usr/bin/assimp", {"info", name}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    return r.out;
  }
};

TEST_F(WavePrimitives, UnitSphereAndCappedCylinder) {
  ASSERT_EQ(Lx_Object_Define("ball", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Primitive(Lt_SPHERE, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  exporter_test::add_instance("ball", "ball");
  ASSERT_EQ(exporter_test::run_exporter(LX_Export_Wavefront_File, file("ball.obj"), {}), 0);
  std::string out = assimp_info("ball.obj");
  // The match is on text to six decimals: a corner at -0.999999 would fail.
  EXPECT_NE(out.find("Minimum point      (-1.000000 -1.000000 -1.000000)"), std::string::npos) << out;
  EXPECT_NE(out.find("Maximum point      (1.000000 1.000000 1.000000)"), std::string::npos) << out;

  // Only the instance is removed, to keep the ball's faces out of the cylinder's count.
  ASSERT_EQ(Lx_Remove(Lt_INSTANCE, "ball", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Object_Define("cyl", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Primitive(Lt_CYLINDER, Lt_CAPPED, Lt_ENABLED, Lt_ON, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  exporter_test::add_instance("cyl", "cyl");
  ASSERT_EQ(exporter_test::run_exporter(LX_Export_Wavefront_File, file("cyl.obj"), {}), 0);
  out = assimp_info("cyl.obj");
  EXPECT_EQ(listed_number(out, "Faces:"), 96) << out;
}

}  // namespace
