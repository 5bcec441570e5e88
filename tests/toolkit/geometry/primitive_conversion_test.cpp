// Primitives replaced by meshes: converting and triangulating through
// Lx_Object (list order and count kept, positions, meshes welded), merging
// an object's polygons at its end (nothing lost when no mesh comes of it),
// the fan split of the direct hand-over in every own index array, and the
// projection of an instance's texture coordinates onto a mesh.
#include <gtest/gtest.h>

#include "mesh_test_support.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/primitive_kinds.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/txtr_param_record.h"
#include "toolkit/surfaces/texture_projection.h"

using namespace mesh_test;

namespace {

// Walks the object's list from its first primitive and writes each kind number followed by a
// space, so one string comparison checks kinds, count and order together. Expected strings
// therefore end in a space, and an object with no primitives gives an empty string.
std::string conversion_kinds(const char* object) {
  std::string out;
  for (LX_Prim_Node* p = primitive(object); p; p = p->next) out += std::to_string(p->kind) + " ";
  return out;
}

// "o": surface change, sphere, box, quad mesh (4 quads), sphere.
void make_mixed_object() {
  surface("red");
  const LdFloat radius = 1;
  const LdInt sub = 6;
  // A failing ASSERT returns only from this helper, not from the test that called it, so each
  // caller goes on with whatever was built; the ASSERT macros also need the helper to return void.
  ASSERT_EQ(Lx_Object_Define("o", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Primitive(Lt_SPHERE, Lt_RADIUS, &radius, Lt_CMDSEP, Lt_USUBDIV, &sub, Lt_CMDSEP, Lt_VSUBDIV, &sub,
                         Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_Primitive(Lt_SURFACE, "red", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Primitive(Lt_BOX, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  // The mesh is added under the same name after the object has been closed and still lands at the
  // end of its list, at position 3.
  Spec quads = grid(2, 2);
  ASSERT_NE(build(quads, "o"), nullptr);
}

// Looks at polygon sizes only, not at the indices. A mesh with no polygons also counts as true, so
// callers that care check the polygon count as well.
bool only_triangles_left(const LX_IndexedPolygons_Struct* m) {
  for (std::int32_t p = 0; p < m->polygons; ++p)
    if (m->vertices_per_polygon[p] != 3) return false;
  return true;
}

}  // namespace

TEST_F(MeshTest, ConvertingAllKeepsTheNumberAndOrderOfPrimitives) {
  make_mixed_object();
  // Positions count from zero: 348 is the sphere at 0, 433 the surface change at 1, 402 the box at
  // 2 and 410 the quad mesh at 3.
  ASSERT_EQ(conversion_kinds("o"), "348 433 402 410 ");
  // The address is kept, not a copy of the data, so the later comparison shows that the very same
  // record is still in place.
  LX_IndexedPolygons_Struct* before = mesh_of("o", 3);
  ASSERT_EQ(Lx_Object("o", Lt_CONVERTTOIP, Lt_ALL, Lt_CMDEND), 0) << problems();
  // The surface change has no geometry to convert. It must stay at position 1, or the box after it
  // would be drawn with another surface.
  EXPECT_EQ(conversion_kinds("o"), "410 433 410 410 ");
  EXPECT_EQ(mesh_of("o", 3), before) << "a mesh is not converted again";
  // Welded: the sphere's rows share their vertices, the box's corners too.
  LX_IndexedPolygons_Struct* sphere = mesh_of("o", 0);
  // The index count is the number of corners over all polygons. With one vertex for each corner
  // the two numbers would be equal, so fewer vertices means that some are shared.
  EXPECT_LT(sphere->vertices.count, sphere->indices);
  LX_IndexedPolygons_Struct* box = mesh_of("o", 2);
  // Six faces of four corners make 24 corners, which weld down to the 8 corners of a box.
  EXPECT_EQ(box->vertices.count, 8);
  EXPECT_EQ(box->polygons, 6);
  EXPECT_VALID_MESH(sphere);
  EXPECT_VALID_MESH(box);
  ASSERT_NE(primitive("o", 2)->bbox, nullptr);
  // The object holds a change to "red", yet after the conversion the current surface must be the
  // inherited marker, not the one met while walking the list.
  EXPECT_EQ(curr_scene->curr_surface, lookup_surface(LX_INHERITED_SURFACE_MARKER));
}

TEST_F(MeshTest, APositionSelectsTheFirstPrimitiveHandledAtOrAfterIt) {
  make_mixed_object();
  const LdInt one = 1, three = 3;
  // Position 1 is the surface change: converting takes the box after it.
  ASSERT_EQ(Lx_Object("o", Lt_CONVERTTOIP, Lt_PRIMITIVE, &one, Lt_CMDEND), 0);
  EXPECT_EQ(conversion_kinds("o"), "348 433 410 410 ");
  // Position 3 holds a mesh, which converting does not handle: nothing.
  ASSERT_EQ(Lx_Object("o", Lt_CONVERTTOIP, Lt_PRIMITIVE, &three, Lt_CMDEND), 0);
  EXPECT_EQ(conversion_kinds("o"), "348 433 410 410 ");
  // Triangulating handles meshes: position 3 is the quad mesh.
  ASSERT_EQ(Lx_Object("o", Lt_TRIANGULATE, Lt_PRIMITIVE, &three, Lt_CMDEND), 0);
  EXPECT_TRUE(only_triangles_left(mesh_of("o", 3)));
  // Each of the 4 quads gives two triangles, hence 8.
  EXPECT_EQ(mesh_of("o", 3)->polygons, 8);
  // The sphere lies before the given position, so neither of the calls may have touched it.
  EXPECT_EQ(primitive("o", 0)->kind, LX_PRIM_SPHERE);
}

TEST_F(MeshTest, TriangulatingLeavesTrianglesOnly) {
  make_mixed_object();
  ASSERT_EQ(Lx_Object("o", Lt_TRIANGULATE, Lt_ALL, Lt_CMDEND), 0) << problems();
  EXPECT_EQ(conversion_kinds("o"), "410 433 410 410 ");
  // Position 1 is left out because it holds the surface change, which has no mesh to look at.
  for (int n : {0, 2, 3}) {
    LX_IndexedPolygons_Struct* m = mesh_of("o", n);
    EXPECT_TRUE(only_triangles_left(m)) << n;
    EXPECT_VALID_MESH(m);
  }
  EXPECT_EQ(mesh_of("o", 2)->polygons, 12);
}

TEST_F(MeshTest, MergingKeepsThePolygonsWhenNoMeshComesOfThem) {
  const LdVector quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const LdInt four = 4;
  // Defines an object of two identical quads. Closing the object is what starts the merge, so the
  // render seam has to be set as wanted before this is called.
  const auto define = [&](const char* name) {
    ASSERT_EQ(Lx_Object_Define(name, Lt_CMDEND), 0);
    for (int i = 0; i < 2; ++i)
      ASSERT_EQ(Lx_Primitive(Lt_POLYGON, Lt_NUMVERTICES, &four, Lt_CMDSEP, Lt_VERTEX, quad, Lt_CMDEND), 0);
    Lx_Object_End(Lt_CMDEND);
  };
  // The seam is a global table of functions, so the whole table is saved here and put back before
  // anything is checked. The ASSERT inside the lambda leaves only the lambda, so the restoring
  // line is reached even when a primitive fails.
  const LX_Scene_Render_Seam saved = Lv_Scene_Render_Seam;
  Lv_Scene_Render_Seam.send_polygon_data = [](LX_Prim_Node*, LX_SendPolyData_Callback, void*, void*, Comm_Type*,
                                              std::int32_t, std::int16_t, std::int16_t) { return 1; };
  define("kept");
  Lv_Scene_Render_Seam = saved;
  EXPECT_EQ(conversion_kinds("kept"), "302 302 ");
  define("merged");
  EXPECT_EQ(conversion_kinds("merged"), "410 ");
  // Welded: the two equal quads share their four vertices.
  EXPECT_EQ(mesh_of("merged")->vertices.count, 4);
  // Welding joins vertices, not polygons: the second quad is an exact duplicate and must still be
  // counted.
  EXPECT_EQ(mesh_of("merged")->polygons, 2);
}

TEST_F(MeshTest, TheHandOverFansQuadsInEveryIndexArrayOfItsOwn) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}};
  // A polygon of n corners gives n - 2 triangles, so sizes 4, 3 and 5 become 2 + 1 + 3 = 6
  // triangles with 18 indices.
  s.vpp = {4, 3, 5};
  // Indices count from one and run polygon after polygon: 1 2 3 4, then 2 5 3, then 2 5 6 7 3.
  s.indices = {1, 2, 3, 4, 2, 5, 3, 2, 5, 6, 7, 3};
  s.normals.values = {{0, 0, 1}, {0, 0, -1}};
  // Normals and textures get index arrays that differ from the vertex indices, so a split that
  // reused the vertex result for them would show up below.
  s.normals.indices = {1, 2, 1, 2, 1, 1, 1, 2, 1, 2, 1, 2};
  s.textures.values = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  s.textures.indices = {4, 3, 2, 1, 1, 2, 3, 1, 2, 3, 4, 1};
  s.colors.values = {{1, 0, 0}};  // shares the vertex indices
  // Sharing the vertex indices needs one colour for each vertex, so the list is filled up to
  // seven.
  s.colors.values.resize(7, {0, 1, 0});
  ASSERT_NE(build(s, "mesh"), nullptr);
  LX_CollectPolygonData_Struct record;
  LX_CollectPolygonData_Init(&record);
  record.wanted = LX_COLLECT_NORMALS | LX_COLLECT_TEXTURES | LX_COLLECT_COLOURS;
  LX_CollectPolygonData_VertexOptions options;
  LX_CollectPolygonData_VertexOptionsInit(&options);
  options.triangulate_all = 1;
  LX_IndexedPolygons_Struct* copy = nullptr;
  std::int16_t handed = 0;
  ASSERT_EQ(CheckIPforPossibleDirectExport(primitive("mesh"), &copy, &record, &options, nullptr, 0, 1, 0, 0, 1,
                                           &handed),
            0);
  // Status 0 alone is not enough: this separate flag tells that the mesh was really handed over.
  ASSERT_EQ(handed, 1);
  EXPECT_EQ(sizes(copy), (std::vector<std::int32_t>{3, 3, 3, 3, 3, 3}));
  // Each fan starts from the polygon's first corner: 2 5 6 7 3 becomes 2 5 6, 2 6 7 and 2 7 3,
  // while the triangle 2 5 3 passes through as it is.
  EXPECT_EQ(vertex_indices(copy), (std::vector<std::int32_t>{1, 2, 3, 1, 3, 4, 2, 5, 3, 2, 5, 6, 2, 6, 7, 2, 7, 3}));
  EXPECT_EQ(effective(copy, LX_IP_NORMALS),
            (std::vector<std::int32_t>{1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 2, 2, 2, 1, 2, 1, 2}));
  // The same corners are picked by place, not by value: the quad's entries 4 3 2 1 become 4 3 2
  // and 4 2 1.
  EXPECT_EQ(effective(copy, LX_IP_TEXTURES),
            (std::vector<std::int32_t>{4, 3, 2, 4, 2, 1, 1, 2, 3, 1, 2, 3, 1, 3, 4, 1, 4, 1}));
  EXPECT_EQ(copy->colors.shared, 1);
  EXPECT_VALID_MESH(copy);
  // The copy belongs to the caller, who has to free it.
  LX_Free_IndexedPolygons_Record(copy);
  LX_CollectPolygonData_Cleanup();

  // The split itself keeps the old array when asked for more than it has
  // room to make.
  std::int32_t* entries = static_cast<std::int32_t*>(Lx_Alloc_Memory(1, 0, 4 * sizeof(std::int32_t)));
  const std::int32_t quad[4] = {7, 8, 9, 10};
  std::copy(quad, quad + 4, entries);
  const std::int16_t four[1] = {4};
  // The array goes in by address because four entries grow to six, so the pointer may differ
  // afterwards; only its new value may be read and freed.
  ASSERT_EQ(LX_ConvertQuad2TriIndices(1, 6, four, &entries), 0);
  EXPECT_EQ(std::vector<std::int32_t>(entries, entries + 6), (std::vector<std::int32_t>{7, 8, 9, 7, 9, 10}));
  Lx_Free_Memory(entries);
}

TEST_F(MeshTest, ProjectingGivesOneTextureCoordinatePerCorner) {
  Spec s;
  s.vertices = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {0, 2, 0}, {4, 0, 0}, {5, 0, 0}, {6, 1, 0}, {5, 2, 0}, {4, 2, 0}};
  s.vpp = {5, 5};
  s.indices = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // One coordinate serves all ten corners at first, so a count of ten afterwards proves that the
  // projection replaced it.
  s.textures.values = {{9, 9, 9}};
  s.textures.indices.assign(10, 1);
  ASSERT_NE(build(s, "mesh"), nullptr);
  Comm_Type* inst = add_instance("mesh", "mesh#1");
  ASSERT_NE(inst, nullptr);
  // A reference to the pointer inside the instance, so what the next call stores through its
  // address belongs to the instance and is found by the projection.
  LdTxtrParam*& link = LX_Instance_Of(inst)->txtr_params;
  init_txtr_params(&link);
  link->enabled = 1;
  link->model = LX_TXTRPROJ_ORTHOGRAPHIC;
  link->space = LX_TXTRPROJ_PRIMITIVE;
  // Has to follow the choice of model and space, since it works out the projection from them.
  ASSERT_EQ(compute_txtrproj_params(link), 0);
  // The pipeline's tangent arrays are its own again afterwards.
  LdHVector* const u = temp_tangentu_array;
  LdHVector* const v = temp_tangentv_array;
  LdMatrix identity;
  make_identity(&identity);
  const LdInt first = 0;
  ASSERT_EQ(Lx_Object("mesh", Lt_APPLYTXTRPROJ, Lt_PRIMITIVE, &first, Lt_INSTANCE, "mesh#1", Lt_MATRIX, &identity,
                      Lt_CMDEND),
            0)
      << problems();
  EXPECT_EQ(temp_tangentu_array, u);
  EXPECT_EQ(temp_tangentv_array, v);
  LX_IndexedPolygons_Struct* m = mesh_of("mesh");
  ASSERT_EQ(m->textures.count, 10);
  EXPECT_EQ(m->textures.shared, 0);
  EXPECT_EQ(effective(m, LX_IP_TEXTURES), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // With an identity matrix the orthographic projection passes x and y through exactly and gives 1
  // as the third value here: the corner at (3, 1, 0) gets (3, 1, 1).
  for (std::int64_t e = 0; e < 10; ++e) {
    const LdVector t = corner_value(m, LX_IP_TEXTURES, e), x = corner_value(m, LX_IP_VERTICES, e);
    EXPECT_EQ(t.x, x.x) << e;
    EXPECT_EQ(t.y, x.y) << e;
    EXPECT_EQ(t.z, 1.0f) << e;
  }
  EXPECT_VALID_MESH(m);
  // Welding merges equal coordinates: all differ here.
  ASSERT_EQ(LX_ProjectTxtrCoordsToIndexedPolygonMesh(m, inst, nullptr, m->indices, 1), 0);
  EXPECT_EQ(m->textures.count, 10);
  EXPECT_VALID_MESH(m);
}
