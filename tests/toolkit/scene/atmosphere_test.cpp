// Fog, mist and background: groups stored whole or not at all, the range
// checks, the reciprocals of the mist, the background's type changes with
// the surface reference they hold, and the inquiries.
#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/runtime/api/lx_surface.h"
#include "toolkit/scene/surface_record.h"

using namespace scene_test;

namespace {

// Sends token lists to the atmosphere and background calls, then checks the result in the fields
// of curr_scene, through the inquiry calls, or both. Numbers go in by address, which is why they
// sit in named locals, and each list ends with Lt_CMDEND. A return of 0 does not mean that nothing
// was reported: some faults fail the call, others are only reported, so the tests check the return
// value and the report keys separately.
class Atmosphere : public SceneTest {};

TEST_F(Atmosphere, FogWithNearNotBelowFarChangesNothing) {
  // Near and far are both 10: equal distances are refused, not just reversed ones.
  const float ten = 10, half = 0.5f;
  EXPECT_NE(Lx_Atmosphere(Lt_FOG, Lt_ENABLED, Lt_ON, Lt_NEARBLEND, &half, Lt_NEARDISTANCE, &ten, Lt_FARDISTANCE,
                          &ten, Lt_CMDEND),
            0);
  // Compares the whole list of keys, so a second report would fail here too.
  EXPECT_EQ(keys(), "ERR_FOG_NEARFAR ");
  // The switch and the near blend stand before the distances in the list and are valid by
  // themselves, yet neither is stored: the group is written only once it has passed as a whole.
  EXPECT_EQ(curr_scene->fog, 0);
  EXPECT_EQ(curr_scene->fog_near_blend, 0.0f);
  EXPECT_EQ(curr_scene->fog_far, 1000.0f);

  // A blend of 1.5 is out of range, and again the switch given before it is dropped.
  const float far_blend = 1.5f;
  EXPECT_NE(Lx_Atmosphere(Lt_FOG, Lt_ENABLED, Lt_ON, Lt_FARBLEND, &far_blend, Lt_CMDEND), 0);
  EXPECT_EQ(curr_scene->fog, 0);

  EXPECT_NE(Lx_Atmosphere(Lt_FOG, Lt_FOGTYPE, Lt_ZBUFFER, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_WRONG_TOKEN_2"), 1);
  EXPECT_EQ(curr_scene->fog_type, 565);
}

TEST_F(Atmosphere, FogIsSetAndAnswered) {
  const float near = 2, far = 20, colour[3] = {0.5f, 0.25f, 0};
  ASSERT_EQ(Lx_Atmosphere(Lt_FOG, Lt_ENABLED, Lt_ON, Lt_FOGTYPE, Lt_EXPONENTIAL, Lt_NEARDISTANCE, &near,
                          Lt_FARDISTANCE, &far, Lt_COLOR, Lt_RGB, colour, Lt_USEBGCOLOR, Lt_ENABLED, Lt_ON, Lt_LINEAR,
                          Lt_CMDEND),
            0)
      << keys();
  LdToken enabled = nullptr, type = nullptr, use_bg = nullptr, fogged = nullptr;
  float n = 0, f = 0, c[3] = {};
  // Lt_LINEAR is accepted with its argument but nothing is written through the pointer, so 42 must
  // survive.
  int ignored = 42;
  ASSERT_EQ(Lx_Inquire_Atmosphere(Lt_FOG, Lt_ENABLED, &enabled, Lt_FOGTYPE, &type, Lt_NEARDISTANCE, &n,
                                  Lt_FARDISTANCE, &f, Lt_COLOR, c, Lt_USEBGCOLOR, Lt_ENABLED, &use_bg, Lt_BGFOGGED,
                                  Lt_ENABLED, &fogged, Lt_LINEAR, &ignored, Lt_CMDEND),
            0)
      << keys();
  EXPECT_EQ(enabled, Lt_ON);
  EXPECT_EQ(type, Lt_EXPONENTIAL);
  // Exact comparison is fine here, as 2, 20, 0.5 and 0.25 have exact binary forms.
  EXPECT_EQ(n, 2.0f);
  EXPECT_EQ(f, 20.0f);
  EXPECT_EQ(c[0], 0.5f);
  EXPECT_EQ(c[1], 0.25f);
  EXPECT_EQ(use_bg, Lt_ON);
  // The call above never set this one, so the answer is the value a scene starts with.
  EXPECT_EQ(fogged, Lt_ON);
  EXPECT_EQ(ignored, 42);
}

TEST_F(Atmosphere, MistKeepsItsReciprocals) {
  const float four = 4, zero = 0, base = -3;
  ASSERT_EQ(Lx_Atmosphere(Lt_MIST, Lt_DISTANCE, &four, Lt_UPAXIS, Lt_ZAXIS, Lt_BASEALTITUDE, &base, Lt_CMDEND), 0);
  EXPECT_EQ(curr_scene->mist_density_distance, 4.0f);
  // The reciprocal is stored beside the distance, 1 / 4 = 0.25, and has to follow each change of
  // it.
  EXPECT_EQ(curr_scene->mist_density_recip, 0.25f);
  EXPECT_EQ(curr_scene->mist_up_axis, 293);

  // Zero has no reciprocal, so the thickness is refused. Unlike the fog's faults, this one leaves
  // the return at 0 and the rest of the group is still applied.
  EXPECT_EQ(Lx_Atmosphere(Lt_MIST, Lt_THICKNESS, &zero, Lt_ENABLED, Lt_ON, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_MIST_THICK"), 1);
  EXPECT_EQ(curr_scene->mist, 1);  // the group goes on

  float distance = 0, thickness = 0, altitude = 0;
  LdToken axis = nullptr;
  ASSERT_EQ(Lx_Inquire_Atmosphere(Lt_MIST, Lt_DISTANCE, &distance, Lt_THICKNESS, &thickness, Lt_UPAXIS, &axis,
                                  Lt_BASEALTITUDE, &altitude, Lt_CMDEND),
            0);
  EXPECT_EQ(distance, 4.0f);
  // The refused zero left the earlier thickness of 1 in place, just as the distance of 4 outlived
  // the second call.
  EXPECT_EQ(thickness, 1.0f);
  EXPECT_EQ(axis, Lt_ZAXIS);
  EXPECT_EQ(altitude, -3.0f);
}

TEST_F(Atmosphere, ASurfaceBackgroundHoldsItsSurfaceUntilItIsLeft) {
  // No surface of that name exists yet: the link is reported, the call still returns 0 and the
  // background type stays as it was.
  EXPECT_EQ(Lx_Background(Lt_COLORSCHEME, Lt_SURFACELINK, "chrome", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_BG_SURF"), 1);
  EXPECT_EQ(curr_scene->background.type, 327);

  ASSERT_EQ(Lx_Surface("chrome", Lt_CMDEND), 0) << keys();
  Surface_Type* chrome = lookup_surface("chrome");
  ASSERT_NE(chrome, nullptr);
  // Taken as a baseline, so the test relies only on the change in the count and not on how many
  // users a new surface has.
  const std::int32_t users = chrome->user_count;
  ASSERT_EQ(Lx_Background(Lt_COLORSCHEME, Lt_SURFACELINK, "chrome", Lt_CMDEND), 0);
  EXPECT_EQ(chrome->user_count, users + 1);
  const char* linked = nullptr;
  LdToken scheme = nullptr;
  ASSERT_EQ(Lx_Inquire_Background(Lt_SURFACELINK, &linked, Lt_CMDSEP, Lt_COLORSCHEME, &scheme, Lt_CMDEND), 0);
  EXPECT_STREQ(linked, "chrome");
  EXPECT_EQ(scheme, Lt_SURFACELINK);

  const float red[3] = {1, 0, 0};
  ASSERT_EQ(Lx_Background(Lt_COLORSCHEME, Lt_COLOR, Lt_RGB, red, Lt_CMDSEP, Lt_ENABLED, Lt_OFF, Lt_CMDEND), 0);
  // Leaving the surface scheme gives back the one reference it took; a count still at users + 1
  // would mean a leaked hold on the surface.
  EXPECT_EQ(chrome->user_count, users);
  EXPECT_EQ(curr_scene->background.type, 327);
  EXPECT_EQ(curr_scene->background.enabled, 0);
  EXPECT_EQ(curr_scene->background.constant_colour.r, 1.0f);
}

TEST_F(Atmosphere, GradientAndPatternListsAndTheirAnswers) {
  const float pos = 0.25f, repeat = 3, blue[3] = {0, 0, 1};
  // Two schemes in one call, split by a separator; the second needs no Lt_COLORSCHEME of its own.
  ASSERT_EQ(Lx_Background(Lt_COLORSCHEME, Lt_GRADIENT, Lt_HORIZPOS, &pos, Lt_HORIZTOP, Lt_ENABLED, Lt_OFF, Lt_CMDSEP,
                          Lt_PATTERN, Lt_TYPE3, Lt_XREPEAT, &repeat, Lt_COLOR2, Lt_RGB, blue, Lt_CMDEND),
            0)
      << keys();
  EXPECT_EQ(curr_scene->background.type, 623);  // the last scheme wins
  // The gradient's values are kept although the pattern became the active scheme, so the inquiry
  // below can answer for both.
  EXPECT_EQ(curr_scene->background.horizon_position, 0.25f);
  EXPECT_EQ(curr_scene->background.horizon_switch[0], 0);

  LdToken type = nullptr, top = nullptr;
  float x = 0, y = 0, c2[3] = {}, p = 0;
  ASSERT_EQ(Lx_Inquire_Background(Lt_PATTERN, &type, Lt_XREPEAT, &x, Lt_YREPEAT, &y, Lt_COLOR2, c2, Lt_CMDSEP,
                                  Lt_GRADIENT, Lt_HORIZPOS, &p, Lt_HORIZTOP, Lt_ENABLED, &top, Lt_CMDEND),
            0)
      << keys();
  EXPECT_EQ(type, Lt_TYPE3);
  EXPECT_EQ(x, 3.0f);
  // Only the x repeat was given; y still has its starting value of 8.
  EXPECT_EQ(y, 8.0f);
  EXPECT_EQ(c2[2], 1.0f);
  EXPECT_EQ(p, 0.25f);
  EXPECT_EQ(top, Lt_OFF);
}

TEST_F(Atmosphere, AFreshBackgroundAndColourMapsOfThisBuild) {
  LdToken scheme = nullptr, type = nullptr;
  float x = 0;
  ASSERT_EQ(Lx_Inquire_Background(Lt_COLORSCHEME, &scheme, Lt_CMDSEP, Lt_PATTERN, &type, Lt_XREPEAT, &x, Lt_CMDEND), 0);
  EXPECT_EQ(scheme, Lt_COLOR);
  EXPECT_EQ(type, Lt_TYPE1);
  EXPECT_EQ(x, 8.0f);

  // Without colour maps in this build a colour-map background stays a colour.
  EXPECT_EQ(Lx_Background(Lt_COLORSCHEME, Lt_COLORMAP, Lt_FILENAME, "sky.map", Lt_CMDEND), 0);
  EXPECT_EQ(curr_scene->background.type, 327);
  // Starts as a non-null string, so the null found below shows that the inquiry wrote its answer.
  const char* name = "unchanged";
  ASSERT_EQ(Lx_Inquire_Background(Lt_COLORMAP, Lt_FILENAME, &name, Lt_CMDEND), 0);
  EXPECT_EQ(name, nullptr);
}

TEST_F(Atmosphere, ASingleItemMustBeFollowedByTheSeparator) {
  // Lt_COLORSCHEME stands where a separator is due after the single item, and that fails the call.
  EXPECT_NE(Lx_Background(Lt_ENABLED, Lt_OFF, Lt_COLORSCHEME, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_CMDSEP_EXPECTED"), 1);
  // A token that is no background item, here Lt_FOG, is reported but does not fail the call.
  EXPECT_EQ(Lx_Background(Lt_FOG, Lt_CMDSEP, Lt_ENABLED, Lt_ON, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_BAD_TOKEN2"), 1);
}

}  // namespace
