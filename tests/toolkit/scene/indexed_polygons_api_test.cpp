// Indexed-polygon meshes through Lx_Primitive: item by item, from a client
// record with Lt_DATA and back through Lx_Inquire_Primitive, a quad with a
// hole, and bad counts and indices, each reported and never stored.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_validate.h"

using namespace scene_test;

namespace {

// Feeds meshes to Lx_Primitive between Lx_Object_Define and Lx_Object_End, and compares what the
// object then stores with what went in. Stored indices count from 1, after the offset is added and
// bad values are replaced. LX_Check_IndexedPolygons returns an empty text for a mesh that keeps
// its invariants, so tests call it before they look at details. A refused mesh leaves the object
// without a primitive, and such an object does not survive its end. This unit square is the vertex
// array that several of the tests share.
const LdVector kSquare[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The mesh of the object's only primitive, or null.
const LX_IndexedPolygons_Struct* mesh_of(const char* object) {
  Comm_Type* o = find_object(object);
  if (!o) return nullptr;
  const LX_Prim_Node* p = LX_Object_Of(o)->primitives;
  // Only the first node of the list is looked at, and its kind is checked before the cast, because
  // data points to a different struct for each kind.
  return p && p->kind == LX_PRIM_INDEXEDPOLYGONS ? static_cast<const LX_IndexedPolygons_Struct*>(p->data) : nullptr;
}

std::vector<int> stored_vertex_indices(const LX_IndexedPolygons_Struct* m) {
  return std::vector<int>(m->vertices.indices, m->vertices.indices + m->indices);
}

}  // namespace

// Fixture with one helper that runs a whole definition from a client record and hands back the
// status, so that refusals can be tested as well as successes.
class MeshPrimitive : public SceneTest {
 protected:
  // Defines object `name` with one mesh primitive from the record; the
  // status of Lx_Primitive (the object is ended either way).
  int define(const char* name, const LdIndexedPolygons& record, LdInt offset = 0) {
    // An EXPECT, because ASSERT macros return without a value and cannot be used in a function
    // that returns int.
    EXPECT_EQ(Lx_Object_Define(name, Lt_CMDEND), 0);
    const int status =
        Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_INDICEOFFSET, &offset, Lt_CMDSEP, Lt_DATA, &record, Lt_CMDEND);
    // The status is dropped on purpose: ending an object whose mesh was refused fails, and the
    // definition still has to be closed before the next one starts.
    Lx_Object_End(Lt_CMDEND);
    return status;
  }
};

TEST_F(MeshPrimitive, ItemByItemWithOffsetClockwiseAndBox) {
  const LdVector normals[2] = {{0, 0, 5}, {0, 0, -2}};
  const LdVector uvw[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const LdVector grey_hsv[1] = {{0, 0, 0.25f}};
  LdInt vertex_indices[7] = {0, 1, 2, 3, 0, 2, 3};  // from 0: offset 1
  LdInt normal_indices[7] = {0, 0, 0, 0, 1, 1, 1};
  LdInt colour_indices[7] = {0, 0, 0, 0, 0, 0, 0};
  const LdInt per_polygon[2] = {4, 3};
  const LdInt polygons = 2, four = 4, two = 2, one = 1;
  const LdVector lo{-1, -1, -1}, hi{2, 2, 2};
  ASSERT_EQ(Lx_Object_Define("m", Lt_CMDEND), 0);
  // The items come in a free order: the offset and the clockwise flag follow the index arrays they
  // apply to. Lt_CMDEND in the place of the texture indices means that they share the vertex
  // indices; it does not end the call.
  ASSERT_EQ(Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon,
                         Lt_CMDSEP, Lt_VERTEX, &four, kSquare, vertex_indices, Lt_CMDSEP, Lt_NORMAL, &two, normals,
                         normal_indices, Lt_CMDSEP, Lt_TEXTURE, &four, uvw, Lt_CMDEND /* shares */, Lt_CMDSEP,
                         Lt_COLOR, &one, Lt_HSV, grey_hsv, colour_indices, Lt_CMDSEP, Lt_INDICEOFFSET, &one,
                         Lt_CMDSEP, Lt_CLOCKWISE, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_BOUNDINGBOX, &lo, &hi, Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "");
  const LX_IndexedPolygons_Struct* m = mesh_of("m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(LX_Check_IndexedPolygons(m), "");
  // Offset added, each polygon's corners reversed.
  EXPECT_EQ(stored_vertex_indices(m), (std::vector<int>{4, 3, 2, 1, 4, 3, 1}));
  EXPECT_EQ(std::vector<int>(m->normals.indices, m->normals.indices + 7), (std::vector<int>{1, 1, 1, 1, 2, 2, 2}));
  // Normals are brought to unit length with their direction kept: (0, 0, 5) becomes (0, 0, 1) and
  // (0, 0, -2) becomes (0, 0, -1).
  EXPECT_FLOAT_EQ(m->normals.values[0].z, 1.0f);
  EXPECT_FLOAT_EQ(m->normals.values[1].z, -1.0f);
  EXPECT_EQ(m->textures.shared, 1);
  // HSV with saturation 0 and value 0.25 is a grey, stored as RGB 0.25 in each component.
  EXPECT_FLOAT_EQ(m->colors.values[0].x, 0.25f);
  EXPECT_FLOAT_EQ(m->colors.values[0].y, 0.25f);
  // The box given wins over the vertices.
  float min[3], max[3];
  LdToken kind = nullptr;
  ASSERT_EQ(Lx_Inquire_Primitive(Lt_OBJECT, "m", 0, &kind, Lt_BOUNDINGBOX, min, max, Lt_CMDEND), 0);
  // The square spans 0 to 1, so -1 and 2 can only come from the box given.
  EXPECT_EQ(min[0], -1.0f);
  EXPECT_EQ(max[1], 2.0f);
}

TEST_F(MeshPrimitive, AnAttributeOfCountZeroPassesOverItsWordsUnread) {
  LdInt indices[4] = {1, 2, 3, 4};
  const LdInt per_polygon[1] = {4}, polygons = 1, four = 4, zero = 0;
  // Words that would fail as a colour model or as arrays, never read.
  const char junk[] = "junk";
  ASSERT_EQ(Lx_Object_Define("m", Lt_CMDEND), 0);
  // A normal is followed by two words, a colour by three, as the colour model comes first. With a
  // count of 0 exactly that many have to be passed over, or a junk word would be read as the next
  // keyword.
  ASSERT_EQ(Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NORMAL, &zero, junk, junk, Lt_CMDSEP, Lt_COLOR, &zero, junk, junk,
                         junk, Lt_CMDSEP, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon,
                         Lt_CMDSEP, Lt_VERTEX, &four, kSquare, indices, Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(mesh_of("m")->normals.count, 0);
  EXPECT_EQ(mesh_of("m")->colors.count, 0);
}

TEST_F(MeshPrimitive, RecordRoundTripsThroughTheInquiry) {
  LdIndexedPolygons r{};
  // Two quads side by side: 6 vertices, normals with their own indices,
  // texture coordinates sharing the vertex indices, colours of their own,
  // a surface on the first polygon only.
  ASSERT_EQ(Lx_Alloc_IndexedPolygons(&r, 2, 8, 6, 2, 2, 6, 0, 0, 0, LX_IP_SHARE_TEXTURES, 1, Lt_CMDEND), 0);
  const LdVector vertices[6] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
  const LdInt vertex_indices[8] = {1, 2, 5, 4, 2, 3, 6, 5};
  std::memcpy(r.vertices, vertices, sizeof vertices);
  std::memcpy(r.vertex_indices, vertex_indices, sizeof vertex_indices);
  r.normals[0] = {0, 0, 1};
  r.normals[1] = {0, 1, 0};
  r.colors[0] = {1, 0, 0};
  r.colors[1] = {0, 0, 1};
  // Crossed on purpose: the first quad uses normal 1 and colour 2, the second normal 2 and colour
  // 1, so a mix-up of the two index lists would show.
  for (int c = 0; c < 8; ++c) {
    r.normal_indices[c] = c < 4 ? 1 : 2;
    r.color_indices[c] = c < 4 ? 2 : 1;
  }
  for (int v = 0; v < 6; ++v) r.textures[v] = {vertices[v].x / 2, vertices[v].y, 1};
  r.vertices_per_polygon[0] = r.vertices_per_polygon[1] = 4;
  // "default" with its closing zero takes exactly 8 bytes. The second name stays null, meaning no
  // surface on that polygon.
  r.surface_names[0] = static_cast<char*>(Lx_Alloc_Memory(1, 1, 8));
  std::strcpy(r.surface_names[0], "default");
  ASSERT_EQ(define("mesh", r), 0);
  EXPECT_EQ(keys(), "");
  ASSERT_NE(mesh_of("mesh"), nullptr);
  EXPECT_EQ(LX_Check_IndexedPolygons(mesh_of("mesh")), "");

  LdToken kind = nullptr, has_links = nullptr;
  int polygons = 0, nv = 0, nn = 0, nc = 0, nt = 0, nu = 0;
  // Corner counts come back as 16-bit integers, so a polygon can have at most 32767 corners.
  std::int16_t* per_polygon = nullptr;
  LdVector *v = nullptr, *n = nullptr, *c = nullptr, *t = nullptr, *u = nullptr;
  int *vi = nullptr, *ni = nullptr, *ci = nullptr, *ti = nullptr, *ui = nullptr;
  // Started at -1, which is neither answer, so the checks below also prove that the inquiry wrote
  // each flag.
  int n_shared = -1, c_shared = -1, t_shared = -1, u_shared = -1;
  char** links = nullptr;
  ASSERT_EQ(Lx_Inquire_Primitive(Lt_OBJECT, "mesh", 0, &kind, Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons,
                                 Lt_VERTICESPERPOLY, &per_polygon, Lt_VERTEX, &nv, &v, &vi, Lt_NORMAL, &nn, &n, &ni,
                                 &n_shared, Lt_COLOR, &nc, &c, &ci, &c_shared, Lt_TEXTURE, &nt, &t, &ti, &t_shared,
                                 Lt_UTANGENT, &nu, &u, &ui, &u_shared, Lt_HASSURFACELINKS, &has_links,
                                 Lt_SURFACELINK, &links, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(kind, Lt_INDEXEDPOLYGONS);
  ASSERT_EQ(polygons, 2);
  EXPECT_EQ(per_polygon[0], 4);
  EXPECT_EQ(per_polygon[1], 4);
  ASSERT_EQ(nv, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::memcmp(&v[i], &vertices[i], sizeof(LdVector)), 0) << i;
  EXPECT_EQ(std::vector<int>(vi, vi + 8), std::vector<int>(vertex_indices, vertex_indices + 8));
  ASSERT_EQ(nn, 2);
  EXPECT_EQ(n[1].y, 1.0f);
  EXPECT_EQ(std::vector<int>(ni, ni + 8), std::vector<int>(r.normal_indices, r.normal_indices + 8));
  EXPECT_EQ(n_shared, 0);
  ASSERT_EQ(nc, 2);
  EXPECT_EQ(c[1].z, 1.0f);
  EXPECT_EQ(ci[0], 2);
  EXPECT_EQ(c_shared, 0);
  ASSERT_EQ(nt, 6);
  EXPECT_EQ(t[2].x, 1.0f);
  // Shared indices are not handed out a second time: the pointer is null, the flag is 1, and a
  // reader has to use the vertex indices.
  EXPECT_EQ(ti, nullptr);
  EXPECT_EQ(t_shared, 1);
  // An attribute the mesh lacks comes back as count 0, null pointers and flag 0, so the flag alone
  // does not tell that there are indices.
  EXPECT_EQ(nu, 0);
  EXPECT_EQ(u, nullptr);
  EXPECT_EQ(ui, nullptr);
  EXPECT_EQ(u_shared, 0);
  EXPECT_EQ(has_links, Lt_ON);
  // The names are the caller's copies.
  ASSERT_NE(links, nullptr);
  ASSERT_NE(links[0], nullptr);
  EXPECT_STREQ(links[0], "default");
  EXPECT_NE(links[0], r.surface_names[0]);
  EXPECT_EQ(links[1], nullptr);
  // The name goes first, because the list that holds its pointer is freed next.
  Lx_Free_Memory(links[0]);
  Lx_Free_Memory(links);
  Lx_Free_IndexedPolygons(&r, Lt_CMDEND);
}

TEST_F(MeshPrimitive, AQuadWithASquareHole) {
  const LdVector vertices[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
  // The outline, a marker, then the hole's corners, which run the opposite way round. The marker
  // takes up a place of its own, so the polygon counts 4 + 1 + 4 = 9.
  LdInt indices[9] = {1, 2, 3, 4, LX_IP_HOLE, 8, 7, 6, 5};
  LdInt per_polygon[1] = {9};
  LdIndexedPolygons r{};
  // The record's pointers are not const, hence the cast. The array itself is const, so
  // Lx_Primitive must only read from it.
  r.vertices = const_cast<LdVector*>(vertices);
  r.vertex_indices = indices;
  r.vertices_per_polygon = per_polygon;
  r.num_polygons = 1;
  // num_indices is left at 0; the 9 stored indices follow from the polygon's own count.
  r.num_vertices = 8;
  ASSERT_EQ(define("holed", r), 0);
  EXPECT_EQ(keys(), "");
  const LX_IndexedPolygons_Struct* m = mesh_of("holed");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(LX_Check_IndexedPolygons(m), "");
  EXPECT_EQ(m->indices, 9);
  EXPECT_EQ(m->vertices_per_polygon[0], 9);
  EXPECT_EQ(stored_vertex_indices(m), std::vector<int>(indices, indices + 9));
  EXPECT_TRUE(m->flags[0] & LX_IP_FLAG_HOLES);
}

// Bad counts and indices in a client record: each is reported, and either
// no mesh is made or the bad value is replaced, so that what the mesh holds
// keeps every invariant.
TEST_F(MeshPrimitive, BadCountsAndIndicesAreReportedAndNeverStored) {
  struct Case {
    const char* what;
    std::vector<LdInt> indices;
    std::vector<LdInt> per_polygon;
    const char* key;
    int status;                  // of Lx_Primitive
    std::vector<int> stored;     // the mesh's vertex indices; empty: no mesh
    LdInt offset = 0;
    LdInt vertices = 4;
    int times = 1;  // reports of the key
  };
  // Replacements go to the nearer end of the range: 0 and -5 become 1, while 9 becomes 4, the
  // vertex count. In the offset row the index 1 reaches exactly the largest LdInt, and 2 and 3
  // would overflow it, yet all three must end at 4 with one report each. A misplaced hole marker
  // becomes index 1, and of two in a row only the second is replaced. 40000 corners do not fit the
  // 16-bit count, so that mesh is refused as a whole.
  const Case cases[] = {
      {"index 0", {1, 0, 3}, {3}, "ERR_INDX_BADINDEX", 0, {1, 1, 3}},
      {"index -5", {1, 2, -5}, {3}, "ERR_INDX_BADINDEX", 0, {1, 2, 1}},
      {"index above the vertex count", {1, 2, 9}, {3}, "ERR_INDX_MAXINDEX", 0, {1, 2, 4}},
      {"offset pushing indices past the count", {1, 2, 3}, {3}, "ERR_INDX_MAXINDEX", 0, {4, 4, 4},
       std::numeric_limits<LdInt>::max() - 1, 4, 3},
      {"40000 vertices in one polygon", std::vector<LdInt>(40000, 1), {40000}, "ERR_INDX_VPP_RANGE", 1, {}},
      {"polygon of 0 vertices", {1, 2, 3}, {3, 0}, "ERR_INDX_BADVERT", 1, {}},
      {"polygon of -3 vertices", {1, 2, 3}, {-3}, "ERR_INDX_BADVERT", 1, {}},
      {"hole marker first", {LX_IP_HOLE, 2, 3, 4}, {4}, "ERR_HOLE_INDX_NEG", 0, {1, 2, 3, 4}},
      {"hole marker last", {1, 2, 3, LX_IP_HOLE}, {4}, "ERR_HOLE_INDX_NEG", 0, {1, 2, 3, 1}},
      {"hole markers doubled",
       {1, 2, 3, LX_IP_HOLE, LX_IP_HOLE, 4, 3, 2},
       {8},
       "ERR_HOLE_INDX_NEG2",
       0,
       {1, 2, 3, LX_IP_HOLE, 1, 4, 3, 2}},
      {"no vertices", {1, 2, 3}, {3}, "ERR_INDX_NOVERTICES", 1, {}, 0, 0},
      {"negative vertex count", {1, 2, 3}, {3}, "ERR_INDX_BADCOUNT", 1, {}, 0, -4},
      {"no polygons", {}, {}, "ERR_INDX_NUMPOLY", 1, {}},
      {"a polygon of two vertices stays", {1, 2}, {2}, "ERR_INDX_2FEWVERT", 0, {1, 2}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    // Copied because the table is const while the record takes pointers to non-const arrays.
    std::vector<LdInt> indices = c.indices;
    std::vector<LdInt> per_polygon = c.per_polygon;
    LdIndexedPolygons r{};
    r.vertices = const_cast<LdVector*>(kSquare);
    r.num_vertices = c.vertices;
    r.vertex_indices = indices.data();
    r.vertices_per_polygon = per_polygon.data();
    r.num_polygons = static_cast<LdInt>(per_polygon.size());
    // A new name for each row, as the objects of earlier rows that got a mesh are still in the
    // scene.
    const std::string name = "m" + std::to_string(n++);
    EXPECT_EQ(define(name.c_str(), r, c.offset), c.status);
    // Counts this row's key alone, so a row says nothing about other keys that may come with it.
    EXPECT_EQ(count(c.key), c.times) << keys();
    const LX_IndexedPolygons_Struct* m = mesh_of(name.c_str());
    if (c.stored.empty()) {
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(find_object(name.c_str()), nullptr);  // nothing made: the object went at its end
      continue;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(LX_Check_IndexedPolygons(m), "");
    EXPECT_EQ(stored_vertex_indices(m), c.stored);
  }
}

TEST_F(MeshPrimitive, OneTangentDirectionAloneIsDropped) {
  LdInt indices[4] = {1, 2, 3, 4};
  const LdInt per_polygon[1] = {4}, polygons = 1, four = 4, one = 1;
  const LdVector u[1] = {{1, 0, 0}};
  ASSERT_EQ(Lx_Object_Define("m", Lt_CMDEND), 0);
  // The first Lt_CMDEND stands where the tangent's indices would be, and the second one ends the
  // call. The mesh is still made; just the lone direction is left out.
  ASSERT_EQ(Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon,
                         Lt_CMDSEP, Lt_VERTEX, &four, kSquare, indices, Lt_CMDSEP, Lt_UTANGENT, &one, u, Lt_CMDEND,
                         Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "ERR_INDX_UVTANG ");
  EXPECT_EQ(mesh_of("m")->utangents.count, 0);
  EXPECT_EQ(mesh_of("m")->vtangents.count, 0);
}

// Leaves out one required item at a time within a single open definition. A refused call must
// neither store anything nor close the object, or the next call would have nothing to add to.
TEST_F(MeshPrimitive, ItemsAMeshCannotDoWithout) {
  LdInt indices[4] = {1, 2, 3, 4};
  const LdInt per_polygon[1] = {4}, polygons = 1, four = 4;
  ASSERT_EQ(Lx_Object_Define("m", Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_VERTICESPERPOLY, per_polygon, Lt_CMDSEP, Lt_VERTEX, &four, kSquare,
                         indices, Lt_CMDEND),
            1);
  EXPECT_EQ(Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTEX, &four, kSquare,
                         indices, Lt_CMDEND),
            1);
  EXPECT_EQ(Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon,
                         Lt_CMDEND),
            1);
  // The vertex index array is required: 0 there is refused by its parser.
  EXPECT_EQ(Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon,
                         Lt_CMDSEP, Lt_VERTEX, &four, kSquare, Lt_CMDEND),
            1);
  // One key per call, in the order of the calls, so no call reports a second problem.
  EXPECT_EQ(keys(), "ERR_INDX_NUMPOLY ERR_INDX_NUMVERT ERR_INDX_NOVERTICES ERR_BAD_PARAMS_PTR ");
  EXPECT_EQ(curr_scene->prim_count, 0);
  // With all four calls refused the object is still empty, and its end fails.
  EXPECT_EQ(Lx_Object_End(Lt_CMDEND), 1);
}
