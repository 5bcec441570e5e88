// Deep copies of channel trees: new names, new controllers with their own
// keys, parents of the copy, and nothing shared with the source.
#include <set>
#include <string>

#include "tests/toolkit/animation/anim_support.h"

namespace anim_test {
namespace {

using ChannelCopy = AnimTest;

// The source has two top channels: a translation whose X child is keyed, and a roll driven by
// noise. Together they cover nested channels, siblings and a controller without keys.
TEST_F(ChannelCopy, CopySharesNothingWithItsSource) {
  int owner = 0, new_owner = 0, layer = 0;
  Comm_Type* source = nullptr;
  Comm_Type* top = make_channel(&source, Lt_TRANSLATE, &owner, Lt_SURFACE, "Position");
  LX_Channel_Of(top)->texture_layer = &layer;
  LX_Channel_Of(top)->lock_axis = 1;
  Comm_Type* x = make_child(top, Lt_XTRANSLATE);
  // Two keys share the time 4800, and the key counts compared below would differ if copying merged
  // them.
  Comm_Type* shared = make_controller(Lt_KFTCB, {{0, 1.0f}, {4800, 3.0f}, {4800, 4.0f}});
  LX_Controller_Of(shared)->first_key->tension = 0.5f;
  LX_Anim_Assign_Controller(x, shared);
  Comm_Type* noisy = make_channel(&source, Lt_ROLL, &owner, Lt_SURFACE);
  Comm_Type* noise = make_controller(Lt_NOISE, {});
  LX_Controller_Of(noise)->intensity = 7.0f;
  LX_Anim_Assign_Controller(noisy, noise);
  const float before = value_at(shared, 2400);

  Comm_Type* copy = nullptr;
  // The second round copies the same source again to show that names differ between copies too.
  // Deleting that copy at once must leave the first one usable.
  for (int round = 0; round < 2; ++round) {
    Comm_Type* target = nullptr;
    ASSERT_EQ(LX_Copy_Local_Animation_Channels(source, &target, reinterpret_cast<Comm_Type*>(&new_owner), nullptr), 0);
    if (round == 0) {
      copy = target;
    } else {
      EXPECT_STRNE(target->name, copy->name);
      LX_Delete_AnimChannel_Nodes(&target);
    }
  }
  ASSERT_NE(copy, nullptr);
  EXPECT_STRNE(copy->name, "Position");
  EXPECT_STREQ(top->name, "Position");
  const LX_AnimChannel_Struct* c = LX_Channel_Of(copy);
  EXPECT_EQ(c->parent, &new_owner);
  // The copy was made without a texture layer and does not inherit the source's, whereas plain
  // settings such as lock_axis carry over.
  EXPECT_EQ(c->texture_layer, nullptr);
  EXPECT_EQ(c->lock_axis, 1);
  EXPECT_EQ(c->type, Lt_TRANSLATE);
  ASSERT_NE(copy->children, nullptr);
  const LX_AnimChannel_Struct* child = LX_Channel_Of(copy->children);
  EXPECT_EQ(child->parent, copy);
  EXPECT_EQ(child->parent_kind, Lt_ANIMCHAN);
  ASSERT_NE(child->controller, nullptr);
  EXPECT_NE(child->controller, shared);
  LX_AnimController_Struct* cc = LX_Controller_Of(child->controller);
  // One reference on each side shows that the controller was duplicated and not shared with a
  // raised count.
  EXPECT_EQ(cc->references, 1);
  EXPECT_EQ(LX_Controller_Of(shared)->references, 1);
  EXPECT_EQ(lx_anim_count_keyframes(cc->first_key), lx_anim_count_keyframes(LX_Controller_Of(shared)->first_key));
  EXPECT_EQ(cc->first_key->tension, 0.5f);

  // Editing the copy leaves the source alone.
  for (LX_AnimKeyframe_Node* k = cc->first_key; k; k = k->next) k->value[0] += 100.0f;
  // The keys were changed in place, so the controller's derived data is marked out of date before
  // it is evaluated again.
  cc->derived_current = 0;
  EXPECT_EQ(value_at(shared, 2400), before);
  EXPECT_NEAR(value_at(child->controller, 0), 101.0f, 1e-5f);

  // Siblings keep their order, so the noise channel follows the translation in the copy as well.
  const LX_AnimChannel_Struct* noise_copy = LX_Channel_Of(c->next);
  ASSERT_NE(noise_copy->controller, nullptr);
  EXPECT_NE(noise_copy->controller, noise);
  EXPECT_EQ(LX_Controller_Of(noise_copy->controller)->intensity, 7.0f);
  EXPECT_EQ(LX_Controller_Of(noise_copy->controller)->type, Lt_NOISE);

  LX_Delete_AnimChannel_Nodes(&copy);
  LX_Delete_AnimChannel_Nodes(&source);
  // Deleting the channels must also release their controllers, which leaves the scene's list
  // empty.
  EXPECT_EQ(curr_scene->anim_controllers.head, nullptr);
}

}  // namespace
}  // namespace anim_test
