// Cameras: the default camera and its listing, window and field-of-view
// settings, window scales of the fit types, viewport and drtparams, the
// Lx_Camera options (refused values, failures that leave the camera as it
// was, eye vectors that make no frame), auto-recorded keys, the inquiry,
// copies and removal of the active camera.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/camera_record.h"

using namespace scene_test;

namespace {

// The animation hook is a plain function without client data, so the keys it is given are gathered
// here; a test clears the list before it counts on it.
std::vector<std::pair<std::string, LdToken>> keys_recorded;
void record_key(const char* camera, LdToken channel) {
  keys_recorded.emplace_back(camera, channel);
}

// The animation hooks are global. They are copied when the fixture is constructed, before a test
// can replace one, and put back in TearDown, so a replaced hook does not outlive its test.
class Cameras : public SceneTest {
 protected:
  void TearDown() override {
    Lv_Scene_Animation_Seam = saved_;
    SceneTest::TearDown();
  }
  LX_Scene_Animation_Seam saved_ = Lv_Scene_Animation_Seam;
};

// Returns null for an unknown name, which the tests use to see that a failed call left no camera
// behind.
Camera_Type* camera(const char* name) {
  Comm_Type* n = lookup_name(&curr_scene->cameras, name);
  return n ? LX_Camera_Of(n) : nullptr;
}

// Sends the listing to a temporary file through the global output handle and reads it back as a
// string. The handle is cleared before the file is closed, so later output cannot go to a closed
// stream.
std::string listing(const char* name) {
  std::FILE* out = std::tmpfile();
  Lv_more_printf_file_handle = out;
  list_cameras(name);
  Lv_more_printf_file_handle = nullptr;
  std::rewind(out);
  std::string text;
  // The character is held in an int because EOF has to stay distinct from every byte value.
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

TEST_F(Cameras, TheDefaultCamera) {
  const char* name = nullptr;
  Comm_Type* active = Lx_Inquire_Active_Camera(&name);
  ASSERT_NE(active, nullptr);
  EXPECT_STREQ(name, "default");
  EXPECT_EQ(list_names(curr_scene->cameras), "default ");
  const std::string text = listing("default");
  // Searching backwards from position 0 can match only at the start, so 0 means the text begins
  // with this line.
  EXPECT_EQ(text.rfind("camera \"default\":     --->>> Currently Active Camera <<<---\n", 0), 0u) << text;
  // The angle follows from a window 10 wide at a distance of 10: 2 * atan(5 / 10) = 53.1301
  // degrees.
  EXPECT_NE(text.find("\tWindow2 values: Fov (degrees) = 53.1301, frame aspect ratio = 1\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\tClipping planes: near (hither) = 0.1, far (yon) = 100000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tForm mapping type is Type3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tProjection type is Perspective\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tCurrent 'drtparams' values: None currently specified.\n"), std::string::npos) << text;
  // The default camera cannot be removed: the call reports an error and the camera stays in the
  // list.
  Lx_Remove(Lt_CAMERA, "default", Lt_CMDEND);
  EXPECT_EQ(count("ERR_RM_DEF_CAMERA"), 1) << keys();
  EXPECT_EQ(list_names(curr_scene->cameras), "default ");
}

TEST_F(Cameras, WindowAndFieldOfView) {
  Camera_Type* c = camera("default");
  float fov[1] = {90};
  // With 0 as the second argument the value is an angle: 2 * 10 * tan(45 degrees) = 20. A single
  // angle sets both sides.
  ASSERT_EQ(change_window_values(c, 0, 1, fov), 0);
  EXPECT_FLOAT_EQ(c->window_width, 20);
  EXPECT_FLOAT_EQ(c->window_height, 20);
  float wide[1] = {200};
  ASSERT_EQ(change_window_values(c, 0, 1, wide), 0);
  EXPECT_EQ(wide[0], 179.0f) << "also in the caller's array";
  float size[2] = {4, 3};
  // With 320 the values are the window's width and height themselves.
  ASSERT_EQ(change_window_values(c, 320, 2, size), 0);
  EXPECT_EQ(c->window_width, 4.0f);
  float negative[1] = {-1};
  EXPECT_EQ(change_window_values(c, 320, 1, negative), 1);
  float three[3] = {1, 2, 3};
  EXPECT_EQ(change_window_values(c, 320, 3, three), 1);
  EXPECT_EQ(keys(), "ERR_WIND_PARAM_POS ERR_WIND_NUM_PARAMS ");
  // Both refused calls left the window at 4 by 3.
  EXPECT_EQ(c->window_height, 3.0f);
}

TEST_F(Cameras, WindowScalesOfTheFitTypes) {
  Camera_Type* c = camera("default");
  c->window_width = 4;
  c->window_height = 3;
  const struct {
    std::int16_t fit;
    float sx, sy;
  } cases[] = {{611, 1, 4.0f / 3}, {778, 0.75f, 1}, {610, 1, 1}};
  for (const auto& k : cases) {
    c->fit_type = k.fit;
    float sx = 0, sy = 0;
    EXPECT_EQ(LX_Compute_Window_Scale_Values(c, 1.0f, &sx, &sy), k.fit);
    EXPECT_FLOAT_EQ(sx, k.sx) << k.fit;
    EXPECT_FLOAT_EQ(sy, k.sy) << k.fit;
  }
}

TEST_F(Cameras, ViewportAndDrtparams) {
  Camera_Type* c = camera("default");
  // The corners are given as lower left x, y and upper right x, y. Equal x values leave no width,
  // so the call fails before a viewport record exists.
  EXPECT_EQ(set_camera_viewport(c, 0.5f, 0, 0.5f, 1), 1);
  EXPECT_EQ(keys(), "ERR_VIEWP_UPPER_X ");
  EXPECT_EQ(c->viewport, nullptr);
  ASSERT_EQ(set_camera_viewport(c, 0.1f, 0.2f, 0.6f, 0.9f), 0);
  EXPECT_EQ(c->viewport->lower_left_y, 0.2f);
  EXPECT_EQ(c->viewport->upper_right_x, 0.6f);
  const float v[4] = {2, 3, 1.5f, -0.5f};
  // The four values do not land side by side: the first pair goes to 0 and 1, the second to 4 and
  // 5. A value out of range becomes 0 without affecting its neighbour, and entries 6 and 7 get 1
  // and 8 although not given.
  change_drt_values(c, 4, v);
  const float* d = c->drtparams->values;
  EXPECT_EQ(d[0], 2.0f);
  EXPECT_EQ(d[1], 3.0f);
  EXPECT_EQ(d[4], 0.0f) << "1.5 is out of range";
  EXPECT_EQ(d[5], -0.5f);
  EXPECT_EQ(d[6], 1.0f);
  EXPECT_EQ(d[7], 8.0f);
  const std::string text = listing("default");
  EXPECT_NE(text.find("\t\tLens world-space offset = (0,-0.5)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tLower left viewport corner (ndc) is (0.1, 0.2).\n"), std::string::npos) << text;
}

TEST_F(Cameras, NewActiveCamera) {
  const LdVector from{0, 0, 10};
  // Options are separated by Lt_CMDSEP and the list ends with Lt_CMDEND; vectors and numbers are
  // passed by address. What is not given takes its default, here a look-at point at the origin and
  // an up vector along Y.
  ASSERT_EQ(Lx_Camera("cam", Lt_ACTIVE, Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDEND), 0) << keys();
  const char* name = nullptr;
  Lx_Inquire_Active_Camera(&name);
  EXPECT_STREQ(name, "cam");
  const Camera_Type* c = camera("cam");
  EXPECT_EQ(c->look_from.z, 10.0f);
  EXPECT_EQ(c->look_at.x + c->look_at.y + c->look_at.z, 0.0f);
  EXPECT_EQ(c->up.y, 1.0f);
  // The record points back to the node that holds it.
  EXPECT_EQ(c->node, lookup_name(&curr_scene->cameras, "cam"));
  // Removing the active camera makes "default" active again.
  ASSERT_EQ(Lx_Remove(Lt_CAMERA, "cam", Lt_CMDEND), 0);
  Lx_Inquire_Active_Camera(&name);
  EXPECT_STREQ(name, "default");
}

TEST_F(Cameras, RefusedValuesAndFailures) {
  Camera_Type* c = camera("default");
  const float clip[2] = {10, 1}, twist = 5;
  // A near plane of 10 beyond a far plane of 1 is refused on its own: the error is reported, the
  // old planes stay, and the call goes on to set the twist and returns 0.
  EXPECT_EQ(Lx_Camera("default", Lt_CLIPPING, clip, Lt_CMDSEP, Lt_TWIST, &twist, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "ERR_HITH_YON ");
  EXPECT_EQ(c->yon, 100000.0f);
  EXPECT_EQ(c->twist, 5.0f);

  reports().clear();
  const float window[2] = {0, 5}, twist2 = 9;
  // A window of width 0 fails the whole call instead. The twist stands before it in the list, so
  // keeping 5 shows that no option is applied until all of them have passed.
  EXPECT_EQ(Lx_Camera("default", Lt_TWIST, &twist2, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_WINDOW_WIDTH ");
  EXPECT_EQ(c->twist, 5.0f) << "a failed call leaves the camera as it was";
  EXPECT_EQ(c->window_width, 10.0f);

  reports().clear();
  // A width of 1 is refused without failing the call, and a pair of zeros takes the override away
  // again.
  const std::int32_t bad[2] = {1, 480}, good[2] = {640, 480}, none[2] = {0, 0};
  EXPECT_EQ(Lx_Camera("default", Lt_RESOLUTIONOVERRIDE, bad, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "ERR_SCR_REZ ");
  EXPECT_EQ(c->resolution_x, 0);
  EXPECT_EQ(Lx_Camera("default", Lt_RESOLUTIONOVERRIDE, good, Lt_CMDEND), 0);
  EXPECT_EQ(c->resolution_x, 640);
  EXPECT_EQ(Lx_Camera("default", Lt_RESOLUTIONOVERRIDE, none, Lt_CMDEND), 0);
  EXPECT_EQ(c->resolution_y, 0);

  reports().clear();
  const float distance = 0, aspect = 0;
  // Zero is a failure for both options, unlike the resolution above, so each call returns 1.
  EXPECT_EQ(Lx_Camera("default", Lt_FOCALLENGTH, &distance, Lt_CMDEND), 1);
  EXPECT_EQ(Lx_Camera("default", Lt_FORMASPECTRATIO, &aspect, Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_BAD_DISTANCE ERR_FORM_AR_NZ ");

  // Sub-records made by a failing call for a new camera go with it.
  reports().clear();
  const float offset[2] = {1, 2};
  // The offset needs a drtparams record, which is made before the window fails; neither it nor the
  // camera may remain.
  EXPECT_EQ(Lx_Camera("fresh", Lt_SUBPIXELOFFSET, offset, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDEND), 1);
  EXPECT_EQ(camera("fresh"), nullptr);
  // And an existing camera keeps its own sub-records.
  ASSERT_EQ(Lx_Camera("default", Lt_SUBPIXELOFFSET, offset, Lt_CMDEND), 0);
  const float other[2] = {7, 8};
  EXPECT_EQ(Lx_Camera("default", Lt_SUBPIXELOFFSET, other, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDEND), 1);
  // The stored offset is still the 1 of the successful call, not the 7 of the failed one.
  EXPECT_EQ(c->drtparams->values[0], 1.0f);
}

TEST_F(Cameras, EyeVectorsThatMakeNoFrame) {
  // Eye and look-at point coincide, which leaves no viewing direction.
  const LdVector from{0, 0, 10}, at{0, 0, 10}, up{0, 0, 1};
  const float twist = 12;
  // On an existing camera: the stored vectors stay, the other values change.
  EXPECT_EQ(Lx_Camera("default", Lt_LOOKAT, &at, Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_TWIST, &twist,
                      Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "ERR_EYE2CLOSE2COE_2 ");
  const Camera_Type* d = camera("default");
  EXPECT_EQ(d->look_from.x, 10.0f);
  EXPECT_EQ(d->twist, 12.0f);
  // On a new camera: the default vectors.
  reports().clear();
  const LdVector along{0, 0, 10};
  // The camera looks along Z towards the default look-at point, the origin, and the up vector is
  // parallel to that. Both given vectors are dropped: y is 10, where the caller passed 0.
  EXPECT_EQ(Lx_Camera("cam", Lt_LOOKFROM, &along, Lt_CMDSEP, Lt_LOOKUP, &up, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "ERR_EYEUP2CLOSE2SV_2 ");
  EXPECT_EQ(camera("cam")->look_from.y, 10.0f);
  EXPECT_EQ(camera("cam")->up.z, 0.0f);
  // An up vector of zero length is refused on its own.
  reports().clear();
  const LdVector zero{0, 0, 0};
  // The length is checked before the frame, hence the different key, and the up vector along Y
  // stays.
  EXPECT_EQ(Lx_Camera("cam", Lt_LOOKUP, &zero, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "ERR_BAD_LOOKUP_VEC ");
  EXPECT_EQ(camera("cam")->up.y, 1.0f);
}

TEST_F(Cameras, AutoRecordKeysWhatMoved) {
  Lv_Scene_Animation_Seam.set_camera_key = record_key;
  keys_recorded.clear();
  curr_scene->anim_auto_record = 1;
  // This look-at point equals the stored one, so it moves nothing and should add no key.
  const LdVector from{1, 2, 3}, same_at{0, 0, 0};
  const float twist = 30;
  ASSERT_EQ(Lx_Camera("default", Lt_TWIST, &twist, Lt_CMDSEP, Lt_LOOKAT, &same_at, Lt_CMDSEP, Lt_LOOKFROM, &from,
                      Lt_CMDEND),
            0)
      << keys();
  // One key per channel that changed, with translation first although the twist comes first in the
  // call.
  const std::vector<std::pair<std::string, LdToken>> expected = {{"default", Lt_TRANSLATE}, {"default", Lt_ROLL}};
  EXPECT_EQ(keys_recorded, expected);
  keys_recorded.clear();
  curr_scene->anim_auto_record = 0;
  ASSERT_EQ(Lx_Camera("default", Lt_LOOKFROM, &same_at, Lt_CMDEND), 0);
  EXPECT_TRUE(keys_recorded.empty());
}

TEST_F(Cameras, Inquiry) {
  // The outputs start with values that differ from the expected ones, so a check passes only if
  // the inquiry has written them.
  LdToken attach = Lt_ON;
  const char* node = "x";
  float window[2] = {}, from[3] = {};
  std::int32_t active = -1;
  LdToken projection = nullptr, fit = nullptr, save = nullptr;
  ASSERT_EQ(Lx_Inquire_Camera("default", Lt_INVERT, Lt_ATTACH, &attach, &node, Lt_CMDSEP, Lt_WINDOW, window,
                              Lt_CMDSEP, Lt_LOOKFROM, from, Lt_CMDSEP, Lt_ACTIVE, &active, Lt_CMDSEP, Lt_PROJECTION,
                              &projection, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, &fit, Lt_CMDSEP, Lt_BDFSAVE, Lt_ENABLED,
                              &save, Lt_CMDEND),
            0)
      << keys();
  // Without an attachment the node name comes back as null and must not be read as a string.
  EXPECT_EQ(attach, Lt_DETACH);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(window[1], 10.0f);
  EXPECT_EQ(from[2], 10.0f);
  EXPECT_EQ(active, 1);
  EXPECT_EQ(projection, Lt_PERSPECTIVE);
  EXPECT_EQ(fit, Lt_TYPE3);
  EXPECT_EQ(save, Lt_ON);
  // An unknown camera makes the inquiry fail with a report.
  EXPECT_EQ(Lx_Inquire_Camera("none", Lt_ACTIVE, &active, Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_CAMERA_NOT_FOUND ");

  // The mirror plane moving with an instance.
  ASSERT_NE(make_instance("rig"), nullptr);
  const LdVector y{0, 0, 1};
  ASSERT_EQ(Lx_Camera("default", Lt_INVERT, Lt_ATTACH, Lt_INSTANCE, "rig", Lt_YPOINT, &y, Lt_CMDEND), 0) << keys();
  LdToken on = nullptr;
  float yp[3] = {};
  // Sub-options of Lt_INVERT follow one another without a separator. Nothing above enabled the
  // inversion explicitly, yet it is on: setting its plane did that.
  ASSERT_EQ(Lx_Inquire_Camera("default", Lt_INVERT, Lt_ATTACH, &attach, &node, Lt_ENABLED, &on, Lt_YPOINT, yp,
                              Lt_CMDEND),
            0);
  EXPECT_EQ(attach, Lt_INSTANCE);
  EXPECT_STREQ(node, "rig");
  EXPECT_EQ(on, Lt_ON);
  EXPECT_EQ(yp[2], 1.0f);
}

TEST_F(Cameras, CopiesOwnTheirSubRecords) {
  Camera_Type* d = camera("default");
  // The source needs a viewport first, or there would be no sub-record to copy.
  ASSERT_EQ(set_camera_viewport(d, 0, 0, 0.5f, 0.5f), 0);
  ASSERT_EQ(Lx_Copy(Lt_CAMERA, "default", "copy", Lt_CMDEND), 0) << keys();
  Camera_Type* c = camera("copy");
  ASSERT_NE(c->viewport, nullptr);
  EXPECT_NE(c->viewport, d->viewport);
  // A write through the copy shows whether the two cameras share the record; the source keeps 0.5.
  c->viewport->upper_right_x = 0.9f;
  EXPECT_EQ(d->viewport->upper_right_x, 0.5f);
  // The back pointer must be set anew for the copy, or it would lead to the node of the source.
  EXPECT_EQ(c->node, lookup_name(&curr_scene->cameras, "copy"));
  // A camera cannot be copied onto itself.
  EXPECT_EQ(Lx_Copy(Lt_CAMERA, "copy", "copy", Lt_CMDEND), 1);
  EXPECT_EQ(count("ERR_COPY_CAMERA"), 1);
}

}  // namespace
