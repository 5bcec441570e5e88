// Recording keys from an instance's placement and a camera's view, and
// deleting them, through Lx_AnimSetKey and Lx_AnimDeleteKeys.
#include <cmath>

#include "tests/toolkit/animation/anim_support.h"
#include "toolkit/animation/key_setting.h"
#include "toolkit/animation/scene_eval.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"

namespace anim_test {
namespace {

using KeySetting = AnimTest;

// Looks up an instance's channel by type and returns the controller record attached to it. The
// lookup result starts as null, so an instance without such a channel gives null, and callers that
// dereference the result directly rely on the key having been set.
LX_AnimController_Struct* controller_of_type(Comm_Type* instance, LdToken type) {
  Comm_Type* found = nullptr;
  LX_FindAnimChannel(&found, LX_Instance_Of(instance)->anim_channels, type);
  return found ? LX_GetAnimControllerPtrFromAnimChanNode(found) : nullptr;
}

// A missing controller counts as 0 keys, so 0 does not tell a channel that was never made from one
// whose keys were deleted.
int keys_of(Comm_Type* instance, LdToken type) {
  LX_AnimController_Struct* c = controller_of_type(instance, type);
  return c ? lx_anim_count_keyframes(c->first_key) : 0;
}

// Sends one Lx_AnimSetKey call for a named item at a given time and returns the number of keys it
// reports. The default axis is the end token, which closes the list early and so asks for all
// axes; the end token written after it is then not reached.
int set_key(LdToken kind, const char* name, std::int32_t time, LdToken channel, LdToken axis = Lt_CMDEND) {
  // Starting from -1 shows up a call that succeeds without writing its count.
  LdInt count = -1;
  EXPECT_EQ(Lx_AnimSetKey(&count, kind, Lt_CMDSEP, Lt_NAME, name, Lt_CMDSEP, Lt_TIME, &time, Lt_CMDSEP, channel,
                          axis, Lt_CMDEND),
            0);
  return count;
}

TEST_F(KeySetting, StillInstanceThenMoved) {
  Comm_Type* box = create_null_instance("box");
  trans_matrix(box->matrix, 1.0f, 2.0f, 3.0f, 0);
  {
    Notifications first(LX_NOTIFY_CONTROLLER_KEYS);
    // 3 translation, 4 quaternion... each channel keyed at 0 and 4800.
    EXPECT_EQ(set_key(Lt_INSTANCE, "box", 4800, Lt_SETKEYSALL), 2 * 7);
    // Fourteen keys were made, but the listener hears of them once for the whole call.
    EXPECT_EQ(first.all().size(), 1u);
  }
  EXPECT_EQ(keys_of(box, Lt_XTRANSLATE), 2);
  // Rotation is a single channel of whole quaternions. With three translations and three scales
  // that makes seven channels, each with a key at 0 and one at 4800.
  EXPECT_EQ(keys_of(box, Lt_QUATROTATE), 2);
  EXPECT_EQ(keys_of(box, Lt_ZSCALE), 2);
  EXPECT_EQ(controller_of_type(box, Lt_YTRANSLATE)->first_key->value[0], 2.0f);

  // The move is added to the matrix already there, so x goes from 1 to 1 + 5 = 6.
  trans_matrix(box->matrix, 5.0f, 0.0f, 0.0f, 0);
  Notifications changed(LX_NOTIFY_KEYS_CHANGED);
  // The channels exist by now, so only the key at 4800 is written for each axis, with no further
  // one at 0: the count is 3, not 6.
  EXPECT_EQ(set_key(Lt_INSTANCE, "box", 4800, Lt_TRANSLATE), 3);
  ASSERT_EQ(changed.all().size(), 1u);
  EXPECT_EQ(changed.all()[0].second, "box");
  const LX_AnimKeyframe_Node* x = controller_of_type(box, Lt_XTRANSLATE)->first_key;
  // The key at 0 keeps the old position; the one at 4800 was overwritten in place.
  EXPECT_EQ(x->value[0], 1.0f);
  EXPECT_EQ(x->next->value[0], 6.0f);
  // value_at needs the controller's node, while controller_of_type returns the record inside it,
  // so the channel is looked up again here. This checks that evaluation sees the new value and not
  // only the stored key.
  EXPECT_NEAR(value_at(LX_Channel_Of([&] {
                Comm_Type* c = nullptr;
                LX_FindAnimChannel(&c, LX_Instance_Of(box)->anim_channels, Lt_XTRANSLATE);
                return c;
              }())->controller, 4800), 6.0f, 1e-6f);

  // A value-locked key is neither changed nor counted.
  controller_of_type(box, Lt_ZTRANSLATE)->first_key->next->flags |= LX_KF_VALUE_LOCKED;
  trans_matrix(box->matrix, 0.0f, 0.0f, 1.0f, 0);
  // All three axes are asked for, but the locked z is left out of the count. The matrix now holds
  // z = 3 + 1 = 4 while its key keeps 3.
  EXPECT_EQ(set_key(Lt_INSTANCE, "box", 4800, Lt_TRANSLATE), 2);
  EXPECT_EQ(controller_of_type(box, Lt_ZTRANSLATE)->first_key->next->value[0], 3.0f);
}

TEST_F(KeySetting, OneAxisPathFormAndMirror) {
  Comm_Type* box = create_null_instance("box");
  trans_matrix(box->matrix, 1.0f, 2.0f, 3.0f, 0);
  // The requested time is 0 itself, so no separate starting key is needed and one key is made
  // where a later time would give two.
  EXPECT_EQ(set_key(Lt_INSTANCE, "box", 0, Lt_TRANSLATE, Lt_YAXIS), 1);
  EXPECT_EQ(keys_of(box, Lt_XTRANSLATE), 0);
  EXPECT_EQ(keys_of(box, Lt_YTRANSLATE), 1);

  // Path form: one vector key on the path channel.
  curr_scene->anim_instance_key_translation = Lt_MOTIONPATH;
  Notifications rebuilt(LX_NOTIFY_CHANNELS_REBUILT);
  // The axis is still given as y, but a path key holds a whole vector, which is why z = 3 is
  // expected in it below. The exact count is left open.
  EXPECT_GE(set_key(Lt_INSTANCE, "box", 2400, Lt_TRANSLATE, Lt_YAXIS), 1);
  EXPECT_EQ(rebuilt.all().size(), 1u);
  const LX_AnimController_Struct* path = controller_of_type(box, Lt_TRANSLATEPATH);
  ASSERT_NE(path, nullptr);
  // The path may hold keys at other times as well, so the one at 2400 is searched for rather than
  // taken from the front.
  const LX_AnimKeyframe_Node* k = path->first_key;
  while (k && k->time != 2400) k = k->next;
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->value_kind, Lt_VECTORVALUE);
  EXPECT_EQ(k->value[2], 3.0f);

  Comm_Type* mirror = create_null_instance("mirror");
  scale_matrix(mirror->matrix, -2.0f, 3.0f, 4.0f, 0);
  set_key(Lt_INSTANCE, "mirror", 0, Lt_SCALE);
  // A mirrored matrix does not tell which axis was flipped, because a flip of x equals a flip of y
  // with a half turn about z. Only the product of the three scales is fixed: -2 * 3 * 4 = -24.
  float product = 1.0f;
  for (LdToken t : {Lt_XSCALE, Lt_YSCALE, Lt_ZSCALE}) product *= controller_of_type(mirror, t)->first_key->value[0];
  EXPECT_LT(product, 0.0f);
  EXPECT_NEAR(std::fabs(product), 24.0f, 1e-4f);
}

TEST_F(KeySetting, RecordedPoseEvaluatesBack) {
  for (LdToken rotation : {Lt_QUATROTATE, Lt_EULERROTATE}) {
    for (std::int32_t order : {0, 6, 10}) {
      curr_scene->anim_rotation_kind = rotation;
      curr_scene->anim_euler_order = order;
      // A fresh name for each round gives an instance without keys from the previous rotation kind
      // or order.
      Comm_Type* box = create_null_instance(unique(Lt_INSTANCE, "box").c_str());
      LdMatrix& m = *box->matrix;
      // Scale comes first, then rotation, then translation. An uneven scale applied after the
      // rotation would shear the box, and separate scale, rotation and translation keys could not
      // reproduce that.
      scale_matrix(&m, 1.5f, 2.0f, 0.5f, 0);
      rot_matrix(&m, LX_CODE_XAXIS, 30.0f, 0);
      rot_matrix(&m, LX_CODE_YAXIS, -50.0f, 0);
      rot_matrix(&m, LX_CODE_ZAXIS, 70.0f, 0);
      trans_matrix(&m, 4.0f, -1.0f, 2.0f, 0);
      // m refers to the instance's own matrix, so the expected pose is copied before anything else
      // touches it.
      const LdMatrix pose = m;
      set_key(Lt_INSTANCE, box->name, 0, Lt_SETKEYSALL);
      LdMatrix back;
      // Evaluation starts from the identity, so that what comes back is the recorded pose alone.
      make_identity(&back);
      LX_Anim_EvaluateInstanceCTM(0, box, &back);
      // Row 3 holds the translation and is compared too; the fourth column is the same constant in
      // such matrices and is skipped.
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(back.m[r][c], pose.m[r][c], 2e-5f) << (rotation == Lt_QUATROTATE ? "quaternion" : "euler")
                                                          << " order " << order << " [" << r << "][" << c << "]";
    }
  }
}

TEST_F(KeySetting, CameraKeysAndDeleting) {
  Camera_Type* camera = LX_Camera_Of(find_camera("default"));
  camera->window_width = 10.0f;
  camera->window_distance = 10.0f;
  EXPECT_EQ(set_key(Lt_CAMERA, "default", 0, Lt_FOV), 1);
  Comm_Type* fov = nullptr;
  LX_FindAnimChannel(&fov, camera->anim_channels, Lt_FOV);
  ASSERT_NE(fov, nullptr);
  // The angle covers the full window: 2 * atan((10 / 2) / 10) = 53.13 degrees.
  EXPECT_NEAR(LX_GetKeyFramePtrFromAnimChanNode(fov)->value[0], 53.130102f, 1e-4f);

  // The auto-record form: position keys at the current time on all axes.
  LdInt count = -1;
  EXPECT_EQ(Lx_AnimSetKey(nullptr, Lt_CAMERA, Lt_CMDSEP, Lt_NAME, "default", Lt_CMDSEP, Lt_TRANSLATE, Lt_CMDEND), 0);
  Comm_Type* x = nullptr;
  LX_FindAnimChannel(&x, camera->anim_channels, Lt_XTRANSLATE);
  ASSERT_NE(LX_GetKeyFramePtrFromAnimChanNode(x), nullptr);
  EXPECT_EQ(LX_GetKeyFramePtrFromAnimChanNode(x)->value[0], camera->look_from.x);
  EXPECT_EQ(set_key(Lt_CAMERA, "default", 0, Lt_ROLL), 1);

  // Deleting every key of every camera channel.
  Notifications emptied(LX_NOTIFY_CONTROLLER_KEYS);
  EXPECT_EQ(Lx_AnimDeleteKeys(&count, Lt_CAMERA, Lt_CMDSEP, Lt_NAME, "default", Lt_CMDSEP, Lt_ALLTIME, Lt_CMDSEP,
                              Lt_ALL, Lt_CMDEND),
            0);
  EXPECT_EQ(count, 5);  // fov, roll and the three position channels had controllers
  EXPECT_EQ(emptied.all().size(), 1u);
  // Only the keys are gone; the channel node found earlier is still there to be asked.
  EXPECT_EQ(LX_GetKeyFramePtrFromAnimChanNode(fov), nullptr);
}

TEST_F(KeySetting, DeletingRotationsAndTheItemsThatAreNotKeyed) {
  Comm_Type* box = create_null_instance("box");
  rot_matrix(box->matrix, LX_CODE_YAXIS, 40.0f, 0);
  trans_matrix(box->matrix, 1.0f, 0.0f, 0.0f, 0);
  set_key(Lt_INSTANCE, "box", 4800, Lt_SETKEYSALL);
  // A delete-locked key stays when one time is deleted.
  controller_of_type(box, Lt_XSCALE)->first_key->next->flags |= LX_KF_DELETE_LOCKED;
  std::int32_t time = 4800;
  LdInt count = -1;
  EXPECT_EQ(Lx_AnimDeleteKeys(&count, Lt_INSTANCE, Lt_CMDSEP, Lt_NAME, "box", Lt_CMDSEP, Lt_TIME, &time, Lt_CMDSEP,
                              Lt_SCALE, Lt_CMDEND),
            0);
  // Of the three scale keys at 4800 the locked x key stays, so two are deleted.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(keys_of(box, Lt_XSCALE), 2);
  EXPECT_EQ(Lx_AnimDeleteKeys(&count, Lt_INSTANCE, Lt_CMDSEP, Lt_NAME, "box", Lt_CMDSEP, Lt_ALLTIME, Lt_CMDSEP,
                              Lt_ROTATE, Lt_CMDEND),
            0);
  // The rotation channel had two keys, at 0 and 4800, yet the count is 1: deleting over all time
  // counts the channels emptied, not their keys.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(keys_of(box, Lt_QUATROTATE), 0);
  EXPECT_EQ(keys_of(box, Lt_XTRANSLATE), 2);

  // A light is looked up and answers 0; reserved and missing names do nothing.
  count = -1;
  EXPECT_EQ(Lx_AnimSetKey(&count, Lt_LIGHT, Lt_CMDSEP, Lt_NAME, "nothing", Lt_CMDSEP, Lt_SETKEYSALL, Lt_CMDEND), 0);
  EXPECT_EQ(count, 0);
  create_null_instance("LUMORA___hidden");
  // The call itself succeeds, as set_key also checks, but no keys are made and not even an empty
  // channel list is left on the instance.
  EXPECT_EQ(set_key(Lt_INSTANCE, "LUMORA___hidden", 0, Lt_SETKEYSALL), 0);
  EXPECT_EQ(LX_Instance_Of(lookup_name(&curr_scene->instances, "LUMORA___hidden"))->anim_channels, nullptr);

  // Collects the error reports from here on, so that the malformed token lists below can be
  // checked for their message as well as for their return value.
  rt_test::Capture reports;
  EXPECT_NE(Lx_AnimSetKey(&count, Lt_OBJECT, Lt_CMDSEP, Lt_NAME, "box", Lt_CMDEND), 0);
  EXPECT_TRUE(reports.count("ERR_BAD_TOKEN_LIST") >= 1);
  EXPECT_NE(Lx_AnimSetKey(&count, Lt_INSTANCE, Lt_CMDEND), 0);
  EXPECT_TRUE(reports.count("ERR_WRONG_TOKEN") >= 1);
  EXPECT_NE(Lx_AnimSetKey(&count, Lt_INSTANCE, Lt_CMDSEP, Lt_NAME, "box", Lt_CMDSEP, Lt_TRANSLATE, Lt_OBJECT,
                          Lt_CMDEND),
            0);
  EXPECT_EQ(Lx_AnimSetKey(&count, Lt_INSTANCE, Lt_CMDSEP, Lt_NAME, "box", Lt_CMDSEP, Lt_HIERARCHY, Lt_CMDEND), 1);
  EXPECT_TRUE(reports.count("ERR_BAD_TOKEN2") >= 1);
}

}  // namespace
}  // namespace anim_test
