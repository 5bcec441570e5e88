// Lx_Surface and Lx_Inquire_Surface: creation only at a normal end, edits
// of existing surfaces that keep what was applied before a failure, every
// attribute and block set and inquired back, and the bad values refused.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/surface_api.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_list.h"

namespace {

using surf_test::count;
using surf_test::keys;
using surf_test::reports;
using Surfaces = surf_test::SceneTest;

// The surface command and inquiry over a word list written out here.
int set(const char* name, std::initializer_list<const void*> words) {
  // Every word is a pointer: keywords are tokens, while numbers are passed by address. The caller
  // has to close the list with END.
  LX_Arg_List list(words);
  return LX_Surface_Command(name, list);
}
int inquire(const char* name, std::initializer_list<const void*> words) {
  LX_Arg_List list(words);
  return LX_Inquire_Surface_Command(name, list);
}

// END is the null pointer that closes a list; SEP, the pointer value 1, closes one item so that
// another can follow.
const void* const END = nullptr;
const void* const SEP = reinterpret_cast<const void*>(1);

// Counts the scene's image nodes by walking their list. The tests use it to see that a node is
// gone once nothing is bound to it.
int image_nodes() {
  int n = 0;
  for (LX_Image_Node* node = curr_scene->image_nodes; node; node = node->next) ++n;
  return n;
}

TEST_F(Surfaces, ANewSceneHoldsTheBuiltInSurfaces) {
  // The order is fixed: the default surface first, then the marker for inherited surfaces.
  Surface_Type* first = curr_scene->surfaces;
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "default");
  ASSERT_NE(first->next, nullptr);
  EXPECT_STREQ(first->next->name, "LUMORA___SPECIAL_INHERITED_SURFACE_MARKER");
  EXPECT_EQ(first->next->next, nullptr);
  EXPECT_EQ(curr_scene->surface_count, 2);
  EXPECT_EQ(lookup_surface("default"), first);
  EXPECT_EQ(first->ambient, 0.3f);
  EXPECT_EQ(first->specular_model, LX_CODE_PHONG);

  std::vector<std::string> names;
  // It captures nothing, so it converts to the plain function pointer the enumeration takes; the
  // names travel through client_data instead. A call with a count of zero adds no name.
  auto callback = [](LX_Enum_Info_Struct* info) {
    if (info->count) static_cast<std::vector<std::string>*>(info->client_data)->emplace_back(info->name);
    return 0;
  };
  // The marker is counted in surface_count but left out here, so the enumeration finds one surface
  // where the scene counts two.
  EXPECT_EQ(LX_Enumerate_Surface_List("*", 0, callback, 0, &names, 0), 1);
  EXPECT_EQ(names, std::vector<std::string>{"default"});
}

TEST_F(Surfaces, AColourOnlyCallCreatesAndThenEdits) {
  float rgb[3] = {0.2f, 0.4f, 0.6f};
  EXPECT_EQ(Lx_Surface("red", Lt_COLOR, Lt_RGB, rgb, Lt_CMDEND), 0);
  Surface_Type* s = lookup_surface("red");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->colour.r, 0.2f);
  EXPECT_EQ(s->colour.b, 0.6f);
  // Three components were given, and alpha is opaque. The coefficients that were not named have
  // their defaults.
  EXPECT_EQ(s->colour.a, 1.0f);
  EXPECT_EQ(s->diffuse, 0.4f);
  EXPECT_EQ(s->shininess, 32);
  EXPECT_EQ(curr_scene->surface_count, 3);
  // No definition is left open once the call has returned.
  EXPECT_EQ(curr_scene->surface_definition, 0);

  // Changed behind the interface: an edit that started again from the defaults would put 0.4 back.
  s->diffuse = 0.9f;
  // Hue 120 degrees at full saturation and value is pure green.
  float hsv[3] = {120.0f, 1.0f, 1.0f};
  EXPECT_EQ(Lx_Surface("red", "color", "hsv", hsv, Lt_CMDEND), 0);  // keyword texts work as tokens
  // The record is edited in place, so pointers to the surface stay good across edits.
  EXPECT_EQ(lookup_surface("red"), s);
  EXPECT_EQ(s->colour.r, 0.0f);
  EXPECT_EQ(s->colour.g, 1.0f);
  EXPECT_EQ(s->diffuse, 0.9f) << "an edit changes only what the list names";

  EXPECT_EQ(Lx_Surface("plain", Lt_CMDEND), 0);
  ASSERT_NE(lookup_surface("plain"), nullptr);
  // 1 means equal. The names differ, so the comparison covers the attributes and not the name.
  EXPECT_EQ(LX_Compare_Surfaces("plain", "default"), 1);
  EXPECT_EQ(keys(), "");
}

TEST_F(Surfaces, ANewSurfaceExistsOnlyAfterANormalEnd) {
  float half = 0.5f, amb = 0.9f;
  float rgb[3] = {0.1f, 0.2f, 0.3f};
  // Bind a face image first, so the failure has something to release.
  EXPECT_EQ(set("glass", {Lt_COLOR, Lt_RGB, rgb, SEP, Lt_CUBICALENVMAP, Lt_TEXTUREIMAGE, Lt_FRONT, Lt_TIFF,
                          "front.tif", SEP, Lt_SHADINGCOEFFS, Lt_AMBIENT, &amb, Lt_IOR, &half, END}),
            1);
  EXPECT_EQ(keys(), "ERR_BAD_IOR");
  EXPECT_EQ(lookup_surface("glass"), nullptr);
  // Only the two built-in surfaces remain. For a new name the items are gathered in a working
  // record, which joins the scene when the list ends normally.
  EXPECT_EQ(curr_scene->surface_count, 2);
  EXPECT_EQ(curr_scene->surface_definition, 0);
  EXPECT_EQ(image_nodes(), 0) << "the working record's image binding is released";
}

TEST_F(Surfaces, AFailureOnAnExistingSurfaceKeepsTheEarlierItems) {
  // A list with nothing but END is a complete definition and creates the surface with its
  // defaults.
  ASSERT_EQ(set("glass", {END}), 0);
  float half = 0.5f, amb = 0.9f, diffuse = 0.1f;
  float rgb[3] = {0.1f, 0.2f, 0.3f};
  // The bad index sits between two good coefficients, which shows both sides of the rule: ambient
  // is kept and diffuse is not reached.
  EXPECT_EQ(set("glass", {Lt_COLOR, Lt_RGB, rgb, SEP, Lt_SHADINGCOEFFS, Lt_AMBIENT, &amb, Lt_IOR, &half, Lt_DIFFUSE,
                          &diffuse, END}),
            1);
  EXPECT_EQ(keys(), "ERR_BAD_IOR");
  const Surface_Type* s = lookup_surface("glass");
  EXPECT_EQ(s->colour.g, 0.2f);
  EXPECT_EQ(s->ambient, 0.9f);
  // The refused value is not stored; the default stays.
  EXPECT_EQ(s->ior, 1.0f);
  EXPECT_EQ(s->diffuse, 0.4f) << "items after the failure are not read";
}

TEST_F(Surfaces, BadValuesFailTheCall) {
  // The surface has to exist beforehand, so that the values it keeps can be checked after the
  // failures.
  ASSERT_EQ(set("s", {END}), 0);
  float zero = 0.0f, two = 2.0f, neg = -1.0f, one = 1.0f;
  std::int32_t negative = -3;
  struct Case {
    const char* what;
    // Words not given are null, and null is END, so each short list closes itself.
    std::array<const void*, 6> words;  // the rest reads as the end
    const char* keys;
  };
  // Most cases hold a value out of range. The others break the form of the list: a Blinn keyword
  // after the Phong model, a value that is missing, a word too many, a token where an address
  // belongs. A keyword that is unknown fails the call only because no separator follows it.
  const Case cases[] = {
      {"u scale 0", {Lt_SPHENVMAP, Lt_USCALE, &zero}, "ERR_BAD_ZERO_FLOAT"},
      {"v scale 0", {Lt_SPHENVMAP, Lt_VSCALE, &zero}, "ERR_BAD_ZERO_FLOAT"},
      {"ior below 1", {Lt_SHADINGCOEFFS, Lt_IOR, &zero}, "ERR_BAD_IOR"},
      {"negative coefficient", {Lt_SHADINGCOEFFS, Lt_DIFFUSE, &neg}, "ERR_BAD_NEG_FLOAT"},
      {"face opacity above 1", {Lt_OPACITY, Lt_FACECOEFF, &two}, "ERR_BAD_NORM_FLOAT"},
      {"negative shininess", {Lt_MODEL, Lt_PHONG, Lt_SHININESS, &negative}, "ERR_BAD_NEG_LONG"},
      {"blinn value after phong", {Lt_MODEL, Lt_PHONG, Lt_C3, &one}, "ERR_BAD_TOKEN_LIST"},
      {"missing value", {Lt_OPACITY, Lt_EDGECOEFF}, "ERR_BAD_PARAMS_FLOATPTR"},
      {"values after fixed ones", {Lt_SHADOWCATCHER, Lt_ENABLED, Lt_ON, Lt_ON}, "ERR_CMDSEP_EXPECTED"},
      {"unknown keyword at the end", {Lt_CAMERA, &one}, "ERR_BAD_TOKEN2"},
      {"callback from a token", {Lt_DISPLAYLISTCALLBACK, Lt_CBPTR, Lt_ON}, "ERR_BAD_PARAMS_PTR"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the keys found belong to this case alone.
    reports().clear();
    const auto& w = c.words;
    EXPECT_EQ(set("s", {w[0], w[1], w[2], w[3], w[4], w[5]}), 1) << c.what;
    // Searches for the key instead of comparing the whole text, so a case may give further
    // reports.
    EXPECT_NE(keys().find(c.keys), std::string::npos) << c.what << ": " << keys();
  }
  const Surface_Type* s = lookup_surface("s");
  EXPECT_EQ(s->ior, 1.0f);
  EXPECT_EQ(s->face_opacity, 1.0f);
  // The refused scales still leave the block behind, with its default values.
  ASSERT_NE(s->spherical_map, nullptr);
  EXPECT_EQ(s->spherical_map->u_scale, 1.0f);

  // An unknown keyword followed by a separator is skipped; the rest applies.
  reports().clear();
  float rgb[3] = {0.5f, 0.5f, 0.5f};
  EXPECT_EQ(set("s", {Lt_CAMERA, &one, SEP, Lt_COLOR, Lt_RGB, rgb, END}), 0);
  EXPECT_EQ(keys(), "ERR_BAD_TOKEN2");
  EXPECT_EQ(lookup_surface("s")->colour.r, 0.5f);
}

TEST_F(Surfaces, ColourBlocksAndSpecularModels) {
  // Only the switch is given, so this shows the colour a block starts with as well as the flag it
  // sets.
  ASSERT_EQ(set("s", {Lt_AMBIENTCOLOR, Lt_ENABLED, Lt_ON, END}), 0);
  Surface_Type* s = lookup_surface("s");
  EXPECT_EQ(s->flags, LX_SURF_AMBIENT_COLOUR);
  EXPECT_EQ(s->ambient_colour.r, 1.0f) << "only the switch was given";
  float grey[3] = {0.3f, 0.3f, 0.3f};
  ASSERT_EQ(set("s", {Lt_SPECULARCOLOR, Lt_COLOR, Lt_RGB, grey, Lt_ENABLED, Lt_ON, SEP, Lt_AMBIENTCOLOR, Lt_ENABLED,
                      Lt_OFF, END}),
            0);
  // The whole flag word is compared, so this proves two things: the specular bit went on and the
  // ambient bit went off.
  EXPECT_EQ(s->flags, LX_SURF_SPECULAR_COLOUR);
  EXPECT_EQ(s->specular_colour.g, 0.3f);

  std::int32_t shine = 7;
  float metal = 0.25f;
  // Values other than the defaults, so that a reset would show.
  ASSERT_EQ(set("s", {Lt_MODEL, Lt_PHONG, Lt_SHININESS, &shine, Lt_METAL, &metal, END}), 0);
  ASSERT_EQ(set("s", {Lt_MODEL, Lt_PHONG, END}), 0);
  EXPECT_EQ(s->shininess, 7) << "naming the current model resets nothing";
  EXPECT_EQ(s->phong_metal, 0.25f);
  // Put there by hand, so that 0.2 after the change of model proves that the Blinn values were set
  // to their defaults.
  s->c3 = 0.9f;
  ASSERT_EQ(set("s", {Lt_MODEL, Lt_BLINN, END}), 0);
  EXPECT_EQ(s->specular_model, LX_CODE_BLINN);
  EXPECT_EQ(s->c3, 0.2f);
  EXPECT_EQ(s->blinn_ior, 8.0f);
  // The change back resets the Phong values in the same way: the shininess of 7 and the metal
  // value of 0.25 from before do not return.
  ASSERT_EQ(set("s", {Lt_MODEL, Lt_PHONG, END}), 0);
  EXPECT_EQ(s->shininess, 32);
  EXPECT_EQ(s->phong_metal, 0.0f);
}

TEST_F(Surfaces, EveryAttributeIsInquiredBack) {
  // Values that are put in the same kind of field all differ, so an answer taken from the wrong
  // field is noticed.
  float rgb[3] = {0.1f, 0.2f, 0.3f}, amb[3] = {0.4f, 0.5f, 0.6f}, lum[3] = {0.7f, 0.8f, 0.9f},
        spec[3] = {0.15f, 0.25f, 0.35f};
  float c_lum = 0.11f, c_amb = 0.12f, c_dif = 0.13f, c_spec = 0.14f, c_refl = 0.15f, c_ior = 1.5f;
  float face = 0.21f, refl = 0.22f, edge = 0.23f, edge_exp = 2.5f;
  float c3 = 0.31f, index = 2.2f, metal = 0.33f;
  // The callback parameters are plain numbers that may be negative, unlike the shininess.
  std::int32_t p1 = 41, p2 = -42;
  // The specular block is the one colour block here that gives a colour without its switch; the
  // inquiry below has to find the colour stored and the switch off.
  ASSERT_EQ(set("all", {Lt_COLOR, Lt_RGB, rgb, SEP,
                        Lt_AMBIENTCOLOR, Lt_COLOR, Lt_RGB, amb, Lt_ENABLED, Lt_ON, SEP,
                        Lt_LUMINOUSCOLOR, Lt_COLOR, Lt_RGB, lum, Lt_ENABLED, Lt_ON, SEP,
                        Lt_SPECULARCOLOR, Lt_COLOR, Lt_RGB, spec, SEP,
                        Lt_SHADINGCOEFFS, Lt_LUMINOUS, &c_lum, Lt_AMBIENT, &c_amb, Lt_DIFFUSE, &c_dif, Lt_SPECULAR,
                        &c_spec, Lt_REFLECT, &c_refl, Lt_IOR, &c_ior, SEP,
                        Lt_OPACITY, Lt_FACECOEFF, &face, Lt_REFLECTCOEFF, &refl, Lt_EDGECOEFF, &edge, Lt_EDGEEXP,
                        &edge_exp, Lt_EDGE, Lt_ENABLED, Lt_ON, SEP,
                        Lt_MODEL, Lt_BLINN, Lt_C3, &c3, Lt_INDEXREFRACT, &index, Lt_METAL, &metal, SEP,
                        Lt_SHADINGOVERRIDE, Lt_GOURAUD, SEP,
                        Lt_SHADOWCATCHER, Lt_ENABLED, Lt_ON, SEP,
                        Lt_PASSTOCHILDREN, Lt_ENABLED, Lt_OFF, SEP,
                        Lt_COMPUTEFRESNELREFL, Lt_ENABLED, Lt_OFF, SEP,
                        Lt_BDFSAVE, Lt_ENABLED, Lt_OFF, SEP,
                        Lt_ANIMCHANOPENED, Lt_ENABLED, Lt_ON, SEP,
                        Lt_DISPLAYLISTCALLBACK, Lt_PARAM1, &p1, Lt_PARAM2, &p2, END}),
            0)
      << keys();
  float c[3] = {};
  float f = 0;
  std::int32_t i = 0;
  LdToken t = nullptr;
  // Compares exactly: RGB values have to come back as they went in, with no rounding on the way.
  auto colour_is = [&](const float* want) { return c[0] == want[0] && c[1] == want[1] && c[2] == want[2]; };

  ASSERT_EQ(inquire("all", {Lt_COLOR, c, END}), 0);
  EXPECT_TRUE(colour_is(rgb));
  ASSERT_EQ(inquire("all", {Lt_AMBIENTCOLOR, Lt_COLOR, c, Lt_ENABLED, &t, END}), 0);
  EXPECT_TRUE(colour_is(amb));
  EXPECT_EQ(t, Lt_ON);
  ASSERT_EQ(inquire("all", {Lt_LUMINOUSCOLOR, Lt_COLOR, c, Lt_ENABLED, &t, END}), 0);
  EXPECT_TRUE(colour_is(lum));
  EXPECT_EQ(t, Lt_ON);
  ASSERT_EQ(inquire("all", {Lt_SPECULARCOLOR, Lt_COLOR, c, Lt_ENABLED, &t, END}), 0);
  EXPECT_TRUE(colour_is(spec));
  EXPECT_EQ(t, Lt_OFF);

  // Each pair of keywords is asked in a call of its own, with f set to -1 before it, so an answer
  // that was not written cannot pass for the previous one.
  struct Float_Case {
    LdToken block, sub;
    float want;
  };
  for (const Float_Case& fc : {Float_Case{Lt_SHADINGCOEFFS, Lt_LUMINOUS, c_lum}, {Lt_SHADINGCOEFFS, Lt_AMBIENT, c_amb},
                               {Lt_SHADINGCOEFFS, Lt_DIFFUSE, c_dif}, {Lt_SHADINGCOEFFS, Lt_SPECULAR, c_spec},
                               {Lt_SHADINGCOEFFS, Lt_REFLECT, c_refl}, {Lt_SHADINGCOEFFS, Lt_IOR, c_ior},
                               {Lt_OPACITY, Lt_FACECOEFF, face}, {Lt_OPACITY, Lt_REFLECTCOEFF, refl},
                               {Lt_OPACITY, Lt_EDGECOEFF, edge}, {Lt_OPACITY, Lt_EDGEEXP, edge_exp}}) {
    f = -1;
    ASSERT_EQ(inquire("all", {fc.block, fc.sub, &f, END}), 0);
    EXPECT_EQ(f, fc.want) << fc.sub;
  }
  ASSERT_EQ(inquire("all", {Lt_OPACITY, Lt_EDGE, Lt_ENABLED, &t, END}), 0);
  EXPECT_EQ(t, Lt_ON);

  float got_c3 = 0, got_index = 0, got_metal = 0;
  // The metal keyword belongs to both models, and the current one decides which value is given:
  // Blinn here. Shininess can be asked as well and gives the default of 32.
  ASSERT_EQ(inquire("all", {Lt_MODEL, &t, Lt_C3, &got_c3, Lt_INDEXREFRACT, &got_index, Lt_METAL, &got_metal,
                            Lt_SHININESS, &i, END}),
            0);
  EXPECT_EQ(t, Lt_BLINN);
  EXPECT_EQ(got_c3, c3);
  EXPECT_EQ(got_index, index);
  EXPECT_EQ(got_metal, metal);
  EXPECT_EQ(i, 32);

  ASSERT_EQ(inquire("all", {Lt_SHADINGOVERRIDE, &t, END}), 0);
  EXPECT_EQ(t, Lt_GOURAUD);
  struct Switch_Case {
    LdToken token, want;
  };
  for (const Switch_Case& sc : {Switch_Case{Lt_SHADOWCATCHER, Lt_ON}, {Lt_PASSTOCHILDREN, Lt_OFF},
                                {Lt_COMPUTEFRESNELREFL, Lt_OFF}, {Lt_BDFSAVE, Lt_OFF}, {Lt_ANIMCHANOPENED, Lt_ON}}) {
    // Cleared before each question, since several of the switches have the same answer as the one
    // before.
    t = nullptr;
    ASSERT_EQ(inquire("all", {sc.token, Lt_ENABLED, &t, END}), 0);
    EXPECT_EQ(t, sc.want) << sc.token;
  }
  // Starts as an address that is not null, so the null found below was really written by the
  // inquiry.
  void* cb = &f;
  // p1 was the input for the first parameter and now receives the second, hence the check for -42.
  ASSERT_EQ(inquire("all", {Lt_DISPLAYLISTCALLBACK, Lt_PARAM1, &i, Lt_PARAM2, &p1, Lt_CBPTR, &cb, END}), 0);
  EXPECT_EQ(i, 41);
  EXPECT_EQ(p1, -42);
  EXPECT_EQ(cb, nullptr);

  // Set by hand, as nothing uses this surface; it goes back to 0 below so that no false users
  // remain when the scene is taken down.
  lookup_surface("all")->user_count = 2;
  ASSERT_EQ(inquire("all", {Lt_REFERENCECOUNT, &i, END}), 0);
  EXPECT_EQ(i, 2);
  lookup_surface("all")->user_count = 0;

  LdSnapShotImage* snap = nullptr;
  ASSERT_EQ(inquire("all", {Lt_SNAPSHOTINFO, &snap, END}), 0);
  ASSERT_NE(snap, nullptr);
  // The answer is the surface's own snapshot record and not a copy.
  EXPECT_EQ(snap, lookup_surface("all")->snapshot);
  EXPECT_EQ(snap->bits_per_channel, 8);
  EXPECT_EQ(keys(), "");

  // A phong surface answers its own metal value and shininess.
  ASSERT_EQ(inquire("default", {Lt_MODEL, &t, Lt_SHININESS, &i, Lt_METAL, &f, END}), 0);
  EXPECT_EQ(t, Lt_PHONG);
  EXPECT_EQ(i, 32);
  EXPECT_EQ(f, 0.0f);
}

TEST_F(Surfaces, InquiryFailures) {
  float c[3];
  LdToken t = nullptr;
  EXPECT_EQ(inquire("nosuch", {Lt_COLOR, c, END}), 1);
  EXPECT_EQ(keys(), "ERR_FIND_SURFACE");
  reports().clear();
  float f = -1;
  // Results before the failure stay written; the items after it are not read.
  EXPECT_EQ(inquire("default", {Lt_SHADINGCOEFFS, Lt_AMBIENT, &f, SEP, Lt_COLOR, END}), 1);
  EXPECT_EQ(f, 0.3f);
  EXPECT_EQ(keys(), "ERR_UNEXPECTED_END");
  reports().clear();
  // A separator straight after the render-model keyword ends the whole inquiry. The colour keyword
  // after it also lacks its address, but it is not reached and so causes no report.
  EXPECT_EQ(inquire("default", {Lt_RENDERMODEL, SEP, Lt_COLOR, END}), 0) << "ends there, without a report";
  EXPECT_EQ(keys(), "");
  // Here a word follows that is no part of the render model, and that does fail.
  EXPECT_EQ(inquire("default", {Lt_RENDERMODEL, Lt_CHROME, &t, END}), 1);
  EXPECT_NE(keys().find("ERR_BAD_TOKEN_LIST"), std::string::npos) << keys();
}

TEST_F(Surfaces, ChromeBlock) {
  float a90 = 90.0f, a30 = 30.0f, coeff = 0.5f;
  float sky[3] = {0.1f, 0.2f, 0.3f};
  float c[3];
  ASSERT_EQ(set("s", {END}), 0);
  // Questions about a block that a surface does not have are answered from fixed values, so an
  // inquiry leaves the surface unchanged.
  ASSERT_EQ(inquire("s", {Lt_CHROME, Lt_SKYCOLOR, c, END}), 0);
  EXPECT_EQ(c[0], 1.0f) << "no block: white, not the block's default sky";
  EXPECT_EQ(lookup_surface("s")->chrome, nullptr) << "the inquiry makes no block";

  // Two rotations about the same axis in one item, to see whether the second adds to the first or
  // replaces it.
  ASSERT_EQ(set("s", {Lt_CHROME, Lt_ENABLED, Lt_ON, Lt_SKYCOLOR, Lt_RGB, sky, Lt_REFLECTCOEFF, &coeff, Lt_ROTATE,
                      Lt_ZAXIS, &a90, Lt_ROTATE, Lt_ZAXIS, &a30, END}),
            0);
  const LX_Chrome_Params* ch = lookup_surface("s")->chrome;
  ASSERT_NE(ch, nullptr);
  // The ground colour was not named, so the new block has its default.
  EXPECT_EQ(ch->ground.b, 0.98f);
  LdMatrix m;
  LdToken t = nullptr;
  float got = 0;
  ASSERT_EQ(inquire("s", {Lt_CHROME, Lt_ENABLED, &t, Lt_SKYCOLOR, c, Lt_REFLECTCOEFF, &got, Lt_MATRIX, &m, END}), 0);
  EXPECT_EQ(t, Lt_ON);
  EXPECT_EQ(c[2], 0.3f);
  EXPECT_EQ(got, 0.5f);
  // Both rotations accumulate: minus 120 degrees about z in all.
  EXPECT_NEAR(m.m[0][0], -0.5f, 1e-6);
  // cos 120 = -0.5 and sin 120 = 0.866. The sine's sign depends on the direction of the rotation,
  // and the absolute value leaves that open.
  EXPECT_NEAR(std::fabs(m.m[0][1]), 0.8660254f, 1e-6);
  // Back to the identity; without this keyword, rotations in later calls would go on adding up.
  ASSERT_EQ(set("s", {Lt_CHROME, Lt_RESETMATRIX, END}), 0);
  ASSERT_EQ(inquire("s", {Lt_CHROME, Lt_MATRIX, &m, END}), 0);
  EXPECT_EQ(m.m[0][0], 1.0f);
  EXPECT_EQ(m.m[0][1], 0.0f);
}

TEST_F(Surfaces, CubicalMapFacesFilterAndMissingImages) {
  float dim = 0.25f;
  ASSERT_EQ(set("s", {END}), 0);
  float rgb[3] = {0.5f, 0.5f, 0.5f};
  // Enabled without any image and not automatic: disabled, the call goes on.
  EXPECT_EQ(set("s", {Lt_CUBICALENVMAP, Lt_ENABLED, Lt_ON, Lt_DIMMINGFACTOR, &dim, SEP, Lt_COLOR, Lt_RGB, rgb, END}),
            0);
  EXPECT_EQ(keys(), "ERR_CUBICALENVMAP_2D");
  const Surface_Type* s = lookup_surface("s");
  // The switch is off again although the call returned 0, so callers have to look at the reports
  // or the record, not at the result alone.
  EXPECT_EQ(s->cubical_map->enabled, 0);
  EXPECT_EQ(s->cubical_map->dimming, 0.25f);
  EXPECT_EQ(s->colour.r, 0.5f);

  reports().clear();
  ASSERT_EQ(set("s", {Lt_CUBICALENVMAP, Lt_TEXTUREIMAGE, Lt_FRONT, Lt_TIFF, "sky.tif", Lt_TEXTUREIMAGE, Lt_TOP,
                      Lt_JPEG, "up.jpg", Lt_FILTER, Lt_BILINEAR, Lt_ENABLED, Lt_ON, END}),
            0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(s->cubical_map->enabled, 1);
  // One filter keyword applies to all the faces, including those without an image.
  for (const LdTextureImageInfo& face : s->cubical_map->faces) EXPECT_EQ(face.filter, LX_FILTER_BILINEAR);
  EXPECT_EQ(image_nodes(), 2);
  LdToken type = nullptr, filter = nullptr;
  const char* file = nullptr;
  // The face is part of the question. The two addresses after it receive the image type and the
  // file name.
  ASSERT_EQ(inquire("s", {Lt_CUBICALENVMAP, Lt_TEXTUREIMAGE, Lt_TOP, &type, &file, Lt_FILTER, &filter, END}), 0);
  EXPECT_EQ(type, Lt_JPEG);
  EXPECT_STREQ(file, "up.jpg");
  EXPECT_EQ(filter, Lt_BILINEAR);

  // The empty name unbinds the face; the node nobody holds goes.
  ASSERT_EQ(set("s", {Lt_CUBICALENVMAP, Lt_TEXTUREIMAGE, Lt_FRONT, Lt_TIFF, "", END}), 0);
  EXPECT_EQ(s->cubical_map->faces[LX_FACE_FRONT].image, nullptr);
  // Only the node for the top face is left.
  EXPECT_EQ(image_nodes(), 1);
  ASSERT_EQ(inquire("s", {Lt_CUBICALENVMAP, Lt_TEXTUREIMAGE, Lt_FRONT, &type, &file, END}), 0);
  EXPECT_EQ(type, Lt_TIFF);
  // An unbound face answers with a null file name, not an empty string.
  EXPECT_EQ(file, nullptr);

  // A separator in the place of the filter ends the block quietly.
  reports().clear();
  EXPECT_EQ(set("s", {Lt_CUBICALENVMAP, Lt_FILTER, SEP, Lt_COLOR, Lt_RGB, rgb, END}), 0);
  EXPECT_EQ(keys(), "");
  // No filter was read, so the earlier one stays on every face; the back face stands for them.
  EXPECT_EQ(s->cubical_map->faces[LX_FACE_BACK].filter, LX_FILTER_BILINEAR);
}

TEST_F(Surfaces, SphericalMapScalesAndTextures) {
  // Powers of two have exact reciprocals, so the scales can be compared without a tolerance.
  float four = 4.0f, two = 2.0f, off = 0.125f;
  ASSERT_EQ(set("s", {Lt_SPHENVMAP, Lt_USCALE, &four, Lt_VSCALE, &two, Lt_UOFFSET, &off, END}), 0);
  const Surface_Type* s = lookup_surface("s");
  EXPECT_EQ(s->spherical_map->u_scale, 0.25f) << "stored as its reciprocal";
  EXPECT_EQ(s->spherical_map->v_scale, 0.5f);
  float u = 0, v = 0, o = 0;
  // The inquiry inverts the stored scale again, 1 / 0.25 = 4. The offset is stored as it was
  // given. The reciprocal is also why a scale of 0 is refused.
  ASSERT_EQ(inquire("s", {Lt_SPHENVMAP, Lt_USCALE, &u, Lt_VSCALE, &v, Lt_UOFFSET, &o, END}), 0);
  EXPECT_EQ(u, 4.0f);
  EXPECT_EQ(v, 2.0f);
  EXPECT_EQ(o, 0.125f);
  // The default surface has no spherical block, and the answer is a neutral scale of 1.
  ASSERT_EQ(inquire("default", {Lt_SPHENVMAP, Lt_USCALE, &u, END}), 0);
  EXPECT_EQ(u, 1.0f);

  // Enabled without a texture: disabled, the call goes on.
  EXPECT_EQ(set("s", {Lt_SPHENVMAP, Lt_ENABLED, Lt_ON, END}), 0);
  EXPECT_EQ(keys(), "ERR_SPHENVMAP_2D");
  ASSERT_EQ(Lx_Texture("sky", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "sky.tif", Lt_CMDEND), 0);
  LdTexture* texture = lookup_texture("sky");
  ASSERT_NE(texture, nullptr);
  // The count before the link is the base for the checks below: linking must add one user and
  // unlinking must take it away again.
  const int users = texture->user_count;
  reports().clear();
  // Linked and switched on in one list, so the texture is there when the block is checked.
  EXPECT_EQ(set("s", {Lt_SPHENVMAP, Lt_TEXTURELINK, "sky", Lt_ENABLED, Lt_ON, END}), 0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(s->spherical_map->enabled, 1);
  EXPECT_EQ(texture->user_count, users + 1);
  const char* name = nullptr;
  ASSERT_EQ(inquire("s", {Lt_SPHENVMAP, Lt_TEXTURELINK, &name, END}), 0);
  EXPECT_STREQ(name, "sky");

  // A procedural texture cannot be a spherical map: unlinked and failed.
  texture->kind = 1;
  // No link is named here; the texture already linked is checked again because the map is switched
  // on. A missing texture only turns the map off and returns 0, while one of the wrong kind fails
  // the call.
  EXPECT_EQ(set("s", {Lt_SPHENVMAP, Lt_ENABLED, Lt_ON, END}), 1);
  EXPECT_EQ(keys(), "ERR_SPHENVMAP_3D");
  EXPECT_EQ(s->spherical_map->texture, nullptr);
  EXPECT_EQ(s->spherical_map->enabled, 0);
  // Back to the starting count: the refused texture was released as well as unlinked.
  EXPECT_EQ(texture->user_count, users);
  // The kind was changed by hand on a texture defined as an image, so it is put back before the
  // scene is taken down.
  texture->kind = 0;
}

TEST_F(Surfaces, ReflectionMapAndRenderModel) {
  float width = 2.0f, coeff = 0.75f;
  // The map is switched on before it is made automatic, and still nothing is reported: whether an
  // image is needed is decided at the end of the block, not when the switch is read.
  ASSERT_EQ(set("s", {Lt_REFLECTMAP, Lt_ENABLED, Lt_ON, Lt_AUTOMATIC, Lt_ENABLED, Lt_ON, Lt_REFLECTCOEFF, &coeff,
                      Lt_FILTER, Lt_POINTSAMPLE, END}),
            0);
  const Surface_Type* s = lookup_surface("s");
  EXPECT_EQ(keys(), "") << "automatic maps need no image";
  EXPECT_EQ(s->reflection_map->enabled, 1);
  LdToken t = nullptr, filter = nullptr, type = nullptr;
  // Starts as a name, so the null found below was written by the inquiry.
  const char* file = "x";
  ASSERT_EQ(inquire("s", {Lt_REFLECTMAP, Lt_AUTOMATIC, Lt_ENABLED, &t, Lt_FILTER, &filter, Lt_TEXTUREIMAGE, &type,
                          &file, END}),
            0);
  EXPECT_EQ(t, Lt_ON);
  EXPECT_EQ(filter, Lt_POINTSAMPLE);
  EXPECT_EQ(type, Lt_TIFF);
  EXPECT_EQ(file, nullptr);
  // The map itself is not mentioned, yet it goes off: without the automatic mode it has no image
  // to show, and the check runs again for each edit of the block.
  EXPECT_EQ(set("s", {Lt_REFLECTMAP, Lt_AUTOMATIC, Lt_ENABLED, Lt_OFF, END}), 0);
  EXPECT_EQ(keys(), "ERR_REFLECTMAP_2D");
  EXPECT_EQ(s->reflection_map->enabled, 0);

  // Values that turn nothing on make no render-model block.
  ASSERT_EQ(set("s", {Lt_RENDERMODEL, Lt_POLYWIRE, Lt_ENABLED, Lt_OFF, END}), 0);
  EXPECT_EQ(s->render_model, nullptr);
  // A line width is enough to make the block, even without the switch for the wires.
  ASSERT_EQ(set("s", {Lt_RENDERMODEL, Lt_POLYWIRE, Lt_LINEWIDTH, &width, Lt_MODE, Lt_INTERIOR, END}), 0);
  ASSERT_NE(s->render_model, nullptr);
  EXPECT_EQ(s->render_model->outline_width, 2.0f);
  EXPECT_EQ(s->render_model->mode, LX_CODE_INTERIOR);
  float got = 0;
  ASSERT_EQ(inquire("s", {Lt_RENDERMODEL, Lt_POLYWIRE, Lt_LINEWIDTH, &got, Lt_MODE, &t, END}), 0);
  EXPECT_EQ(got, 2.0f);
  EXPECT_EQ(t, Lt_INTERIOR);
  // The default surface has no render-model block; the answer is the default minimum area.
  ASSERT_EQ(inquire("default", {Lt_RENDERMODEL, Lt_POLYWIRE, Lt_MININTERIORAREA, &got, END}), 0);
  EXPECT_EQ(got, 1e-5f);

  // The render-model token followed by a separator ends the whole call.
  float rgb[3] = {0.25f, 0.25f, 0.25f};
  EXPECT_EQ(set("s", {Lt_RENDERMODEL, SEP, Lt_COLOR, Lt_RGB, rgb, END}), 0);
  // Still the default white: the colour after the separator was not read, although the call
  // returned 0. A render-model item without content therefore has to come last.
  EXPECT_EQ(s->colour.r, 1.0f);
}

TEST_F(Surfaces, ColourNamesInSurfaceColours) {
  ASSERT_EQ(Lx_Surface("sea", Lt_COLOR, Lt_COLORNAME, "DarkSeaGreen", Lt_CMDEND), 0);
  const Surface_Type* s = lookup_surface("sea");
  // The named colour is 143, 188, 143 in bytes, and components are stored as fractions of 255.
  EXPECT_FLOAT_EQ(s->colour.r, 143 / 255.0f);
  EXPECT_FLOAT_EQ(s->colour.g, 188 / 255.0f);
}

TEST_F(Surfaces, BlockAttributesAreInquiredBack) {
  float dim = 0.5f, coeff = 2.5f, voff = -0.25f, angle = 90.0f, area = 0.02f;
  // The render model comes last in its list, and its other parts are set by calls of their own.
  // The questions below expect all three parts to be on, so a later call must not undo an earlier
  // one.
  ASSERT_EQ(set("s", {Lt_CUBICALENVMAP, Lt_AUTOMATIC, Lt_ENABLED, Lt_ON, Lt_ENABLED, Lt_ON, Lt_DIMMINGFACTOR, &dim,
                      Lt_REFLECTCOEFF, &coeff, SEP,
                      Lt_SPHENVMAP, Lt_DIMMINGFACTOR, &dim, Lt_REFLECTCOEFF, &coeff, Lt_VOFFSET, &voff, Lt_ROTATE,
                      Lt_XAXIS, &angle, SEP,
                      Lt_REFLECTMAP, Lt_DIMMINGFACTOR, &dim, Lt_REFLECTCOEFF, &coeff, SEP,
                      Lt_RENDERMODEL, Lt_EXTRUDE, Lt_ENABLED, Lt_ON, END}),
            0)
      << keys();
  ASSERT_EQ(set("s", {Lt_RENDERMODEL, Lt_FAKESHADOW, Lt_ENABLED, Lt_ON, END}), 0);
  ASSERT_EQ(set("s", {Lt_RENDERMODEL, Lt_POLYWIRE, Lt_MININTERIORAREA, &area, Lt_ENABLED, Lt_ON, END}), 0);

  // Each answer, then the same question on "default", which has no blocks.
  struct Case {
    const char* what;
    std::array<const void*, 3> question;
    float want, want_without_block;
  };
  // Declared before the table, because the questions store its address and each answer arrives
  // here.
  float f = 0;
  // Without a block, the neutral answers are no dimming (0), full reflection (1) and no offset
  // (0).
  const Case floats[] = {
      {"cubical dimming", {Lt_CUBICALENVMAP, Lt_DIMMINGFACTOR, &f}, 0.5f, 0.0f},
      {"cubical coefficient", {Lt_CUBICALENVMAP, Lt_REFLECTCOEFF, &f}, 2.5f, 1.0f},
      {"spherical dimming", {Lt_SPHENVMAP, Lt_DIMMINGFACTOR, &f}, 0.5f, 0.0f},
      {"spherical coefficient", {Lt_SPHENVMAP, Lt_REFLECTCOEFF, &f}, 2.5f, 1.0f},
      {"spherical v offset", {Lt_SPHENVMAP, Lt_VOFFSET, &f}, -0.25f, 0.0f},
      {"reflection dimming", {Lt_REFLECTMAP, Lt_DIMMINGFACTOR, &f}, 0.5f, 0.0f},
      {"reflection coefficient", {Lt_REFLECTMAP, Lt_REFLECTCOEFF, &f}, 2.5f, 1.0f},
  };
  for (const Case& c : floats) {
    const auto& q = c.question;
    // -9 is none of the expected answers, so a value that was not written fails the check. It is
    // set again before the second question.
    f = -9;
    ASSERT_EQ(inquire("s", {q[0], q[1], q[2], END}), 0) << c.what;
    EXPECT_EQ(f, c.want) << c.what;
    f = -9;
    ASSERT_EQ(inquire("default", {q[0], q[1], q[2], END}), 0) << c.what;
    EXPECT_EQ(f, c.want_without_block) << c.what;
  }
  float got = 0;
  ASSERT_EQ(inquire("s", {Lt_RENDERMODEL, Lt_POLYWIRE, Lt_MININTERIORAREA, &got, END}), 0);
  EXPECT_EQ(got, 0.02f);

  LdToken t = nullptr;
  struct Switch_Case {
    const char* what;
    // Room for the longest question, four words. The shorter ones are filled up with null, which
    // ends the list early.
    std::array<const void*, 5> question;
    LdToken want, want_without_block;
  };
  // The spherical map is the odd one out: its block exists on "s" but was not switched on, so both
  // answers are off.
  const Switch_Case switches[] = {
      {"cubical enabled", {Lt_CUBICALENVMAP, Lt_ENABLED, &t}, Lt_ON, Lt_OFF},
      {"cubical automatic", {Lt_CUBICALENVMAP, Lt_AUTOMATIC, Lt_ENABLED, &t}, Lt_ON, Lt_OFF},
      {"spherical enabled", {Lt_SPHENVMAP, Lt_ENABLED, &t}, Lt_OFF, Lt_OFF},
      {"extrude", {Lt_RENDERMODEL, Lt_EXTRUDE, Lt_ENABLED, &t}, Lt_ON, Lt_OFF},
      {"fake shadow", {Lt_RENDERMODEL, Lt_FAKESHADOW, Lt_ENABLED, &t}, Lt_ON, Lt_OFF},
      {"polygon wire", {Lt_RENDERMODEL, Lt_POLYWIRE, Lt_ENABLED, &t}, Lt_ON, Lt_OFF},
  };
  for (const Switch_Case& c : switches) {
    const auto& q = c.question;
    t = nullptr;
    ASSERT_EQ(inquire("s", {q[0], q[1], q[2], q[3], q[4], END}), 0) << c.what;
    EXPECT_EQ(t, c.want) << c.what;
    t = nullptr;
    ASSERT_EQ(inquire("default", {q[0], q[1], q[2], q[3], q[4], END}), 0) << c.what;
    EXPECT_EQ(t, c.want_without_block) << c.what;
  }
  LdMatrix m;
  ASSERT_EQ(inquire("s", {Lt_SPHENVMAP, Lt_MATRIX, &m, END}), 0);
  // A quarter turn about x moves y fully onto z, so this element is 1 or -1 depending on the
  // direction.
  EXPECT_NEAR(std::fabs(m.m[1][2]), 1.0f, 1e-6);
  EXPECT_EQ(lookup_surface("s")->spherical_map->rotated, 1);
  // The same matrix variable is used again, so the 0 found at [1][2] shows that the identity was
  // really written over the rotation.
  ASSERT_EQ(inquire("default", {Lt_SPHENVMAP, Lt_MATRIX, &m, END}), 0);
  EXPECT_EQ(m.m[1][1], 1.0f);
  EXPECT_EQ(m.m[1][2], 0.0f);
  const Surface_Type* d = lookup_surface("default");
  EXPECT_EQ(d->cubical_map, nullptr) << "inquiries make no blocks";
  EXPECT_EQ(d->render_model, nullptr);
}

// Adds face-list files to the scene tests. The directory is made by the first write(), so a test
// that writes none leaves nothing to remove.
class CubeFiles : public Surfaces {
 protected:
  void TearDown() override {
    Surfaces::TearDown();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  void write(const std::string& name, const std::string& text) {
    // Runs once per test; later files go into the same directory, and the search path already
    // points there.
    if (dir_.empty()) {
      // The process number keeps test programs that run at the same time out of each other's
      // files.
      dir_ = std::filesystem::temp_directory_path() / ("vx_cub_" + std::to_string(::getpid()));
      std::filesystem::create_directories(dir_);
      Lx_Set_Environment("LM_SEARCHPATH_MAPS", dir_.c_str());
    }
    // The temporary stream closes with the statement, so the file is complete when the surface
    // command reads it.
    std::ofstream(dir_ / name) << text;
  }
  std::filesystem::path dir_;
};

TEST_F(CubeFiles, FaceListsReplaceTheWholeSet) {
  write("sky.cub", "# the faces\nfront\nTop = up.tif\nside = left.tif\n");
  ASSERT_EQ(set("s", {Lt_CUBICALENVMAP, Lt_TEXTUREIMAGE, Lt_LEFT, Lt_TIFF, "old.tif", END}), 0);
  // The name is given without its extension and with another case than the file: "Sky" has to find
  // sky.cub.
  ASSERT_EQ(set("s", {Lt_CUBICALENVMAP, Lt_LOADFROMCUBFILE, "Sky", END}), 0);
  EXPECT_EQ(keys(), "ERR_ENVMAP_CUBERR1 ERR_ENVMAP_CUBERR1");
  ASSERT_EQ(reports().size(), 2u);
  // The comment line counts, so the numbers are those an editor shows.
  EXPECT_NE(reports()[0].text.find("line 2"), std::string::npos) << reports()[0].text;
  EXPECT_NE(reports()[1].text.find("line 4"), std::string::npos) << reports()[1].text;
  // Fetched once and read again after the later loads, which works because a load refills the
  // block instead of replacing it.
  const LX_CubicalEnvMap_Params* m = lookup_surface("s")->cubical_map;
  ASSERT_NE(m->faces[LX_FACE_TOP].image, nullptr);
  EXPECT_STREQ(m->faces[LX_FACE_TOP].image->file_name, "up.tif");
  EXPECT_EQ(m->faces[LX_FACE_LEFT].image, nullptr) << "faces the file does not name end up empty";
  // The image bound to the left face beforehand has lost its only user, so its node is gone as
  // well.
  EXPECT_EQ(image_nodes(), 1);

  write("room.cub", "bottom=floor.tif\n");
  reports().clear();
  ASSERT_EQ(set("s", {Lt_CUBICALENVMAP, Lt_LOADFROMCUBFILE, "room.CUB", END}), 0);
  EXPECT_EQ(keys(), "");
  EXPECT_STREQ(m->faces[LX_FACE_BOTTOM].image->file_name, "floor.tif");
  // The top face came from the first list. This list does not name it, so it is emptied.
  EXPECT_EQ(m->faces[LX_FACE_TOP].image, nullptr);

  // A byte-order mark before the first line, and blanks around the names
  // (form feeds and vertical tabs too), are no part of them.
  write("marked.cub", "\xEF\xBB\xBF" "bottom\f = floor.tif \v\nTOP=\fup.tif\n");
  reports().clear();
  ASSERT_EQ(set("s", {Lt_CUBICALENVMAP, Lt_LOADFROMCUBFILE, "marked", END}), 0);
  EXPECT_EQ(keys(), "");
  ASSERT_NE(m->faces[LX_FACE_BOTTOM].image, nullptr);
  EXPECT_STREQ(m->faces[LX_FACE_BOTTOM].image->file_name, "floor.tif");
  // Face names are matched whatever their case: this file has TOP where the first one had Top.
  ASSERT_NE(m->faces[LX_FACE_TOP].image, nullptr);
  EXPECT_STREQ(m->faces[LX_FACE_TOP].image->file_name, "up.tif");

  reports().clear();
  ASSERT_EQ(set("s", {Lt_CUBICALENVMAP, Lt_LOADFROMCUBFILE, "absent", END}), 0);
  EXPECT_EQ(keys(), "ERR_ENVMAP_NOCUB");
  // The file is looked for before any face is cleared, so the faces from the last good list stay.
  // The call still returns 0, and only the report tells.
  EXPECT_NE(m->faces[LX_FACE_BOTTOM].image, nullptr) << "a missing file changes nothing";
}

TEST_F(Surfaces, ListsFromDataCannotHandOverAddresses) {
  ASSERT_EQ(set("s", {END}), 0);
  LX_Data_Arg_List data;
  const float rgb[3] = {0.25f, 0.5f, 0.75f};
  // The colour comes first and is valid. The callback then gets the integer 1234 where an address
  // is expected, and in a list built from data that must not be taken for a pointer.
  data.token(Lt_COLOR).token(Lt_RGB).numbers(rgb).separator().token(Lt_DISPLAYLISTCALLBACK).token(Lt_CBPTR).integer(
      1234);
  LX_Arg_List list = data.list();
  // Called directly, because set() builds its list from words and this one comes from the data
  // builder.
  EXPECT_EQ(LX_Surface_Command("s", list), 1);
  EXPECT_EQ(keys(), "ERR_ADDRESS_FROM_DATA");
  const Surface_Type* s = lookup_surface("s");
  // As with other failures on an existing surface, the item before the refused one stays applied,
  // while the callback remains unset.
  EXPECT_EQ(s->colour.g, 0.5f);
  EXPECT_EQ(s->callback.function, nullptr);
}

}  // namespace
