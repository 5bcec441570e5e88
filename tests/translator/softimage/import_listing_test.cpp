// The import debug listing of a tree holding one of each record the listing
// shows (bicubic patch, NURBS surface with a trim, spline, NURBS curve,
// spline and NURBS faces, a projected surface), against its golden file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "dbdk/dk_face.h"
#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_patch.h"
#include "dbdk/dk_spline.h"
#include "tests/translator/softimage/soft_test_support.h"

namespace {

using namespace importer_test;
using namespace soft_test;

// A straight line from (x0, 0.5) to (x1, 0.5): order 2 with two points is degree one. The knot
// count is noPoints + order - 2 = 2, without the extra end knots of a full knot vector. The caller
// attaches the curve to a model, trim or face, which then holds it.
DK_NurbsCrv* line_curve(double x0, double x1) {
  DK_NurbsCrv* c = DK_nurbsCrvAllocate();
  c->order = 2, c->noPoints = 2, c->noKnots = 2;
  c->knots = DK_nurbsKnotsAllocate(2);
  c->knots[0] = 0, c->knots[1] = 1;
  c->start = 0, c->end = 1;
  c->points = DK_nurbsPointsAllocate(2);
  c->points[0] = {x0, 0.5, 0, 1, 0};
  c->points[1] = {x1, 0.5, 0, 1, 0};
  c->closeInfo = 3;  // no name: written as unknown
  return c;
}

DK_Spline* bezier_spline() {
  DK_Spline* s = DK_splineAllocate();
  s->type = 1;
  s->nbKeys = 2;
  s->keys = DK_splineKeyAllocate(2);
  for (int i = 0; i < 2; ++i) {
    s->keys[i].position[0] = static_cast<float>(i);
    // The flags of the keys (2 and 1) and of the spline (4 and 3) all differ, so a listing that
    // mixed up two of these fields would not match the golden file.
    s->keys[i].constraint = 2;
    s->keys[i].segment = 1;
  }
  s->constraint = 4, s->segment = 3;
  s->next = DK_splineAllocate();  // a linear sub-segment: positions and flags only
  s->next->nbKeys = 1;
  s->next->keys = DK_splineKeyAllocate(1);
  return s;
}

class SoftListing : public Soft_Walk_Test {};

TEST_F(SoftListing, EveryRecordKindMatchesTheGoldenListing) {
  tree = make_node("root", DK_MODEL_NULL);
  DK_Model* patch = make_node("lid", DK_MODEL_PATCH);
  DK_Patch* p = DK_patchAllocate();
  p->utype = 1, p->vtype = 3, p->upoint = 4, p->vpoint = 1, p->vtension = 0.5f;
  // The dimensions must agree with upoint and vpoint above: 4 * 1 = 4 control points, which the
  // loop spreads along x.
  p->controlPoints = DK_patchAllocatePoints(4, 1);
  for (int i = 0; i < 4; ++i) p->controlPoints[i][0] = static_cast<float>(i);
  p->approx_type = 0;  // no name: the label ends the block
  patch->definition = p;
  ASSERT_EQ(DK_modelCreateParentship(tree, patch), 1);

  DK_Model* surface = make_node("hill", DK_MODEL_NURBS_SRF);
  DK_NurbsSrf* s = DK_nurbsSrfAllocate();
  for (DK_NurbsDir* d : {&s->u, &s->v}) {
    d->order = 2, d->noPoints = 2, d->noKnots = 2, d->start = 0, d->end = 1;
    d->knots = DK_nurbsKnotsAllocate(2);
    d->knots[1] = 1;
  }
  s->v.closed = 1;
  // The closed direction takes one knot more than the open one, 3 instead of 2. The array made in
  // the loop is too short for that, so it is freed and replaced.
  s->v.noKnots = 3;
  std::free(s->v.knots);
  s->v.knots = DK_nurbsKnotsAllocate(3);
  s->v.knots[1] = 1, s->v.knots[2] = 2;
  s->totalPoints = 4;
  s->points = DK_nurbsPointsAllocate(4);
  // The first index runs fastest: i = 0..3 gives (0, 0), (1, 0), (0, 1), (1, 1). The casts are
  // needed because a braced list does not accept an int for a double.
  for (int i = 0; i < 4; ++i) s->points[i] = {double(i % 2), double(i / 2), 0, 1, 0};
  s->nbTrims = 1;
  s->trims = static_cast<DK_NurbsCompCrv**>(std::calloc(1, sizeof(DK_NurbsCompCrv*)));
  s->trims[0] = DK_nurbsCompCrvAllocate();
  s->trims[0]->boundary = 1;
  s->trims[0]->nbCurves = 1;
  s->trims[0]->curves = static_cast<DK_NurbsCrv**>(std::calloc(1, sizeof(DK_NurbsCrv*)));
  // The trim runs from 0.25 to 0.75 at height 0.5, inside the surface's 0 to 1 range in both
  // directions.
  s->trims[0]->curves[0] = line_curve(0.25, 0.75);
  surface->definition = s;
  ASSERT_EQ(DK_modelCreateParentship(tree, surface), 1);

  DK_Model* spline = make_node("path", DK_MODEL_SPLINE);
  spline->definition = bezier_spline();
  ASSERT_EQ(DK_modelCreateParentship(tree, spline), 1);
  DK_Model* curve = make_node("edge", DK_MODEL_NURBS_CRV);
  curve->definition = line_curve(0, 1);
  ASSERT_EQ(DK_modelCreateParentship(tree, curve), 1);
  DK_Model* face = make_node("sheet", DK_MODEL_FACE);
  DK_Face* f = DK_faceAllocate();
  // The flag has to agree with the member filled below: this face is bounded by NURBS curves.
  f->flag = DK_FACE_NURBS;
  f->nbCurves = 1;
  f->curves = static_cast<DK_NurbsCrv**>(std::calloc(1, sizeof(DK_NurbsCrv*)));
  f->curves[0] = line_curve(0, 2);
  face->definition = f;
  ASSERT_EQ(DK_modelCreateParentship(tree, face), 1);

  DK_Model* mesh = make_mesh("board");
  DK_Material* m = material("painted");
  m->textures = texture("grain.tif", "grain");
  m->textures->method = 5;
  m->textures->supportSize[0] = 2;
  m->textures->txtsup_rot[1] = 0.5f;
  add_material(mesh, m);
  ASSERT_EQ(DK_modelCreateParentship(tree, mesh), 1);

  // Opened before the walk, because the listing is written while the tree is imported.
  open_listing();
  ASSERT_EQ(walk(), 0) << all_messages();
  const std::string text = listing();
  const std::filesystem::path golden = std::filesystem::path(VX_FIXTURES_DIR) / "softimage/import_listing.txt";
  // With the variable set, the golden file is rewritten first and the comparison then reads back
  // the same text, so such a run only records the output; the change to the file has to be judged
  // by reading it.
  if (std::getenv("VX_WRITE_GOLDEN")) vx_test_support::Write_File(golden, text);
  EXPECT_EQ(text, vx_test_support::Read_File(golden));
}

}  // namespace
