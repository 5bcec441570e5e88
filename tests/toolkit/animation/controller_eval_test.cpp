// Controller evaluation: interpolation by type, the extrapolation modes,
// single keys, noise and untyped controllers, keys at equal times, and the
// API call with its reports.
#include <cmath>

#include "tests/toolkit/animation/anim_support.h"

namespace anim_test {
namespace {

using ControllerEvaluation = AnimTest;

// One row of the table. The type and both modes are held as addresses of token variables and read
// when the loop dereferences them.
struct Case {
  const char* what;
  LdToken* type;
  LdToken* pre;
  LdToken* post;
  int time;
  float expected;
};

// Keys at 0 and 4800 with values 0 and 10.
TEST_F(ControllerEvaluation, InterpolationAndExtrapolationTable) {
  // The expected values follow from mapping the time into 0 to 4800 and reading the line there.
  // 6000 is 1200 past the end: loop and cycle read 1200 and give 2.5, while ping-pong runs
  // backwards, reads 3600 and gives 7.5. 10800 is two whole spans plus 1200, so ping-pong runs
  // forwards again and gives 2.5. Before the start, -1200 loops to 3600 but mirrors to 1200.
  const Case cases[] = {
      {"linear middle", &Lt_KFLINEAR, &Lt_CONSTANT, &Lt_CONSTANT, 2400, 5.0f},
      {"linear at the last key", &Lt_KFLINEAR, &Lt_CONSTANT, &Lt_CONSTANT, 4800, 10.0f},
      {"constant after", &Lt_KFLINEAR, &Lt_CONSTANT, &Lt_CONSTANT, 9600, 10.0f},
      {"constant before", &Lt_KFLINEAR, &Lt_CONSTANT, &Lt_CONSTANT, -100, 0.0f},
      {"loop after", &Lt_KFLINEAR, &Lt_CONSTANT, &Lt_LOOP, 6000, 2.5f},
      {"cycle after", &Lt_KFLINEAR, &Lt_CONSTANT, &Lt_CYCLE, 6000, 2.5f},
      {"loop before", &Lt_KFLINEAR, &Lt_LOOP, &Lt_CONSTANT, -1200, 7.5f},
      {"ping-pong cycle 1", &Lt_KFLINEAR, &Lt_CONSTANT, &Lt_PINGPONG, 6000, 7.5f},
      {"ping-pong cycle 2", &Lt_KFLINEAR, &Lt_CONSTANT, &Lt_PINGPONG, 10800, 2.5f},
      {"ping-pong before", &Lt_KFLINEAR, &Lt_PINGPONG, &Lt_CONSTANT, -1200, 2.5f},
      {"linear mode after", &Lt_KFLINEAR, &Lt_CONSTANT, &Lt_LINEAR, 9600, 10.0f},
      // Before the first key the modes that keep the time give the first
      // key's value, not the last key's.
      {"linear mode before", &Lt_KFLINEAR, &Lt_LINEAR, &Lt_CONSTANT, -2400, 0.0f},
      {"gradient mode before", &Lt_KFLINEAR, &Lt_GRADIENT, &Lt_CONSTANT, -2400, 0.0f},
      {"reset mode before", &Lt_KFLINEAR, &Lt_RESET, &Lt_CONSTANT, -2400, 0.0f},
      {"reset mode before, bezier", &Lt_KFBEZIER, &Lt_RESET, &Lt_CONSTANT, -1, 0.0f},
      {"gradient mode before, tcb", &Lt_KFTCB, &Lt_GRADIENT, &Lt_CONSTANT, -50000, 0.0f},
      {"constant just before its next key", &Lt_KFCONSTANT, &Lt_CONSTANT, &Lt_CONSTANT, 4799, 0.0f},
      {"constant at its next key", &Lt_KFCONSTANT, &Lt_CONSTANT, &Lt_CONSTANT, 4800, 10.0f},
      {"bezier middle of two smooth keys", &Lt_KFBEZIER, &Lt_CONSTANT, &Lt_CONSTANT, 1200, 2.5f},
      {"tcb middle of two keys", &Lt_KFTCB, &Lt_CONSTANT, &Lt_CONSTANT, 1200, 2.5f},
  };
  for (const Case& c : cases) {
    // A fresh controller for each row keeps anything derived from one row's keys and modes out of
    // the next.
    Comm_Type* node = make_controller(*c.type, {{0, 0.0f}, {4800, 10.0f}});
    LX_Controller_Of(node)->pre_extrapolation = *c.pre;
    LX_Controller_Of(node)->post_extrapolation = *c.post;
    EXPECT_NEAR(value_at(node, c.time), c.expected, 1e-5f) << c.what;
    LX_Delete_AnimController_Node(node);
  }
}

// Checks the time mapping alone, without interpolation, so a wrong value in the table above can be
// traced to one step or the other.
TEST_F(ControllerEvaluation, ExtrapolatedTimes) {
  Comm_Type* node = make_controller(Lt_KFLINEAR, {{0, 0.0f}, {4800, 10.0f}});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  c->post_extrapolation = Lt_LOOP;
  EXPECT_EQ(lx_anim_extrapolate_time(c, 6000), 1200);
  EXPECT_EQ(lx_anim_extrapolate_time(c, 2000), 2000);
  c->post_extrapolation = Lt_PINGPONG;
  // One span past the end, the cycle is odd and runs backwards: 4800 - 1200 = 3600. At 10800 the
  // cycle is even, so the remainder 1200 is used as it is.
  EXPECT_EQ(lx_anim_extrapolate_time(c, 6000), 3600);
  EXPECT_EQ(lx_anim_extrapolate_time(c, 10800), 1200);
  c->pre_extrapolation = Lt_PINGPONG;
  EXPECT_EQ(lx_anim_extrapolate_time(c, -1200), 1200);
  c->pre_extrapolation = Lt_RESET;
  // Reset hands back a time that still lies before the first key, so the value lookup has to cope
  // with such times itself.
  EXPECT_EQ(lx_anim_extrapolate_time(c, -1200), -1200);
  // Far-away times do not overflow.
  c->post_extrapolation = Lt_LOOP;
  // The largest 32-bit int; its remainder is 2047. Rounding the time up to a whole number of spans
  // would already exceed the range.
  EXPECT_EQ(lx_anim_extrapolate_time(c, 2147483647), 2147483647 % 4800);
  LX_Delete_AnimController_Node(node);
}

TEST_F(ControllerEvaluation, OneKeyAnswersEverywhere) {
  // With a single key the span from first to last is zero, so loop and ping-pong have no length to
  // wrap by. The key's value must come back exactly, even for Lt_NONE, which writes nothing
  // between two keys.
  for (LdToken* type : {&Lt_KFLINEAR, &Lt_KFBEZIER, &Lt_KFTCB, &Lt_KFCONSTANT, &Lt_NONE}) {
    Comm_Type* node = make_controller(*type, {{2400, 3.5f}});
    LX_Controller_Of(node)->pre_extrapolation = Lt_PINGPONG;
    LX_Controller_Of(node)->post_extrapolation = Lt_LOOP;
    for (int t : {-100000, 0, 2400, 2401, 99999}) EXPECT_EQ(value_at(node, t), 3.5f) << *type << " " << t;
    LX_Delete_AnimController_Node(node);
  }
}

TEST_F(ControllerEvaluation, VectorKeysWriteThreeComponents) {
  Comm_Type* node = make_controller(Lt_KFLINEAR, {{0, 0.0f}, {100, 0.0f}});
  for (LX_AnimKeyframe_Node* k = LX_Controller_Of(node)->first_key; k; k = k->next) {
    k->value_kind = Lt_VECTORVALUE;
    // Component i of a key is its time times i + 1, so the second key holds 100, 200, 300. A
    // quarter of the way, at 25, this gives 25, 50, 75, and a swapped or repeated component would
    // show.
    for (int i = 0; i < 3; ++i) k->value[i] = static_cast<float>(k->time * (i + 1));
  }
  float out[3] = {-1.0f, -1.0f, -1.0f};
  ASSERT_EQ(LX_AnimEvaluateSingleValueController(0.0f, LX_Controller_Of(node), 25, out), 1);
  EXPECT_FLOAT_EQ(out[0], 25.0f);
  EXPECT_FLOAT_EQ(out[1], 50.0f);
  EXPECT_FLOAT_EQ(out[2], 75.0f);
  // Rotation keys asked for a single value write only the first component.
  for (LX_AnimKeyframe_Node* k = LX_Controller_Of(node)->first_key; k; k = k->next) k->value_kind = Lt_QUATVALUE;
  // The keys were edited in place after an evaluation, so the derived state is marked stale before
  // the next one.
  LX_Controller_Of(node)->derived_current = 0;
  out[1] = out[2] = -1.0f;
  ASSERT_EQ(LX_AnimEvaluateSingleValueController(0.0f, LX_Controller_Of(node), 25, out), 1);
  EXPECT_EQ(out[1], -1.0f);
  EXPECT_EQ(out[2], -1.0f);
  LX_Delete_AnimController_Node(node);
}

TEST_F(ControllerEvaluation, NoiseAndUntypedControllers) {
  // A noise controller holds no keys: no value, nothing written.
  Comm_Type* noise = make_controller(Lt_NOISE, {}, "noise");
  float out[3] = {7.0f, 7.0f, 7.0f};
  // The sevens serve as a marker: any write to the buffer would replace them.
  EXPECT_EQ(LX_AnimEvaluateSingleValueController(0.0f, LX_Controller_Of(noise), 100, out), 0);
  EXPECT_EQ(out[0], 7.0f);
  LdQuaternion q{9, 9, 9, 9};
  EXPECT_EQ(LX_AnimEvaluateQuaternionValueController(LX_Controller_Of(noise), 100, &q), 0);
  EXPECT_EQ(q.w, 9.0);
  // The API still clears the first component.
  EXPECT_EQ(Lx_AnimEvaluateSingleValueController(Lt_CTRLRNAME, "noise", 0.0f, 100, out), 0);
  // The lookup by name differs from the direct call here: it returns 0 as well, yet sets the first
  // component to zero and leaves the others.
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 7.0f);
  EXPECT_EQ(LX_AnimEvaluateSingleValueController(0.0f, nullptr, 0, out), 0);

  // Lt_NONE interpolates nothing between keys.
  Comm_Type* none = make_controller(Lt_NONE, {{0, 1.0f}, {100, 2.0f}});
  out[0] = 7.0f;
  // A return of 1 does not mean that the output was written: both calls succeed here and leave the
  // markers in place.
  EXPECT_EQ(LX_AnimEvaluateSingleValueController(0.0f, LX_Controller_Of(none), 50, out), 1);
  EXPECT_EQ(out[0], 7.0f);
  EXPECT_EQ(LX_AnimEvaluateQuaternionValueController(LX_Controller_Of(none), 50, &q), 1);
  EXPECT_EQ(q.w, 9.0);
  LX_Delete_AnimController_Node(noise);
  LX_Delete_AnimController_Node(none);
}

// Keys at one time (inserted without replacement) never divide by zero.
TEST_F(ControllerEvaluation, KeysAtEqualTimes) {
  for (LdToken* type : {&Lt_KFLINEAR, &Lt_KFBEZIER, &Lt_KFTCB, &Lt_KFCONSTANT}) {
    // Starts empty because the three keys are inserted by hand below, all at time 100.
    Comm_Type* node = make_controller(*type, {});
    LX_AnimController_Struct* c = LX_Controller_Of(node);
    c->post_extrapolation = Lt_PINGPONG;
    c->pre_extrapolation = Lt_LOOP;
    for (float v : {1.0f, 2.0f, 3.0f}) {
      auto* key = static_cast<LX_AnimKeyframe_Node*>(LX_Alloc_Mem("test", 1, 0, sizeof(LX_AnimKeyframe_Node)));
      key->time = 100;
      key->value_kind = Lt_VALUE;
      key->value[0] = v;
      key->in_tangent_type = key->out_tangent_type = Lt_SMOOTH;
      lx_anim_insert_keyframe(c, key, &c->first_key, 0, nullptr);
    }
    // Before, at and after the shared time. The outer two go through loop and ping-pong with a
    // span of zero.
    for (int t : {50, 100, 150}) {
      const float v = value_at(node, t);
      EXPECT_TRUE(std::isfinite(v)) << *type << " " << t;
      // Which of the three keys wins is left open; the result just has to lie within their values.
      EXPECT_GE(v, 1.0f);
      EXPECT_LE(v, 3.0f);
    }
    LdQuaternion q;
    // The keys hold plain values, so this checks the return alone and not the contents of q.
    EXPECT_EQ(LX_AnimEvaluateQuaternionValueController(c, 150, &q), 1);
    LX_Delete_AnimController_Node(node);
  }
}

TEST_F(ControllerEvaluation, TheApiFindsControllersByNameOrNode) {
  rt_test::Capture capture;
  Comm_Type* node = make_controller(Lt_KFLINEAR, {{0, 0.0f}, {4800, 10.0f}}, "ramp");
  float out[3] = {};
  EXPECT_EQ(Lx_AnimEvaluateSingleValueController(Lt_CTRLRNAME, "ramp", 0.0f, 2400, out), 1);
  EXPECT_FLOAT_EQ(out[0], 5.0f);
  EXPECT_EQ(Lx_AnimEvaluateSingleValueController(Lt_CTRLRID, node, 0.0f, 1200, out), 1);
  EXPECT_FLOAT_EQ(out[0], 2.5f);
  // A plain string spelling the token works as well as the token variable.
  EXPECT_EQ(Lx_AnimEvaluateSingleValueController("ctrlrname", "ramp", 0.0f, 4800, out), 1);
  EXPECT_FLOAT_EQ(out[0], 10.0f);
  EXPECT_TRUE(capture.all().empty());

  EXPECT_EQ(Lx_AnimEvaluateSingleValueController(Lt_CTRLRNAME, "missing", 0.0f, 0, out), 0);
  EXPECT_EQ(capture.count("ERR_FIND_GENERIC"), 1);
  // The node is valid, so the token is the sole cause of this failure.
  EXPECT_EQ(Lx_AnimEvaluateSingleValueController(Lt_CHANNELID, node, 0.0f, 0, out), 0);
  EXPECT_EQ(capture.count("ERR_WRONG_TOKEN_2"), 1);
  EXPECT_EQ(Lx_AnimEvaluateSingleValueController(Lt_CTRLRID, nullptr, 0.0f, 0, out), 0);
  int not_a_node = 0;
  EXPECT_EQ(Lx_AnimEvaluateSingleValueController(Lt_CTRLRID, &not_a_node, 0.0f, 0, out), 0);
  // Counted after both the null and the non-node call, so the two together give exactly one such
  // report.
  EXPECT_EQ(capture.count("ERR_ANIM_BAD_CTRLRID"), 1);
  // A valid node with no output buffer must return 0 instead of writing through null.
  EXPECT_EQ(Lx_AnimEvaluateSingleValueController(Lt_CTRLRID, node, 0.0f, 0, nullptr), 0);
  LX_Delete_AnimController_Node(node);
}

}  // namespace
}  // namespace anim_test
