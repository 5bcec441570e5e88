// The clean-up that ends a NURB patch's construction and the unclamping for
// exporters: loops rebuilt with an explicit boundary, curves joined where
// their ends meet, holes and the drawn range kept, and an unclamped copy
// that is the same surface with the given patch left alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/report_capture.h"
#include "toolkit/geometry/nurb_kit_view.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/scene_record.h"

namespace {

using Polyline = std::vector<std::array<double, 2>>;

class NurbCleanup : public vx_reports::Toolkit_Test {
 protected:
  // The bicubic hill (one Bezier span each way) of a new object, ready for
  // its loops; a u range when given.
  LX_NurbPatch_Struct* hill(const char* name, double u0 = 0, double u1 = 0) {
    EXPECT_EQ(Lx_Object_Define(name, Lt_CMDEND), 0);
    LX_NurbPatch_Struct* p = alloc_nurb_patch(1, 4, 4, 4, 4, -1, -1, u0 < u1 ? 1 : 0, u0, u1, 0, 0, 0, 0, 0);
    EXPECT_NE(p, nullptr);
    LX_Count_Primitive();  // as Lx_Primitive does, so the object is kept
    for (std::int16_t kind : {LX_NURB_UKNOT, LX_NURB_VKNOT})
      for (double k : {0, 0, 0, 0, 1, 1, 1, 1}) add_nurb_patch_knot(kind, k);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) add_nurb_patch_ctl_pnt(3, i, j, (i == 1 || i == 2) && (j == 1 || j == 2), 1);
    EXPECT_EQ(check_nurb_patch_data(), 0);
    return p;
  }

  // A degree-1 curve through the points, with uniform knots, in the last loop.
  static void polyline(LX_NurbPatch_Struct* p, const Polyline& points) {
    const int n = static_cast<int>(points.size());
    ASSERT_EQ(add_nurb_patch_trim_curve(p, n, 2, 0, 0, 0, 0), 0);
    for (const auto& q : points) add_nurb_patch_trimcurve_ctl_pnt(3, q[0], q[1], 0, 1);
    add_nurb_patch_trimcurve_knot(0);
    for (int i = 0; i < n; ++i) add_nurb_patch_trimcurve_knot(static_cast<double>(i) / (n - 1));
    add_nurb_patch_trimcurve_knot(1);
    ASSERT_EQ(check_nurb_curve_data(), 0);
  }

  static void finish() { Lx_Object_End(Lt_CMDEND); }

  // The point of the curve's control polygon at index i, as (u, v).
  static std::array<double, 2> at(const LX_NurbCurve_Struct* c, int i) {
    const double* q = c->points + i * LX_Nurb_Point_Size(c->rational);
    return {q[0], q[1]};
  }
};

const Polyline kTrimSquare = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}, {0.2, 0.2}};

TEST_F(NurbCleanup, AHoleOnlyPatchGetsItsRangeAsBoundaryAndKeepsItsHoles) {
  // The scene not drawing trim curves must not cost the patch its holes.
  curr_scene->trim_curves = 0;
  LX_NurbPatch_Struct* p = hill("holed", 0.1, 0.9);
  p->auto_boundary = 1;
  start_new_nurb_patch_trim_loop(p, 0);
  polyline(p, kTrimSquare);
  EXPECT_EQ(cleanup_current_nurb_patch(), 0);
  finish();
  EXPECT_EQ(curr_scene->trim_curves, 0);
  EXPECT_EQ(p->surface_clean, 1);
  EXPECT_EQ(p->curves_clean, 1);
  EXPECT_EQ(p->auto_boundary, 0);
  ASSERT_EQ(p->loop_count, 2);
  EXPECT_EQ(p->boundary[0], 1);
  EXPECT_EQ(p->boundary[1], 0);
  EXPECT_EQ(p->boundary_loops, 1);
  // The given u range survives the surface clean-up; the boundary is its rectangle.
  EXPECT_EQ(p->umin, 0.1);
  EXPECT_EQ(p->umax, 0.9);
  const LX_NurbCurve_Struct* rect = p->loops[0];
  ASSERT_EQ(p->curves_per_loop[0], 1);
  ASSERT_EQ(rect->count, 5);
  const std::array<double, 2> corners[5] = {{0.1, 0}, {0.9, 0}, {0.9, 1}, {0.1, 1}, {0.1, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(at(rect, i)[0], corners[i][0], 1e-12) << i;
    EXPECT_NEAR(at(rect, i)[1], corners[i][1], 1e-12) << i;
  }
  const LX_NurbCurve_Struct* hole = p->loops[1];
  ASSERT_EQ(hole->count, 5);
  EXPECT_EQ(hole->order, 2);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(at(hole, i)[0], kTrimSquare[i][0], 1e-12);
}

TEST_F(NurbCleanup, CurvesMeetingWithinTheToleranceJoin) {
  struct Case {
    const char* name;
    double gap;
    int curves;
  } cases[] = {{"meeting", 4e-6, 1}, {"apart", 1e-3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LX_NurbPatch_Struct* p = hill(c.name);
    start_new_nurb_patch_trim_loop(p, 1);
    polyline(p, {{0.2, 0.2}, {0.8, 0.2}});
    polyline(p, {{0.8, 0.2 + c.gap}, {0.8, 0.8}, {0.2, 0.8}});
    polyline(p, {{0.2, 0.8}, {0.2, 0.2}});
    EXPECT_EQ(cleanup_current_nurb_patch(), 0);
    finish();
    ASSERT_EQ(p->loop_count, 1);
    EXPECT_EQ(p->boundary[0], 1);
    ASSERT_EQ(p->curves_per_loop[0], c.curves);
    const LX_NurbCurve_Struct* first = p->loops[0];
    EXPECT_NEAR(at(first, 0)[0], 0.2, 1e-12);
    if (c.curves == 1) {
      ASSERT_EQ(first->count, 5);
      EXPECT_EQ(first->order, 2);
      EXPECT_NEAR(at(first, 2)[1], 0.8, 1e-12);
      EXPECT_NEAR(at(first, 4)[1], 0.2, 1e-12);
    }
  }
  // Loops declared clean are left as they are.
  LX_NurbPatch_Struct* p = hill("declared clean");
  p->curves_clean = 1;
  start_new_nurb_patch_trim_loop(p, 1);
  polyline(p, {{0.2, 0.2}, {0.8, 0.2}});
  polyline(p, {{0.8, 0.2}, {0.2, 0.2}});
  EXPECT_EQ(cleanup_current_nurb_patch(), 0);
  finish();
  EXPECT_EQ(p->curves_per_loop[0], 2);
  EXPECT_EQ(p->surface_clean, 1);
}

TEST_F(NurbCleanup, AnUntrimmedPatchStaysUntrimmed) {
  LX_NurbPatch_Struct* p = hill("plain");
  EXPECT_EQ(cleanup_current_nurb_patch(), 0);
  finish();
  EXPECT_EQ(p->loop_count, 0);
  EXPECT_EQ(p->curves_clean, 1);
  EXPECT_EQ(p->umin, 0.0);
  EXPECT_EQ(p->umax, 1.0);
}

// The surface point of a patch at (u, v), through the kit.
std::array<double, 3> point_of(const LX_NurbPatch_Struct* p, double u, double v) {
  NL_Memory a, b;
  N_inurbs(&a);
  N_inurbs(&b);
  LX_Nurb_Kit_View kv;
  NL_Point3 point{}, su{}, sv{}, n{};
  EXPECT_EQ(LX_ConvertLumoraNURBS2NLib(p, kv, &a, &b), 0);
  EXPECT_EQ(N_surnor(&kv.surface, u, v, 0, 0, &point, &su, &sv, &n), 0);
  N_enurbs(&a);
  N_enurbs(&b);
  return {point.x, point.y, point.z};
}

TEST_F(NurbCleanup, UnclampingGivesTheSameSurfaceWithOpenKnots) {
  LX_NurbPatch_Struct* p = hill("given");
  start_new_nurb_patch_trim_loop(p, 0);
  polyline(p, kTrimSquare);
  cleanup_current_nurb_patch();
  finish();
  p->mode = LX_NURB_MODE_ADAPTIVE;
  p->surface_deviation = 0.01f;
  const std::vector<double> uknots(p->uknots, p->uknots + 8);

  LX_NurbPatch_Struct* fresh = nullptr;
  ASSERT_EQ(NLIB_Unclamp_Lumora_Trimmed_Patch(&p, &fresh), 0);
  ASSERT_NE(fresh, nullptr);
  // The given patch is untouched; the new one has the defaults of a new record.
  EXPECT_EQ(std::vector<double>(p->uknots, p->uknots + 8), uknots);
  EXPECT_EQ(p->loop_count, 2);
  EXPECT_EQ(fresh->mode, LX_NURB_MODE_DISABLED);
  EXPECT_FLOAT_EQ(fresh->surface_deviation, 0.003f);
  EXPECT_EQ(fresh->surface_clean, 1);
  EXPECT_EQ(fresh->curves_clean, 1);
  ASSERT_EQ(fresh->nu, 4);
  ASSERT_EQ(fresh->uorder, 4);
  EXPECT_LT(fresh->uknots[0], fresh->uknots[3]);  // no longer p + 1 equal end knots
  EXPECT_EQ(fresh->umin, 0.0);
  EXPECT_EQ(fresh->umax, 1.0);
  for (const auto& uv : {std::array<double, 2>{0.3, 0.7}, {0.5, 0.5}, {0.9, 0.1}}) {
    const auto a = point_of(p, uv[0], uv[1]), b = point_of(fresh, uv[0], uv[1]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-9);
  }
  // Loops as the clean-up orders them, every curve unclamped as well.
  ASSERT_EQ(fresh->loop_count, 2);
  EXPECT_EQ(fresh->boundary[0], 1);
  EXPECT_EQ(fresh->auto_boundary, 0);
  const LX_NurbCurve_Struct* hole = fresh->loops[1];
  EXPECT_LT(hole->knots[0], hole->knots[1]);
  delete_nurb_patch(fresh);
  std::free(fresh);

  // In place: the patch itself is unclamped.
  ASSERT_EQ(NLIB_Unclamp_Lumora_Trimmed_Patch(&p, nullptr), 0);
  EXPECT_LT(p->uknots[0], p->uknots[3]);
  EXPECT_EQ(p->mode, LX_NURB_MODE_ADAPTIVE);
}

}  // namespace
