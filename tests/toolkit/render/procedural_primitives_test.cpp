// The parametric primitives end to end: made through Lx_Primitive (or the
// construction steps of scripts), delivered as polygons and checked as
// geometry: polygon counts, closed surfaces whose edges meet in pairs,
// outward winding and normals, extents. Also the item checks of
// Lx_Primitive, the listings and the spline segment evaluator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "render_test_support.h"
#include "toolkit/geometry/patch_evaluator.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/geometry/sphere_tables.h"
#include "toolkit/geometry/spline_segment.h"
#include "toolkit/runtime/text_output.h"

namespace {

using render_test::Delivered;
using render_test::delivered;
using render_test::RenderTest;

// Fixture shared by the geometry tests. SetUp empties the recorder after the base class is ready,
// so polygons left by an earlier test can't be counted. A test normally builds a primitive with
// define, turns it into polygons with polygons, and passes that list to the free helpers below.
class Primitives : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    delivered().clear();
  }

  // Defines object `name` by one Lx_Primitive call made by `make`; the
  // object's first primitive, or null.
  template <typename F>
  LX_Prim_Node* define(const char* name, F make, int* status = nullptr) {
    // The object is closed before the lookup, and the status of make is kept separately. A refused
    // primitive therefore gives a null result here while its status still reaches the caller.
    EXPECT_EQ(Lx_Object_Define(name, Lt_CMDEND), 0);
    const int s = make();
    if (status) *status = s;
    Lx_Object_End(Lt_CMDEND);
    return render_test::first_primitive(name);
  }

  // Every polygon of the primitive as delivered to an exporter.
  std::vector<Delivered> polygons(LX_Prim_Node* prim, bool textures = false, bool tangents = false) {
    // The recorder is one shared list that record_polygon appends to, so it is emptied before each
    // delivery. The result is returned by value, and a later call does not change a list a test
    // already holds.
    delivered().clear();
    Do_SendPolygonData(prim, render_test::record_polygon, nullptr, nullptr, nullptr, 0, textures, tangents);
    return delivered();
  }
};

int count_with(const std::vector<Delivered>& polys, int vertices) {
  int n = 0;
  for (const auto& p : polys) n += p.vertices == vertices;
  return n;
}

using Key = std::tuple<long, long, long>;
Key key_of(const LdHVector& p) {
  // Corners are welded on a grid of 0.0001, because neighbouring polygons may compute the same
  // corner with slightly different rounding. For example, 0.50001 and 0.50004 both become 5000.
  // Rounding to integers also makes -0.0 and 0.0 the same key.
  return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
}

// Directed edges between distinct welded corners; a closed, consistently
// wound surface has each edge once in each direction.
struct Edge_Check {
  // closed means that each directed edge has a partner running the other way. oriented looks only
  // at edges that have such a partner and requires both directions to occur exactly once. An empty
  // polygon list leaves both flags true.
  bool closed = true, oriented = true;
};
Edge_Check edges_of(const std::vector<Delivered>& polys) {
  std::map<std::pair<Key, Key>, int> directed;
  for (const auto& p : polys) {
    std::vector<Key> ring;
    for (const auto& v : p.points) {
      const Key k = key_of(v);
      // Repeated neighbouring corners are dropped, so a quadrilateral with two corners at a pole
      // or apex counts as a triangle: A A B C becomes A B C. Otherwise the zero-length edge from A
      // to A would enter the map.
      if (ring.empty() || ring.back() != k) ring.push_back(k);
    }
    while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    // A ring of A B C adds the edges AB, BC and CA. The size test is in the loop condition because
    // a ring welded down to two corners has no area, and would add AB and BA as a false matching
    // pair.
    for (std::size_t i = 0; ring.size() >= 3 && i < ring.size(); ++i) ++directed[{ring[i], ring[(i + 1) % ring.size()]}];
  }
  Edge_Check r;
  for (const auto& [e, n] : directed) {
    const auto back = directed.find({e.second, e.first});
    // Which flag falls depends on the counts. If two neighbours both run A to B, AB has count 2
    // and BA is absent, which clears closed. oriented is cleared when both directions exist but
    // one of them is repeated.
    if (back == directed.end()) r.closed = false;
    else if (n != 1 || back->second != 1) r.oriented = false;
  }
  return r;
}

// Newell's method sums over the edges, so it tolerates coincident corners and slightly bent
// polygons. The result is not normalised: its length is twice the area. The unit square taken
// counter-clockwise in the xy plane gives (0, 0, 2).
LdHVector newell(const Delivered& p) {
  LdHVector n{0, 0, 0, 0};
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    const LdHVector& a = p.points[i];
    const LdHVector& b = p.points[(i + 1) % p.points.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

// Every polygon of non-zero area faces away from the centre.
bool faces_outward(const std::vector<Delivered>& polys, LdVector centre) {
  for (const auto& p : polys) {
    const LdHVector n = newell(p);
    // A collapsed polygon has no usable direction, and its dot product near zero would fail the
    // test below.
    if (std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) < 1e-9) continue;
    LdVector c{0, 0, 0};
    for (const auto& v : p.points) c = {c.x + v.x, c.y + v.y, c.z + v.z};
    const float k = 1.0f / static_cast<float>(p.points.size());
    // The vector from the centre to the mean of the corners must have a positive dot product with
    // the normal. This suits shapes whose faces all look away from one inner point; the inner side
    // of a ring faces its middle and would fail.
    const float d = (c.x * k - centre.x) * n.x + (c.y * k - centre.y) * n.y + (c.z * k - centre.z) * n.z;
    if (d <= 0) return false;
  }
  return true;
}

struct Extent {
  // The limits start inverted so that the first point replaces both. With no polygons they stay
  // inverted at 1e30 and -1e30, and expect_extent then fails instead of accepting an empty
  // surface.
  LdVector lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
};
Extent extent_of(const std::vector<Delivered>& polys) {
  Extent e;
  for (const auto& p : polys)
    for (const auto& v : p.points) {
      e.lo = {std::fmin(e.lo.x, v.x), std::fmin(e.lo.y, v.y), std::fmin(e.lo.z, v.z)};
      e.hi = {std::fmax(e.hi.x, v.x), std::fmax(e.hi.y, v.y), std::fmax(e.hi.z, v.z)};
    }
  return e;
}

// The tolerance is a parameter because coarse sampling can miss the true extremes of a curved
// surface; the superquadric test passes 0.03 for that reason.
void expect_extent(const Extent& e, LdVector lo, LdVector hi, float tol = 1e-4f) {
  EXPECT_NEAR(e.lo.x, lo.x, tol);
  EXPECT_NEAR(e.lo.y, lo.y, tol);
  EXPECT_NEAR(e.lo.z, lo.z, tol);
  EXPECT_NEAR(e.hi.x, hi.x, tol);
  EXPECT_NEAR(e.hi.y, hi.y, tol);
  EXPECT_NEAR(e.hi.z, hi.z, tol);
}

// What more_printf writes while f runs.
template <typename F>
std::string listing(F f) {
  // The output goes through a temporary file because more_printf writes to a global FILE handle,
  // which is pointed at this file only while f runs.
  std::FILE* file = std::tmpfile();
  Lv_more_printf_file_handle = file;
  f();
  // The handle is cleared before the file is closed, so later output can't go to a closed stream.
  Lv_more_printf_file_handle = nullptr;
  std::string text;
  // Besides returning to the start, the rewind is required by C between writing to an update
  // stream and reading from it.
  std::rewind(file);
  // The character is held in an int so that EOF stays distinct from a byte of value 255.
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(file);
  return text;
}

// --- spline segment ---------------------------------------------------------------

TEST(SplineSegment, Beta2StartsAtTheWeightedMeanAndCardinalPassesThroughItsPoints) {
  float v, d1, d2, d3, dv = 0, dd1 = 0, dd2 = 0;
  // With tension 0 the Beta2 start is the mean of the first three points with weights 1, 4 and 1:
  // (1 + 8 + 7) / 6 = 2.667. The fourth point, 4, has no influence at the start of the segment.
  calc_fwd_diff(&v, &d1, &d2, &d3, &dv, &dd1, &dd2, 1, 2, 7, 4, 0.25f, 0, LX_BASIS_BETA2, 0.0f);
  EXPECT_NEAR(v, (1 + 4 * 2 + 7) / 6.0f, 1e-6);
  EXPECT_EQ(dv, 0.0f);  // no derivative asked for
  // Cardinal: starts at P1, reaches P2 after 1/h steps; 0 1 2 3 at t 0.5 has
  // derivative 1 throughout.
  calc_fwd_diff(&v, &d1, &d2, &d3, &dv, &dd1, &dd2, 0, 1, 2, 3, 0.25f, 1, LX_BASIS_CARDINAL, 0.5f);
  EXPECT_EQ(v, 1.0f);
  EXPECT_FLOAT_EQ(dv, 1.0f);
  // The order inside a step matters: each value must add the difference from before that
  // difference is advanced. Two steps of 0.25 bring the evaluator to the middle of the segment,
  // where the derivative is checked.
  for (int i = 0; i < 2; ++i) v += d1, d1 += d2, d2 += d3, dv += dd1, dd1 += dd2;
  EXPECT_NEAR(dv, 1.0f, 1e-6);
  // The remaining two steps complete the four that a step size of 0.25 needs, so v arrives at the
  // third point, 2.
  for (int i = 0; i < 2; ++i) v += d1, d1 += d2, d2 += d3;
  EXPECT_NEAR(v, 2.0f, 1e-6);
  // Any other basis code is cardinal.
  float w;
  calc_fwd_diff(&w, &d1, &d2, &d3, &dv, &dd1, &dd2, 5, 6, 7, 8, 0.5f, 0, LX_BASIS_BEZIER, 0.5f);
  // A true Bezier segment would start at its first point, 5; the value 6 shows that the cardinal
  // rule was applied.
  EXPECT_EQ(w, 6.0f);
}

// --- counts ------------------------------------------------------------------------

TEST_F(Primitives, DefaultCylinderHas24SideQuadsAndCappedAddsTwoFans) {
  LX_Prim_Node* cyl = define("cyl", [] { return Lx_Primitive(Lt_CYLINDER, Lt_CMDEND); });
  ASSERT_NE(cyl, nullptr);
  auto polys = polygons(cyl);
  EXPECT_EQ(polys.size(), 24u);
  EXPECT_EQ(count_with(polys, 4), 24);
  // Without caps the edges round both rims belong to one quadrilateral each, so they find no
  // partner.
  EXPECT_FALSE(edges_of(polys).closed);
  expect_extent(extent_of(polys), {-1, 0, -1}, {1, 1, 1});
  // Side normals are the radial directions.
  for (const auto& p : polys) {
    ASSERT_EQ(p.normals, 4);
    EXPECT_NEAR(p.normal_values[0].y, 0.0f, 1e-5);
    EXPECT_NEAR(std::hypot(p.normal_values[0].x, p.normal_values[0].z), 1.0f, 1e-5);
  }
  LdInt on = 1;
  (void)on;
  LX_Prim_Node* capped = define("capped", [] {
    return Lx_Primitive(Lt_CYLINDER, Lt_CAPPED, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  });
  polys = polygons(capped);
  EXPECT_EQ(count_with(polys, 4), 24);
  // Each cap is a fan of 24 triangles, one per side, and there are two caps.
  EXPECT_EQ(count_with(polys, 3), 48);
  const Edge_Check e = edges_of(polys);
  EXPECT_TRUE(e.closed);
  EXPECT_TRUE(e.oriented);
  // The reference point is halfway up the axis, as the cylinder stands on y = 0 and reaches y = 1.
  // A point on a cap plane would give that cap a dot product of zero and fail.
  EXPECT_TRUE(faces_outward(polys, {0, 0.5f, 0}));
  EXPECT_EQ(render_test::problems(), "");
}

TEST_F(Primitives, ConeSlantNormalsTiltTowardsTheApexAndZAxisUsesTheFallback) {
  const LdFloat len = 2;
  LX_Prim_Node* cone = define("cone", [&] {
    return Lx_Primitive(Lt_CONE, Lt_UPAXIS, Lt_ZAXIS, Lt_CMDSEP, Lt_LENGTH, &len, Lt_CMDSEP, Lt_CAPPED, Lt_ENABLED,
                        Lt_ON, Lt_CMDEND);
  });
  ASSERT_NE(cone, nullptr);
  auto polys = polygons(cone);
  // 24 sides, 24 base triangles, no apex cap.
  EXPECT_EQ(polys.size(), 48u);
  // The normal is perpendicular to the slant, so its share along the axis is radius / sqrt(radius²
  // + length²) = 1 / sqrt(1 + 4), about 0.447.
  const float expect_z = 1.0f / std::sqrt(5.0f);  // slope of radius 1 over length 2
  for (const auto& p : polys) {
    // The sides are delivered with four vertices although two of them meet at the apex, so the
    // vertex count separates them from the base triangles.
    if (p.vertices != 4) continue;
    EXPECT_NEAR(p.normal_values[0].z, expect_z, 1e-4);
  }
  EXPECT_TRUE(edges_of(polys).closed);
  EXPECT_TRUE(faces_outward(polys, {0, 0, 0.5f}));
  expect_extent(extent_of(polys), {-1, -1, 0}, {1, 1, 2});
}

TEST_F(Primitives, PartialSweepsCloseTheirCutFaces) {
  const LdFloat half = 180;
  LX_Prim_Node* cyl = define("half", [&] {
    return Lx_Primitive(Lt_CYLINDER, Lt_ANGLE, &half, Lt_CMDSEP, Lt_CLOSED, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_CAPPED,
                        Lt_ENABLED, Lt_ON, Lt_CMDEND);
  });
  auto polys = polygons(cyl);
  // 24 sides over half a turn, two cut faces, 2 x 24 cap triangles.
  EXPECT_EQ(count_with(polys, 4), 26);
  EXPECT_EQ(count_with(polys, 3), 48);
  EXPECT_TRUE(edges_of(polys).closed);
  EXPECT_TRUE(edges_of(polys).oriented);
  // The closed flag at a full turn adds nothing.
  LX_Prim_Node* full = define("full", [] {
    return Lx_Primitive(Lt_CYLINDER, Lt_CLOSED, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  });
  EXPECT_EQ(polygons(full).size(), 24u);
}

TEST_F(Primitives, SphereCountsClosednessAndBox) {
  LX_Prim_Node* sphere = define("ball", [] { return Lx_Primitive(Lt_SPHERE, Lt_CMDEND); });
  ASSERT_NE(sphere, nullptr);
  auto polys = polygons(sphere, true, true);
  // The default is 6 x 12 quadrilaterals. Those touching a pole still have four vertices, two of
  // them coincident, and the edge check welds these before pairing edges.
  EXPECT_EQ(polys.size(), 72u);
  EXPECT_EQ(count_with(polys, 4), 72);
  EXPECT_TRUE(edges_of(polys).closed);
  EXPECT_TRUE(edges_of(polys).oriented);
  EXPECT_TRUE(faces_outward(polys, {0, 0, 0}));
  expect_extent(extent_of(polys), {-1, -1, -1}, {1, 1, 1});
  for (const auto& p : polys) {
    ASSERT_EQ(p.normals, 4);
    for (int i = 0; i < 4; ++i) {
      // On a unit sphere about the origin the outward normal equals the position, so the points
      // themselves serve as the expected values.
      EXPECT_NEAR(p.normal_values[i].x, p.points[i].x, 1e-5);
      EXPECT_NEAR(p.normal_values[i].y, p.points[i].y, 1e-5);
    }
    EXPECT_EQ(p.has_tangents, 1);
    EXPECT_EQ(p.has_textures, 1);
  }
  // Half a sphere, closed: 36 quadrilaterals and a fan of 6 at each cut;
  // its box ends at the centre's z.
  const LdFloat half = 180;
  LX_Prim_Node* hemi = define("hemi", [&] {
    return Lx_Primitive(Lt_SPHERE, Lt_ANGLE, &half, Lt_CMDSEP, Lt_CLOSED, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  });
  polys = polygons(hemi);
  EXPECT_EQ(count_with(polys, 4), 36);
  EXPECT_EQ(count_with(polys, 3), 12);
  EXPECT_TRUE(edges_of(polys).closed);
  EXPECT_TRUE(edges_of(polys).oriented);
  // The box array holds the low corner at indices 0 to 2 and the high corner at 4 to 6, so index 6
  // is the largest z.
  EXPECT_EQ(hemi->bbox[6], 0.0f);
  expect_extent(extent_of(polys), {-1, -1, -1}, {1, 1, 0});
}

TEST_F(Primitives, SphereTablesAreBuiltOncePerSubdivisionPair) {
  const LdInt five = 5;
  LX_Prim_Node* a = define("a", [] { return Lx_Primitive(Lt_SPHERE, Lt_CMDEND); });
  LX_Prim_Node* b = define("b", [&] { return Lx_Primitive(Lt_SPHERE, Lt_USUBDIV, &five, Lt_CMDEND); });
  polygons(a);
  // The counter is read after the default sphere has been drawn once, so its table exists whatever
  // ran before. From here only a new subdivision pair may raise the count.
  const auto builds = LX_Sphere_Table_Builds();
  polygons(a);
  EXPECT_EQ(LX_Sphere_Table_Builds(), builds);
  polygons(b);
  EXPECT_EQ(LX_Sphere_Table_Builds(), builds + 1);
  // Five subdivisions in u against the default 12 in the other direction give 60 quadrilaterals,
  // and this second drawing reuses the table just built.
  EXPECT_EQ(polygons(b).size(), 60u);
  EXPECT_EQ(LX_Sphere_Table_Builds(), builds + 1);
}

TEST_F(Primitives, DiscIsAFanOrARingFacingItsAxis) {
  LX_Prim_Node* disc = define("disc", [] { return Lx_Primitive(Lt_DISC, Lt_CMDEND); });
  auto polys = polygons(disc, true);
  EXPECT_EQ(count_with(polys, 3), 24);
  for (const auto& p : polys) EXPECT_GT(newell(p).y, 0.0f);
  const LdFloat inner = 0.5f;
  LX_Prim_Node* ring = define("ring", [&] { return Lx_Primitive(Lt_DISC, Lt_INNERRADIUS, &inner, Lt_CMDEND); });
  polys = polygons(ring, true);
  EXPECT_EQ(count_with(polys, 4), 24);
  for (const auto& p : polys)
    for (const auto& t : p.textures) {
      // The texture maps the disc into the unit square about (0.5, 0.5), with the outer radius 1
      // at distance 0.5. The inner radius 0.5 therefore lies at 0.25, and no coordinate may fall
      // inside it.
      const float r = std::hypot(t.x - 0.5f, t.y - 0.5f);
      EXPECT_GE(r, 0.25f - 1e-5);
      EXPECT_LE(r, 0.5f + 1e-5);
    }
  int status = 0;
  const LdFloat one = 1;
  // An inner radius equal to the outer one leaves no ring to draw, so the call is refused, not
  // corrected.
  define("bad", [&] { return Lx_Primitive(Lt_DISC, Lt_INNERRADIUS, &one, Lt_CMDEND); }, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(vx_reports::count("ERR_DISC_RADIUS"), 1);
}

TEST_F(Primitives, BoxAndPrismFacesAndTheBoxListing) {
  const LdFloat w = 2, h = 1, d = 4;
  const LdVector c{1, 2, 3};
  LX_Prim_Node* box = define("box", [&] {
    return Lx_Primitive(Lt_BOX, Lt_WIDTH, &w, Lt_CMDSEP, Lt_HEIGHT, &h, Lt_CMDSEP, Lt_LENGTH, &d, Lt_CMDSEP,
                        Lt_CENTERVERTEX, &c, Lt_CMDEND);
  });
  ASSERT_NE(box, nullptr);
  auto polys = polygons(box);
  EXPECT_EQ(polys.size(), 6u);
  EXPECT_TRUE(edges_of(polys).closed);
  EXPECT_TRUE(edges_of(polys).oriented);
  EXPECT_TRUE(faces_outward(polys, c));
  // The extents are the centre plus and minus half of each size: x is 1 ± 1, y is 2 ± 0.5 and z is
  // 3 ± 2. The length item is the one that runs along z.
  expect_extent(extent_of(polys), {0, 1.5f, 1}, {2, 2.5f, 5});
  EXPECT_EQ(polys[0].points[0].x, 0.0f);
  EXPECT_EQ(polys[0].points[0].z, 5.0f);
  EXPECT_EQ(listing([&] { list_box_prism(LX_PRIM_BOX, box); }),
            "\t\tBox: Width = 2.00, height = 1.00, depth = 4.00\n\t\t\tLocated at: (1.00 2.00 3.00).\n"
            "\t\t\tFace select mask (in hex) = 3f\n\t\t\tBounding box:\n\t\t\t\t(0.00 1.50 1.00) to (2.00 2.50 5.00).\n");
  LX_Prim_Node* prism = define("prism", [] { return Lx_Primitive(Lt_PRISM, Lt_CMDEND); });
  polys = polygons(prism, true);
  EXPECT_EQ(polys.size(), 5u);
  EXPECT_EQ(count_with(polys, 3), 2);
  EXPECT_TRUE(edges_of(polys).closed);
  EXPECT_TRUE(edges_of(polys).oriented);
  EXPECT_EQ(polys[0].textures[2].x, 0.5f);
  // Mask 16 alone draws nothing for a prism; mask 0 draws every face.
  const LdInt top = 16, none = 0;
  EXPECT_TRUE(polygons(define("p16", [&] { return Lx_Primitive(Lt_PRISM, Lt_FACESELECT, &top, Lt_CMDEND); })).empty());
  EXPECT_EQ(polygons(define("b0", [&] { return Lx_Primitive(Lt_BOX, Lt_FACESELECT, &none, Lt_CMDEND); })).size(), 6u);
}

TEST_F(Primitives, RectangleCornersAndReversal) {
  const LdFloat w = 2, l = 4, off = 1;
  LX_Prim_Node* rect = define("rect", [&] {
    return Lx_Primitive(Lt_RECTANGLE, Lt_WIDTH, &w, Lt_CMDSEP, Lt_LENGTH, &l, Lt_CMDSEP, Lt_OFFSET, &off, Lt_CMDEND);
  });
  auto polys = polygons(rect, true);
  ASSERT_EQ(polys.size(), 1u);
  // Half the width and half the length give x = ±1 and z = ±2, and the offset lifts the plane to y
  // = 1. The corners run counter-clockwise seen from above, which makes the normal point to +Y.
  const float expect[4][3] = {{-1, 1, 2}, {1, 1, 2}, {1, 1, -2}, {-1, 1, -2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(polys[0].points[i].x, expect[i][0]);
    EXPECT_EQ(polys[0].points[i].y, expect[i][1]);
    EXPECT_EQ(polys[0].points[i].z, expect[i][2]);
  }
  EXPECT_GT(newell(polys[0]).y, 0.0f);
  LX_Prim_Node* back = define("back", [&] {
    return Lx_Primitive(Lt_RECTANGLE, Lt_WIDTH, &w, Lt_CMDSEP, Lt_LENGTH, &l, Lt_CMDSEP, Lt_OFFSET, &off, Lt_CMDSEP,
                        Lt_REVERSE, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  });
  polys = polygons(back, true);
  EXPECT_EQ(polys[0].points[0].z, -2.0f);
  EXPECT_EQ(polys[0].textures[0].x, 1.0f);
  EXPECT_EQ(polys[0].textures[2].y, 0.0f);
  EXPECT_LT(newell(polys[0]).y, 0.0f);
  // Reversal turns the winding only. The offset still places the plane at y = 1, and the flat box
  // has the same low and high y.
  EXPECT_EQ(back->bbox[1], 1.0f);
  EXPECT_EQ(back->bbox[5], 1.0f);
}

TEST_F(Primitives, SurfaceOfRevolutionSamplesSegmentsOnce) {
  add_object("vase");
  // These are the construction steps of a script, in their required order: the call with 0 opens
  // the primitive, the vertices fill it, and the call with 1 closes it with the basis and the
  // point count.
  alloc_revolve_params(0, 0, 360.0f, 0, 0.0f, 0, 0, 0);
  const float profile[7][2] = {{0.5f, -1}, {1, 0}, {1.2f, 1}, {1, 2}, {0.8f, 3}, {1, 4}, {0.5f, 5}};
  for (const auto& p : profile) alloc_vertex(p[0], p[1], 0, 1);
  alloc_revolve_params(1, 0, 0.0f, LX_BASIS_BETA2, 0.0f, 7, 0, 0);
  // The primitive is fetched through the scene because this path does not use define. The current
  // object is then cleared by hand, which takes the place of Lx_Object_End.
  LX_Prim_Node* prim = curr_scene->curr_prim;
  curr_scene->curr_object = nullptr;
  auto polys = polygons(prim);
  // (7 - 3) x 4 + 1 = 17 profile points: 16 bands of 10 steps.
  EXPECT_EQ(polys.size(), 160u);
  EXPECT_TRUE(faces_outward(polys, {0, 2, 0}));
  // The normals point away from the axis too.
  for (const auto& p : polys) {
    const float radial = p.normal_values[0].x * p.points[0].x + p.normal_values[0].z * p.points[0].z;
    EXPECT_GT(radial, 0.0f);
  }
  // The flag is read at delivery, not at definition: the same primitive gave 160 quadrilaterals
  // and now gives 320 triangles. It belongs to the scene, so it is set back before the next part.
  curr_scene->triangulate_patches = 1;
  EXPECT_EQ(count_with(polygons(prim), 3), 320);
  curr_scene->triangulate_patches = 0;
  // Fewer than four control points draw nothing.
  add_object("stub");
  alloc_revolve_params(0, 0, 360.0f, 0, 0.0f, 0, 0, 0);
  for (int i = 0; i < 3; ++i) alloc_vertex(1, static_cast<float>(i), 0, 1);
  alloc_revolve_params(1, 0, 0.0f, LX_BASIS_CARDINAL, 0.5f, 3, 0, 0);
  LX_Prim_Node* stub = curr_scene->curr_prim;
  curr_scene->curr_object = nullptr;
  EXPECT_TRUE(polygons(stub).empty());
}

TEST_F(Primitives, BicubicPatchCellsTablesAndChecks) {
  float grid[16][3];
  // Columns run along +x and rows along -z. Their cross product points to +Y, which is the normal
  // expected of the flat patch; rows along +z would turn it over.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) grid[r * 4 + c][0] = static_cast<float>(c), grid[r * 4 + c][1] = 0,
                                   grid[r * 4 + c][2] = -static_cast<float>(r);
  const LdInt four = 4, six = 6;
  const auto make = [&] {
    return Lx_Primitive(Lt_PATCH, Lt_NUMUCTRLPNTS, &four, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &four, Lt_CMDSEP, Lt_VERTICES,
                        grid, Lt_CMDSEP, Lt_UBASIS, Lt_BEZIER, Lt_CMDSEP, Lt_VBASIS, Lt_BEZIER, Lt_CMDSEP, Lt_USUBDIV,
                        &six, Lt_CMDSEP, Lt_VSUBDIV, &six, Lt_CMDEND);
  };
  LX_Prim_Node* patch = define("patch", make);
  ASSERT_NE(patch, nullptr);
  auto polys = polygons(patch, true, true);
  EXPECT_EQ(polys.size(), 36u);
  // A flat patch: every normal is the plane's (+Y for this grid).
  for (const auto& p : polys)
    for (const auto& n : p.normal_values) EXPECT_NEAR(n.y, 1.0f, 1e-5);
  expect_extent(extent_of(polys), {0, 0, -3}, {3, 0, 0});
  curr_scene->triangulate_patches = 1;
  const auto builds = LX_Patch_Table_Builds();
  EXPECT_EQ(count_with(polygons(patch), 3), 72);
  // Splitting the cells into triangles changes only what is delivered, so the basis tables from
  // the first drawing are used again.
  EXPECT_EQ(LX_Patch_Table_Builds(), builds);
  curr_scene->triangulate_patches = 0;

  const LdInt three = 3, sixteen = 16, one = 1;
  const LdFloat tension = 1.5f;
  int status = 0;
  define("p43", [&] {
    return Lx_Primitive(Lt_PATCH, Lt_NUMUCTRLPNTS, &four, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &three, Lt_CMDSEP, Lt_VERTICES,
                        grid, Lt_CMDSEP, Lt_UBASIS, Lt_BEZIER, Lt_CMDSEP, Lt_VBASIS, Lt_BEZIER, Lt_CMDEND);
  }, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(vx_reports::count("ERR_BICUBIC_16VERT"), 1);
  // Here 16 x 1 does multiply to sixteen points, yet the call is refused with a different report
  // from the 4 x 3 case, so a matching product is not enough.
  define("p161", [&] {
    return Lx_Primitive(Lt_PATCH, Lt_NUMUCTRLPNTS, &sixteen, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &one, Lt_CMDSEP, Lt_VERTICES,
                        grid, Lt_CMDSEP, Lt_UBASIS, Lt_BEZIER, Lt_CMDSEP, Lt_VBASIS, Lt_BEZIER, Lt_CMDEND);
  }, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(vx_reports::count("ERR_PATCH_ARGS"), 1);
  define("pnov", [&] {
    return Lx_Primitive(Lt_PATCH, Lt_NUMUCTRLPNTS, &four, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &four, Lt_CMDSEP, Lt_UBASIS,
                        Lt_BEZIER, Lt_CMDSEP, Lt_VBASIS, Lt_BEZIER, Lt_CMDEND);
  }, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(vx_reports::count("ERR_PATCH_NO_PARAM"), 1);
  // A tension out of range is corrected to 0.5 and the call still succeeds. Both directions are
  // given 1.5, but only the cardinal one reports it.
  LX_Prim_Node* card = define("card", [&] {
    return Lx_Primitive(Lt_PATCH, Lt_NUMUCTRLPNTS, &four, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &four, Lt_CMDSEP, Lt_VERTICES,
                        grid, Lt_CMDSEP, Lt_UBASIS, Lt_CARDINAL, Lt_CMDSEP, Lt_UTENSION, &tension, Lt_CMDSEP,
                        Lt_VBASIS, Lt_BEZIER, Lt_CMDSEP, Lt_VTENSION, &tension, Lt_CMDEND);
  }, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vx_reports::count("ERR_SPLINE_TENSION"), 1);
  const auto* rec = static_cast<const LX_Patch_Struct*>(card->data);
  EXPECT_EQ(rec->u1, 0.5f);
  EXPECT_EQ(rec->v1, 0.0f);  // Bezier takes no tension
  // A cardinal basis triples the box about its centre.
  EXPECT_EQ(card->bbox[0], -3.0f);
  EXPECT_EQ(card->bbox[4], 6.0f);
}

TEST_F(Primitives, OversizedPatchCountsAreRefusedNotWrapped) {
  add_object("huge");
  // 65540 is 65536 + 4, so a count cut to 16 bits would become 4 and pass as an ordinary 4 x 4
  // patch. The check has to see the full value.
  EXPECT_EQ(alloc_patch(LX_BASIS_BEZIER, 0, 0, LX_BASIS_BEZIER, 0, 0, 65540, 4, 0, 0), 1);
  EXPECT_EQ(vx_reports::count("ERR_PATCH_ARGS"), 1);
  EXPECT_EQ(LX_Object_Of(lookup_name(&curr_scene->objects, "huge"))->primitives, nullptr);
  // Points are cleared: a definition cut short has zeros, not garbage.
  ASSERT_EQ(alloc_patch(LX_BASIS_BEZIER, 0, 0, LX_BASIS_BEZIER, 0, 0, 4, 4, 0, 0), 0);
  add_patch_knot(1, 2, 3);
  // One point of sixteen has been added, so the check reports the definition as incomplete, while
  // the last point still reads as zero.
  EXPECT_EQ(check_patch_knots(0), 1);
  const auto* rec = static_cast<const LX_Patch_Struct*>(curr_scene->curr_prim->data);
  EXPECT_EQ(rec->points[15][2], 0.0f);
  curr_scene->curr_object = nullptr;
}

TEST_F(Primitives, GeneralizedCylinderStripsCapsAndRefusals) {
  add_object("tube");
  // The sixth argument selects what a call supplies: 0 opens the record, then come path points and
  // contour points, and the tension call ends the data with both bases. The last two numbers here
  // are the path and contour subdivisions, 2 and 3.
  alloc_gencyl_data(0, 0, 0, 0, 0, 0, 1, 1, 2, 3);
  for (int i = 0; i < 4; ++i) alloc_gencyl_data(0, 0, static_cast<float>(-i), 0, 0, LX_DATA_PATH, 0, 0, 0, 0);
  const float square[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  for (const auto& p : square) alloc_gencyl_data(p[0], p[1], 0, 0, 0, LX_DATA_CONTOUR, 0, 0, 0, 0);
  alloc_gencyl_data(0.0f, 0.5f, 0, LX_BASIS_BETA2, LX_BASIS_CARDINAL, LX_GENCYL_TENSION, 0, 0, 0, 0);
  LX_Prim_Node* tube = curr_scene->curr_prim;
  curr_scene->curr_object = nullptr;
  auto polys = polygons(tube);
  // Path 4 points at 2: 3 rows; contour at 3: C = 4 samples, 3 quads a row,
  // one triangle per cap.
  EXPECT_EQ(count_with(polys, 4), 6);
  EXPECT_EQ(count_with(polys, 3), 2);
  auto* rec = static_cast<LX_GenCyl_Struct*>(tube->data);
  // The record is changed in place and drawn again, which works because delivery reads it anew.
  // Two contour subdivisions give 2 quadrilaterals a row, and the 3 path rows still form 2 strips.
  rec->contour_subdivision = 2;
  rec->capped = 0;
  polys = polygons(tube);
  EXPECT_EQ(polys.size(), 4u);  // 2 strips of 2 quadrilaterals
  EXPECT_EQ(render_test::problems(), "");
  // Under four contour points, or fewer colours than path points: a warning, nothing drawn.
  add_object("thin");
  alloc_gencyl_data(0, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  for (int i = 0; i < 4; ++i) alloc_gencyl_data(0, static_cast<float>(i), 0, 0, 0, LX_DATA_PATH, 0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) alloc_gencyl_data(static_cast<float>(i), 0, 0, 0, 0, LX_DATA_CONTOUR, 0, 0, 0, 0);
  // One colour is given for four path points, so the record can be built but is refused when it is
  // drawn.
  alloc_gencyl_data(1, 0, 0, 0, 0, LX_DATA_COLOR, 0, 0, 0, 0);
  alloc_gencyl_data(0.0f, 0.0f, 0, LX_BASIS_BETA2, LX_BASIS_BETA2, LX_GENCYL_TENSION, 0, 0, 0, 0);
  LX_Prim_Node* thin = curr_scene->curr_prim;
  curr_scene->curr_object = nullptr;
  EXPECT_TRUE(polygons(thin).empty());
  EXPECT_EQ(vx_reports::count("ERR_GENCYL_POINTS"), 1);
}

TEST_F(Primitives, SuperquadricOfUnitExponentsIsTheUnitSphere) {
  LX_Prim_Node* sq = define("sq", [] { return Lx_Primitive(Lt_SUPERQUADRIC, Lt_CMDEND); });
  ASSERT_NE(sq, nullptr);
  auto polys = polygons(sq, true, true);
  EXPECT_EQ(polys.size(), 15u * 15u);
  for (const auto& p : polys)
    for (const auto& v : p.points) EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-5);
  EXPECT_TRUE(edges_of(polys).closed);
  EXPECT_TRUE(edges_of(polys).oriented);
  EXPECT_TRUE(faces_outward(polys, {0, 0, 0}));
  // Fifteen even steps are 24 degrees apart and half a turn is 7.5 of them, so samples can't sit
  // on both ends of an axis. The wider tolerance allows for that shortfall.
  expect_extent(extent_of(polys), {-1, -1, -1}, {1, 1, 1}, 0.03f);
  // A partial closed range gets wedge faces and stays closed.
  const float range[2] = {0.25f, 0.75f};
  LX_Prim_Node* wedge = define("wedge", [&] {
    return Lx_Primitive(Lt_SUPERQUADRIC, Lt_URANGE, range, Lt_CMDSEP, Lt_CLOSED, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  });
  polys = polygons(wedge);
  EXPECT_TRUE(edges_of(polys).closed);
  // A toroid: R = 1/sqrt(2) with the default scale, closed by itself.
  const LdFloat e = 0.5f;
  LX_Prim_Node* torus = define("torus", [&] {
    return Lx_Primitive(Lt_SUPERQUADRIC, Lt_MODEL, Lt_TOROID, Lt_CMDSEP, Lt_E1, &e, Lt_CMDEND);
  });
  polys = polygons(torus);
  EXPECT_EQ(polys.size(), 225u);
  EXPECT_TRUE(edges_of(polys).closed);
  // The farthest x is the ring radius plus the tube: 0.7071 + 1 = 1.7071, within the tolerance of
  // the expected value.
  EXPECT_NEAR(torus->bbox[4], 1.7072f, 1e-4);
  // Out-of-range items are reported and corrected.
  const float bad[2] = {0.2f, 1.5f};
  const LdFloat twist = 400;
  define("badsq", [&] {
    return Lx_Primitive(Lt_SUPERQUADRIC, Lt_URANGE, bad, Lt_CMDSEP, Lt_TWISTANGLE, &twist, Lt_CMDEND);
  });
  EXPECT_EQ(vx_reports::count("ERR_SUP_UMIN"), 1);
  EXPECT_EQ(vx_reports::count("ERR_BAD_TWIST_ANGLE"), 1);
}

TEST_F(Primitives, ItemChecksOfLxPrimitive) {
  const LdFloat angle = 400, r = 2;
  LX_Prim_Node* s = define("s", [&] {
    return Lx_Primitive(Lt_SPHERE, Lt_ANGLE, &angle, Lt_CMDSEP, Lt_RADIUS, &r, Lt_CMDEND);
  });
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(vx_reports::count("ERR_BAD_PRIM_ANGLE"), 1);
  EXPECT_EQ(static_cast<LX_SDC_Struct*>(s->data)->angle, 360.0f);
  EXPECT_EQ(static_cast<LX_SDC_Struct*>(s->data)->radius1, 2.0f);  // read after the bad angle
  // An item of another kind is skipped; the call fails only when the list
  // ends inside it.
  const LdFloat len = 3;
  LX_Prim_Node* s2 = define("s2", [&] {
    return Lx_Primitive(Lt_SPHERE, Lt_LENGTH, &len, Lt_CMDSEP, Lt_RADIUS, &r, Lt_CMDEND);
  });
  ASSERT_NE(s2, nullptr);
  EXPECT_EQ(static_cast<LX_SDC_Struct*>(s2->data)->radius1, 2.0f);
  EXPECT_EQ(vx_reports::count("ERR_BAD_TOKEN2"), 1);
  // The list ends inside the item that does not belong to a sphere, so the call fails and the
  // object is left without a primitive. In the case before, a separator followed and reading went
  // on with the radius.
  EXPECT_EQ(define("s3", [&] { return Lx_Primitive(Lt_SPHERE, Lt_LENGTH, &len, Lt_CMDEND); }), nullptr);
  // A cone with an apex radius: skipped too; a truncated cylinder works.
  const LdFloat half = 0.5f;
  LX_Prim_Node* t = define("t", [&] { return Lx_Primitive(Lt_CYLINDER, Lt_APEXRADIUS, &half, Lt_CMDEND); });
  EXPECT_EQ(static_cast<LX_SDC_Struct*>(t->data)->radius2, 0.5f);
  // A refused cone does not count as a primitive of its object.
  const LdFloat big = 2;
  int status = 0;
  // The object is opened by hand because the primitive count has to be read while it is still
  // current; define would already have closed it.
  EXPECT_EQ(Lx_Object_Define("refused", Lt_CMDEND), 0);
  status = Lx_Primitive(Lt_CYLINDER, Lt_APEXRADIUS, &big, Lt_CMDEND);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(curr_scene->prim_count, 0);
  Lx_Object_End(Lt_CMDEND);
  EXPECT_EQ(vx_reports::count("ERR_CONE_RADIUS"), 1);
  EXPECT_EQ(render_test::first_primitive("refused"), nullptr);
}

TEST_F(Primitives, RecordsThatCannotBeDrawnAreWarnedAboutOrClamped) {
  // A sphere record swept beyond a turn (as a file may hold) is drawn as a
  // full sphere, with a report.
  LX_Prim_Node* ball = define("ball", [] { return Lx_Primitive(Lt_SPHERE, Lt_CMDEND); });
  // Writing to the record bypasses the item checks of Lx_Primitive, so this exercises the separate
  // limit applied when drawing: 720 degrees is treated as one full turn.
  static_cast<LX_SDC_Struct*>(ball->data)->angle = 720;
  EXPECT_EQ(polygons(ball).size(), 72u);
  EXPECT_EQ(vx_reports::count("ERR_BAD_PRIM_ANGLE"), 1);
  // A patch without its points, or with a basis code the evaluator does not know.
  add_object("bare");
  ASSERT_EQ(alloc_patch(LX_BASIS_BEZIER, 0, 0, LX_BASIS_BEZIER, 0, 0, 4, 4, 0, 0), 0);
  LX_Prim_Node* bare = curr_scene->curr_prim;
  curr_scene->curr_object = nullptr;
  auto* rec = static_cast<LX_Patch_Struct*>(bare->data);
  rec->ubasis = 999;
  EXPECT_TRUE(polygons(bare).empty());
  // The valid basis is restored first, so the second refusal can come only from the absent points.
  // Each of the two drawings adds one report.
  rec->ubasis = LX_BASIS_BEZIER;
  std::free(rec->points);
  // The pointer is cleared after the free so that neither the drawing nor the later release of the
  // scene uses the old memory.
  rec->points = nullptr;
  EXPECT_TRUE(polygons(bare).empty());
  EXPECT_EQ(vx_reports::count("ERR_PATCH_UNDRAWABLE"), 2);
}

TEST_F(Primitives, CapsAndCutFacesCarryNoTangentsFromTheSides) {
  const LdFloat half = 90;
  LX_Prim_Node* cyl = define("cyl", [&] {
    return Lx_Primitive(Lt_CYLINDER, Lt_ANGLE, &half, Lt_CMDSEP, Lt_CLOSED, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_CAPPED,
                        Lt_ENABLED, Lt_ON, Lt_CMDEND);
  });
  const auto polys = polygons(cyl, true, true);
  int sides = 0, others = 0;
  for (const auto& p : polys) {
    // Sides are recognised by their four normals. The vertex count would not do, because the cut
    // faces are quadrilaterals as well.
    const bool side = p.normals == 4;
    sides += side;
    others += !side;
    EXPECT_EQ(p.has_tangents, side ? 1 : 0);
    if (!side) EXPECT_EQ(p.has_textures, 0);
  }
  EXPECT_EQ(sides, 24);
  // These are two caps of 24 triangles and the two cut faces: 48 + 2. They carry neither tangents
  // nor textures although both were requested, so nothing is carried over from the side drawn
  // before them.
  EXPECT_EQ(others, 50);
}

}  // namespace
