// Key reduction: per-frame samples of a scipy spline reduced and checked by
// an independent rebuild of the curve through the kept keys, the keys that
// always stay, angle peaks and jumps, quaternion lists, the tolerances'
// fall-backs and the time extents.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <vector>

#include "tests/toolkit/animation/anim_support.h"
#include "tests/toolkit/animation/python_check.h"
#include "toolkit/animation/key_reduction.h"
#include "toolkit/runtime/api/lx_math.h"

namespace anim_test {
namespace {

using KeyReduction = AnimTest;

constexpr int kFrame = 160;

struct Frame_Sample {
  int time;
  std::vector<float> values;
};

// A loose list of one key per sample.
LX_AnimKeyframe_Node* list_of(const std::vector<Frame_Sample>& samples) {
  LX_AnimKeyframe_Node* head = nullptr;
  LX_AnimKeyframe_Node* tail = nullptr;
  for (const Frame_Sample& s : samples) {
    LX_AnimKeyframe_Node* alone = nullptr;
    LX_AnimKeyframe_Node* key = LX_Alloc_AnimKeyframe_Node(nullptr, s.time, &alone);
    key->value_kind = s.values.size() == 3 ? Lt_VECTORVALUE : Lt_VALUE;
    for (std::size_t i = 0; i < s.values.size(); ++i) key->value[i] = s.values[i];
    key->previous = tail;
    (tail ? tail->next : head) = key;
    tail = key;
  }
  return head;
}

std::vector<Frame_Sample> parse_samples(const std::string& text) {
  std::vector<Frame_Sample> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    Frame_Sample s{};
    if (!(words >> word >> s.time) || word != "sample") continue;
    double v;
    while (words >> v) s.values.push_back(static_cast<float>(v));
    out.push_back(s);
  }
  return out;
}


TEST_F(KeyReduction, ScipySplineStaysWithinTheDistance) {
  // Each reduction's samples and keys go into a file of their own; scipy
  // judges them all in one run at the end.
  struct Reduction {
    int components;
    float distance;
    int kept;
    std::string path;
  };
  std::vector<Reduction> reductions;
  for (int components : {1, 3}) {
    const std::vector<Frame_Sample> samples =
        parse_samples(run_fixture_script("check_reduction.py samples " + std::to_string(components)));
    ASSERT_EQ(samples.size(), 200u) << "the scipy sampler did not run (python3-scipy)";
    for (float distance : {0.01f, 0.5f}) {
      curr_scene->export_reduce_distance = distance;
      LX_AnimKeyframe_Node* head = list_of(samples);
      LX_AnimKeyframe_Node* const first = head;
      LX_ReduceKeys(&head, 0, 199 * kFrame, kFrame, 0);
      ASSERT_EQ(head, first);
      const int kept = lx_anim_count_keyframes(head);
      EXPECT_GE(kept, 4);
      EXPECT_LT(kept, 200) << components << " components at " << distance;
      EXPECT_EQ(lx_anim_last_keyframe(head)->time, 199 * kFrame);

      // Per process: other checkouts may run this test at the same time.
      const std::string path = ::testing::TempDir() + "reduction_" + std::to_string(::getpid()) + "_" +
                               std::to_string(components) + "_" + std::to_string(reductions.size()) + ".txt";
      {
        std::ofstream out(path);
        for (const Frame_Sample& s : samples) {
          out << "sample " << s.time;
          for (float v : s.values) out << ' ' << v;
          out << '\n';
        }
        for (const LX_AnimKeyframe_Node* k = head; k; k = k->next) {
          out << "key " << k->time;
          for (int i = 0; i < components; ++i) out << ' ' << k->value[i];
          out << '\n';
        }
      }
      reductions.push_back({components, distance, kept, path});
      // The looser distance keeps fewer keys.
      if (distance > 0.1f) EXPECT_LT(kept, 30);
      LX_Delete_All_AnimKeyframe_Nodes(&head);
    }
  }
  std::string arguments;
  for (const Reduction& r : reductions) arguments += " " + r.path + " " + std::to_string(r.distance);
  int status = -1;
  std::istringstream verdicts(run_fixture_script("check_reduction.py check" + arguments, &status));
  for (const Reduction& r : reductions) {
    std::string verdict;
    std::getline(verdicts, verdict);
    EXPECT_EQ(verdict, "ok") << r.components << " components at " << r.distance << " kept " << r.kept;
    std::remove(r.path.c_str());
  }
  EXPECT_EQ(reductions.size(), 4u);
  // The temporary controllers are gone with their names.
  EXPECT_EQ(curr_scene->anim_controllers.head, nullptr);
}

TEST_F(KeyReduction, StraightLineKeepsFourAndTheEnds) {
  std::vector<Frame_Sample> line;
  for (int f = 0; f < 50; ++f) line.push_back({f * kFrame, {0.25f * f}});
  LX_AnimKeyframe_Node* head = list_of(line);
  LX_ReduceKeys(&head, 0, 49 * kFrame, kFrame, 0);
  EXPECT_EQ(lx_anim_count_keyframes(head), 4);
  EXPECT_EQ(head->time, 0);
  EXPECT_EQ(lx_anim_last_keyframe(head)->time, 49 * kFrame);
  LX_Delete_All_AnimKeyframe_Nodes(&head);
}

TEST_F(KeyReduction, ShortListsAndBadRanges) {
  struct Case {
    const char* what;
    int keys;
    int end;
    int step;
    int kept;
  };
  const Case cases[] = {
      {"two keys", 2, kFrame, kFrame, 2},
      {"three keys test only the second", 3, 2 * kFrame, kFrame, 2},
      {"four keys stop after one", 4, 3 * kFrame, kFrame, 3},
      {"step 0", 20, 19 * kFrame, 0, 20},
      {"end before start", 20, -kFrame, kFrame, 20},
  };
  for (const Case& c : cases) {
    std::vector<Frame_Sample> line;
    for (int f = 0; f < c.keys; ++f) line.push_back({f * kFrame, {1.0f * f}});
    LX_AnimKeyframe_Node* head = list_of(line);
    LX_ReduceKeys(&head, 0, c.end, c.step, 0);
    EXPECT_EQ(lx_anim_count_keyframes(head), c.kept) << c.what;
    LX_Delete_All_AnimKeyframe_Nodes(&head);
  }
  LX_AnimKeyframe_Node* none = nullptr;
  LX_ReduceKeys(&none, 0, 100, 1, 0);
  LX_ReduceKeys(nullptr, 0, 100, 1, 0);
  EXPECT_EQ(none, nullptr);
}

TEST_F(KeyReduction, AnglePeaksAndJumpsStay) {
  // A slow sine of small amplitude: the whole wave lies within 5 degrees of
  // a flat line, yet its crests and troughs stay.
  std::vector<Frame_Sample> wave;
  for (int f = 0; f <= 120; ++f) wave.push_back({f * kFrame, {0.03f * std::sin(f * 2.0f * 3.14159265f / 40.0f)}});
  curr_scene->export_reduce_angle = 0.0f;  // falls back to 5 degrees
  LX_AnimKeyframe_Node* head = list_of(wave);
  LX_ReduceKeys(&head, 0, 120 * kFrame, kFrame, 1);
  std::vector<int> kept;
  for (const LX_AnimKeyframe_Node* k = head; k; k = k->next) kept.push_back(k->time / kFrame);
  for (int peak : {10, 30, 50, 70, 90, 110})
    EXPECT_NE(std::find(kept.begin(), kept.end(), peak), kept.end()) << "peak at frame " << peak;
  EXPECT_LT(kept.size(), 40u);
  LX_Delete_All_AnimKeyframe_Nodes(&head);

  // A jump of pi or more keeps both sides.
  std::vector<Frame_Sample> jump;
  for (int f = 0; f < 30; ++f) jump.push_back({f * kFrame, {f < 15 ? 0.0f : 3.2f}});
  head = list_of(jump);
  LX_ReduceKeys(&head, 0, 29 * kFrame, kFrame, 1);
  bool before = false, after = false;
  for (const LX_AnimKeyframe_Node* k = head; k; k = k->next) {
    before = before || k->time == 14 * kFrame;
    after = after || k->time == 15 * kFrame;
  }
  EXPECT_TRUE(before && after);
  LX_Delete_All_AnimKeyframe_Nodes(&head);
}

TEST_F(KeyReduction, QuaternionListKeepsTheRotationWithinTheAngle) {
  // A steady turn about Y: relative rotations of one frame's angle each.
  const double per_frame = 0.01;
  LX_AnimKeyframe_Node* head = nullptr;
  LX_AnimKeyframe_Node* tail = nullptr;
  for (int f = 0; f < 60; ++f) {
    LX_AnimKeyframe_Node* alone = nullptr;
    LX_AnimKeyframe_Node* key = LX_Alloc_AnimKeyframe_Node(nullptr, f * kFrame, &alone);
    key->value_kind = Lt_QUATVALUE;
    LdVector axis{0.0f, 1.0f, 0.0f};
    Lx_AngleAxis2Q(&axis, f == 0 ? 0.0 : per_frame, &key->rotation, 0);
    key->rotation_forms = LX_KF_QUAT_SET;
    key->previous = tail;
    (tail ? tail->next : head) = key;
    tail = key;
  }
  LX_ReduceKeys(&head, 0, 59 * kFrame, kFrame, 0);
  // A key whose relative angle (grown by the keys its next key absorbed)
  // stands above both neighbours' is a turn of the curve and stays, so a
  // steady turn keeps a key every few frames.
  EXPECT_GE(lx_anim_count_keyframes(head), 4);
  EXPECT_LT(lx_anim_count_keyframes(head), 20);
  // The absolute rotation at the end is still 59 frames' turn.
  double total = 0.0;
  for (LX_AnimKeyframe_Node* k = head; k; k = k->next) {
    LdQuaternion q = k->rotation;
    LdVector axis;
    double angle;
    Lx_Q2AngleAxis(&q, &axis, &angle);
    total += angle;
  }
  EXPECT_NEAR(total, 59 * per_frame, 1e-5);
  LX_Delete_All_AnimKeyframe_Nodes(&head);
}

TEST_F(KeyReduction, TimeExtents) {
  std::int32_t earliest = 5, latest = 6;
  LX_FindKeyframeListTimeExtents(nullptr, 1, &earliest, &latest);
  EXPECT_EQ(earliest, 268435455);
  EXPECT_EQ(latest, -999999);
  LX_AnimKeyframe_Node* head = list_of({{100, {0.0f}}, {900, {1.0f}}});
  LX_FindKeyframeListTimeExtents(head, 0, &earliest, &latest);
  EXPECT_EQ(earliest, 100);
  EXPECT_EQ(latest, 900);
  // Without the reset a second list only widens the pair.
  LX_AnimKeyframe_Node* other = list_of({{400, {0.0f}}, {1200, {1.0f}}});
  LX_FindKeyframeListTimeExtents(other, 0, &earliest, &latest);
  EXPECT_EQ(earliest, 100);
  EXPECT_EQ(latest, 1200);
  LX_Delete_All_AnimKeyframe_Nodes(&head);
  LX_Delete_All_AnimKeyframe_Nodes(&other);
}

}  // namespace
}  // namespace anim_test
