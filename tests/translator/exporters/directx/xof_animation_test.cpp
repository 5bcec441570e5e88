// The DirectX exporter's animation: animation frames, key times in frames
// of the scene's rate, key counts written in place, rotation keys as
// quaternions (half turns at most between keys), scale and position keys,
// and assimp reading the AnimationSet in both forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/export/exporter_entries.h"
#include "translator/exporters/directx/xof_export.h"

namespace {

using exporter_test::add_instance;
using exporter_test::define_object;
using exporter_test::listed_number;
using exporter_test::Option;

// Matches one unbroken run of text, so the tabs, spaces and newlines in an expected part must
// agree exactly with what the exporter writes.
bool has_text(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One keyframe of a single-number channel. `time` is in scene ticks, which the tests below show as
// 160 to a frame: 4800 comes out as frame 30.
struct Key {
  std::int32_t time;
  float value;
};

// Each test starts from one triangle instance, "mover", gives it channels through keys() or
// turns(), then exports and matches the text. Channels add up within a test, so several calls for
// one instance describe one combined motion.
class XofAnimation : public exporter_test::Exporter_Test {
 protected:
  void SetUp() override {
    Exporter_Test::SetUp();
    curr_scene->export_resample = 0;
    define_object("tri", exporter_test::triangle());
    add_instance("mover", "tri");
  }
  // Builds an empty linear channel on an instance and returns its controller for the caller to
  // fill with keys. The instance must already be in the scene, because the node looked up is used
  // straight after the check.
  LX_AnimController_Struct* channel(const char* instance, LdToken type) {
    Comm_Type* node = lookup_name(&curr_scene->instances, instance);
    EXPECT_NE(node, nullptr);
    // The counter keeps channel and controller names distinct when one instance gets several
    // channels.
    const std::string name = "channel" + std::to_string(++channels_);
    Comm_Type* ch = LX_Alloc_AnimChannel_Node(name.c_str(), &LX_Instance_Of(node)->anim_channels);
    LX_Channel_Of(ch)->type = type;
    LX_Channel_Of(ch)->parent = node;
    // The parent pointer is a generic node, so its kind is recorded beside it.
    LX_Channel_Of(ch)->parent_kind = Lt_INSTANCE;
    Comm_Type* controller = LX_Alloc_AnimController_Node((name + "_keys").c_str());
    LX_AnimController_Struct* c = LX_Controller_Of(controller);
    c->type = Lt_KFLINEAR;
    c->pre_extrapolation = c->post_extrapolation = Lt_CONSTANT;
    LX_Anim_Assign_Controller(ch, controller);
    return c;
  }
  void keys(const char* instance, LdToken type, const std::vector<Key>& list) {
    LX_AnimController_Struct* c = channel(instance, type);
    for (const Key& k : list) {
      // The key goes into the list headed by the controller's own first_key, so a new controller
      // needs no other set-up.
      LX_AnimKeyframe_Node* key = LX_Alloc_AnimKeyframe_Node(c, k.time, &c->first_key);
      key->value_kind = Lt_VALUE;
      key->value[0] = k.value;
    }
  }
  // Rotation keys about z, each turning `degrees` from the one before.
  void turns(const char* instance, const std::vector<std::pair<std::int32_t, double>>& list) {
    LX_AnimController_Struct* c = channel(instance, Lt_QUATROTATE);
    for (const auto& [time, degrees] : list) {
      LX_AnimKeyframe_Node* key = LX_Alloc_AnimKeyframe_Node(c, time, &c->first_key);
      key->value_kind = Lt_ANGLEAXISVALUE;
      key->axis = {0.0f, 0.0f, 1.0f};
      // Degrees become radians without being reduced to one turn, so 450 stays a turn and a
      // quarter (about 7.854).
      key->angle = degrees * 3.14159265358979323846 / 180.0;
      // Marks axis and angle as the rotation form that has been filled in.
      key->rotation_forms = LX_KF_ANGLEAXIS_SET;
    }
  }
  std::string export_text(const std::vector<Option>& options = {}) {
    // Calls the exporter's entry directly. Every call writes the same anim.x, so a test may export
    // repeatedly with other options. EXPECT is used because ASSERT cannot return from a function
    // that yields a value.
    EXPECT_EQ(exporter_test::run_exporter(LX_Export_DirectX_File, file("anim.x"), options), 0);
    return read("anim.x");
  }
  int channels_ = 0;
};

TEST_F(XofAnimation, AnimatedInstancesGetAnAnimationFrameAndAnAnimation) {
  // Only x is keyed, yet each position key below carries three numbers, with y and z at zero. Keys
  // are parted by ";;," and the last one ends in ";;;".
  keys("mover", Lt_XTRANSLATE, {{0, 0.0f}, {4800, 1.0f}});
  const std::string x = export_text();
  EXPECT_TRUE(has_text(x, "\ntemplate AnimationSet {\n <3D82AB50-62DA-11cf-AB39-0020AF71E433>\n [Animation]\n}\n"));
  EXPECT_TRUE(has_text(x, "concatenation of each keyframe's scale/rotate/translate values.\n"
                          "Frame Anim_MatrixFrame_mover {\n\tFrameTransformMatrix {\n\t\t1.000000, 0.0, 0.0, 0.0, \n"))
      << x;
  EXPECT_TRUE(has_text(x, "} // End of Mesh\n} // End of frame for animation matrix transform\n"));
  // The animation frame replaces the instance's ordinary frame; the export without animation data
  // below shows the reverse.
  EXPECT_FALSE(has_text(x, "Frame Frame_mover"));
  EXPECT_TRUE(has_text(x, "\nAnimationSet AnimationSet0 {\n\t// Original object 'mover'\n\tAnimation Animation0 {\n"
                          "\t\t{Anim_MatrixFrame_mover}\n\t\tAnimationKey {\n\t\t\t2;  // Position\n"
                          "\t\t\t2;" + std::string(11, ' ') + "\n\t\t\t0;3;0.000000,0.000000,0.000000;;,\n"
                          "\t\t\t30;3;1.000000,0.000000,0.000000;;;\n\t\t}\n"
                          "\t\t// Param1 = Repeat(0)/NoRepeat(1), param2 = Spline(0)/Linear(1) \n"
                          "\t\tAnimationOptions { 0; 0; }\n\t}\n}\n"))
      << x.substr(x.find("AnimationSet AnimationSet0"));
  // Without animation data the instance keeps its own frame.
  const std::string still = export_text({{"output_animation_data", 0}});
  EXPECT_TRUE(has_text(still, "\nFrame Frame_mover {\n"));
  EXPECT_FALSE(has_text(still, "AnimationSet"));
}

TEST_F(XofAnimation, KeyTimesAreFramesOfTheScenesRate) {
  keys("mover", Lt_XTRANSLATE, {{4800, 1.0f}, {1200000, 2.0f}});
  // At 160 ticks to a frame, 1200000 / 160 gives 7500.
  EXPECT_TRUE(has_text(export_text(), "\t\t\t30;3;1.000000,0.000000,0.000000;;,\n"
                                      "\t\t\t7500;3;2.000000,0.000000,0.000000;;;\n"));
  EXPECT_TRUE(has_text(export_text({{"time_scale_factor", 2}}), "\t\t\t60;3;1.000000,"));
  // A factor of zero acts as one instead of collapsing all keys onto frame 0.
  EXPECT_TRUE(has_text(export_text({{"time_scale_factor", 0}}), "\t\t\t30;3;1.000000,"));
  curr_scene->anim_start = -960;
  // Times count from the scene's start: (4800 + 960) / 160 = 36.
  EXPECT_TRUE(has_text(export_text(), "\t\t\t36;3;1.000000,"));
}

TEST_F(XofAnimation, AStartBeforeZeroMovesToFrameZero) {
  curr_scene->anim_start = -960;
  keys("mover", Lt_YTRANSLATE, {{-960, 4.0f}, {0, 5.0f}});
  const std::string x = export_text();
  // The key at -960 lands on frame 0, and the one at 0 on 960 / 160 = 6.
  EXPECT_TRUE(has_text(x, "\t\t\t0;3;0.000000,4.000000,0.000000;;,\n\t\t\t6;3;0.000000,5.000000,0.000000;;;\n")) << x;
}

TEST_F(XofAnimation, TheKeyCountIsWrittenOverItsRoom) {
  std::vector<Key> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back({i * 160, static_cast<float>(i)});
  keys("mover", Lt_ZTRANSLATE, twelve);
  const std::string x = export_text();
  // Count, semicolon and padding fill 13 characters whatever the count: "12;" takes 10 spaces
  // where "2;" takes 11. The keys after it therefore stay in place when the count is filled in.
  EXPECT_TRUE(has_text(x, "\t\t\t2;  // Position\n\t\t\t12;" + std::string(10, ' ') + "\n\t\t\t0;3;")) << x;
}

TEST_F(XofAnimation, MissingScaleAxesKeepTheirRestValue) {
  keys("mover", Lt_YSCALE, {{0, 2.0f}});
  const std::string x = export_text();
  // The unkeyed x and z scales are 1, not 0, which would flatten the mesh.
  EXPECT_TRUE(has_text(x, "\t\t\t1;  // Scale\n\t\t\t1;" + std::string(11, ' ') + "\n\t\t\t0;3;1.000000,2.000000,1.000000;;;\n")) << x;
}

// The path channel suppresses position keys even though an x channel exists too. The scale channel
// shows that the rest of the animation is still written.
TEST_F(XofAnimation, APathChannelWritesNoPositionKeys) {
  keys("mover", Lt_XTRANSLATE, {{0, 1.0f}});
  keys("mover", Lt_TRANSLATEPATH, {{0, 1.0f}});
  keys("mover", Lt_XSCALE, {{0, 3.0f}});
  const std::string x = export_text();
  EXPECT_TRUE(has_text(x, "// Scale\n"));
  EXPECT_FALSE(has_text(x, "// Position\n"));
}

TEST_F(XofAnimation, RotationKeysTurnAtMostHalfATurn) {
  turns("mover", {{0, 0.0}, {4800, 450.0}});
  const std::string x = export_text();
  const std::string set = x.substr(x.find("AnimationSet AnimationSet0"));
  // The turn of 450 degrees is split into four steps of 112.5, giving five keys with the first.
  EXPECT_TRUE(has_text(set, "\t\t\t0;  // Rotation\n\t\t\t5;" + std::string(11, ' ') + "\n\t\t\t0;4;1.0,0.0,0.0,0.0;;,\n")) << set;
  // Keys at a quarter of the interval each.
  for (const char* frame : {"\t\t\t7;4;", "\t\t\t15;4;", "\t\t\t22;4;", "\t\t\t30;4;"})
    EXPECT_TRUE(has_text(set, frame)) << frame << "\n" << set;
  EXPECT_TRUE(has_text(set, ",\t// Axis = (0, 0, ")) << set;
  // A separator placed after the comment would be part of it and lost to a reader.
  EXPECT_TRUE(has_text(set, ";\t// Axis = (0, 0, ")) << "the last key's terminator, before its comment";
}

TEST_F(XofAnimation, APartialEulerSetBecomesQuaternionKeys) {
  curr_scene->anim_end = 4800;
  // Only one of the three Euler axes is keyed, with a quarter turn in radians.
  keys("mover", Lt_ZROTATE, {{0, 0.0f}, {4800, 1.5707964f}});
  const std::string x = export_text();
  EXPECT_TRUE(has_text(x, "\t\t\t0;  // Rotation\n")) << x;
  EXPECT_TRUE(has_text(x, "\t\t\t30;4;")) << x;
}

TEST_F(XofAnimation, AssimpReadsTheAnimationInBothForms) {
  keys("mover", Lt_XTRANSLATE, {{0, 0.0f}, {4800, 1.0f}, {9600, 3.0f}});
  // A turn of 90 degrees needs no keys in between, so the rotation count stays at two.
  turns("mover", {{0, 0.0}, {9600, 90.0}});
  // Binary comes second, so the anim.x left for the byte checks below is the binary one.
  for (std::intptr_t binary : {0, 1}) {
    ASSERT_EQ(exporter_test::run_exporter(LX_Export_DirectX_File, file("anim.x"), {{"binary_output", binary}}), 0);
    auto info = exporter_test::run_tool("/usr/bin/assimp", {"info", "anim.x"}, dir.path);
    ASSERT_EQ(info.status, 0) << info.err << info.out;
    EXPECT_EQ(listed_number(info.out, "Animations:"), 1) << binary << info.out;
    // Position and rotation share one assimp channel, as both drive the same frame.
    EXPECT_EQ(listed_number(info.out, "Animation Channels:"), 1) << binary << info.out;
  }
  // The binary key count is patched after the keys.
  const std::string x = read("anim.x");
  // The length is given because the text holds zero bytes that would otherwise end it. The literal
  // is split before "AnimationKey" because its A would be read as another digit of the hex escape.
  const std::string head("\x01\x00\x0c\x00\x00\x00" "AnimationKey" "\x0a\x00\x06\x00\x02\x00\x00\x00", 26);
  const std::size_t at = x.find(head);
  ASSERT_NE(at, std::string::npos);
  // Rotation (type 0): 2 keys; position (type 2): 3 keys.
  EXPECT_EQ(x.substr(at + head.size(), 8), std::string("\x00\x00\x00\x00\x02\x00\x00\x00", 8));
  // Starting one past the first match finds the next key block, so this also checks that rotation
  // is written before position.
  const std::size_t position = x.find(head, at + 1);
  ASSERT_NE(position, std::string::npos);
  EXPECT_EQ(x.substr(position + head.size(), 8), std::string("\x02\x00\x00\x00\x03\x00\x00\x00", 8));
}

}  // namespace
