// trueSpace materials, lights and cameras: surfaces with their values, the
// texture layers they ask for, map file names, merging equal materials, and
// the lights and viewport cameras computed from their chunks and made in the
// scene.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/translator/importers/truespace/cob_test_support.h"

namespace {

using namespace cob_test;

class CobMaterials : public Cob_Import {};

TEST_F(CobMaterials, SurfaceValuesFromTheMaterial) {
  ASSERT_EQ(import("scene.cob"), 0);
  // The surface carries the name of the object that uses the material. "box" has faces of two
  // materials, so the second surface is found as "box #2".
  const Surface_Type* box = lookup_surface("box");
  ASSERT_NE(box, nullptr);
  EXPECT_FLOAT_EQ(box->colour.r, 0.8f);
  EXPECT_FLOAT_EQ(box->specular, 1.2f);
  EXPECT_FLOAT_EQ(box->reflect, 1.2f);
  EXPECT_FLOAT_EQ(box->diffuse, 0.0f);  // 1 - 1.2, not below 0
  EXPECT_FLOAT_EQ(box->ambient, 0.1f);
  // The cast applies to the product before 4 is added: 0.2 * 200 = 40, and the surface holds 44.
  EXPECT_EQ(box->shininess, static_cast<std::int16_t>(0.2f * 200) + 4);
  EXPECT_EQ(box->edge_enabled, 1);  // a metal shader
  EXPECT_FLOAT_EQ(box->edge_exponent, 0.3f);
  EXPECT_EQ(box->shading_override, LX_CODE_DISABLED);
  const Surface_Type* flat = lookup_surface("box #2");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->shading_override, LX_CODE_FLAT);
  EXPECT_EQ(flat->edge_enabled, 0);
  EXPECT_FLOAT_EQ(flat->diffuse, 0.7f);
}

TEST_F(CobMaterials, TextureAndBumpMapsAskForLayersOneAndTwo) {
  ASSERT_EQ(import("scene.cob"), 0);
  // Two layers are asked for although three textures are checked below: the environment map gets a
  // texture but no layer request.
  ASSERT_EQ(cob.layers.size(), 2u);
  const COB_Layer_Request& texture = cob.layers[0];
  EXPECT_EQ(texture.surface, "box");
  EXPECT_EQ(texture.layer, "layer 1");
  EXPECT_EQ(texture.texture, "box (txtr)");
  EXPECT_EQ(texture.file, "wood.bmp");
  EXPECT_FALSE(texture.bump);
  // The scale is one divided by the repeats, so 4 repeats give 0.25, and the bump map's 0.5 below
  // stands for 2. Zero repeats cannot be divided by and give 1.
  EXPECT_FLOAT_EQ(texture.u_scale, 0.25f);  // 4 repeats
  EXPECT_FLOAT_EQ(texture.v_scale, 1.0f);   // 0 repeats
  EXPECT_FLOAT_EQ(texture.u_offset, 0.1f);
  EXPECT_FLOAT_EQ(texture.v_offset, 0.2f);
  const COB_Layer_Request& bump = cob.layers[1];
  EXPECT_EQ(bump.layer, "layer 2");
  EXPECT_EQ(bump.texture, "box (bump)");
  EXPECT_EQ(bump.file, "wood.tif");
  EXPECT_TRUE(bump.bump);
  EXPECT_FLOAT_EQ(bump.amplitude, 0.5f);
  EXPECT_FLOAT_EQ(bump.u_scale, 0.5f);
  // The textures exist, are image maps with their settings, and the layers
  // are attached.
  for (const char* name : {"box (txtr)", "box (bump)", "box (env map)"})
    EXPECT_NE(lookup_name(&curr_scene->textures, name), nullptr) << name;
  EXPECT_EQ(vx_reports::count("ERR_BAD_TXTRTYPE"), 0);
  // Tokens are pointers, and the checks compare them by address with the toolkit's own constants.
  // The null start values match neither of them.
  LdToken kind = nullptr, compute = nullptr;
  ASSERT_EQ(Lx_Inquire_Texture("box (txtr)", &kind, Lt_COMPUTEMAP, Lt_ENABLED, &compute, Lt_CMDEND), 0);
  EXPECT_EQ(kind, Lt_IMAGE);
  EXPECT_EQ(compute, Lt_OFF);
  for (const COB_Layer_Request& layer : cob.layers) EXPECT_TRUE(layer.attached) << layer.layer;
  for (const COB_Layer_Request& layer : cob.layers) {
    // The body below runs for a layer that already failed the attached check above. It then tells
    // whether the import at least reported the loss, with the surface, file, texture and layer
    // named.
    if (layer.attached) continue;
    EXPECT_TRUE(messages_contain("Surface 'box': its " + std::string(layer.bump ? "bump" : "texture") + " map '" +
                                 layer.file + "' (texture '" + layer.texture + "') could not be attached as \"" +
                                 layer.layer + "\"."));
  }
}

TEST_F(CobMaterials, MapFileNamesKeepTheirLastPartAndUnknownTypesBecomeTiff) {
  // Both kinds of slash end a folder part, and a known type keeps its spelling, as in pic.JPG. For
  // an unknown type the name is cut at its first dot, so a.b.xyz becomes a.tif and not a.b.tif. A
  // path that ends in a slash stays empty and does not turn into ".tif".
  const struct {
    const char* given;
    const char* kept;
  } cases[] = {{"C:\\maps\\wood.bmp", "wood.bmp"}, {"wood.xyz", "wood.tif"},   {"maps/sub/pic.JPG", "pic.JPG"},
               {"../up/a.b.xyz", "a.tif"},         {"noext", "noext.tif"},     {"dir/", ""}};
  for (const auto& c : cases) EXPECT_EQ(cob_fix_map_file_name(c.given), c.kept) << c.given;
}

TEST_F(CobMaterials, EqualMaterialsShareASurfaceOnlyWhenAsked) {
  ASSERT_EQ(import("redundant.cob"), 0);
  EXPECT_EQ(cob.counts.surfaces, 2);
  EXPECT_STREQ(instance_surface("second")->name, "second");
  // The second import goes into the same scene, so its names get " #2". The surface count is per
  // import: it is 1 here, not 3.
  ASSERT_EQ(import("redundant.cob", {{"remove_redundant_materials", 1}}), 0);
  EXPECT_EQ(cob.counts.surfaces, 1);
  // The first object that uses either names the surface.
  EXPECT_STREQ(instance_surface("second #2")->name, "first #2");
}

TEST_F(CobMaterials, EqualityAllowsSmallDifferencesAndAMissingFileName) {
  COB_Material a;
  a.colour[0] = 0.5f;
  a.texture.file = "wood.tga";
  a.texture.values[2] = 2.0f;
  // The two colour cases enclose the tolerance: a difference of 0.000005 is ignored and one of
  // 0.00002 is not. A missing file name matches wood.tga, while oak.tga does not. By that rule
  // equality does not carry over from pair to pair, since a material without a name could match
  // two that differ from each other.
  const struct {
    const char* what;
    void (*change)(COB_Material&);
    int equal;
  } cases[] = {
      {"the same", [](COB_Material&) {}, 1},
      {"colour 5e-6 apart", [](COB_Material& m) { m.colour[0] += 0.000005f; }, 1},
      {"colour 2e-5 apart", [](COB_Material& m) { m.colour[0] += 0.00002f; }, 0},
      {"no file name", [](COB_Material& m) { m.texture.file.clear(); }, 1},
      {"another file name", [](COB_Material& m) { m.texture.file = "oak.tga"; }, 0},
      {"other repeats", [](COB_Material& m) { m.texture.values[2] = 3.0f; }, 0},
      {"facet", [](COB_Material& m) { m.facet = 'f'; }, 0},
      {"marble", [](COB_Material& m) { m.marble_present = true; }, 0},
      {"number and ids", [](COB_Material& m) { m.number = 9, m.chunk_id = 9, m.parent_id = 9; }, 1},
  };
  for (const auto& c : cases) {
    // Each case starts from a new copy of a, so that one change does not carry over into the next
    // case.
    COB_Material b = a;
    c.change(b);
    EXPECT_EQ(cob_materials_equal(a, b), c.equal) << c.what;
  }
}

TEST_F(CobMaterials, LightsOfTheThreeKinds) {
  ASSERT_EQ(import("scene.cob"), 0);
  ASSERT_EQ(cob.lights.size(), 3u);
  const COB_Light_Definition& sun = cob.lights[0];
  EXPECT_EQ(sun.name, "sun");
  EXPECT_EQ(sun.model, Lt_DIRECTION);
  EXPECT_FALSE(sun.shadows);
  // Ten units up trueSpace's Z is ten up our Y, shining down.
  EXPECT_NEAR(sun.position.y, 10.0f, 1e-6);
  EXPECT_NEAR(sun.direction.y, -1.0f, 1e-6);
  const COB_Light_Definition& spot = cob.lights[1];
  EXPECT_EQ(spot.model, Lt_SPOT);
  EXPECT_TRUE(spot.ray_traced_shadows);
  EXPECT_FLOAT_EQ(spot.cutoff, 20.0f);
  EXPECT_FLOAT_EQ(spot.delta, 15.0f);
  EXPECT_FLOAT_EQ(spot.colour.g, 0.9f);
  const COB_Light_Definition& bulb = cob.lights[2];  // type 2, version 3 with shadows
  EXPECT_EQ(bulb.model, Lt_POINT);
  EXPECT_TRUE(bulb.shadows);
  EXPECT_FALSE(bulb.ray_traced_shadows);
  EXPECT_FLOAT_EQ(bulb.colour.b, 0.8f);
  // In y the aim lies half a direction vector back from the position: a bulb at 5 with direction
  // -1 would aim at 5.5.
  EXPECT_NEAR(bulb.aim.y, bulb.position.y - 0.5f * bulb.direction.y, 1e-6);
  // Each is made as a light of its model with what it was computed to be.
  EXPECT_EQ(cob.counts.lights, 3);
  EXPECT_EQ(vx_reports::count("ERR_CONVERTER_NOT_AVAILABLE"), 0);
  for (const COB_Light_Definition& l : cob.lights) {
    LdToken model = nullptr, shadow_type = nullptr;
    // The arrays are cleared for each light, so values from the light before cannot satisfy the
    // checks if an inquiry leaves something unwritten.
    float colour[3] = {}, from[3] = {}, at[3] = {};
    ASSERT_EQ(Lx_Inquire_Light(l.name.c_str(), Lt_MODEL, &model, Lt_CMDSEP, Lt_COLOR, colour, Lt_CMDSEP,
                               Lt_SHINEFROM, from, Lt_CMDSEP, Lt_SHINEAT, at, Lt_CMDSEP, Lt_SHADOWTYPE, &shadow_type,
                               Lt_CMDEND),
              0)
        << l.name;
    EXPECT_EQ(model, l.model) << l.name;
    EXPECT_FLOAT_EQ(colour[0], l.colour.r) << l.name;
    EXPECT_FLOAT_EQ(colour[1], l.colour.g) << l.name;
    EXPECT_FLOAT_EQ(colour[2], l.colour.b) << l.name;
    // A distant light keeps its direction where a point light keeps its
    // position.
    const LdVector& shine = l.model == Lt_DIRECTION ? l.direction : l.position;
    EXPECT_NEAR(from[0], shine.x, 1e-5) << l.name;
    EXPECT_NEAR(from[1], shine.y, 1e-5) << l.name;
    EXPECT_NEAR(from[2], shine.z, 1e-5) << l.name;
    // The aim point is left unchecked for a directional light, which has a direction in place of a
    // position.
    if (l.model != Lt_DIRECTION) EXPECT_NEAR(at[1], l.aim.y, 1e-5) << l.name;
    if (l.ray_traced_shadows) EXPECT_EQ(shadow_type, Lt_RAYTRACE) << l.name;
  }
  float cutoff = 0, delta = 0;
  ASSERT_EQ(Lx_Inquire_Light(spot.name.c_str(), Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_DELTA, &delta, Lt_CMDEND), 0);
  EXPECT_FLOAT_EQ(cutoff, 20.0f);
  EXPECT_FLOAT_EQ(delta, 15.0f);
  // Shadows without the ray-traced bit switch the light's "default" shadow
  // map on; with it, the map is off.
  LdToken on = nullptr;
  ASSERT_EQ(Lx_Inquire_Light(bulb.name.c_str(), Lt_SHADOWMAP, "default", Lt_ENABLED, &on, Lt_CMDEND), 0);
  EXPECT_EQ(on, Lt_ON);
  // on still holds Lt_ON from the bulb, so this passes only if the inquiry really writes the spot
  // light's own answer.
  ASSERT_EQ(Lx_Inquire_Light(spot.name.c_str(), Lt_SHADOWMAP, "default", Lt_ENABLED, &on, Lt_CMDEND), 0);
  EXPECT_EQ(on, Lt_OFF);
}

TEST_F(CobMaterials, TheFirstViewportGivesTwoCameras) {
  ASSERT_EQ(import("scene.cob"), 0);
  ASSERT_EQ(cob.cameras.size(), 2u);  // the camera chunk reserves a name only
  const COB_Camera_Definition& perspective = cob.cameras[0];
  EXPECT_EQ(perspective.name, "perspective");
  EXPECT_FLOAT_EQ(perspective.focal_length, 2.5f);
  // The eye is given in our axes: (x, y, z) in trueSpace becomes (-x, z, y), so (1, 2, 3) arrives
  // as (-1, 3, 2). The view axis (0, 1, 0) turns into (0, 0, 1), and the look-at point therefore
  // has z = 2 + 1 = 3.
  EXPECT_FLOAT_EQ(perspective.look_from.x, -1.0f);
  EXPECT_FLOAT_EQ(perspective.look_from.y, 3.0f);
  EXPECT_FLOAT_EQ(perspective.look_from.z, 2.0f);
  EXPECT_FLOAT_EQ(perspective.look_at.z, 3.0f);  // origin + Z axis (0, 1, 0) turned
  EXPECT_FLOAT_EQ(perspective.look_up.y, 1.0f);
  const COB_Camera_Definition& camera = cob.cameras[1];
  EXPECT_EQ(camera.name, "camera");
  EXPECT_FLOAT_EQ(camera.focal_length, 3.5f);
  for (const COB_Camera_Definition& c : cob.cameras) {
    // Both cameras come from one viewport and so share its window size.
    EXPECT_FLOAT_EQ(c.window[0], 320.0f);
    EXPECT_FLOAT_EQ(c.window[1], 240.0f);
  }
  // Both are made, perspective, and the one from the camera eye, made
  // last, is the active one.
  EXPECT_EQ(cob.counts.cameras, 2);
  EXPECT_EQ(vx_reports::count("ERR_CONVERTER_NOT_AVAILABLE"), 0);
  for (const COB_Camera_Definition& c : cob.cameras) {
    // The definitions checked above are what the importer computed. This inquiry reads each camera
    // back from the scene, so a value that was computed but not passed on is caught here.
    float from[3] = {}, at[3] = {}, up[3] = {}, window[2] = {}, focal = 0;
    LdToken projection = nullptr, fit = nullptr;
    ASSERT_EQ(Lx_Inquire_Camera(c.name.c_str(), Lt_LOOKFROM, from, Lt_CMDSEP, Lt_LOOKAT, at, Lt_CMDSEP, Lt_LOOKUP, up,
                                Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDSEP, Lt_FOCALLENGTH, &focal, Lt_CMDSEP,
                                Lt_PROJECTION, &projection, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, &fit, Lt_CMDEND),
              0)
        << c.name;
    EXPECT_FLOAT_EQ(focal, c.focal_length) << c.name;
    EXPECT_FLOAT_EQ(from[0], c.look_from.x) << c.name;
    EXPECT_FLOAT_EQ(at[2], c.look_at.z) << c.name;
    EXPECT_FLOAT_EQ(up[1], c.look_up.y) << c.name;
    EXPECT_FLOAT_EQ(window[0], 320.0f) << c.name;
    EXPECT_FLOAT_EQ(window[1], 240.0f) << c.name;
    EXPECT_EQ(projection, Lt_PERSPECTIVE) << c.name;
    EXPECT_EQ(fit, Lt_TYPE4) << c.name;
  }
  const char* active = nullptr;
  // This inquiry returns a pointer, with null for failure, unlike the inquiries above, where 0
  // means success.
  ASSERT_NE(Lx_Inquire_Active_Camera(&active), nullptr);
  EXPECT_STREQ(active, "camera");
}

}  // namespace
