// Channels and controllers: creation with their defaults, chains, name
// clashes, sharing a controller by reference count, deletion of single
// channels and whole trees, and the questions asked about channel trees.
#include <cstdint>

#include "tests/toolkit/animation/anim_support.h"
#include "toolkit/runtime/animation_services.h"

namespace anim_test {
namespace {

using ChannelRecords = AnimTest;

// Follows the next links from head and checks at each node that previous names the node just
// visited, so a comparison of the returned order also covers the back links. The head must have no
// previous, and a null head gives an empty list.
std::vector<Comm_Type*> chain_order(Comm_Type* head) {
  std::vector<Comm_Type*> out;
  Comm_Type* last = nullptr;
  for (Comm_Type* n = head; n; n = LX_Channel_Of(n)->next) {
    EXPECT_EQ(LX_Channel_Of(n)->previous, last);
    out.push_back(n);
    last = n;
  }
  return out;
}

TEST_F(ChannelRecords, NewChannelsAndControllersTakeTheirDefaults) {
  // The scene's settings are changed before anything is allocated, so the values found below must
  // have been taken from the scene at creation: Euler order 7 for the channel, Lt_LOOP before and
  // Lt_PINGPONG after for the controller.
  curr_scene->anim_euler_order = 7;
  curr_scene->anim_extrapolate_before = Lt_LOOP;
  curr_scene->anim_extrapolate_after = Lt_PINGPONG;
  Comm_Type* chain = nullptr;
  Comm_Type* node = LX_Alloc_AnimChannel_Node("Transform", &chain);
  ASSERT_NE(node, nullptr);
  const LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
  EXPECT_EQ(ch->type, Lt_NONE);
  EXPECT_EQ(ch->opened, 0);
  EXPECT_EQ(ch->euler_order, 7);
  EXPECT_EQ(ch->inherit_transform, 1);
  EXPECT_EQ(ch->controller, nullptr);
  EXPECT_EQ(node->matrix, nullptr);
  EXPECT_EQ(find_anim_channel("Transform"), node);

  Comm_Type* cnode = LX_Alloc_AnimController_Node("ctrl");
  ASSERT_NE(cnode, nullptr);
  const LX_AnimController_Struct* c = LX_Controller_Of(cnode);
  // A controller starts with one reference although no channel names it yet. The first assignment
  // takes that reference over instead of adding to it.
  EXPECT_EQ(c->references, 1);
  EXPECT_EQ(c->type, Lt_NONE);
  EXPECT_EQ(c->pre_extrapolation, Lt_LOOP);
  EXPECT_EQ(c->post_extrapolation, Lt_PINGPONG);
  EXPECT_EQ(c->fractal, 1);
  EXPECT_FLOAT_EQ(c->intensity, 50.0f);
  EXPECT_EQ(c->first_key, nullptr);
  EXPECT_EQ(c->tail_valid, 0);
  EXPECT_EQ(find_anim_controller("ctrl"), cnode);
  LX_Delete_AnimChannel_Nodes(&chain);
  LX_Delete_AnimController_Node(cnode);
}

TEST_F(ChannelRecords, ChainsAppendAtTheTailAndCloseOverDeletedChannels) {
  Comm_Type* chain = nullptr;
  Comm_Type* a = make_channel(&chain, Lt_XTRANSLATE);
  EXPECT_EQ(chain, a);
  EXPECT_EQ(LX_Channel_Of(a)->previous, nullptr);
  Comm_Type* b = make_channel(&chain, Lt_YTRANSLATE);
  Comm_Type* c = make_channel(&chain, Lt_ZTRANSLATE);
  EXPECT_EQ(chain_order(chain), (std::vector<Comm_Type*>{a, b, c}));

  // The three deletions cover the middle, the head and the last remaining channel. Removing b must
  // join a and c in both directions.
  LX_Delete_Single_AnimChannel_Node(b, &chain);
  EXPECT_EQ(chain_order(chain), (std::vector<Comm_Type*>{a, c}));
  // Deleting the head has to move the caller's chain pointer on to c, which is why the address of
  // chain is passed.
  LX_Delete_Single_AnimChannel_Node(a, &chain);
  EXPECT_EQ(chain_order(chain), (std::vector<Comm_Type*>{c}));
  // The scene keeps its own list of channels besides the chain. With a and b gone, c must be the
  // head of both.
  EXPECT_EQ(curr_scene->anim_channels.head, c);
  LX_Delete_Single_AnimChannel_Node(c, &chain);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(curr_scene->anim_channels.head, nullptr);
}

TEST_F(ChannelRecords, TakenNamesAreRefused) {
  rt_test::Capture capture;
  Comm_Type* chain = nullptr;
  Comm_Type* first = LX_Alloc_AnimChannel_Node("X", &chain);
  EXPECT_EQ(LX_Alloc_AnimChannel_Node("X", &chain), nullptr);
  // A refused allocation returns null and must leave the chain as it was, with the first channel
  // alone in it.
  EXPECT_EQ(chain_order(chain), (std::vector<Comm_Type*>{first}));
  Comm_Type* ctrl = LX_Alloc_AnimController_Node("c");
  EXPECT_EQ(LX_Alloc_AnimController_Node("c"), nullptr);
  // This check is fatal because the lines below index the first two captured messages.
  ASSERT_EQ(capture.count("ERR_EXISTS_GENERIC"), 2);
  EXPECT_NE(capture.all()[0].text.find("Animation channel"), std::string::npos);
  EXPECT_NE(capture.all()[1].text.find("Animation controller"), std::string::npos);
  EXPECT_EQ(capture.all()[0].type, LX_RECOVERABLE);
  LX_Delete_AnimChannel_Nodes(&chain);
  LX_Delete_AnimController_Node(ctrl);
}

// A controller counts each channel that names it, so releasing it from both
// of two channels frees it exactly once (the sanitizer sees a second free).
TEST_F(ChannelRecords, ASharedControllerCountsEachChannelAndIsFreedOnce) {
  Comm_Type* chain = nullptr;
  Comm_Type* a = make_channel(&chain, Lt_XTRANSLATE);
  Comm_Type* b = make_channel(&chain, Lt_YTRANSLATE);
  Comm_Type* ctrl = make_controller(Lt_KFLINEAR, {{0, 1.0f}, {4800, 2.0f}}, "shared");
  // The count goes 1, 1, 2: the creation reference passes to channel a, and only the second
  // channel, b, adds one.
  LX_Anim_Assign_Controller(a, ctrl);
  EXPECT_EQ(LX_Controller_Of(ctrl)->references, 1);
  LX_Anim_Assign_Controller(b, ctrl);
  EXPECT_EQ(LX_Controller_Of(ctrl)->references, 2);
  EXPECT_EQ(LX_GetAnimControllerPtrFromAnimChanNode(a), LX_GetAnimControllerPtrFromAnimChanNode(b));

  Notifications deleted(LX_NOTIFY_NODE_DELETED);
  LX_Delete_Single_AnimChannel_Node(a, &chain);
  // Fatal on failure, since the next lines read the controller, which would be gone if the first
  // release had freed it.
  ASSERT_TRUE(LX_Anim_Is_Controller_Node(ctrl));
  EXPECT_EQ(LX_Controller_Of(ctrl)->references, 1);
  // Time 2400 is halfway between the keys at 0 and 4800, so the linear value is 1.0 + 0.5 * (2.0 -
  // 1.0) = 1.5. The keys have survived the first release.
  EXPECT_FLOAT_EQ(value_at(ctrl, 2400), 1.5f);
  LX_Delete_Single_AnimChannel_Node(b, &chain);
  EXPECT_FALSE(LX_Anim_Is_Controller_Node(ctrl));
  EXPECT_EQ(lookup_name(&curr_scene->anim_controllers, "shared"), nullptr);
  // One notice per channel and one per release of the controller.
  ASSERT_EQ(deleted.all().size(), 4u);
  // Each deletion announces the channel before its controller, so the controller's notices stand
  // at indices 1 and 3. The first comes although the controller lives on with one reference.
  EXPECT_EQ(deleted.all()[0].first, Lt_ANIMCHAN);
  EXPECT_EQ(deleted.all()[1], std::make_pair(Lt_ANIMCTRLR, std::string("shared")));
  EXPECT_EQ(deleted.all()[3], std::make_pair(Lt_ANIMCTRLR, std::string("shared")));
}

TEST_F(ChannelRecords, ReassigningAControllerReleasesTheOldOne) {
  Comm_Type* chain = nullptr;
  Comm_Type* a = make_channel(&chain, Lt_ROLL);
  Comm_Type* first = make_controller(Lt_KFLINEAR, {{0, 1.0f}}, "first");
  Comm_Type* second = make_controller(Lt_KFLINEAR, {{0, 2.0f}}, "second");
  LX_Anim_Assign_Controller(a, first);
  // Assigning the controller a channel already holds must leave the count at 1. Dropping the old
  // reference first would take it to 0 and free the controller about to be assigned.
  LX_Anim_Assign_Controller(a, first);
  EXPECT_EQ(LX_Controller_Of(first)->references, 1);
  LX_Anim_Assign_Controller(a, second);
  EXPECT_FALSE(LX_Anim_Is_Controller_Node(first));
  EXPECT_EQ(LX_Channel_Of(a)->controller, second);
  // Assigning null detaches the controller and releases it. The channel held the only reference,
  // so the controller is freed.
  LX_Anim_Assign_Controller(a, nullptr);
  EXPECT_FALSE(LX_Anim_Is_Controller_Node(second));
  LX_Delete_AnimChannel_Nodes(&chain);
}

// Builds seven channels on three levels and four controllers, with one child that has no
// controller, then deletes them all through the chain's head. The scene's two lists show whether
// anything was left behind.
TEST_F(ChannelRecords, DeletingATreeTakesEveryDescendantAndItsControllers) {
  Comm_Type* chain = nullptr;
  Comm_Type* transform = make_channel(&chain, Lt_TRANSFORM);
  Comm_Type* translate = make_child(transform, Lt_TRANSLATE);
  for (LdToken t : {Lt_XTRANSLATE, Lt_YTRANSLATE, Lt_ZTRANSLATE})
    LX_Anim_Assign_Controller(make_child(translate, t), make_controller(Lt_KFBEZIER, {{0, 1.0f}, {10, 2.0f}}));
  make_child(transform, Lt_QUATROTATE);
  Comm_Type* fov = make_channel(&chain, Lt_FOV);
  LX_Anim_Assign_Controller(fov, make_controller(Lt_NOISE, {}));

  LX_Delete_AnimChannel_Nodes(&chain);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(curr_scene->anim_channels.head, nullptr);
  EXPECT_EQ(curr_scene->anim_controllers.head, nullptr);
}

// A channel deleted alone leaves its children in the scene's list; they no
// longer point at it.
TEST_F(ChannelRecords, ChildrenOfADeletedChannelLoseTheirParent) {
  Comm_Type* chain = nullptr;
  Comm_Type* scale = make_channel(&chain, Lt_SCALE);
  Comm_Type* x = make_child(scale, Lt_XSCALE);
  Comm_Type* y = make_child(scale, Lt_YSCALE);
  // Scale is the only channel of the chain, so the chain becomes empty. Its children belong to
  // scale's own child list and must not be moved up into the chain.
  LX_Delete_Single_AnimChannel_Node(scale, &chain);
  EXPECT_EQ(chain, nullptr);
  for (Comm_Type* child : {x, y}) {
    EXPECT_TRUE(LX_Anim_Is_Channel_Node(child));
    EXPECT_EQ(LX_Channel_Of(child)->parent, nullptr);
    EXPECT_EQ(LX_Channel_Of(child)->parent_kind, nullptr);
  }
  // A child deleted later still leaves its sibling chain whole.
  LX_Delete_Single_AnimChannel_Node(x, nullptr);
  EXPECT_EQ(LX_Channel_Of(y)->previous, nullptr);
}

TEST_F(ChannelRecords, KeyPointersAndComponentCounts) {
  Comm_Type* chain = nullptr;
  Comm_Type* channel = make_channel(&chain, Lt_XTRANSLATE);
  EXPECT_EQ(LX_GetAnimControllerPtrFromAnimChanNode(nullptr), nullptr);
  EXPECT_EQ(LX_GetAnimControllerPtrFromAnimChanNode(channel), nullptr);
  EXPECT_EQ(LX_GetKeyFramePtrFromAnimChanNode(channel), nullptr);
  Comm_Type* ctrl = make_controller(Lt_KFLINEAR, {{0, 1.0f}, {100, 2.0f}});
  LX_Anim_Assign_Controller(channel, ctrl);
  LX_AnimController_Struct* c = LX_Controller_Of(ctrl);
  EXPECT_EQ(LX_GetKeyFramePtrFromAnimChanNode(channel), c->first_key);
  // Only the type is switched; the keys stay attached. The null result therefore follows from the
  // type, and the type is set back before the tail checks below.
  c->type = Lt_NOISE;
  EXPECT_EQ(LX_GetKeyFramePtrFromAnimChanNode(channel), nullptr);
  c->type = Lt_KFLINEAR;

  LX_AnimKeyframe_Node key{};
  // A zeroed key has no value kind set and counts as having one component, the same as Lt_VALUE.
  EXPECT_EQ(LX_KeyframeGetNumValueComponents(&key), 1);
  for (auto [kind, n] : {std::pair{Lt_VALUE, 1}, {Lt_VECTORVALUE, 3}, {Lt_QUATVALUE, 4}, {Lt_ANGLEAXISVALUE, 4}}) {
    key.value_kind = kind;
    EXPECT_EQ(LX_KeyframeGetNumValueComponents(&key), n) << kind;
  }

  // The tail pointer is refreshed only while stale, never for noise.
  EXPECT_EQ(c->last_key, c->first_key->next);
  // A wrong tail is planted while tail_valid is still set. That it survives the update shows that
  // a valid tail is not searched for again.
  c->last_key = c->first_key;
  LX_UpdateLastKeyframePointer(c);
  EXPECT_EQ(c->last_key, c->first_key);
  // Now the tail is stale but the type is noise, so the update must leave the flag at 0. Once the
  // type is keyed again, the same call walks to the second key.
  c->tail_valid = 0;
  c->type = Lt_NOISE;
  LX_UpdateLastKeyframePointer(c);
  EXPECT_EQ(c->tail_valid, 0);
  c->type = Lt_KFLINEAR;
  LX_UpdateLastKeyframePointer(c);
  EXPECT_EQ(c->last_key, c->first_key->next);
  EXPECT_EQ(lx_anim_last_keyframe(c->first_key), c->last_key);
  EXPECT_EQ(lx_anim_count_keyframes(c->first_key), 2);
  LX_Delete_AnimChannel_Nodes(&chain);
}

TEST_F(ChannelRecords, AddressesAreCheckedWithoutBeingRead) {
  Comm_Type* chain = nullptr;
  Comm_Type* channel = make_channel(&chain, Lt_ROLL);
  Comm_Type* ctrl = make_controller(Lt_KFLINEAR, {});
  // The address of a plain int stands for a pointer that is no node. It must be rejected by
  // comparing addresses, because reading it as a Comm_Type would run past the int.
  int not_a_node = 0;
  EXPECT_TRUE(LX_AnimChannel_Is_Known(channel));
  EXPECT_FALSE(LX_AnimChannel_Is_Known(reinterpret_cast<Comm_Type*>(&not_a_node)));
  EXPECT_FALSE(LX_AnimChannel_Is_Known(ctrl));
  EXPECT_FALSE(LX_Anim_Is_Controller_Node(channel));
  EXPECT_TRUE(LX_Anim_Is_Controller_Node(ctrl));
  EXPECT_STREQ(LX_AnimChannel_Name(channel), channel->name);
  LX_Delete_AnimChannel_Nodes(&chain);
  // The pointer now refers to a deleted channel, so the question has to be answered without
  // following it.
  EXPECT_FALSE(LX_AnimChannel_Is_Known(channel));
  LX_Delete_AnimController_Node(ctrl);
}

TEST_F(ChannelRecords, FindingChannelsAndActiveOnes) {
  Comm_Type* chain = nullptr;
  Comm_Type* transform = make_channel(&chain, Lt_TRANSFORM);
  Comm_Type* translate = make_child(transform, Lt_TRANSLATE);
  Comm_Type* x = make_child(translate, Lt_XTRANSLATE);
  Comm_Type* rotate = make_child(transform, Lt_QUATROTATE);
  Comm_Type* fov = make_channel(&chain, Lt_FOV);
  // A second Lt_XTRANSLATE at the top level gives the search two candidates. Finding x, two levels
  // below transform, shows that it goes down a tree before moving along the chain.
  Comm_Type* later_x = make_channel(&chain, Lt_XTRANSLATE);

  Comm_Type* found = nullptr;
  LX_FindAnimChannel(&found, chain, Lt_XTRANSLATE);
  EXPECT_EQ(found, x);  // children before the next channel of the chain
  found = nullptr;
  LX_FindAnimChannel(&found, chain, Lt_FOV);
  EXPECT_EQ(found, fov);
  // Starts from a known channel to show that a failed search leaves the result untouched. Callers
  // therefore have to set it to null first, or an old value looks like a hit.
  found = rotate;
  LX_FindAnimChannel(&found, chain, Lt_LOOKAT);
  EXPECT_EQ(found, rotate);
  (void)later_x;

  std::int16_t active = 0;
  std::int32_t count = 0;
  LX_HasActiveChannels(&active, 0, chain);
  EXPECT_EQ(active, 0);
  Comm_Type* noise = make_controller(Lt_NOISE, {});
  LX_Anim_Assign_Controller(fov, noise);
  // With the second argument 1, noise controllers do not count, and fov has the only controller so
  // far. The same call with 0 finds it.
  LX_HasActiveChannels(&active, 1, chain);
  EXPECT_EQ(active, 0) << "noise excluded";
  LX_HasActiveChannels(&active, 0, chain);
  EXPECT_EQ(active, 1);
  LX_Controller_Of(noise)->intensity = 0.0f;
  // Cleared by hand so that the 1 from the call before cannot carry over into this check.
  active = 0;
  LX_HasActiveChannels(&active, 0, chain);
  EXPECT_EQ(active, 0) << "silent noise";
  LX_Anim_Assign_Controller(x, make_controller(Lt_KFBEZIER, {}));
  LX_HasActiveChannels(&active, 0, chain);
  EXPECT_EQ(active, 0) << "a controller without keys";
  // One key is enough to make a channel active, even with value 0: what counts is that a key
  // exists.
  LX_Anim_Assign_Controller(rotate, make_controller(Lt_KFBEZIER, {{0, 0.0f}}));
  LX_HasActiveChannels(&active, 0, chain);
  EXPECT_EQ(active, 1);
  // Three channels have controllers, but fov's noise has intensity 0 and x's controller has no
  // keys, which leaves rotate as the one counted.
  LX_CountNumActiveChannels(&count, 0, chain);
  EXPECT_EQ(count, 1);
  LX_Delete_AnimChannel_Nodes(&chain);
}

// Whatever a scene still holds when it is emptied goes with it.
TEST_F(ChannelRecords, ResettingTheSceneFreesWhatIsLeft) {
  Comm_Type* orphan_chain = nullptr;
  Comm_Type* parent = make_channel(&orphan_chain, Lt_TRANSLATE);
  make_child(parent, Lt_XTRANSLATE);
  // This controller is assigned to no channel, so deleting channels alone would never reach it.
  // The one below is held by parent and could be reached both ways, yet must be freed once.
  make_controller(Lt_KFTCB, {{0, 1.0f}, {10, 2.0f}});
  Comm_Type* shared = make_controller(Lt_KFTCB, {{0, 1.0f}});
  LX_Anim_Assign_Controller(parent, shared);
  // No chain is passed, so everything is found through the scene's own lists. Afterwards
  // orphan_chain is not read again, since its channel is gone.
  LX_Anim_Delete_Scene_Animation();
  EXPECT_EQ(curr_scene->anim_channels.head, nullptr);
  EXPECT_EQ(curr_scene->anim_controllers.head, nullptr);
}

}  // namespace
}  // namespace anim_test
