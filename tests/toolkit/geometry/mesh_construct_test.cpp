// Mesh construction: the client record, the index checks and corrections of
// the primitive constructor, winding, sharing, surfaces, the bounding box,
// per-polygon flags, freeing, and the script steps.
#include <cmath>

#include "mesh_test_support.h"
#include "tests/support/thread_services.h"
#include "toolkit/runtime/lifecycle.h"

using namespace mesh_test;

namespace {

// The marker counts as an entry, so the polygon's size is 4 + 1 + 3 = 8. Indices count from 1
// here; tests that need another base replace them.
Spec triangle_fan_with_hole() {
  Spec s;
  s.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 1, 0}};
  s.vpp = {8};
  s.indices = {1, 2, 3, 4, -999, 5, 6, 7};
  return s;
}

}  // namespace

TEST_F(MeshTest, ClientRecordCarvesItsBlocksAndRefusesBadCalls) {
  LdIndexedPolygons r{};
  // The counts are 2 polygons, 6 indices, 4 vertices, 2 normals, 1 colour and 3 texture
  // coordinates. Normals start 4 vectors in and textures at 4 + 2 = 6, so the colour lies outside
  // that run.
  ASSERT_EQ(Lx_Alloc_IndexedPolygons(&r, 2, 6, 4, 2, 1, 3, 0, 0, 0, LX_IP_SHARE_COLORS, 1, Lt_CMDEND), 0);
  EXPECT_EQ(r.normals, r.vertices + 4);
  EXPECT_EQ(r.textures, r.vertices + 6);
  EXPECT_EQ(r.utangents, nullptr);
  EXPECT_NE(r.colors, nullptr);
  EXPECT_EQ(r.normal_indices, r.vertex_indices + 6);
  EXPECT_EQ(r.color_indices, nullptr);  // shared
  // The colours share the vertex indices and take no room, so the texture indices follow those of
  // the vertices and normals, at 6 + 6 = 12.
  EXPECT_EQ(r.texture_indices, r.vertex_indices + 12);
  ASSERT_NE(r.surface_names, nullptr);
  EXPECT_EQ(r.surface_names[1], nullptr);
  EXPECT_EQ(Lx_Free_IndexedPolygons(&r, Lt_CMDEND), 0);
  EXPECT_EQ(r.vertices, nullptr);

  // Three refusals: a list that does not end in Lt_CMDEND, a polygon count of zero, and a negative
  // normal count. Each returns 1 and has its own report.
  EXPECT_EQ(Lx_Alloc_IndexedPolygons(&r, 2, 6, 4, 0, 0, 0, 0, 0, 0, 0, 0, Lt_CMDSEP), 1);
  EXPECT_EQ(count("ERR_CMDEND_EXPECTED2"), 1);
  EXPECT_EQ(Lx_Alloc_IndexedPolygons(&r, 0, 6, 4, 0, 0, 0, 0, 0, 0, 0, 0, Lt_CMDEND), 1);
  EXPECT_EQ(Lx_Alloc_IndexedPolygons(&r, 1, 3, 3, -2, 0, 0, 0, 0, 0, 0, 0, Lt_CMDEND), 1);
  EXPECT_EQ(count("ERR_NZ_PVI"), 1);
  EXPECT_EQ(count("ERR_INDX_NEG_COUNT"), 1);
}

TEST_F(MeshTest, OffsetAndWindingOfPolygonsWithAndWithoutHoles) {
  struct Case {
    std::int32_t offset;
    std::int16_t clockwise;
    std::vector<std::int32_t> given, stored;
  };
  // The offset is added to the indices but not to the marker, so 0 1 2 3 -999 becomes 1 2 3 4
  // -999. Winding is reversed contour by contour with the marker left in place: the outer one
  // gives 4 3 2 1 and the hole 7 6 5. Reversing the whole polygon would swap hole and outline.
  const Case cases[] = {
      {1, 0, {0, 1, 2, 3, -999, 4, 5, 6}, {1, 2, 3, 4, -999, 5, 6, 7}},
      {0, 1, {1, 2, 3, 4, -999, 5, 6, 7}, {4, 3, 2, 1, -999, 7, 6, 5}},
      {1, 1, {0, 1, 2, 3, -999, 4, 5, 6}, {4, 3, 2, 1, -999, 7, 6, 5}},
  };
  for (const Case& c : cases) {
    Spec s = triangle_fan_with_hole();
    s.indices = c.given;
    s.offset = c.offset;
    s.clockwise = c.clockwise;
    LX_IndexedPolygons_Struct* m = build(s, "holes");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(vertex_indices(m), c.stored);
    EXPECT_EQ(m->flags[0] & LX_IP_FLAG_HOLES, LX_IP_FLAG_HOLES);
    EXPECT_VALID_MESH(m);
  }
  // A polygon without a marker is reversed as one contour.
  Spec t;
  t.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  t.vpp = {3};
  t.indices = {1, 2, 3};
  t.clockwise = 1;
  LX_IndexedPolygons_Struct* m = build(t, "tri");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(vertex_indices(m), (std::vector<std::int32_t>{3, 2, 1}));
  EXPECT_EQ(problems(), "");
}

// Polygons without markers or bad entries take a shorter road; the offset,
// the winding and the range checks must come out as on the long one, for
// the vertex and the attribute indices alike, also when a polygon of the
// same mesh needs the long road.
TEST_F(MeshTest, OffsetAndWindingOfPlainPolygonsApplyToEveryIndexArray) {
  struct Case {
    std::int32_t offset;
    std::int16_t clockwise;
    std::vector<std::int32_t> given, given_normals, stored, stored_normals;
    int bad_index_reports;
  };
  // In the third row the second polygon 0 2 3 1 becomes 1 3 4 2 with the offset and 2 4 3 1 once
  // reversed. Its normals 1 0 1 0 go the same way to 1 2 1 2, so each corner keeps its own normal.
  // In the last row 9 is lowered to the vertex count, 4, before the reversal.
  const Case cases[] = {
      {0, 0, {1, 2, 3, 1, 3, 4, 2}, {1, 1, 2, 2, 1, 2, 1}, {1, 2, 3, 1, 3, 4, 2}, {1, 1, 2, 2, 1, 2, 1}, 0},
      {1, 0, {0, 1, 2, 0, 2, 3, 1}, {0, 0, 1, 1, 0, 1, 0}, {1, 2, 3, 1, 3, 4, 2}, {1, 1, 2, 2, 1, 2, 1}, 0},
      {1, 1, {0, 1, 2, 0, 2, 3, 1}, {0, 0, 1, 1, 0, 1, 0}, {3, 2, 1, 2, 4, 3, 1}, {2, 1, 1, 1, 2, 1, 2}, 0},
      // An index beyond the vertices in the second polygon: reported and
      // replaced there, the first polygon unchanged.
      {0, 1, {1, 2, 3, 1, 3, 9, 2}, {1, 1, 2, 2, 1, 2, 1}, {3, 2, 1, 2, 4, 3, 1}, {2, 1, 1, 1, 2, 1, 2}, 1},
  };
  for (const Case& c : cases) {
    // Reports add up over the builds of a test, so they are cleared to count those of this case
    // alone.
    reports().clear();
    Spec s;
    s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    s.vpp = {3, 4};
    s.indices = c.given;
    s.normals.values = {{0, 0, 1}, {0, 1, 0}};
    s.normals.indices = c.given_normals;
    s.offset = c.offset;
    s.clockwise = c.clockwise;
    LX_IndexedPolygons_Struct* m = build(s, "plain");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(vertex_indices(m), c.stored) << c.offset << " " << c.clockwise;
    EXPECT_EQ(effective(m, LX_IP_NORMALS), c.stored_normals) << c.offset << " " << c.clockwise;
    EXPECT_EQ(count("ERR_INDX_MAXINDEX"), c.bad_index_reports);
    EXPECT_VALID_MESH(m);
  }
}

TEST_F(MeshTest, MisplacedHoleMarkersBecomeVertexOneAlsoInTheClientArray) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.2f, 0.2f, 0}, {0.4f, 0.2f, 0}, {0.2f, 0.4f, 0}};
  s.vpp = {3, 9, 3};
  // The first polygon starts with a marker, the second has two in a row and the third ends with
  // one. Of the pair, the first marker is kept and only the second is replaced.
  s.indices = {-999, 2, 3,  1, 2, 3, 4, -999, -999, 5, 6, 7,  2, 3, -999};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(count("ERR_HOLE_INDX_NEG"), 2);
  EXPECT_EQ(count("ERR_HOLE_INDX_NEG2"), 1);
  EXPECT_EQ(vertex_indices(m), (std::vector<std::int32_t>{1, 2, 3, 1, 2, 3, 4, -999, 1, 5, 6, 7, 2, 3, 1}));
  // The corrections are written to the caller's list as well, so a caller must not expect its
  // indices back unchanged after a build.
  EXPECT_EQ(s.indices, (std::vector<std::int32_t>{1, 2, 3, 1, 2, 3, 4, -999, 1, 5, 6, 7, 2, 3, 1}));
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, ShortHolesAreReportedAndKept) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.2f, 0.2f, 0}, {0.4f, 0.2f, 0}};
  s.vpp = {7, 9};
  // The first polygon has one hole of two entries after its marker. The second has two such holes,
  // one between its markers and one after the last.
  s.indices = {1, 2, 3, 4, -999, 5, 6,  1, 2, 3, -999, 5, 6, -999, 5, 6};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(count("ERR_HOLE_INDEX_CNT"), 2);  // 2 entries after each last marker
  // The other key belongs to the short hole that lies between two markers. No index is changed for
  // any of them.
  EXPECT_EQ(count("ERR_HOLE_INDEX_CNT2"), 1);
  EXPECT_EQ(vertex_indices(m)[4], -999);
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, AttributeIndexChecks) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  s.vpp = {3, 3, 3};
  s.indices = {1, 2, 3, 1, 3, 4, 2, 3, 4};
  s.normals.values = {{0, 0, 2}, {0, 0, 1}};
  // One polygon for each rule: all -1 is allowed and means no normals; a mix of -1 and real
  // indices is reported and becomes all -1; 7 is beyond the two normals and is lowered to 2.
  s.normals.indices = {-1, -1, -1,  1, -1, 2,  1, 2, 7};
  s.textures.values = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  s.textures.indices = {1, 2, 3, 1, 3, 4, 2, 3, 4};  // equal to the vertex indices
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(count("ERR_INDX_POSNEG"), 1);
  EXPECT_EQ(count("ERR_INDX_MAXINDEX"), 1);
  EXPECT_EQ(effective(m, LX_IP_NORMALS), (std::vector<std::int32_t>{-1, -1, -1, -1, -1, -1, 1, 2, 2}));
  EXPECT_EQ(s.normals.indices[3], -1);  // the client's mixed polygon too
  // An index list equal to the vertex indices is dropped and the slot marked as shared, so code
  // reading a slot must check shared before it uses indices.
  EXPECT_EQ(m->textures.shared, 1);
  EXPECT_EQ(m->textures.indices, nullptr);
  EXPECT_FLOAT_EQ(m->normals.values[0].z, 1.0f);  // unit length through the API
  EXPECT_VALID_MESH(m);
}

// Vertex indices that would address outside the vertex array are never stored.
TEST_F(MeshTest, VertexIndicesBelowOneOrAboveTheCountAreReplaced) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  s.vpp = {3, 3};
  // Indices below 1 become 1, here 0 and -5, and those above the count become the count, here 9
  // becomes 3. Both polygons end up as 1 2 3.
  s.indices = {0, 2, 3, -5, 2, 9};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(count("ERR_INDX_BADINDEX"), 2);
  EXPECT_EQ(count("ERR_INDX_MAXINDEX"), 1);
  EXPECT_EQ(vertex_indices(m), (std::vector<std::int32_t>{1, 2, 3, 1, 2, 3}));
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, PolygonSizesOutsideTheShortRangeOrNotAddingUpMakeNothing) {
  struct Case {
    std::vector<std::int32_t> vpp;
    std::int32_t indices;
    const char* key;
  };
  // 32768 is one more than a signed short holds, and 65539 is 65536 + 3, so a cut to 16 bits would
  // pass it off as a triangle. The last case adds up to 6 where 5 indices are announced.
  const Case cases[] = {{{32768}, 32768, "ERR_INDX_VPP_RANGE"},
                        {{65539}, 65539, "ERR_INDX_VPP_RANGE"},  // low 16 bits would read 3
                        {{3, 0}, 3, "ERR_INDX_VPP_RANGE"},
                        {{3, 3}, 5, "ERR_INDX_VPP_CNT"}};
  for (const Case& c : cases) {
    reports().clear();
    std::vector<LdVector> v(3, LdVector{0, 0, 0});
    // The list has at least six entries, so even the case whose sizes add up to 6 has that many
    // behind its pointer. They are all 1, a valid index, which leaves the sizes as the only reason
    // to fail.
    std::vector<std::int32_t> idx(static_cast<std::size_t>(std::max(c.indices, 6)), 1);
    LX_IP_Attribute_Input vin{1, 3, idx.data(), v.data(), LX_CODE_RGB};
    LX_IP_Attribute_Input none{};
    curr_scene->curr_object = add_object("big");
    const int status =
        LX_Internal_Alloc_IndexedPolygons(static_cast<std::int32_t>(c.vpp.size()), c.indices, c.vpp.data(), &vin,
                                          &none, &none, &none, &none, &none, &none, nullptr, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(count(c.key), 1) << problems();
    // The sizes are refused before a primitive is attached to the object.
    EXPECT_EQ(LX_Object_Of(curr_scene->curr_object)->primitives, nullptr);
    // The object is removed so that the next case can use the same name.
    delete_object(curr_scene->curr_object);
  }
}

TEST_F(MeshTest, AnInvertedBoxIsReplacedByTheBoxOfTheVertices) {
  std::vector<LdVector> v = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  std::vector<std::int32_t> idx = {1, 2, 3};
  std::vector<std::int32_t> vpp = {3};
  LX_IP_Attribute_Input vin{1, 3, idx.data(), v.data(), LX_CODE_RGB};
  LX_IP_Attribute_Input none{};
  // The low corner lies above the high one on each axis. The call still succeeds; only the box is
  // reported and worked out again from the vertices, giving 0 0 0 to 2 3 0.
  const LdVector lo{1, 1, 1}, hi{0, 0, 0};
  curr_scene->curr_object = add_object("boxed");
  ASSERT_EQ(LX_Internal_Alloc_IndexedPolygons(1, 3, vpp.data(), &vin, &none, &none, &none, &none, &none, &none,
                                              nullptr, 0, 0, 1, &lo, &hi),
            0);
  EXPECT_EQ(count("ERR_INDX_BB"), 1);
  const float* box = curr_scene->curr_prim->bbox;
  EXPECT_EQ((std::vector<float>(box, box + 8)), (std::vector<float>{0, 0, 0, 1, 2, 3, 0, 1}));
}

TEST_F(MeshTest, PolygonFlags) {
  Spec s;
  // A square, an L-shaped hexagon, a square with a square hole, an L with a hole.
  s.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0},
                {0.2f, 0.2f, 0}, {0.6f, 0.2f, 0}, {0.6f, 0.6f, 0}, {0.2f, 0.6f, 0}};
  // The sizes include the markers: 4, 6, 4 + 1 + 4 = 9 and 6 + 1 + 4 = 11.
  s.vpp = {4, 6, 9, 11};
  // The L turns inward at vertex 6, which makes it concave. The hole 8 11 10 9 runs against the
  // direction of the outlines around it.
  s.indices = {1, 2, 3, 4,  1, 2, 5, 6, 7, 4,  1, 2, 3, 4, -999, 8, 11, 10, 9,
               1, 2, 5, 6, 7, 4, -999, 8, 11, 10, 9};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  // Holes set the value 1 and a concave outline 2, so the L with a hole has 3. A hole alone does
  // not make a convex outline count as concave.
  EXPECT_EQ((std::vector<int>(m->flags, m->flags + 4)), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, ScriptStepsBuildTheSameMeshAndReverseContoursInPlace) {
  Comm_Type* object = add_object("script");
  curr_scene->curr_object = object;
  // The counts are fixed here, before any data: one polygon, eight indices, seven vertices and one
  // normal. Points come next, then the index lists, and check_indexedpolygons closes the build.
  LX_IndexedPolygons_Struct* m = alloc_indexedpolygons(1, 8, 7, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1);
  ASSERT_NE(m, nullptr);
  const Spec shape = triangle_fan_with_hole();
  for (const LdVector& v : shape.vertices) add_indexedpolygons_point(LX_IP_CODE_VERTEX, v.x, v.y, v.z, 1);
  add_indexedpolygons_point(LX_IP_CODE_NORMAL, 0, 0, 3, 0);
  std::vector<std::int32_t> vl = {0, 1, 2, 3, -999, 4, 5, 6};
  add_indexedpolygons_indice(8, LX_IP_CODE_VERTEX, vl.data(), 1, nullptr);
  // An attribute list carries the marker at the same position as the vertex list. The zeros all
  // refer to the first normal.
  std::vector<std::int32_t> nl = {0, 0, 0, 0, -999, 0, 0, 0};
  add_indexedpolygons_indice(8, LX_IP_CODE_NORMAL, nl.data(), 1, nullptr);
  check_indexedpolygons();
  EXPECT_EQ(problems(), "");
  // The result equals that of the constructor for the same shape with offset and clockwise set:
  // indices from 1, each contour reversed in its place.
  EXPECT_EQ(vertex_indices(m), (std::vector<std::int32_t>{4, 3, 2, 1, -999, 7, 6, 5}));
  // The constructor would have scaled this normal to unit length.
  EXPECT_EQ(m->normals.values[0].z, 3.0f);  // as given on this path
  EXPECT_EQ(Lv_IP_Build_State.constructing, 0);
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, ScriptStepsStopAtTheFirstInconsistency) {
  struct Case {
    const char* key;
    std::vector<std::int32_t> list;
    int values;
  };
  // The mesh is announced with three vertices. The cases add a fourth one, refer to an eighth (7
  // counted from 0), use a negative index that is not the marker, and put the marker first. Unlike
  // the constructor, the script steps correct nothing here but abort.
  const Case cases[] = {
      {"FATAL_INDX_MINDX1", {0, 1, 2}, 4},
      {"FATAL_INDX_VBND", {0, 1, 7}, 3},
      {"FATAL_INDX_NEG", {0, -3, 2}, 3},
      {"FATAL_INDX_HOLE", {-999, 1, 2}, 3},
  };
  for (const Case& c : cases) {
    reports().clear();
    curr_scene->curr_object = add_object(c.key);
    alloc_indexedpolygons(1, 3, 3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1);
    // The step takes a writable pointer and the case is const, so it works on a copy.
    std::vector<std::int32_t> list = c.list;
    // All the steps stand inside the try, so the abort may come from whichever of them notices the
    // fault first.
    try {
      for (int i = 0; i < c.values; ++i) add_indexedpolygons_point(LX_IP_CODE_VERTEX, i, 0, 0, 0);
      add_indexedpolygons_indice(3, LX_IP_CODE_VERTEX, list.data(), 0, nullptr);
      check_indexedpolygons();
      ADD_FAILURE() << c.key << " was not reported";
    } catch (const LX_Abort& abort) {
      EXPECT_EQ(abort.key(), c.key);
    }
    // The abort leaves a mesh half built, and removing its object clears it away before the next
    // case.
    delete_object(curr_scene->curr_object);
  }
}

TEST_F(MeshTest, OfferedAttributeArraysBecomeTheMeshsOwnAfterTheirCorrections) {
  for (std::int16_t clockwise : {0, 1}) {
    const char* object = clockwise ? "clockwise" : "plain";
    // Arrays that the mesh may take over must come from the library's allocator, since those it
    // does not take are given back with Lx_Free_Memory below.
    auto values = [](std::initializer_list<LdVector> v) {
      auto* a = static_cast<LdVector*>(Lx_Alloc_Memory(1, 0, static_cast<std::int64_t>(v.size() * sizeof(LdVector))));
      std::copy(v.begin(), v.end(), a);
      return a;
    };
    auto ints = [](std::initializer_list<std::int32_t> v) {
      auto* a = static_cast<std::int32_t*>(Lx_Alloc_Memory(1, 0, static_cast<std::int64_t>(v.size() * 4)));
      std::copy(v.begin(), v.end(), a);
      return a;
    };
    // Indices from 0 (offset 1): the normals repeat the vertex indices, the texture coordinates do not.
    LdVector* points = values({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // The second normal has length 5, so scaling it in place gives 0.6 for y.
    LdVector* normals = values({{0, 0, 2}, {0, 3, 4}, {0, 0, 1}, {0, 0, 1}});
    LdVector* uvs = values({{0, 0, 0}, {1, 1, 0}});
    std::int32_t* corners = ints({0, 1, 2, 3});
    std::int32_t* normal_corners = ints({0, 1, 2, 3});
    std::int32_t* uv_corners = ints({0, 0, 1, 1});
    std::int32_t sizes[] = {4};
    LX_IP_Attribute_Input vin{1, 4, corners, points, LX_CODE_RGB}, nin{1, 4, normal_corners, normals, LX_CODE_RGB},
        tin{1, 2, uv_corners, uvs, LX_CODE_RGB}, none{};
    LX_IP_Attribute_Input cin = none, uin = none, win = none, oin = none;
    curr_scene->curr_object = add_object(object);
    // Offers are made before the constructor runs and name the same arrays as its inputs. What was
    // really taken is known only from LX_IP_Offer_Result afterwards.
    LX_IP_Offer_Arrays(points, corners);
    LX_IP_Offer_Slot_Arrays(LX_IP_NORMALS, normals, normal_corners);
    LX_IP_Offer_Slot_Arrays(LX_IP_TEXTURES, uvs, uv_corners);
    ASSERT_EQ(LX_Internal_Alloc_IndexedPolygons(1, 4, sizes, &vin, &nin, &cin, &tin, &uin, &win, &oin, nullptr, 1,
                                                clockwise, 0, nullptr, nullptr),
              0);
    curr_scene->curr_object = nullptr;
    const LX_IP_Offer_Taken taken = LX_IP_Offer_Result();
    LX_IndexedPolygons_Struct* m = mesh_of(object);
    ASSERT_NE(m, nullptr);
    // Values are kept whatever the winding, normals made unit length in place.
    EXPECT_TRUE(taken.slot_values[LX_IP_NORMALS] && taken.slot_values[LX_IP_TEXTURES]) << object;
    // Equal pointers, not just equal values, show that the mesh uses the array itself and made no
    // copy.
    EXPECT_EQ(m->normals.values, normals);
    EXPECT_EQ(m->textures.values, uvs);
    EXPECT_FLOAT_EQ(normals[0].z, 1.0f);
    EXPECT_FLOAT_EQ(normals[1].y, 0.6f);
    // Reversed indices are copied; the kept ones carry the offset, and the
    // normals' repeat of the vertex indices is given up for sharing.
    EXPECT_EQ(taken.slot_indices[LX_IP_TEXTURES], !clockwise) << object;
    EXPECT_EQ(m->textures.indices == uv_corners, !clockwise) << object;
    // The entries 0 0 1 1 become 1 1 2 2 with the offset and 2 2 1 1 when reversed as well.
    const std::vector<std::int32_t> uv_kept = clockwise ? std::vector<std::int32_t>{2, 2, 1, 1}
                                                        : std::vector<std::int32_t>{1, 1, 2, 2};
    EXPECT_EQ(effective(m, LX_IP_TEXTURES), uv_kept) << object;
    EXPECT_EQ(m->normals.shared, 1) << object;
    EXPECT_EQ(effective(m, LX_IP_NORMALS), vertex_indices(m)) << object;
    // Index arrays that were not taken still belong to the caller. Freeing one that was taken
    // would leave the mesh with a dangling pointer.
    if (!taken.indices) Lx_Free_Memory(corners);
    if (!taken.slot_indices[LX_IP_NORMALS]) Lx_Free_Memory(normal_corners);
    if (!taken.slot_indices[LX_IP_TEXTURES]) Lx_Free_Memory(uv_corners);
  }
  // An offer holds for one construction only.
  EXPECT_FALSE(LX_IP_Offer_Result().slot_values[LX_IP_NORMALS]);
}

// A large mesh's polygon flags are set in blocks on every worker: each
// polygon's flags are those one thread sets, across the blocks' borders.
TEST_F(MeshTest, PolygonFlagsOfALargeMeshAreOneThreadsOnEveryWorker) {
  // Repeating rows of a convex quad, a concave quad (an arrowhead), a
  // triangle, a quad with a hole and a pentagon, 41,000 polygons: more
  // than two blocks, and a last block that is not full.
  Spec s;
  s.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 0.5f, 0}, {0.5f, 0.5f, 0}, {1.5f, 0.5f, 0},
                {1, 1.5f, 0}, {3, 1, 0}};
  const std::vector<std::vector<std::int32_t>> shapes = {
      {1, 2, 3, 4}, {1, 2, 3, 5}, {1, 2, 3}, {1, 2, 3, 4, -999, 6, 7, 8}, {1, 2, 9, 3, 4}};
  // Five shapes in turn have 4 + 4 + 3 + 8 + 5 = 24 entries, so the 8200 rounds make 196,800. The
  // unequal sizes mean that a block's first index cannot be found by multiplying, and a wrong
  // start would give wrong flags.
  for (int p = 0; p < 41000; ++p) {
    const std::vector<std::int32_t>& shape = shapes[static_cast<std::size_t>(p) % shapes.size()];
    s.vpp.push_back(static_cast<std::int32_t>(shape.size()));
    s.indices.insert(s.indices.end(), shape.begin(), shape.end());
  }
  auto flags_of = [](const LX_IndexedPolygons_Struct* m) {
    return std::vector<unsigned char>(m->flags, m->flags + m->polygons);
  };
  // Each build gets its own copy because construction may write corrections into the lists it is
  // given.
  Spec one = s;
  LX_IndexedPolygons_Struct* m = build(one, "one");
  ASSERT_NE(m, nullptr);
  const std::vector<unsigned char> one_thread = flags_of(m);
  EXPECT_EQ(one_thread[0], 0);
  EXPECT_EQ(one_thread[1], LX_IP_FLAG_CONCAVE);
  EXPECT_EQ(one_thread[3], LX_IP_FLAG_HOLES);
  // 40999 % 5 is 4, so this is polygon 40996, the concave quad of the last round. It checks that
  // the flags are right up to the end of the mesh.
  EXPECT_EQ(one_thread[40999 - 40999 % 5 + 1], LX_IP_FLAG_CONCAVE);

  test_threads::install(4);
  Spec many = s;
  LX_IndexedPolygons_Struct* on_workers = build(many, "many");
  // The workers are removed before the assertion, which would leave the test on failure and let
  // them stay installed for the tests that follow.
  test_threads::uninstall();
  ASSERT_NE(on_workers, nullptr);
  EXPECT_EQ(flags_of(on_workers), one_thread);
  EXPECT_EQ(problems(), "");
}
