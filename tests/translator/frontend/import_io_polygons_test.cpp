// The Import I/O polygon and NURB patch records: allocation from untrusted
// counts, the checks a filled record passes before it becomes a primitive,
// and the primitive it becomes.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "import_io_test_support.h"
#include "translator/frontend/import_io_sizes.h"

namespace {

using namespace import_io_test;

// Takes the shared polygon record, IPI, through its life: allocation from counts, filling, a
// bounding box, output as a mesh primitive, and freeing. The counts decide which arrays exist, so
// allocation comes before any write, and loops that make records free one before the next. Some
// tests output through the call that also defines an object, others open the object themselves and
// send the record into it. Arrays offered to the toolkit may change owner on output. The size
// helpers are tested without a scene, and the NURB test follows the same pattern with trim arrays
// added by a second call.
class PolygonRecord : public Import_IO_Test {
 protected:
  // The base set-up has to run before the import is started. The standard callback is passed
  // because the tests below read the collected messages.
  void SetUp() override {
    Import_IO_Test::SetUp();
    Import_IO_Initialize("mesh.obj", Import_IO_Standard_Message_Callback);
  }
};

TEST_F(PolygonRecord, ZeroAndNegativeCountsMakeNoRecord) {
  struct Case {
    std::int32_t polygons, indices, vertices, normals;
    // Tells the two refusals apart: a zero count of polygons, indices or vertices prints a line to
    // standard output, while a negative count is reported as a message. Zero normals is no fault,
    // but -3 normals is.
    bool says_non_zero;
  } cases[] = {{0, 4, 4, 0, true}, {1, 0, 4, 0, true}, {1, 4, 0, 0, true}, {-1, 4, 4, 0, false},
               {1, 4, 4, -3, false}};
  for (const auto& c : cases) {
    messages().clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Import_IO_Alloc_Indexedpolygons(c.polygons, c.indices, c.vertices, c.normals, 0, 0, 0, 0, 0, 0, 0, 0, 0),
              nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Must have non-zero number") != std::string::npos, c.says_non_zero) << c.polygons;
    EXPECT_EQ(messages_contain("Negative count"), !c.says_non_zero);
    // A refusal must leave no half-made arrays in the shared record.
    EXPECT_EQ(IPI->vertices, nullptr);
  }
}

TEST(ImportIOSizes, OverflowAndNegativeCountsHaveNoSize) {
  EXPECT_EQ(Import_IO_Array_Bytes(-1, 4), std::nullopt);
  // INT64_MAX / 8 times 24 is about three times INT64_MAX, more than a 64-bit size_t can hold,
  // although the count itself is valid.
  EXPECT_EQ(Import_IO_Array_Bytes(INT64_MAX / 8, 24), std::nullopt);
  // The product, 25769803764, no longer fits in 32 bits, so this fails if the multiplication is
  // done in int.
  EXPECT_EQ(Import_IO_Array_Bytes(INT32_MAX, 12), std::size_t{INT32_MAX} * 12);
  EXPECT_EQ(Import_IO_Add_Bytes(SIZE_MAX, 1), std::nullopt);
  // A missing size passes through the addition, so a chain of sums can be checked once at the end.
  EXPECT_EQ(Import_IO_Add_Bytes(std::nullopt, 1), std::nullopt);
  // SIZE_MAX can be represented, yet it is still refused as a size to allocate.
  EXPECT_FALSE(Import_IO_Size_Fits(SIZE_MAX));
}

TEST_F(PolygonRecord, ArraysFollowTheCountsAndSharedFlags) {
  // Two polygons with eight corners, six vertices, six normals and four texture coordinates, wound
  // clockwise. An array whose count is 0, such as the colours, stays null together with its
  // indices.
  ASSERT_NE(Import_IO_Alloc_Indexedpolygons(2, 8, 6, 6, 0, 4, 0, 0, 0, 0, 1, IMPORT_IO_SHARE_NORMALS, 1), nullptr);
  EXPECT_NE(IPI->normals, nullptr);
  EXPECT_EQ(IPI->normal_indices, nullptr);  // shared with the vertex indices
  EXPECT_NE(IPI->textures, nullptr);
  EXPECT_NE(IPI->texture_indices, nullptr);
  EXPECT_EQ(IPI->colors, nullptr);
  EXPECT_EQ(IPI->color_indices, nullptr);
  EXPECT_EQ(IPI->clockwise, Lt_ON);
  EXPECT_EQ(IPI->bbox_given, 0);
  // The names start out null, so a polygon that is given no surface can be told from one that has
  // one.
  for (int p = 0; p < 2; ++p) EXPECT_EQ(IPI->surface_names[p], nullptr);
  Import_IO_Free_Indexedpolygons();
  Import_IO_Free_Indexedpolygons();  // twice is harmless
  EXPECT_EQ(IPI->vertices, nullptr);
}

// A record whose one quad has a fault put in by `spoil`.
struct Faulty {
  const char* what;
  // With 0 there is no normal index array either, so the filling loop tests for it.
  std::int32_t normals;
  std::int32_t shared;
  // Runs after a valid quad has been filled in, so a case differs from good data by one fault. It
  // takes no arguments because it reaches the record through IPI.
  std::function<void()> spoil;
};

TEST_F(PolygonRecord, FaultyRecordsNeverBecomePrimitives) {
  // The spoiled values sit just outside what is allowed: index 5 of 4 vertices, normal 3 of 2, or
  // 3 corners claimed where 4 indices were allocated. The last case needs no spoiling, since 2
  // normals cannot serve 4 vertices through shared indices.
  const Faulty cases[] = {
      {"vertex index past the vertices", 0, 0, [] { IPI->vertex_indices[2] = 5; }},
      {"vertex index 0 of 1-based data", 0, 0, [] { IPI->vertex_indices[0] = 0; }},
      {"negative vertex index", 0, 0, [] { IPI->vertex_indices[1] = -4; }},
      {"corners that do not add up", 0, 0, [] { IPI->vertices_per_polygon[0] = 3; }},
      {"polygon without corners", 0, 0, [] { IPI->vertices_per_polygon[0] = 0; }},
      {"normal index past the normals", 2, 0, [] { IPI->normal_indices[3] = 3; }},
      {"shared normals fewer than vertices", 2, IMPORT_IO_SHARE_NORMALS, [] {}},
  };
  for (const auto& c : cases) {
    messages().clear();
    ASSERT_NE(Import_IO_Alloc_Indexedpolygons(1, 4, 4, c.normals, 0, 0, 0, 0, 0, 0, 0, c.shared, 0), nullptr);
    for (int i = 0; i < 4; ++i) {
      IPI->vertices[i] = {static_cast<float>(i & 1), static_cast<float>(i >> 1), 0};
      IPI->vertex_indices[i] = i + 1;
      // Alternates between normals 1 and 2, both valid for the case that has two normals.
      if (IPI->normal_indices) IPI->normal_indices[i] = 1 + (i & 1);
    }
    for (int i = 0; i < c.normals; ++i) IPI->normals[i] = {0, 0, 1};
    IPI->vertices_per_polygon[0] = 4;
    c.spoil();
    // Supplying a box keeps the missing-box warning out of the way, so the complaint comes from
    // the spoiled data.
    Import_IO_Set_BoundingBox(0, 0, 0, 1, 1, 0);
    // Being refused also means leaving nothing behind: no object called "bad", and no open
    // definition that the next case would start inside.
    EXPECT_EQ(Import_IO_Output_Indexedpolygons(1, "bad", 0, 0.0f), nullptr) << c.what;
    EXPECT_EQ(object("bad"), nullptr) << c.what;
    EXPECT_TRUE(messages_contain("Polygon data refused")) << c.what;
    EXPECT_FALSE(curr_scene->inside_object_definition);
    Import_IO_Free_Indexedpolygons();
  }
}

TEST_F(PolygonRecord, OffsetsHolesAndMissingValuesAreAccepted) {
  // 0-based data (offset 1): a quad with a square hole whose corners have a
  // normal, and a triangle whose corners have none (-1).
  ASSERT_NE(Import_IO_Alloc_Indexedpolygons(2, 12, 8, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0), nullptr);
  // The first four points are the outer square, counter-clockwise; the last four are the hole,
  // wound the other way.
  const LdVector points[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                              {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
  for (int i = 0; i < 8; ++i) IPI->vertices[i] = points[i];
  IPI->normals[0] = {0, 0, 1};
  // The hole marker takes up an index position, so the first polygon counts 4 + 1 + 4 = 9 and the
  // triangle 3, which makes the 12 allocated.
  const std::int32_t corners[12] = {0, 1, 2, 3, LX_IP_HOLE, 4, 5, 6, 7, 0, 1, 2};
  for (int i = 0; i < 12; ++i) {
    IPI->vertex_indices[i] = corners[i];
    // Positions 0 to 8, marker included, use normal 0. The triangle's -1 means "no value" and must
    // not be refused as a bad index.
    IPI->normal_indices[i] = i < 9 ? 0 : -1;
  }
  IPI->vertices_per_polygon[0] = 9;
  IPI->vertices_per_polygon[1] = 3;
  Import_IO_Compute_BoundingBox(8, IPI->vertices);
  ASSERT_STREQ(Import_IO_Output_Indexedpolygons(1, "frame", 0, 0.0f), "frame");
  LX_IndexedPolygons_Struct* mesh = mesh_of("frame");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->indices, 12);
  // The offset of 1 turns vertex 0 into 1, while the hole marker goes through unchanged.
  EXPECT_EQ(mesh->vertices.indices[0], 1);
  EXPECT_EQ(mesh->vertices.indices[4], LX_IP_HOLE);
  for (const auto& r : toolkit_reports()) ADD_FAILURE() << r.key << ": " << r.text;
}

// The value of an attribute at a corner of the mesh, found by the corner's
// vertex; null when the corner has none.
const LdVector* value_at_vertex(const LX_IndexedPolygons_Struct* mesh, const LX_IP_Attribute& a, std::int32_t vertex) {
  for (std::int32_t k = 0; k < mesh->indices; ++k) {
    // The first corner using the vertex decides, so this suits meshes where a vertex has one
    // value.
    if (mesh->vertices.indices[k] != vertex) continue;
    // Without an index array the attribute shares the vertex indices. Indices count from 1, so
    // value i is at values[i - 1], and 0, a negative index or one past the count gives null.
    const std::int32_t i = a.indices ? a.indices[k] : vertex;
    return i >= 1 && i <= a.count ? &a.values[i - 1] : nullptr;
  }
  return nullptr;
}

// A quad whose last corner has neither a normal nor a texture coordinate
// keeps the values of the other three; the last corner takes the quad's
// facet normal (as its front sees it) and its neighbour's coordinate. A
// hole's marker position without a value does not count as a corner.
TEST_F(PolygonRecord, CornersWithoutValuesAreFilledAndTheOthersKeepTheirs) {
  struct Case {
    const char* name;
    std::int32_t offset;
    int clockwise;
    bool hole;
    // Expected z of the filled-in normal. The quad lies in the z = 0 plane, so its front faces +z,
    // or -z when the same corners are read as clockwise.
    float facet_z;
  } cases[] = {
      {"plain", 0, 0, false, 1.0f},
      {"zero_based", 1, 0, false, 1.0f},
      {"clockwise", 0, 1, false, -1.0f},
      {"hole", 0, 0, true, 1.0f},
  };
  for (const Case& c : cases) {
    // Four outer corners, the marker and four hole corners. Without the hole, vertices 5 to 8 are
    // made but not used.
    const std::int32_t corners = c.hole ? 9 : 4;
    ASSERT_NE(Import_IO_Alloc_Indexedpolygons(1, corners, 8, 3, 0, 3, 0, 0, 0, c.offset, c.clockwise, 0, 0), nullptr);
    const LdVector points[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
    for (int i = 0; i < 8; ++i) IPI->vertices[i] = points[i];
    for (int i = 0; i < 3; ++i) {
      // An x of 0.6 tells these normals from the facet normal, whose x is 0. Even with the largest
      // y, 0.2, scaling to unit length leaves x at about 0.59, above the 0.5 tested below.
      IPI->normals[i] = {0.6f, 0, 0.8f};
      IPI->normals[i].y = 0.1f * float(i);
      IPI->textures[i] = {0.25f * float(i), 0.5f, 1};
    }
    const std::int32_t vertex[9] = {1, 2, 3, 4, LX_IP_HOLE, 5, 6, 7, 8};
    for (std::int32_t k = 0; k < corners; ++k) {
      IPI->vertex_indices[k] = vertex[k] == LX_IP_HOLE ? LX_IP_HOLE : vertex[k] - c.offset;
      // Position 3 is the quad's last corner and position 4 the hole marker; both go without
      // values.
      const bool has = k < 3 || k > 4;
      const std::int32_t value = k < 3 ? k : 0;  // the hole's corners take the first values
      // The third value is index 3 in 1-based data and 2 with an offset of 1, but a missing value
      // is -1 in both.
      IPI->normal_indices[k] = IPI->texture_indices[k] = has ? value + 1 - c.offset : -1;
    }
    IPI->vertices_per_polygon[0] = static_cast<std::uint32_t>(corners);
    Import_IO_Compute_BoundingBox(8, IPI->vertices);
    ASSERT_STREQ(Import_IO_Output_Indexedpolygons(1, c.name, 0, 0.0f), c.name);
    // Freed before the mesh is examined, so the mesh must hold its own data by now.
    Import_IO_Free_Indexedpolygons();
    const LX_IndexedPolygons_Struct* mesh = mesh_of(c.name);
    ASSERT_NE(mesh, nullptr) << c.name;
    for (std::int32_t v = 1; v <= 3; ++v) {
      const LdVector* n = value_at_vertex(mesh, mesh->normals, v);
      const LdVector* t = value_at_vertex(mesh, mesh->textures, v);
      ASSERT_TRUE(n && t) << c.name << " vertex " << v;
      EXPECT_FLOAT_EQ(t->x, 0.25f * float(v - 1)) << c.name << " vertex " << v;
      EXPECT_GT(n->x, 0.5f) << c.name << " vertex " << v;
    }
    const LdVector* n = value_at_vertex(mesh, mesh->normals, 4);
    const LdVector* t = value_at_vertex(mesh, mesh->textures, 4);
    ASSERT_TRUE(n && t) << c.name;
    EXPECT_FLOAT_EQ(n->x, 0.0f) << c.name;
    EXPECT_FLOAT_EQ(n->z, c.facet_z) << c.name;
    EXPECT_FLOAT_EQ(t->x, 0.5f) << c.name;  // the third corner's
    if (c.hole) {
      // Vertex 5 is the first corner after the marker and was given the first coordinate. Finding
      // x = 0 there shows that filling in values did not shift the ones behind the marker.
      const LdVector* inner = value_at_vertex(mesh, mesh->textures, 5);
      ASSERT_NE(inner, nullptr);
      EXPECT_FLOAT_EQ(inner->x, 0.0f);
    }
    for (const auto& r : toolkit_reports()) ADD_FAILURE() << c.name << " " << r.key << ": " << r.text;
    // Cleared so that one case's reports are not counted against the next.
    toolkit_reports().clear();
  }
}

TEST_F(PolygonRecord, SharedNormalsAndAbsentColoursReachTheMesh) {
  ASSERT_NE(Import_IO_Alloc_Indexedpolygons(1, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, IMPORT_IO_SHARE_NORMALS, 0), nullptr);
  for (int i = 0; i < 4; ++i) {
    IPI->vertices[i] = {static_cast<float>(i & 1), static_cast<float>(i >> 1), 0};
    IPI->normals[i] = {0, 0, 1};
    IPI->vertex_indices[i] = i + 1;
  }
  IPI->vertices_per_polygon[0] = 4;
  // No box given: warned about, and the toolkit measures the vertices.
  testing::internal::CaptureStderr();
  ASSERT_NE(Import_IO_Output_Indexedpolygons(1, "tile", 0, 0.0f), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Bounding box information not specified"),
            std::string::npos);
  LX_IndexedPolygons_Struct* mesh = mesh_of("tile");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->normals.count, 4);
  // Sharing is carried into the mesh: null indices with a count of 4 mean that a corner finds its
  // normal by its vertex index.
  EXPECT_EQ(mesh->normals.indices, nullptr);
  EXPECT_EQ(mesh->colors.count, 0);
  const float* box = LX_Object_Of(object("tile"))->primitives->bbox;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box[4], 1.0f);  // maximum x
}

TEST_F(PolygonRecord, WithoutTheDefineFlagThePrimitiveGoesIntoTheOpenObject) {
  ASSERT_EQ(Lx_Object_Define("held", Lt_CMDEND), 0);
  fill_quads({nullptr, nullptr});
  // Null is no failure here. With the define flag at 0 the name is not used, and neither an
  // instance nor a root instance name is made.
  EXPECT_EQ(Import_IO_Output_Indexedpolygons(0, "ignored", 0, 0.0f), nullptr);
  Lx_Object_End(Lt_CMDEND);
  ASSERT_NE(mesh_of("held"), nullptr);
  EXPECT_EQ(mesh_of("held")->polygons, 2);
  EXPECT_EQ(instance("ignored"), nullptr);
  EXPECT_EQ(Import_IO_Get_Root_Imported_Instance_Name(), nullptr);
}

TEST_F(PolygonRecord, SmoothingGivesTheMeshNormals) {
  fill_quads({nullptr, nullptr});
  // With a null name the object is called "object" and its instance "instance". The parent,
  // "mesh", is the root instance named after the mesh.obj given in SetUp.
  ASSERT_NE(Import_IO_Output_Indexedpolygons(1, nullptr, 1, 30.0f), nullptr);
  ASSERT_NE(mesh_of("object"), nullptr);
  EXPECT_GT(mesh_of("object")->normals.count, 0);
  EXPECT_EQ(parent_of("instance"), "mesh");
}

TEST_F(PolygonRecord, OfferedBlocksBecomeTheMeshsOwnOnlyWhenTheyHoldNothingElse) {
  struct Case {
    const char* what;  // the object's name too
    std::int32_t normals;
    int clockwise;
    // Whether the mesh ends up owning the record's block of vertex values, and likewise its block
    // of vertex indices, instead of a copy.
    bool values_taken, indices_taken;
  } cases[] = {{"alone", 0, 0, true, true},
               {"clockwise", 0, 1, true, false},  // the indices are reversed, so copied
               {"with_normals", 3, 0, false, false}};  // the normals share both blocks
  for (const auto& c : cases) {
    ASSERT_NE(Import_IO_Alloc_Indexedpolygons(1, 4, 4, c.normals, 0, 0, 0, 0, 0, 0, c.clockwise, 0, 0), nullptr);
    // Remembered before sending, because the record's pointer becomes null once its block is
    // taken. Comparing addresses later tells a taken block from a copy.
    const LdVector* values = IPI->vertices;
    const std::int32_t* indices = IPI->vertex_indices;
    for (int i = 0; i < 4; ++i) {
      IPI->vertices[i] = {static_cast<float>(i == 1 || i == 2), static_cast<float>(i >= 2), 0};
      IPI->vertex_indices[i] = i + 1;
      // Gives 1, 2, 3, 1, which stays within the three normals.
      if (IPI->normal_indices) IPI->normal_indices[i] = 1 + (i % 3);
    }
    for (int i = 0; i < c.normals; ++i) IPI->normals[i] = {0, 0, 1};
    IPI->vertices_per_polygon[0] = 4;
    Import_IO_Compute_BoundingBox(4, IPI->vertices);
    ASSERT_EQ(Lx_Object_Define(c.what, Lt_CMDEND), 0);
    // The offer has to come after the record is filled and before it is sent.
    Import_IO_Offer_Arrays_To_Toolkit();
    ASSERT_EQ(Import_IO_Simple_Output_Indexedpolygons(), 0) << c.what;
    Lx_Object_End(Lt_CMDEND);
    // What was taken is no longer the record's, and the mesh holds the same data either way.
    EXPECT_EQ(IPI->vertices == nullptr, c.values_taken) << c.what;
    EXPECT_EQ(IPI->vertex_indices == nullptr, c.indices_taken) << c.what;
    LX_IndexedPolygons_Struct* mesh = mesh_of(c.what);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertices.values == values, c.values_taken) << c.what;
    EXPECT_EQ(mesh->vertices.indices == indices, c.indices_taken) << c.what;
    EXPECT_EQ(mesh->vertices.values[2].x, 1.0f) << c.what;
    EXPECT_EQ(mesh->vertices.values[2].y, 1.0f) << c.what;
    // Corners 1, 2, 3, 4 come out as 4, 3, 2, 1 for clockwise input, so the first one is 4.
    EXPECT_EQ(mesh->vertices.indices[0], c.clockwise ? 4 : 1) << c.what;
    Import_IO_Free_Indexedpolygons();
  }
  // Without an offer, or after a record that was freed unsent, nothing is taken.
  fill_quads({nullptr, nullptr});
  // This offer goes with the record freed on the next line. If it outlived that, the second record
  // would lose its arrays to the mesh without being offered.
  Import_IO_Offer_Arrays_To_Toolkit();
  Import_IO_Free_Indexedpolygons();
  fill_quads({nullptr, nullptr});
  ASSERT_NE(Import_IO_Output_Indexedpolygons(1, "plain", 0, 0.0f), nullptr);
  EXPECT_NE(IPI->vertices, nullptr);
  EXPECT_NE(IPI->vertex_indices, nullptr);
  Import_IO_Free_Indexedpolygons();
  for (const auto& r : toolkit_reports()) ADD_FAILURE() << r.key << ": " << r.text;
}

TEST_F(PolygonRecord, ApartRecordGivesEveryArrayItsMeshCanKeep) {
  struct Case {
    const char* what;  // the object's name too
    int clockwise;
    // Values are taken whenever they are offered; indices also need counter-clockwise input, since
    // reversing them makes a copy.
    bool offered, indices_taken;
  } cases[] = {{"apart", 0, true, true},
               {"apart_clockwise", 1, true, false},  // reversed, so the indices are copied
               {"apart_unoffered", 0, false, false}};
  for (const auto& c : cases) {
    // Two quads; normals and texture coordinates with index arrays of their
    // own, and tangents dropped before sending (freed by the importer).
    ASSERT_NE(Import_IO_Alloc_Indexedpolygons_Apart(2, 8, 6, 2, 0, 6, 4, 4, 0, 0, c.clockwise, 0, 0), nullptr)
        << c.what;
    for (int i = 0; i < 6; ++i) {
      // Three columns of two points: (0,0), (0,1), (1,0), (1,1), (2,0), (2,1). The two quads share
      // the middle column.
      IPI->vertices[i] = {static_cast<float>(i / 2), static_cast<float>(i % 2), 0};
      IPI->textures[i] = {static_cast<float>(i) / 8.0f, 0.5f, 1.0f};
    }
    // Lengths 2 and 3 are deliberate: the mesh must hold unit normals even where it keeps the
    // record's own array.
    IPI->normals[0] = {0, 0, 2};
    IPI->normals[1] = {0, 3, 0};
    const std::int32_t corners[8] = {1, 3, 4, 2, 3, 5, 6, 4};
    for (int k = 0; k < 8; ++k) {
      IPI->vertex_indices[k] = corners[k];
      IPI->normal_indices[k] = k < 4 ? 1 : 2;
      // Runs against the vertex order, so vertex 1 uses coordinate 6. Mixing up the two index
      // arrays would then show in the values.
      IPI->texture_indices[k] = 7 - corners[k];
    }
    IPI->vertices_per_polygon[0] = IPI->vertices_per_polygon[1] = 4;
    // Separate allocation is what lets the importer free single arrays.
    Lx_Free_Memory(IPI->utangents), Lx_Free_Memory(IPI->utangent_indices);
    Lx_Free_Memory(IPI->vtangents), Lx_Free_Memory(IPI->vtangent_indices);
    // The pointers must be cleared after this, or freeing the record would release them a second
    // time, and the counts zeroed so that output does not expect tangents.
    IPI->utangents = IPI->vtangents = nullptr, IPI->utangent_indices = IPI->vtangent_indices = nullptr;
    IPI->num_utangents = IPI->num_vtangents = 0;
    Import_IO_Compute_BoundingBox(6, IPI->vertices);
    const LdVector* arrays[] = {IPI->vertices, IPI->normals, IPI->textures};
    const std::int32_t* index_arrays[] = {IPI->vertex_indices, IPI->normal_indices, IPI->texture_indices};
    ASSERT_EQ(Lx_Object_Define(c.what, Lt_CMDEND), 0);
    if (c.offered) Import_IO_Offer_Arrays_To_Toolkit();
    ASSERT_EQ(Import_IO_Simple_Output_Indexedpolygons(), 0) << c.what;
    Lx_Object_End(Lt_CMDEND);
    LX_IndexedPolygons_Struct* mesh = mesh_of(c.what);
    ASSERT_NE(mesh, nullptr);
    const LX_IP_Attribute* slots[] = {&mesh->vertices, &mesh->normals, &mesh->textures};
    // Addresses of the record's fields, not copies of the pointers, because the loop below must
    // see what output did to them.
    LdVector* const* record_values[] = {&IPI->vertices, &IPI->normals, &IPI->textures};
    std::int32_t* const* record_indices[] = {&IPI->vertex_indices, &IPI->normal_indices, &IPI->texture_indices};
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(slots[s]->values == arrays[s], c.offered) << c.what << " slot " << s;
      EXPECT_EQ(*record_values[s] == nullptr, c.offered) << c.what << " slot " << s;
      EXPECT_EQ(slots[s]->indices == index_arrays[s], c.indices_taken) << c.what << " slot " << s;
      EXPECT_EQ(*record_indices[s] == nullptr, c.indices_taken) << c.what << " slot " << s;
    }
    // The same mesh whichever arrays it keeps: unit normals, each corner's
    // values, the second polygon reversed when the input is clockwise.
    EXPECT_EQ(mesh->normals.values[1].y, 1.0f) << c.what;
    // The second polygon's corners are 3, 5, 6, 4 at positions 4 to 7. Reversed, it starts with
    // position 7, vertex 4, whose coordinate 3 has x = 2/8; otherwise it starts with vertex 3,
    // whose coordinate 4 has x = 3/8.
    const std::int32_t corner = c.clockwise ? 7 : 4;  // the second polygon's first corner
    EXPECT_EQ(mesh->vertices.indices[4], corners[corner]) << c.what;
    EXPECT_EQ(mesh->normals.indices[4], 2) << c.what;
    EXPECT_EQ(mesh->textures.values[mesh->textures.indices[4] - 1].x,
              static_cast<float>(7 - corners[corner] - 1) / 8.0f) << c.what;
    EXPECT_EQ(mesh->utangents.count, 0) << c.what;
    Import_IO_Free_Indexedpolygons();  // frees what the mesh did not take
  }
  for (const auto& r : toolkit_reports()) ADD_FAILURE() << r.key << ": " << r.text;
}

// Inherits the started import and adds nothing of its own.
class NurbRecord : public PolygonRecord {};

TEST_F(NurbRecord, ArraysAndTrimChecks) {
  EXPECT_EQ(Import_IO_Alloc_NURB_Patch(0, 4, 4, 4, 0, 1, 0, 1, 4, 4, 0, 0, 0), nullptr);
  EXPECT_TRUE(messages_contain("NURB patch refused"));
  Import_NURB_Patch* p = Import_IO_Alloc_NURB_Patch(4, 4, 4, 4, 0, 1, 0, 1, 4, 4, 1, 1, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->weights, nullptr);
  EXPECT_NE(p->texture, nullptr);
  EXPECT_EQ(p->reverse_normals, Lt_ON);
  // One loop and two curves; 0 means success. The arrays come with starting values, so a patch
  // whose importer sets no direction or boundary data still has defined ones.
  ASSERT_EQ(Import_IO_Alloc_NURB_Trim_Curve_Arrays(p, 1, 2, 10, 14, 0), 0);
  EXPECT_EQ(p->trim_operation, Lt_REMOVE);
  EXPECT_EQ(p->boundary_unknown, Lt_ON);
  EXPECT_EQ(p->direction[1], 1.0f);
  EXPECT_EQ(p->loop_is_boundary[0], 0);
  // The loop claims three curves where two were made: refused, nothing made.
  p->curves_per_loop[0] = 3;
  messages().clear();
  // The curve count is checked before the object is defined, so "sheet_object" must not exist
  // afterwards.
  EXPECT_EQ(Import_IO_Output_NURB_Patch(1, "sheet"), nullptr);
  EXPECT_TRUE(messages_contain("trim curves need more"));
  EXPECT_EQ(object("sheet_object"), nullptr);
  // A negative loop count returns 1. The control points made by the earlier call go too, so an
  // importer must not go on filling the patch after this, though freeing it again is allowed.
  EXPECT_EQ(Import_IO_Alloc_NURB_Trim_Curve_Arrays(p, -1, 2, 10, 14, 0), 1);
  EXPECT_EQ(p->control_points, nullptr);  // a failure frees the whole record
  Import_IO_Free_NURB_Patch();
}

}  // namespace
