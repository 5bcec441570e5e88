// Materials and textures of the Softimage import: per-polygon surfaces, the
// shared handle cache, colours and coefficients, image and procedural
// layers, and texture projection of meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "dbdk/dk_texture3d.h"
#include "tests/translator/softimage/soft_test_support.h"
#include "toolkit/scene/surface_record.h"
#include "translator/softimage/import_projection.h"

namespace {

using namespace importer_test;
using namespace soft_test;

// Checks how materials and textures attached to Softimage nodes become toolkit surfaces, textures
// and texture coordinates. The scene tests build meshes with materials under `tree`, call walk(),
// and then ask the toolkit by name for the surface, the texture or the mesh's per-corner
// attributes. Names matter throughout, because records with the same valid name share one handle,
// so cases that must stay apart get different names. The projection tests at the end skip the
// scene: they fill a Soft_Handle_Record by hand and pass points straight to soft_project_vertices,
// comparing the results with geometry worked out separately.
class SoftSurfaces : public Soft_Walk_Test {};

// Gives "" both when the mesh has no per-polygon list and when this polygon's slot is null, so a
// test that must tell the two apart checks `surfaces` first.
std::string slot_name(const LX_IndexedPolygons_Struct* mesh, int p) {
  return mesh->surfaces && mesh->surfaces[p] ? mesh->surfaces[p]->name : "";
}

TEST_F(SoftSurfaces, PolygonMaterialsGiveSurfaceSlotsAndTheInstanceLink) {
  tree = make_node("root", DK_MODEL_NULL);
  // A material on the root reaches the meshes below it. Polygon 4 of "m" asks for it with index 2,
  // the count of the mesh's own materials.
  add_material(tree, material("inherited"));
  DK_Model* m = make_mesh("m", 6);
  add_material(m, material("red"));
  add_material(m, material("green"));
  auto* mesh = static_cast<DK_Mesh*>(m->definition);
  // 0, 1, 1, 0, then the material count (inherited) and past it (material 0).
  const short indices[6] = {0, 1, 1, 0, 2, 3};
  for (int p = 0; p < 6; ++p) mesh->polygons[p].material = indices[p];
  ASSERT_EQ(DK_modelCreateParentship(tree, m), 1);
  DK_Model* single = make_mesh("single", 2);
  add_material(single, material("a"));
  add_material(single, material("b"));
  add_material(single, material("c"));
  // Both polygons use the third material. "a" and "b" are used by no polygon, and the materials
  // count below leaves them out.
  for (int p = 0; p < 2; ++p) static_cast<DK_Mesh*>(single->definition)->polygons[p].material = 2;
  ASSERT_EQ(DK_modelCreateParentship(tree, single), 1);
  ASSERT_EQ(walk(), 0) << all_messages();

  const LX_IndexedPolygons_Struct* out = mesh_of("m");
  ASSERT_NE(out, nullptr);
  ASSERT_NE(out->surfaces, nullptr);
  EXPECT_EQ(slot_name(out, 0), "red");
  EXPECT_EQ(slot_name(out, 1), "green");
  // Polygon 2 has index 1 like polygon 1 before it, and its slot stays empty; a slot is filled
  // where the material changes from the previous polygon.
  EXPECT_EQ(slot_name(out, 2), "");
  EXPECT_EQ(slot_name(out, 3), "red");
  EXPECT_EQ(slot_name(out, 4), "inherited");
  EXPECT_EQ(slot_name(out, 5), "red");
  EXPECT_EQ(instance_surface("m"), "red");
  // One material throughout: no per-polygon list, the instance takes it.
  const LX_IndexedPolygons_Struct* one = mesh_of("single");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->surfaces, nullptr);
  EXPECT_EQ(instance_surface("single"), "c");
  EXPECT_EQ(soft_stats.materials, 4);  // red, green, inherited, c
}

TEST_F(SoftSurfaces, ColoursAndCoefficientsFollowTheMaterial) {
  struct Case {
    const char* name;
    int type;
    float ambient[3], specular[3], exponent, transparency;
    // expected
    LX_RGBA ambient_colour;
    // The expected values follow the largest component. For "bright" the ambient maximum is 2, so
    // the colour is halved to 1, 0.5, 0.25 and the coefficient doubles from 0.3 to 0.6. For
    // "negative" -1 becomes 0 and the maximum 0.5 needs no scaling, leaving 0.3. The specular
    // coefficient is at least 1 for types 4 and 5, so 0.5 gives 1 and 3 gives 3, while type 3
    // gives 0 whatever its specular colour.
    float ambient_coefficient, specular_coefficient;
    // The exponent with its fraction cut off, so 20.7 gives 20; -1 means that the value is not
    // checked.
    int shininess;
  } cases[] = {
      {"bright", 4, {2, 1, 0.5f}, {0.5f, 0.5f, 0.5f}, 20.7f, 0.25f, {1, 0.5f, 0.25f, 1}, 0.6f, 1.0f, 20},
      {"negative", 5, {-1, 0.5f, 0.5f}, {3, 0, 0}, 7.0f, 0.0f, {0, 0.5f, 0.5f, 1}, 0.3f, 3.0f, 7},
      {"lambert", 3, {0.1f, 0.1f, 0.1f}, {1, 1, 1}, 0.0f, 0.0f, {0.1f, 0.1f, 0.1f, 1}, 0.3f, 0.0f, -1},
  };
  tree = make_node("root", DK_MODEL_NULL);
  for (const Case& c : cases) {
    DK_Model* m = make_mesh(c.name);
    // The material takes the mesh's name, so the same name finds its surface after the walk.
    DK_Material* mat = material(c.name, c.type);
    for (int i = 0; i < 3; ++i) mat->ambient[i] = c.ambient[i], mat->specular[i] = c.specular[i];
    mat->diffuse[0] = 1.5f;  // held at 1
    mat->exponent = c.exponent;
    mat->transparency = c.transparency;
    add_material(m, mat);
    ASSERT_EQ(DK_modelCreateParentship(tree, m), 1);
  }
  ASSERT_EQ(walk(), 0) << all_messages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Surface_Type* s = find_surface_ptr(c.name);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->ambient_colour.r, c.ambient_colour.r, 1e-6);
    EXPECT_NEAR(s->ambient_colour.g, c.ambient_colour.g, 1e-6);
    EXPECT_NEAR(s->ambient_colour.b, c.ambient_colour.b, 1e-6);
    EXPECT_NEAR(s->ambient, c.ambient_coefficient, 1e-6);
    EXPECT_NEAR(s->specular, c.specular_coefficient, 1e-6);
    EXPECT_NEAR(s->colour.r, 1.0f, 1e-6);
    // Opacity is the complement of the material's transparency: 0.25 gives 0.75.
    EXPECT_NEAR(s->face_opacity, 1.0f - c.transparency, 1e-6);
    if (c.shininess >= 0) EXPECT_EQ(s->shininess, c.shininess);
  }
}

TEST_F(SoftSurfaces, ImageTexturesNameTheirPicturesAndAreShared) {
  // With this set, the directory is dropped from a picture's name. "/pics/stone.tif" becomes
  // "stone.tif" and its extension selects the type; "wood" has no extension and gets ".pic";
  // "C:grass" loses its drive prefix as well and becomes "grass.pic".
  soft_strip_path_from_bitmaps = 1;
  tree = make_node("root", DK_MODEL_NULL);
  const struct {
    const char* picture;
    const char* file;
    LdToken type;
  } cases[] = {
      {"wood", "wood.pic", Lt_SOFTPIC},
      {"/pics/stone.tif", "stone.tif", Lt_TIFF},
      {"C:grass", "grass.pic", Lt_SOFTPIC},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "m" + std::to_string(n);
    DK_Model* m = make_mesh(name.c_str());
    DK_Material* mat = material(("mat" + std::to_string(n)).c_str());
    mat->textures = texture(c.picture, ("tex" + std::to_string(n)).c_str());
    mat->textures->repeat[0] = 2;
    add_material(m, mat);
    ASSERT_EQ(DK_modelCreateParentship(tree, m), 1);
    ++n;
  }
  // A second mesh with the first material's name shares its surface.
  DK_Model* again = make_mesh("again");
  DK_Material* same = material("mat0");
  same->textures = texture("wood", "tex0");
  add_material(again, same);
  ASSERT_EQ(DK_modelCreateParentship(tree, again), 1);
  ASSERT_EQ(walk(), 0) << all_messages();
  n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    const std::string texture_name = "tex" + std::to_string(n);
    LdToken kind = nullptr, type = nullptr;
    const char* file = nullptr;
    ASSERT_EQ(Lx_Inquire_Texture(texture_name.c_str(), &kind, Lt_TEXTUREIMAGE, &type, &file, Lt_CMDEND), 0);
    EXPECT_STREQ(file, c.file);
    EXPECT_EQ(type, c.type);
    const char* link = nullptr;
    const std::string surface = "mat" + std::to_string(n);
    // The surface refers to its texture by name through the layer called "layer 1", so the link
    // must equal the texture's own name.
    ASSERT_EQ(Lx_Inquire_Surface(surface.c_str(), Lt_TEXTURE, "layer 1", Lt_TEXTURELINK, &link, Lt_CMDEND), 0);
    EXPECT_STREQ(link, texture_name.c_str());
    ++n;
  }
  EXPECT_EQ(instance_surface("again"), "mat0");
  // Four meshes but three materials, because "again" reuses "mat0" and its texture.
  EXPECT_EQ(soft_stats.materials, 3);
  EXPECT_EQ(soft_stats.textures_2d, 3);
}

// Records are the same surface or texture by their valid names, or by
// being one record; records whose names are not valid (empty, longer than
// 64 characters) are never taken for another.
TEST_F(SoftSurfaces, SurfacesAndTexturesAreSharedByValidNamesOnly) {
  soft_strip_path_from_bitmaps = 1;
  // One character over the limit of 64, so this name never counts as a match, even against itself.
  const std::string longName(65, 'q');
  tree = make_node("root", DK_MODEL_NULL);
  add_material(tree, material(""));  // inherited by the meshes without one
  // The ASSERT inside this lambda returns from the lambda only; a failure is recorded, but the
  // test goes on to the next mesh.
  auto mesh = [&](const char* name, DK_Material* m) {
    DK_Model* node = make_mesh(name);
    if (m) add_material(node, m);
    ASSERT_EQ(DK_modelCreateParentship(tree, node), 1);
  };
  // Each texture made here is named "wood" whatever its picture. That is why "t1" and "t2" share
  // one texture although their pictures are wood.pic and oak.pic.
  auto textured = [&](const char* name, const char* picture) {
    DK_Material* m = material(name);
    m->textures = texture(picture, "wood");
    return m;
  };
  mesh("a", material("steel"));
  mesh("b", material("steel"));
  mesh("c", material(longName.c_str()));
  mesh("d", material(longName.c_str()));
  // "e" and "f" have no material and inherit the root's. Its empty name cannot match, so they
  // share it because it is one and the same record.
  mesh("e", nullptr);
  mesh("f", nullptr);
  mesh("g", textured("t1", "wood.pic"));
  mesh("h", textured("t2", "oak.pic"));
  mesh("i", textured("t3", (longName + ".pic").c_str()));
  ASSERT_EQ(walk(), 0) << all_messages();
  EXPECT_EQ(instance_surface("a"), instance_surface("b"));
  EXPECT_NE(instance_surface("c"), instance_surface("d"));
  EXPECT_EQ(instance_surface("e"), instance_surface("f"));
  // steel, the two long names, the inherited one, t1, t2, t3.
  EXPECT_EQ(soft_stats.materials, 7);
  // "wood" once for g and h; i's picture name is not valid: its own.
  EXPECT_EQ(soft_stats.textures_2d, 2);
  // The cache holds surfaces and textures together: 7 + 2 = 9.
  EXPECT_EQ(soft_handle_cache_size(), 9);
}

TEST_F(SoftSurfaces, ZeroNormalsAreComputedAtTheDiscontinuityAngle) {
  tree = make_node("root", DK_MODEL_NULL);
  DK_Model* m = make_mesh("flat", 2);
  auto* mesh = static_cast<DK_Mesh*>(m->definition);
  // Clearing z leaves a zero normal at this corner, which makes the import compute normals instead
  // of using the stored ones.
  mesh->polygons[1].nodes[2].normal[2] = 0.0f;  // one zero normal is enough
  mesh->discontinuity = NAN;                    // taken as 60 degrees
  ASSERT_EQ(DK_modelCreateParentship(tree, m), 1);
  ASSERT_EQ(walk(), 0) << all_messages();
  const LX_IndexedPolygons_Struct* out = mesh_of("flat");
  ASSERT_NE(out, nullptr);
  ASSERT_GT(out->normals.count, 0);
  // The mesh lies in the xy plane, so its normals point along z; the absolute value accepts either
  // direction.
  for (std::int32_t i = 0; i < out->normals.count; ++i) EXPECT_NEAR(std::fabs(out->normals.values[i].z), 1.0f, 1e-5);
}

TEST_F(SoftSurfaces, ProceduralLayersAndTheDefaultSurface) {
  tree = make_node("root", DK_MODEL_NULL);
  DK_Model* m = make_mesh("m");
  DK_Material* mat = material("marble");
  mat->textures3D = DK_texture3DAllocate();
  // The 3D texture's name becomes the link of the surface's first layer, just as an image
  // texture's name does.
  mat->textures3D->name = strdup("veins");
  mat->nbTextures3D = 1;
  add_material(m, mat);
  ASSERT_EQ(DK_modelCreateParentship(tree, m), 1);
  // The root has no material in this scene, so "bare" has nothing to inherit either.
  ASSERT_EQ(DK_modelCreateParentship(tree, make_mesh("bare")), 1);
  ASSERT_EQ(walk(), 0) << all_messages();
  const char* link = nullptr;
  ASSERT_EQ(Lx_Inquire_Surface("marble", Lt_TEXTURE, "layer 1", Lt_TEXTURELINK, &link, Lt_CMDEND), 0);
  EXPECT_STREQ(link, "veins");
  // Without any material the mesh takes a surface named "default", made
  // unique beside the scene's own.
  EXPECT_NE(instance_surface("bare").find("default"), std::string::npos);
}

// The attribute value at the first corner whose vertex lies at (x, y).
LdVector corner_value(const LX_IndexedPolygons_Struct* mesh, const LX_IP_Attribute& a, float x, float y) {
  // The index arrays hold one entry per polygon corner, so their length is the sum of the
  // polygons' vertex counts: two quads give 8.
  std::int32_t corners = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) corners += mesh->vertices_per_polygon[p];
  for (std::int32_t c = 0; c < corners; ++c) {
    // Indices count from 1, hence the - 1, here and for the attribute. A corner without a value
    // has an index of 0 or less, so callers must ask only for corners that have one.
    const LdVector v = mesh->vertices.values[mesh->vertices.indices[c] - 1];
    // Exact comparison works because the callers pass the small whole numbers the vertices were
    // built with.
    if (v.x == x && v.y == y) return a.values[a.indices[c] - 1];
  }
  // ADD_FAILURE marks the test as failed without leaving the function, so a zero vector is still
  // returned.
  ADD_FAILURE() << "no corner at " << x << " " << y;
  return {};
}

// A mesh node whose material's texture projects by `method`.
DK_Model* projected_mesh(const char* name, int method, const float scale[3] = nullptr) {
  DK_Model* m = make_mesh(name, 2);
  DK_Mesh* mesh = static_cast<DK_Mesh*>(m->definition);
  // Stretching y makes the box 2 by 4, so exchanged axes or a wrong divisor change the
  // coordinates.
  for (int i = 0; i < mesh->nbVertices; ++i) mesh->vertices[i].position[1] *= 4.0f;  // x 0..2, y 0..4
  DK_Material* mat = material(name);
  // The texture is named after the mesh, because textures with the same name are shared and each
  // mesh needs its own method and scale.
  mat->textures = texture("pic.tif", name);
  mat->textures->method = method;
  if (scale)
    for (int i = 0; i < 3; ++i) mat->textures->txtsup_scal[i] = scale[i];
  add_material(m, mat);
  return m;
}

TEST_F(SoftSurfaces, PlanarProjectionPlacesTheSupportOnTheMeshBox) {
  tree = make_node("root", DK_MODEL_NULL);
  ASSERT_EQ(DK_modelCreateParentship(tree, projected_mesh("xy", 1)), 1);
  // Half the width about the box's centre: x runs from 0 to 2, so the support covers 0.5 to 1.5.
  // Then x = 0 gives (0 - 0.5) / 1 = -0.5 and x = 2 gives 1.5.
  const float half[3] = {0.5f, 1, 1};
  ASSERT_EQ(DK_modelCreateParentship(tree, projected_mesh("narrow", 1, half)), 1);
  ASSERT_EQ(DK_modelCreateParentship(tree, projected_mesh("uv", 4)), 1);
  ASSERT_EQ(DK_modelCreateParentship(tree, projected_mesh("reflect", 7)), 1);
  DK_Model* mixed = projected_mesh("mixed", 1);
  add_material(mixed, material("plain"));
  // Polygon 1 moves to a material without a texture, so a single mesh holds both projected and
  // unprojected corners.
  static_cast<DK_Mesh*>(mixed->definition)->polygons[1].material = 1;
  ASSERT_EQ(DK_modelCreateParentship(tree, mixed), 1);
  ASSERT_EQ(walk(), 0) << all_messages();

  const LX_IndexedPolygons_Struct* xy = mesh_of("xy");
  ASSERT_NE(xy, nullptr);
  ASSERT_GT(xy->textures.count, 0);
  const LdVector first = corner_value(xy, xy->textures, 0, 0);
  const LdVector last = corner_value(xy, xy->textures, 2, 4);
  EXPECT_NEAR(first.x, 0.0f, 1e-6);
  EXPECT_NEAR(first.y, 0.0f, 1e-6);
  EXPECT_NEAR(last.x, 1.0f, 1e-6);
  EXPECT_NEAR(last.y, 1.0f, 1e-6);
  ASSERT_GT(xy->utangents.count, 0);
  const LdVector tu = corner_value(xy, xy->utangents, 0, 0);
  const LdVector tv = corner_value(xy, xy->vtangents, 0, 0);
  // The tangents are unit vectors along the support's axes, not scaled by the box's sides of 2 and
  // 4.
  EXPECT_NEAR(tu.x, 1.0f, 1e-6);
  EXPECT_NEAR(tv.y, 1.0f, 1e-6);

  const LX_IndexedPolygons_Struct* narrow = mesh_of("narrow");
  ASSERT_NE(narrow, nullptr);
  EXPECT_NEAR(corner_value(narrow, narrow->textures, 0, 0).x, -0.5f, 1e-6);
  EXPECT_NEAR(corner_value(narrow, narrow->textures, 2, 4).x, 1.5f, 1e-6);
  // The projected polygon keeps its tangents; the other's corners have none.
  const LX_IndexedPolygons_Struct* m = mesh_of("mixed");
  ASSERT_NE(m, nullptr);
  ASSERT_GT(m->utangents.count, 0);
  const std::int32_t corners = m->vertices_per_polygon[0] + m->vertices_per_polygon[1];
  int without = 0;
  // An index of 0 or less marks a corner without a tangent. The comparison adds 1 for each, and
  // the 4 expected are the corners of the untextured polygon.
  for (std::int32_t c = 0; c < corners; ++c) without += m->utangents.indices[c] <= 0;
  EXPECT_EQ(without, 4);
  // UV keeps the mesh's own (all zero here: none sent); reflection maps
  // place nothing: neither sends tangents.
  for (const char* name : {"uv", "reflect"}) {
    const LX_IndexedPolygons_Struct* mesh = mesh_of(name);
    ASSERT_NE(mesh, nullptr) << name;
    EXPECT_EQ(mesh->textures.count, 0) << name;
    EXPECT_EQ(mesh->utangents.count, 0) << name;
  }
}

// The projections against formulas written from the geometry of each
// support, at random points of a box [-1, 3] x [0, 2] x [-2, 2].
TEST(SoftProjection, RandomPointsMatchTheSupportGeometry) {
  Soft_Handle_Record e;
  e.projection = true;
  // At scale 1 and without rotation the support fits the box, so the formulas below need the box
  // alone.
  for (float& s : e.scale) s = 1.0f;
  // The three minima come first, then the three maxima; `centre` is their midpoint, for x (-1 + 3)
  // / 2 = 1.
  const float box[6] = {-1, 0, -2, 3, 2, 2};
  const LdVector centre{1, 1, 0};
  // The fixed seed gives the same points on each run, so a failure can be repeated.
  std::mt19937 random(81);
  std::uniform_real_distribution<float> x(-1, 3), y(0, 2), z(-2, 2);
  for (int method : {1, 2, 3, 5, 6}) {
    e.method = method;
    for (int i = 0; i < 200; ++i) {
      const LdVector p{x(random), y(random), z(random)};
      LdVector uv{}, tu{}, tv{};
      ASSERT_EQ(soft_project_vertices(e, box, &p, &uv, &tu, &tv, 1, true), 1);
      float u = 0, v = 0;
      const LdVector d{p.x - centre.x, p.y - centre.y, p.z - centre.z};
      switch (method) {
        // The planar methods map each side of the box to 0..1: x = 0 gives u = (0 + 1) / 4 = 0.25,
        // and y = 1 gives v = 0.5.
        case 1: u = (p.x + 1) / 4, v = p.y / 2; break;
        case 2: u = (p.x + 1) / 4, v = (p.z + 2) / 4; break;
        case 3: u = (p.z + 2) / 4, v = p.y / 2; break;
        case 5: {
          // Angle about the +y axis from +x towards -z, height along y.
          double a = std::atan2(-d.z, d.x) / (2 * std::numbers::pi);
          // atan2 gives at most half a turn to either side, so `a` lies in -0.5..0.5; adding 1 to
          // the negative half makes u run from 0 to 1. A quarter turn towards +z is -0.25 and
          // becomes 0.75.
          u = static_cast<float>(a < 0 ? a + 1 : a);
          v = p.y / 2;
          break;
        }
        case 6: {
          const double r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
          // The angle from +y gives v = 1 at the top, 0.5 at the equator and 0 at the bottom. It
          // uses true distances from the centre, not ones stretched to the box's sides.
          v = static_cast<float>(1 - std::acos(d.y / r) / std::numbers::pi);
          double a = std::atan2(-d.z, d.x) / (2 * std::numbers::pi);
          u = static_cast<float>(a < 0 ? a + 1 : a);
          break;
        }
      }
      EXPECT_NEAR(uv.x, u, 2e-5) << "method " << method << " at " << p.x << " " << p.y << " " << p.z;
      EXPECT_NEAR(uv.y, v, 2e-5) << "method " << method;
    }
  }
}

TEST(SoftProjection, EdgesOfTheCylinderSphereAndTurnedSupport) {
  Soft_Handle_Record e;
  e.projection = true;
  for (float& s : e.scale) s = 1.0f;
  const float box[6] = {-1, -1, -1, 1, 1, 1};
  LdVector uv{}, tu{}, tv{};
  e.method = 5;
  // For (0, 0, 1) the angle is atan2(-1, 0), a quarter turn backwards: -0.25, so u = 0.75.
  // `bottom` lies on the +x seam at the lowest height, where u and v are both 0.
  const LdVector along_z{0, 0, 1}, bottom{1, -1, 0};
  soft_project_vertices(e, box, &along_z, &uv, &tu, &tv, 1, true);
  EXPECT_NEAR(uv.x, 0.75f, 1e-6);
  soft_project_vertices(e, box, &bottom, &uv, &tu, &tv, 1, true);
  EXPECT_NEAR(uv.x, 0.0f, 1e-6);
  EXPECT_NEAR(uv.y, 0.0f, 1e-6);
  e.method = 6;
  // The pole has no angle about the axis and the centre has no direction at all, so both need
  // fixed answers: u = 0 for each, with v = 1 at the pole and 0.5 at the centre.
  const LdVector pole{0, 1, 0}, equator{1, 0, 0}, centre{0, 0, 0};
  soft_project_vertices(e, box, &pole, &uv, &tu, &tv, 1, true);
  EXPECT_EQ(uv.x, 0.0f);
  EXPECT_NEAR(uv.y, 1.0f, 1e-6);
  soft_project_vertices(e, box, &equator, &uv, &tu, &tv, 1, true);
  EXPECT_NEAR(uv.y, 0.5f, 2e-7);  // 1/pi held to float
  soft_project_vertices(e, box, &centre, &uv, &tu, &tv, 1, true);
  EXPECT_EQ(uv.x, 0.0f);
  EXPECT_EQ(uv.y, 0.5f);
  // Turned a quarter about z, the XY support's u axis runs along +y.
  e.method = 1;
  // Rotations are in radians. The tangent is checked because it shows directly where the turned u
  // axis points.
  e.rotation[2] = std::numbers::pi_v<float> / 2;
  soft_project_vertices(e, box, &equator, &uv, &tu, &tv, 1, true);
  EXPECT_NEAR(tu.x, 0.0f, 1e-6);
  EXPECT_NEAR(tu.y, 1.0f, 1e-6);
  // A flat box projected YZ keeps a support of 1e-4, not 0.
  e.method = 3;
  e.rotation[2] = 0;
  // The YZ projection takes u from z, and this box has no depth in z, so dividing by its real size
  // would be a division by zero.
  const float flat[6] = {0, 0, 0, 1, 1, 0};
  const LdVector corner{0, 0, 0};
  soft_project_vertices(e, flat, &corner, &uv, &tu, &tv, 1, true);
  EXPECT_TRUE(std::isfinite(uv.x));
  // No projection, or UV: nothing written.
  e.method = 4;
  // The return value counts the vertices projected: 1 for the methods above, 0 here.
  EXPECT_EQ(soft_project_vertices(e, box, &corner, &uv, &tu, &tv, 1, true), 0);
}

}  // namespace
