// Motions of moving sets against fixed boxes: stopping at the first
// contact, sliding along a wall pass after pass, rotating and scaling up
// to contact, refusing values that are not finite; and random motions that
// CGAL confirms leave no pair of triangles intersecting.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>

#include <cmath>
#include <limits>
#include <random>

#include "tests/toolkit/collision/collision_test_support.h"
#include "toolkit/collision/col_lists.h"
#include "toolkit/collision/col_movement.h"
#include "toolkit/collision/col_triangles.h"

namespace {

using namespace collision_test;
using K = CGAL::Exact_predicates_exact_constructions_kernel;

std::vector<K::Triangle_3> world_triangles(const LX_Col_Instance* r) {
  std::vector<K::Triangle_3> out;
  const LX_Col_Object* o = r->object;
  const LdMatrix& m = r->matrix;
  auto at = [&](int v) {
    const float* p = &o->vertices[3 * v];
    double w[3];
    for (int a = 0; a < 3; ++a) w[a] = p[0] * m.m[0][a] + p[1] * m.m[1][a] + p[2] * m.m[2][a] + m.m[3][a];
    return K::Point_3(w[0], w[1], w[2]);
  };
  for (int t = 0; t < o->triangle_count; ++t)
    out.emplace_back(at(o->triangles[3 * t]), at(o->triangles[3 * t + 1]), at(o->triangles[3 * t + 2]));
  return out;
}

// Whether a moving record's triangles meet any fixed record's.
bool any_intersection() {
  for (LX_Col_Instance_List* l = picked_list; l; l = l->next)
    for (LX_Col_Instance* m = l->head; m; m = m->next)
      for (LX_Col_Instance* f = unpicked_list.head; f; f = f->next)
        for (const auto& a : world_triangles(m))
          for (const auto& b : world_triangles(f))
            if (CGAL::do_intersect(a, b)) return true;
  return false;
}

LX_Col_Instance* record_named(const char* name) {
  for (LX_Col_Instance* r : all_records())
    if (std::string(r->node->name) == name) return r;
  return nullptr;
}

class Motion : public CollisionTest {
 protected:
  // A unit cube at the origin, picked, and a wall whose face is at x = 2.
  void SetUp() override {
    CollisionTest::SetUp();
    box_object("cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    box_object("wall", {2, -20, -20}, {2.2f, 20, 20});
    place("c", "cube", {0, 0, 0});
    place("w", "wall", {0, 0, 0});
    LX_Col_Det_Update_Instance_List(nullptr);
    LX_Col_Det_Add_Selected_Instance("c");
  }
  float cube_x() { return record_named("c")->matrix.m[3][0]; }
};

TEST_F(Motion, FreeMotionsAndRefusedValues) {
  float v[3] = {-3, 1, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", v), 1);
  EXPECT_FLOAT_EQ(v[0], -3);
  EXPECT_FLOAT_EQ(v[1], 1);
  EXPECT_FLOAT_EQ(cube_x(), -3);
  EXPECT_EQ(record_named("c")->contacts, nullptr);

  float zero[3] = {0, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance(nullptr, zero), 1);
  EXPECT_EQ(zero[0], 0);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  float bad[3] = {nan, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", bad), 0);
  EXPECT_TRUE(std::isnan(bad[0]));
  float angle = std::numeric_limits<float>::infinity(), point[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
  LdMatrix result;
  EXPECT_EQ(LX_Col_Det_Rotate_Instance("c", &angle, point, axis, &result), 0);
  float scale[3] = {2, nan, 2};
  EXPECT_EQ(LX_Col_Det_Scale_Instance("c", scale, point), 0);
  EXPECT_FLOAT_EQ(cube_x(), -3);
  float w[3] = {1, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("unknown", w), 0);
}

TEST_F(Motion, WithoutSlidingATranslationStopsAtTheWall) {
  LX_Col_Det_Enable_Sliding(0);
  float v[3] = {5, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", v), 0);
  const float gap = 2.0f - (cube_x() + 0.5f);
  EXPECT_GE(gap, 0.0f);
  EXPECT_LE(gap * gap, LX_Col_Det_Get_Collision_Distance_Tolerance() * 1.01f);
  EXPECT_FLOAT_EQ(v[0], cube_x());
  EXPECT_NE(record_named("c")->contacts, nullptr) << "the contact stays on the record";
  EXPECT_FALSE(any_intersection());
  // Pressing on does not go through.
  float again[3] = {1, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", again), 0);
  EXPECT_LE(cube_x() + 0.5f, 2.0f);
}

TEST_F(Motion, WithSlidingA45DegreeTranslationSlidesAlongTheWall) {
  float v[3] = {3, 3, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", v), 0);
  const LX_Col_Instance* r = record_named("c");
  EXPECT_NEAR(r->matrix.m[3][0], 1.5f, 2e-3f);
  EXPECT_NEAR(r->matrix.m[3][1], 3.0f, 2e-3f) << "the slide carried it the whole way in y";
  EXPECT_FLOAT_EQ(v[0], r->matrix.m[3][0]) << "the vector sums the passes";
  EXPECT_FLOAT_EQ(v[1], r->matrix.m[3][1]);
  EXPECT_FALSE(any_intersection());
}

TEST_F(Motion, SlidingPassesAreLimited) {
  LX_Col_Det_Set_Maximum_Number_Of_Sliding_Iterations(1);
  float v[3] = {3, 3, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", v), 0);
  EXPECT_NEAR(v[1], 1.5f, 2e-3f) << "one pass only: stopped where the wall was met";
}

TEST_F(Motion, RotationAndScaleStopAtContact) {
  // A long bar turning about its middle sweeps into the wall.
  box_object("bar", {-3, -0.1f, -0.1f}, {3, 0.1f, 0.1f});
  place("b", "bar", {-10, 8, 0});
  LX_Col_Det_Update_Instance_List(nullptr);
  ASSERT_EQ(LX_Col_Det_Remove_Selected_Instance("c"), 1);
  LX_Col_Det_Add_Selected_Instance("b");
  box_object("post", {-0.2f, -0.2f, -5}, {0.2f, 0.2f, 5});
  place("p", "post", {-10, 11, 0});
  LX_Col_Det_Update_Instance_List(nullptr);
  float angle = 90, point[3] = {-10, 8, 0}, axis[3] = {0, 0, 1};
  LdMatrix result;
  EXPECT_EQ(LX_Col_Det_Rotate_Instance("b", &angle, point, axis, &result), 0);
  EXPECT_GT(angle, 30.0f);
  EXPECT_LT(angle, 90.0f);
  EXPECT_FALSE(any_intersection());

  ASSERT_EQ(LX_Col_Det_Remove_Selected_Instance("b"), 1);
  LX_Col_Det_Add_Selected_Instance("c");
  float scale[3] = {10, 10, 10}, centre[3] = {0, 0, 0};
  EXPECT_EQ(LX_Col_Det_Scale_Instance("c", scale, centre), 0);
  EXPECT_NEAR(scale[0], 4.0f, 0.01f) << "half of 4 reaches the wall at 2";
  EXPECT_FALSE(any_intersection());
}

TEST_F(Motion, RandomMotionsNeverEndIntersecting) {
  box_object("small", {-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f});
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-4, 4);
  for (int i = 0; i < 6; ++i) {
    const std::string name = "s" + std::to_string(i);
    // Clear of the cube to begin with.
    place(name.c_str(), "small", {u(rng) * 0.4f - 1.5f, (i % 2 ? 1.0f : -1.0f) * (1.0f + std::fabs(u(rng)) / 2), u(rng) * 0.5f});
  }
  LX_Col_Det_Update_Instance_List(nullptr);
  for (int i = 0; i < 40; ++i) {
    float v[3] = {u(rng), u(rng), u(rng)};
    LX_Col_Det_Move_Instance("c", v);
    ASSERT_FALSE(any_intersection()) << "move " << i;
  }
}

// Box kind 1: the same scene with sliding boxes.
class SlidingBoxes : public Motion {
 protected:
  void SetUp() override {
    Motion::SetUp();
    LX_Col_Det_Initialize_Collision_Detection();
    ASSERT_EQ(Lx_Option(Lt_COLLISIONDETECTION, Lt_ALGORITHM, Lt_SLIDINGBOX, Lt_CMDEND), 0);
    LX_Col_Det_Update_Instance_List(nullptr);
    LX_Col_Det_Add_Selected_Instance("c");
    ASSERT_NE(record_named("c")->slidingbox, nullptr);
  }
};

TEST_F(SlidingBoxes, StopWhereTreesStop) {
  LX_Col_Det_Enable_Sliding(0);
  float v[3] = {5, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", v), 0);
  const float gap = 2.0f - (cube_x() + 0.5f);
  EXPECT_GE(gap, 0.0f);
  EXPECT_LE(gap * gap, LX_Col_Det_Get_Collision_Distance_Tolerance() * 1.01f);
  EXPECT_FALSE(any_intersection());
  // Sliding on, at 45 degrees: along the wall as with trees.
  LX_Col_Det_Enable_Sliding(1);
  float back[3] = {-1.5f, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", back), 1);
  float slant[3] = {3, 3, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", slant), 0);
  EXPECT_NEAR(record_named("c")->matrix.m[3][1], 3.0f, 2e-3f);
  EXPECT_FALSE(any_intersection());
  float scale[3] = {10, 10, 10}, centre[3] = {0, 3, 0};
  LX_Col_Det_Scale_Instance("c", scale, centre);
  EXPECT_LT(scale[0], 10.0f);
  EXPECT_FALSE(any_intersection());
}

TEST_F(SlidingBoxes, RotateFullyAndRandomMovesStayApart) {
  float angle = 90, point[3] = {1.4f, 0, 0}, axis[3] = {0, 0, 1};
  LdMatrix result;
  EXPECT_EQ(LX_Col_Det_Rotate_Instance("c", &angle, point, axis, &result), 1) << "rotations are not tested";
  EXPECT_EQ(angle, 90.0f);
  LX_Col_Det_Destroy_Selected_Instance_List();
  LX_Col_Det_Update_Instance_List(nullptr);  // back where the scene has it
  LX_Col_Det_Add_Selected_Instance("c");
  box_object("small", {-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f});
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(-4, 4);
  for (int i = 0; i < 6; ++i) {
    const std::string name = "s" + std::to_string(i);
    // Clear of the cube to begin with.
    place(name.c_str(), "small", {u(rng) * 0.4f - 1.5f, (i % 2 ? 1.0f : -1.0f) * (1.0f + std::fabs(u(rng)) / 2), u(rng) * 0.5f});
  }
  LX_Col_Det_Update_Instance_List(nullptr);
  for (int i = 0; i < 40; ++i) {
    float v[3] = {u(rng), u(rng), u(rng)};
    LX_Col_Det_Move_Instance("c", v);
    ASSERT_FALSE(any_intersection()) << "move " << i;
  }
}

}  // namespace
namespace {

// The boxes of a translated record are where the translation took them,
// also when a scale is tested next.
TEST_F(Motion, AScaleAfterATranslationStopsAtTheWall) {
  float v[3] = {1.4f, 3, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", v), 1);
  float scale[3] = {10, 10, 10}, centre[3] = {0, 3, 0};
  EXPECT_EQ(LX_Col_Det_Scale_Instance("c", scale, centre), 0);
  EXPECT_NEAR(scale[0], 2.0f / 1.9f, 0.01f) << "the right face at 1.9 reaches the wall at 2";
  EXPECT_FALSE(any_intersection());
}

}  // namespace
namespace {

// The triangles of a record whose first corner lies within reach of a
// point, in world space.
std::vector<K::Triangle_3> triangles_near(const LX_Col_Instance* r, const std::array<double, 3>& p, double reach) {
  std::vector<K::Triangle_3> out;
  const LX_Col_Object* o = r->object;
  const LdMatrix& m = r->matrix;
  auto at = [&](int v) {
    const float* q = &o->vertices[3 * v];
    std::array<double, 3> w;
    for (int a = 0; a < 3; ++a) w[a] = q[0] * m.m[0][a] + q[1] * m.m[1][a] + q[2] * m.m[2][a] + m.m[3][a];
    return w;
  };
  for (int t = 0; t < o->triangle_count; ++t) {
    const auto a = at(o->triangles[3 * t]);
    if ((a[0] - p[0]) * (a[0] - p[0]) + (a[1] - p[1]) * (a[1] - p[1]) + (a[2] - p[2]) * (a[2] - p[2]) > reach * reach)
      continue;
    const auto b = at(o->triangles[3 * t + 1]), c = at(o->triangles[3 * t + 2]);
    out.emplace_back(K::Point_3(a[0], a[1], a[2]), K::Point_3(b[0], b[1], b[2]), K::Point_3(c[0], c[1], c[2]));
  }
  return out;
}

// Meshes as fine as a unit sphere of a million triangles: edges of about
// 0.006, so that their normals, unnormalised, are about 4e-5 long.
class FineMeshes : public CollisionTest {};

TEST_F(FineMeshes, SpheresStopWhereTheyTouch) {
  // Two spheres of radius 0.1, 10,000 triangles each, with a corner on
  // the x axis: they touch, corner to corner, 0.2 apart.
  triangle_object("ball", sphere_triangles(0.1f, 50));
  place("fixed", "ball", {0, 0, 0});
  place("moving", "ball", {0.3f, 0, 0});
  LX_Col_Det_Update_Instance_List(nullptr);
  LX_Col_Det_Add_Selected_Instance("moving");
  LX_Col_Det_Enable_Sliding(0);
  float v[3] = {-0.3f, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("moving", v), 0);
  const float reach = std::sqrt(LX_Col_Det_Get_Collision_Distance_Tolerance());
  EXPECT_GE(v[0], -0.1f - 1e-6f);
  EXPECT_LE(v[0], -0.1f + reach) << "stopped short of the touching position by more than the tolerance";
  const std::array<double, 3> contact = {0.1, 0, 0};
  const auto near_fixed = triangles_near(record_named("fixed"), contact, 0.02);
  ASSERT_GT(near_fixed.size(), 20u);
  for (const auto& a : triangles_near(record_named("moving"), contact, 0.02))
    for (const auto& b : near_fixed) ASSERT_FALSE(CGAL::do_intersect(a, b));
}

// A plate of cells of the given size in the plane x = at, |y|, |z| <= half.
std::vector<Triangle> plate_triangles(float at, float half, float cell) {
  std::vector<Triangle> out;
  const int n = static_cast<int>(std::lround(2 * half / cell));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float y0 = -half + i * cell, y1 = y0 + cell, z0 = -half + j * cell, z1 = z0 + cell;
      out.push_back({at, y0, z0, at, y1, z0, at, y1, z1});
      out.push_back({at, y0, z0, at, y1, z1, at, y0, z1});
    }
  return out;
}

// A tip slides along a plate of cells 0.01 across, whose triangles'
// normals, unnormalised, are 1e-4 long: less than 0.001 of the push.
TEST_F(FineMeshes, ATipSlidesAlongAFinePlate) {
  triangle_object("plate", plate_triangles(2, 0.3f, 0.01f));
  // A tetrahedron whose apex, at x = 0.05, points at the plate.
  const std::array<float, 3> apex = {0.05f, 0, 0}, b0 = {-0.05f, 0.05f, 0}, b1 = {-0.05f, -0.025f, 0.0433f},
                             b2 = {-0.05f, -0.025f, -0.0433f};
  auto tri = [](const std::array<float, 3>& p, const std::array<float, 3>& q, const std::array<float, 3>& r) {
    return Triangle{p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2]};
  };
  triangle_object("tip", {tri(apex, b0, b1), tri(apex, b1, b2), tri(apex, b2, b0), tri(b0, b2, b1)});
  place("p", "plate", {0, 0, 0});
  place("t", "tip", {1.9f, 0.005f, 0.005f});  // the apex over the middle of a cell
  LX_Col_Det_Update_Instance_List(nullptr);
  LX_Col_Det_Add_Selected_Instance("t");
  float v[3] = {0.2f, 0.2f, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("t", v), 0);
  const LX_Col_Instance* r = record_named("t");
  EXPECT_NEAR(r->matrix.m[3][0], 1.95f, 2e-3f);
  EXPECT_NEAR(r->matrix.m[3][1], 0.205f, 2e-3f) << "the slide carried it the whole way in y";
}

}  // namespace
namespace {

// Resting on the wall after a stop, the cube keeps its contact: a push
// straight on is taken whole by it (nothing moves, and that is a hit, not
// a free motion); a slanting push slides along the wall at once.
TEST_F(Motion, ARestingContactTakesAPushIntoTheWall) {
  float v[3] = {5, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", v), 0);
  const float x = cube_x();
  ASSERT_NE(record_named("c")->contacts, nullptr);
  float again[3] = {1, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("c", again), 0);
  EXPECT_EQ(again[0], 0.0f);
  EXPECT_EQ(cube_x(), x);
  float slant[3] = {1, 1, 0};
  LX_Col_Det_Move_Instance("c", slant);
  EXPECT_NEAR(slant[0], 0.0f, 1e-3f);
  EXPECT_NEAR(slant[1], 1.0f, 1e-3f);
  EXPECT_FALSE(any_intersection());
}

}  // namespace
namespace {

// Edge against edge: B stands upright on A with its lower edge crossing
// A's edge just above it. Its normal lifts B off A, at every size (B's
// edges are then far from parallel to A, however short they are).
TEST(ContactNormals, EdgeAgainstEdgeAtEverySize) {
  for (const float s : {1.0f, 0.006f}) {
    LX_Col_Instance fixed{}, moving{};
    make_identity(&fixed.inverse);
    LX_Col_Contact c{};
    c.kind = 2;
    c.first = &fixed;
    c.second = &moving;
    c.features[0] = 0, c.features[1] = 1, c.features[2] = 0, c.features[3] = 1;
    const float A[9] = {0, 0, 0, s, 0, 0, 0, s, 0};
    const float B[9] = {0.5f * s, -0.5f * s, 0.001f * s, 0.5f * s, 0.5f * s, 0.001f * s, 0.5f * s, 0, s};
    std::copy(A, A + 9, c.first_triangle);
    std::copy(B, B + 9, c.second_triangle);
    float n[3];
    ASSERT_EQ(Col_Calculate_Normal(&moving, &c, n), 1) << "size " << s;
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    EXPECT_NEAR(n[2] / length, 1.0f, 1e-6f) << "size " << s;
  }
}

}  // namespace
