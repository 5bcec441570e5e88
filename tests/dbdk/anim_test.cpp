// The animation token stream: tokens and strings, indentation, values and
// triples, positions, curves and splines written and read back, and the
// material entry.
#include <cstdlib>
#include <string>

#include "dbdk/dk_anim.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_spline.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Drives the animation text readers and writers, mostly by writing a record to one stream, reading
// its bytes through another and comparing the two. The readers stay one word ahead: when one
// returns, DK_animToken already holds the word after its record, so the tests append a marker such
// as END and check that it is the current token. Some readers fetch their first word themselves,
// while the curve reader expects it to be loaded by DK_in_animToken. Token, indentation, file
// version and the write switch are globals, so DK_animReset runs on both sides of each test.
class Anim : public dk_test::Dk_Test {
 protected:
  void SetUp() override {
    Dk_Test::SetUp();
    DK_animReset();
  }
  void TearDown() override {
    DK_animReset();
    Dk_Test::TearDown();
  }
};

// Builds a curve whose fields differ from key to key, so that a swapped or skipped field shows up
// in expect_same. The caller disposes of it.
DK_Fcurve* curve(short type, int keys) {
  DK_Fcurve* c = DK_fcurveAllocate();
  c->type = type;
  c->preExtrapolation = 1;
  c->postExtrapolation = 2;
  c->flags = 5;
  c->interpolation = 2;
  c->keys = DK_fcvkeyAllocate(keys);
  c->nbKeys = static_cast<short>(keys);
  for (int i = 0; i < keys; ++i) {
    DK_FcurveKey& k = c->keys[i];
    // Times, values and slopes are whole numbers or multiples of an eighth, which both float and
    // short decimal text hold exactly; expect_same can therefore compare with plain equality.
    k.time = 10.0f * i;
    k.value = 0.5f + i;
    k.leftSlope = -0.25f * i;
    k.rightSlope = 0.125f;
    k.interpolation = static_cast<short>(i % 3);
    k.flag = static_cast<short>(i);
    k.keyType = static_cast<short>(i % 4);
    // Only key type 2 gets a real spline index. With five keys that is key 2 alone; a curve of two
    // keys has none.
    k.splineIndex = k.keyType == 2 ? 7 : -1;
  }
  return c;
}

// A failed ASSERT leaves this helper only, and the calling test goes on.
void expect_same(const DK_Fcurve* a, const DK_Fcurve* b) {
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->type, b->type);
  EXPECT_EQ(a->preExtrapolation, b->preExtrapolation);
  EXPECT_EQ(a->postExtrapolation, b->postExtrapolation);
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->interpolation, b->interpolation);
  // Must stop here on a mismatch, or the loop would index past the shorter key array.
  ASSERT_EQ(a->nbKeys, b->nbKeys);
  for (int i = 0; i < a->nbKeys; ++i) {
    EXPECT_EQ(a->keys[i].time, b->keys[i].time) << i;
    EXPECT_EQ(a->keys[i].value, b->keys[i].value) << i;
    EXPECT_EQ(a->keys[i].leftSlope, b->keys[i].leftSlope) << i;
    EXPECT_EQ(a->keys[i].rightSlope, b->keys[i].rightSlope) << i;
    EXPECT_EQ(a->keys[i].interpolation, b->keys[i].interpolation) << i;
    EXPECT_EQ(a->keys[i].flag, b->keys[i].flag) << i;
    EXPECT_EQ(a->keys[i].keyType, b->keys[i].keyType) << i;
    EXPECT_EQ(a->keys[i].splineIndex, b->keys[i].splineIndex) << i;
  }
}

TEST_F(Anim, TokensStringsAndIndentation) {
  DK_incIndent(2);
  // Two levels give six blanks after the newline, so a level is three blanks wide.
  EXPECT_STREQ(DK_animIndentString, "\n      ");
  DK_incIndent(-5);
  // Going down five levels from two stops at zero.
  EXPECT_STREQ(DK_animIndentString, "\n");
  DK_Stream s(std::string("  'hello world'  '' 12\tx\r "));
  char* hello = DK_stringReadAsciiAnimation(&s);
  EXPECT_STREQ(hello, "hello world");
  std::free(hello);
  // Empty quotes give null, not an empty string, so a caller can't tell them from a missing
  // string.
  EXPECT_EQ(DK_stringReadAsciiAnimation(&s), nullptr);
  short v = 0;
  EXPECT_EQ(DK_in_animSValue(&s, &v), 1);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(DK_in_animToken(&s), 1);
  EXPECT_EQ(DK_animToken, "x\r");  // a carriage return is no blank here
  // At the end of the text the call answers 0 and also clears the token, so no stale word is left
  // behind.
  EXPECT_EQ(DK_in_animToken(&s), 0);
  EXPECT_EQ(DK_animToken, "");
  EXPECT_EQ(DK_stringReadAsciiAnimation(&s), nullptr);
}

TEST_F(Anim, ValuesAndTriples) {
  DK_WRITE_ANIMATION = 1;
  DK_Fcurve* c = curve(55, 2);
  DK_Stream out;
  // The first curve missing: three numbers, whatever else exists.
  DK_value3WriteAsciiAnimation(&out, 1, 2, 3, nullptr, c, c);
  EXPECT_EQ(dk_text(out), "1 2 3 ");
  DK_Stream in(std::string("7 8 9 NEXT"));
  float x = 0, y = 0, z = 0;
  // Null curve slots are accepted when the text holds plain numbers. The sum 7 + 8 + 9 = 24 covers
  // all three outputs in one check.
  EXPECT_EQ(DK_value3ReadAsciiAnimation(&in, &x, &y, &z, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(x + y + z, 24.0f);
  EXPECT_EQ(DK_animToken, "NEXT");
  // Read-first 0 starts at the current token.
  DK_Stream v(std::string("2.5 after"));
  // Loads "2.5" first, because the final argument 0 below tells the reader not to fetch a word of
  // its own.
  DK_in_animToken(&v);
  float value = 0;
  EXPECT_EQ(DK_valueReadAsciiAnimation(&v, &value, nullptr, 0), 1);
  EXPECT_EQ(value, 2.5f);
  EXPECT_EQ(DK_animToken, "after");
  // A value with a curve reads back its curve.
  DK_Stream cv;
  DK_valueWriteAsciiAnimation(&cv, 4.0f, c);
  dk_printf(&cv, " END ");
  // A fresh stream over the written bytes starts at their beginning, whereas the position of the
  // written one is at its end.
  DK_Stream back(cv.bytes.data(), cv.bytes.size());
  DK_Fcurve* got = nullptr;
  EXPECT_EQ(DK_valueReadAsciiAnimation(&back, &value, &got, 1), 1);
  expect_same(c, got);
  EXPECT_EQ(DK_animToken, "END");
  DK_fcurveDispose(&got);
  DK_fcurveDispose(&c);
}

TEST_F(Anim, CurvesKeepTheirKeysAndOlderFilesEndKeysAtFlag) {
  DK_Fcurve* c = curve(45, 5);
  DK_Stream out;
  DK_fcurveWriteAsciiAnimation(&out, c);
  dk_printf(&out, " AFTER");
  const std::string text = dk_text(out);
  // The type is written as a name, not a number: 45 comes out as MAT_AMB_R.
  EXPECT_NE(text.find("CURVE_TYPE MAT_AMB_R "), std::string::npos) << text;
  EXPECT_NE(text.find("SPLINE_INDEX 7 "), std::string::npos);
  DK_Stream in(out.bytes.data(), out.bytes.size());
  // The curve reader starts from the current token, so CURVE_TYPE has to be loaded before the
  // call.
  DK_in_animToken(&in);
  DK_Fcurve* back = nullptr;
  EXPECT_EQ(DK_fcurveReadAsciiAnimation(&in, &back), 1);
  expect_same(c, back);
  EXPECT_EQ(DK_animToken, "AFTER");
  DK_fcurveDispose(&back);

  // A file of 2.02 or older: a key ends at its FLAG.
  DK_animFileVersion = 2.0f;
  // Each key has only TIME, VALUE and FLAG, and nothing but FLAG separates the first key from the
  // second. Were FLAG not taken as the end, the second TIME would not start a new key.
  DK_Stream old(std::string("CURVE_TYPE MDL_POS KEYS 2 TIME 1 VALUE 2 FLAG 3 TIME 4 VALUE 5 FLAG 6 END"));
  DK_in_animToken(&old);
  EXPECT_EQ(DK_fcurveReadAsciiAnimation(&old, &back), 1);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->nbKeys, 2);
  EXPECT_EQ(back->keys[1].time, 4.0f);
  EXPECT_EQ(back->keys[1].flag, 6);
  // The text gives no interpolation, so 1 is the value such a key is left with.
  EXPECT_EQ(back->keys[1].interpolation, 1);
  EXPECT_EQ(DK_animToken, "END");
  DK_fcurveDispose(&back);

  // A name no curve id has (the table has slots without names) leaves the type.
  DK_Stream odd(std::string("CURVE_TYPE MAT_AMB_P KEYS 1 TIME 1 END"));
  DK_in_animToken(&odd);
  EXPECT_EQ(DK_fcurveReadAsciiAnimation(&odd, &back), 1);
  ASSERT_TRUE(back);
  // The type stays 0 and the rest of the curve is still read, so an unknown name does not lose the
  // keys.
  EXPECT_EQ(back->type, 0);
  DK_fcurveDispose(&back);

  // A curve without keys leaves its slot empty; a key count no text can hold reads none.
  DK_Stream none(std::string("CURVE_TYPE MDL_POS FLAGS 1 KEYS 30000 x"));
  DK_in_animToken(&none);
  DK_fcurveReadAsciiAnimation(&none, &back);
  // The text claims 30000 keys but holds one more word, so no curve is handed back.
  EXPECT_EQ(back, nullptr);
  DK_fcurveDispose(&c);
}

TEST_F(Anim, SplinesAndPositions) {
  DK_WRITE_ANIMATION = 1;
  DK_Spline* sp = DK_splineAllocate();
  sp->name = dk_strdup("path one");
  sp->type = DK_SPLINE_BEZIER;
  sp->close = 1;
  sp->tension = 0.25f;
  sp->keyFrameFlag = 1;
  sp->selected = 2;
  sp->nbKeys = 2;
  sp->keys = DK_splineKeyAllocate(2);
  // Only the second key is filled in, which makes the checks below depend on reading past the
  // first.
  sp->keys[1].position[2] = 3.5f;
  sp->keys[1].next[0] = -1.0f;
  sp->keys[1].flag = 1;
  DK_Fcurve* c = curve(7, 2);
  const float p[3] = {1, 2, 3};

  // Each row supplies what makes the writer choose one form of position, and names the keyword its
  // text must start with.
  struct Case {
    const char* name;
    const char* constraint;
    const char* pathModel;
    const DK_Spline* spline;
    bool explicitCurves;
    const char* first;
  } cases[] = {{"static", nullptr, nullptr, nullptr, false, "STATIC"},
               {"constraint", "other", nullptr, nullptr, false, "CONSTRAINT"},
               {"path model", nullptr, "guide", nullptr, false, "PATH_MODEL"},
               {"path", nullptr, nullptr, sp, false, "PATH"},
               {"explicit", nullptr, nullptr, nullptr, true, "EXPLICIT"}};
  for (const Case& k : cases) {
    DK_Stream out;
    // The path curve and constraint type 3 are passed in every row. The static row shows that a
    // path curve alone does not make a position a path.
    DK_positionWriteAsciiAnimation(&out, p, c, k.spline, k.constraint, 3, k.explicitCurves ? c : nullptr,
                                   k.explicitCurves ? c : nullptr, k.explicitCurves ? c : nullptr, k.pathModel);
    dk_printf(&out, " END ");
    // A prefix test: rfind limited to position 0 finds the keyword at the start or not at all.
    // PATH also begins PATH_MODEL, so it is the spline check below that confirms the plain path
    // form.
    EXPECT_EQ(dk_text(out).rfind(k.first, 0), 0u) << k.name;
    DK_Stream in(out.bytes.data(), out.bytes.size());
    float pos[3] = {0, 0, 0};
    // All outputs start null, so those a form does not fill are still null when the row is cleaned
    // up.
    DK_Fcurve *path = nullptr, *x = nullptr, *y = nullptr, *z = nullptr;
    DK_Spline* spline = nullptr;
    char *name = nullptr, *model = nullptr;
    short type = 0;
    EXPECT_EQ(DK_positionReadAsciiAnimation(&in, pos, &path, &spline, &name, &type, &x, &y, &z, &model), 1);
    EXPECT_EQ(DK_animToken, "END") << k.name;
    if (k.first[0] == 'S') {
      EXPECT_EQ(pos[2], 3.0f);
    }
    if (k.constraint) {
      EXPECT_STREQ(name, "other");
      EXPECT_EQ(type, 3);
    }
    if (k.pathModel) {
      EXPECT_STREQ(model, "guide");
      expect_same(c, path);
    }
    // z is the last of the three explicit curves in the argument list; comparing it shows the
    // reader got through the two before it.
    if (k.explicitCurves) expect_same(c, z);
    if (k.spline) {
      expect_same(c, path);
      ASSERT_TRUE(spline);
      EXPECT_STREQ(spline->name, "path one");
      EXPECT_EQ(spline->type, DK_SPLINE_BEZIER);
      EXPECT_EQ(spline->close, 1);
      EXPECT_EQ(spline->keyFrameFlag, 1);
      EXPECT_EQ(spline->selected, 2);
      ASSERT_EQ(spline->nbKeys, 2);
      EXPECT_EQ(spline->keys[1].position[2], 3.5f);
      EXPECT_EQ(spline->keys[1].next[0], -1.0f);
      EXPECT_EQ(spline->keys[1].flag, 1);
    }
    DK_fcurveDispose(&path), DK_fcurveDispose(&x), DK_fcurveDispose(&y), DK_fcurveDispose(&z);
    DK_splineDispose(&spline);
    std::free(name), std::free(model);
  }
  // Without animation a position is static whatever it has.
  DK_WRITE_ANIMATION = 0;
  DK_Stream still;
  DK_positionWriteAsciiAnimation(&still, p, c, sp, "other", 1, c, c, c, "guide");
  // Spline, constraint, explicit curves and path model are all supplied, yet only the keyword and
  // the numbers are written, the latter one indentation level in.
  EXPECT_EQ(dk_text(still), "STATIC \n   1 2 3 ");
  DK_fcurveDispose(&c);
  DK_splineDispose(&sp);
}

TEST_F(Anim, MaterialEntries) {
  // SPECULAR takes four numbers, three for the colour and then the exponent. The word the reader
  // does not know ends the entry and stays as the current token.
  DK_Stream in(std::string("MATERIAL_NAME 'm1' SPECULAR 1 1 1 40 UNKNOWN_WORD"));
  DK_Material* m = DK_materialAllocate();
  EXPECT_EQ(DK_materialReadAsciiAnimation(&in, m), 1);
  EXPECT_STREQ(m->name, "m1");
  EXPECT_EQ(m->specular[0] + m->specular[1] + m->specular[2], 3.0f);
  EXPECT_EQ(m->exponent, 40.0f);
  EXPECT_EQ(DK_animToken, "UNKNOWN_WORD");

  // Written with curves for the ambient colour and the exponent, read back.
  DK_WRITE_ANIMATION = 1;
  // The curve types follow the slots: 45, 46 and 47 for the ambient colour and 57 for slot 12.
  for (int slot : {0, 1, 2, 12}) m->fcurves[slot] = curve(static_cast<short>(45 + slot), 3);
  m->transparency2 = 0.25f;
  m->motionTransparency = 0.75f;
  DK_Stream out;
  DK_materialWriteAsciiAnimation(&out, m);
  dk_printf(&out, " END");
  DK_Stream back(out.bytes.data(), out.bytes.size());
  DK_Material* r = DK_materialAllocate();
  DK_materialReadAsciiAnimation(&back, r);
  EXPECT_STREQ(r->name, "m1");
  for (int slot : {0, 1, 2, 12}) expect_same(m->fcurves[slot], r->fcurves[slot]);
  EXPECT_EQ(r->transparency2, 0.25f);
  EXPECT_EQ(r->motionTransparency, 0.75f);
  EXPECT_EQ(DK_animToken, "END");
  DK_materialDispose(&r);
  DK_materialDispose(&m);
  // No material: the entry is read and dropped.
  DK_Stream drop(out.bytes.data(), out.bytes.size());
  EXPECT_EQ(DK_materialReadAsciiAnimation(&drop, nullptr), 1);
  // Reaching END shows that the curves and the rest of the entry were consumed even with nowhere
  // to store them.
  EXPECT_EQ(DK_animToken, "END");
}

}  // namespace
