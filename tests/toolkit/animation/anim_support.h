// Helpers of the animation tests: a fresh toolkit per test, controllers
// made from (time, value) pairs, channels hung in a chain, and a counter of
// the notifications a test provokes.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/controller_eval.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/scene_record.h"

namespace anim_test {

// Each test starts from a freshly initialised toolkit and leaves none
// behind, so the leak checker sees whatever a test forgot to free.
class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override { Lx_Initialize(nullptr, nullptr); }
  void TearDown() override { Lx_Reset(); }
};

inline std::string unique(LdToken kind, const char* base) { return LX_MakeHandleNameUnique(kind, base); }

// A controller of the type with one key per (time, value).
inline Comm_Type* make_controller(LdToken type, std::initializer_list<std::pair<int, float>> keys,
                                  const char* name = "controller") {
  Comm_Type* node = LX_Alloc_AnimController_Node(unique(Lt_ANIMCTRLR, name).c_str());
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  c->type = type;
  for (const auto& [time, value] : keys) {
    LX_AnimKeyframe_Node* key = LX_Alloc_AnimKeyframe_Node(c, time, &c->first_key);
    key->value_kind = Lt_VALUE;
    key->value[0] = value;
  }
  return node;
}

// A channel of the type at the tail of *chain, owned as given.
inline Comm_Type* make_channel(Comm_Type** chain, LdToken type, void* parent = nullptr,
                               LdToken parent_kind = nullptr, const char* name = "channel") {
  Comm_Type* node = LX_Alloc_AnimChannel_Node(unique(Lt_ANIMCHAN, name).c_str(), chain);
  LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
  ch->type = type;
  ch->parent = parent;
  ch->parent_kind = parent_kind;
  return node;
}

// A child channel of parent.
inline Comm_Type* make_child(Comm_Type* parent, LdToken type) {
  return make_channel(&parent->children, type, parent, Lt_ANIMCHAN);
}

inline float value_at(Comm_Type* controller, int time) {
  float out[3] = {-777.0f, -777.0f, -777.0f};
  EXPECT_EQ(LX_AnimEvaluateSingleValueController(0.0f, LX_Controller_Of(controller), time, out), 1) << time;
  return out[0];
}

// Counts the notifications of one key while it lives.
class Notifications {
 public:
  explicit Notifications(int key) : key_(key) {
    seen().clear();
    Lx_Add_Client_Notification_Handler(record, 0, key_);
  }
  ~Notifications() { Lx_Remove_Client_Notification_Handler(record, 0, key_); }
  // (kind token, name) of each notification, oldest first.
  const std::vector<std::pair<LdToken, std::string>>& all() const { return seen(); }

 private:
  static std::vector<std::pair<LdToken, std::string>>& seen() {
    static std::vector<std::pair<LdToken, std::string>> s;
    return s;
  }
  static void record(int, int, const void* a, const void* b) {
    seen().emplace_back(static_cast<LdToken>(a), b ? static_cast<const char*>(b) : "");
  }
  int key_;
};

}  // namespace anim_test
