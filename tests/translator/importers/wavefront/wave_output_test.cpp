// The Wavefront scene output: the object of every face with its normals
// (from the file, or averaged per smoothing number), the surfaces named by
// the chosen source, and the split into objects by each method.
#include <cmath>

#include "tests/translator/importers/wavefront/wave_test_support.h"

namespace wave_test {
namespace {

using Ints = std::vector<std::int32_t>;

// Each test writes a short OBJ text, runs it through the importer and looks the result up in the
// scene by object, instance or surface name. The helpers read a mesh per corner or per polygon, so
// expected values follow the order of the faces in the text. Several texts start from the same two
// triangles, whose plane normals are (0, 0, 1) and (-1, -1, 1) scaled to length one. Scene
// contents stay between imports within a test, so later imports use other file names.
class Wave_Output : public Wave_Test {};

// Two triangles sharing the edge 2-3: one in the x-y plane, one tilted.
const char kTwoTriangles[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\n";

// Corners are counted through all polygons in order, so corner 3 is the first of the second
// triangle. Stored indices start at 1, hence the index - 1. A corner without a normal holds -1 and
// must not be asked for here.
std::array<float, 3> normal_at(const LX_IndexedPolygons_Struct* mesh, int corner) {
  const std::int32_t index = indices_of(mesh, mesh->normals)[static_cast<std::size_t>(corner)];
  const LdVector& n = mesh->normals.values[index - 1];
  return {n.x, n.y, n.z};
}

void expect_near(const std::array<float, 3>& got, const std::array<float, 3>& want) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
}

// The vector must not be zero, as its length is the divisor.
std::array<float, 3> unit(float x, float y, float z) {
  const float l = std::sqrt(x * x + y * y + z * z);
  return {x / l, y / l, z / l};
}

std::string surface_name(const LX_IndexedPolygons_Struct* mesh, int polygon) {
  if (!mesh->surfaces || !mesh->surfaces[polygon]) return "<none>";
  return mesh->surfaces[polygon]->name;
}

// The second face runs 2, 4, 3: its edges from vertex 2 are (0, 1, 1) and (-1, 1, 0), whose cross
// product is (-1, -1, 1).
TEST_F(Wave_Output, OneSmoothingNumberAveragesTheNormalsOfSharedVertices) {
  ASSERT_EQ(import("one.obj", std::string(kTwoTriangles) + "s 1\nf 1 2 3\nf 2 4 3\n"), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("one");
  ASSERT_NE(mesh, nullptr);
  // One normal for each vertex, not for each of the six corners.
  EXPECT_EQ(mesh->normals.count, 4);
  const auto tilted = unit(-1, -1, 1);
  // The two unit normals are added as they are and then scaled. Weighting by area would give the
  // direction (-1, -1, 2) instead, and this check would fail.
  const auto shared = unit(tilted[0], tilted[1], 1 + tilted[2]);
  expect_near(normal_at(mesh, 0), {0, 0, 1});
  expect_near(normal_at(mesh, 1), shared);
  expect_near(normal_at(mesh, 2), shared);
  expect_near(normal_at(mesh, 4), tilted);
  // The index itself must agree: two equal copies of the normal would pass the value checks above
  // but not this one.
  EXPECT_EQ(indices_of(mesh, mesh->normals)[1], indices_of(mesh, mesh->normals)[3]);  // vertex 2 in both faces
}

TEST_F(Wave_Output, DifferentSmoothingNumbersKeepSeparateNormals) {
  ASSERT_EQ(import("two.obj", std::string(kTwoTriangles) + "s 1\nf 1 2 3\ns 2\nf 2 4 3\n"), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("two");
  ASSERT_NE(mesh, nullptr);
  // Vertices 2 and 3 lie in both faces and get one normal under each number: three for number 1
  // and three for number 2.
  EXPECT_EQ(mesh->normals.count, 6);
  for (int c = 0; c < 3; ++c) expect_near(normal_at(mesh, c), {0, 0, 1});
  for (int c = 3; c < 6; ++c) expect_near(normal_at(mesh, c), unit(-1, -1, 1));
}

// The third face is back under number 1 but brings its own normals, so vertex 4 adds no averaged
// one to the count.
TEST_F(Wave_Output, FacesWithoutANumberGetTheirPlaneNormalAndOwnNormalsStay) {
  ASSERT_EQ(import("mixed.obj",
                   std::string(kTwoTriangles) + "vn 1 0 0\ns 1\nf 1 2 3\ns off\nf 2 4 3\ns 1\nf 1//1 2//1 4//1\n"),
            0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("mixed");
  ASSERT_NE(mesh, nullptr);
  // One file normal, three averaged for the first face, one flat for the second.
  EXPECT_EQ(mesh->normals.count, 5);
  const Ints idx = indices_of(mesh, mesh->normals);
  EXPECT_EQ(idx[3], idx[4]);
  EXPECT_EQ(idx[4], idx[5]);
  expect_near(normal_at(mesh, 3), unit(-1, -1, 1));
  // The file's normal keeps index 1; computed normals come after it.
  EXPECT_EQ((Ints{idx[6], idx[7], idx[8]}), (Ints{1, 1, 1}));
  expect_near(normal_at(mesh, 6), {1, 0, 0});
}

TEST_F(Wave_Output, DegenerateFacesGetTheDefaultNormal) {
  obj_print_warnings = 1;
  // The three points lie on the x axis, so their cross product is zero and gives no direction.
  ASSERT_EQ(import("line.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\ns 1\nf 1 2 3\n"), 0);
  EXPECT_NE(all_messages().find("Cannot compute plane normal. Defaulting to (0, 0, 1)\n"), std::string::npos);
  LX_IndexedPolygons_Struct* mesh = mesh_of("line");
  ASSERT_NE(mesh, nullptr);
  expect_near(normal_at(mesh, 0), {0, 0, 1});
}

TEST_F(Wave_Output, ObjectAndInstanceHangUnderTheImportRoot) {
  ASSERT_EQ(import("Boat.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nf 1/1 2/2 3/3\n"), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("Boat");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(indices_of(mesh, mesh->textures), (Ints{1, 2, 3}));
  EXPECT_NE(instance("boat"), nullptr);  // the root, named from the lower-cased file name
  EXPECT_EQ(parent_of("Boat"), "boat");
  // No normals anywhere: the toolkit computed them.
  EXPECT_GT(mesh->normals.count, 0);
}

TEST_F(Wave_Output, SurfacesComeFromMaterialsElseGroups) {
  // With materials, faces without one get no surface of their own.
  ASSERT_EQ(import("mat.obj", std::string(kTwoTriangles) + "g side\nf 1 2 3\nusemtl red\nf 2 4 3\n",
                   {{"splitting_method", "dont_split"}}),
            0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("mat");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(surface_name(mesh, 0), "<none>");
  EXPECT_EQ(surface_name(mesh, 1), "red");
  // The group named "side" must not become a surface once the file uses a material.
  EXPECT_EQ(lookup_surface("side"), nullptr);

  // Without materials, groups make surfaces and a face without a group
  // takes its object's.
  ASSERT_EQ(import("grp.obj", std::string(kTwoTriangles) + "o thing\ng side\nf 1 2 3\ng\nf 2 4 3\n",
                   {{"splitting_method", "dont_split"}}),
            0);
  mesh = mesh_of("grp");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(surface_name(mesh, 0), "side");
  // The bare "g" ended the group, so the name falls back to the object's, "thing".
  EXPECT_EQ(surface_name(mesh, 1), "thing");
}

TEST_F(Wave_Output, UniqueMaterialNamesDoNotChangeExistingSurfaces) {
  const float white[3] = {1, 1, 1};
  // This white surface takes the name before the import. Its green value is 1 and the file's red
  // has 0, so the green channel shows below which surface is which.
  Lx_Surface("red", Lt_COLOR, Lt_RGB, white, Lt_CMDEND);
  write_file(file("red.mtl"), "newmtl red\nKd 1 0 0\n");
  ASSERT_EQ(import("u.obj", std::string("mtllib red.mtl\n") + kTwoTriangles + "usemtl red\nf 1 2 3\n",
                   {{"splitting_method", "dont_split"}}),
            0);
  ASSERT_NE(lookup_surface("red #2"), nullptr);
  EXPECT_FLOAT_EQ(lookup_surface("red")->colour.g, 1.0f);
  EXPECT_FLOAT_EQ(lookup_surface("red #2")->colour.g, 0.0f);
  LX_IndexedPolygons_Struct* mesh = mesh_of("u");
  ASSERT_NE(mesh, nullptr);
  // One surface for every face may be kept for the object as a whole.
  if (mesh->surfaces) {
    EXPECT_EQ(surface_name(mesh, 0), "red #2");
  }
}

// The polygons of the listed objects and those left in the file's own object add up to the four
// faces of the text, "gone" standing for 0.
struct Split_Case {
  const char* method;
  std::vector<std::pair<const char*, int>> objects;  // object name, polygons
  const char* file_object_polygons;                  // "gone" when removed
};

TEST_F(Wave_Output, SplittingByEachMethod) {
  // The faces in order: group a with red, number 1; group b with red and wood, number 1; group b
  // with blue in object thing, number 2; no group, blue, thing, number 2.
  const std::string text = std::string(kTwoTriangles) +
                           "g a\nusemtl red\ns 1\nf 1 2 3\n"
                           "g b\nusemap wood\nf 2 4 3\n"
                           "o thing\ns 2\nusemap off\nusemtl blue\nf 1 2 4\n"
                           "g\nf 1 3 4\n";
  const Split_Case cases[] = {
      {"split_by_group_name", {{"a", 1}, {"b", 2}}, "1"},
      {"split_by_material_name", {{"red", 1}, {"red___wood", 1}, {"blue", 2}}, "gone"},
      {"split_by_texture_name", {{"wood", 1}}, "3"},
      {"split_by_smoothing_number", {{"sn_1", 2}, {"sn_2", 2}}, "gone"},
      {"split_by_object_name", {{"thing", 2}}, "2"},
      {"dont_split", {}, "4"},
  };
  // A new file name per case, s0 to s5, keeps the lookups of one case from finding the object of
  // another.
  int n = 0;
  for (const Split_Case& c : cases) {
    const std::string name = "s" + std::to_string(n++);
    ASSERT_EQ(import(name + ".obj", text, {{"splitting_method", c.method}}), 0) << c.method;
    for (const auto& [object_name, polygons] : c.objects) {
      LX_IndexedPolygons_Struct* mesh = mesh_of(object_name);
      ASSERT_NE(mesh, nullptr) << c.method << " " << object_name;
      EXPECT_EQ(mesh->polygons, polygons) << c.method << " " << object_name;
      EXPECT_EQ(parent_of(object_name), name) << c.method << " " << object_name;
      // The instance is loosened from its parent before it is removed, and the object goes last,
      // after the instance that shows it. The mesh pointer is not used beyond this point.
      Lx_Detach(Lt_INSTANCE, object_name, Lt_CMDEND);
      Lx_Remove(Lt_INSTANCE, object_name, Lt_CMDEND);
      Lx_Remove(Lt_OBJECT, object_name, Lt_CMDEND);
    }
    // When every face has moved to a split object, the file's object has none left and is removed.
    if (std::string(c.file_object_polygons) == "gone") {
      EXPECT_EQ(object(name.c_str()), nullptr) << c.method;
    } else {
      ASSERT_NE(mesh_of(name.c_str()), nullptr) << c.method;
      EXPECT_EQ(mesh_of(name.c_str())->polygons, std::stoi(c.file_object_polygons)) << c.method;
    }
  }
}

TEST_F(Wave_Output, OneGroupHoldingEveryFaceNamesTheInstance) {
  ASSERT_EQ(import("hull.obj", std::string(kTwoTriangles) + "g deck\nf 1 2 3\nf 2 4 3\n"), 0);
  EXPECT_NE(instance("deck"), nullptr);
  EXPECT_EQ(parent_of("deck"), "hull");
  ASSERT_NE(mesh_of("hull"), nullptr);
  EXPECT_EQ(mesh_of("hull")->polygons, 2);
  // The group names the instance only; the object keeps the file's name.
  EXPECT_EQ(object("deck"), nullptr);
}

TEST_F(Wave_Output, AnAbortedImportLeavesNothingBehind) {
  // The progress callback answers 1 whenever it is asked, which stops the import.
  Import_IO_Callbacks callbacks{24, nullptr, nullptr, [](Import_Progress_Record*) { return 1; }, nullptr, keep_message};
  Import_IO_Set_Callbacks(&callbacks);
  // The OBJ text has no mtllib statement; this file shares its base name. Its map_Kd is the source
  // of the texture looked for at the end.
  write_file(file("gone.mtl"), "newmtl red\nKd 1 0 0\nmap_Kd wood.tif\n");
  // Nine lines: nothing is asked while reading; the split's first question
  // comes when the surfaces, the texture, the object and its instance exist.
  const std::string text = std::string(kTwoTriangles) + "g a\nusemtl red\nf 1 2 3\ng b\nf 2 4 3\n";
  ASSERT_EQ(import("gone.obj", text), 1);
  EXPECT_EQ(object("gone"), nullptr);
  EXPECT_EQ(instance("gone"), nullptr);
  EXPECT_EQ(lookup_surface("red"), nullptr);
  // Starts at 1 so that a query that wrote nothing would fail the test.
  int exists = 1;
  Lx_Handle_Name_Exists("wood", &exists, Lt_TEXTURE, Lt_CMDEND);
  EXPECT_FALSE(exists);
}

}  // namespace
}  // namespace wave_test
