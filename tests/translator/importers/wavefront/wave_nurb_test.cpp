// Wavefront free-form surfaces become NURB patch objects: counts, orders,
// knots (also of the Bezier breakpoint form), weights, names, trim loops
// in the order the statements build them, and the surfaces refused with
// their message and no object.
#include <cstdint>
#include <string>

#include "tests/translator/importers/wavefront/wave_test_support.h"
#include "toolkit/scene/nurb_patch_record.h"

namespace wave_test {
namespace {

class Wave_Nurb : public Wave_Test {};

// The bicubic hill: 16 vertices on a 4 x 4 grid, the inner four raised.
std::string hill_vertices(const char* fourth = "") {
  std::string s;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const bool inner = (i == 1 || i == 2) && (j == 1 || j == 2);
      s += "v " + std::to_string(i) + " " + std::to_string(j) + (inner ? " 1" : " 0");
      if (i == 0 && j == 0) s += fourth;
      s += "\n";
    }
  return s;
}
const char kSurf[] = "surf 0 1 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";
const char kKnots[] = "parm u 0 0 0 0 1 1 1 1\nparm v 0 0 0 0 1 1 1 1\n";

const LX_NurbPatch_Struct* patch_of(const char* object_name) {
  Comm_Type* o = import_io_test::object(object_name);
  if (!o) return nullptr;
  for (LX_Prim_Node* p = LX_Object_Of(o)->primitives; p; p = p->next)
    if (p->kind == LX_PRIM_NURBPATCH) return static_cast<const LX_NurbPatch_Struct*>(p->data);
  return nullptr;
}

TEST_F(Wave_Nurb, ABicubicSurfaceInEitherKnotFormIsOnePatchObject) {
  const struct {
    const char* name;
    const char* group;
    std::string text;
  } forms[] = {
      {"bspline.obj", "a", "g a\n" + hill_vertices() + "cstype bspline\ndeg 3 3\n" + kSurf + kKnots + "end\n"},
      // Bezier surfaces give their breakpoints only.
      {"bezier.obj", "b", "g b\n" + hill_vertices() + "cstype bezier\ndeg 3 3\n" + kSurf + "parm u 0 1\nparm v 0 1\nend\n"},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(import(f.name, f.text), 0) << all_messages();
    const LX_NurbPatch_Struct* p = patch_of(f.group);
    ASSERT_NE(p, nullptr) << all_messages();
    EXPECT_EQ(p->nu, 4);
    EXPECT_EQ(p->nv, 4);
    EXPECT_EQ(p->uorder, 4);
    EXPECT_EQ(p->rational, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p->uknots[i], i < 4 ? 0.0 : 1.0);
    EXPECT_EQ(p->points[3 * 5 + 2], 1.0);  // vertex 6 is raised
    EXPECT_EQ(p->loop_count, 0);
  }
}

TEST_F(Wave_Nurb, RefusedSurfacesSayWhyAndMakeNothing) {
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"fifteen.obj", hill_vertices() + "cstype bspline\ndeg 3 3\nsurf 0 1 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n" +
                          kKnots + "end\n",
       "Number of control points incorrect for NURB patch."},
      {"linear.obj", hill_vertices() + "cstype bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 1\nparm v 0 1\nend\n",
       "Number of control points incorrect for NURB patch."},
      {"beyond.obj", "v 0 0 0\n" + std::string("cstype bspline\ndeg 3 3\n") + kSurf + kKnots + "end\n",
       "is not in the vertex list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages().clear();
    ASSERT_EQ(import(c.name, c.text), 0);
    EXPECT_NE(all_messages().find(c.message), std::string::npos) << all_messages();
    EXPECT_EQ(import_io_test::object("nurb patch"), nullptr);
  }
}

TEST_F(Wave_Nurb, WeightsNamesAndTrimLoops) {
  // A fourth value of 2.0 on one vertex makes the patch rational; no group
  // is current, so objects are named from "nurb patch".
  const std::string curves =
      "vp 0 0\nvp 1 0\nvp 1 1\nvp 0 1\nvp 0 0\n"
      "vp 0.2 0.2\nvp 0.3 0.2\nvp 0.3 0.3\nvp 0.2 0.2\n"
      "cstype bspline\ndeg 1\ncurv2 1 2 3 4 5\nparm u 0 0 0.25 0.5 0.75 1 1\nend\n"
      "deg 1\ncurv2 6 7 8 9\nparm u 0 0 0.3 0.6 1 1\nend\n";
  ASSERT_EQ(import("trim.obj", hill_vertices(" 2.0") + curves + "cstype bspline\ndeg 3 3\n" + kSurf + kKnots +
                                   "trim 0 1 1\nhole 0 1 2\nhole 0 1 -1\nend\n" + "deg 3 3\n" + kSurf + kKnots +
                                   "hole 0 1 2\nend\n"),
            0)
      << all_messages();
  const LX_NurbPatch_Struct* p = patch_of("nurb patch");
  ASSERT_NE(p, nullptr) << all_messages();
  EXPECT_EQ(p->rational, 1);
  EXPECT_EQ(p->points[3], 2.0);
  EXPECT_EQ(p->points[4 * 1 + 3], 1.0);
  // The trim loop first, as the boundary; then the holes, newest first.
  ASSERT_EQ(p->loop_count, 3);
  EXPECT_EQ(p->boundary[0], 1);
  EXPECT_EQ(p->boundary[1], 0);
  EXPECT_EQ(p->boundary[2], 0);
  EXPECT_EQ(p->loops[0]->count, 5);
  EXPECT_EQ(p->loops[2]->count, 4);  // curve -1: the last curv2
  EXPECT_EQ(p->auto_boundary, 0);
  // A lone hole: the reader hands one inner loop with the automatic
  // boundary on; the clean-up ending the patch's construction makes that
  // boundary explicit (the rectangle of the range) ahead of the hole.
  const LX_NurbPatch_Struct* q = patch_of("nurb patch #2");
  ASSERT_NE(q, nullptr) << all_messages();
  ASSERT_EQ(q->loop_count, 2);
  EXPECT_EQ(q->boundary[0], 1);
  EXPECT_EQ(q->boundary[1], 0);
  EXPECT_EQ(q->loops[0]->count, 5);
  EXPECT_EQ(q->loops[0]->points[3 * 2], 1.0);  // the corner (umax, vmax)
  EXPECT_EQ(q->loops[1]->count, 4);
  EXPECT_EQ(q->auto_boundary, 0);
  EXPECT_EQ(q->curves_clean, 1);
}

TEST_F(Wave_Nurb, SurfacesAreDroppedWhenNotWanted) {
  ASSERT_EQ(import("off.obj", "g hill\n" + hill_vertices() + "cstype bspline\ndeg 3 3\n" + kSurf + kKnots + "end\n",
                   {}, {{"read_nurb_patches", 0}}),
            0);
  EXPECT_EQ(patch_of("hill"), nullptr);
}

}  // namespace
}  // namespace wave_test
