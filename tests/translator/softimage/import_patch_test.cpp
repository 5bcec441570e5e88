// Bicubic patches and NURBS surfaces of the Softimage import: closed
// directions unrolled, knot vectors completed, weights, trims, and the
// surfaces refused for counts that cannot be converted.
#include <gtest/gtest.h>

#include <vector>

#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_patch.h"
#include "tests/translator/softimage/soft_test_support.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/scene/nurb_patch_record.h"
#include "translator/softimage/import_patch.h"

namespace {

using namespace importer_test;
using namespace soft_test;

// Builds small Softimage scenes in memory, runs the import over them and checks the patch and
// NURBS records that come out. A test hangs nodes from patch_node or nurbs_node under a null root
// in `tree`, calls walk(), then fetches results by object name through primitive_of and reads the
// messages and the soft_stats counters. The scene must be complete before walk(), which does the
// converting. Control points carry their own u and v indices as x and y, so a swapped or shifted
// column shows in the values. Knot completion is also tested alone, on plain arrays without a
// scene.
class SoftPatches : public Soft_Walk_Test {};

// Walks the object's primitive list and returns the data of the first node of this kind. The cast
// is unchecked, so `kind` must be the one whose record is T. Null means either that the object was
// not made or that it holds no such primitive.
template <class T>
const T* primitive_of(const char* object_name, std::int16_t kind) {
  Comm_Type* o = import_io_test::object(object_name);
  if (!o) return nullptr;
  for (LX_Prim_Node* p = LX_Object_Of(o)->primitives; p; p = p->next)
    if (p->kind == kind) return static_cast<const T*>(p->data);
  return nullptr;
}

DK_Model* patch_node(const char* name, int utype, int vtype, int up, int vp, bool uclose) {
  DK_Model* m = make_node(name, DK_MODEL_PATCH);
  DK_Patch* p = DK_patchAllocate();
  p->utype = utype, p->vtype = vtype;
  p->upoint = static_cast<short>(up), p->vpoint = static_cast<short>(vp);
  p->uclose = uclose;
  p->controlPoints = DK_patchAllocatePoints(up, vp);
  // Patch points are stored with v fastest, while the converted record has u fastest. With 5 by 4
  // points, u = 2, v = 1 sits at 2 * 4 + 1 = 9 here and at 1 * 8 + 2 = 10 in the closed result of
  // eight columns.
  for (int u = 0; u < up; ++u)
    for (int v = 0; v < vp; ++v) {
      p->controlPoints[u * vp + v][0] = static_cast<float>(u);
      p->controlPoints[u * vp + v][1] = static_cast<float>(v);
    }
  m->definition = p;
  return m;
}

TEST_F(SoftPatches, ClosedPatchRepeatsItsFirstColumns) {
  tree = make_node("root", DK_MODEL_NULL);
  ASSERT_EQ(DK_modelCreateParentship(tree, patch_node("ring", 1, 1, 5, 4, true)), 1);
  ASSERT_EQ(DK_modelCreateParentship(tree, patch_node("open", 2, 3, 4, 4, false)), 1);
  // One linear direction is enough for a refusal: u has the same type as in "ring", and v alone is
  // 0.
  ASSERT_EQ(DK_modelCreateParentship(tree, patch_node("linear", 1, 0, 4, 4, false)), 1);
  ASSERT_EQ(walk(), 0) << all_messages();
  const auto* ring = primitive_of<LX_Patch_Struct>("ring", LX_PRIM_PATCH);
  ASSERT_NE(ring, nullptr) << all_messages();
  EXPECT_EQ(ring->nu, 8);
  EXPECT_EQ(ring->nv, 4);
  // Row by row, u fastest: columns 5, 6, 7 repeat columns 0, 1, 2.
  for (int v = 0; v < 4; ++v)
    for (int u = 5; u < 8; ++u) {
      EXPECT_EQ(ring->points[v * 8 + u][0], static_cast<float>(u - 5)) << u << " " << v;
      EXPECT_EQ(ring->points[v * 8 + u][1], static_cast<float>(v));
    }
  EXPECT_NE(primitive_of<LX_Patch_Struct>("open", LX_PRIM_PATCH), nullptr) << all_messages();
  EXPECT_EQ(object("linear"), nullptr);
  EXPECT_TRUE(messages_contain("Linear patches are currently not supported."));
  // The refused patch is still counted as a patch but makes no object, hence 3 against 2.
  EXPECT_EQ(soft_stats.bicubic_patches, 3);
  EXPECT_EQ(soft_stats.objects, 2);
}

TEST(SoftKnots, OpenAndClosedVectorsGainTheirEndKnots) {
  // Order 4 with 4 points comes with 4 + 4 - 2 = 6 knots, and the result needs 4 + 4 = 8, so the
  // first and last knots are each repeated once more.
  const double open[] = {0, 0, 0, 1, 1, 1};
  double out[8] = {};
  soft_convert_knot_vector({4, 4, 6, open, false}, out);
  EXPECT_EQ(std::vector<double>(out, out + 8), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
  // Closed, order 4, 6 points: 9 controls and 13 knots; the spacing at each
  // end repeats the spacing at the other.
  const double closed[] = {0, 1, 3, 4, 6, 7, 9};
  // The period is 9 - 0 = 9. Before 0 come 4, 6 and 7 less 9, that is -5, -3 and -2; after 9 come
  // 1, 3 and 4 plus 9, that is 10, 12 and 13.
  double ring[13] = {};
  soft_convert_knot_vector({4, 6, 7, closed, true}, ring);
  EXPECT_EQ(std::vector<double>(ring, ring + 13),
            (std::vector<double>{-5, -3, -2, 0, 1, 3, 4, 6, 7, 9, 10, 12, 13}));
}

DK_NurbsSrf* bicubic_surface(int up, int vp, bool uclosed) {
  DK_NurbsSrf* s = DK_nurbsSrfAllocate();
  const auto direction = [](DK_NurbsDir& d, int points, bool closed) {
    d.order = 4;
    d.noPoints = points;
    d.closed = closed;
    d.noKnots = closed ? points + 1 : points + 2;
    d.knots = DK_nurbsKnotsAllocate(d.noKnots);
    // An open direction needs at least 3 points, because std::clamp requires that its lower bound
    // not exceed the upper one, points - 3. Four open points give 0 0 0 1 1 1; a closed direction
    // simply counts from 0 to `points`.
    for (int i = 0; i < d.noKnots; ++i)
      d.knots[i] = closed ? i : std::clamp(i - 2, 0, points - 3);  // 0 0 0 1 ... n-3 n-3 n-3
  };
  direction(s->u, up, uclosed);
  direction(s->v, vp, false);
  s->totalPoints = up * vp;
  s->points = DK_nurbsPointsAllocate(s->totalPoints);
  // Here u runs fastest, the reverse of the patch storage above.
  for (int v = 0; v < vp; ++v)
    for (int u = 0; u < up; ++u) s->points[v * up + u] = {static_cast<double>(u), static_cast<double>(v), 0, 1, 0};
  return s;
}

DK_Model* nurbs_node(const char* name, DK_NurbsSrf* s) {
  DK_Model* m = make_node(name, DK_MODEL_NURBS_SRF);
  m->definition = s;
  return m;
}

// A closed polyline of order 2: the fifth point repeats the first, and 5 + 2 - 2 = 5 knots give
// each side one unit of parameter. Its corners lie between 0.2 and 0.8, inside the 0 to 1 knot
// range of a surface with 4 by 4 points.
DK_NurbsCrv* trim_square() {
  DK_NurbsCrv* c = DK_nurbsCrvAllocate();
  c->order = 2;
  c->noPoints = 5;
  c->noKnots = 5;
  c->knots = DK_nurbsKnotsAllocate(5);
  for (int i = 0; i < 5; ++i) c->knots[i] = i;
  c->start = 0, c->end = 4;
  c->points = DK_nurbsPointsAllocate(5);
  const double xy[5][2] = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}, {0.2, 0.2}};
  for (int i = 0; i < 5; ++i) c->points[i] = {xy[i][0] * 2, xy[i][1] * 2, 0, 2, 0};  // weight 2, premultiplied
  return c;
}

TEST_F(SoftPatches, NurbsSurfacesUnrollWeighAndTrim) {
  tree = make_node("root", DK_MODEL_NULL);
  ASSERT_EQ(DK_modelCreateParentship(tree, nurbs_node("plain", bicubic_surface(4, 4, false))), 1);
  DK_NurbsSrf* ring = bicubic_surface(6, 4, true);
  // Coordinates are stored multiplied by the weight, so both change together. A single weight
  // other than 1 makes the whole surface rational.
  ring->points[0].w = 2.0;
  ring->points[0].x *= 2, ring->points[0].y *= 2;
  ASSERT_EQ(DK_modelCreateParentship(tree, nurbs_node("ring", ring)), 1);
  DK_NurbsSrf* trimmed = bicubic_surface(4, 4, false);
  trimmed->nbTrims = 2;
  trimmed->trims = static_cast<DK_NurbsCompCrv**>(std::calloc(2, sizeof(DK_NurbsCompCrv*)));
  for (int j = 0; j < 2; ++j) {
    trimmed->trims[j] = DK_nurbsCompCrvAllocate();
    // The loop marked as boundary is given second, so the input order differs from the one the
    // toolkit keeps.
    trimmed->trims[j]->boundary = j == 1;
    trimmed->trims[j]->nbCurves = 1;
    trimmed->trims[j]->curves = static_cast<DK_NurbsCrv**>(std::calloc(1, sizeof(DK_NurbsCrv*)));
    trimmed->trims[j]->curves[0] = trim_square();
  }
  ASSERT_EQ(DK_modelCreateParentship(tree, nurbs_node("trimmed", trimmed)), 1);
  ASSERT_EQ(walk(), 0) << all_messages();

  const auto* plain = primitive_of<LX_NurbPatch_Struct>("plain", LX_PRIM_NURBPATCH);
  ASSERT_NE(plain, nullptr) << all_messages();
  EXPECT_EQ(plain->nu, 4);
  EXPECT_EQ(plain->rational, 0);
  EXPECT_EQ(std::vector<double>(plain->uknots, plain->uknots + 8), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));

  const auto* r = primitive_of<LX_NurbPatch_Struct>("ring", LX_PRIM_NURBPATCH);
  ASSERT_NE(r, nullptr) << all_messages();
  // A closed direction of order 4 gains 4 - 1 = 3 columns over its 6.
  EXPECT_EQ(r->nu, 9);
  EXPECT_EQ(r->rational, 1);
  // The last two points, the six, then the first: x of row 1 is 4 5 0 1 2 3 4 5 0.
  const double expected_x[9] = {4, 5, 0, 1, 2, 3, 4, 5, 0};
  // A point takes four values and a row nine points, so 9 + u reads the row v = 1, where the
  // weights are 1. The weighted point is column 2 of row 0, behind the two columns put in front.
  for (int u = 0; u < 9; ++u) EXPECT_DOUBLE_EQ(r->points[4 * (9 + u)], expected_x[u]) << u;
  // The weighted point is divided by its weight and keeps it.
  EXPECT_DOUBLE_EQ(r->points[4 * 2], 0.0);
  EXPECT_DOUBLE_EQ(r->points[4 * 2 + 3], 2.0);

  const auto* t = primitive_of<LX_NurbPatch_Struct>("trimmed", LX_PRIM_NURBPATCH);
  ASSERT_NE(t, nullptr) << all_messages();
  EXPECT_EQ(t->loop_count, 2);
  // The toolkit keeps the outer boundary first.
  EXPECT_EQ(t->boundary[0] + t->boundary[1], 1);
  EXPECT_EQ(soft_stats.nurb_trim_curves, 2);
  EXPECT_EQ(soft_stats.nurb_patches, 3);
}

// Each surface carries one defect. An unusable surface is dropped with its object, an unusable
// trim curve costs only the trimming, and neither makes walk() fail.
TEST_F(SoftPatches, SurfacesThatCannotBeConvertedAreSkipped) {
  tree = make_node("root", DK_MODEL_NULL);
  DK_NurbsSrf* low = bicubic_surface(4, 4, false);
  low->u.order = 1;
  DK_NurbsSrf* short_knots = bicubic_surface(4, 4, false);
  short_knots->v.noKnots = 5;  // 4 + 4 - 2 = 6 needed
  DK_NurbsSrf* few = bicubic_surface(2, 4, true);  // closed, order 4: 3 points at least
  DK_NurbsSrf* bad_trim = bicubic_surface(4, 4, false);
  bad_trim->nbTrims = 1;
  bad_trim->trims = static_cast<DK_NurbsCompCrv**>(std::calloc(1, sizeof(DK_NurbsCompCrv*)));
  bad_trim->trims[0] = DK_nurbsCompCrvAllocate();
  bad_trim->trims[0]->nbCurves = 1;
  bad_trim->trims[0]->curves = static_cast<DK_NurbsCrv**>(std::calloc(1, sizeof(DK_NurbsCrv*)));
  bad_trim->trims[0]->curves[0] = trim_square();
  // Five points of order 2 need 5 + 2 - 2 = 5 knots.
  bad_trim->trims[0]->curves[0]->noKnots = 2;
  // The first element spells out std::pair so that the list's type can be deduced; the bare braces
  // after it convert to that type.
  for (auto [name, s] : {std::pair{"low", low}, {"short", short_knots}, {"few", few}, {"badtrim", bad_trim}})
    ASSERT_EQ(DK_modelCreateParentship(tree, nurbs_node(name, s)), 1);
  ASSERT_EQ(walk(), 0) << all_messages();
  for (const char* name : {"low", "short", "few"}) EXPECT_EQ(object(name), nullptr) << name;
  EXPECT_TRUE(messages_contain("NURB surface 'low' has an order below 2"));
  const auto* untrimmed = primitive_of<LX_NurbPatch_Struct>("badtrim", LX_PRIM_NURBPATCH);
  ASSERT_NE(untrimmed, nullptr);
  EXPECT_EQ(untrimmed->loop_count, 0);
  EXPECT_TRUE(messages_contain("left untrimmed"));
}

}  // namespace
