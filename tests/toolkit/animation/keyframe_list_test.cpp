// Keyframe lists: time order, the controller's tail pointer and flags,
// replacement at equal times, finding, moving and deleting keys, and type
// changes of a controller.
#include <cmath>
#include <numbers>

#include "tests/toolkit/animation/anim_support.h"

namespace anim_test {
namespace {

using KeyframeLists = AnimTest;

// Returns the key times in list order and checks on the way that each key points back to the one
// before it, with null at the head. Any comparison made through it therefore covers the links in
// both directions, though not the controller's tail pointer.
std::vector<int> times(const LX_AnimKeyframe_Node* head) {
  std::vector<int> out;
  const LX_AnimKeyframe_Node* last = nullptr;
  for (const LX_AnimKeyframe_Node* k = head; k; k = k->next) {
    EXPECT_EQ(k->previous, last);
    out.push_back(k->time);
    last = k;
  }
  return out;
}

// Makes a key that is in no list yet. Inserting it hands it over to that list; a key that is taken
// out again, or displaced, has to be freed by the test.
LX_AnimKeyframe_Node* detached_key(int time, float value) {
  auto* key = static_cast<LX_AnimKeyframe_Node*>(LX_Alloc_Mem("test", 1, 0, sizeof(LX_AnimKeyframe_Node)));
  key->time = time;
  key->value_kind = Lt_VALUE;
  key->value[0] = value;
  return key;
}

TEST_F(KeyframeLists, KeysStayInTimeOrderAndTheTailIsKept) {
  curr_scene->anim_in_tangent = Lt_LINEAR;
  curr_scene->anim_out_tangent = Lt_FAST;
  Comm_Type* node = make_controller(Lt_KFBEZIER, {});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  LX_AnimKeyframe_Node* first = LX_Alloc_AnimKeyframe_Node(c, 100, &c->first_key);
  EXPECT_EQ(c->first_key, first);
  EXPECT_EQ(c->last_key, first);
  EXPECT_EQ(c->tail_valid, 1);
  // A new key has no value kind until its maker sets one, but its tangent types are already those
  // of the scene.
  EXPECT_EQ(first->value_kind, nullptr);
  EXPECT_EQ(first->in_tangent_type, Lt_LINEAR);
  EXPECT_EQ(first->out_tangent_type, Lt_FAST);

  // Set by hand as if the derived data had been worked out, so that the allocations that follow
  // have something to clear.
  c->derived_current = 1;
  for (int t : {200, 300, 400}) LX_Alloc_AnimKeyframe_Node(c, t, &c->first_key);
  EXPECT_EQ(c->derived_current, 0);
  // Each of the three keys is later than the ones before, so the tail moves along with them.
  EXPECT_EQ(c->last_key->time, 400);
  LX_AnimKeyframe_Node* early = LX_Alloc_AnimKeyframe_Node(c, 50, &c->first_key);
  EXPECT_EQ(c->first_key, early);
  EXPECT_EQ(c->last_key->time, 400) << "an earlier key leaves the tail alone";
  // Goes in between 200 and 300, neither at the head nor at the tail.
  LX_Alloc_AnimKeyframe_Node(c, 250, &c->first_key);
  EXPECT_EQ(times(c->first_key), (std::vector<int>{50, 100, 200, 250, 300, 400}));
  LX_Delete_AnimController_Node(node);
}

TEST_F(KeyframeLists, EqualTimesAreReplacedOrKeptAsAsked) {
  Comm_Type* node = make_controller(Lt_KFLINEAR, {{0, 1.0f}, {100, 2.0f}, {200, 3.0f}});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  // A created key takes the place of the one at its time.
  LX_AnimKeyframe_Node* again = LX_Alloc_AnimKeyframe_Node(c, 100, &c->first_key);
  // The list still has three keys: the old key at 100 is out and the new node stands in its place.
  EXPECT_EQ(times(c->first_key), (std::vector<int>{0, 100, 200}));
  EXPECT_EQ(c->first_key->next, again);

  // Without replacement both stay, the new key first.
  LX_AnimKeyframe_Node* extra = detached_key(200, 9.0f);
  LX_AnimKeyframe_Node* displaced = nullptr;
  // With replacement off, displaced is still set to the key already at that time, but that key
  // stays in the list and must not be freed by the caller.
  lx_anim_insert_keyframe(c, extra, &c->first_key, 0, &displaced);
  EXPECT_EQ(times(c->first_key), (std::vector<int>{0, 100, 200, 200}));
  EXPECT_EQ(again->next, extra);
  ASSERT_NE(displaced, nullptr);
  EXPECT_EQ(displaced->value[0], 3.0f);
  EXPECT_EQ(c->tail_valid, 0) << "the tail met at that time is no longer trusted";
  // Finds the true last key again. With both keys at 200 kept and the new one first, that is the
  // older key with value 3.
  LX_UpdateLastKeyframePointer(c);
  EXPECT_EQ(c->last_key, displaced);

  // With replacement every key at the time leaves (and is the caller's).
  LX_AnimKeyframe_Node* only = detached_key(200, 5.0f);
  // With replacement on, both keys at 200 leave the list and displaced now means something else:
  // it heads a chain that the caller has to free.
  lx_anim_insert_keyframe(c, only, &c->first_key, 1, &displaced);
  EXPECT_EQ(times(c->first_key), (std::vector<int>{0, 100, 200}));
  EXPECT_EQ(c->last_key, only);
  EXPECT_EQ(c->tail_valid, 1);
  // Both keys that had the time reach the caller, the last met first.
  ASSERT_NE(displaced, nullptr);
  EXPECT_EQ(displaced->previous, nullptr);
  // The list held 9 and then 3 at this time; the chain comes back the other way round, the key
  // with 3 leading to the key with 9.
  EXPECT_EQ(displaced->value[0], 3.0f);
  ASSERT_EQ(displaced->next, extra);
  EXPECT_EQ(extra->next, nullptr);
  // The two displaced keys are freed here one by one, while the key that replaced them belongs to
  // the list and goes with the controller.
  std::free(extra);
  std::free(displaced);
  LX_Delete_AnimController_Node(node);
}

TEST_F(KeyframeLists, LooseListsWorkWithoutAController) {
  LX_AnimKeyframe_Node* head = nullptr;
  // Without a controller there is no tail or flag to keep up, only the head. It moves when 10
  // arrives ahead of 30, and 20 then lands between them.
  for (int t : {30, 10, 20}) lx_anim_insert_keyframe(nullptr, detached_key(t, 0.0f), &head, 1, nullptr);
  EXPECT_EQ(times(head), (std::vector<int>{10, 20, 30}));
  LX_AnimKeyframe_Node* middle = head->next;
  // Unlinking takes the key out without freeing it, which is why it can be passed in a second time
  // below and has to be freed by the test.
  lx_anim_unlink_keyframe(nullptr, middle, &head);
  EXPECT_EQ(times(head), (std::vector<int>{10, 30}));
  // A key of no list here is left alone.
  lx_anim_unlink_keyframe(nullptr, middle, &head);
  lx_anim_unlink_keyframe(nullptr, nullptr, &head);
  EXPECT_EQ(times(head), (std::vector<int>{10, 30}));
  std::free(middle);
  LX_Delete_All_AnimKeyframe_Nodes(&head);
  EXPECT_EQ(head, nullptr);
}

TEST_F(KeyframeLists, FindingKeys) {
  rt_test::Capture capture;
  Comm_Type* node = make_controller(Lt_KFLINEAR, {{0, 1.0f}, {100, 2.0f}, {200, 3.0f}});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  LX_AnimKeyframe_Node* second = c->first_key->next;
  EXPECT_EQ(LX_Anim_Find_Keyframe(c, Lt_TIME, 100, 1), second);
  // Offsets count from 0, so 1 is the second key and, with three keys, 2 is the last one that can
  // be found.
  EXPECT_EQ(LX_Anim_Find_Keyframe(c, Lt_OFFSET, 1, 1), second);
  // A key's id is its own address, passed as an integer.
  EXPECT_EQ(LX_Anim_Find_Keyframe(c, Lt_KFID, reinterpret_cast<std::intptr_t>(second), 1), second);
  EXPECT_TRUE(capture.all().empty());

  EXPECT_EQ(LX_Anim_Find_Keyframe(c, Lt_TIME, 150, 1), nullptr);
  EXPECT_EQ(LX_Anim_Find_Keyframe(c, Lt_TIME, 999, 1), nullptr);  // past the valid tail
  EXPECT_EQ(LX_Anim_Find_Keyframe(c, Lt_OFFSET, 3, 1), nullptr);  // the key count
  EXPECT_EQ(LX_Anim_Find_Keyframe(c, Lt_OFFSET, -1, 1), nullptr);
  // A valid address that is not a key: the search has to compare it with the keys in the list
  // instead of trusting it to be one.
  int not_a_key = 0;
  EXPECT_EQ(LX_Anim_Find_Keyframe(c, Lt_KFID, reinterpret_cast<std::intptr_t>(&not_a_key), 1), nullptr);
  EXPECT_EQ(capture.count("ERR_ANIM_NO_KF_BYTIME"), 2);
  EXPECT_EQ(capture.count("ERR_ANIM_NO_KF_BYOFFSET"), 2);
  EXPECT_EQ(capture.count("ERR_ANIM_NO_KF_BYID"), 1);
  // The failed searches report in order, so the second message belongs to time 999 and must name
  // it.
  EXPECT_NE(capture.all()[1].text.find("999"), std::string::npos);

  const auto before = capture.all().size();
  // A zero id is answered with null and no report, even though reporting is on; in the next call
  // the final 0 turns reporting off.
  EXPECT_EQ(LX_Anim_Find_Keyframe(c, Lt_KFID, 0, 1), nullptr);
  EXPECT_EQ(LX_Anim_Find_Keyframe(c, Lt_TIME, 150, 0), nullptr);
  EXPECT_EQ(capture.all().size(), before);
  LX_Delete_AnimController_Node(node);
}

TEST_F(KeyframeLists, MovingKeys) {
  Comm_Type* node = make_controller(Lt_KFLINEAR, {{0, 1.0f}});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  LX_AnimKeyframe_Node* only = c->first_key;
  // Starts out non-null, so the check below shows that the move clears it when no key was in the
  // way.
  LX_AnimKeyframe_Node* displaced = only;
  LX_Anim_Move_KeyFrameInTime(c, only, 500, &c->first_key, 1, &displaced);
  EXPECT_EQ(displaced, nullptr);
  EXPECT_EQ(c->first_key, only);
  EXPECT_EQ(only->time, 500);

  for (int t : {600, 700, 800}) LX_Alloc_AnimKeyframe_Node(c, t, &c->first_key);
  LX_AnimKeyframe_Node* k600 = only->next;
  // 650 still lies between 500 and 700, so the key keeps its place and only its time changes.
  LX_Anim_Move_KeyFrameInTime(c, k600, 650, &c->first_key, 1, nullptr);  // still in order
  EXPECT_EQ(times(c->first_key), (std::vector<int>{500, 650, 700, 800}));
  // 750 lies beyond the key at 700, so the same node has to be taken out and put back in front of
  // 800.
  LX_Anim_Move_KeyFrameInTime(c, k600, 750, &c->first_key, 1, nullptr);  // past its next key
  EXPECT_EQ(times(c->first_key), (std::vector<int>{500, 700, 750, 800}));
  LX_Anim_Move_KeyFrameInTime(c, k600, 900, &c->first_key, 1, nullptr);
  EXPECT_EQ(times(c->first_key), (std::vector<int>{500, 700, 800, 900}));
  // A move may leave the tail pointer out of date, so it is brought up to date before last_key is
  // read.
  LX_UpdateLastKeyframePointer(c);
  EXPECT_EQ(c->last_key, k600);

  // Onto another key: replaced (handed back to the caller) or kept.
  LX_Anim_Move_KeyFrameInTime(c, k600, 700, &c->first_key, 0, &displaced);
  EXPECT_EQ(times(c->first_key), (std::vector<int>{500, 700, 700, 800}));
  // As with insertion, the moved key goes ahead of the one already at 700, which stays in the
  // list.
  EXPECT_EQ(c->first_key->next, k600);
  ASSERT_NE(displaced, nullptr);
  // The moved key leaves 700 to the one it shared it with and takes 800. The old key there is
  // handed back, so displaced, which until now named a key still in the list, is from here on the
  // caller's to free.
  LX_Anim_Move_KeyFrameInTime(c, k600, 800, &c->first_key, 1, &displaced);
  EXPECT_EQ(times(c->first_key), (std::vector<int>{500, 700, 800}));
  ASSERT_NE(displaced, nullptr);
  EXPECT_NE(displaced, k600);
  std::free(displaced);
  LX_Delete_AnimController_Node(node);
}

// The next key takes over a deleted rotation key's relative rotation, so
// every later absolute rotation stays put.
TEST_F(KeyframeLists, DeletingARotationKeyKeepsTheNextAbsoluteRotation) {
  // Builds four angle-axis keys at 0, 100, 200 and 300, each relative to the one before, so that
  // the later absolute rotations depend on the earlier keys.
  Comm_Type* node = make_controller(Lt_KFBEZIER, {});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  const double angles[] = {0.2, 0.5, -0.3, 0.7};
  const LdVector axes[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    LX_AnimKeyframe_Node* k = LX_Alloc_AnimKeyframe_Node(c, i * 100, &c->first_key);
    k->value_kind = Lt_ANGLEAXISVALUE;
    k->axis = axes[i];
    k->angle = angles[i];
    k->rotation_forms = LX_KF_ANGLEAXIS_SET;
  }
  // Absolute rotations are derived data and have to be worked out before they can be read.
  LX_ComputeKeyFrameDerivatives(c, 4);
  // Taken by value from the key at 200, because the second computation writes the node's rotation
  // anew.
  const LdQuaternion before = c->first_key->next->next->absolute_rotation;
  const LdQuaternion last_before = c->last_key->absolute_rotation;
  LX_Delete_AnimKeyframe_Node(c, c->first_key->next, &c->first_key);
  // The deletion has to mark the derived data as out of date, or the old absolute rotations would
  // pass for current ones.
  EXPECT_EQ(c->derived_current, 0);
  LX_ComputeKeyFrameDerivatives(c, 4);
  // With the key at 100 gone, the second key is the one that was third, so this is the same node
  // at 200 as before.
  const LdQuaternion after = c->first_key->next->absolute_rotation;
  EXPECT_NEAR(after.x, before.x, 1e-6);
  EXPECT_NEAR(after.y, before.y, 1e-6);
  EXPECT_NEAR(after.z, before.z, 1e-6);
  EXPECT_NEAR(after.w, before.w, 1e-6);
  EXPECT_NEAR(c->last_key->absolute_rotation.w, last_before.w, 1e-6);
  LX_Delete_AnimController_Node(node);
}

TEST_F(KeyframeLists, TypeChanges) {
  Comm_Type* node = make_controller(Lt_KFBEZIER, {{0, 1.0f}, {100, 2.0f}});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  // Called for its side effect: evaluating between the two keys makes the derived data current.
  // The value itself is not needed.
  value_at(node, 50);
  EXPECT_EQ(c->derived_current, 1);
  // Changing to the type it already has must leave the derived data alone.
  LX_AnimControllerHasChanged(c, Lt_KFBEZIER);
  EXPECT_EQ(c->derived_current, 1);
  // Bezier and TCB controllers both work from keys, so the two keys stay, while the derived data
  // and the tail pointer are marked as no longer valid.
  LX_AnimControllerHasChanged(c, Lt_KFTCB);
  EXPECT_EQ(c->derived_current, 0);
  EXPECT_EQ(c->tail_valid, 0);
  EXPECT_EQ(lx_anim_count_keyframes(c->first_key), 2);
  // Noise does not use keys, so this change empties the list.
  LX_AnimControllerHasChanged(c, Lt_NOISE);
  EXPECT_EQ(c->first_key, nullptr);
  LX_Delete_AnimController_Node(node);
}

}  // namespace
}  // namespace anim_test
