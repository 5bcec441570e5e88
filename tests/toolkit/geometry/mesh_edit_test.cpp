// Editing an object's mesh through Lx_Manipulate_IndexedPolygons: subsets
// with exact surface reference counts, per-polygon surfaces, double-sided
// polygons, the single index array, and the call's own reports.
#include <cstring>

#include "mesh_test_support.h"

using namespace mesh_test;

namespace {

// Two unit squares side by side, the second with surface `second`.
Spec two_squares(const char* first, const char* second) {
  // The list holds one entry per polygon, so entry 0 is the square from x = 0 to 1 and entry 1 the
  // square from x = 1 to 2. A nullptr entry names no surface.
  Spec s = grid(2, 1);
  s.surfaces = {first, second};
  return s;
}

// The callback reports through these two globals. The counter keeps its value between tests, so a
// test that checks it has to set it to 0 first.
int g_display_calls = 0;
LX_DisplayList_Request g_display_request{};
void display_list(LX_DisplayList_Request* request, std::int32_t*) {
  ++g_display_calls;
  // Copied by value so that the fields can still be read after the manipulate call has returned.
  g_display_request = *request;
}

}  // namespace

TEST_F(MeshTest, SurfacesBoxAndFreeingKeepExactReferenceCounts) {
  Surface_Type* red = surface("red");
  ASSERT_NE(red, nullptr);
  // Counts are compared with this starting value, so the test does not depend on references held
  // before the mesh exists.
  const std::int32_t before = red->user_count;
  Spec s = cube();
  // Three entries name red, two are empty and one names a surface that does not exist. The unknown
  // name costs one report and leaves its entry null, but the mesh is still built.
  s.surfaces = {"red", nullptr, "red", "nosuch", nullptr, "red"};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(count("ERR_INDX_SURF"), 1);
  ASSERT_NE(m->surfaces, nullptr);
  EXPECT_EQ(m->surfaces[3], nullptr);
  // A reference is held for each non-null entry, not for each distinct surface: polygons 0, 2 and
  // 5 make three.
  EXPECT_EQ(red->user_count, before + 3);
  LX_Prim_Node* prim = primitive("mesh");
  ASSERT_NE(prim->bbox, nullptr);
  // The box is two points of four floats, the minimum (0, 0, 0, 1) followed by the maximum (1, 1,
  // 1, 1).
  EXPECT_EQ((std::vector<float>(prim->bbox, prim->bbox + 8)), (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 1}));
  EXPECT_VALID_MESH(m);
  // Freeing the mesh has to give back all three references. One too few would keep the surface in
  // use, one too many would release it under another user.
  delete_indexedpolygons(m);
  EXPECT_EQ(red->user_count, before);
}

TEST_F(MeshTest, SurfaceLinkMakesACompressedListAndClearingReleasesIt) {
  Surface_Type* blue = surface("blue");
  const std::int32_t before = blue->user_count;
  Spec s = cube();
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  unsigned char all[6] = {1, 1, 1, 1, 1, 1};
  // The flag array needs one byte per polygon, and the result is the number of polygons linked.
  // The mesh had no surface list, so the call has to create one.
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("mesh", 0, Lt_SURFACELINK, "blue", all, Lt_CMDEND), 6);
  ASSERT_NE(m->surfaces, nullptr);
  EXPECT_EQ(m->surfaces[0], blue);
  // In a compressed list a null entry after a named one means "same as the polygon before". Six
  // blue polygons therefore take one entry and one reference.
  for (int p = 1; p < 6; ++p) EXPECT_EQ(m->surfaces[p], nullptr);
  EXPECT_EQ(blue->user_count, before + 1);

  // Linking polygon 2 cuts the blue run in two. The list becomes blue, null, green, blue, null,
  // null, because a null at entry 3 would now read as green.
  unsigned char some[6] = {0, 0, 1, 0, 0, 0};
  Surface_Type* green = surface("green");
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("mesh", 0, Lt_SURFACELINK, "green", some, Lt_CMDEND), 1);
  EXPECT_EQ(green->user_count, 1);
  EXPECT_EQ(blue->user_count, before + 2);  // polygons 0-1 and 3-5
  EXPECT_VALID_MESH(m);

  // Clearing drops the whole list, not just its entries, and returns 0. Both surfaces fall back to
  // the counts they had before the links.
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("mesh", 0, Lt_CLEARALLSURFACES, Lt_CMDEND), 0);
  EXPECT_EQ(m->surfaces, nullptr);
  EXPECT_EQ(blue->user_count, before);
  EXPECT_EQ(green->user_count, 0);
  // An unknown name fails the link with -1, unlike the build, which reports it and carries on.
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("mesh", 0, Lt_SURFACELINK, "nosuch", some, Lt_CMDEND), -1);
  EXPECT_EQ(count("ERR_FIND_SURFACE"), 1);
}

TEST_F(MeshTest, CopyingPolygonsOfOneSurfaceIntoANewObjectGivesTheObjectThatSurface) {
  Surface_Type* red = surface("red");
  Spec s = two_squares("red", "red");
  ASSERT_NE(build(s, "source"), nullptr);
  // Both entries of the source's list name red at this point, so this is 2, as checked further
  // down.
  const std::int32_t before = red->user_count;
  unsigned char flags[2] = {0, 1};
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("source", 0, Lt_COPYSUBSET, "copy", flags, Lt_CMDEND), 1);
  Comm_Type* copy = lookup_name(&curr_scene->objects, "copy");
  ASSERT_NE(copy, nullptr);
  // The one copied polygon is red, so the new object takes red as its own surface and the copied
  // mesh needs no list.
  EXPECT_EQ(LX_Object_Of(copy)->surface, red);
  LX_IndexedPolygons_Struct* m = mesh_of("copy");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->surfaces, nullptr);
  EXPECT_EQ(m->vertices.count, 4);  // only the values the copied polygon uses
  EXPECT_EQ(polygon_points(m, 0), "1 0 0|2 0 0|2 1 0|1 1 0");
  // The object's link, and the source's list, now compressed to one entry.
  LX_IndexedPolygons_Struct* source = mesh_of("source");
  ASSERT_NE(source->surfaces, nullptr);
  EXPECT_EQ(source->surfaces[1], nullptr);
  // The total is 2 before and after, but made up differently: two list entries at first, then one
  // list entry plus the new object's link. The null at source entry 1 shows the difference.
  EXPECT_EQ(red->user_count, 2);
  EXPECT_EQ(before, 2);
  EXPECT_VALID_MESH(m);
  EXPECT_VALID_MESH(source);
}

TEST_F(MeshTest, CopyingIntoAnObjectWithAMeshMergesInItsPlace) {
  Surface_Type* red = surface("red");
  Spec s = two_squares("red", nullptr);
  ASSERT_NE(build(s, "source"), nullptr);
  Spec t = cube();
  ASSERT_NE(build(t, "target"), nullptr);
  Comm_Type* target = lookup_name(&curr_scene->objects, "target");
  // The new primitive goes to the current object, so the target is made current just for this
  // allocation and the setting is cleared again before the copy.
  curr_scene->curr_object = target;
  alloc_prim_node(LX_PRIM_BOX);  // a second primitive after the mesh
  curr_scene->curr_object = nullptr;
  const std::int32_t before = red->user_count;

  unsigned char flags[2] = {1, 0};
  LdMatrix shift{};
  for (int i = 0; i < 4; ++i) shift[i][i] = 1;
  // Row 3 holds the translation, so this identity matrix moves points by 5 along z: (1, 1, 0)
  // becomes (1, 1, 5).
  shift[3][2] = 5;
  // The matrix belongs to the copy operation and so follows its flags without a separator. The
  // result counts the polygons copied, not those in the merged mesh.
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("source", 0, Lt_COPYSUBSET, "target", flags, Lt_MATRIX, &shift, Lt_CMDEND),
            1);
  LX_Prim_Node* first = LX_Object_Of(target)->primitives;
  ASSERT_EQ(first->kind, LX_PRIM_INDEXEDPOLYGONS);
  ASSERT_NE(first->next, nullptr);
  // The merged mesh has to stay ahead of the box. Appending it at the end would change the numbers
  // by which callers address primitives.
  EXPECT_EQ(first->next->kind, LX_PRIM_BOX);
  EXPECT_EQ(first->next->next, nullptr);
  auto* m = static_cast<LX_IndexedPolygons_Struct*>(first->data);
  EXPECT_EQ(m->polygons, 7);
  EXPECT_EQ(polygon_points(m, 0), "0 0 0|0 1 0|1 1 0|1 0 0");  // the cube's faces first
  EXPECT_EQ(polygon_points(m, 6), "0 0 5|1 0 5|1 1 5|0 1 5");  // then the copy, moved
  // The cube inherits, the copy keeps red: one reference for the list.
  ASSERT_NE(m->surfaces, nullptr);
  EXPECT_EQ(m->surfaces[0], nullptr);
  EXPECT_EQ(m->surfaces[6], red);
  EXPECT_EQ(red->user_count, before + 1);
  EXPECT_VALID_MESH(m);
}

// A merge keeps the surfaces of the target's polygons even when the copied
// polygons come without a list.
TEST_F(MeshTest, MergingKeepsTheTargetsSurfaces) {
  Surface_Type* red = surface("red");
  Spec s = grid(2, 1);
  ASSERT_NE(build(s, "plain"), nullptr);
  Spec t = cube();
  // The nulls continue the run, so all six faces of the cube are red through one entry.
  t.surfaces = {"red", nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_NE(build(t, "painted"), nullptr);
  unsigned char flags[2] = {1, 1};
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("plain", 0, Lt_COPYSUBSET, "painted", flags, Lt_CMDEND), 2);
  LX_IndexedPolygons_Struct* m = mesh_of("painted");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->polygons, 8);
  // Entry 6 cannot simply be null, since that would extend the red run onto the copied squares.
  // The marker ends the run, and the null at entry 7 then continues the marker.
  ASSERT_NE(m->surfaces, nullptr);
  EXPECT_EQ(m->surfaces[0], red);
  // The copied polygons inherit: the marker surface, compressed to one entry.
  EXPECT_EQ(m->surfaces[6], lookup_surface(LX_INHERITED_SURFACE_MARKER));
  EXPECT_EQ(m->surfaces[7], nullptr);
  EXPECT_EQ(red->user_count, 1);
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, DeletingEveryPolygonRemovesThePrimitiveAndItsObjectAndEndsTheCall) {
  Surface_Type* red = surface("red");
  const std::int32_t before = red->user_count;
  Spec s = two_squares("red", "red");
  ASSERT_NE(build(s, "gone"), nullptr);
  // Both polygons go, so the 2 returned is the delete's own count, and the object disappears along
  // with its last primitive.
  unsigned char flags[2] = {1, 1};
  // The flip after the delete has no primitive left to work on.
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("gone", 0, Lt_DELETESUBSET, flags, Lt_CMDSEP, Lt_FLIPALLNORMALS, Lt_CMDEND),
            2);
  EXPECT_EQ(lookup_name(&curr_scene->objects, "gone"), nullptr);
  EXPECT_EQ(red->user_count, before);
}

TEST_F(MeshTest, APartialDeleteReplacesThePrimitiveAndLaterTokensWorkOnTheReplacement) {
  Spec s = grid(3, 1);
  // One normal for each of the eight grid vertices and no indices of their own, so the normals
  // share the vertex indices.
  for (int i = 0; i < 8; ++i) s.normals.values.push_back({0, 0, 1});
  ASSERT_NE(build(s, "part"), nullptr);
  Comm_Type* object = lookup_name(&curr_scene->objects, "part");
  LX_Object_Struct* rec = LX_Object_Of(object);
  rec->display_list_callback = display_list;
  g_display_calls = 0;
  // Kept only to compare addresses; the call replaces this node, so it must not be read
  // afterwards.
  LX_Prim_Node* old = rec->primitives;
  unsigned char flags[3] = {0, 1, 0};
  // The result is that of the last operation: the flip turned the two remaining squares. The
  // delete removed one, and a sum would give 3.
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("part", 0, Lt_DELETESUBSET, flags, Lt_CMDSEP, Lt_FLIPALLNORMALS, Lt_CMDEND),
            2);
  // The caller's array is changed: {0, 1, 0} now selects the kept polygons. Refill it before using
  // it for another call.
  EXPECT_EQ(flags[0], 1);  // inverted in place
  EXPECT_EQ(flags[1], 0);
  ASSERT_NE(rec->primitives, nullptr);
  EXPECT_NE(rec->primitives, old);
  EXPECT_EQ(rec->primitives->next, nullptr);
  LX_IndexedPolygons_Struct* m = mesh_of("part");
  EXPECT_EQ(m->polygons, 2);
  EXPECT_EQ(m->normals.values[0].z, -1.0f);  // the flip reached the replacement
  EXPECT_EQ(polygon_points(m, 1), "2 1 0|3 1 0|3 0 0|2 0 0");  // the third square, flipped
  EXPECT_VALID_MESH(m);
  // Two operations changed the mesh, yet the object's callback runs once for the whole call.
  EXPECT_EQ(g_display_calls, 1);
  EXPECT_EQ(g_display_request.request, 1);
  EXPECT_EQ(g_display_request.kind, Lt_OBJECT);
}

TEST_F(MeshTest, DoubleSidedCopiesGoWhateverTheirVertexOrder) {
  // The second triangle is in turn the first reversed, rotated, reversed from another corner, and
  // rebuilt from the nearby vertices. All four have to count as copies.
  const std::vector<std::vector<std::int32_t>> orders = {{3, 2, 1}, {2, 3, 1}, {1, 3, 2}, {4, 5, 6}};
  for (const auto& order : orders) {
    Spec s;
    // Vertices 4-6 repeat 1-3 within a small distance.
    s.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.0001f}, {1, 0, 0}, {0, 1, -0.0001f}, {5, 5, 5}};
    s.vpp = {3, 3, 3};
    s.indices = {1, 2, 3};
    s.indices.insert(s.indices.end(), order.begin(), order.end());
    s.indices.insert(s.indices.end(), {1, 2, 7});
    ASSERT_NE(build(s, "dbl"), nullptr);
    float tolerance = 0.001f;
    // The offsets of 0.0001 lie within the tolerance of 0.001, so only the later copy is removed.
    // The third triangle shares just two corners and stays; its vertex 7 becomes 4 once the unused
    // vertices are dropped.
    EXPECT_EQ(Lx_Manipulate_IndexedPolygons("dbl", 0, Lt_REMOVEDBLSIDED, &tolerance, Lt_CMDEND), 1);
    LX_IndexedPolygons_Struct* m = mesh_of("dbl");
    EXPECT_EQ(m->polygons, 2);
    EXPECT_EQ(vertex_indices(m), (std::vector<std::int32_t>{1, 2, 3, 1, 2, 4}));
    EXPECT_VALID_MESH(m);
    // The name is used again in the next round, so the old object has to go first.
    delete_object(lookup_name(&curr_scene->objects, "dbl"));
  }
}

TEST_F(MeshTest, SingleIndexArrayMakesOneVertexPerDistinctCorner) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  s.vpp = {3, 3};
  s.indices = {1, 2, 3, 2, 4, 3};
  // Vertex 2: normals 1 and 2 hold equal bytes; vertex 3: normals 3 and 4 differ.
  s.normals.values = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}};
  // The corners pair up as 1/1, 2/1, 3/3, 2/2, 4/1 and 3/4. Vertex 2 stays single because its two
  // normals have equal bytes, while vertex 3 splits, which gives five vertices from four.
  s.normals.indices = {1, 1, 3, 2, 1, 4};
  ASSERT_NE(build(s, "single"), nullptr);
  LX_Prim_Node* prim = primitive("single");
  auto* m = static_cast<LX_IndexedPolygons_Struct*>(prim->data);
  ASSERT_EQ(LX_IndexedPolygons_CombineToSingleIndiceArray(&m), 0);
  // The call may put another mesh into m, so the primitive has to be pointed at the result by
  // hand.
  prim->data = m;
  EXPECT_EQ(m->vertices.count, 5);
  EXPECT_EQ(m->normals.shared, 1);
  EXPECT_EQ(m->normals.count, 5);
  for (std::int32_t i = 0; i < 6; ++i) {
    const LdVector v = corner_value(m, LX_IP_VERTICES, i);
    EXPECT_EQ(v.x, s.vertices[s.indices[i] - 1].x);
    const LdVector n = corner_value(m, LX_IP_NORMALS, i);
    // Compared byte for byte, because merging corners must not change a normal even slightly. The
    // indices count from 1, hence the subtraction.
    EXPECT_EQ(std::memcmp(&n, &s.normals.values[s.normals.indices[i] - 1], sizeof n), 0);
  }
  EXPECT_VALID_MESH(m);

  // A mesh whose attributes all share the vertex indices is left as it is.
  LX_IndexedPolygons_Struct* same = m;
  EXPECT_EQ(LX_IndexedPolygons_CombineToSingleIndiceArray(&m), 0);
  EXPECT_EQ(m, same);
}

TEST_F(MeshTest, ManipulateReportsWhatItCannotWorkOn) {
  Comm_Type* empty = add_object("empty");
  // With no current object, the call has to find its object by name.
  curr_scene->curr_object = nullptr;
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("empty", 0, Lt_FLIPALLNORMALS, Lt_CMDEND), -1);
  EXPECT_EQ(count("ERR_MANIP_IP_NO_PRIM"), 1);
  curr_scene->curr_object = empty;
  alloc_prim_node(LX_PRIM_BOX);
  curr_scene->curr_object = nullptr;
  // The object now has a primitive, but no mesh among its primitives, which gives a different
  // report from having none at all.
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("empty", 0, Lt_FLIPALLNORMALS, Lt_CMDEND), -1);
  EXPECT_EQ(count("ERR_MANIP_IP_NO_IP_PRIMS"), 1);
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("empty", 3, Lt_FLIPALLNORMALS, Lt_CMDEND), -1);
  EXPECT_EQ(count("ERR_MANIP_IP_BAD_NUM"), 1);
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("nosuch", 0, Lt_FLIPALLNORMALS, Lt_CMDEND), -1);

  Spec s = cube();
  ASSERT_NE(build(s), nullptr);
  // No separator after the operation: it is done, the rest is refused.
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("mesh", 0, Lt_FLIPALLNORMALS, Lt_FLIPALLNORMALS, Lt_CMDEND), 6);
  // A second flip would also have returned 6, so this report is what shows that the second token
  // was refused.
  EXPECT_EQ(count("ERR_CMDSEP_EXPECTED"), 1);
  // An option of another call is skipped.
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("mesh", 0, Lt_CAMERA, Lt_CMDSEP, Lt_FLIPNORMALSOUTWARD, Lt_CMDEND), 6);
  EXPECT_EQ(count("ERR_BAD_TOKEN2"), 1);
  EXPECT_VALID_MESH(mesh_of("mesh"));
}
