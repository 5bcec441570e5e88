// Bezier and TCB interpolation: values against an independent evaluation
// (tests/fixtures/animation/make_spline_keys.py, scipy's cubic Hermite
// splines), the tangent rules' edge cases, ease, and rotation keys against
// the closed form of rotations about one axis.
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include "tests/toolkit/animation/anim_support.h"
#include "toolkit/animation/bezier_keys.h"
#include "toolkit/animation/tcb_keys.h"

namespace anim_test {
namespace {

using Interpolation = AnimTest;

struct Sample {
  int time;
  std::vector<double> value;
};

struct SplineCase {
  std::string kind;
  int components = 1;
  std::vector<std::string> key_lines;
  std::vector<Sample> samples;
};

std::map<std::string, SplineCase> read_cases() {
  std::ifstream in(std::string(VX_FIXTURES_DIR) + "/animation/spline_keys.txt");
  EXPECT_TRUE(in) << "spline_keys.txt";
  std::map<std::string, SplineCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag, name;
    words >> tag >> name;
    if (tag == "case") {
      words >> cases[name].kind >> cases[name].components;
    } else if (tag == "key") {
      cases[name].key_lines.push_back(line);
    } else if (tag == "sample") {
      Sample s;
      words >> s.time;
      double v;
      while (words >> v) s.value.push_back(v);
      cases[name].samples.push_back(s);
    }
  }
  return cases;
}

Comm_Type* controller_of_case(const SplineCase& sc) {
  Comm_Type* node = make_controller(sc.kind == "bezier" ? Lt_KFBEZIER : Lt_KFTCB, {});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  for (const std::string& line : sc.key_lines) {
    std::istringstream words(line);
    std::string tag, name, in_type, out_type;
    int time;
    words >> tag >> name >> time >> in_type >> out_type;
    LX_AnimKeyframe_Node* key = LX_Alloc_AnimKeyframe_Node(c, time, &c->first_key);
    key->in_tangent_type = LX_Lookup_Token("test", in_type.c_str());
    key->out_tangent_type = LX_Lookup_Token("test", out_type.c_str());
    words >> key->tension >> key->continuity >> key->bias >> key->ease_from >> key->ease_to;
    for (int i = 0; i < sc.components; ++i) words >> key->value[i];
    key->value_kind = sc.components == 3 ? Lt_VECTORVALUE : Lt_VALUE;
  }
  return node;
}

// Single-precision evaluation agrees with the double-precision reference to
// float rounding of the values involved.
TEST_F(Interpolation, ValuesAgreeWithAnIndependentEvaluation) {
  const auto cases = read_cases();
  ASSERT_GE(cases.size(), 9u);
  for (const auto& [name, sc] : cases) {
    ASSERT_FALSE(sc.samples.empty()) << name;
    Comm_Type* node = controller_of_case(sc);
    for (const Sample& s : sc.samples) {
      float out[3] = {};
      ASSERT_EQ(LX_AnimEvaluateSingleValueController(0.0f, LX_Controller_Of(node), s.time, out), 1);
      for (int i = 0; i < sc.components; ++i)
        EXPECT_NEAR(out[i], s.value[i], 1e-6 * std::max(1.0, std::fabs(s.value[i])))
            << name << " at " << s.time << " component " << i;
    }
    LX_Delete_AnimController_Node(node);
  }
}

// --- Bezier tangent rules -----------------------------------------------------

LX_AnimController_Struct* one_key(Comm_Type** node, LdToken in, LdToken out) {
  *node = make_controller(Lt_KFBEZIER, {{100, 4.0f}});
  LX_AnimController_Struct* c = LX_Controller_Of(*node);
  c->first_key->in_tangent_type = in;
  c->first_key->out_tangent_type = out;
  for (int i = 0; i < 4; ++i) c->first_key->in_tangent[i] = c->first_key->out_tangent[i] = 0.25 * (i + 1);
  return c;
}

TEST_F(Interpolation, ALoneKeyGetsZeroAutomaticTangentsAndKeepsSetOnes) {
  for (LdToken* type : {&Lt_SMOOTH, &Lt_PLATEAU, &Lt_LINEAR, &Lt_FAST, &Lt_SLOW, &Lt_CONSTANT}) {
    Comm_Type* node;
    LX_AnimController_Struct* c = one_key(&node, *type, *type);
    LX_Bezier_UpdateTangentValues(c, c->first_key, 1);
    EXPECT_EQ(c->first_key->in_tangent[0], 0.0) << *type;
    EXPECT_EQ(c->first_key->out_tangent[0], 0.0) << *type;
    LX_Delete_AnimController_Node(node);
  }
  for (LdToken* type : {&Lt_CUSTOM, &Lt_SPLINE, &Lt_CLAMPED}) {
    Comm_Type* node;
    LX_AnimController_Struct* c = one_key(&node, *type, *type);
    LX_Bezier_UpdateTangentValues(c, c->first_key, 1);
    EXPECT_EQ(c->first_key->in_tangent[0], 0.25) << *type;
    EXPECT_EQ(c->first_key->out_tangent[3], 1.0) << *type;
    LX_Delete_AnimController_Node(node);
  }
}

TEST_F(Interpolation, BezierStepsFlatsAndCustomTangents) {
  Comm_Type* node = make_controller(Lt_KFBEZIER, {{0, 1.0f}, {100, 3.0f}, {200, 3.00005f}});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  LX_AnimKeyframe_Node* k0 = c->first_key;
  LX_AnimKeyframe_Node* k1 = k0->next;
  k0->out_tangent_type = Lt_CONSTANT;
  EXPECT_EQ(value_at(node, 99), 1.0f);
  EXPECT_EQ(value_at(node, 100), 3.0f);
  // Plateau ends within 1e-4 of each other: flat at the first key's value.
  k1->out_tangent_type = Lt_PLATEAU;
  c->derived_current = 0;
  EXPECT_EQ(value_at(node, 150), 3.0f);
  // Custom tangents are used as set: slope 0.03 a tick out of k0, arriving
  // flat at k1, over 100 ticks.
  k0->out_tangent_type = Lt_CUSTOM;
  k1->in_tangent_type = Lt_CUSTOM;
  k0->out_tangent[0] = 0.03;
  k1->in_tangent[0] = 0.0;
  c->derived_current = 0;
  // P1 = 1 + 100 / 3 * 0.03 = 2, P2 = 3: at u = 0.5, (1 + 3 * 2 + 3 * 3 + 3) / 8.
  EXPECT_NEAR(value_at(node, 50), 19.0f / 8.0f, 1e-6f);
  LX_Delete_AnimController_Node(node);
}

TEST_F(Interpolation, SmoothNextToOtherTangentTypes) {
  Comm_Type* node = make_controller(Lt_KFBEZIER, {{0, 0.0f}, {100, 5.0f}, {200, 6.0f}});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  LX_AnimKeyframe_Node* k1 = c->first_key->next;
  k1->in_tangent_type = Lt_LINEAR;  // previous key's out type is smooth: the last-key rule
  LX_Bezier_UpdateTangentValues(c, k1, 1);
  EXPECT_NEAR(k1->in_tangent[0], -0.05, 1e-7);
  EXPECT_NEAR(k1->out_tangent[0], 0.05, 1e-7) << "smooth side mirrors the linear side";
  k1->in_tangent_type = Lt_SLOW;
  LX_Bezier_UpdateTangentValues(c, k1, 1);
  EXPECT_EQ(k1->in_tangent[0], 0.0);
  EXPECT_EQ(k1->out_tangent[0], 0.0) << "smooth next to slow is flat";
  LX_Delete_AnimController_Node(node);
}

// --- TCB ------------------------------------------------------------------------

TEST_F(Interpolation, Ease) {
  EXPECT_EQ(LX_TCBCompute3DSEase(0.3f, 0.0f, 0.0f), 0.3f);
  EXPECT_EQ(LX_TCBCompute3DSEase(5e-7f, 0.5f, 0.5f), 0.0f);
  EXPECT_EQ(LX_TCBCompute3DSEase(0.999999f, 0.5f, 0.5f), 1.0f);
  // 0.8 and 0.6 are scaled to 4/7 and 3/7: k = 1, so the curve is u^2 / a
  // up to a and 1 - (1 - u)^2 / b after it.
  const float a = 0.8f / 1.4f;
  EXPECT_NEAR(LX_TCBCompute3DSEase(0.25f, 0.8f, 0.6f), 0.0625f / a, 1e-6f);
  EXPECT_NEAR(LX_TCBCompute3DSEase(0.75f, 0.8f, 0.6f), 1.0f - 0.0625f / (1.0f - a), 1e-6f);
  // Ease-from 0.2, ease-to 0.2: constant speed 1 / 1.6 in the middle.
  EXPECT_NEAR(LX_TCBCompute3DSEase(0.5f, 0.2f, 0.2f), 0.5f, 1e-6f);
  EXPECT_NEAR(LX_TCBCompute3DSEase(0.1f, 0.2f, 0.2f), 0.01f / 0.2f / 1.6f, 1e-6f);
}

TEST_F(Interpolation, TcbTensionAndContinuity) {
  Comm_Type* node = make_controller(Lt_KFTCB, {{0, 0.0f}, {1000, 4.0f}, {5000, 2.0f}, {6000, 9.0f}});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  for (LX_AnimKeyframe_Node* k = c->first_key; k; k = k->next) {
    k->tension = 1.0f;
    for (int i = 1; i < 4; ++i) k->in_tangent[i] = k->out_tangent[i] = 42.0;
  }
  LX_ComputeKeyFrameDerivatives(c, 1);
  for (LX_AnimKeyframe_Node* k = c->first_key; k; k = k->next) {
    EXPECT_EQ(k->in_tangent[0], 0.0) << k->time;
    EXPECT_EQ(k->out_tangent[0], 0.0) << k->time;
    for (int i = 1; i < 4; ++i) EXPECT_EQ(k->in_tangent[i], 42.0) << "one component touches only the first";
  }
  // Tangents that stop at the keys: the midpoint of a segment is the mean.
  EXPECT_NEAR(value_at(node, 3000), 3.0f, 1e-6f);

  // Full continuity takes the spacing out: uneven keys get the tangents of
  // even ones, (d1 + d2) / 2 with continuity 1 weights: in = d2, out = d1.
  for (LX_AnimKeyframe_Node* k = c->first_key; k; k = k->next) {
    k->tension = 0.0f;
    k->continuity = 1.0f;
  }
  c->derived_current = 0;
  LX_ComputeKeyFrameDerivatives(c, 1);
  LX_AnimKeyframe_Node* k1 = c->first_key->next;
  EXPECT_NEAR(k1->in_tangent[0], -2.0, 1e-6);
  EXPECT_NEAR(k1->out_tangent[0], 4.0, 1e-6);
  LX_Delete_AnimController_Node(node);
}

// --- rotation keys ----------------------------------------------------------------

// Rotations about Z through the given absolute angles (degrees), keys 4800
// ticks apart, each key holding its rotation relative to the one before.
Comm_Type* z_rotation_controller(LdToken type, const std::vector<double>& degrees) {
  Comm_Type* node = make_controller(type, {});
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  double previous = 0.0;
  for (std::size_t i = 0; i < degrees.size(); ++i) {
    LX_AnimKeyframe_Node* k = LX_Alloc_AnimKeyframe_Node(c, static_cast<int>(i) * 4800, &c->first_key);
    k->value_kind = Lt_ANGLEAXISVALUE;
    k->axis = {0.0f, 0.0f, 1.0f};
    k->angle = (degrees[i] - previous) * std::numbers::pi / 180.0;
    k->rotation_forms = LX_KF_ANGLEAXIS_SET;
    previous = degrees[i];
  }
  return node;
}

double z_angle_degrees(const LdQuaternion& q) {
  EXPECT_NEAR(q.x, 0.0, 1e-9);
  EXPECT_NEAR(q.y, 0.0, 1e-9);
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-9);
  return 2.0 * std::atan2(q.z, q.w) * 180.0 / std::numbers::pi;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// About one axis every rotation commutes, so the spherical quadrangle is
// the same construction on angles: lerp(lerp(q0, q1, u), lerp(b0, a1, u),
// 2u(1 - u)).
double squad_degrees(double q0, double b0, double a1, double q1, double u) {
  return lerp(lerp(q0, q1, u), lerp(b0, a1, u), 2.0 * u * (1.0 - u));
}

TEST_F(Interpolation, BezierRotationsFollowTheQuadrangleConstruction) {
  const std::vector<double> at = {0.0, 60.0, 90.0, 150.0};
  Comm_Type* node = z_rotation_controller(Lt_KFBEZIER, at);
  // Inner points: s = q - ((p - q) + (n - q)) / 4, a lone side mirrored.
  auto inner = [&](int i) {
    const double p = i > 0 ? at[i - 1] : at[i + 1];
    const double n = i + 1 < static_cast<int>(at.size()) ? at[i + 1] : at[i - 1];
    return at[i] - ((p - at[i]) + (n - at[i])) / 4.0;
  };
  for (int seg = 0; seg < 3; ++seg)
    for (double u : {0.0, 0.25, 0.5, 0.9}) {
      LdQuaternion q;
      const int t = seg * 4800 + static_cast<int>(u * 4800);
      ASSERT_EQ(LX_AnimEvaluateQuaternionValueController(LX_Controller_Of(node), t, &q), 1);
      EXPECT_NEAR(z_angle_degrees(q), squad_degrees(at[seg], inner(seg), inner(seg + 1), at[seg + 1], u), 1e-4)
          << "segment " << seg << " u " << u;
    }
  LdQuaternion q;
  LX_AnimEvaluateQuaternionValueController(LX_Controller_Of(node), 99999, &q);
  EXPECT_NEAR(z_angle_degrees(q), 150.0, 1e-6);
  LX_Delete_AnimController_Node(node);
}

TEST_F(Interpolation, TcbRotationsFollowTheQuadrangleConstruction) {
  const std::vector<double> at = {0.0, 60.0, 90.0, 150.0};
  Comm_Type* node = z_rotation_controller(Lt_KFTCB, at);
  // Even spacing, no tension, continuity or bias: A = B = q + ((q - p) -
  // (n - q)) / 4; an end key has A = B = q.
  auto inner = [&](int i) {
    if (i == 0 || i + 1 == static_cast<int>(at.size())) return at[i];
    return at[i] + ((at[i] - at[i - 1]) - (at[i + 1] - at[i])) / 4.0;
  };
  for (int seg = 0; seg < 3; ++seg)
    for (double u : {0.25, 0.5, 0.75}) {
      LdQuaternion q;
      ASSERT_EQ(LX_AnimEvaluateQuaternionValueController(LX_Controller_Of(node),
                                                         seg * 4800 + static_cast<int>(u * 4800), &q),
                1);
      EXPECT_NEAR(z_angle_degrees(q), squad_degrees(at[seg], inner(seg), inner(seg + 1), at[seg + 1], u), 1e-4)
          << "segment " << seg << " u " << u;
    }
  LX_Delete_AnimController_Node(node);
}

TEST_F(Interpolation, RotationKeysGetTheirQuaternionsAtTheFirstEvaluation) {
  for (LdToken* type : {&Lt_KFBEZIER, &Lt_KFTCB, &Lt_KFLINEAR, &Lt_KFCONSTANT}) {
    Comm_Type* node = z_rotation_controller(*type, {0.0, 90.0});
    LX_AnimKeyframe_Node* second = LX_Controller_Of(node)->first_key->next;
    // A negative angle is kept as the positive angle about the reversed axis.
    second->angle = -second->angle;
    second->axis = {0.0f, 0.0f, -1.0f};
    LdQuaternion q;
    ASSERT_EQ(LX_AnimEvaluateQuaternionValueController(LX_Controller_Of(node), 4800, &q), 1);
    EXPECT_NEAR(second->angle, std::numbers::pi / 2, 1e-9) << *type;
    EXPECT_EQ(second->axis.z, 1.0f);
    EXPECT_EQ(second->rotation_forms, LX_KF_ANGLEAXIS_SET | LX_KF_QUAT_SET);
    EXPECT_NEAR(z_angle_degrees(q), 90.0, 1e-6) << *type;
    ASSERT_EQ(LX_AnimEvaluateQuaternionValueController(LX_Controller_Of(node), 2400, &q), 1);
    if (*type == Lt_KFLINEAR) {
      EXPECT_NEAR(z_angle_degrees(q), 45.0, 1e-6);
    } else if (*type == Lt_KFCONSTANT) {
      EXPECT_NEAR(z_angle_degrees(q), 0.0, 1e-6);
    }
    LX_Delete_AnimController_Node(node);
  }
}

}  // namespace
}  // namespace anim_test
