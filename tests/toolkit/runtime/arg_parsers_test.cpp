// The value parsers, as one table: each row parses one value and names the
// status, the report keys and what must have been stored.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/arg_parsers.h"

namespace {

// Checks value parsers by tables of rows that run() works through in order: it calls parse under a
// fresh report capture, then compares the status, the report keys and what was stored. The row
// lambdas hold the test's local outputs by reference, and run() does not reset them between rows.
// A stored check on a refused value therefore often relies on what an earlier row left behind, so
// moving or removing a row can break a later one. Tests that need the report texts, token codes or
// process exits make their checks directly.
struct Row {
  std::string name;
  // A std::function rather than a plain function pointer, because the rows capture locals of their
  // test.
  std::function<int()> parse;
  int status;
  std::vector<std::string> keys;  // in order; "" is a line handed straight to the handler
  // Rows with nothing to say about the output leave this out, and the check then passes.
  std::function<bool()> stored = [] { return true; };
};

class Parsers : public ::testing::Test {
 protected:
  void SetUp() override { LX_Init_Tokens(); }
  void run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      // A new capture for each row keeps the reports of one row out of the next row's keys.
      rt_test::Capture capture;
      EXPECT_EQ(row.parse(), row.status);
      std::vector<std::string> keys;
      for (const auto& r : capture.all()) keys.push_back(r.key);
      // The whole sequence is compared, so an extra, missing or reordered report fails the row,
      // and a row with {} demands silence.
      EXPECT_EQ(keys, row.keys);
      EXPECT_TRUE(row.stored());
    }
  }
};

const char* const C = "Lx_Test()";

// The report and the 21 lines naming each allowed channel type.
std::vector<std::string> channel_refusal() {
  // Fills all 22 places with the empty key of the plain lines, then names the first. A channel
  // type added to or dropped from the allowed ones changes this count.
  std::vector<std::string> keys(22, "");
  keys[0] = "ERR_BAD_TOKEN_LIST";
  return keys;
}

TEST_F(Parsers, Numbers) {
  // Starts at -7, a value no row passes in, so a stored result cannot be mistaken for the starting
  // one.
  float f = -7;
  std::int32_t i = -7;
  LdVector v{};
  // The values sit at the limits: 1e-6 itself is refused as positive while 2e-6 passes, and 0 and
  // 1 both belong to the unit range. NaN compares false with everything, so a test for "below 0 or
  // above 1" would let it through; the row demands that it is refused.
  float two_and_half = 2.5f, tiny = 1e-6f, small = 2e-6f, zero = 0.0f, minus = -0.001f, one = 1.0f,
        over = 1.5f, nan = std::numeric_limits<float>::quiet_NaN();
  // The same 0 is accepted as a non-negative long and refused as a positive one.
  std::int32_t forty = 40, neg = -1, nought = 0;
  LdVector xyz{1, 2, 3};
  // A refused number leaves the output alone. The token row still finds the 2.5 of the row before
  // it, the -0.001 row finds the 0 stored just before, and the refused positive long finds the 0
  // of the earlier non-negative row.
  run({
      {"float", [&] { return LX_Parse_Float(C, &two_and_half, &f, Lt_SCALE); }, 0, {}, [&] { return f == 2.5f; }},
      {"float from a token", [&] { return LX_Parse_Float(C, Lt_ON, &f, Lt_SCALE); }, 1,
       {"ERR_BAD_PARAMS_FLOATPTR"}, [&] { return f == 2.5f; }},
      {"float at the end", [&] { return LX_Parse_Float(C, Lt_CMDEND, &f, Lt_SCALE); }, 1, {"ERR_BAD_PARAMS_FLOATPTR"}},
      {"float at a separator", [&] { return LX_Parse_Float(C, Lt_CMDSEP, &f, Lt_SCALE); }, 1,
       {"ERR_BAD_PARAMS_FLOATPTR"}},
      {"1e-6 is not above 1e-6", [&] { return LX_Parse_Pos_NZ_Float(C, &tiny, &f, Lt_SCALE); }, 1, {"ERR_POS_FLOAT"}},
      {"2e-6 is", [&] { return LX_Parse_Pos_NZ_Float(C, &small, &f, Lt_SCALE); }, 0, {}, [&] { return f == small; }},
      {"0 is not negative", [&] { return LX_Parse_Pos_Float(C, &zero, &f, Lt_SCALE); }, 0, {}, [&] { return f == 0; }},
      {"-0.001 is", [&] { return LX_Parse_Pos_Float(C, &minus, &f, Lt_SCALE); }, 1, {"ERR_BAD_NEG_FLOAT"},
       [&] { return f == 0; }},
      {"unit 0", [&] { return LX_Parse_Norm_Float(C, &zero, &f, Lt_SCALE); }, 0, {}},
      {"unit 1", [&] { return LX_Parse_Norm_Float(C, &one, &f, Lt_SCALE); }, 0, {}, [&] { return f == 1; }},
      {"unit 1.5", [&] { return LX_Parse_Norm_Float(C, &over, &f, Lt_SCALE); }, 1, {"ERR_BAD_NORM_FLOAT"}},
      {"unit NaN", [&] { return LX_Parse_Norm_Float(C, &nan, &f, Lt_SCALE); }, 1, {"ERR_BAD_NORM_FLOAT"}},
      {"long", [&] { return LX_Parse_Long(C, &forty, &i, Lt_SCALE); }, 0, {}, [&] { return i == 40; }},
      {"long from a token", [&] { return LX_Parse_Long(C, Lt_OFF, &i, Lt_SCALE); }, 1, {"ERR_BAD_PARAMS_LONGPTR"}},
      {"non-negative long 0", [&] { return LX_Parse_Pos_Long(C, &nought, &i, Lt_SCALE); }, 0, {}},
      {"non-negative long -1", [&] { return LX_Parse_Pos_Long(C, &neg, &i, Lt_SCALE); }, 1, {"ERR_BAD_NEG_LONG"}},
      {"positive long 0", [&] { return LX_Parse_Pos_NZ_Long(C, &nought, &i, Lt_SCALE); }, 1, {"ERR_BAD_POSNZ_LONG"},
       [&] { return i == 0; }},
      {"vector", [&] { return LX_Parse_Vector(C, &xyz, &v, Lt_TRANSLATE); }, 0, {}, [&] { return v.z == 3; }},
      {"vector from a token", [&] { return LX_Parse_Vector(C, Lt_XAXIS, &v, Lt_TRANSLATE); }, 1,
       {"ERR_BAD_PARAMS_VECTOR"}},
  });
}

TEST_F(Parsers, Arrays) {
  // Chosen so that the two range checks trip on different elements: 1.2 breaks the unit range but
  // is not negative, and -1.0 is the first negative one. With both flags set the unit range
  // decides, and there is one report although two elements are out of range.
  const float unit_bad[3] = {0.5f, 1.2f, -1.0f};
  // With a count of 2 the -2.0 is found. With a count of 1 the test stops before it and passes,
  // even with both flags set.
  const double doubles[2] = {0.25, -2.0};
  const std::int32_t ints[3] = {1, -2, 3};
  // The array parsers hand back the caller's own address and copy no elements.
  const float* fp = nullptr;
  const double* dp = nullptr;
  const std::int32_t* ip = nullptr;
  // Unlike the single numbers, an array that fails its range check is still handed out: fp equals
  // unit_bad although the status is 1. Callers have to go by the status, not by the pointer. The
  // second row clears fp first, since the first row left that same address in it.
  run({
      {"unit range wins", [&] { return LX_Parse_PtrToLdFloatArray(C, 3, 1, 1, unit_bad, &fp, Lt_DATA); }, 1,
       {"ERR_BAD_NORM_FLOAT2"}, [&] { return fp == unit_bad; }},
      {"non-negative", [&] { fp = nullptr; return LX_Parse_PtrToLdFloatArray(C, 3, 1, 0, unit_bad, &fp, Lt_DATA); },
       1, {"ERR_BAD_NEG_FLOAT2"}, [&] { return fp == unit_bad; }},
      {"unchecked", [&] { return LX_Parse_PtrToLdFloatArray(C, 3, 0, 0, unit_bad, &fp, Lt_DATA); }, 0, {}},
      {"count 0 tests nothing", [&] { return LX_Parse_PtrToLdFloatArray(C, 0, 1, 1, unit_bad, &fp, Lt_DATA); }, 0, {}},
      {"no array", [&] { return LX_Parse_PtrToLdFloatArray(C, 3, 0, 0, Lt_CMDSEP, &fp, Lt_DATA); }, 1,
       {"ERR_BAD_PARAMS_FLOATPTR2"}},
      {"doubles", [&] { return LX_Parse_PtrToLdDoubleArray(C, 2, 1, 0, doubles, &dp, Lt_DATA); }, 1,
       {"ERR_BAD_NEG_FLOAT2"}, [&] { return dp == doubles; }},
      {"first double only", [&] { return LX_Parse_PtrToLdDoubleArray(C, 1, 1, 1, doubles, &dp, Lt_DATA); }, 0, {}},
      {"ints", [&] { return LX_Parse_PtrToLdIntArray(C, 3, 1, ints, &ip, Lt_DATA); }, 1, {"ERR_BAD_NEG_LONG2"},
       [&] { return ip == ints; }},
      {"ints unchecked", [&] { return LX_Parse_PtrToLdIntArray(C, 3, 0, ints, &ip, Lt_DATA); }, 0, {}},
      {"no ints", [&] { return LX_Parse_PtrToLdIntArray(C, 3, 0, Lt_ON, &ip, Lt_DATA); }, 1,
       {"ERR_BAD_PARAMS_LONGPTR2"}},
  });
}

TEST_F(Parsers, Rotations) {
  const LdQuaternion q{0.1, 0.2, 0.3, 0.9};
  // The axis has length 2, so normalising divides z by 2 and gives 1, while the angle of 1.5 comes
  // through unchanged.
  const LdAngleAxis aa{{0, 0, 2}, 1.5};
  LdQuaternion qo{};
  LdAngleAxis ao{};
  // The end and a separator both count as a missing value (ERR_UNEXPECTED_END), whereas any other
  // token is a bad address (ERR_BAD_PARAMS_PTR). The refused row at the end still sees w at 0.9
  // from the first row, so nothing was written.
  run({
      {"quaternion", [&] { return LX_Parse_Quaternion(C, &q, &qo, Lt_QUATROTATE); }, 0, {},
       [&] { return qo.y == 0.2 && qo.w == 0.9; }},
      {"quaternion at the end", [&] { return LX_Parse_Quaternion(C, Lt_CMDEND, &qo, Lt_QUATROTATE); }, 1,
       {"ERR_UNEXPECTED_END"}, [&] { return qo.w == 0.9; }},
      {"quaternion at a separator", [&] { return LX_Parse_Quaternion(C, Lt_CMDSEP, &qo, Lt_QUATROTATE); }, 1,
       {"ERR_UNEXPECTED_END"}},
      {"quaternion from a token", [&] { return LX_Parse_Quaternion(C, Lt_SCALE, &qo, Lt_QUATROTATE); }, 1,
       {"ERR_BAD_PARAMS_PTR"}},
      {"angle-axis, axis normalised", [&] { return LX_Parse_AngleAxis(C, &aa, &ao, Lt_ROTATE); }, 0, {},
       [&] { return ao.axis.z == 1.0f && ao.axis.x == 0.0f && ao.angle == 1.5; }},
      {"angle-axis at the end", [&] { return LX_Parse_AngleAxis(C, Lt_CMDEND, &ao, Lt_ROTATE); }, 1,
       {"ERR_UNEXPECTED_END"}},
      {"angle-axis from a token", [&] { return LX_Parse_AngleAxis(C, Lt_ON, &ao, Lt_ROTATE); }, 1,
       {"ERR_BAD_PARAMS_PTR"}},
  });
}

TEST_F(Parsers, SwitchesAndKeywords) {
  // The Lt_OFF row sets sw to 5 before it parses, because the row before it already left 0 there
  // and the check would prove nothing.
  std::int16_t sw = -1, code = -1;
  // The keyword parsers hand out the token they read even when they refuse it: Lt_SCALE as an axis
  // and Lt_KFTCB as a channel type both end up here with status 1. The code is not touched in the
  // axis case and stays at the 293 of the row before.
  LdToken token = nullptr;
  // Keyword texts are case-sensitive, so "ON" is refused. An unknown text such as "waxis" is
  // reported twice, first as no keyword and then as not in the allowed list, followed by one plain
  // line for each of the three axes. A genuine but wrong token gets only the second report and its
  // lines.
  run({
      {"on", [&] { return LX_Parse_OnOff(C, "on", &sw, Lt_QUIET); }, 0, {}, [&] { return sw == 1; }},
      {"Lt_ON", [&] { return LX_Parse_OnOff(C, Lt_ON, &sw, Lt_QUIET); }, 0, {}, [&] { return sw == 1; }},
      {"off", [&] { return LX_Parse_OnOff(C, "off", &sw, Lt_QUIET); }, 0, {}, [&] { return sw == 0; }},
      {"Lt_OFF", [&] { sw = 5; return LX_Parse_OnOff(C, Lt_OFF, &sw, Lt_QUIET); }, 0, {}, [&] { return sw == 0; }},
      {"ON", [&] { return LX_Parse_OnOff(C, "ON", &sw, Lt_QUIET); }, 1, {"ERR_BAD_TOKEN"}},
      {"another token", [&] { return LX_Parse_OnOff(C, Lt_SCALE, &sw, Lt_QUIET); }, 1, {"ERR_BAD_TOKEN"}},
      {"separator", [&] { return LX_Parse_OnOff(C, Lt_CMDSEP, &sw, Lt_QUIET); }, 1, {"ERR_BAD_PARAMS_ONOFF"}},
      {"axis", [&] { return LX_Parse_Axis(C, Lt_YAXIS, Lt_ROTATE, &token, &code); }, 0, {},
       [&] { return token == Lt_YAXIS && code == 292; }},
      {"axis by text", [&] { return LX_Parse_Axis(C, "zaxis", Lt_ROTATE, &token, &code); }, 0, {},
       [&] { return code == 293; }},
      {"not an axis", [&] { return LX_Parse_Axis(C, Lt_SCALE, Lt_ROTATE, &token, &code); }, 1,
       {"ERR_BAD_TOKEN_LIST", "", "", ""}, [&] { return token == Lt_SCALE && code == 293; }},
      {"no axis", [&] { return LX_Parse_Axis(C, Lt_CMDEND, Lt_ROTATE, &token, &code); }, 1, {"ERR_UNEXPECTED_END"}},
      {"unknown text", [&] { return LX_Parse_Axis(C, "waxis", Lt_ROTATE, &token, &code); }, 1,
       {"ERR_BAD_TOKEN", "ERR_BAD_TOKEN_LIST", "", "", ""}},
      {"colour model", [&] { return LX_Parse_Color_Type(C, Lt_HSV, Lt_COLOR, &code); }, 0, {},
       [&] { return code == 265; }},
      {"colour name model", [&] { return LX_Parse_Color_Type(C, Lt_COLORNAME, Lt_COLOR, &code); }, 0, {},
       [&] { return code == 545; }},
      {"xyY3", [&] { return LX_Parse_Color_Type(C, "xyY3", Lt_COLOR, &code); }, 0, {}, [&] { return code == 503; }},
      {"no model", [&] { return LX_Parse_Color_Type(C, Lt_CMDSEP, Lt_COLOR, &code); }, 1, {"ERR_UNEXPECTED_END"}},
      {"channel type", [&] { return LX_Parse_AnimChannel_Types(C, Lt_QUATROTATE, Lt_TYPE, &token); }, 0, {},
       [&] { return token == Lt_QUATROTATE; }},
      {"controller as channel type", [&] { return LX_Parse_AnimChannel_Types(C, Lt_KFTCB, Lt_TYPE, &token); }, 1,
       channel_refusal(), [&] { return token == Lt_KFTCB; }},
      {"controller type", [&] { return LX_Parse_AnimController_Types(C, Lt_NOISE, Lt_TYPE, &token); }, 0, {}},
      {"no controller type", [&] { return LX_Parse_AnimController_Types(C, Lt_CMDEND, Lt_TYPE, &token); }, 1,
       {"ERR_UNEXPECTED_END"}},
  });
}

TEST_F(Parsers, RefusedTokenListsNameEachAllowedToken) {
  rt_test::Capture capture;
  LdToken out = nullptr;
  EXPECT_EQ(LX_Parse_Token_List(C, Lt_FOG, Lt_TYPE, &out, {Lt_ON, Lt_OFF}), 1);
  // One report plus one line for each of the two allowed tokens. ASSERT guards the indexing below.
  ASSERT_EQ(capture.all().size(), 3u);
  EXPECT_EQ(capture.all()[0].key, "ERR_BAD_TOKEN_LIST");
  EXPECT_EQ(capture.all()[1].text, "     Sub-token no. 1 = 'on'\n");
  EXPECT_EQ(capture.all()[2].text, "     Sub-token no. 2 = 'off'\n");
  EXPECT_EQ(capture.all()[2].type, LX_RECOVERABLE);
  // The refused token is stored all the same, so the output is meaningful only when the status is
  // 0.
  EXPECT_EQ(out, Lt_FOG);
}

TEST_F(Parsers, ColoursNamesAndPointers) {
  // One negative component is enough for a refusal, and nothing of that colour is stored: c.r
  // still holds the 0.2 of the row before.
  const float rgb[3] = {0.2f, 0.4f, 0.6f}, negative[3] = {-0.1f, 0, 0};
  // Three floats fill r, g and b, and the parse itself sets the alpha to 1.
  LX_RGBA c{};
  const void* p = nullptr;
  // The flag that admits an empty name does not admit a missing one: a separator is refused even
  // when 1 is passed.
  const char* name = nullptr;
  run({
      {"rgb", [&] { return LX_Parse_Color(C, rgb, &c, 264, Lt_COLOR); }, 0, {},
       [&] { return c.r == 0.2f && c.g == 0.4f && c.b == 0.6f && c.a == 1.0f; }},
      {"negative component", [&] { return LX_Parse_Color(C, negative, &c, 264, Lt_COLOR); }, 1,
       {"ERR_BAD_COLOR_COMP"}, [&] { return c.r == 0.2f; }},
      {"colour from a token", [&] { return LX_Parse_Color(C, Lt_RGB, &c, 264, Lt_COLOR); }, 1,
       {"ERR_BAD_PARAMS_COLOR"}},
      {"pointer", [&] { return LX_Parse_Ptr(C, rgb, &p, Lt_DATA); }, 0, {}, [&] { return p == rgb; }},
      {"pointer from a token", [&] { return LX_Parse_Ptr(C, Lt_DATA, &p, Lt_DATA); }, 1, {"ERR_BAD_PARAMS_PTR"}},
      {"file name", [&] { return LX_Parse_Filename(C, 0, "out.obj", &name, Lt_FILENAME); }, 0, {},
       [&] { return std::string(name) == "out.obj"; }},
      {"empty file name allowed", [&] { return LX_Parse_Filename(C, 1, "", &name, Lt_FILENAME); }, 0, {},
       [&] { return *name == '\0'; }},
      {"no file name", [&] { return LX_Parse_Filename(C, 1, Lt_CMDSEP, &name, Lt_FILENAME); }, 1,
       {"ERR_BAD_PARAMS_FN_PTR"}},
  });
}

TEST_F(Parsers, ColourNamesGoToTheColourDatabase) {
  // What the database answers (and reports) is its own affair; the parse
  // itself succeeds with an opaque colour.
  rt_test::Capture capture;
  // Starts fully transparent, so an alpha of 1 must have been written by the parse.
  LX_RGBA c{0, 0, 0, 0};
  // 545 is the code LX_Parse_Color_Type gives for Lt_COLORNAME, and it makes the parser read the
  // value as text instead of three floats.
  EXPECT_EQ(LX_Parse_Color(C, "red", &c, 545, Lt_COLOR), 0);
  EXPECT_EQ(c.a, 1.0f);
}

TEST_F(Parsers, Transformations) {
  // The components all differ, so a check on one of them also tells which vector arrived and in
  // which output.
  LdVector v1{1, 2, 3}, v2{4, 5, 6};
  float angle = 30.0f;
  LdMatrix m{};
  // A single non-zero element is enough to show that the matrix was copied.
  m.m[3][0] = 7;
  std::int16_t code = 0, axis = 0;
  LdMatrix mo{};
  float ao = 0;
  // Translate and scale write their vector to x, while rotate3d and shear write their first vector
  // to f, and rotate3d its second to s. The shear row passes v2 first, so f.x changes from the 1
  // left by rotate3d to 4.
  LdVector f{}, s{}, x{};
  // The operation is passed apart from its words, since a caller has already read it from the list
  // to know what to parse. The words exist only during the call, so the list is built and used up
  // in here.
  auto parse = [&](LdToken op, std::initializer_list<const void*> words) {
    LX_Arg_List list(words);
    return LX_Parse_Transformations(op, &code, &mo, &ao, &axis, &f, &s, &x, list);
  };
  // Each operation reads just the words it needs, so the good rows carry no end marker. Rotate
  // reads the axis before the angle: Lt_XAXIS gives 291, then 30 is stored. Failure reports come
  // from the parser of the word in question, which is why a missing axis gives ERR_UNEXPECTED_END
  // and a missing matrix ERR_BAD_PARAMS_PTR.
  run({
      {"translate", [&] { return parse(Lt_TRANSLATE, {&v1}); }, 0, {}, [&] { return code == 282 && x.y == 2; }},
      {"scale", [&] { return parse(Lt_SCALE, {&v2}); }, 0, {}, [&] { return code == 283 && x.y == 5; }},
      {"rotate", [&] { return parse(Lt_ROTATE, {Lt_XAXIS, &angle}); }, 0, {},
       [&] { return code == 284 && axis == 291 && ao == 30.0f; }},
      {"rotate3d", [&] { return parse(Lt_ROTATE3D, {&v1, &v2, &angle}); }, 0, {},
       [&] { return code == 330 && f.x == 1 && s.z == 6; }},
      {"shear", [&] { return parse(Lt_SHEAR, {&v2, &v1, &angle}); }, 0, {}, [&] { return code == 365 && f.x == 4; }},
      {"matrix", [&] { return parse(Lt_MATRIX, {&m}); }, 0, {}, [&] { return code == 360 && mo.m[3][0] == 7; }},
      {"not an operation", [&] { return parse(Lt_ON, {&v1}); }, 1, {"ERR_BAD_TOKEN"}},
      {"rotate cut short", [&] { return parse(Lt_ROTATE, {Lt_CMDEND}); }, 1, {"ERR_UNEXPECTED_END"}},
      {"rotate3d with a token", [&] { return parse(Lt_ROTATE3D, {&v1, Lt_XAXIS}); }, 1, {"ERR_BAD_PARAMS_VECTOR"}},
      {"matrix missing", [&] { return parse(Lt_MATRIX, {Lt_CMDEND}); }, 1, {"ERR_BAD_PARAMS_PTR"}},
  });
}

TEST_F(Parsers, EnabledOnOffReadsTwoWords) {
  std::int16_t sw = -1;
  auto parse = [&](std::initializer_list<const void*> words) {
    LX_Arg_List list(words);
    return LX_Parse_Enabled_OnOff(C, &sw, Lt_QUIET, list);
  };
  // A wrong first word is reported but the second is still read and stored, so a status of 0 does
  // not mean that nothing was reported. A list that stops at the first word gives
  // ERR_UNEXPECTED_END; one that stops at the second gives ERR_BAD_PARAMS_ONOFF.
  run({
      {"enabled on", [&] { return parse({Lt_ENABLED, "on"}); }, 0, {}, [&] { return sw == 1; }},
      {"wrong first word, parsing goes on", [&] { return parse({Lt_SCALE, Lt_OFF}); }, 0, {"ERR_WRONG_TOKEN"},
       [&] { return sw == 0; }},
      {"cut short", [&] { return parse({Lt_CMDSEP}); }, 1, {"ERR_UNEXPECTED_END"}},
      {"value missing", [&] { return parse({Lt_ENABLED, Lt_CMDEND}); }, 1, {"ERR_BAD_PARAMS_ONOFF"}},
  });
}

TEST_F(Parsers, TokenCodes) {
  EXPECT_EQ(Convert_SamplingMethod_To_Short(Lt_EWA), 457);
  // Lt_OFF shares 457 with Lt_EWA, so the way back from the code cannot tell the two apart.
  EXPECT_EQ(Convert_SamplingMethod_To_Short(Lt_OFF), 457);
  EXPECT_EQ(Convert_SamplingMethod_To_Short(Lt_MIPMAP), 453);
  EXPECT_EQ(Convert_SamplingMethod_To_LdToken(452), Lt_POINTSAMPLE);
  // An unknown sampling code falls back to Lt_EWA, where the converters in the last test end the
  // process.
  EXPECT_EQ(Convert_SamplingMethod_To_LdToken(999), Lt_EWA);
  // Each row is checked in both directions. It names its own converters because a code belongs to
  // a family: Lt_OFF is 271 for culling and for the TYPEx tokens, but 457 as a sampling method.
  // The codes also have gaps, from 611 for Lt_TYPE4 to 778 for Lt_TYPE5, so they cannot be
  // computed from the number in the name.
  const struct {
    LdToken* token;
    std::int16_t code;
    std::int16_t (*to_code)(LdToken);
    LdToken (*to_token)(std::int16_t);
  } pairs[] = {
      {&Lt_DGPRLE, 421, Convert_ImageFileType_To_Short, Convert_ImageFileType_To_LdToken},
      {&Lt_JPEG, 791, Convert_ImageFileType_To_Short, Convert_ImageFileType_To_LdToken},
      {&Lt_EIIMG, 842, Convert_ImageFileType_To_Short, Convert_ImageFileType_To_LdToken},
      {&Lt_OFF, 271, Convert_CullingType_To_Short, Convert_CullingType_To_LdToken},
      {&Lt_DISABLED, 489, Convert_CullingType_To_Short, Convert_CullingType_To_LdToken},
      {&Lt_OFF, 271, Convert_TYPEx_To_Short, Convert_TYPEx_To_LdToken},
      {&Lt_TYPE4, 611, Convert_TYPEx_To_Short, Convert_TYPEx_To_LdToken},
      {&Lt_TYPE5, 778, Convert_TYPEx_To_Short, Convert_TYPEx_To_LdToken},
      {&Lt_TYPE10, 783, Convert_TYPEx_To_Short, Convert_TYPEx_To_LdToken},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(p.to_code(*p.token), p.code) << *p.token;
    EXPECT_EQ(p.to_token(p.code), *p.token) << p.code;
  }
}

TEST_F(Parsers, UnknownCodesReachTheDefault) {
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run; it checks
  // for status 1 and the message on stderr. Lt_EWA is a genuine token, just not an image file
  // type.
  EXPECT_EXIT(Convert_ImageFileType_To_Short(Lt_EWA), ::testing::ExitedWithCode(1), "cannot occur");
  EXPECT_EXIT(Convert_CullingType_To_LdToken(0), ::testing::ExitedWithCode(1), "cannot occur");
  EXPECT_EXIT(Convert_TYPEx_To_Short(nullptr), ::testing::ExitedWithCode(1), "cannot occur");
}

}  // namespace
