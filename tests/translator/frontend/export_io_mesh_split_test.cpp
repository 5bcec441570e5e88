// Splitting a mesh into one mesh per surface for the exporters: groups in
// the order of each surface's first polygon, polygons in their order, the
// mesh itself when it has one surface, and the writer's stop result.
#include "tests/toolkit/geometry/mesh_test_support.h"
#include "translator/frontend/export_io.h"

using namespace mesh_test;

namespace {

// Checks LX_OutputIndexedPolygonsBySurfaceAssignment by handing it a writer, record, that notes
// each mesh it receives. record stores surface name, polygon texts and check result in g_written
// during the call, because the copies are gone once the split returns. split sets g_source first,
// so record can tell the mesh itself from a copy, and passes 11 and -22 to show that both words
// reach the writer unchanged. SetUp clears the shared globals before each test.
struct Written_Mesh {
  std::string surface;
  std::vector<std::string> polygons;
  bool is_source;
  std::string check;
};

std::vector<Written_Mesh> g_written;
LX_IndexedPolygons_Struct* g_source = nullptr;
int g_stop_after = -1;

std::int16_t record(LX_IndexedPolygons_Struct* mesh, std::intptr_t word1, std::intptr_t word2, Surface_Type* surface) {
  EXPECT_EQ(word1, 11);
  EXPECT_EQ(word2, -22);
  // A null surface is noted as "(none)". The check text is empty for a mesh without problems,
  // which the tests compare against.
  Written_Mesh w{surface ? surface->name : "(none)", {}, mesh == g_source, LX_Check_IndexedPolygons(mesh)};
  // The writer is told the surface every polygon of its mesh has.
  const std::vector<Surface_Type*> read = mesh->surfaces ? LX_IP_Polygon_Surfaces(mesh) : std::vector<Surface_Type*>{};
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    w.polygons.push_back(polygon_points(mesh, p));
    if (mesh->surfaces) {
      EXPECT_EQ(read[static_cast<std::size_t>(p)], surface);
    }
  }
  g_written.push_back(w);
  // The count includes the mesh just pushed, so g_stop_after = 2 returns 7 on the second call. The
  // default of -1 matches no count and lets the split run to its end.
  return static_cast<std::int16_t>(static_cast<int>(g_written.size()) == g_stop_after ? 7 : 0);
}

class Mesh_Split_Test : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    g_written.clear();
    g_stop_after = -1;
    for (const char* name : {"A", "B", "C"}) surface(name);
  }
  std::int16_t split(LX_IndexedPolygons_Struct* mesh) {
    g_source = mesh;
    return LX_OutputIndexedPolygonsBySurfaceAssignment(mesh, 11, -22, record);
  }
};

TEST_F(Mesh_Split_Test, SurfacesABACGiveThreeMeshesInFirstUseOrder) {
  Spec s = grid(4, 1);
  s.surfaces = {"A", "B", "A", "C"};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  std::vector<std::string> source;
  // The polygon texts are taken from the source before the split, then used to check which
  // polygons each copy received and in what order.
  for (std::int32_t p = 0; p < 4; ++p) source.push_back(polygon_points(m, p));
  // Noted before the split: the copies also refer to A while they live, and the count must come
  // back to this value.
  const std::int32_t a_users = surface("A")->user_count;

  EXPECT_EQ(split(m), 0);
  ASSERT_EQ(g_written.size(), 3u);
  EXPECT_EQ(g_written[0].surface, "A");
  EXPECT_EQ(g_written[0].polygons, (std::vector<std::string>{source[0], source[2]}));
  EXPECT_EQ(g_written[1].surface, "B");
  EXPECT_EQ(g_written[1].polygons, std::vector<std::string>{source[1]});
  EXPECT_EQ(g_written[2].surface, "C");
  EXPECT_EQ(g_written[2].polygons, std::vector<std::string>{source[3]});
  for (const Written_Mesh& w : g_written) {
    EXPECT_FALSE(w.is_source);
    EXPECT_EQ(w.check, "");
  }
  // The copies are gone again, with their surface references.
  EXPECT_EQ(surface("A")->user_count, a_users);
  EXPECT_EQ(m->polygons, 4);
  EXPECT_EQ(problems(), "");
}

TEST_F(Mesh_Split_Test, GapsInTheSurfaceListFollowThePolygonBefore) {
  Spec s = grid(5, 1);
  // A null entry takes the surface of the polygon before it, so the list reads B, B, A, A, B. That
  // gives B three polygons and A two, and C, which no polygon uses, gets no mesh.
  s.surfaces = {"B", nullptr, "A", nullptr, "B"};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(split(m), 0);
  ASSERT_EQ(g_written.size(), 2u);
  EXPECT_EQ(g_written[0].surface, "B");
  EXPECT_EQ(g_written[0].polygons.size(), 3u);  // polygons 1, 2 and 5
  EXPECT_EQ(g_written[1].surface, "A");
  EXPECT_EQ(g_written[1].polygons.size(), 2u);
}

TEST_F(Mesh_Split_Test, AMeshOfOneSurfaceIsWrittenItself) {
  // A list with gaps still counts as one surface: B, null, null is B throughout. With an empty
  // list the writer is called once all the same, with a null surface.
  struct Case {
    int polygons;
    std::vector<const char*> surfaces;
    const char* surface;
  } cases[] = {{1, {"C"}, "C"}, {3, {"A", "A", "A"}, "A"}, {3, {"B", nullptr, nullptr}, "B"}, {2, {}, "(none)"}};
  for (const Case& c : cases) {
    g_written.clear();
    Spec s = grid(c.polygons, 1);
    s.surfaces = c.surfaces;
    LX_IndexedPolygons_Struct* m = build(s, "single");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(split(m), 0);
    ASSERT_EQ(g_written.size(), 1u);
    EXPECT_TRUE(g_written[0].is_source);
    EXPECT_EQ(g_written[0].surface, c.surface);
    EXPECT_EQ(g_written[0].polygons.size(), static_cast<std::size_t>(c.polygons));
    // The next case builds under the same name, so this object is removed first.
    Lx_Remove(Lt_OBJECT, "single", Lt_CMDEND);
  }
}

TEST_F(Mesh_Split_Test, AWriterResultOtherThanZeroStopsTheSplit) {
  Spec s = grid(4, 1);
  // A would come first with polygons 1 and 4, then B, then C. The writer answers 7 at B, so C is
  // never written and the 7 is returned to the caller.
  s.surfaces = {"A", "B", "C", "A"};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  g_stop_after = 2;
  EXPECT_EQ(split(m), 7);
  ASSERT_EQ(g_written.size(), 2u);
  EXPECT_EQ(g_written[1].surface, "B");
}

TEST_F(Mesh_Split_Test, ManySurfacesEachGetTheirOwnMesh) {
  // One surface per polygon pair, interleaved: 200 surfaces over 400 polygons.
  constexpr int kSurfaces = 200;
  std::vector<std::string> names;
  for (int i = 0; i < kSurfaces; ++i) {
    names.push_back("s" + std::to_string(i));
    surface(names.back().c_str());
  }
  Spec s = grid(2 * kSurfaces, 1);
  // Polygon p gets surface p % 200, so polygons 0 and 200 share s0. The pointers stay valid
  // because names no longer grows; growing it could move the strings they point into.
  for (int p = 0; p < 2 * kSurfaces; ++p) s.surfaces.push_back(names[static_cast<std::size_t>(p % kSurfaces)].c_str());
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(split(m), 0);
  ASSERT_EQ(g_written.size(), static_cast<std::size_t>(kSurfaces));
  for (int i = 0; i < kSurfaces; ++i) {
    // First use follows the order of names here, so mesh i must be that of surface i, holding
    // polygons i and i + 200.
    EXPECT_EQ(g_written[static_cast<std::size_t>(i)].surface, names[static_cast<std::size_t>(i)]);
    EXPECT_EQ(g_written[static_cast<std::size_t>(i)].polygons,
              (std::vector<std::string>{polygon_points(m, i), polygon_points(m, i + kSurfaces)}));
  }
}

}  // namespace
