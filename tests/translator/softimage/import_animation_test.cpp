// Cameras, lights and function curves of the Softimage import.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "dbdk/dk_camera.h"
#include "dbdk/dk_light.h"
#include "tests/translator/frontend/frontend_test_support.h"

#include "tests/translator/softimage/soft_test_support.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/arg_list.h"
#include "translator/softimage/import_animation.h"

namespace {

using namespace importer_test;
using namespace soft_test;

// Tests that take Softimage cameras, lights and curves through the import and then ask the scene,
// by name, what arrived. Most tests fill input structs by hand and pass them to `run`, the node
// curve test walks a model tree, and the last one starts from binary chunks. Curve tests find a
// channel's controller with `controller_of` and list its keys with `keys_of`. The load switches
// are globals and are set before the import runs. Inquiries come after the import has returned 0,
// because they read the scene it leaves behind.
class SoftAnimation : public Soft_Walk_Test {
 protected:
  // Runs `body` as an import does, so that what it makes is recorded.
  template <class F>
  int run(F body) {
    // The body is not given this path; it works on data the test has already built.
    const std::string path = (dir / "x.hrc").string();
    // The inner function returns 0 whatever the body did, so a non-zero result of `run` comes from
    // the import wrapper itself. Checks on the outcome therefore have to look at the scene or at
    // the messages.
    return Import_IO_Run_Import(path.c_str(), Import_IO_Standard_Message_Callback, [&] {
      body();
      return 0;
    });
  }
};

TEST_F(SoftAnimation, CameraWindowComesFromTheFieldOfView) {
  Soft_Camera_In c;
  // Only the position is set; the field of view stays at the struct's default, which is what the
  // window below is measured from.
  c.position[2] = 10;
  ASSERT_EQ(run([&] { soft_import_camera(c); }), 0) << all_messages();
  float window[2] = {};
  float focal = 0;
  ASSERT_EQ(Lx_Inquire_Camera("camera", Lt_WINDOW, window, Lt_CMDSEP, Lt_FOCALLENGTH, &focal, Lt_CMDEND), 0);
  // The window is 2 * tan(fov / 2) at focal length 1. A width of 0.7585 means a half angle with
  // tangent 0.379, so a default field of view of about 0.725 radians, or 41.5 degrees.
  EXPECT_NEAR(window[0], 0.7585f, 1e-4);
  EXPECT_NEAR(window[1], 0.7585f, 1e-4);
  EXPECT_EQ(focal, 1.0f);
}

TEST_F(SoftAnimation, LightsTakeTheirModelColourAndAngles) {
  std::vector<Soft_Light_In> lights(5);
  lights[4].name = "bulb", lights[4].has_name = true, lights[4].type = 1;
  lights[4].interest[0] = 3, lights[4].position[1] = 1;
  lights[0].name = "spot", lights[0].has_name = true, lights[0].type = 2, lights[0].position[1] = 5;
  // Cone and spread go in as radians, while cutoff and delta are read back in degrees. The 30 and
  // 5 degrees here come out as a cutoff of 20 and a delta of 5, so the cutoff is neither the cone
  // nor its half.
  lights[0].cone = 30 * std::numbers::pi_v<float> / 180, lights[0].spread = 5 * std::numbers::pi_v<float> / 180;
  // A component above 1 cannot stay in the colour. The largest one, 2, becomes the intensity and
  // the colour is divided by it, which leaves (1, 0.5, 0.25).
  lights[0].colour[0] = 2.0f, lights[0].colour[1] = 1.0f, lights[0].colour[2] = 0.5f;
  // A cone of pi radians is a half angle of 90 degrees, the edge case for the cutoff, which is
  // expected to stop just short at 89.9.
  lights[1].name = "wide", lights[1].has_name = true, lights[1].type = 2, lights[1].cone = std::numbers::pi_v<float>;
  lights[1].position[0] = 1;
  lights[2].name = "far", lights[2].has_name = true, lights[2].type = 3, lights[2].position[1] = 10;
  lights[3].name = "sun", lights[3].has_name = true, lights[3].type = 4, lights[3].position[0] = -3;
  lights[3].disabled = 1;
  // Set before the import because the test later looks for the message about the sun's type.
  soft_list_unsupported_entities = 1;
  ASSERT_EQ(run([&] { soft_import_lights(lights); }), 0) << all_messages();
  float cutoff = 0, delta = 0, intensity = 0;
  ASSERT_EQ(Lx_Inquire_Light("spot", Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_DELTA, &delta, Lt_CMDSEP, Lt_INTENSITY,
                             &intensity, Lt_CMDEND),
            0) << all_messages();
  EXPECT_NEAR(cutoff, 20.0f, 1e-4);
  EXPECT_NEAR(delta, 5.0f, 1e-4);
  EXPECT_NEAR(intensity, 2.0f, 1e-6);
  float colour[3] = {};
  ASSERT_EQ(Lx_Inquire_Light("spot", Lt_COLOR, colour, Lt_CMDEND), 0) << all_messages();
  EXPECT_NEAR(colour[1], 0.5f, 1e-6);
  EXPECT_NEAR(colour[2], 0.25f, 1e-6);
  ASSERT_EQ(Lx_Inquire_Light("wide", Lt_CUTOFF, &cutoff, Lt_CMDEND), 0);
  EXPECT_NEAR(cutoff, 89.9f, 1e-4);
  LdToken model = nullptr;
  LdVector direction{};
  ASSERT_EQ(Lx_Inquire_Light("far", Lt_MODEL, &model, Lt_CMDSEP, Lt_SHINEDIR, &direction, Lt_CMDEND), 0);
  EXPECT_EQ(model, Lt_DIRECTION);
  // The direction has unit length and points from the origin towards the light: a position of (0,
  // 10, 0) gives y = +1, not -1 and not 10.
  EXPECT_NEAR(direction.y, 1.0f, 1e-6);
  // A point light shines at its interest.
  LdVector at{};
  ASSERT_EQ(Lx_Inquire_Light("bulb", Lt_SHINEAT, &at, Lt_CMDEND), 0) << all_messages();
  EXPECT_EQ(at.x, 3.0f);
  // A sun is kept as a directional light, and said to be unsupported.
  ASSERT_EQ(Lx_Inquire_Light("sun", Lt_MODEL, &model, Lt_CMDEND), 0);
  EXPECT_EQ(model, Lt_DIRECTION);
  EXPECT_TRUE(messages_contain("'SUN' light source type not supported."));
  LdToken enabled = nullptr;
  ASSERT_EQ(Lx_Inquire_Light("sun", Lt_ENABLED, &enabled, Lt_CMDEND), 0);
  // The disabled flag is carried over as a light that exists but is switched off, so its model can
  // still be asked for above.
  EXPECT_EQ(enabled, Lt_OFF);
}

// The controller of one channel of an instance or camera, as it stands
// (the layer's channel lookup would make every controller TCB again).
void* controller_of(LdToken kind, const char* name, LdToken channel) {
  // Stays null when the inquiry finds no such channel. The return codes are not looked at; the
  // pointers alone tell the outcome.
  void* id = nullptr;
  // Any kind other than an instance is looked up as a camera.
  if (kind == Lt_INSTANCE)
    Lx_Inquire_Instance(name, Lt_ANIMCHAN, Lt_GETCHANNELID, channel, &id, Lt_CMDEND);
  else
    Lx_Inquire_Camera(name, Lt_ANIMCHAN, Lt_GETCHANNELID, channel, &id, Lt_CMDEND);
  void* controller = nullptr;
  LdInt found = 0;
  // Skipped without a channel id, so a null result means either no channel or a channel without a
  // controller. Callers that expect no keys must allow for both.
  if (id) Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, id, Lt_GETCTRLRID, &controller, Lt_CMDEND);
  return controller;
}

// The keys of the controller as (ticks, value).
std::vector<std::pair<std::int32_t, double>> keys_of(void* controller) {
  std::vector<std::pair<std::int32_t, double>> out;
  // The controller is dereferenced without a check, so a caller that may hold null has to test it
  // first.
  const LX_AnimController_Struct* c = LX_Controller_Of(static_cast<const Comm_Type*>(controller));
  // Only the first component of each value is kept, which suits channels that hold a single
  // number. The list order is the order of the keys.
  for (const LX_AnimKeyframe_Node* k = c->first_key; k; k = k->next) out.emplace_back(k->time, k->value[0]);
  return out;
}

TEST_F(SoftAnimation, NodeCurvesBecomeKeysOfItsChannels) {
  soft_load_object_animation = 1;
  tree = make_node("root", DK_MODEL_NULL);
  DK_Model* m = make_mesh("m");
  m->fcurves[8] = curve({{0.0f, 1.0f}, {1.5f, 3.0f}});                          // translation x
  m->fcurves[5] = curve({{0.0f, 0.0f}, {1.0f, 90.0f}});                         // rotation z, degrees
  // Two of the three keys have times that cannot become ticks: one is not a number, and 1e30
  // seconds is far beyond a 32-bit count. Only the key at 0.5 should be left.
  m->fcurves[9] = curve({{NAN, 1.0f}, {1e30f, 2.0f}, {0.5f, 4.0f}}, DK_FCV_CONSTANT);  // translation y
  // The two ends get different codes so that a mix-up between them shows: 1 before the first key
  // becomes a gradient, and 7 after the last, an out-of-range code, becomes a constant.
  m->fcurves[9]->preExtrapolation = 1;
  m->fcurves[9]->postExtrapolation = 7;
  // A single key of value 1 is enough to turn the instance's hidden flag on, as the last check
  // shows.
  m->fcurves[11] = curve({{0.0f, 1.0f}});  // hidden
  ASSERT_EQ(DK_modelCreateParentship(tree, m), 1);
  ASSERT_EQ(walk(), 0) << all_messages();
  void* tx = controller_of(Lt_INSTANCE, "m", Lt_XTRANSLATE);
  ASSERT_NE(tx, nullptr);
  const auto x = keys_of(tx);
  ASSERT_EQ(x.size(), 2u);
  // Times go from seconds to ticks at 4800 a second: 1.5 * 4800 = 7200.
  EXPECT_EQ(x[1].first, 7200);
  EXPECT_NEAR(x[1].second, 3.0, 1e-6);
  const auto rz = keys_of(controller_of(Lt_INSTANCE, "m", Lt_ZROTATE));
  ASSERT_EQ(rz.size(), 2u);
  // Rotation keys are converted from degrees to radians, so 90 arrives as pi / 2, while the
  // translation above keeps its 3.
  EXPECT_NEAR(rz[1].second, std::numbers::pi / 2, 1e-6);
  // NaN and huge times are dropped; a constant curve holds, extrapolation
  // past "cycle" holds.
  void* ty = controller_of(Lt_INSTANCE, "m", Lt_YTRANSLATE);
  ASSERT_NE(ty, nullptr);
  const auto* y = LX_Controller_Of(static_cast<const Comm_Type*>(ty));
  EXPECT_EQ(keys_of(ty).size(), 1u);
  EXPECT_EQ(y->type, Lt_KFCONSTANT) << LX_Token_Text(y->type) << all_messages();
  EXPECT_EQ(y->pre_extrapolation, Lt_GRADIENT);
  EXPECT_EQ(y->post_extrapolation, Lt_CONSTANT);
  LdToken hidden_flag = nullptr;
  ASSERT_EQ(Lx_Inquire_Instance("m", Lt_HIDDEN, Lt_ENABLED, &hidden_flag, Lt_CMDEND), 0);
  EXPECT_EQ(hidden_flag, Lt_ON);
}

TEST_F(SoftAnimation, TangentTypesFollowTheKeysAndPathKeysAreRefused) {
  Soft_Camera_In c;
  DK_Fcurve* roll = curve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}}, DK_FCV_SPLINE);
  // A key's interpolation governs the segment that leaves it. Making only the middle key linear
  // should change its outgoing tangent and the incoming tangent of the last key, and leave its own
  // incoming tangent to the spline key before it.
  roll->keys[1].interpolation = DK_FCV_LINEAR;
  DK_Fcurve* path = curve({{0.0f, 0.0f}, {1.0f, 1.0f}});
  // One marked key among two is enough to have the curve refused. The import still returns 0 and
  // goes on to the roll curve.
  path->keys[1].keyType = DK_KEY_KEYPATH;
  c.curves[6] = roll;
  c.curves[0] = path;
  soft_load_camera_animation = 1;
  ASSERT_EQ(run([&] { soft_import_camera(c); }), 0) << all_messages();
  EXPECT_TRUE(messages_contain("'Camera path' fcurve keyframe lists are currently not supported"));
  void* roll_controller = controller_of(Lt_CAMERA, "camera", Lt_ROLL);
  ASSERT_NE(roll_controller, nullptr);
  const auto* r = LX_Controller_Of(static_cast<const Comm_Type*>(roll_controller));
  ASSERT_NE(r, nullptr);
  // A curve that mixes spline and linear keys gets one Bezier controller, with the difference held
  // in the tangents of each key.
  EXPECT_EQ(r->type, Lt_KFBEZIER);
  const LX_AnimKeyframe_Node* k = r->first_key;
  ASSERT_NE(k, nullptr);
  ASSERT_NE(k->next, nullptr);
  ASSERT_NE(k->next->next, nullptr);
  EXPECT_EQ(k->in_tangent_type, Lt_SMOOTH);  // the toolkit's name for a spline tangent
  EXPECT_EQ(k->next->in_tangent_type, Lt_SMOOTH);
  EXPECT_EQ(k->next->out_tangent_type, Lt_LINEAR);
  EXPECT_EQ(k->next->next->in_tangent_type, Lt_LINEAR);
  void* px = controller_of(Lt_CAMERA, "camera", Lt_XTRANSLATE);
  // Either no controller or one without keys counts as refused.
  EXPECT_TRUE(!px || keys_of(px).empty());
  // The test made these curves itself and releases them only here, after the import that reads
  // them through `c`.
  DK_fcurveDispose(&roll);
  DK_fcurveDispose(&path);
}

TEST_F(SoftAnimation, RangeWidensAndARateOfZeroLeavesIt) {
  ASSERT_EQ(run([&] {
              // A known range has to be in place first, so that the import has something to widen.
              LdInt start = 0, end = 16000;
              Lx_Animation(Lt_STARTTIME, &start, Lt_CMDSEP, Lt_ENDTIME, &end, Lt_CMDEND);
              // Frames 0 to 300 at 30 a second last 10 seconds, and 10 * 4800 = 48000 ticks, past
              // the 16000 set above.
              soft_import_animation_range(0, 300, 30, 0);
            }),
            0);
  // Neither value is an expected answer, so an inquiry that wrote nothing would show.
  LdInt start = -1, end = -1;
  Lx_Inquire_Animation(Lt_STARTTIME, &start, Lt_CMDSEP, Lt_ENDTIME, &end, Lt_CMDEND);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 48000);
  // With a rate of 0 the frames cannot be turned into seconds. Both ends lie outside the present
  // range, so if either were used the start or the end would move.
  ASSERT_EQ(run([&] { soft_import_animation_range(-10, 1e9f, 0, 0); }), 0);
  Lx_Inquire_Animation(Lt_STARTTIME, &start, Lt_CMDSEP, Lt_ENDTIME, &end, Lt_CMDEND);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 48000);
}

// Element chunks written by dk_tool.py (tests/fixtures/softimage), read back
// by the kit's own chunk readers.
DK_Stream chunks_from_listing(const vx_test_support::Scratch_Dir& dir, const std::string& pieces) {
  // `pieces` is one or more JSON objects with commas between them, and is placed inside the array
  // as it stands.
  vx_test_support::Write_File(dir / "chunks.json", "{\"pieces\": [" + pieces + "]}");
  const auto made = vx_test_support::Run_Program(
      "/usr/bin/python3",
      {std::string(VX_FIXTURES_DIR) + "/softimage/dk_tool.py", "write", "chunks.json", "chunks.bin"}, dir.path);
  // These checks do not stop the function, since it has a stream to return. After a failure the
  // caller still receives `s`, and its own checked reads have to stop the test.
  EXPECT_EQ(made.status, 0) << made.err;
  DK_Stream s;
  EXPECT_TRUE(DK_streamLoad((dir / "chunks.bin").string().c_str(), &s));
  return s;
}

TEST_F(SoftAnimation, KitCameraAndLightsReadFromChunksReachTheScene) {
  const std::string long_name(70, 'x');  // past the 64 characters a name may have
  DK_Stream s = chunks_from_listing(
      dir,
      R"({"camera": {"position": [1, 2, 3], "interest": [4, 5, 6], "orientation": [7, 8, 9], "fov": 0.5}},)"
      R"({"light": {"name": "spot", "type": 2, "colour": [2, 1, 0.5], "position": [0, 5, 0],)"
      R"( "cone": 0.5235988, "spread": 0.08726646, "falloff_start": 40, "shadow_type": 3}},)"
      R"({"light": {"type": 3, "position": [0, 10, 0]}},)"
      R"({"light": {"name": ")" + long_name + R"(", "type": 1, "position": [1, 1, 1], "interest": [3, 0, 0]}})");
  DK_Camera camera;
  DK_cameraInitialize(&camera);
  // Chunks are read in the order they were listed, so the camera has to come before the lights.
  ASSERT_EQ(DK_cameraBinaryRead(&s, &camera), 1);
  DK_Light* first = nullptr;
  // `at` points to the link that the next light is to fill. Moving it to the `next` of the light
  // just read keeps the chain in file order, while `first` stays the head needed for conversion
  // and disposal.
  DK_Light** at = &first;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(DK_lightBinaryRead(&s, at), 1);
    ASSERT_NE(*at, nullptr);
    at = &(*at)->next;
  }
  // Curves of the explicit components go to their own channels (the chunk
  // carries none: a scene's animation brings them).
  camera.fcv[DK_CAM_POSY] = curve({{0.0f, 2.0f}, {1.0f, 4.0f}});
  camera.fcv[DK_CAM_INTZ] = curve({{0.0f, 6.0f}, {0.5f, 7.0f}, {1.0f, 8.0f}});
  camera.fcv[DK_CAM_FOV] = curve({{2.0f, 0.5f}});
  camera.fcv[DK_CAM_POS] = curve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 2.0f}, {3.0f, 3.0f}});  // path: not read
  soft_load_camera_animation = 1;
  const Soft_Camera_In c = soft_camera_from_dk(camera);
  const std::vector<Soft_Light_In> lights = soft_lights_from_dk(first);
  ASSERT_EQ(lights.size(), 3u);
  EXPECT_EQ(c.orientation[2], 9.0f);
  ASSERT_EQ(run([&] {
              soft_import_camera(c);
              soft_import_lights(lights);
            }),
            0)
      << all_messages();

  float window[2] = {};
  LdVector from{}, to{};
  ASSERT_EQ(Lx_Inquire_Camera("camera", Lt_WINDOW, window, Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &to,
                              Lt_CMDEND),
            0);
  // The chunk's 0.5 is the full angle in radians, so the window is 2 * tan(0.25), about 0.511.
  EXPECT_NEAR(window[0], 2 * std::tan(0.25), 1e-5);
  EXPECT_EQ(from.x, 1.0f);
  EXPECT_EQ(from.z, 3.0f);
  EXPECT_EQ(to.y, 5.0f);
  // The channels expected to have no keys matter as much as the others: they show that no curve,
  // the path included, spilled onto a neighbour.
  const std::pair<LdToken, std::size_t> channels[] = {{Lt_XTRANSLATE, 0}, {Lt_YTRANSLATE, 2}, {Lt_ZTRANSLATE, 0},
                                                      {Lt_XLOOKAT, 0},    {Lt_YLOOKAT, 0},    {Lt_ZLOOKAT, 3},
                                                      {Lt_ROLL, 0},       {Lt_FOV, 1}};
  for (const auto& [channel, count] : channels) {
    void* controller = controller_of(Lt_CAMERA, "camera", channel);
    EXPECT_EQ(controller ? keys_of(controller).size() : 0u, count) << LX_Token_Text(channel);
  }
  EXPECT_NEAR(keys_of(controller_of(Lt_CAMERA, "camera", Lt_ZLOOKAT))[1].second, 7.0, 1e-6);

  float cutoff = 0, delta = 0, intensity = 0, distance = 0;
  ASSERT_EQ(Lx_Inquire_Light("spot", Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_DELTA, &delta, Lt_CMDSEP, Lt_INTENSITY,
                             &intensity, Lt_CMDSEP, Lt_DISTANCE, &distance, Lt_CMDEND),
            0)
      << all_messages();
  // The chunk's 0.5235988 and 0.08726646 radians are 30 and 5 degrees, and give the same cutoff
  // and delta as the light filled in by hand.
  EXPECT_NEAR(cutoff, 20.0f, 1e-3);
  EXPECT_NEAR(delta, 5.0f, 1e-3);
  EXPECT_NEAR(intensity, 2.0f, 1e-6);
  // The falloff start becomes the light's distance unchanged.
  EXPECT_NEAR(distance, 40.0f, 1e-6);
  // The unnamed infinite light and the one whose name is refused are
  // "light" and its unique neighbour.
  LdToken model = nullptr;
  LdVector direction{};
  ASSERT_EQ(Lx_Inquire_Light("light", Lt_MODEL, &model, Lt_CMDSEP, Lt_SHINEDIR, &direction, Lt_CMDEND), 0)
      << all_messages();
  // The infinite light comes before the long-named one in the list, so it is the one that takes
  // the plain name "light".
  EXPECT_EQ(model, Lt_DIRECTION);
  EXPECT_NEAR(direction.y, 1.0f, 1e-6);
  EXPECT_EQ(lights[1].has_name, false);
  // Conversion keeps the full 70 characters; the name is turned down only later, when the light is
  // made in the scene.
  EXPECT_EQ(lights[2].name, long_name);
  // The inquiry has to fail here, as no light may exist under the refused name.
  EXPECT_NE(Lx_Inquire_Light(long_name.c_str(), Lt_MODEL, &model, Lt_CMDEND), 0);
  EXPECT_EQ(lights[0].shadow_type, 3);

  // The camera is a local variable, so only what it holds is released. This waits until after the
  // import because `c` was built from it.
  DK_cameraDisposeContents(&camera);
  DK_lightDispose(&first);
}

}  // namespace
