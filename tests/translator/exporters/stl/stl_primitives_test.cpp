// Parametric primitives written as STL and read back by Debian's admesh: a
// box and a capped cylinder come out as closed solids with their volume and
// size, and no facet that admesh has to turn round.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"
#include "translator/exporters/stl/stl_export.h"

namespace {

using exporter_test::listed_number;

class StlPrimitives : public exporter_test::Exporter_Test {
 protected:
  std::string admesh(const std::string& name) {
    auto r = exporter_test::run_tool("/usr/bin/admesh", {name}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  int export_binary(const std::string& name) {
    return exporter_test::run_exporter(LX_Export_STL_SLP_File, file(name),
                                       {{"output_stl_file", 1}, {"binary_output", 1}});
  }
};

// "Label : value" of admesh's listing, as a floating value.
double listed_value(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return NAN;
  std::size_t p = text.find_first_of("-0123456789", at + label.size());
  return p == std::string::npos ? NAN : std::stod(text.substr(p));
}

TEST_F(StlPrimitives, BoxIsOneClosedPartOfVolumeEight) {
  const LdFloat w = 2, h = 1, d = 4;
  const LdVector c{1, 2, 3};
  ASSERT_EQ(Lx_Object_Define("box", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Primitive(Lt_BOX, Lt_WIDTH, &w, Lt_CMDSEP, Lt_HEIGHT, &h, Lt_CMDSEP, Lt_LENGTH, &d, Lt_CMDSEP,
                         Lt_CENTERVERTEX, &c, Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  exporter_test::add_instance("box", "box");
  ASSERT_EQ(export_binary("box.stl"), 0);
  const std::string out = admesh("box.stl");
  EXPECT_EQ(listed_number(out, "Number of facets                 :"), 12) << out;
  EXPECT_EQ(listed_number(out, "Number of parts"), 1) << out;
  EXPECT_EQ(listed_number(out, "Total disconnected facets"), 0) << out;
  EXPECT_EQ(listed_number(out, "Facets reversed"), 0) << out;
  EXPECT_EQ(listed_number(out, "Backwards edges"), 0) << out;
  EXPECT_NEAR(listed_value(out, "Volume"), 8.0, 1e-4) << out;
  // STL is written Z up: (x, y, z) goes out as (x, -z, y).
  EXPECT_NEAR(listed_value(out, "Min X ="), 0.0, 1e-5);
  EXPECT_NEAR(listed_value(out, "Max X ="), 2.0, 1e-5);
  EXPECT_NEAR(listed_value(out, "Min Y ="), -5.0, 1e-5);
  EXPECT_NEAR(listed_value(out, "Max Y ="), -1.0, 1e-5);
  EXPECT_NEAR(listed_value(out, "Min Z ="), 1.5, 1e-5);
  EXPECT_NEAR(listed_value(out, "Max Z ="), 2.5, 1e-5);
}

TEST_F(StlPrimitives, CappedCylinderIsAClosedPrism) {
  ASSERT_EQ(Lx_Object_Define("cyl", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Primitive(Lt_CYLINDER, Lt_CAPPED, Lt_ENABLED, Lt_ON, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  exporter_test::add_instance("cyl", "cyl");
  ASSERT_EQ(export_binary("cyl.stl"), 0);
  const std::string out = admesh("cyl.stl");
  EXPECT_EQ(listed_number(out, "Number of facets                 :"), 96) << out;
  EXPECT_EQ(listed_number(out, "Number of parts"), 1) << out;
  EXPECT_EQ(listed_number(out, "Total disconnected facets"), 0) << out;
  EXPECT_EQ(listed_number(out, "Facets reversed"), 0) << out;
  // A 24-sided prism of radius 1 and height 1.
  EXPECT_NEAR(listed_value(out, "Volume"), 12.0 * std::sin(3.14159265358979 / 12.0), 1e-3) << out;
}

}  // namespace
