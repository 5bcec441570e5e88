// Channel trees: the default trees of instances and cameras, the client
// walk, rotation and position channels re-formed, redundant keys removed,
// all keys shifted or scaled, and the active-channel inquiry.
#include <string>
#include <vector>

#include "tests/toolkit/animation/anim_support.h"
#include "toolkit/animation/channel_trees.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"

namespace anim_test {
namespace {

// Fixture that records the toolkit's reports from the end of set-up on, so tests can check which
// errors were raised and how severe they were. Its helpers build an instance with the default
// channel tree and look into that tree.
class ChannelTrees : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    vx_reports::start_capture(vx_reports::capture);
  }
  Comm_Type* instance(const char* name) {
    Comm_Type* node = create_null_instance(name);
    EXPECT_EQ(Lx_AddDefaultAnimationChannels(Lt_INSTANCE, name, Lt_ALL, Lt_CMDEND), 0);
    return node;
  }
  // Returns the address of the chain head, not the head itself, because the functions that re-form
  // channels take it in that form.
  static Comm_Type** chain_of(Comm_Type* instance) { return &LX_Instance_Of(instance)->anim_channels; }
  // The search goes down into child channels, so an axis channel can be found from the top of the
  // tree. The result is null when no channel has the type.
  static Comm_Type* find(Comm_Type* chain, LdToken type) {
    Comm_Type* found = nullptr;
    LX_FindAnimChannel(&found, chain, type);
    return found;
  }
  // Lists one level only: the channel and its following siblings, without their children.
  static std::vector<std::string> names(Comm_Type* chain) {
    std::vector<std::string> out;
    for (Comm_Type* n = chain; n; n = LX_Channel_Of(n)->next) out.emplace_back(n->name);
    return out;
  }
};

// Counts the channel, its following siblings and everything below them. The default instance tree
// gives 10: the transform, its three children, and three axes each under position and scale, as
// the quaternion rotation has none.
int count_channels(Comm_Type* chain) {
  int n = 0;
  for (Comm_Type* c = chain; c; c = LX_Channel_Of(c)->next) n += 1 + count_channels(c->children);
  return n;
}

TEST_F(ChannelTrees, InstanceAndCameraGetTheirDefaultTreesOnce) {
  Comm_Type* node = create_null_instance("box");
  EXPECT_EQ(LX_Anim_AddDefaultInstanceAnimChannels(node), 10);
  // The return value is the number of channels added, so a second call on an instance that has its
  // tree adds nothing and gives 0.
  EXPECT_EQ(LX_Anim_AddDefaultInstanceAnimChannels(node), 0);
  Comm_Type* chain = *chain_of(node);
  EXPECT_EQ(count_channels(chain), 10);
  EXPECT_EQ(names(chain), std::vector<std::string>{"Transform"});
  EXPECT_EQ(LX_Channel_Of(chain)->opened, 1);
  EXPECT_EQ(LX_Channel_Of(chain)->parent, node);
  EXPECT_EQ(LX_Channel_Of(chain)->parent_kind, Lt_INSTANCE);
  EXPECT_EQ(names(chain->children),
            (std::vector<std::string>{"Position, XYZ", "Rotation, Quaternion", "Scale, XYZ"}));
  Comm_Type* position = chain->children;
  EXPECT_EQ(LX_Channel_Of(position)->opened, 0);
  EXPECT_EQ(LX_Channel_Of(position)->parent, chain);
  EXPECT_EQ(LX_Channel_Of(position)->parent_kind, Lt_ANIMCHAN);
  // Names are unique across the scene: the scale's X follows the position's.
  Comm_Type* scale_x = find(chain, Lt_XSCALE);
  ASSERT_NE(scale_x, nullptr);
  EXPECT_EQ(std::string(scale_x->name), "X#1");

  ASSERT_EQ(Lx_Camera("cam", Lt_CMDEND), 0);
  // A camera takes two lists divided by Lt_CMDSEP. It ends up with 11 channels, the same ten as an
  // instance and a field of view beside the transform.
  EXPECT_EQ(Lx_AddDefaultAnimationChannels(Lt_CAMERA, "cam", Lt_ALL, Lt_CMDSEP, Lt_ALL, Lt_CMDEND), 0);
  Comm_Type* camera_chain = LX_Lookup_Animation_Channel_Ptr(Lt_CAMERA, "cam");
  EXPECT_EQ(count_channels(camera_chain), 11);
  // The box already holds the name Transform, so the camera's transform gets a number.
  EXPECT_EQ(names(camera_chain), (std::vector<std::string>{"Transform#1", "Field-Of-View"}));
  EXPECT_EQ(vx_reports::key_list(vx_reports::Join::blank_between), "");
}

TEST_F(ChannelTrees, AddDefaultsRefusesBadKindsAndEntries) {
  instance("a");
  EXPECT_NE(Lx_AddDefaultAnimationChannels(Lt_OBJECT, "a", Lt_ALL, Lt_CMDEND), 0);
  EXPECT_EQ(vx_reports::severity_of("ERR_BAD_TOKEN"), LX_RECOVERABLE);
  LdInt five = 5;
  // Only a separator or the end token may follow Lt_ALL here, so the pointer to five is refused.
  EXPECT_NE(Lx_AddDefaultAnimationChannels(Lt_INSTANCE, "a", Lt_ALL, &five, Lt_CMDEND), 0);
  EXPECT_TRUE(vx_reports::reported("ERR_CMDSEP_EXPECTED"));
  // A missing owner gets nothing and is no error.
  EXPECT_EQ(Lx_AddDefaultAnimationChannels(Lt_INSTANCE, "nobody", Lt_ALL, Lt_CMDEND), 0);
  EXPECT_EQ(LX_Lookup_Animation_Channel_Ptr(Lt_INSTANCE, "nobody"), nullptr);
}

// Handed to the walk as client data. The callback notes each visit in it and answers with the
// action when it meets the channel named in act_on.
struct Walk_Record {
  std::vector<std::string> visited;
  std::string act_on;
  LdInt action = 0;
};

void walk_callback(LX_AnimChan_Walk_Info* info, LdInt* action) {
  auto* record = static_cast<Walk_Record*>(info->client_data1);
  // One blank for each level makes the depth visible in the expected lists.
  record->visited.push_back(std::string(info->level, ' ') + info->name);
  // The array is indexed by level, and its entry at the current level describes the channel being
  // visited.
  EXPECT_EQ(info->array[info->level].name, info->name);
  // For other channels the action is left as the walk set it, which lets the walk go on.
  if (record->act_on == info->name) *action = record->action;
}

TEST_F(ChannelTrees, WalkSkipsChildrenOnTwoAndStopsOnOne) {
  instance("a");
  // Action 2 still visits the channel itself but passes over its children, so 7 of the 10 channels
  // are seen.
  Walk_Record skip{{}, "Position, XYZ", 2};
  LdInt count = -1;
  EXPECT_EQ(Lx_AnimChan_Walk_Tree(&count, Lt_INSTANCE, "a", &skip, nullptr, walk_callback, nullptr), 0);
  EXPECT_EQ(skip.visited, (std::vector<std::string>{"Transform", " Position, XYZ", " Rotation, Quaternion",
                                                    " Scale, XYZ", "  X#1", "  Y#1", "  Z#1"}));
  EXPECT_EQ(count, 7);

  // Action 1 ends the walk, and the channel that asked for it is counted: the transform, the
  // position with its three axes, and the rotation make 6.
  Walk_Record stop{{}, "Rotation, Quaternion", 1};
  EXPECT_EQ(Lx_AnimChan_Walk_Tree(&count, Lt_INSTANCE, "a", &stop, nullptr, walk_callback, nullptr), 0);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(stop.visited.back(), " Rotation, Quaternion");

  // The argument after the callback must be the end token, so a pointer to anything else is an
  // error.
  LdInt junk = 1;
  EXPECT_NE(Lx_AnimChan_Walk_Tree(&count, Lt_INSTANCE, "a", &stop, nullptr, walk_callback, &junk), 0);
  EXPECT_TRUE(vx_reports::reported("ERR_CMDEND_EXPECTED2"));
}

// Writes the flags as five digits in the order own keys, keys in children, keys in followers, has
// a next sibling, has children.
void note_flags(LX_AnimChan_Walk_Info* info, LdInt*) {
  auto* out = static_cast<std::vector<std::string>*>(info->client_data1);
  out->push_back(std::string(info->name) + " " + std::to_string(info->has_keys) +
                 std::to_string(info->children_have_keys) + std::to_string(info->followers_have_keys) +
                 std::to_string(info->has_next) + std::to_string(info->has_children));
}

TEST_F(ChannelTrees, WalkTellsWhereKeysAre) {
  Comm_Type* a = instance("a");
  // The only key in the tree sits on the scale's Y, so each flag seen below can be traced to that
  // one channel.
  LX_Anim_Assign_Controller(find(*chain_of(a), Lt_YSCALE), make_controller(Lt_KFLINEAR, {{0, 1.0f}}));
  std::vector<std::string> seen;
  Lx_AnimChan_Walk_Tree(nullptr, Lt_INSTANCE, "a", &seen, nullptr, note_flags, nullptr);
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen[0], "Transform 01001");
  // Followers include what lies below later siblings: the position has no keys under it, but the
  // scale after it does.
  EXPECT_EQ(seen[1], "Position, XYZ 00111");  // followers: the scale's Y
  EXPECT_EQ(seen[5], "Rotation, Quaternion 00110");
  EXPECT_EQ(seen[6], "Scale, XYZ 01001");
  EXPECT_EQ(seen[7], "X#1 00110");
  // The digits 10010 mean that Y has a key itself and a sibling Z after it, but no keys there and
  // no children.
  EXPECT_EQ(seen[8], "Y#1 10010");
}

TEST_F(ChannelTrees, WalkDoesNotGoDeeperThanTwentyLevels) {
  Comm_Type* a = create_null_instance("deep");
  Comm_Type* parent = make_channel(chain_of(a), Lt_TRANSFORM, a, Lt_INSTANCE);
  // Builds a single line of 25 nested channels, so the number visited equals the depth reached.
  // The walk stops at its limit without an error, and it counts even without a callback.
  for (int i = 1; i < 25; ++i) parent = make_child(parent, Lt_TRANSFORM);
  LdInt count = 0;
  EXPECT_EQ(Lx_AnimChan_Walk_Tree(&count, Lt_INSTANCE, "deep", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(count, LX_ANIMCHAN_WALK_LEVELS);
}

TEST_F(ChannelTrees, RotationTurnsEulerAndBack) {
  Comm_Type* a = instance("a");
  // The scene's Euler order at the time of the change is what the new channel takes over.
  curr_scene->anim_euler_order = 4;
  ASSERT_EQ(Lx_Instance("a", Lt_REPLACECHANNELS, Lt_EULERROTATE, Lt_CMDEND), 0);
  Comm_Type* euler = find(*chain_of(a), Lt_EULERROTATE);
  ASSERT_NE(euler, nullptr);
  EXPECT_EQ(find(*chain_of(a), Lt_QUATROTATE), nullptr);
  EXPECT_EQ(std::string(euler->name), "Rotation, Euler");
  EXPECT_EQ(LX_Channel_Of(euler)->euler_order, 4);
  // The position and the scale already use X and X#1, so the rotation's axes are numbered from 2.
  EXPECT_EQ(names(euler->children), (std::vector<std::string>{"X#2", "Y#2", "Z#2"}));
  for (Comm_Type* c = euler->children; c; c = LX_Channel_Of(c)->next) {
    EXPECT_EQ(LX_Channel_Of(c)->controller, nullptr);
    EXPECT_EQ(LX_Channel_Of(c)->parent, euler);
  }
  EXPECT_EQ(LX_Channel_Of(find(*chain_of(a), Lt_YROTATE))->type, Lt_YROTATE);

  ASSERT_EQ(Lx_Instance("a", Lt_REPLACECHANNELS, Lt_QUATROTATE, Lt_CMDEND), 0);
  Comm_Type* quaternion = find(*chain_of(a), Lt_QUATROTATE);
  // The channel is re-formed in place: the node stays the same while its type, name and children
  // change, so pointers to it remain valid but those to its axis channels do not.
  ASSERT_EQ(quaternion, euler);
  EXPECT_EQ(quaternion->children, nullptr);
  // Made unique from the base name (the name cache has handed it out before).
  EXPECT_EQ(std::string(quaternion->name).rfind("Rotation, Quaternion", 0), 0u);
  EXPECT_EQ(find(*chain_of(a), Lt_XROTATE), nullptr);
  // The Euler form had three more channels, and all of them must be gone again.
  EXPECT_EQ(count_channels(*chain_of(a)), 10);
}

TEST_F(ChannelTrees, PositionTurnsIntoAPathAndBack) {
  Comm_Type* a = instance("a");
  curr_scene->anim_start = 100;
  curr_scene->anim_end = 900;
  // Without axis keys there is no path to key: the timing spans the scene.
  LX_AnimKeyframe_Node* last = lx_replace_xyz_with_path_channels(chain_of(a), Lt_TRANSLATEPATH, nullptr, nullptr, nullptr);
  ASSERT_NE(last, nullptr);
  Comm_Type* path = find(*chain_of(a), Lt_TRANSLATEPATH);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path->name), "Position, Path");
  EXPECT_EQ(find(*chain_of(a), Lt_XTRANSLATE), nullptr);
  ASSERT_NE(path->children, nullptr);
  EXPECT_EQ(std::string(path->children->name), "Percentage along path");
  EXPECT_EQ(LX_Channel_Of(path->children)->type, Lt_TIMINGPATH);
  LX_AnimController_Struct* timing = LX_GetAnimControllerPtrFromAnimChanNode(path->children);
  ASSERT_NE(timing, nullptr);
  EXPECT_EQ(timing->type, Lt_KFBEZIER);
  ASSERT_EQ(lx_anim_count_keyframes(timing->first_key), 2);
  EXPECT_EQ(timing->first_key->time, 100);
  EXPECT_EQ(timing->first_key->value[0], 0.0f);
  EXPECT_EQ(last->time, 900);
  EXPECT_EQ(last->value[0], 100.0f);
  EXPECT_EQ(last->in_tangent_type, Lt_SMOOTH);

  Comm_Type* path_controller = make_controller(Lt_KFLINEAR, {});
  LX_Anim_Assign_Controller(path, path_controller);
  // The new axis channels take their controller type from the path controller passed in. That is
  // why Z is linear below, although the timing channel was Bezier.
  lx_replace_path_with_xyz_channels(chain_of(a), Lt_TRANSLATE, LX_Controller_Of(path_controller));
  Comm_Type* xyz = find(*chain_of(a), Lt_TRANSLATE);
  // As with rotations, the same node serves both forms.
  ASSERT_EQ(xyz, path);
  EXPECT_EQ(std::string(xyz->name).rfind("Position, XYZ", 0), 0u);
  ASSERT_NE(find(*chain_of(a), Lt_ZTRANSLATE), nullptr);
  EXPECT_EQ(find(*chain_of(a), Lt_TIMINGPATH), nullptr);
  LX_AnimController_Struct* z = LX_GetAnimControllerPtrFromAnimChanNode(find(*chain_of(a), Lt_ZTRANSLATE));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->type, Lt_KFLINEAR);
}

TEST_F(ChannelTrees, OptimisingKeepsOneOfEqualKeys) {
  Comm_Type* a = instance("a");
  Comm_Type* chain = *chain_of(a);
  // X holds 5 throughout and needs one key only. Y goes 5, 6, 5, so no key equals its neighbour
  // and all three stay, even though the first and last agree.
  LX_Anim_Assign_Controller(find(chain, Lt_XTRANSLATE), make_controller(Lt_KFLINEAR, {{0, 5}, {10, 5}, {20, 5}}));
  LX_Anim_Assign_Controller(find(chain, Lt_YTRANSLATE), make_controller(Lt_KFLINEAR, {{0, 5}, {10, 6}, {20, 5}}));
  // The call is made on the position channel and works on the axis channels below it.
  EXPECT_EQ(LX_AnimOptimizeChannels(find(chain, Lt_TRANSLATE)), 0);
  EXPECT_EQ(lx_anim_count_keyframes(LX_GetKeyFramePtrFromAnimChanNode(find(chain, Lt_XTRANSLATE))), 1);
  EXPECT_EQ(lx_anim_count_keyframes(LX_GetKeyFramePtrFromAnimChanNode(find(chain, Lt_YTRANSLATE))), 3);
  // A single remaining key must still give its value at other times, here at 15.
  EXPECT_EQ(value_at(LX_Channel_Of(find(chain, Lt_XTRANSLATE))->controller, 15), 5.0f);
}

TEST_F(ChannelTrees, OptimisingARotationDropsInnerIdentityKeysOnly) {
  Comm_Type* a = instance("a");
  Comm_Type* rotation = find(*chain_of(a), Lt_QUATROTATE);
  Comm_Type* node = make_controller(Lt_KFLINEAR, {});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  // The keys at 0, 100 and 300 are identity quaternions and the one at 200 is a quarter turn about
  // Y.
  const float turns[4][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0.7071f, 0, 0.7071f}, {0, 0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    LX_AnimKeyframe_Node* k = LX_Alloc_AnimKeyframe_Node(c, i * 100, &c->first_key);
    k->value_kind = Lt_QUATVALUE;
    k->rotation = {turns[i][0], turns[i][1], turns[i][2], turns[i][3]};
    // The value was written as a quaternion, and this flag marks that form of the rotation as the
    // one present.
    k->rotation_forms = LX_KF_QUAT_SET;
  }
  LX_Anim_Assign_Controller(rotation, node);
  EXPECT_EQ(LX_AnimOptimizeChannels(rotation), 0);
  // Rotations are relative to the key before: an identity key adds nothing
  // and goes, except the first.
  ASSERT_EQ(lx_anim_count_keyframes(c->first_key), 2);
  EXPECT_EQ(c->first_key->time, 0);
  // The identity at 300 is removed although it is the last key, so only the keys at 0 and 200 are
  // left.
  EXPECT_EQ(c->first_key->next->time, 200);
}

TEST_F(ChannelTrees, GlobalDeltaScalesOrShifts) {
  Comm_Type* a = instance("a");
  Comm_Type* chain = *chain_of(a);
  const LdToken scales[3] = {Lt_XSCALE, Lt_YSCALE, Lt_ZSCALE};
  for (LdToken t : scales) LX_Anim_Assign_Controller(find(chain, t), make_controller(Lt_KFLINEAR, {{0, 1}, {10, 3}}));
  LX_Anim_Assign_Controller(find(chain, Lt_XTRANSLATE), make_controller(Lt_KFLINEAR, {{0, 1}, {10, 3}}));
  // Scale keys are multiplied: X goes from 1 and 3 to 2 and 6. A factor of 0 leaves the axis alone
  // and does not flatten it, so Z keeps its 3.
  EXPECT_EQ(LX_Anim_Apply_Global_Kf_Delta_Change(find(chain, Lt_SCALE), 2.0f, 2.0f, 0.0f), 0);
  // Position keys are shifted instead, so the second X key becomes 3 + 2 = 5.
  EXPECT_EQ(LX_Anim_Apply_Global_Kf_Delta_Change(find(chain, Lt_TRANSLATE), 2.0f, 2.0f, 2.0f), 0);
  const LX_AnimKeyframe_Node* x = LX_GetKeyFramePtrFromAnimChanNode(find(chain, Lt_XSCALE));
  EXPECT_EQ(x->value[0], 2.0f);
  EXPECT_EQ(x->next->value[0], 6.0f);
  EXPECT_EQ(LX_GetKeyFramePtrFromAnimChanNode(find(chain, Lt_ZSCALE))->next->value[0], 3.0f);
  EXPECT_EQ(LX_GetKeyFramePtrFromAnimChanNode(find(chain, Lt_XTRANSLATE))->next->value[0], 5.0f);
  // The rotation has no keys here, and the call still succeeds.
  EXPECT_EQ(LX_Anim_Apply_Global_Kf_Delta_Change(find(chain, Lt_QUATROTATE), 2.0f, 2.0f, 2.0f), 0);
}

TEST_F(ChannelTrees, UnhandledChannelTypesAreRecoverable) {
  Comm_Type* a = instance("a");
  // Both functions expect the parent channel, such as the position. A single axis is not a type
  // they handle, so each returns 1 and reports once.
  Comm_Type* x = find(*chain_of(a), Lt_XTRANSLATE);
  EXPECT_EQ(LX_AnimOptimizeChannels(x), 1);
  EXPECT_EQ(LX_Anim_Apply_Global_Kf_Delta_Change(x, 1, 1, 1), 1);
  EXPECT_EQ(vx_reports::count("ERR_ANIM_CHAN_TYPE_UNHANDLED"), 2);
  EXPECT_EQ(vx_reports::severity_of("ERR_ANIM_CHAN_TYPE_UNHANDLED"), LX_RECOVERABLE);
}

TEST_F(ChannelTrees, MoveHandsTheTreeToAnotherInstance) {
  Comm_Type* a = instance("a");
  Comm_Type* b = instance("b");
  Comm_Type* tree = *chain_of(a);
  EXPECT_EQ(LX_MoveAllAnimationChannels(a, b), 0);
  EXPECT_EQ(*chain_of(a), nullptr);
  // The tree is handed over and not copied, so the node is the same one. Its parent pointer has to
  // follow, or it would still name the old instance.
  EXPECT_EQ(*chain_of(b), tree);
  EXPECT_EQ(LX_Channel_Of(tree)->parent, b);
  EXPECT_EQ(count_channels(*chain_of(b)), 10);
}

TEST_F(ChannelTrees, ActiveChannelsCanLeaveNoiseOut) {
  Comm_Type* a = instance("a");
  Comm_Type* noise = make_controller(Lt_NOISE, {});
  LX_Anim_Assign_Controller(find(*chain_of(a), Lt_XSCALE), noise);
  // Starts at a value the inquiry does not give here, which shows that the first call really
  // writes its result.
  std::int16_t active = -1;
  // A third argument of 1 leaves noise controllers out, so the scale's noise does not make the
  // instance active. With 0 it does.
  EXPECT_EQ(Lx_NodeHasActiveChannels(Lt_INSTANCE, "a", 1, &active, nullptr), 0);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(Lx_NodeHasActiveChannels(Lt_INSTANCE, "a", 0, &active, nullptr), 0);
  EXPECT_EQ(active, 1);
  EXPECT_NE(Lx_NodeHasActiveChannels(Lt_GROUP, "a", 0, &active, nullptr), 0);
  // An owner kind that is refused also resets the result, which was 1 after the call before.
  EXPECT_EQ(active, 0);
}

}  // namespace
}  // namespace anim_test
