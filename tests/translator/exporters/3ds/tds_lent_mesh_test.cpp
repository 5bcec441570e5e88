// A 3D Studio mesh written from the scene's mesh in place gives the bytes
// and counts of the hand-over's copy: surface lists with gaps, the
// inherited-surface marker and an object surface in force, moved points
// with negative zeros, smoothing groups, texture coordinates, fans, and a
// mesh split beyond the format's counts.
#include <gtest/gtest.h>

#include <string>

#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/api/lx_surface.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/3ds/tds_export.h"

namespace {

using exporter_test::Option;

class TdsLentMesh : public exporter_test::Exporter_Test {
 protected:
  void TearDown() override {
    tds_lend_meshes = true;
    exporter_test::Exporter_Test::TearDown();
  }
  // The file and how many meshes were lent, with lending on or off.
  std::string written(bool lend, long* lent, Export_Stats* stats, const std::vector<Option>& options = {}) {
    tds_lend_meshes = lend;
    tds_meshes_lent = 0;
    LX_Export_MakeNameUnique_Shutdown();
    const std::string name = lend ? "lent.3ds" : "copied.3ds";
    EXPECT_EQ(exporter_test::run_exporter(LX_Export_3D_Studio_File, file(name), options, stats), 0);
    *lent = tds_meshes_lent;
    return read(name);
  }
  void expect_same_as_copy(long meshes, const std::vector<Option>& options = {}) {
    long lent = 0, copied = 0;
    Export_Stats lent_stats{}, copy_stats{};
    const std::string a = written(true, &lent, &lent_stats, options);
    const std::string b = written(false, &copied, &copy_stats, options);
    EXPECT_EQ(lent, meshes);
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(lent_stats.objects, copy_stats.objects);
    EXPECT_EQ(lent_stats.polygons, copy_stats.polygons);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "the files differ";
  }
};

exporter_test::Mesh shapes() { return exporter_test::mixed_shapes(); }

TEST_F(TdsLentMesh, SameBytesAsTheHandedOverCopy) {
  const float red[3] = {1, 0, 0}, green[3] = {0, 1, 0}, blue[3] = {0, 0, 1};
  ASSERT_EQ(Lx_Surface("red", Lt_COLOR, Lt_RGB, red, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("green", Lt_COLOR, Lt_RGB, green, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("blue", Lt_COLOR, Lt_RGB, blue, Lt_CMDEND), 0);

  // Gaps in the surface list, the first empty under an object surface, and
  // the inherited-surface marker, which stands for that surface.
  exporter_test::Mesh gaps = shapes();
  gaps.surfaces = {nullptr, "red", nullptr, "blue", "blue", nullptr};
  gaps.normals.assign(gaps.vertices.size(), LdVector{0, 1, 0});
  exporter_test::define_object("gaps", gaps);
  ASSERT_EQ(Lx_Surfacelink(Lt_SURFACE, "green", Lt_OBJECT, "gaps", Lt_CMDEND), 0);
  exporter_test::add_instance("gaps", "gaps");
  Surface_Type* marker = lookup_surface(LX_INHERITED_SURFACE_MARKER);
  if (!marker) {
    ASSERT_EQ(Lx_Surface(LX_INHERITED_SURFACE_MARKER, Lt_CMDEND), 0);
    marker = lookup_surface(LX_INHERITED_SURFACE_MARKER);
  }
  ASSERT_NE(marker, nullptr);
  auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(LX_Object_Of(lookup_name(&curr_scene->objects, "gaps"))
                                                           ->primitives->data);
  ASSERT_NE(mesh->surfaces, nullptr);
  ASSERT_EQ(mesh->surfaces[2], nullptr);
  mesh->surfaces[2] = marker;
  LX_Surface_Ref(marker);

  // Normals for smoothing groups (two regions) and texture coordinates,
  // under a turned and moved instance.
  exporter_test::Mesh turned_mesh = shapes();
  turned_mesh.surfaces = {"red", nullptr, "blue", nullptr, "red", nullptr};
  for (std::size_t i = 0; i < turned_mesh.vertices.size(); ++i) {
    turned_mesh.normals.push_back({0, 0, 1});
    turned_mesh.textures.push_back({0.1f * static_cast<float>(i), -0.0f, 0});
  }
  exporter_test::define_object("moved", turned_mesh);
  exporter_test::add_instance("moved", "moved");
  LdMatrix moved = exporter_test::oblique_move();
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "moved", Lt_MATRIX, &moved, Lt_CMDEND), 0);

  // No surface list and no normals: with smoothing groups its polygons
  // are collected as triangles for the normals the renderer gives them.
  exporter_test::define_object("plain", shapes());
  exporter_test::add_instance("plain", "plain");

  expect_same_as_copy(2);
  expect_same_as_copy(3, {{"enable_texture_coords", 0}, {"enable_smoothing", 0}});
}

TEST_F(TdsLentMesh, SplitMeshSameBytesAsTheCopy) {
  // A strip of 70,000 vertices in quads, a surface every hundred quads.
  exporter_test::Mesh strip;
  const int columns = 35000;
  for (int i = 0; i < columns; ++i) {
    strip.vertices.push_back({static_cast<float>(i), 0, 0});
    strip.vertices.push_back({static_cast<float>(i), 1, 0});
    strip.normals.push_back({0, 0, 1});
    strip.normals.push_back({0, 0, 1});
  }
  const float red[3] = {1, 0, 0};
  ASSERT_EQ(Lx_Surface("red", Lt_COLOR, Lt_RGB, red, Lt_CMDEND), 0);
  for (int i = 0; i + 1 < columns; ++i) {
    strip.polygons.push_back({2 * i + 1, 2 * i + 3, 2 * i + 4, 2 * i + 2});
    strip.surfaces.push_back(i % 100 == 0 ? (i % 200 == 0 ? "red" : "default") : nullptr);
  }
  exporter_test::define_object("strip", strip);
  exporter_test::add_instance("strip", "strip");
  expect_same_as_copy(1);
}

}  // namespace
