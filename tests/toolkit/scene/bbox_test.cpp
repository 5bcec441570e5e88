// Bounding boxes of objects and primitives, and the primitive starters that
// fill them while an object is defined.
#include <cmath>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/bbox.h"

using namespace scene_test;

class Boxes : public SceneTest {};

TEST_F(Boxes, ObjectBoxesAreSetOnlyWhenMinimumIsBelowMaximum) {
  Comm_Type* o = make_object("o", false);
  const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1}, bad[3] = {1, -1, 1};
  // Y alone is inverted here, 0 against -1, and one bad axis is enough: the error is reported and
  // the object stays without a box.
  set_object_bb("o", zero, bad);
  EXPECT_EQ(count("ERR_BB_MIN_MAX"), 1);
  EXPECT_EQ(LX_Object_Of(o)->bbox, nullptr);
  set_object_bb("o", one, one);  // a point is a box
  ASSERT_NE(LX_Object_Of(o)->bbox, nullptr);
  set_object_bb("o", zero, one);
  const float* b = LX_Object_Of(o)->bbox;
  // A box is eight floats: the minimum corner, a 1, the maximum corner, and another 1.
  const float expected[8] = {0, 0, 0, 1, 1, 1, 1, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], expected[i]) << i;
}

TEST_F(Boxes, GrowMergeKludgeAndTransform) {
  float* box = nullptr;
  const float p[3] = {0, 0, 0}, q[3] = {1, 2, 3};
  // The first point is passed with 1, which starts the box; the next with 0, which grows it.
  update_bb(&box, p, 1);
  update_bb(&box, q, 0);
  LX_Prim_Node prim{};
  prim.bbox = box;
  kludge_bounding_box(&prim);
  // Each side moves out by the full extent of its axis. On Z the box runs from 0 to 3, so it
  // becomes 0 - 3 = -3 to 3 + 3 = 6.
  const float kludged[8] = {-1, -2, -3, 1, 2, 4, 6, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(box[i], kludged[i]) << i;

  float* merged = nullptr;
  // The union with a null box takes over the values of the other one in memory of its own, which
  // is why both are freed at the end.
  BB_Union(&merged, box);
  const float far_box[8] = {5, 5, 5, 1, 7, 7, 7, 1};
  BB_Union(&merged, far_box);
  EXPECT_EQ(merged[0], -1);
  EXPECT_EQ(merged[6], 7);

  // The unit box about the origin turned 45 degrees about Z.
  const float unit[8] = {-0.5f, -0.5f, -0.5f, 1, 0.5f, 0.5f, 0.5f, 1};
  LdMatrix m;
  make_identity(&m);
  rot_matrix(&m, 293, 45.0f, 0);
  float result[8] = {};
  // A corner lies sqrt(0.5 * 0.5 + 0.5 * 0.5) = 0.7071 from the Z axis and is turned onto the X or
  // Y axis, so those extents grow while Z keeps 0.5.
  FindBoundingBoxExtents(unit, result, &m);
  EXPECT_NEAR(result[0], -0.70710678f, 1e-5);
  EXPECT_NEAR(result[4], 0.70710678f, 1e-5);
  EXPECT_NEAR(result[5], 0.70710678f, 1e-5);
  EXPECT_NEAR(result[6], 0.5f, 1e-6);
  std::free(box);
  std::free(merged);
}

TEST_F(Boxes, SurfacesOfRevolutionAreSymmetricAboutY) {
  Comm_Type* o = add_object("vase");
  alloc_revolve_params(0, 1, 360.0f, 0, 0.0f, 0, 12, 5);
  alloc_vertex(1, 0, 0, 1);
  alloc_vertex(2, 3, 0, 1);
  alloc_vertex(0.5f, 4, 0, 1);
  // A leading 0 opens the primitive and a leading 1 closes it. Spline type, tension and vertex
  // count come with the closing call, the subdivisions with the opening one.
  alloc_revolve_params(1, 0, 0.0f, 383, 0.5f, 3, 0, 0);
  LX_Prim_Node* prim = LX_Object_Of(o)->primitives;
  ASSERT_NE(prim, nullptr);
  auto* rec = static_cast<LX_Revolve_Struct*>(prim->data);
  EXPECT_EQ(rec->centered, 1);
  EXPECT_EQ(rec->rotation_subdivision, 12);
  EXPECT_EQ(rec->spline_subdivision, 5);
  EXPECT_EQ(rec->count, 3);
  // The largest profile radius, 2, bounds both X and Z; Y keeps the profile's own range, 0 to 4.
  const float expected[8] = {-2, 0, -2, 1, 2, 4, 2, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(prim->bbox[i], expected[i]) << i;
  // A cardinal profile grows the box threefold.
  alloc_revolve_params(0, 0, 90.0f, 0, 0.0f, 0, 0, 0);
  alloc_vertex(1, 0, 0, 1);
  alloc_vertex(1, 1, 0, 1);
  // Radius 1 gives X from -1 to 1, widened by its extent 2 to -3 and 3. Y from 0 to 1 becomes -1
  // to 2.
  alloc_revolve_params(1, 0, 0.0f, 384, 0.5f, 2, 0, 0);
  const float* b = LX_Object_Of(o)->primitives->next->bbox;
  EXPECT_EQ(b[0], -3.0f);
  EXPECT_EQ(b[5], 2.0f);
  curr_scene->curr_object = nullptr;
}

TEST_F(Boxes, GeneralizedCylinderSteps) {
  Comm_Type* o = add_object("tube");
  alloc_gencyl_data(0, 0, 0, 0, 0, 0, 1, 1, 8, 6);
  alloc_gencyl_data(0, 0, 0, 0, 0, LX_DATA_PATH, 0, 0, 0, 0);
  alloc_gencyl_data(0, 5, 0, 0, 0, LX_DATA_PATH, 0, 0, 0, 0);
  alloc_gencyl_data(1, 0, 0, 0, 0, LX_DATA_CONTOUR, 0, 0, 0, 0);
  alloc_gencyl_data(0.2f, 0.7f, 0, 0, 0, LX_DATA_COLOR, 0, 0, 0, 0);
  // The second value and the second spline type belong to the contour, as the checks on 0.25 and
  // 384 show.
  alloc_gencyl_data(0.5f, 0.25f, 0, 383, 384, LX_GENCYL_TENSION, 0, 0, 0, 0);
  alloc_gencyl_data(2, 3, 0, 0, 0, LX_GENCYL_OFFSET, 0, 0, 0, 0);
  alloc_gencyl_data(90, 0, 0, 0, 0, LX_GENCYL_TWIST, 0, 0, 0, 0);
  auto* rec = static_cast<LX_GenCyl_Struct*>(LX_Object_Of(o)->primitives->data);
  EXPECT_EQ(rec->capped, 1);
  EXPECT_EQ(rec->path_subdivision, 8);
  EXPECT_EQ(rec->path_count, 2);
  EXPECT_EQ(rec->contour_count, 1);
  EXPECT_EQ(rec->colour_count, 1);
  EXPECT_EQ(rec->contour_spline_type, 384);
  EXPECT_FLOAT_EQ(rec->contour_tension, 0.25f);
  EXPECT_FLOAT_EQ(rec->offset[1], 3.0f);
  EXPECT_FLOAT_EQ(rec->twist, 90.0f);
  int items = 0;
  for (Data_Type* d = rec->list.head; d; d = d->next) ++items;
  // Two path points, one contour point and one colour make list items; tension, offset and twist
  // are fields of the record.
  EXPECT_EQ(items, 4);
  EXPECT_THROW(alloc_gencyl_data(0, 0, 0, 0, 0, 999, 0, 0, 0, 0), LX_Abort);
  curr_scene->curr_object = nullptr;
}
