// The key-frame section the 3D Studio exporter writes, read back by lib3ds:
// node ids, flags and parents of a still scene, the frame count, the
// ambient node, keys taken from animation channels (frames, TCB values,
// rotation axes), long animations, the first-key-only option, the
// pivot dummy of an animated instance whose local axes turn, and tracks
// that cannot change, resampled.
#include <gtest/gtest.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>
#include <lib3ds/vector.h>

#include <cmath>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/frontend/frontend_test_support.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/key_resampling.h"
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
  // The keys as set; resampling has its own test.
  void SetUp() override {
    Exporter_Test::SetUp();
    curr_scene->export_resample = 0;
  }
  void TearDown() override {
    lx_anim_resample_steady_tracks = true;
    Exporter_Test::TearDown();
  }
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

// A track of one key, or of keys of one value under linear interpolation,
// is written as resampling and reducing every frame writes it: the first
// frame and the last three, each with the one value.
TEST_F(TdsKeyframeExport, TracksThatCannotChangeAreWrittenAsEveryFrameGivesThem) {
  curr_scene->export_resample = 1;
  define_object("tri", exporter_test::triangle());
  add_instance("still", "tri");
  key("still", Lt_XTRANSLATE, 160, 2.0f);
  rotation_key("still", 0, {{0, 1, 0}, 0.75});
  key("still", Lt_XSCALE, 0, 1.5f);
  add_instance("level", "tri");
  key("level", Lt_YTRANSLATE, 0, -1.0f);
  key("level", Lt_YTRANSLATE, 4800, -1.0f);
  key("level", Lt_YTRANSLATE, 9600, -1.0f);
  controller("level", Lt_YTRANSLATE)->type = Lt_KFLINEAR;
  lx_anim_resample_steady_tracks = false;
  ASSERT_EQ(export_3ds("every.3ds"), 0);
  lx_anim_resample_steady_tracks = true;
  ASSERT_EQ(export_3ds("steady.3ds"), 0);
  EXPECT_EQ(read("every.3ds"), read("steady.3ds"));

  Lib3ds_File f(file("steady.3ds"));
  ASSERT_NE(f.file, nullptr);
  for (const char* name : {"still", "level"}) {
    Lib3dsNode* node = f.node(name, LIB3DS_OBJECT_NODE);
    ASSERT_NE(node, nullptr) << name;
    std::string frames;
    for (const Lib3dsLin3Key* k = node->data.object.pos_track.keyL; k; k = k->next) {
      frames += std::to_string(k->tcb.frame) + " ";
      EXPECT_FLOAT_EQ(name[0] == 's' ? k->value[0] : k->value[2], name[0] == 's' ? 2.0f : -1.0f) << name;
    }
    EXPECT_EQ(frames, "0 98 99 100 ") << name;
  }
  Lib3dsNode* still = f.node("still", LIB3DS_OBJECT_NODE);
  EXPECT_EQ(key_count(still->data.object.rot_track.keyL), 4);
  ASSERT_NE(still->data.object.rot_track.keyL, nullptr);
  EXPECT_FLOAT_EQ(still->data.object.rot_track.keyL->angle, 0.75f);
  EXPECT_FLOAT_EQ(still->data.object.scl_track.keyL->value[0], 1.5f);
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

// A node as a reader names it: a mesh node by its name, a dummy by the
// instance it stands for.
std::string node_label(const Lib3dsNode* node) {
  if (!node) return "(none)";
  if (std::string(node->name) != "$$$DUMMY") return node->name;
  return std::string("dummy ") + node->data.object.instance;
}

// Every object node names its parent's node, in a chain of nulls each
// holding a mesh and the next null, and in a tree with a pivot node between
// an animated null and its child; a parent is written before its children.
TEST_F(TdsKeyframeExport, EveryNodeNamesItsParentsNode) {
  define_object("tri", exporter_test::triangle());
  auto null = [](const std::string& name, const std::string& parent) {
    ASSERT_NE(create_null_instance(name.c_str()), nullptr);
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, parent.c_str(), Lt_CMDEND), 0);
  };
  constexpr int kChain = 40;
  std::map<std::string, std::string> expected;
  for (int i = 0; i < kChain; ++i) {
    const std::string n = "n" + std::to_string(i), c = "c" + std::to_string(i);
    null(n, i ? "n" + std::to_string(i - 1) : "world");
    add_instance(c.c_str(), "tri", n.c_str());
    expected["dummy " + n] = i ? "dummy n" + std::to_string(i - 1) : "(none)";
    expected[c] = "dummy " + n;
  }
  null("root", "world");
  null("g", "root");
  null("spin", "root");
  for (const auto& [mesh, parent] : {std::pair{"a", "root"}, {"b", "root"}, {"g1", "g"}, {"spun", "spin"}})
    add_instance(mesh, "tri", parent);
  expected.insert({{"dummy root", "(none)"}, {"dummy g", "dummy root"}, {"a", "dummy root"}, {"b", "dummy root"},
                   {"g1", "dummy g"}, {"dummy spin", "dummy root"}, {"dummy Pivot", "dummy spin"},
                   {"spun", "dummy Pivot"}});
  // An animated null whose axes turn: a "Pivot" dummy below it holds the
  // inverse axes, and its children hang below that.
  key("spin", Lt_XTRANSLATE, 0, 0);
  key("spin", Lt_XTRANSLATE, 160, 1);
  LdAxes* axes = LX_Instance_Of(lookup_name(&curr_scene->instances, "spin"))->axes;
  ASSERT_NE(axes, nullptr);
  Lx_Matrix_Identity(&axes->axes);
  axes->axes.m[0][0] = 0, axes->axes.m[0][2] = -1, axes->axes.m[2][0] = 1, axes->axes.m[2][2] = 0;
  axes->axes_valid = 1;

  ASSERT_EQ(export_3ds("tree.3ds"), 0);
  Lib3ds_File f(file("tree.3ds"));
  ASSERT_NE(f.file, nullptr);
  // lib3ds hangs a node below the node of its parent id among those read
  // before it, and at the top when there is none.
  std::map<std::string, std::string> found;
  std::vector<Lib3dsNode*> pending;
  for (Lib3dsNode* node = f.file->nodes; node; node = node->next) pending.push_back(node);
  while (!pending.empty()) {
    Lib3dsNode* node = pending.back();
    pending.pop_back();
    for (Lib3dsNode* child = node->childs; child; child = child->next) pending.push_back(child);
    if (node->type != LIB3DS_OBJECT_NODE) continue;
    found[node_label(node)] = node_label(node->parent);
    if (node->parent) EXPECT_LT(node->parent->node_id, node->node_id) << node_label(node);
  }
  EXPECT_EQ(found, expected);
}

// lib3ds evaluates the written nodes at frame 0: each node's matrix must
// place points as the instance's world matrix does, in the file's axes.
void expect_places_like(Lib3dsNode* node, const LdMatrix& world, const char* what) {
  ASSERT_NE(node, nullptr) << what;
  const float points[3][3] = {{1, 0, 0}, {0, 2, 0}, {0.5f, -1, 3}};
  for (const auto& p : points) {
    float w[3];
    for (int j = 0; j < 3; ++j) w[j] = p[0] * world.m[0][j] + p[1] * world.m[1][j] + p[2] * world.m[2][j] + world.m[3][j];
    Lib3dsVector in{p[0], -p[2], p[1]}, out;
    lib3ds_vector_transform(out, node->matrix, in);
    EXPECT_NEAR(out[0], w[0], 1e-4) << what;
    EXPECT_NEAR(out[1], -w[2], 1e-4) << what;
    EXPECT_NEAR(out[2], w[1], 1e-4) << what;
  }
}

LdMatrix product(const LdMatrix& a, const LdMatrix& b) {
  LdMatrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// A still mesh stretched along turned axes: 3D Studio scales only along a
// node's own axes, so a "Scale Axis" dummy carries the transform and the
// mesh node turns back; the mesh lands where the scene has it, also below
// a moved group.
TEST_F(TdsKeyframeExport, StretchAlongTurnedAxesGetsAScaleAxisNode) {
  define_object("tri", exporter_test::triangle());
  ASSERT_NE(create_null_instance("holder"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "holder", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  add_instance("plain", "tri");
  add_instance("box", "tri", "holder");
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  LdMatrix turn, stretch, back, plain, holder;
  for (LdMatrix* m : {&turn, &stretch, &back, &holder}) Lx_Matrix_Identity(m);
  turn.m[0][0] = c, turn.m[0][1] = s, turn.m[1][0] = -s, turn.m[1][1] = c;
  back.m[0][0] = c, back.m[0][1] = -s, back.m[1][0] = s, back.m[1][1] = c;
  stretch.m[1][1] = 3;
  LdMatrix box = product(product(back, stretch), turn);
  box.m[3][0] = 2, box.m[3][1] = 3, box.m[3][2] = 4;
  plain = turn;
  plain.m[3][0] = -1;
  holder.m[3][0] = 1, holder.m[3][2] = -2;
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "plain", Lt_MATRIX, &plain, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "box", Lt_MATRIX, &box, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "holder", Lt_MATRIX, &holder, Lt_CMDEND), 0);
  ASSERT_EQ(export_3ds("axis.3ds"), 0);
  Lib3ds_File f(file("axis.3ds"));
  ASSERT_NE(f.file, nullptr);
  lib3ds_file_eval(f.file, 0);

  Lib3dsNode* plain_node = f.node("plain", LIB3DS_OBJECT_NODE);
  ASSERT_NE(plain_node, nullptr);
  EXPECT_EQ(plain_node->parent, nullptr);  // a plain turn needs no extra node
  expect_places_like(plain_node, plain, "plain");

  Lib3dsNode* box_node = f.node("box", LIB3DS_OBJECT_NODE);
  ASSERT_NE(box_node, nullptr);
  Lib3dsNode* axis = box_node->parent;
  ASSERT_NE(axis, nullptr);
  EXPECT_STREQ(axis->name, "$$$DUMMY");
  EXPECT_STREQ(axis->data.object.instance, "Scale Axis");
  EXPECT_EQ(axis->flags1, 0x0070);
  ASSERT_NE(axis->parent, nullptr);
  EXPECT_STREQ(axis->parent->data.object.instance, "holder");
  expect_places_like(box_node, product(box, holder), "box");

  // Without the hierarchy nodes hold identity tracks and no dummy is made.
  ASSERT_EQ(export_3ds("flat.3ds", {{"enable_hierarchy", 0}}), 0);
  Lib3ds_File flat(file("flat.3ds"));
  ASSERT_NE(flat.file, nullptr);
  EXPECT_EQ(flat.node("$$$DUMMY", LIB3DS_OBJECT_NODE), nullptr);
}

// With resampling on for translation, a position track holds a key a frame
// over the keys' span, thinned by key reduction; rotation and scale are
// left alone when their bits are clear.
TEST_F(TdsKeyframeExport, ResamplingOptionsResampleTheChosenTracks) {
  define_object("tri", exporter_test::triangle());
  add_instance("box", "tri");
  key("box", Lt_XTRANSLATE, 0, 0);
  key("box", Lt_XTRANSLATE, 1600, 10, 1.0f);
  key("box", Lt_XTRANSLATE, 3200, 0);
  key("box", Lt_YSCALE, 0, 1);
  key("box", Lt_YSCALE, 1600, 2);
  struct Case {
    std::int16_t enabled;
    std::int32_t mask;
    int position_keys_at_least, position_keys_at_most, scale_keys;
  };
  for (const Case& k : {Case{0, 0xffff, 3, 3, 2}, Case{1, 1, 4, 21, 2}}) {
    curr_scene->export_resample = k.enabled;
    curr_scene->export_channel_mask = k.mask;
    curr_scene->export_resample_mode = Lt_KEYLISTEXTENTS;
    ASSERT_EQ(export_3ds("resampled.3ds"), 0);
    Lib3ds_File f(file("resampled.3ds"));
    ASSERT_NE(f.file, nullptr);
    Lib3dsNode* node = f.node("box", LIB3DS_OBJECT_NODE);
    ASSERT_NE(node, nullptr);
    const Lib3dsLin3Key* p = node->data.object.pos_track.keyL;
    EXPECT_GE(key_count(p), k.position_keys_at_least) << k.enabled;
    EXPECT_LE(key_count(p), k.position_keys_at_most) << k.enabled;
    EXPECT_EQ(key_count(node->data.object.scl_track.keyL), k.scale_keys) << k.enabled;
    // Resampled or not, the keys follow the curve (10 at frame 10) within
    // key reduction's distance of 0.5.
    lib3ds_file_eval(f.file, 10);
    EXPECT_NEAR(node->matrix[3][0], 10.0f, 0.5f) << k.enabled;
  }
}

// --- the independent round trip -------------------------------------------------

void add_mesh(Lib3dsFile* f, const char* name, float x) {
  Lib3dsMesh* mesh = lib3ds_mesh_new(name);
  lib3ds_mesh_new_point_list(mesh, 3);
  const float points[3][3] = {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) mesh->pointL[i].pos[k] = points[i][k];
  lib3ds_mesh_new_face_list(mesh, 1);
  for (int k = 0; k < 3; ++k) mesh->faceL[0].points[k] = static_cast<Lib3dsWord>(k);
  mesh->faceL[0].flags = 7;
  lib3ds_matrix_identity(mesh->matrix);
  lib3ds_file_insert_mesh(f, mesh);
}

void add_position_keys(Lib3dsLin3Track* track, std::initializer_list<int> frames) {
  for (int frame : frames) {
    Lib3dsLin3Key* k = lib3ds_lin3_key_new();
    k->tcb.frame = frame;
    k->value[0] = frame * 0.5f;
    k->value[1] = 1.0f + frame;
    k->value[2] = 2.0f - frame;
    lib3ds_lin3_track_insert(track, k);
  }
}

Lib3dsNode* object_node(Lib3dsFile* f, const char* name, int id, int parent, const char* instance = "") {
  Lib3dsNode* node = lib3ds_node_new_object();
  std::snprintf(node->name, sizeof node->name, "%s", name);
  std::snprintf(node->data.object.instance, sizeof node->data.object.instance, "%s", instance);
  node->node_id = static_cast<Lib3dsWord>(id);
  node->parent_id = static_cast<Lib3dsWord>(parent);
  (void)f;
  return node;
}

const Lib3dsNode* find_instance(const Lib3dsNode* n, const char* instance) {
  for (; n; n = n->next) {
    if (n->type == LIB3DS_OBJECT_NODE && std::string(n->data.object.instance) == instance) return n;
    if (const Lib3dsNode* below = find_instance(n->childs, instance)) return below;
  }
  return nullptr;
}

std::vector<int> frames_of(const Lib3dsLin3Key* k) {
  std::vector<int> out;
  for (; k; k = k->next) out.push_back(k->tcb.frame);
  return out;
}
std::vector<int> frames_of(const Lib3dsQuatKey* k) {
  std::vector<int> out;
  for (; k; k = k->next) out.push_back(k->tcb.frame);
  return out;
}

// lib3ds writes an animated scene: a mesh node with position, rotation and
// scale keys and a child, a dummy, a camera and its target. vx reads it
// and writes it again; lib3ds finds the same hierarchy and the same key
// frames per track, and assimp counts the animation channels.
TEST(TdsKeyframeRoundTrip, Lib3dsAnimationSurvivesVx) {
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  {
    Lib3dsFile* f = lib3ds_file_new();
    f->frames = 40;
    f->segment_from = 0;
    f->segment_to = 40;
    add_mesh(f, "Box", 0);
    add_mesh(f, "Kid", 3);
    add_mesh(f, "Leg", 6);
    Lib3dsCamera* camera = lib3ds_camera_new("Cam");
    camera->position[1] = -10;
    camera->fov = 45;
    camera->near_range = 1;
    camera->far_range = 1000;
    lib3ds_file_insert_camera(f, camera);

    Lib3dsNode* box = object_node(f, "Box", 0, LIB3DS_NO_PARENT);
    add_position_keys(&box->data.object.pos_track, {0, 10, 20});
    for (int frame : {0, 20}) {
      Lib3dsQuatKey* k = lib3ds_quat_key_new();
      k->tcb.frame = frame;
      k->angle = frame ? 0.5f : 0.0f;
      k->axis[2] = 1;
      lib3ds_quat_track_insert(&box->data.object.rot_track, k);
    }
    for (int frame : {0, 10}) {
      Lib3dsLin3Key* k = lib3ds_lin3_key_new();
      k->tcb.frame = frame;
      for (int i = 0; i < 3; ++i) k->value[i] = 1.0f + frame * 0.1f * (i + 1);
      lib3ds_lin3_track_insert(&box->data.object.scl_track, k);
    }
    lib3ds_file_insert_node(f, box);
    Lib3dsNode* kid = object_node(f, "Kid", 1, 0);
    add_position_keys(&kid->data.object.pos_track, {0});
    lib3ds_file_insert_node(f, kid);
    Lib3dsNode* dummy = object_node(f, "$$$DUMMY", 2, LIB3DS_NO_PARENT, "Arm");
    add_position_keys(&dummy->data.object.pos_track, {0, 5});
    lib3ds_file_insert_node(f, dummy);
    // An empty instance is written only while it groups others.
    Lib3dsNode* leg = object_node(f, "Leg", 5, 2);
    add_position_keys(&leg->data.object.pos_track, {0});
    lib3ds_file_insert_node(f, leg);
    Lib3dsNode* cam = lib3ds_node_new_camera();
    std::snprintf(cam->name, sizeof cam->name, "Cam");
    cam->node_id = 3;
    cam->parent_id = LIB3DS_NO_PARENT;
    add_position_keys(&cam->data.camera.pos_track, {0, 30});
    lib3ds_file_insert_node(f, cam);
    Lib3dsNode* target = lib3ds_node_new_target();
    std::snprintf(target->name, sizeof target->name, "Cam");
    target->node_id = 4;
    target->parent_id = LIB3DS_NO_PARENT;
    add_position_keys(&target->data.target.pos_track, {0, 15});
    lib3ds_file_insert_node(f, target);
    ASSERT_TRUE(lib3ds_file_save(f, (dir / "anim.3ds").c_str()));
    lib3ds_file_free(f);
  }
  // Resampling (on by default) would put a key on many frames.
  const auto r = vx_test_support::Run_Vx({"-in-3ds-import-keyframe0-only", "=", "off", "-out-anim-resamplekeyframes",
                                          "=", "off", "-o=3ds", "-od=out", "anim.3ds"},
                                         dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  Lib3ds_File out((dir / "out/anim.3ds").string());
  ASSERT_NE(out.file, nullptr);

  // Box had a child: a dummy over Box and Kid carries Box's keys.
  Lib3dsNode* box = out.node("Box", LIB3DS_OBJECT_NODE);
  Lib3dsNode* kid = out.node("Kid", LIB3DS_OBJECT_NODE);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(kid, nullptr);
  ASSERT_NE(box->parent, nullptr);
  EXPECT_EQ(kid->parent, box->parent);
  const Lib3dsObjectData& holder = box->parent->data.object;
  EXPECT_STREQ(box->parent->name, "$$$DUMMY");
  EXPECT_EQ(frames_of(holder.pos_track.keyL), (std::vector<int>{0, 10, 20}));
  EXPECT_EQ(frames_of(holder.rot_track.keyL), (std::vector<int>{0, 20}));
  EXPECT_EQ(frames_of(holder.scl_track.keyL), (std::vector<int>{0, 10}));
  ASSERT_NE(holder.pos_track.keyL, nullptr);
  EXPECT_NEAR(holder.pos_track.keyL->next->value[0], 5.0f, 1e-5);
  EXPECT_NEAR(holder.pos_track.keyL->next->value[1], 11.0f, 1e-5);
  EXPECT_NEAR(holder.pos_track.keyL->next->value[2], -8.0f, 1e-5);
  ASSERT_NE(holder.rot_track.keyL, nullptr);
  ASSERT_NE(holder.rot_track.keyL->next, nullptr);
  EXPECT_NEAR(holder.rot_track.keyL->next->angle, 0.5f, 1e-5);
  EXPECT_NEAR(holder.rot_track.keyL->next->axis[2], 1.0f, 1e-5);

  // The dummy Arm keeps its two keys.
  const Lib3dsNode* arm = find_instance(out.file->nodes, "Arm");
  ASSERT_NE(arm, nullptr) << vx_test_support::Run_Program("/usr/bin/3dsdump", {"-n", "anim.3ds"}, dir.path).out
                          << vx_test_support::Run_Program("/usr/bin/3dsdump", {"-n", "out/anim.3ds"}, dir.path).out;
  EXPECT_EQ(frames_of(arm->data.object.pos_track.keyL), (std::vector<int>{0, 5}));
  Lib3dsNode* leg = out.node("Leg", LIB3DS_OBJECT_NODE);
  ASSERT_NE(leg, nullptr);
  EXPECT_EQ(leg->parent, arm);

  Lib3dsNode* cam = out.node("Cam", LIB3DS_CAMERA_NODE);
  Lib3dsNode* target = out.node("Cam", LIB3DS_TARGET_NODE);
  ASSERT_NE(cam, nullptr);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(frames_of(cam->data.camera.pos_track.keyL), (std::vector<int>{0, 30}));
  EXPECT_EQ(frames_of(target->data.target.pos_track.keyL), (std::vector<int>{0, 15}));

  // assimp finds as many animated nodes in our file as in lib3ds's.
  const auto info = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "out/anim.3ds"}, dir.path);
  const auto given = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "anim.3ds"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  ASSERT_EQ(given.status, 0) << given.err << given.out;
  EXPECT_EQ(exporter_test::listed_number(info.out, "Animations:"), 1) << info.out;
  EXPECT_EQ(exporter_test::listed_number(info.out, "Animation Channels:"),
            exporter_test::listed_number(given.out, "Animation Channels:"))
      << info.out << given.out;
}

// The front end reads only the first key of each track unless told not to.
TEST(TdsKeyframeRoundTrip, FirstKeyOnlyIsTheFrontEndsDefault) {
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  {
    Lib3dsFile* f = lib3ds_file_new();
    f->frames = 40;
    f->segment_to = 40;
    add_mesh(f, "Box", 0);
    Lib3dsNode* box = object_node(f, "Box", 0, LIB3DS_NO_PARENT);
    add_position_keys(&box->data.object.pos_track, {10, 20});
    lib3ds_file_insert_node(f, box);
    ASSERT_TRUE(lib3ds_file_save(f, (dir / "two.3ds").c_str()));
    lib3ds_file_free(f);
  }
  struct Case {
    std::vector<std::string> options;
    std::vector<int> frames;
  };
  for (const Case& c : {Case{{}, {10}}, Case{{"-in-3ds-import-keyframe0-only", "=", "off"}, {10, 20}}}) {
    std::vector<std::string> arguments = c.options;
    for (const char* a : {"-out-anim-resamplekeyframes", "=", "off", "-o=3ds", "-od=out", "two.3ds"})
      arguments.push_back(a);
    std::filesystem::remove_all(dir / "out");
    const auto r = vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    Lib3ds_File out((dir / "out/two.3ds").string());
    ASSERT_NE(out.file, nullptr);
    Lib3dsNode* box = out.node("Box", LIB3DS_OBJECT_NODE);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(frames_of(box->data.object.pos_track.keyL), c.frames) << c.options.size();
  }
}

}  // namespace
