// Parametric primitives written as STL and read back by Debian's admesh: a
// box and a capped cylinder come out as closed solids with their volume and
// size, and no facet that admesh has to turn round.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

namespace {

// The area of the facets of a binary STL file.
double facet_area(const std::string& bytes) {
  double total = 0;
  for (std::size_t at = 84; at + 50 <= bytes.size(); at += 50) {
    float v[9];
    std::memcpy(v, bytes.data() + at + 12, sizeof v);
    const double a[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]}, b[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    total += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  }
  return total;
}

// A mesh polygon with a hole is cut into triangles that cover the square
// around the hole and nothing of the hole.
TEST_F(StlPrimitives, ASquareWithASquareHoleIsEightFacetsAroundTheHole) {
  const LdVector v[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
  LdInt entries[9] = {1, 2, 3, 4, -999, 5, 6, 7, 8};
  const LdInt polygons = 1, eight = 8, per_polygon[1] = {9};
  ASSERT_EQ(Lx_Object_Define("ring", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon,
                         Lt_CMDSEP, Lt_VERTEX, &eight, v, entries, Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  exporter_test::add_instance("ring", "ring");
  ASSERT_EQ(export_binary("ring.stl"), 0);
  const std::string out = admesh("ring.stl");
  EXPECT_EQ(listed_number(out, "Number of facets                 :"), 8) << out;
  EXPECT_NEAR(facet_area(read("ring.stl")), 16.0 - 4.0, 1e-4);
}

}  // namespace
