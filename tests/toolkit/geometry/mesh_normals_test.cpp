// Vertex normals by angle and by masks, orientation (flips and unifying)
// and smoothing groups.
#include <cmath>
#include <cstring>

#include "mesh_test_support.h"

using namespace mesh_test;

namespace {

// Averaged and normalized values carry rounding errors, so each component may differ by 1e-5.
void expect_near(const LdVector& a, const LdVector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5);
  EXPECT_NEAR(a.y, b.y, 1e-5);
  EXPECT_NEAR(a.z, b.z, 1e-5);
}

// The facet normal of polygon p.
LdVector facet(const LX_IndexedPolygons_Struct* m, std::int32_t p) {
  // Polygons have no stored start, so the index of the first corner is the sum of the counts
  // before it: for face 2 of a cube, 4 + 4 = 8.
  std::int64_t first = 0;
  for (std::int32_t q = 0; q < p; ++q) first += m->vertices_per_polygon[q];
  LdVector n{};
  make_indexed_normal(m->vertices.values, m->vertices.indices + first, m->vertices_per_polygon[p], &n.x);
  return n;
}

// For operations that take no arguments of their own. The flips and the unifying return the number
// of polygons they turned.
int manipulate(const char* object, LdToken token) { return Lx_Manipulate_IndexedPolygons(object, 0, token, Lt_CMDEND); }

}  // namespace

TEST_F(MeshTest, CubeNormalsKeepHardEdgesAtThirtyDegreesAndSmoothAtAHundred) {
  Spec s = cube();
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  float angle = 30.0f;
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("mesh", 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND), 6);
  // Neighbouring faces of a cube meet at 90 degrees, beyond the limit of 30, so every corner keeps
  // its own face's normal and six distinct normals remain. Each face has four corners, hence i /
  // 4.
  for (std::int32_t i = 0; i < m->indices; ++i) expect_near(corner_value(m, LX_IP_NORMALS, i), facet(m, i / 4));
  EXPECT_VALID_MESH(m);

  angle = 100.0f;
  // With a limit above 90 degrees the three faces at a vertex are averaged, leaving one normal for
  // each of the eight vertices.
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("mesh", 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND), 8);
  const float k = 1.0f / std::sqrt(3.0f);
  for (std::int32_t i = 0; i < m->indices; ++i) {
    const LdVector& v = m->vertices.values[m->vertices.indices[i] - 1];
    // Coordinates of 0 or 1 become -1 or 1, and k scales the result to unit length. Vertex (1, 0,
    // 0) gives (k, -k, -k), pointing away from the centre.
    expect_near(corner_value(m, LX_IP_NORMALS, i), {(v.x * 2 - 1) * k, (v.y * 2 - 1) * k, (v.z * 2 - 1) * k});
  }
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, MaskNormalsAverageOnlyFacesThatShareBits) {
  Spec s = cube();
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  // Bottom (0), front (2) and left (5) meet at vertex 1.
  std::int32_t masks[6] = {1, 0, 1, 0, 0, 2};
  EXPECT_GT(Lx_Manipulate_IndexedPolygons("mesh", 0, Lt_CALCNORMALS, Lt_BITMASKS, masks, Lt_CMDEND), 0);
  const float h = std::sqrt(0.5f);
  // Corner numbers are face * 4 plus the position in the face, so 8 starts the front and 21 is the
  // second corner of the left face.
  expect_near(corner_value(m, LX_IP_NORMALS, 0), {0, -h, -h});   // bottom at vertex 1
  expect_near(corner_value(m, LX_IP_NORMALS, 8), {0, -h, -h});   // front at vertex 1
  expect_near(corner_value(m, LX_IP_NORMALS, 21), {-1, 0, 0});   // left at vertex 1
  expect_near(corner_value(m, LX_IP_NORMALS, 4), {0, 0, 1});     // top: mask 0, flat
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, ShortAndDegeneratePolygonsGetNoOrAFixedNormal) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}};
  // A line, a triangle whose corners lie in a row, and a proper triangle, in that order.
  s.vpp = {2, 3, 3};
  s.indices = {1, 2,  1, 2, 3,  1, 2, 4};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_GT(LX_IndexedPolygons_Calc_Normals(Lt_ANGLE, m, 0.0f, nullptr), 0);
  const std::vector<std::int32_t> n = effective(m, LX_IP_NORMALS);
  // The line's corners get the index -1, meaning no normal, so readers must check for it before
  // looking up a value.
  EXPECT_EQ(n[0], -1);
  EXPECT_EQ(n[1], -1);
  expect_near(corner_value(m, LX_IP_NORMALS, 2), {0, 0, 1});  // collinear
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, UnifyingOrientationFollowsTheFirstPolygonOfEachGroup) {
  struct Case {
    std::vector<std::int32_t> indices;
    int flipped;
    std::vector<std::int32_t> after;
  };
  // Neighbours agree when they run along their common edge in opposite directions. In the first
  // case both go from 1 to 2, so the second triangle is reversed to 4, 2, 1. In the second case it
  // already goes from 2 to 1 and stays.
  const Case cases[] = {{{1, 2, 3, 1, 2, 4}, 1, {1, 2, 3, 4, 2, 1}}, {{1, 2, 3, 2, 1, 4}, 0, {1, 2, 3, 2, 1, 4}}};
  for (const Case& c : cases) {
    Spec s;
    s.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    s.vpp = {3, 3};
    s.indices = c.indices;
    LX_IndexedPolygons_Struct* m = build(s, "pair");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(manipulate("pair", Lt_UNIFYORIENTATION), c.flipped);
    EXPECT_EQ(vertex_indices(m), c.after);
    EXPECT_VALID_MESH(m);
    // Removed so that the next case can use the same name.
    delete_object(lookup_name(&curr_scene->objects, "pair"));
  }
}

TEST_F(MeshTest, ACubeWithOneReversedFaceIsReorientedOutwards) {
  Spec s = cube();
  // Entries 8 to 11 are the corners of face 2.
  std::reverse(s.indices.begin() + 8, s.indices.begin() + 12);  // the front face
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(manipulate("mesh", Lt_UNIFYORIENTATION), 1);
  for (std::int32_t p = 0; p < 6; ++p) {
    const LdVector n = facet(m, p);
    // One corner is enough: every corner of a face lies at the same distance from the centre along
    // that face's normal, so the product is 0.5 for a face turned outward and -0.5 otherwise.
    const LdVector c = m->vertices.values[m->vertices.indices[p * 4] - 1];
    // Every face now points away from the centre.
    EXPECT_GT(n.x * (c.x - 0.5f) + n.y * (c.y - 0.5f) + n.z * (c.z - 0.5f), 0.0f) << "face " << p;
  }
  // The cube already faces outward, so nothing turns. Inward then turns all six, and asking again
  // turns none: the call tests the orientation and does not flip blindly.
  EXPECT_EQ(manipulate("mesh", Lt_FLIPNORMALSOUTWARD), 0);
  EXPECT_EQ(manipulate("mesh", Lt_FLIPNORMALSINWARD), 6);
  EXPECT_EQ(manipulate("mesh", Lt_FLIPNORMALSINWARD), 0);
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, AFlatPolygonIsNeverFlippedByVolume) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  s.vpp = {4};
  s.indices = {1, 2, 3, 4};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  // A flat polygon encloses no volume, so there is no inside to decide by, and both requests have
  // to leave it alone.
  EXPECT_EQ(manipulate("mesh", Lt_FLIPNORMALSINWARD), 0);
  EXPECT_EQ(manipulate("mesh", Lt_FLIPNORMALSOUTWARD), 0);
  EXPECT_EQ(vertex_indices(m), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST_F(MeshTest, FlippingAllReversesEveryIndexArrayOnceAndNegatesNormals) {
  Spec s;
  s.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
  s.vpp = {8};
  // The marker stays in place and each contour is reversed on its own: 1 2 3 4 becomes 4 3 2 1,
  // and 5 7 6 becomes 6 7 5. Reversing across the marker would mix the outline with the hole.
  s.indices = {1, 2, 3, 4, -999, 5, 7, 6};
  for (int i = 0; i < 7; ++i) s.normals.values.push_back({0, 0, 1});
  s.opacities.values = {{0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}};
  s.opacities.indices = {1, 2, 3, 1, -999, 2, 3, 1};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(manipulate("mesh", Lt_FLIPALLNORMALS), 1);
  EXPECT_EQ(vertex_indices(m), (std::vector<std::int32_t>{4, 3, 2, 1, -999, 6, 7, 5}));
  // The opacities have their own indices, which must be reversed in the same way or each corner
  // would get another's value.
  EXPECT_EQ(effective(m, LX_IP_OPACITIES), (std::vector<std::int32_t>{1, 3, 2, 1, -999, 1, 3, 2}));
  // The normals still use the vertex indices. Reversing that array a second time on their behalf
  // would undo the flip.
  EXPECT_EQ(m->normals.shared, 1);
  EXPECT_EQ(m->normals.values[0].z, -1.0f);
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, ReversedPolygonsGetNegatedNormalsThatAreMergedAgain) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, -1, 0}};
  s.vpp = {3, 3, 3};
  // The third triangle agrees with the second as given, so once the second is reversed the third
  // has to follow, which makes two flips.
  s.indices = {1, 2, 3, 1, 2, 4, 2, 5, 4};  // the second against the first, the third with it
  s.normals.values = {{0, 0, 1}};
  s.normals.indices = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(manipulate("mesh", Lt_UNIFYORIENTATION), 2);
  // All nine corners shared one normal. The six reversed corners need its negative, which is
  // stored once instead of six times, while the first triangle keeps the original.
  EXPECT_EQ(m->normals.count, 2);
  for (std::int32_t i = 3; i < 9; ++i) expect_near(corner_value(m, LX_IP_NORMALS, i), {0, 0, -1});
  expect_near(corner_value(m, LX_IP_NORMALS, 0), {0, 0, 1});
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, SmoothingGroupsFollowSharedNormals) {
  Spec faceted = cube();
  // All six values are equal, but each face uses an index of its own. The groups go by shared
  // indices, so nothing is joined here.
  for (int f = 0; f < 6; ++f) faceted.normals.values.push_back({0, 0, 1});
  for (int i = 0; i < 24; ++i) faceted.normals.indices.push_back(i / 4 + 1);
  ASSERT_NE(build(faceted, "faceted"), nullptr);
  // Starts as a non-null value to show that the call itself sets the pointer to null when there
  // are no groups.
  LdInt* masks = reinterpret_cast<LdInt*>(1);
  EXPECT_EQ(Lx_Compute_Smoothing_Groups("faceted", 0, &masks), 0);
  EXPECT_EQ(masks, nullptr);

  Spec s = cylinder(8);
  ASSERT_NE(build(s, "cylinder"), nullptr);
  EXPECT_EQ(Lx_Compute_Smoothing_Groups("cylinder", 0, &masks), 0);
  ASSERT_NE(masks, nullptr);
  // The eight sides are joined all the way round through their normals and form one group, the
  // first bit. The two end polygons join nothing and get 0.
  for (int p = 0; p < 8; ++p) EXPECT_EQ(masks[p], 1) << "side " << p;
  EXPECT_EQ(masks[8], 0);
  EXPECT_EQ(masks[9], 0);
  // The caller owns the returned array and has to free it with the toolkit's function.
  Lx_Free_Memory(masks);
}

TEST_F(MeshTest, RegionsBeyondThirtyTwoNeighboursTakeTheFirstBit) {
  // A fan of 40 regions around one vertex, each two triangles joined by a
  // shared normal; every region touches every other at the centre.
  const int regions = 40;
  Spec s;
  s.vertices.push_back({0, 0, 0});
  // The rim spans 3 radians, less than a full turn, so the first and last regions meet only at the
  // centre. Rim point i is vertex i + 2, since vertex 1 is the centre.
  for (int i = 0; i <= 2 * regions; ++i) {
    const double a = 3.0 * i / (2 * regions);
    s.vertices.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0});
  }
  for (int k = 0; k < regions; ++k) {
    const int a = 2 + 2 * k, b = a + 1, c = a + 2;
    // Both triangles of a region use the centre and the middle rim point b; neighbouring regions
    // share a and c.
    for (int v : {1, a, b, 1, b, c}) s.indices.push_back(v);
    s.vpp.push_back(3);
    s.vpp.push_back(3);
    const int shared = static_cast<int>(s.normals.values.size()) + 1;
    s.normals.values.push_back({0, 0, 1});
    for (int i = 0; i < 5; ++i) s.normals.values.push_back({0, 0, 1});
    // Only corner b has the same index in both triangles, so each region is joined through that
    // one normal. For k = 0 the corners use 2, 3, 1 and 4, 1, 5. The centre's normals all differ,
    // which keeps the regions apart.
    for (int n : {shared + 1, shared + 2, shared, shared + 3, shared, shared + 4}) s.normals.indices.push_back(n);
  }
  ASSERT_NE(build(s, "fan"), nullptr);
  LdInt* masks = nullptr;
  ASSERT_EQ(Lx_Compute_Smoothing_Groups("fan", 0, &masks), 0);
  ASSERT_NE(masks, nullptr);
  for (int k = 0; k < regions; ++k) {
    // Regions 0 to 31 take one bit each and use up the mask, so regions 32 to 39 fall back to 1.
    // The shift is unsigned because bit 31 does not fit a signed 32-bit one.
    const LdInt expected = k < 32 ? static_cast<LdInt>(1u << k) : 1;
    EXPECT_EQ(masks[2 * k], expected) << "region " << k;
    EXPECT_EQ(masks[2 * k + 1], expected) << "region " << k;
  }
  Lx_Free_Memory(masks);
}

TEST_F(MeshTest, ExportRepairsFillMissingNormalsAndValues) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  s.vpp = {3, 3, 2};
  s.indices = {1, 2, 3, 1, 4, 2, 3, 4};
  s.colors.values = {{0.5f, 0, 0}};
  s.colors.indices = {1, 1, 1, -1, -1, -1, 1, 1};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);

  // Facet normals into a slot of one normal per polygon.
  m->normals.count = m->polygons;
  m->normals.values = static_cast<LdVector*>(Lx_Alloc_Memory(0, 1, m->polygons * sizeof(LdVector)));
  m->normals.indices = static_cast<std::int32_t*>(Lx_Alloc_Memory(0, 1, m->indices * sizeof(std::int32_t)));
  LX_Calc_IP_VertexNormals_From_GeoNormals(m);
  EXPECT_EQ(effective(m, LX_IP_NORMALS), (std::vector<std::int32_t>{1, 1, 1, 2, 2, 2, 3, 3}));
  expect_near(m->normals.values[0], {0, 0, 1});
  expect_near(m->normals.values[1], {0, 1, 0});
  expect_near(m->normals.values[2], {0, 1, 0});  // a line has none of its own
  EXPECT_VALID_MESH(m);

  const float white[3] = {1, 1, 1};
  // The three corners with -1 all refer to a single appended value, so the count grows by one and
  // they become index 2.
  LX_RemoveNegativeIndicesFromArray(&m->colors, m->indices, white);
  EXPECT_EQ(m->colors.count, 2);
  EXPECT_EQ(effective(m, LX_IP_COLORS), (std::vector<std::int32_t>{1, 1, 1, 2, 2, 2, 1, 1}));
  expect_near(m->colors.values[1], {1, 1, 1});

  // Corner 4 is the second of polygon 1. It gets that polygon's facet normal as a new fourth
  // entry, although entry 2 already holds the same direction.
  m->normals.indices[4] = -1;
  LX_RemoveNegativeIndicesFromNormalArray(m);
  EXPECT_EQ(m->normals.count, 4);
  EXPECT_EQ(effective(m, LX_IP_NORMALS)[4], 4);
  expect_near(m->normals.values[3], {0, 1, 0});
  EXPECT_VALID_MESH(m);

  LdVector n{};
  const LdInt outer[] = {1, 2, 3, -999, 4};
  // Only the outline before the marker counts: vertices 1, 2 and 3 give +z, and vertex 4 behind
  // the marker has no influence.
  EXPECT_EQ(Lx_Make_Indexed_Normal(m->vertices.values, outer, 5, &n), 1);
  expect_near(n, {0, 0, 1});
}

// A whole triangle is read in place, other contours through a filtered
// copy; both must give the same bits, for large triangles and for tiny ones
// whose normal needs the scaled sums.
TEST_F(MeshTest, ATriangleHasTheSameNormalReadInPlaceOrFiltered) {
  const LdVector vertices[] = {{0, 0, 0},      {1, 0.25f, 0.5f}, {0.125f, 1, -0.75f},
                               {0, 0, 0},      {0.01f, 0, 0.004998f}, {0.01f, 0.01f, 0.0049857f},
                               {1e-5f, 0, 0}};
  // A large triangle, a tiny one, the large one reversed, and one with a repeated corner.
  const std::int32_t triangles[][3] = {{1, 2, 3}, {4, 5, 6}, {3, 2, 1}, {4, 7, 7}};
  for (const auto& t : triangles) {
    float in_place[3], filtered[3];
    const int found = make_indexed_normal(vertices, t, 3, in_place, 7);
    // The same corners with entries that name no vertex, which are dropped.
    const std::int32_t padded[] = {t[0], 0, t[1], 99, t[2]};
    // The last argument is the number of vertices, so 0 and 99 fall outside 1 to 7 and are
    // dropped. The three corners left have to give the same return value and the same bits.
    EXPECT_EQ(make_indexed_normal(vertices, padded, 5, filtered, 7), found);
    EXPECT_EQ(std::memcmp(in_place, filtered, sizeof in_place), 0)
        << in_place[0] << " " << in_place[1] << " " << in_place[2];
  }
  float n[3];
  EXPECT_EQ(make_indexed_normal(vertices, triangles[1], 3, n, 7), 1);  // 0.01 sides: the scaled sums
  // The 0 says that no normal was found, but the output is still written, with the fixed (0, 0,
  // 1). Callers can use it without checking the result.
  EXPECT_EQ(make_indexed_normal(vertices, triangles[3], 3, n, 7), 0);  // a corner twice: no area
  EXPECT_EQ(n[2], 1.0f);
}

TEST_F(MeshTest, ProgressReportsHonourTheMaxSwitchExceptTheFirstWeldMessage) {
  Spec s = grid(10, 10);
  // The round without the switch comes last, so the variable is unset again for the quiet case
  // below and for later tests.
  for (const char* setting : {"1", static_cast<const char*>(nullptr)}) {
    if (setting) ::setenv("LM_RUNING_IN_MAX", setting, 1);
    else ::unsetenv("LM_RUNING_IN_MAX");
    // Reports add up across builds, so each round starts from an empty list.
    reports().clear();
    LX_IndexedPolygons_Struct* m = build(s, setting ? "max" : "plain");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(LX_Combine_Coordinates_FrontEnd(&m, Lt_VERTEX, 0.0f), 0);
    EXPECT_EQ(count("INFO_IP_COMBINE_PASS0"), 1);
    EXPECT_EQ(count("INFO_IP_COMBINE_PASS1"), setting ? 0 : 1);
    EXPECT_EQ(count("INFO_IP_COMBINE_PASS2"), setting ? 0 : 1);
  }
  // Quiet suppresses the first weld message too, the one the switch leaves through.
  curr_scene->quiet = 1;
  reports().clear();
  LX_IndexedPolygons_Struct* m = build(s, "quiet");
  EXPECT_EQ(LX_Combine_Coordinates_FrontEnd(&m, Lt_VERTEX, 0.0f), 0);
  EXPECT_EQ(count("INFO_IP_COMBINE_PASS0"), 0);
}

// Polygons with vertices of their own take their facet normals; the normals
// and indices must be those of the corner-by-corner search, which a single
// shared vertex (here with a polygon facing away) brings back.
TEST_F(MeshTest, PolygonsWithOwnVerticesGetTheNormalsOfTheCornerSearch) {
  auto make = [](bool shared_vertex) {
    Spec s;
    // The entries with 3e-6 and 4e-6 give normals within 1e-5 of an earlier tilt and should share
    // its normal; the one with 2e-5 lies just outside and should not.
    const LdVector tilts[] = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {3e-6f, 0, 0}, {0, 2e-5f, 0}, {0.5f, 4e-6f, 0}};
    // Two polygons in three have a normal of their own, so the older
    // normals leave the search's window of 300.
    for (std::int32_t p = 0; p < 600; ++p) {
      // Every third polygon cycles through the tilts, so a tilt returns after 18 polygons. The
      // others get a slope that grows with p.
      const LdVector t = p % 3 ? LdVector{0.0007f * static_cast<float>(p), 0, 0} : tilts[(p / 3) % 6];
      const float x = static_cast<float>(p % 30), y = static_cast<float>(p / 30);
      const bool triangle = p % 3 == 1, flat = p % 50 == 49;  // flat: no area, the fixed normal
      // Taken before the vertices are added: indices count from 1, so this polygon's corners are
      // base + 1 onwards and no other polygon of the loop uses them.
      const auto base = static_cast<std::int32_t>(s.vertices.size());
      s.vertices.push_back({x, y, 0});
      s.vertices.push_back({x + 1, y, flat ? 0 : t.x});
      // With flat set, the first three vertices lie in a row. A triangle then has no area, but a
      // quad still has its fourth vertex off that line.
      s.vertices.push_back({flat ? x + 2 : x + 1, flat ? y : y + 1, flat ? 0 : t.x + t.y});
      if (!triangle) s.vertices.push_back({x, y + 1, t.y});
      const std::int32_t n = triangle ? 3 : 4;
      s.vpp.push_back(n);
      for (std::int32_t k = 1; k <= n; ++k) s.indices.push_back(base + k);
    }
    s.vpp.push_back(2);  // a line takes no normal
    s.indices.insert(s.indices.end(), {1, 2});
    if (shared_vertex) {
      const auto base = static_cast<std::int32_t>(s.vertices.size());
      s.vertices.push_back({0, 1, 0});
      s.vertices.push_back({1, 1, 0});
      s.vpp.push_back(3);
      // This triangle meets the first polygon at 180 degrees, beyond the limit of 30, so vertex 1
      // is shared without changing the first polygon's normals.
      s.indices.insert(s.indices.end(), {1, base + 1, base + 2});  // vertex 1 again, facing -z
    }
    return s;
  };
  Spec lone_spec = make(false), shared_spec = make(true);
  LX_IndexedPolygons_Struct* lone = build(lone_spec, "lone");
  LX_IndexedPolygons_Struct* shared = build(shared_spec, "shared");
  ASSERT_NE(lone, nullptr);
  ASSERT_NE(shared, nullptr);
  const int made = LX_IndexedPolygons_Calc_Normals(Lt_ANGLE, lone, 30.0f, nullptr);
  EXPECT_GT(made, 300);
  EXPECT_LT(made, 600);  // equal and near-equal normals were shared
  // The extra triangle is the only source of a normal facing -z, and it comes last, so it adds
  // exactly one normal after the others.
  EXPECT_EQ(LX_IndexedPolygons_Calc_Normals(Lt_ANGLE, shared, 30.0f, nullptr), made + 1);
  const std::vector<std::int32_t> a = effective(lone, LX_IP_NORMALS), b = effective(shared, LX_IP_NORMALS);
  ASSERT_EQ(a.size() + 3, b.size());
  // The first mesh's corners must have the same indices in both results; the second just has three
  // more at the end. Equal values under other numbers would fail.
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
  EXPECT_EQ(std::memcmp(lone->normals.values, shared->normals.values, static_cast<std::size_t>(made) * sizeof(LdVector)), 0);
  EXPECT_VALID_MESH(lone);
}
