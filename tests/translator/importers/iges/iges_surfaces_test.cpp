// IGES curves and surfaces as NURB patches: names, control points and
// weights, trim loops and their orientation, curves refused, surfaces of
// revolution, discs and faces of closed curves, kit errors that let the
// import go on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/translator/importers/iges/iges_conversion_support.h"

namespace {

using namespace iges_test;

class Iges_Surfaces : public Iges_Test {
 protected:
  // Options last from one import to the next: the defaults again.
  void TearDown() override {
    compute_normals = iges_flip_axes = iges_create_materials = 1;
    iges_convert_circle_to_disc = iges_convert_closed_curves_to_faces = 0;
    Iges_Test::TearDown();
  }
};

// Twice the signed area of a trim curve's control polygon in (u, v).
double loop_area(const LX_NurbCurve_Struct* c) {
  const int size = LX_Nurb_Point_Size(c->rational);
  double sum = 0;
  for (int i = 0; i < c->count; ++i) {
    const double* a = c->points + size * i;
    const double* b = c->points + size * ((i + 1) % c->count);
    sum += (a[0] - b[0]) * (a[1] + b[1]);
  }
  return sum;
}

// A 144 on a 128 with the given outer (142 at 5) and inner (142 at 9)
// loops, each a closed linear path of IP 2 in (u, v).
std::vector<Entity> trimmed_patch(const std::string& outer, const std::string& inner) {
  const std::string head = inner.empty() ? "144,3,1,0,5;" : outer.empty() ? "144,3,1,1,0,9;" : "144,3,1,1,5,9;";
  return {
      {144, head},
      {128, bilinear_patch(0), 0, "00010000"},
      {142, "142,0,3,7,0,1;", 0, "00010500"},
      {106, outer.empty() ? "106,2,3,0.,0.,0.,1.,0.,0.,1.,1.,0.;" : outer, 12, "00010500"},
      {142, "142,0,3,11,0,1;", 0, "00010500"},
      {106, inner.empty() ? "106,2,3,0.,0.,0.,1.,0.,0.,1.,1.,0.;" : inner, 12, "00010500"},
  };
}

const char kClockwise[] = "106,2,5,0.1,0.1,0.,0.1,0.9,0.,0.9,0.9,0.,0.9,0.1,0.,0.1,0.1,0.;";
const char kCounterClockwise[] = "106,2,5,0.3,0.3,0.,0.6,0.3,0.,0.6,0.6,0.,0.3,0.6,0.,0.3,0.3,0.;";

TEST_F(Iges_Surfaces, ABSplineSurfaceIsOnePatchNamedByItsEntry) {
  const std::vector<Entity> file = {
      {128, bilinear_patch(0)},
      {128, bilinear_patch(0, "1.,1.,1.,2.", "1.,2.,3.")},
  };
  const std::string path = write("patches.igs", iges_file(file));
  for (int flip : {0, 1}) {
    SCOPED_TRACE(flip);
    ASSERT_EQ(import(path, {{"flip_axes", flip}}), 0) << all_text();
    const LX_NurbPatch_Struct* p = patch_of("nurb patch (1)");
    ASSERT_NE(p, nullptr) << all_text();
    EXPECT_EQ(p->nu, 2);
    EXPECT_EQ(p->nv, 2);
    EXPECT_EQ(p->rational, 0);
    EXPECT_EQ(p->loop_count, 0);
    EXPECT_EQ(p->points[3], 1.0);  // u fastest: the second point is (1, 0, 0)
    const LX_NurbPatch_Struct* r = patch_of("nurb patch (3)");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->rational, 1);
    // The last point, (2, 4, 6) with weight 2 in the kit, is (1, 2, 3).
    const double* last = r->points + 4 * 3;
    EXPECT_DOUBLE_EQ(last[0], 1);
    EXPECT_DOUBLE_EQ(last[1], flip ? 3 : 2);
    EXPECT_DOUBLE_EQ(last[2], flip ? -2 : 3);
    EXPECT_DOUBLE_EQ(last[3], 2);
    remove_import();
  }
}

TEST_F(Iges_Surfaces, TrimLoopsRunOuterCounterClockwiseAndInnerClockwise) {
  ASSERT_EQ(import(write("outer.igs", iges_file(trimmed_patch(kClockwise, "")))), 0) << all_text();
  const LX_NurbPatch_Struct* p = patch_of("nurb patch (trimmed) (1)");
  ASSERT_NE(p, nullptr) << all_text();
  ASSERT_EQ(p->loop_count, 1);
  EXPECT_EQ(p->boundary[0], 1);
  EXPECT_EQ(p->auto_boundary, 0);
  EXPECT_GT(loop_area(p->loops[0]), 0);
  remove_import();

  ASSERT_EQ(import(write("inner.igs", iges_file(trimmed_patch("", kCounterClockwise)))), 0) << all_text();
  p = patch_of("nurb patch (trimmed) (1)");
  ASSERT_NE(p, nullptr) << all_text();
  ASSERT_EQ(p->loop_count, 1);
  EXPECT_EQ(p->boundary[0], 0);
  EXPECT_NE(p->auto_boundary, 0);
  EXPECT_LT(loop_area(p->loops[0]), 0);
  remove_import();

  // A trim curve on u = 0.3 encloses nothing: refused, the patch untrimmed.
  ASSERT_EQ(import(write("flat.igs", iges_file(trimmed_patch("106,2,3,0.3,0.,0.,0.3,0.5,0.,0.3,1.,0.;", "")))), 0);
  EXPECT_TRUE(said("Found a 2d curve with no width (bad curve). Curve will be ignored.")) << all_text();
  p = patch_of("nurb patch (1)");
  ASSERT_NE(p, nullptr) << all_text();
  EXPECT_EQ(p->loop_count, 0);
}

TEST_F(Iges_Surfaces, ASurfaceOfRevolutionTakesItsAnglesInOrder) {
  std::vector<Entity> file = {
      {120, "120,3,5,1.,0.5;"},
      {110, "110,0.,0.,0.,0.,0.,1.;", 0, "00010000"},
      {110, "110,1.,0.,0.,1.,0.,1.;", 0, "00010000"},
  };
  ASSERT_EQ(import(write("rev.igs", iges_file(file))), 0) << all_text();
  EXPECT_TRUE(said("Warning: The terminate angle is less than the start angle for surface of revolution entity # 120 "
                   "(illegal). The angles have been swapped to fix this problem.\n"));
  const LX_NurbPatch_Struct* p = patch_of("surf of rev (1)");
  ASSERT_NE(p, nullptr) << all_text();
  EXPECT_DOUBLE_EQ(p->vknots[0], 0.5);
  EXPECT_DOUBLE_EQ(p->vknots[p->nv + p->vorder - 1], 1.0);
  remove_import();

  // Trimmed ones: the outer loop (and the hole, when given) in the angle's
  // turn or another, moved by whole turns to where the angles lie, whichever
  // turn those are given in (OCCT writes a cut cone's from 9.2239 to 12.5664).
  auto square = [](double v0, double v1) {
    char text[160];
    std::snprintf(text, sizeof text, "106,2,5,0.2,%.9g,0.,0.8,%.9g,0.,0.8,%.9g,0.,0.2,%.9g,0.,0.2,%.9g,0.;", v0, v0, v1,
                  v1, v0);
    return std::string(text);
  };
  const struct {
    const char* what;
    const char* angles;
    double outer[2], inner[2];  // the loops' angles as written (no hole: 0, 0)
    double lo, hi;              // where the surface lies
  } turns[] = {
      {"a whole turn, the loop a turn below", "0.,6.283185307", {-5, -1}, {0, 0}, 0, 6.283185307},
      {"angles past a turn, the loop with them", "9.223896308,12.566370614", {9.3, 12.5}, {10, 11}, 9.2238,
       12.5664},
      {"angles past a turn, the loops a turn below", "9.223896308,12.566370614", {3.1, 6.2}, {3.7, 4.7}, 9.2238,
       12.5664},
      {"the second turn, the loop in the first", "6.283185307,12.566370614", {0.5, 5}, {0, 0}, 6.2831, 12.5664},
  };
  for (const auto& t : turns) {
    SCOPED_TRACE(t.what);
    const bool hole = t.inner[1] > t.inner[0];
    file = {
        {144, hole ? "144,3,1,1,9,13;" : "144,3,1,0,9;"},
        {120, "120,5,7," + std::string(t.angles) + ";", 0, "00010000"},
        {110, "110,0.,0.,0.,0.,0.,1.;", 0, "00010000"},
        {110, "110,1.,0.,0.,1.,0.,1.;", 0, "00010000"},
        {142, "142,0,3,11,0,1;", 0, "00010500"},
        {106, square(t.outer[0], t.outer[1]), 12, "00010500"},
    };
    if (hole) {
      file.push_back({142, "142,0,3,15,0,1;", 0, "00010500"});
      file.push_back({106, square(t.inner[0], t.inner[1]), 12, "00010500"});
    }
    ASSERT_EQ(import(write("rev_trim.igs", iges_file(file))), 0) << all_text();
    p = patch_of("surf of rev (trimmed) (1)");
    ASSERT_NE(p, nullptr) << all_text();
    ASSERT_EQ(p->loop_count, hole ? 2 : 1);
    EXPECT_NEAR(p->vknots[0], t.lo, 1e-4);
    EXPECT_NEAR(p->vknots[p->nv + p->vorder - 1], t.hi, 1e-4);
    for (int l = 0; l < p->loop_count; ++l) {
      const LX_NurbCurve_Struct* c = p->loops[l];
      for (int i = 0; i < c->count; ++i) {
        const double v = c->points[LX_Nurb_Point_Size(c->rational) * i + 1];
        EXPECT_GE(v, t.lo - 1e-4) << l;
        EXPECT_LE(v, t.hi + 1e-4) << l;
      }
    }
    remove_import();
  }

  // A loop no turn can move is dropped.
  file.resize(6);
  file[0].params = "144,3,1,0,9;";
  file[1].params = "120,5,7,0.,6.283185307;";
  file[5].params = "106,2,4,0.2,1.E10,0.,0.8,1.E10,0.,0.8,-1.E10,0.,0.2,1.E10,0.;";
  ASSERT_EQ(import(write("rev_huge.igs", iges_file(file))), 0) << all_text();
  p = patch_of("surf of rev (1)");
  ASSERT_NE(p, nullptr) << all_text();
  EXPECT_EQ(p->loop_count, 0);
}

// A B-spline prism of degree 1 that meets itself across u (its first and
// last rows of points one row), u 0..4, v 0..1, trimmed to the band
// 0.2 < v < 0.8 all around by a loop whose two seam lines OCCT-style scatter
// their points over both sides of the seam, u 0 and u 4: each is brought to
// the side its neighbours meet it on, and the loop is the band.
TEST_F(Iges_Surfaces, ASeamCurveScatteredOverBothSidesIsBroughtToOne) {
  const char prism[] =
      "128,4,1,1,1,0,0,1,0,0,0.,0.,1.,2.,3.,4.,4.,0.,0.,1.,1.,1.,1.,1.,1.,1.,1.,1.,1.,1.,1.,"
      "1.,0.,0.,0.,1.,0.,-1.,0.,0.,0.,-1.,0.,1.,0.,0.,1.,0.,1.,0.,1.,1.,-1.,0.,1.,0.,-1.,1.,1.,0.,1.,"
      "0.,4.,0.,1.;";
  // A polyline of degree 1 through (u, v) points.
  auto polyline = [](std::vector<std::pair<double, double>> points) {
    const int k = static_cast<int>(points.size()) - 1;
    std::string text = "126," + std::to_string(k) + ",1,0,0,1,0,0.";
    for (int i = 0; i <= k; ++i) text += "," + std::to_string(i) + ".";
    text += "," + std::to_string(k) + ".";
    for (int i = 0; i <= k; ++i) text += ",1.";
    for (const auto& [u, v] : points) text += "," + std::to_string(u) + "," + std::to_string(v) + ",0.";
    return text + ",0.," + std::to_string(k) + ".,0.,0.,1.;";
  };
  const std::vector<Entity> file = {
      {144, "144,3,1,0,5;"},
      {128, prism, 0, "00010000"},
      {142, "142,0,3,7,0,1;", 0, "00010500"},
      {102, "102,4,9,11,13,15;", 0, "00010500"},
      {126, polyline({{0, 0.2}, {4, 0.2}}), 0, "00010500"},
      {126, polyline({{4, 0.2}, {4, 0.4}, {0, 0.6}, {0, 0.8}}), 0, "00010500"},
      {126, polyline({{4, 0.8}, {0, 0.8}}), 0, "00010500"},
      {126, polyline({{4, 0.8}, {4, 0.6}, {0, 0.4}, {0, 0.2}}), 0, "00010500"},
  };
  ASSERT_EQ(import(write("seam.igs", iges_file(file))), 0) << all_text();
  EXPECT_EQ(all_text().find("failed on IGES entity"), std::string::npos) << all_text();
  const LX_NurbPatch_Struct* p = patch_of("nurb patch (trimmed) (1)");
  ASSERT_NE(p, nullptr) << all_text();
  ASSERT_EQ(p->loop_count, 1);
  EXPECT_NEAR(loop_area(p->loops[0]), 2 * 4 * 0.6, 1e-9);
  remove_import();

  // Seam lines 2^53 turns away, where a turn number plus one is itself:
  // the file is read to its end.
  std::vector<Entity> far = file;
  far[5].params = polyline(
      {{36028797018963968., 0.2}, {36028797018963968., 0.4}, {36028797018963976., 0.6}, {36028797018963976., 0.8}});
  ASSERT_EQ(import(write("far_seam.igs", iges_file(far))), 0) << all_text();
}

// The box of a patch's control points placed by its instance's matrix.
struct Placed_Box {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
};
Placed_Box placed_box(const char* instance) {
  Placed_Box box;
  const LX_NurbPatch_Struct* p = patch_of(instance);
  if (!p) return box;
  const LdMatrix m = matrix_of(instance);
  const int size = LX_Nurb_Point_Size(p->rational);
  for (int k = 0; k < p->nu * p->nv; ++k) {
    const double* point = p->points + size * k;
    for (int j = 0; j < 3; ++j) {
      const double placed = point[0] * m[0][j] + point[1] * m[1][j] + point[2] * m[2][j] + m[3][j];
      box.lo[j] = std::min(box.lo[j], placed);
      box.hi[j] = std::max(box.hi[j], placed);
    }
  }
  return box;
}

// A surface reached through another entity (the base surface of a trimmed
// surface, the axis of a surface of revolution) keeps the matrix of its
// own entry: it is placed by that first, then by the entity's that reached
// it. The parameter-space trim curves stay in the base surface's (u, v).
// The places are those OCCT's reader (DRAW, igesbrep) gives these files.
TEST_F(Iges_Surfaces, AnEntityReachedThroughAnotherKeepsItsOwnMatrix) {
  const std::string unit_square = bilinear_patch(0);
  const char twice[] = "124,2.,0.,0.,0.,0.,2.,0.,0.,0.,0.,2.,0.;";
  const char right_10[] = "124,1.,0.,0.,10.,0.,1.,0.,0.,0.,0.,1.,0.;";
  const char up_10[] = "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,10.;";
  const char loop[] = "106,2,5,0.1,0.1,0.,0.9,0.1,0.,0.9,0.9,0.,0.1,0.9,0.,0.1,0.1,0.;";
  // A 144 moved right by 10 on a unit square scaled by 2, its outer loop
  // in (u, v); with a hole, the 142 at 13 (given in model space only).
  auto square = [&](const char* trimmed) {
    return std::vector<Entity>{{144, trimmed, 0, "00000000", 0, 0, -1, 11},
                               {128, unit_square, 0, "00010000", 0, 0, -1, 9},
                               {142, "142,0,3,7,0,1;", 0, "00010500"},
                               {106, loop, 12, "00010500"},
                               {124, twice},
                               {124, right_10},
                               {142, "142,0,3,0,15,1;", 0, "00010500"},
                               {110, "110,0.,0.,0.,1.,1.,0.;", 0, "00010000"}};
  };
  // A 144 on the plane z = 0 moved up by 10, bounded by the 142 at 7.
  auto plane = [&](const char* on_surface, const char* circle) {
    return std::vector<Entity>{{144, "144,3,1,0,7;"},
                               {108, "108,0.,0.,1.,0.,0,0.,0.,0.,0.;", 0, "00010000", 0, 0, -1, 5},
                               {124, up_10},
                               {142, on_surface, 0, "00010500"},
                               {100, circle, 0, "00010000"}};
  };
  const struct Case {
    const char* what;
    std::vector<Entity> file;
    const char* instance;
    int loops;
    double lo[3], hi[3];
  } cases[] = {
      {"a 128 scaled by 2 under a 144 moved right by 10", square("144,3,1,0,5;"), "nurb patch (trimmed) (1)", 1,
       {10, 0, 0}, {12, 2, 0}},
      {"the same with a hole that cannot be read: the untrimmed base", square("144,3,1,1,5,13;"), "nurb patch (1)", 0,
       {10, 0, 0}, {12, 2, 0}},
      {"a plane bounded by a circle in model space", plane("142,0,3,0,9,2;", "100,10.,0.,0.,1.,0.,1.,0.;"),
       "trimmed plane (trimmed) (1)", 1, {-1, -1, 10}, {1, 1, 10}},
      {"a plane bounded by a circle in its own coordinates", plane("142,0,3,9,0,2;", "100,0.,0.,0.,1.,0.,1.,0.;"),
       "trimmed plane (trimmed) (1)", 1, {-1, -1, 10}, {1, 1, 10}},
      {"a surface of revolution whose axis is moved right by 5",
       {{120, "120,3,5,0.,6.283185307;"},
        {110, "110,0.,0.,0.,0.,0.,1.;", 0, "00010000", 0, 0, -1, 7},
        {110, "110,1.,0.,0.,1.,0.,1.;", 0, "00010000"},
        {124, "124,1.,0.,0.,5.,0.,1.,0.,0.,0.,0.,1.,0.;"}},
       "surf of rev (1)", 0, {1, -4, 0}, {9, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(import(write("placed.igs", iges_file(c.file)), {{"flip_axes", 0}}), 0) << all_text();
    const LX_NurbPatch_Struct* p = patch_of(c.instance);
    ASSERT_NE(p, nullptr) << all_text();
    EXPECT_EQ(p->loop_count, c.loops);
    const Placed_Box box = placed_box(c.instance);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(box.lo[j], c.lo[j], 1e-4) << j;
      EXPECT_NEAR(box.hi[j], c.hi[j], 1e-4) << j;
    }
    // A loop in (u, v) stays where the file put it, not moved with the patch.
    if (c.loops && c.file[1].number == 128) {
      const LX_NurbCurve_Struct* loop = p->loops[0];
      const int size = LX_Nurb_Point_Size(loop->rational);
      for (int i = 0; i < loop->count; ++i)
        for (int j = 0; j < 2; ++j) {
          EXPECT_GE(loop->points[size * i + j], 0.1 - 1e-9);
          EXPECT_LE(loop->points[size * i + j], 0.9 + 1e-9);
        }
    }
    remove_import();
  }
}

TEST_F(Iges_Surfaces, CirclesAndClosedCurvesBecomePlanarFaces) {
  const std::vector<Entity> file = {
      {100, "100,0.,0.,0.,0.00005,0.,0.00005,0.;"},  // below the smallest radius
      {100, "100,2.,0.,0.,1.,0.,1.,0.;"},
      {100, "100,0.,0.,0.,1.,0.,0.,1.;"},  // a quarter: not a disc
      {102, "102,3,9,11,13;"},
      {110, "110,0.,0.,0.,1.,0.,0.;", 0, "00010000"},
      {110, "110,1.,1.,0.,1.,0.,0.;", 0, "00010000"},  // runs backwards
      {110, "110,1.,1.,0.,0.,0.,0.;", 0, "00010000"},
      {102, "102,2,15,11;"},  // holds itself
  };
  ASSERT_EQ(import(write("faces.igs", iges_file(file)),
                   {{"iges_convert_circle_to_disc", 1}, {"iges_convert_closed_curves_to_faces", 1}}),
            0)
      << all_text();
  const auto* kit_error = vx_reports::find("ERR_IMPORT_IGES_ERR1");
  ASSERT_NE(kit_error, nullptr);
  EXPECT_NE(kit_error->text.find("IGES entity # 100 (Circular Arc)"), std::string::npos) << kit_error->text;
  const LX_NurbPatch_Struct* disc = patch_of("circular disc (trimmed) (3)");
  ASSERT_NE(disc, nullptr) << all_text();
  EXPECT_EQ(disc->loop_count, 1);
  EXPECT_EQ(patch_of("circular disc (trimmed) (5)"), nullptr);
  const LX_NurbPatch_Struct* face = patch_of("composite curve face (trimmed) (7)");
  ASSERT_NE(face, nullptr) << all_text();
  ASSERT_EQ(face->loop_count, 1);
  EXPECT_EQ(face->loops[0]->count, 4);  // three lines joined into one curve
  EXPECT_TRUE(said("contains itself")) << all_text();
  EXPECT_EQ(patch_of("composite curve face (trimmed) (15)"), nullptr);
  iges_convert_circle_to_disc = iges_convert_closed_curves_to_faces = 0;
}

// A composite whose lines meet end to end in another order than listed is
// joined in the order their ends meet; one whose lines leave a gap in any
// order makes nothing.
TEST_F(Iges_Surfaces, ACompositeListedOutOfChainOrderIsJoinedByItsEnds) {
  const std::vector<Entity> file = {
      {102, "102,4,3,5,7,9;"},
      {110, "110,0.,0.,0.,1.,0.,0.;", 0, "00010000"},  // bottom
      {110, "110,1.,1.,0.,0.,1.,0.;", 0, "00010000"},  // top
      {110, "110,1.,0.,0.,1.,1.,0.;", 0, "00010000"},  // right
      {110, "110,0.,0.,0.,0.,1.,0.;", 0, "00010000"},  // left, backwards
      {102, "102,3,3,5,15;"},
      {110, "110,1.,0.,0.,1.,0.5,0.;", 0, "00010000"},  // short of the top
  };
  ASSERT_EQ(import(write("chain.igs", iges_file(file)), {{"iges_convert_closed_curves_to_faces", 1}}), 0)
      << all_text();
  const LX_NurbPatch_Struct* face = patch_of("composite curve face (trimmed) (1)");
  ASSERT_NE(face, nullptr) << all_text();
  ASSERT_EQ(face->loop_count, 1);
  EXPECT_EQ(face->loops[0]->count, 5);  // four lines joined into one curve
  EXPECT_EQ(patch_of("composite curve face (trimmed) (11)"), nullptr);
  iges_convert_closed_curves_to_faces = 0;
}

// A loop in (u, v) whose lines jump along the top edge of the square twice
// (as a sphere's loop jumps at both poles), or once from its end to its
// start: where the patch collapses along that edge (its last two corners one
// point, as at a pole) the edge closes the loop; on a flat square the gaps
// are real and the composite fails, said, the patch drawn whole.
TEST_F(Iges_Surfaces, ALoopJumpingWhereThePatchCollapsesIsClosedThere) {
  auto line = [](double u0, double v0, double u1, double v1) {
    char text[96];
    std::snprintf(text, sizeof text, "110,%g,%g,0.,%g,%g,0.;", u0, v0, u1, v1);
    return std::string(text);
  };
  // The square less a notch down from the top edge, which the loop leaves
  // at (0.6, 1) and comes back to at (0.4, 1).
  const std::vector<std::string> notched = {line(0, 0, 1, 0), line(1, 0, 1, 1), line(0.6, 1, 0.5, 0.5),
                                            line(0.5, 0.5, 0.4, 1), line(0, 1, 0, 0)};
  const std::vector<std::string> open_top = {line(0, 1, 0, 0), line(0, 0, 1, 0), line(1, 0, 1, 1)};
  const struct {
    const char* what;
    const std::vector<std::string>* lines;
    bool collapses;
    int points;
    double twice_area;
  } cases[] = {{"two gaps", &notched, true, 8, 1.9},
               {"a gap from the end to the start", &open_top, true, 5, 2},
               {"two gaps, flat", &notched, false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string composite = "102," + std::to_string(c.lines->size());
    std::vector<Entity> file = {
        {144, "144,3,1,0,5;"},
        {128, bilinear_patch(0, "1.,1.,1.,1.", c.collapses ? "0.,1.,0." : nullptr), 0, "00010000"},
        {142, "142,0,3,7,0,1;", 0, "00010500"},
    };
    for (std::size_t k = 0; k < c.lines->size(); ++k) {
      composite += "," + std::to_string(9 + 2 * k);
      file.push_back({110, (*c.lines)[k], 0, "00010500"});
    }
    file.insert(file.begin() + 3, {102, composite + ";", 0, "00010500"});
    ASSERT_EQ(import(write("gap.igs", iges_file(file))), 0) << all_text();
    const bool failed = all_text().find("failed on IGES entity # 102 (Composite Curve)") != std::string::npos;
    if (c.collapses) {
      EXPECT_FALSE(failed) << all_text();
      const LX_NurbPatch_Struct* p = patch_of("nurb patch (trimmed) (1)");
      ASSERT_NE(p, nullptr) << all_text();
      ASSERT_EQ(p->loop_count, 1);
      EXPECT_EQ(p->loops[0]->count, c.points);  // the lines and the edge's pieces, closed
      EXPECT_NEAR(loop_area(p->loops[0]), c.twice_area, 1e-9);
    } else {
      EXPECT_TRUE(failed) << all_text();
      const LX_NurbPatch_Struct* p = patch_of("nurb patch (1)");
      ASSERT_NE(p, nullptr) << all_text();
      EXPECT_EQ(p->loop_count, 0);
    }
    remove_import();
  }
}

// A loop in (u, v) that does not close or crosses itself is built instead
// from its 142's model-space curve, where that lies on the surface, with no
// failure said; a loop in (u, v) that stands is kept, whatever its
// model-space curve. Without a model-space curve, or with one off the
// surface, a loop open from its end to its start is kept as read (the
// tessellation refuses it), and a composite whose curves leave a gap fails
// as before, said, the patch drawn whole.
TEST_F(Iges_Surfaces, ALoopInUVThatFailsIsBuiltFromItsModelSpaceCurve) {
  using Points = std::vector<std::array<double, 3>>;
  auto polyline = [](const Points& q) {
    std::string text = "106,2," + std::to_string(q.size());
    char number[64];
    for (const auto& p : q)
      for (double x : p) std::snprintf(number, sizeof number, ",%g", x), text += number;
    return Entity{106, text + ";", 12, "00010500"};
  };
  auto line = [](double u0, double v0, double u1, double v1) {
    char text[96];
    std::snprintf(text, sizeof text, "110,%g,%g,0.,%g,%g,0.;", u0, v0, u1, v1);
    return Entity{110, text, 0, "00010500"};
  };
  auto square = [&](double lo, double hi, double z) {
    return polyline({{lo, lo, z}, {hi, lo, z}, {hi, hi, z}, {lo, hi, z}, {lo, lo, z}});
  };
  // Three sides of a square, open from the end to the start; a figure eight;
  // a composite whose lines leave two gaps, in any order.
  const std::vector<Entity> open_sides = {polyline({{0.1, 0.1, 0}, {0.9, 0.1, 0}, {0.9, 0.9, 0}, {0.1, 0.9, 0}})};
  const std::vector<Entity> eight = {polyline({{0.1, 0.1, 0}, {0.9, 0.9, 0}, {0.9, 0.1, 0}, {0.1, 0.9, 0}, {0.1, 0.1, 0}})};
  const std::vector<Entity> apart = {{102, "102,3,9,11,13;", 0, "00010500"}, line(0.1, 0.1, 0.9, 0.1),
                                     line(0.9, 0.2, 0.9, 0.9), line(0.8, 0.9, 0.1, 0.1)};
  const std::vector<Entity> standing = {square(0.1, 0.9, 0)};
  const Entity inside = square(0.2, 0.8, 0), above = square(0.2, 0.8, 1);
  const struct {
    const char* what;
    const std::vector<Entity>* in_uv;
    const Entity* in_space;  // null: none
    bool hole;               // the loop as the only inner one, else the outer
    double twice_area;       // 0: the loop as read (trimmed) or none (whole)
    bool said;
  } cases[] = {{"open in (u, v)", &open_sides, &inside, false, 0.72, false},
               {"crossing itself in (u, v)", &eight, &inside, false, 0.72, false},
               {"a composite with a gap in (u, v)", &apart, &inside, false, 0.72, false},
               {"a hole open in (u, v)", &open_sides, &inside, true, 0.72, false},
               {"a hole, a composite with a gap", &apart, &inside, true, 0.72, false},
               {"standing in (u, v)", &standing, &inside, false, 1.28, false},
               {"open, no model-space curve", &open_sides, nullptr, false, 0, false},
               {"open, the model-space curve off the surface", &open_sides, &above, false, 0, false},
               {"a composite with a gap, no model-space curve", &apart, nullptr, false, 0, true},
               {"a hole, a composite with a gap, no model-space curve", &apart, nullptr, true, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int space = 7 + 2 * static_cast<int>(c.in_uv->size());
    const std::string on = "142,0,3,7," + std::to_string(c.in_space ? space : 0) + ",3;";
    std::vector<Entity> file = {{144, c.hole ? "144,3,1,1,0,5;" : "144,3,1,0,5;"},
                                {128, bilinear_patch(0), 0, "00010000"},
                                {142, on, 0, "00010500"}};
    file.insert(file.end(), c.in_uv->begin(), c.in_uv->end());
    if (c.in_space) file.push_back(*c.in_space);
    ASSERT_EQ(import(write("mended.igs", iges_file(file))), 0) << all_text();
    EXPECT_EQ(all_text().find("failed on IGES entity # 102") != std::string::npos, c.said) << all_text();
    if (c.said) {
      const LX_NurbPatch_Struct* p = patch_of("nurb patch (1)");
      ASSERT_NE(p, nullptr) << all_text();
      EXPECT_EQ(p->loop_count, 0);
    } else {
      const LX_NurbPatch_Struct* p = patch_of("nurb patch (trimmed) (1)");
      ASSERT_NE(p, nullptr) << all_text();
      ASSERT_EQ(p->loop_count, 1);
      EXPECT_EQ(p->boundary[0], c.hole ? 0 : 1);
      if (c.twice_area > 0) EXPECT_NEAR(std::fabs(loop_area(p->loops[0])), c.twice_area, 1e-9);
      else EXPECT_EQ(p->loops[0]->count, 4);  // the three sides as read
    }
    remove_import();
  }

  // So on a surface of revolution, whose loops are first moved by turns: a
  // hole whose curve in (u, v) does not convert (it names the surface) and
  // has no model-space curve leaves the surface whole.
  const std::vector<Entity> revolved = {{144, "144,3,1,1,0,9;"},
                                        {120, "120,5,7,0.,6.283185307;", 0, "00010000"},
                                        {110, "110,0.,0.,0.,0.,0.,1.;", 0, "00010000"},
                                        {110, "110,1.,0.,0.,1.,0.,1.;", 0, "00010000"},
                                        {142, "142,0,3,3,0,1;", 0, "00010500"}};
  ASSERT_EQ(import(write("revolved.igs", iges_file(revolved))), 0) << all_text();
  const LX_NurbPatch_Struct* p = patch_of("surf of rev (1)");
  ASSERT_NE(p, nullptr) << all_text();
  EXPECT_EQ(p->loop_count, 0);
}

TEST_F(Iges_Surfaces, TrimmedSurfacesOfBoundariesAreRefusedOnceARun) {
  const std::vector<Entity> file = {{143, "143,1,3,0;"}, {128, bilinear_patch(0), 0, "00010000"},
                                    {143, "143,1,3,0;"}};
  const std::string path = write("bounded.igs", iges_file(file));
  ASSERT_EQ(import(path), 0);
  ASSERT_EQ(import(path), 0);
  int warnings = 0;
  for (const std::string& m : messages()) warnings += m.find("rather than 143/141 entities") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(objects(), 0);
}

TEST_F(Iges_Surfaces, BrokenSurfacesAreReportedAndTheImportGoesOn) {
  const char* const broken[] = {
      // K1 below M1: fewer points than the degree needs.
      "128,1,1,2,1,0,0,1,0,0,0.,0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,0.,0.,1.,0.,1.;",
      // Falling knots.
      "128,1,1,1,1,0,0,1,0,0,0.,1.,0.5,1.,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,0.,0.,1.,0.,1.;",
      // An empty parameter range.
      "128,1,1,1,1,0,0,1,0,0,0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,0.,1.,1.,0.,1.;",
      // A zero weight.
      "128,1,1,1,1,0,0,0,0,0,0.,0.,1.,1.,0.,0.,1.,1.,1.,0.,1.,1.,0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,0.,0.,1.,0.,1.;",
  };
  for (const char* params : broken) {
    SCOPED_TRACE(params);
    ASSERT_EQ(import(write("broken.igs", iges_file({{128, params}, {128, bilinear_patch(1)}}))), 0) << all_text();
    EXPECT_NE(vx_reports::find("ERR_IMPORT_IGES_ERR1"), nullptr) << all_text();
    EXPECT_EQ(patch_of("nurb patch (1)"), nullptr);
    EXPECT_NE(patch_of("nurb patch (3)"), nullptr);
    remove_import();
  }
}

TEST_F(Iges_Surfaces, PolygonsWithAndWithoutNormalsShareOneMesh) {
  const std::vector<Entity> file = {
      {106, "106,2,3,0.,0.,0.,1.,0.,0.,0.,1.,0.;", 63},
      {106, "106,3,3,0.,0.,1.,0.,0.,1.,1.,0.,1.,0.,0.,1.,0.,1.,1.,0.,0.,1.;", 63},
  };
  ASSERT_EQ(import(write("mixed.igs", iges_file(file)), {{"compute_normals", 0}, {"flip_axes", 0}}), 0) << all_text();
  const LX_IndexedPolygons_Struct* mesh = mesh_of("lone polygons");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons, 2);
  ASSERT_EQ(mesh->normals.count, 3);
  ASSERT_NE(mesh->normals.indices, nullptr);
  // The normal indices follow the vertices; the first polygon has none.
  EXPECT_LT(mesh->normals.indices[0], 1);
  EXPECT_EQ(mesh->normals.indices[3], 1);
  EXPECT_FLOAT_EQ(mesh->normals.values[0].z, 1);
}

}  // namespace
