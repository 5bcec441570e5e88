// The key-frame section the 3D Studio exporter writes, read back by lib3ds:
// node ids, flags and parents of a still scene, the frame count, the
// ambient node, keys taken from animation channels (frames, TCB values,
// rotation axes), long animations, the first-key-only option and the
// pivot dummy of an animated instance whose local axes turn.
#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/node.h>

#include <cmath>
#include <climits>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "translator/exporters/3ds/tds_export.h"

namespace {

using exporter_test::add_instance;
using exporter_test::define_object;

struct Lib3ds_File {
  Lib3dsFile* file;
  explicit Lib3ds_File(const std::string& path) : file(lib3ds_file_load(path.c_str())) {}
  ~Lib3ds_File() {
    if (file) lib3ds_file_free(file);
  }
  Lib3dsNode* node(const char* name, Lib3dsNodeTypes type) const { return lib3ds_file_node_by_name(file, name, type); }
};

int key_count(const Lib3dsLin3Key* k) {
  int n = 0;
  for (; k; k = k->next) ++n;
  return n;
}
int key_count(const Lib3dsQuatKey* k) {
  int n = 0;
  for (; k; k = k->next) ++n;
  return n;
}

class TdsKeyframeExport : public exporter_test::Exporter_Test {
 protected:
  int export_3ds(const std::string& name, const std::vector<exporter_test::Option>& options = {}) {
    return exporter_test::run_exporter(LX_Export_3D_Studio_File, file(name), options, nullptr);
  }
  // The controller of one channel of the instance's default tree.
  static LX_AnimController_Struct* controller(const char* instance, LdToken channel) {
    EXPECT_EQ(Lx_AddDefaultAnimationChannels(Lt_INSTANCE, instance, Lt_ALL, Lt_CMDEND), 0);
    void* id = nullptr;
    Lx_Inquire_Instance(instance, Lt_ANIMCHAN, Lt_GETCHANNELID, channel, &id, Lt_CMDEND);
    if (!id) return nullptr;
    LdInt found = 0;
    void* c = nullptr;
    Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, id, Lt_GETCTRLRID, &c, Lt_AUTOCREATE, Lt_KFTCB, Lt_CMDEND);
    return c ? LX_Controller_Of(static_cast<Comm_Type*>(c)) : nullptr;
  }
  static void key(const char* instance, LdToken channel, LdInt time, float value, float tension = 0, float bias = 0) {
    Comm_Type* node = nullptr;
    EXPECT_EQ(Lx_AddDefaultAnimationChannels(Lt_INSTANCE, instance, Lt_ALL, Lt_CMDEND), 0);
    void* id = nullptr;
    Lx_Inquire_Instance(instance, Lt_ANIMCHAN, Lt_GETCHANNELID, channel, &id, Lt_CMDEND);
    ASSERT_NE(id, nullptr);
    LdInt found = 0;
    void* c = nullptr;
    Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, id, Lt_GETCTRLRID, &c, Lt_AUTOCREATE, Lt_KFTCB, Lt_CMDEND);
    ASSERT_NE(c, nullptr);
    (void)node;
    void* made = nullptr;
    ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, c, Lt_KEYFRAME, &made, Lt_TIME, &time, Lt_ADD, Lt_VALUE, &value,
                                Lt_TCB, Lt_TENSION, &tension, Lt_TCB, Lt_BIAS, &bias, Lt_CMDEND),
              0);
  }
  static void rotation_key(const char* instance, LdInt time, LdAngleAxis aa) {
    LX_AnimController_Struct* unused = controller(instance, Lt_QUATROTATE);
    ASSERT_NE(unused, nullptr);
    void* id = nullptr;
    Lx_Inquire_Instance(instance, Lt_ANIMCHAN, Lt_GETCHANNELID, Lt_QUATROTATE, &id, Lt_CMDEND);
    LdInt found = 0;
    void* c = nullptr;
    Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, id, Lt_GETCTRLRID, &c, Lt_CMDEND);
    void* made = nullptr;
    ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, c, Lt_KEYFRAME, &made, Lt_TIME, &time, Lt_ADD,
                                Lt_ANGLEAXISVALUE, &aa, Lt_CMDEND),
              0);
  }
};

TEST_F(TdsKeyframeExport, StillSceneWritesOneNodePerMeshWithOneKeyTracks) {
  define_object("tri", exporter_test::triangle());
  add_instance("box", "tri");
  if (lookup_name(&curr_scene->lights, "defaultambient"))
    ASSERT_EQ(Lx_Remove(Lt_LIGHT, "defaultambient", Lt_CMDEND), 0);
  ASSERT_EQ(export_3ds("still.3ds"), 0);
  Lib3ds_File f(file("still.3ds"));
  ASSERT_NE(f.file, nullptr);
  EXPECT_EQ(f.file->frames, 101);  // 16160 ticks at 30 frames a second
  EXPECT_EQ(f.file->segment_to, 101);
  Lib3dsNode* box = f.node("box", LIB3DS_OBJECT_NODE);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->flags1, 0x4070);
  EXPECT_EQ(box->parent_id, 0xFFFF);
  EXPECT_EQ(box->parent, nullptr);
  EXPECT_EQ(key_count(box->data.object.pos_track.keyL), 1);
  EXPECT_EQ(key_count(box->data.object.rot_track.keyL), 1);
  EXPECT_EQ(key_count(box->data.object.scl_track.keyL), 1);
  EXPECT_FLOAT_EQ(box->data.object.morph_smooth, 24.0f);
  // No light named "defaultambient": the ambient node holds 0.3 grey.
  Lib3dsNode* ambient = f.node("$AMBIENT$", LIB3DS_AMBIENT_NODE);
  ASSERT_NE(ambient, nullptr);
  ASSERT_NE(ambient->data.ambient.col_track.keyL, nullptr);
  EXPECT_FLOAT_EQ(ambient->data.ambient.col_track.keyL->value[0], 0.3f);
}

TEST_F(TdsKeyframeExport, KeysComeFromTheChannelsAtWholeFrames) {
  define_object("tri", exporter_test::triangle());
  add_instance("box", "tri");
  key("box", Lt_XTRANSLATE, 0, 0, 0.5f, -0.2f);
  key("box", Lt_XTRANSLATE, 160, 1);
  key("box", Lt_XTRANSLATE, 320, 2);
  key("box", Lt_YTRANSLATE, 0, 5);
  rotation_key("box", 0, {{0, 1, 0}, 0.75});
  rotation_key("box", 320, {{0, 1, 0}, 0.25});
  ASSERT_EQ(export_3ds("keys.3ds"), 0);
  Lib3ds_File f(file("keys.3ds"));
  ASSERT_NE(f.file, nullptr);
  Lib3dsNode* box = f.node("box", LIB3DS_OBJECT_NODE);
  ASSERT_NE(box, nullptr);
  const Lib3dsLin3Key* k = box->data.object.pos_track.keyL;
  ASSERT_EQ(key_count(k), 3);
  EXPECT_EQ(k->tcb.frame, 0);
  EXPECT_EQ(k->tcb.flags, 0x5);
  EXPECT_FLOAT_EQ(k->tcb.tens, 0.5f);
  EXPECT_FLOAT_EQ(k->tcb.bias, -0.2f);
  EXPECT_FLOAT_EQ(k->value[0], 0.0f);
  EXPECT_FLOAT_EQ(k->value[2], 5.0f);  // toolkit y is the file's z
  EXPECT_EQ(k->next->tcb.frame, 1);
  EXPECT_EQ(k->next->next->tcb.frame, 2);
  EXPECT_FLOAT_EQ(k->next->next->value[0], 2.0f);
  const Lib3dsQuatKey* r = box->data.object.rot_track.keyL;
  ASSERT_EQ(key_count(r), 2);
  EXPECT_FLOAT_EQ(r->angle, 0.75f);
  EXPECT_NEAR(r->axis[0], 0, 1e-6);
  EXPECT_NEAR(r->axis[1], 0, 1e-6);
  EXPECT_NEAR(r->axis[2], -1, 1e-6);

  // Only the first key of each animated track.
  ASSERT_EQ(export_3ds("first.3ds", {{"enable_keyframe_data", 0}}), 0);
  Lib3ds_File first(file("first.3ds"));
  ASSERT_NE(first.file, nullptr);
  box = first.node("box", LIB3DS_OBJECT_NODE);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(key_count(box->data.object.pos_track.keyL), 1);
  EXPECT_EQ(key_count(box->data.object.rot_track.keyL), 1);
}

// Keys long after 208 seconds are real times: each list keeps its own end.
TEST_F(TdsKeyframeExport, AFiveMinuteAnimationKeepsBothKeys) {
  define_object("tri", exporter_test::triangle());
  add_instance("box", "tri");
  key("box", Lt_XTRANSLATE, 0, 0);
  key("box", Lt_XTRANSLATE, 300 * 4800, 10);
  ASSERT_EQ(export_3ds("long.3ds"), 0);
  Lib3ds_File f(file("long.3ds"));
  ASSERT_NE(f.file, nullptr);
  Lib3dsNode* box = f.node("box", LIB3DS_OBJECT_NODE);
  ASSERT_NE(box, nullptr);
  const Lib3dsLin3Key* k = box->data.object.pos_track.keyL;
  ASSERT_EQ(key_count(k), 2);
  EXPECT_EQ(k->next->tcb.frame, 9000);
}

TEST_F(TdsKeyframeExport, FrameNumbersSaturate) {
  curr_scene->anim_length = INT_MAX;
  curr_scene->anim_frame_rate = 100000;
  EXPECT_EQ(lx_3ds_animation_frames(), INT_MAX);
  curr_scene->anim_length = INT_MIN;
  EXPECT_EQ(lx_3ds_animation_frames(), INT_MIN);
}

TEST_F(TdsKeyframeExport, AnAnimatedInstanceWithTurnedAxesGetsAPivotDummy) {
  define_object("tri", exporter_test::triangle());
  add_instance("box", "tri");
  key("box", Lt_XTRANSLATE, 0, 0);
  key("box", Lt_XTRANSLATE, 160, 1);
  LdAxes* axes = LX_Instance_Of(lookup_name(&curr_scene->instances, "box"))->axes;
  ASSERT_NE(axes, nullptr);
  Lx_Matrix_Identity(&axes->axes);
  axes->axes.m[0][0] = 0, axes->axes.m[0][2] = -1, axes->axes.m[2][0] = 1, axes->axes.m[2][2] = 0;
  axes->axes_valid = 1;
  ASSERT_EQ(export_3ds("pivot.3ds"), 0);
  Lib3ds_File f(file("pivot.3ds"));
  ASSERT_NE(f.file, nullptr);
  Lib3dsNode* dummy = f.node("$$$DUMMY", LIB3DS_OBJECT_NODE);
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(key_count(dummy->data.object.pos_track.keyL), 2);
  Lib3dsNode* box = f.node("box", LIB3DS_OBJECT_NODE);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->parent, dummy);
  EXPECT_EQ(key_count(box->data.object.pos_track.keyL), 1);
}

}  // namespace
