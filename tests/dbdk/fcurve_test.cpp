// Function curves: evaluation against a numpy float32 reference of the
// formulas, the stepped curves, the binary chunk and its damaged forms.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_fcurve.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Curves are built in memory from short key lists, then evaluated, written to a stream, read back,
// copied and disposed, with results compared against fixed numbers or a Python reference. The
// tests get their curves from one builder and own them until a dispose call sets the pointer to
// null. Evaluation tests go straight from builder to value, while chunk tests pass through a
// rewound stream. The output version and the verbosity are global settings, so a test sets them
// before the call that depends on them, and the fixture resets them around each test.
struct Key {
  float time, value, left, right;
  short interpolation;
};

// Builds a curve the caller must dispose. The key count is narrowed to short, so lists have to
// stay small. Key fields not set here, such as splineIndex and keyType, keep what
// DK_fcvkeyAllocate gave them, and tests that need other values set them afterwards.
DK_Fcurve* curve_of(const std::vector<Key>& keys, short pre, short post, short interpolation, short type = 1) {
  DK_Fcurve* c = DK_fcurveAllocate();
  c->type = type;
  c->preExtrapolation = pre;
  c->postExtrapolation = post;
  c->interpolation = interpolation;
  c->nbKeys = static_cast<short>(keys.size());
  c->keys = DK_fcvkeyAllocate(static_cast<int>(keys.size()));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    c->keys[i].time = keys[i].time;
    c->keys[i].value = keys[i].value;
    c->keys[i].leftSlope = keys[i].left;
    c->keys[i].rightSlope = keys[i].right;
    c->keys[i].interpolation = keys[i].interpolation;
  }
  return c;
}

// Copies the bits with memcpy, because reading a float through an integer pointer would break the
// aliasing rules.
std::uint32_t bits_of(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

// Distance in units in the last place between two floats.
long ulps(float a, float b) {
  // Negative floats sort backwards when their bits are read as integers, so they are mirrored
  // below zero. -0.0 has the bits of INT32_MIN and maps to 0, the same as +0.0, and the smallest
  // negative float maps to -1. The subtraction is done in long, so the distance between floats of
  // opposite sign doesn't overflow where long has 64 bits.
  auto ordered = [](float v) {
    const std::int32_t i = static_cast<std::int32_t>(bits_of(v));
    return i < 0 ? static_cast<long>(INT32_MIN) - i : static_cast<long>(i);
  };
  return std::labs(ordered(a) - ordered(b));
}

// Nine significant digits bring a float back exactly.
std::string num(float v) {
  // The longest texts look like -1.23456789e-38, 15 characters, so 32 bytes leave ample room.
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

class Fcurve : public dk_test::Dk_Test {};

// Writes all curves into one JSON file, runs the reference once, then walks the curves and times
// in the same order to pair its lines with our values. A change to the order of either walk has to
// be made in both, or values of different curves get compared.
TEST_F(Fcurve, ValuesFollowTheFormulasWithinTwoUlps) {
  // Keys at 0, 2, 5 and 8: every interpolation, between them; every
  // extrapolation, at, before and beyond them (by whole and part periods).
  const std::vector<std::vector<Key>> key_sets = {
      {{0, 1, 0.5f, 0.25f, 0}, {2, 3, -1, 2, 0}, {5, -2, 0.1f, 0.3f, 0}, {8, 4, 1.5f, -0.5f, 0}},
      {{0, 1, 0.5f, 0.25f, 1}, {2, 3, -1, 2, 1}, {5, -2, 0.1f, 0.3f, 1}, {8, 4, 1.5f, -0.5f, 1}},
      {{0, 1, 0.5f, 0.25f, 2}, {2, 3, -1, 2, 2}, {5, -2, 0.1f, 0.3f, 2}, {8, 4, 1.5f, -0.5f, 2}},
      {{0, 1, 0.5f, 0.25f, 2}, {2, 3, -1, 2, 1}, {5, -2, 0.1f, 0.3f, 0}, {8, 4, 1.5f, -0.5f, 2}},
  };
  // The keys span a period of 8. So 16 lies one whole period after the last key and -8 one before
  // the first, while 11.125 and -9.5 fall inside a period.
  const std::vector<float> times = {-20, -9.5f, -8, -3.25f, -0.5f, 0, 0.3f, 1, 2, 2.75f, 3.9f, 5, 6.6f, 7.99f, 8,
                                    8.5f, 11.125f, 16, 19.3f, 40};
  std::ostringstream json;
  json << "{\"curves\": [";
  std::vector<DK_Fcurve*> curves;
  for (const auto& keys : key_sets)
    for (short curve_interp : {0, 1, 2})
      for (short pre : {0, 1, 2})
        for (short post : {0, 1, 2}) {
          curves.push_back(curve_of(keys, pre, post, curve_interp));
          // The curve has already been pushed, so a size above 1 means that another one precedes
          // it and a comma is due.
          json << (curves.size() > 1 ? ", " : "") << "{\"pre\": " << pre << ", \"post\": " << post
               << ", \"interpolation\": " << curve_interp << ", \"keys\": [";
          for (std::size_t i = 0; i < keys.size(); ++i)
            json << (i ? ", " : "") << "{\"time\": " << num(keys[i].time) << ", \"value\": " << num(keys[i].value)
                 << ", \"left\": " << num(keys[i].left) << ", \"right\": " << num(keys[i].right)
                 << ", \"interpolation\": " << keys[i].interpolation << "}";
          json << "], \"times\": [";
          for (std::size_t i = 0; i < times.size(); ++i) json << (i ? ", " : "") << num(times[i]);
          json << "]}";
        }
  json << "]}";
  const std::string text = json.str();
  // The temporary ofstream below is destroyed at the end of its statement, which flushes and
  // closes the file before the script opens it.
  const std::string in = path("curves.json"), out = path("values.txt");
  std::ofstream(in) << text;
  ASSERT_EQ(dk_test::run_script("fcurve_reference.py", {in}, out), 0) << "the numpy reference did not run";
  std::istringstream expected(dk_test::read_text(out));
  int compared = 0;
  for (DK_Fcurve* c : curves) {
    for (float t : times) {
      std::string line;
      ASSERT_TRUE(std::getline(expected, line));
      // The reference gives the bits of each float in hexadecimal, so no decimal rounding enters
      // the comparison.
      const std::uint32_t want_bits = static_cast<std::uint32_t>(std::stoul(line, nullptr, 16));
      float want;
      std::memcpy(&want, &want_bits, 4);
      const float got = DK_fcurveValue(c, t);
      EXPECT_LE(ulps(got, want), 2) << "t " << t << " pre " << c->preExtrapolation << " post "
                                    << c->postExtrapolation << " interpolation " << c->interpolation << " key "
                                    << c->keys[0].interpolation << ": " << got << " against " << want;
      ++compared;
    }
    DK_fcurveDispose(&c);
  }
  // 4 key sets, 27 combinations of curve interpolation and the two extrapolations, and 20 times:
  // 2160 comparisons. A loop that silently ran short would show here.
  EXPECT_EQ(compared, 4 * 27 * 20);
}

TEST_F(Fcurve, CycleAndLimits) {
  // The period is 5 - 1 = 4. A time a whole period early gives the first key's value, but a whole
  // period late gives the last key's, not the first's: -3 yields 10 and 9 yields 0. 5.5 wraps to
  // 1.5, a quarter of the way from 10 to 20, hence 12.5.
  DK_Fcurve* c = curve_of({{1, 10, 0, 0, 1}, {3, 20, 0, 0, 1}, {5, 0, 0, 0, 1}}, 2, 2, 1);
  EXPECT_EQ(DK_fcurveValue(c, 1 - 4), 10.0f);    // one period before the first key
  EXPECT_EQ(DK_fcurveValue(c, 5 + 4), 0.0f);     // one period after the last
  EXPECT_EQ(DK_fcurveValue(c, 5.5f), 12.5f);     // just after the last: as just after the first
  // 1e30 is a whole number of periods from 0, so three from the first key.
  EXPECT_EQ(DK_fcurveValue(c, 1e30f), DK_fcurveValue(c, 4));
  // Time 4 is halfway between 20 at 3 and 0 at 5, so both huge times give 10 here.
  EXPECT_EQ(DK_fcurveValue(c, -1e30f), DK_fcurveValue(c, 4));
  EXPECT_EQ(DK_fcurveIntegerValue(c, 1e30f, 0), 20);  // stepped: the key at 3 holds
  // A NaN time, or an infinite one, stays within the keys.
  EXPECT_TRUE(std::isnan(DK_fcurveValue(c, NAN)));
  EXPECT_TRUE(std::isnan(DK_fcurveValue(c, INFINITY)));
  // A period of 0 or less gives the end values.
  c->keys[2].time = 1;
  // The key time was edited in place, so the curve is told before it is evaluated again. First and
  // last key now both stand at 1, which makes the period 0; wrapping by it would divide by zero.
  DK_fcurveKeysChanged(c);
  EXPECT_EQ(DK_fcurveValue(c, -7), 10.0f);
  EXPECT_EQ(DK_fcurveValue(c, 9), 0.0f);
  EXPECT_EQ(DK_fcurveIntegerValue(c, 9, 0), 0);
  DK_fcurveDispose(&c);

  // Unsorted keys get the walk's answer: the first key from the second on
  // at or after the time.
  c = curve_of({{0, 1, 0, 0, 0}, {6, 2, 0, 0, 0}, {3, 3, 0, 0, 0}, {9, 4, 0, 0, 0}}, 0, 0, 0);
  // For 4 the search stops at the key at 6, so the one before it in the array gives 1. For 3 it
  // also stops at 6 and never gets to the exact match behind it. For 7 it passes 6 and 3, stops at
  // 9, and the key before that gives 3.
  EXPECT_EQ(DK_fcurveValue(c, 4), 1.0f);
  EXPECT_EQ(DK_fcurveValue(c, 3), 1.0f);
  EXPECT_EQ(DK_fcurveValue(c, 7), 3.0f);
  DK_fcurveDispose(&c);

  // No keys, one key.
  DK_Fcurve* empty = DK_fcurveAllocate();
  EXPECT_EQ(DK_fcurveValue(empty, 3), 0.0f);
  EXPECT_EQ(DK_fcurveIntegerValue(empty, 3, 0), 0);
  EXPECT_EQ(DK_fcurveValue(nullptr, 3), 0.0f);
  DK_fcurveDispose(&empty);
  for (short extrapolation : {0, 1, 2}) {
    // With one key there is no segment and no period. The key's value is returned for all three
    // extrapolations, and its slopes of 1 have no effect.
    c = curve_of({{2, 7.5f, 1, 1, 1}}, extrapolation, extrapolation, 1);
    for (float t : {-100.0f, 2.0f, 100.0f}) EXPECT_EQ(DK_fcurveValue(c, t), 7.5f);
    DK_fcurveDispose(&c);
  }
}

TEST_F(Fcurve, IllegalExtrapolationsAnswerZeroWithAMessageUnderVerbosityOne) {
  for (int verbosity : {0, 1, 2}) {
    DK_option.verbosity = verbosity;
    // Neither 3 nor 7 is a known mode. Time -1 lies before the first key and triggers the first
    // message, time 2 lies after the last and triggers the second.
    DK_Fcurve* c = curve_of({{0, 5, 0, 0, 1}, {1, 6, 0, 0, 1}}, 3, 7, 1);
    EXPECT_EQ(DK_fcurveValue(c, -1), 0.0f);
    EXPECT_EQ(DK_fcurveIntegerValue(c, 2, 0), 0);
    // Level 2 is as silent as level 0: the messages belong to level 1 alone. messages() also
    // starts a new capture, so a round doesn't see the text of the one before.
    EXPECT_EQ(messages(), verbosity == 1 ? "Error - fcurvePreValue: illegal extrapolation mode.\n"
                                           "Error - fcurvePostValue: illegal extrapolation mode\n"
                                         : "");
    DK_fcurveDispose(&c);
  }
}

TEST_F(Fcurve, SteppedCurves) {
  struct Case {
    float value;
    int mode0;
  };
  // The integers match adding 0.5 and cutting toward zero: -0.7 becomes -0.2 and then 0, -1.5
  // becomes -1. Values beyond the int range are held at its ends. The lowest int is written as a
  // subtraction because 2147483648 doesn't fit an int literal.
  for (const Case& k : {Case{0.4f, 0}, Case{0.5f, 1}, Case{-0.7f, 0}, Case{-1.5f, -1}, Case{1e30f, 2147483647},
                        Case{-1e30f, -2147483647 - 1}}) {
    DK_Fcurve* c = curve_of({{0, k.value, 0, 0, 2}, {4, 9, 0, 0, 2}}, 0, 0, 2, DK_FCV_MDL_HID);
    EXPECT_EQ(DK_fcurveIntegerValue(c, 0, 0), k.mode0) << k.value;
    // For this curve type the float value is a switch that looks at the sign of the stored value,
    // not at the rounded one: 0.4 gives 1 here although its integer value is 0.
    EXPECT_EQ(DK_fcurveValue(c, 0), k.value > 0 ? 1.0f : 0.0f) << k.value;
    // Between the keys the earlier key holds, whatever the interpolation.
    EXPECT_EQ(DK_fcurveIntegerValue(c, 3.9f, 0), k.mode0) << k.value;
    DK_fcurveDispose(&c);
  }
}

// Returns the chunk rewound to its start, ready to be read.
DK_Stream written(const DK_Fcurve* c) {
  DK_Stream s;
  DK_fcurveBinaryWrite(&s, c);
  dk_seek(&s, 0);
  return s;
}

TEST_F(Fcurve, ChunkRoundTripAndCountTagByOutputVersion) {
  DK_Fcurve* c = curve_of({{0, 1, 0.5f, 0.25f, 2}, {10, 4, -1, 2, 1}}, 2, 1, 2, 7);
  c->flags = 3;
  c->keys[1].keyType = DK_KEY_KEYPATH;
  c->keys[1].splineIndex = 3;
  for (float version : {2.62f, 2.65f, 3.7f}) {
    SI_versionOutput = version;
    DK_Stream s = written(c);
    // Byte 5 is the low byte of the count's tag. Tag 2 carries a 16-bit count and tag 8 a 32-bit
    // one, which accounts for the two extra bytes in the newer form.
    EXPECT_EQ(s.bytes[5], version <= 2.62f ? 2 : 8) << version;
    EXPECT_EQ(s.bytes.size(), version <= 2.62f ? 108u : 110u);
    DK_Fcurve* back = nullptr;
    EXPECT_EQ(DK_fcurveBinaryRead(&s, &back), 1);
    EXPECT_EQ(dk_left(&s), 0u);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nbKeys, 2);
    EXPECT_EQ(back->flags, 3);
    // Compares whole key records, so keyType and splineIndex have to survive the trip along with
    // times, values and slopes.
    EXPECT_EQ(std::memcmp(back->keys, c->keys, 2 * sizeof(DK_FcurveKey)), 0);
    DK_fcurveDispose(&back);
  }
  // Without a target the whole chunk is read and dropped.
  DK_Stream s = written(c);
  dk_seek(&s, s.bytes.size());
  // Two bytes behind the chunk act as a marker. If exactly these are left after the read, it
  // stopped at the chunk's end, neither short of it nor past it.
  dk_writeI16(&s, 0x1234);
  dk_seek(&s, 0);
  EXPECT_EQ(DK_fcurveBinaryRead(&s, nullptr), 1);
  EXPECT_EQ(dk_left(&s), 2u);
  DK_fcurveDispose(&c);
}

TEST_F(Fcurve, DamagedChunks) {
  DK_Fcurve* c = curve_of({{0, 1, 0, 0, 1}, {1, 2, 0, 0, 1}, {2, 3, 0, 0, 1}}, 0, 0, 1);
  SI_versionOutput = 3.7f;
  const DK_Stream whole = written(c);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    short keys;
  };
  std::vector<unsigned char> tail_count = whole.bytes;
  tail_count.pop_back(), tail_count.pop_back();  // the curve's end tag
  // After the keys come tag 8 with a count of 32767, tag 2 with a count of 9, and a new end tag.
  // Accepting either count would make nbKeys disagree with the three keys already held.
  for (int b : {0, 8, 0, 0, 0x7F, 0xFF, 0, 2, 0, 9, 0, 0}) tail_count.push_back(static_cast<unsigned char>(b));
  // Damage isn't reported as failure: the reader still returns 1 and a curve, with a key count
  // that its array can back. 0xFFFB is -5 as a 16-bit count and ends up as 0. In the last case
  // tags 9 and 16 are passed over without a payload, so the count of 1 behind them is still found.
  const std::vector<Case> cases = {
      {"cut at 20 bytes", std::vector<unsigned char>(whole.bytes.begin(), whole.bytes.begin() + 20), 0},
      {"a count after the keys is ignored", tail_count, 3},
      {"a count the file can't hold", {0, 8, 0x7F, 0xFF, 0xFF, 0xFF, 0, 7, 0, 1, 0, 0}, 0},
      {"a negative count", {0, 2, 0xFF, 0xFB, 0, 7, 0, 0}, 0},
      {"unknown tags carry nothing", {0, 9, 0, 0x10, 0, 2, 0, 1, 0, 7, 0, 11, 0, 2, 0x3F, 0x80, 0, 0, 0, 0, 0, 0}, 1},
  };
  for (const Case& k : cases) {
    DK_Stream s(k.bytes.data(), k.bytes.size());
    DK_Fcurve* back = nullptr;
    EXPECT_EQ(DK_fcurveBinaryRead(&s, &back), 1) << k.what;
    ASSERT_NE(back, nullptr) << k.what;
    EXPECT_EQ(back->nbKeys, k.keys) << k.what;
    if (back->nbKeys) {
      EXPECT_NE(back->keys, nullptr) << k.what;
    }
    // Neither result is checked. Evaluating and writing walk the keys, so a count larger than the
    // array would lead to a read outside it.
    DK_fcurveValue(back, 0.5f);
    DK_Stream out;
    DK_fcurveBinaryWrite(&out, back);
    DK_fcurveDispose(&back);
  }
  DK_fcurveDispose(&c);
}

TEST_F(Fcurve, KeysCopiesAndSlots) {
  DK_FcurveKey* keys = DK_fcvkeyAllocate(9);
  EXPECT_EQ(keys[0].splineIndex, -1);
  EXPECT_EQ(keys[15].time, 0.0f);  // room for 16
  DK_fcvkeyDispose(&keys);
  EXPECT_EQ(keys, nullptr);
  EXPECT_EQ(DK_fcvkeyAllocate(0), nullptr);

  DK_Fcurve* source = curve_of({{0, 1, 0, 0, 1}, {1, 2, 0, 0, 1}}, 1, 2, 1, 45);
  DK_Fcurve* same = curve_of({{5, 5, 0, 0, 0}, {6, 6, 0, 0, 0}}, 0, 0, 0);
  DK_FcurveKey* reused = same->keys;
  // Both curves hold two keys, so the target's array is kept and refilled. A null target gets a
  // new curve with its own array, and copying an empty curve leaves the target without keys.
  DK_fcurveCopy(source, &same);
  EXPECT_EQ(same->keys, reused);
  EXPECT_EQ(same->keys[1].value, 2.0f);
  EXPECT_EQ(same->type, 45);
  EXPECT_EQ(DK_fcurveValue(same, 0.5f), 1.5f);
  DK_Fcurve* fresh = nullptr;
  DK_fcurveCopy(source, &fresh);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->keys, source->keys);
  DK_Fcurve* empty = DK_fcurveAllocate();
  DK_fcurveCopy(empty, &fresh);
  EXPECT_EQ(fresh->keys, nullptr);
  EXPECT_EQ(fresh->nbKeys, 0);

  // The array owns its curves from here on. A null slot between them is allowed, and source and
  // same must not be used after the call.
  DK_Fcurve* slots[3] = {source, nullptr, same};
  DK_fcurveArrayDispose(slots, 3);
  EXPECT_EQ(slots[0], nullptr);
  DK_ActFcurve active[2] = {{1, fresh}, {1, empty}};
  DK_actFcurveArrayDispose(active, 2);
  EXPECT_EQ(active[0].fcurve, nullptr);
  // Disposal takes the curve out of the slot but leaves its active switch as it was.
  EXPECT_EQ(active[0].active, 1);
}

TEST_F(Fcurve, NameTable) {
  EXPECT_STREQ(DK_fcvName(0), "");
  EXPECT_STREQ(DK_fcvName(1), "MDL_SCL_X");
  EXPECT_STREQ(DK_fcvName(154), "SWEIGHT");
  EXPECT_STREQ(DK_fcvName(175), "MDL_HID");
  EXPECT_STREQ(DK_fcvName(198), "LIG_ASCL_Z");
  // The names tested end at 198. Ids beyond that, and negative ones, give null, so callers have to
  // check before using the text.
  EXPECT_EQ(DK_fcvName(199), nullptr);
  EXPECT_EQ(DK_fcvName(234), nullptr);
  EXPECT_EQ(DK_fcvName(235), nullptr);
  EXPECT_EQ(DK_fcvName(-1), nullptr);
}

}  // namespace
