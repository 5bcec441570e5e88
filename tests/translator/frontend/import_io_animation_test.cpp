// The Import I/O animation helpers as an importer uses them: the default
// channels of an instance, their controllers made on request, keys added
// through the controller command, constant channels optimised away, and the
// instance posed at a time by the settings command.
#include <gtest/gtest.h>

#include "import_io_test_support.h"
#include "toolkit/animation/anim_records.h"

namespace {

using namespace import_io_test;

// Runs the animation helpers against a live scene. A test makes an item, adds its default
// channels, asks for a record of controller pointers, and then keys those controllers directly.
// add_key and key_count go through the toolkit's own controller calls, so the counts show what the
// optimiser left. Order matters: the channels are added before the record is filled, and the keys
// before optimising.
class ImportIOAnimation : public Import_IO_Test {};

int key_count(void* controller) {
  // Starting count at -1 keeps an inquiry that writes nothing apart from a controller with zero
  // keys.
  LdInt found = 0, count = -1;
  Lx_Inquire_AnimController(&found, Lt_CTRLRID, controller, Lt_NUMKEYFRAMES, &count, Lt_CMDEND);
  return count;
}

void add_key(void* controller, LdInt time, float value) {
  LdInt found = 0;
  LX_AnimKeyframe_Node* key = nullptr;
  // A failed ASSERT returns from this helper alone, which is why it is void; the calling test
  // carries on.
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, controller, Lt_KEYFRAME, &key, Lt_TIME, &time, Lt_ADD, Lt_VALUE,
                              &value, Lt_CMDEND),
            0);
  ASSERT_EQ(found, 1);
}

TEST_F(ImportIOAnimation, AFakeImporterKeysAnInstanceThatIsPosedAtTime) {
  Import_IO_Initialize("moves.lws", nullptr);
  ASSERT_EQ(Lx_Add_Empty_Node(Lt_INSTANCE, "box", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_AddDefaultAnimationChannels(Lt_INSTANCE, "box", Lt_ALL, Lt_CMDEND), 0);
  Import_IO_Instance_Channels record;
  ASSERT_EQ(Import_IO_Get_DefaultAnimationChannelPtrs("box", &record), 1);
  // X, Y, Z translate and scale and the quaternion rotation; no Euler axes.
  for (int i : {0, 1, 2, 3, 4, 5, 9}) ASSERT_NE(record.controller[i], nullptr) << i;
  for (int i : {6, 7, 8}) EXPECT_EQ(record.channel[i], nullptr) << i;
  LdInt found = 0;
  LdToken type = nullptr;
  ASSERT_EQ(Lx_Inquire_AnimController(&found, Lt_CTRLRID, record.controller[0], Lt_TYPE, &type, Lt_CMDEND), 0);
  EXPECT_EQ(type, Lt_KFTCB);

  // Translation in x moves from 0 to 10, so both keys must survive. The three scale channels hold
  // 1 at both times and shrink to one key.
  add_key(record.controller[0], 0, 0.0f);
  add_key(record.controller[0], 4800, 10.0f);
  for (int axis = 3; axis < 6; ++axis) {
    add_key(record.controller[axis], 0, 1.0f);
    add_key(record.controller[axis], 4800, 1.0f);
  }
  Import_IO_OptimizeTransformationChannels("box");
  EXPECT_EQ(key_count(record.controller[0]), 2);
  for (int axis = 3; axis < 6; ++axis) EXPECT_EQ(key_count(record.controller[axis]), 1) << axis;

  // 2400 is halfway between the keys at 0 and 4800, so x should be 5, while the scale stays 1 from
  // its single remaining key.
  LdInt half = 2400;
  ASSERT_EQ(Lx_Animation(Lt_CURRTIME, &half, Lt_CMDSEP, Lt_EVALSCENE, Lt_CMDEND), 0);
  LdMatrix m{};
  ASSERT_EQ(Lx_Inquire_Instance("box", Lt_MATRIX, &m, Lt_CMDEND), 0);
  EXPECT_FLOAT_EQ(m.m[3][0], 5.0f);
  EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
  EXPECT_EQ(vx_reports::key_list(vx_reports::Join::blank_between, LX_INFO), "");
}

TEST_F(ImportIOAnimation, ACameraGetsItsChannelControllers) {
  Import_IO_Initialize("view.lws", nullptr);
  ASSERT_EQ(Lx_Camera("view", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_AddDefaultAnimationChannels(Lt_CAMERA, "view", Lt_ALL, Lt_CMDEND), 0);
  Import_IO_Camera_Channels record;
  ASSERT_EQ(Import_IO_Get_DefaultCameraAnimationChannelPtrs("view", &record), 1);
  for (void* c : record.controller) EXPECT_NE(c, nullptr);
  // Two equal keys make a constant channel, so one is enough.
  add_key(record.controller[7], 0, 45.0f);
  add_key(record.controller[7], 100, 45.0f);
  Import_IO_OptimizeCameraTransformationChannels("view");
  EXPECT_EQ(key_count(record.controller[7]), 1);
}

}  // namespace
