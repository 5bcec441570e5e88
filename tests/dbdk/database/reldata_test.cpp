// Relation data blocks: every block read and written back unchanged, the
// derived and positional records, blocks cut short or too long, and who
// releases the data (LeakSanitizer and AddressSanitizer see the rest).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_exprreldata.h"
#include "dbdk/database/si_reldata.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_settings.h"

namespace {

// Checks how relation data blocks are read, written, derived at save time and released. A block's
// text goes through the reader into a record, an SI_RelEntry takes the record over, the writer
// turns the entry back into text, and a dispose call ends the record. The table below feeds the
// round trips and the sweep over cut blocks, and single blocks are fetched from it by relation id.
// The fixture fills the global SI_cid before a test and restores it afterwards, because entries
// and the writer work with chapter ids. A test that looks at a bare record releases it itself;
// once an entry owns it, the release goes through the entry.
struct Golden {
  int relid;
  const char* text;
};

// Blocks as the writer writes them; a read of each writes it back.
const Golden kBlocks[] = {
    {102, "RELDATA MIN_LIMIT -1 -2 -3.5 MAX_LIMIT 1 2 3.5 MIN_ACTIVE 1 0 1 MAX_ACTIVE 0 1 0 DAMPING 0.25 0.5 "
          "IS_REF_WORLD 1 IS_AREA_BOX 0 LIMIT_RADIUS 2.5 EndOfRELDATA "},
    {103, "RELDATA MIN_LIMIT -90 0 0 MAX_LIMIT 90 45 0 MIN_ACTIVE 1 1 0 MAX_ACTIVE 1 0 0 DAMPING 0.1 0.2 "
          "EndOfRELDATA "},
    {116, "RELDATA LIMIT_REACHED 1 EndOfRELDATA "},
    {150, "RELDATA PLANE 2 REF 1 HCLEN 10 FSTRT 3 FDURN 40 INIT_LROT 0 90 0 INIT_GROT 1.5 0 0 INIT_AROT 0 0 -45 "
          "EndOfRELDATA "},
    {160, "RELDATA FIRST_FRAME 12 EndOfRELDATA "},
    {220, "RELDATA SCLE 1 1 2 ROLL 0.5 TRNS 0 1 -3 EndOfRELDATA "},
    {221, "RELDATA SCLE 2 2 2 ROLL -0.5 TRNS 1 0 0 EndOfRELDATA "},
    {230, "RELDATA SCLE 1 2 3 ROTN 0 0.5 0 TRNS 4 5 6 EndOfRELDATA "},
    {231, "RELDATA SCLE 3 2 1 ROTN 0.25 0 0 TRNS -4 -5 -6 EndOfRELDATA "},
    {239, "RELDATA MODE 0 1 2 6 7 8 3 4 5 9 10 11 SENSITIVITY 0.5 1 1.5 3 3.5 4 1.5 2 2.5 4.5 5 5.5 "
          "OPTION 1 0 1 0 1 0 1 0 1 0 1 0 CONSTRAINT 1 0 0 0 1 0 0 0 1 3 0 0 0 3 0 0 0 3 2 0 0 0 2 0 0 0 2 4 0 0 "
          "0 4 0 0 0 4 MAXDEFORM 10 11 12 16 17 18 13 14 15 19 20 21 PARENT_OVER 1 AUTO_SWING 0 "
          "WIND_SENSITIVE 1 EndOfRELDATA "},
    {247, "RELDATA 1 0 0 0 0 0.5 0 0 0 0 2 0 3 4 5 1 EndOfRELDATA "},
    {250, "RELDATA SIMPLE 1 CLOSE 1 DEPTH 2.5 STEP 3 SUBDIVISION 4 IS_PATCH 0 SPL_TYPE 2 BEVEL 1 NB_BEVEL 2 "
          "RADIUS 0.25 BEVEL_TOP 1 BEVEL_SIDE 0 BEVEL_BOTTOM 1 EXTRU_STEP 5 EndOfRELDATA "},
    {251, "RELDATA CLOSE 0 DEGREE 360 STEP 8 AXIS 1 SUBDIVISION 2 IS_PATCH 1 SPL_TYPE 3 REVOL_SUB 4 EndOfRELDATA "},
    {252, "RELDATA CLOSE 1 NB_SPLINE 3 CAP 1 SUBDIVISION 2 IS_PATCH 0 SPL_TYPE 1 NRB_UNIFORMITY 1 NRB_TYPE 2 "
          "STEP 6 EndOfRELDATA "},
    {253, "RELDATA PARAMETRIZATION 2 EndOfRELDATA "},
    {255, "RELDATA INDICE_SUP 1 INDICE_ZIP 2 U_SUP 1 U_ZIP 0 PT_DW 3 PT_UP 4 RW_DW 5 RW_UP 6 EndOfRELDATA "},
    {256, "RELDATA IN_U_DIR 1 IS_ISOCURVE 0 LOCATION 0.3333333 HOLE_NO -1 TRIM_NO 2 EndOfRELDATA "},
    {257, "RELDATA PROJ_METHOD 1 PARA_AXIS 0 0 1 PERSP_AXIS 0.5 0.5 0 COORDI 2 TRIM_REGION 1 NB_PROJ_CURVE 3 "
          "PROJ_CURVE 4 5 -6 SURF_OPERATOR 7 EndOfRELDATA "},
    {800, "RELDATA ROOTCPOS 1 0 1 0 1 ROOTCORI 0 1 0 1 0 COLL 1 3 WIND 0 2 GRAV 1 1 EndOfRELDATA "},
    {807, "RELDATA OBST 1 EndOfRELDATA "},
    {20000, "RELDATA 3 1 bend_op 0 7 AOCC 2 ROCC 1 ENAME cube MNAME sphere EndOfRELDATA "},
    {20010, "RELDATA 120 EndOfRELDATA "},
    {20010, "RELDATA 566 'my param' EndOfRELDATA "},
};

// Gives the first block with the id, so 20010 yields the "120" block and not the "566" one. An id
// the table lacks gives null, which must not reach read(), since that builds a std::string from
// it.
const char* blockOf(int relid) {
  for (const Golden& g : kBlocks)
    if (g.relid == relid) return g.text;
  return nullptr;
}

class RelData : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole struct is copied, so the values a test ran with do not leak into the next one.
    saved_ = SI_cid;
    SI_chapterIdsSetByRow(&SI_cid);
  }
  void TearDown() override { SI_cid = saved_; }

  // Reads the block after its "RELDATA " (the stream must start with it).
  static void* read(const std::string& block, int relid, DK_Stream* in) {
    *in = DK_Stream(block.substr(std::strlen("RELDATA ")));
    // The first eight characters were dropped without being compared, so a block without the
    // prefix would lose data. The stream belongs to the caller, which can then measure with
    // dk_left what the reader left behind.
    return SI_elemdictReadRelationData(in, relid);
  }
  // Wraps a record in an otherwise zeroed entry. The final 1 passed to SI_elemdictSetRelationData
  // makes the entry the owner, so the caller must not free the record afterwards. Null is accepted
  // and gives an entry without data.
  static SI_RelEntry entry(int relid, void* data, int chp) {
    SI_RelEntry e{};
    e.relid = relid;
    e.chp = static_cast<std::int16_t>(chp);
    e.actfcv = -1;
    e.serialid = -1;
    SI_elemdictSetRelationData(&e, data, 1);
    return e;
  }
  // The chapter is a separate argument from e->chp, so one entry can be written as if from
  // different chapters. The entry is not const because writing can change it: a record derived at
  // save time is released here.
  static std::string write(SI_RelEntry* e, int chapter) {
    DK_Stream out;
    SI_elemdictWriteRelationData(&out, chapter, e);
    return dk_text(out);
  }
  // Read, written from a MODELS element, the entry then released.
  std::string readWrite(const std::string& block, int relid) {
    // The stream lives only for this call, while the text returned is a copy that outlives the
    // entry.
    DK_Stream in;
    SI_RelEntry e = entry(relid, read(block, relid, &in), SI_cid.MODELS);
    std::string text = write(&e, SI_cid.MODELS);
    SI_elemdictDisposeRelationData(&e);
    return text;
  }
  SI_ChapterIds saved_{};
};

TEST_F(RelData, EveryBlockWrittenBackAsRead) {
  for (const Golden& g : kBlocks) {
    SCOPED_TRACE(g.relid);
    const std::string once = readWrite(g.text, g.relid);
    EXPECT_EQ(once, g.text);
    // The second pass feeds the writer's own output to the reader, so a value that drifts a little
    // with each save would show here.
    EXPECT_EQ(readWrite(once, g.relid), once);
  }
}

TEST_F(RelData, RecordsHoldTheBlockValues) {
  DK_Stream in;
  auto* flex = static_cast<SI_RelFlexData*>(read(blockOf(239), 239, &in));
  ASSERT_NE(flex, nullptr);
  // MODE 6 stands fourth in the text but must land in groups[6]. For group 7 the fifth MAXDEFORM
  // value is 17, which is 10 + 7, and the fifth constraint triple is 0 3 0, which is 7 / 3 + 1 = 3
  // at index 7 % 3 = 1.
  for (int g = 0; g < SI_REL_FLEX_GROUPS; ++g) {
    // The values come in group order 0, 1, 2, 6, 7, 8, 3, 4, 5, 9, 10, 11.
    EXPECT_EQ(flex->groups[g].mode, g);
    EXPECT_FLOAT_EQ(flex->groups[g].maxDeform, 10.0f + g);
    EXPECT_EQ(flex->groups[g].constraint[g % 3], g / 3 + 1) << g;
  }
  EXPECT_EQ(flex->windSensitive, 1);
  std::free(flex);

  auto* ext = static_cast<SI_RelExtractData*>(read("RELDATA LOCATION 0.123456789012 EndOfRELDATA ", 256, &in));
  ASSERT_NE(ext, nullptr);
  EXPECT_DOUBLE_EQ(ext->location, 0.123456789012);  // kept whole in memory, written as a float
  SI_RelEntry e = entry(256, ext, SI_cid.MODELS);
  // Seven significant digits are written: 0.123456789012 rounds to 0.1234568. The space at the end
  // of the searched text makes sure no further digit follows.
  EXPECT_NE(write(&e, SI_cid.MODELS).find("LOCATION 0.1234568 "), std::string::npos);
  SI_elemdictDisposeRelationData(&e);

  // Keywords in any order, the absent ones 0; a repeat overwrites.
  auto* lim = static_cast<SI_RelLimitTransData*>(
      read("RELDATA LIMIT_RADIUS 4 MIN_LIMIT 1 2 3 junk MIN_LIMIT 7 8 9 EndOfRELDATA ", 102, &in));
  ASSERT_NE(lim, nullptr);
  EXPECT_FLOAT_EQ(lim->limitRadius, 4);
  // The word "junk" is no keyword: it is passed over without ending the block or shifting the
  // values behind it.
  EXPECT_FLOAT_EQ(lim->minLimit[0], 7);
  EXPECT_FLOAT_EQ(lim->maxLimit[2], 0);
  std::free(lim);

  // Integers as atol, kept at the field's width.
  auto* zip = static_cast<SI_RelZipData*>(read("RELDATA U_SUP 65537 PT_DW x12 RW_UP 4294967297 EndOfRELDATA ", 255, &in));
  ASSERT_NE(zip, nullptr);
  // 65537 is 65536 + 1, so a 16-bit field keeps 1. 4294967297 is 2^32 + 1 and also comes down to
  // 1. "x12" does not start with a digit, so it converts to 0.
  EXPECT_EQ(zip->uSup, 1);
  EXPECT_EQ(zip->ptDw, 0);
  EXPECT_EQ(zip->rwUp, 1);
  std::free(zip);
}

// The text holds degrees and the record radians: 90 * pi / 180 = 1.5707963. The writer has to
// convert back, since the table expects block 103 to come out with its -90, 90 and 45 unchanged.
TEST_F(RelData, RotationLimitsInRadians) {
  DK_Stream in;
  auto* r = static_cast<SI_RelLimitRotData*>(read("RELDATA MIN_LIMIT -90 0 0 MAX_LIMIT 90 0 0 EndOfRELDATA ", 103, &in));
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->minRadians[0], -1.5707963f);
  EXPECT_FLOAT_EQ(r->maxRadians[0], 1.5707963f);
  EXPECT_EQ(r->minRadians[1], 0);
  EXPECT_EQ(r->maxRadians[2], 0);
  // DAMPING is absent from this block, so the zeros show that a record does not start with
  // leftover memory.
  EXPECT_EQ(r->damping[0], 0);
  EXPECT_EQ(r->damping[1], 0);
  std::free(r);
}

TEST_F(RelData, PositionalBlocks) {
  DK_Stream in;
  testing::internal::CaptureStderr();
  // Relation 807 holds a single value. A second one makes the whole block invalid, so the result
  // is null and there is no record to free.
  EXPECT_EQ(read("RELDATA OBST 1 OBST 2 EndOfRELDATA ", 807, &in), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Invalid Relation Data encountered while reading scene\n");
  EXPECT_EQ(dk_left(&in), 0u);  // the whole block was read

  auto* obst = static_cast<float*>(read("RELDATA OBST 1 EndOfRELDATA ", 807, &in));
  ASSERT_NE(obst, nullptr);
  // The record is nothing but one float, which is why the pointer is cast to float and released
  // with plain free.
  EXPECT_EQ(*obst, 1.0f);
  std::free(obst);

  // Truncated toward zero when written; beyond int the bound, NaN 0.
  for (auto [block, want] : {std::pair{"RELDATA OBST -2.9 EndOfRELDATA ", "RELDATA OBST -2 EndOfRELDATA "},
                             std::pair{"RELDATA OBST 1e20 EndOfRELDATA ", "RELDATA OBST 2147483647 EndOfRELDATA "},
                             std::pair{"RELDATA OBST nan EndOfRELDATA ", "RELDATA OBST 0 EndOfRELDATA "}})
    EXPECT_EQ(readWrite(block, 807), want);

  // Values go one after another whatever the keyword announced.
  auto* fit = static_cast<float*>(read("RELDATA TRNS 1 2 3 ROLL 4 SCLE 5 6 7 EndOfRELDATA ", 220, &in));
  ASSERT_NE(fit, nullptr);
  // The record is seven floats filled in the order of the text. TRNS 1 2 3 therefore lands in
  // slots 0 to 2, which the writer prints after SCLE, and the 4 after ROLL in slot 3.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(fit[i], i + 1.0f);
  std::free(fit);

  // Fewer than 16 matrix values: the rest stay the identity's.
  auto* m = static_cast<float*>(read("RELDATA 2 3 4 EndOfRELDATA ", 247, &in));
  ASSERT_NE(m, nullptr);
  // The values 2 3 4 replace the first three of the identity's 1 0 0 0, so the leading 1 is gone
  // while those at 5, 10 and 15 remain.
  const float want[16] = {2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], want[i]) << i;
  std::free(m);
}

TEST_F(RelData, CustomParameterName) {
  // The zeroed record has a null customName. The writer still has to put a quoted name after 566,
  // so it writes a placeholder.
  auto* e = static_cast<SI_ExprRelData*>(std::calloc(1, sizeof(SI_ExprRelData)));
  e->fcurveType = SI_EXPR_CUSTOM_PARAM;
  SI_RelEntry en = entry(SI_REL_EXPRESSION, e, SI_cid.EXPRESSIONS);
  const std::string text = write(&en, SI_cid.SCENES);
  EXPECT_EQ(text, "RELDATA 566 '_UNKNOWN_' EndOfRELDATA ");
  SI_elemdictDisposeRelationData(&en);

  DK_Stream in;
  auto* back = static_cast<SI_ExprRelData*>(read(text, SI_REL_EXPRESSION, &in));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->customName, nullptr);
  // The placeholder is read as an ordinary name and not turned back into null, so a nameless
  // parameter has a real name after one save and load.
  EXPECT_STREQ(back->customName, "_UNKNOWN_");
  // The record points to its name, so it goes through its own dispose function and not plain free.
  SI_exprRelDataDispose(back);

  // An empty name reads as none; a missing quote is not looked for past
  // the end of the block.
  for (const char* block : {"RELDATA 566 '' EndOfRELDATA ", "RELDATA 566 EndOfRELDATA ; next"}) {
    back = static_cast<SI_ExprRelData*>(read(block, SI_REL_EXPRESSION, &in));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->fcurveType, 566);
    EXPECT_EQ(back->customName, nullptr);
    SI_exprRelDataDispose(back);
  }
  // The stream still holds the last block of the loop. A reader hunting for the opening quote
  // would have eaten the six characters of "; next", which belong to whatever follows the block.
  EXPECT_EQ(dk_left(&in), std::strlen("; next"));
}

// The record keeps two numbers: nbProjCurve, the last count announced, and projCurveLength, the
// values really held. They part when the file lies: a count of 5 followed by 1 2 gives 5 and 2.
// The array must be sized and walked by the second.
TEST_F(RelData, ProjectionCurveKeepsItsOwnLength) {
  struct Case {
    const char* block;
    // Values held in projCurve. It is bounded by the count in force when PROJ_CURVE is met, so a
    // third value after a count of 2 is not kept, and a negative or absent count gives 0.
    int length;
    // The latest NB_PROJ_CURVE as read, even when it is -1 or 2147483647 and comes after the
    // values.
    int nb;
    // Shows where reading stopped: the 9 placed after EndOfRELDATA must stay unread and leave 0,
    // while the 4 after a huge count is still inside the block and is kept.
    int surfOperator;
  } cases[] = {
      {"RELDATA NB_PROJ_CURVE 5 PROJ_CURVE 1 2 EndOfRELDATA SURF_OPERATOR 9 ", 2, 5, 0},
      {"RELDATA NB_PROJ_CURVE 2 PROJ_CURVE 1 2 3 NB_PROJ_CURVE -1 EndOfRELDATA ", 2, -1, 0},
      {"RELDATA NB_PROJ_CURVE 2 PROJ_CURVE 1 2 NB_PROJ_CURVE 2147483647 SURF_OPERATOR 4 EndOfRELDATA ", 2,
       2147483647, 4},
      {"RELDATA NB_PROJ_CURVE 2147483647 PROJ_CURVE 1 2", 2, 2147483647, 0},
      {"RELDATA NB_PROJ_CURVE -1 PROJ_CURVE 1 2 EndOfRELDATA ", 0, -1, 0},
      {"RELDATA PROJ_CURVE 1 2 EndOfRELDATA ", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    DK_Stream in;
    auto* p = static_cast<SI_RelProjectData*>(read(c.block, 257, &in));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->projCurveLength, c.length);
    EXPECT_EQ(p->nbProjCurve, c.nb);
    EXPECT_EQ(p->surfOperator, c.surfOperator);
    // With a length of 0 there is no element to look at, so the array is left alone.
    if (c.length) {
      EXPECT_EQ(p->projCurve[1], 2);
    }
    SI_RelEntry e = entry(257, p, SI_cid.MODELS);
    const std::string text = write(&e, SI_cid.MODELS);
    // The writer prints projCurveLength and not the announced count. Looping up to a count of
    // 2147483647 with two values held would run far past the array.
    EXPECT_NE(text.find("NB_PROJ_CURVE " + std::to_string(c.length) + " PROJ_CURVE "), std::string::npos) << text;
    SI_elemdictDisposeRelationData(&e);
  }
}

TEST_F(RelData, BlocksCutShortEndAtTheEndOfTheFile) {
  // Every block of the table cut at every length: the reader stops there
  // and what it made is released whole.
  for (const Golden& g : kBlocks) {
    const std::string body = std::string(g.text).substr(std::strlen("RELDATA "));
    // Starts with an empty stream and stops one character short of the whole block, which the
    // round trip test covers.
    for (std::size_t n = 0; n < body.size(); ++n) {
      DK_Stream in(body.substr(0, n));
      // A cut block may give a partly filled record or null; the entry takes either, so the
      // release below needs no case of its own.
      SI_RelEntry e = entry(g.relid, SI_elemdictReadRelationData(&in, g.relid), SI_cid.EXPRESSIONS);
      EXPECT_EQ(dk_left(&in), 0u) << g.relid << " " << n;
      SI_elemdictDisposeRelationData(&e);
    }
  }
  // A block stopped early by "EndOfRELDATA" leaves what follows it.
  for (int relid : {20000, 247, 102, 239, 245, 10000, 999}) {
    // The 3 is a value for the positional blocks 20000 and 247 but a stray word for keyword blocks
    // such as 102. In each case reading has to stop just behind "EndOfRELDATA " with seven
    // characters left.
    DK_Stream in("3 EndOfRELDATA ; after");
    SI_RelEntry e = entry(relid, SI_elemdictReadRelationData(&in, relid), SI_cid.EXPRESSIONS);
    EXPECT_EQ(dk_left(&in), std::strlen("; after")) << relid;
    // These ids give no record, yet their block is still consumed, so that whatever comes next in
    // the file is read in step.
    if (relid == 245 || relid == 10000 || relid == 999) {
      EXPECT_EQ(e.data, nullptr);
    }
    SI_elemdictDisposeRelationData(&e);
  }
}

// A relation such as 116 is written from a MODELS element and skipped from LIGHTS. Custom
// relations (20000) and expressions (20010) are written from other chapters too, shown here with
// LIGHTS and CAMERAS.
TEST_F(RelData, WrittenOnlyForModelsCustomAndExpressions) {
  DK_Stream in;
  struct Case {
    int relid;
    const char* block;
    int chapter;
    bool written;
  } cases[] = {
      {116, "RELDATA LIMIT_REACHED 1 EndOfRELDATA ", SI_cid.LIGHTS, false},
      {116, "RELDATA LIMIT_REACHED 1 EndOfRELDATA ", SI_cid.MODELS, true},
      {20000, blockOf(20000), SI_cid.LIGHTS, true},
      {20010, "RELDATA 120 EndOfRELDATA ", SI_cid.CAMERAS, true},
  };
  for (const Case& c : cases) {
    // The entry's own chapter is MODELS in each case, so only the chapter handed to the writer can
    // make the difference.
    SI_RelEntry e = entry(c.relid, read(c.block, c.relid, &in), SI_cid.MODELS);
    EXPECT_EQ(write(&e, c.chapter).empty(), !c.written) << c.relid << " " << c.chapter;
    SI_elemdictDisposeRelationData(&e);
  }
  // No data, or data of a relation without a block: nothing.
  SI_RelEntry none = entry(102, nullptr, SI_cid.MODELS);
  EXPECT_EQ(write(&none, SI_cid.MODELS), "");
  std::int16_t lent = 0;
  SI_RelEntry e124{};
  e124.relid = 124;
  // The 0 marks the data as lent. It lives on the stack, so the dispose below may only clear the
  // pointer; freeing it would corrupt the heap.
  SI_elemdictSetRelationData(&e124, &lent, 0);
  EXPECT_EQ(write(&e124, SI_cid.MODELS), "");
  SI_elemdictDisposeRelationData(&e124);
  EXPECT_EQ(e124.data, nullptr);

  // A custom relation without names keeps its tokens in place.
  auto* c = static_cast<SI_RelCustomData*>(std::calloc(1, sizeof(SI_RelCustomData)));
  c->first = 1;
  c->rule = 2;
  SI_RelEntry ce = entry(SI_REL_CUSTOM, c, SI_cid.MODELS);
  // The third token is positional, so a null name is replaced by a placeholder: leaving it out
  // would shift the two zeros behind it. ENAME and MNAME carry their own keyword and are simply
  // dropped.
  EXPECT_EQ(write(&ce, SI_cid.MODELS), "RELDATA 1 2 _UNKNOWN_ 0 0 AOCC 0 ROCC 0 EndOfRELDATA ");
  SI_elemdictDisposeRelationData(&ce);
}

// SI_elemdictStoreRelationData builds the record from the source element's model when the scene is
// saved, so the entries here start with null data. Its result and the presence of data are
// separate answers, which the case table checks side by side.
TEST_F(RelData, DerivedAtSaveTime) {
  DK_Model model{};
  DK_SplFitting node{};
  node.scaling[0] = node.scaling[1] = node.scaling[2] = 2;
  node.roll = 0.5f;
  node.translation[2] = -1;
  model.splineFittingNode = &node;
  DK_DynaChnVar root{};
  root.rcPos = 1;
  root.rcOriAxe[2] = 1;
  root.detectLevel = 3;
  root.geomUpdate = 1;
  // The model is reached through the element's data pointer and lives on the stack, so storing
  // must copy the values out of it and never take it over.
  SI_Elem src{};
  src.data = &model;

  SI_RelEntry e = entry(220, nullptr, SI_cid.MODELS);
  EXPECT_EQ(SI_elemdictStoreRelationData(SI_cid.MODELS, &src, &e), 1);
  EXPECT_EQ(write(&e, SI_cid.MODELS), "RELDATA SCLE 2 2 2 ROLL 0.5 TRNS 0 0 -1 EndOfRELDATA ");
  EXPECT_EQ(e.data, nullptr);  // released once written

  struct Case {
    int relid;
    int chapter;
    bool withDynamics;
    // A result of 1 does not promise a record: 247 and 20010 from LIGHTS give 1 with no data.
    int result;
    // A record can also remain after a result of 0, as for 800 without dynamics, so the entry is
    // disposed of whatever the result was.
    bool keepsData;
  } cases[] = {
      {221, SI_cid.MODELS, false, 0, false},  // no tree fitting
      {230, SI_cid.MODELS, false, 0, false},
      {220, SI_cid.LIGHTS, false, 0, false},
      {800, SI_cid.MODELS, false, 0, true},  // the zeroed record stays
      {800, SI_cid.MODELS, true, 1, true},
      {807, SI_cid.MODELS, false, 1, true},
      {102, SI_cid.MODELS, false, 0, false},
      {247, SI_cid.LIGHTS, false, 1, false},
      {20010, SI_cid.LIGHTS, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relid);
    // The model is shared by all cases, so the pointer is set or cleared for each one.
    model.dynaRoot = c.withDynamics ? &root : nullptr;
    SI_RelEntry s = entry(c.relid, nullptr, SI_cid.MODELS);
    EXPECT_EQ(SI_elemdictStoreRelationData(c.chapter, &src, &s), c.result);
    EXPECT_EQ(s.data != nullptr, c.keepsData);
    SI_elemdictDisposeRelationData(&s);
  }
  // The last case of the loop left dynaRoot null, so it has to be set again.
  model.dynaRoot = &root;
  SI_RelEntry d = entry(800, nullptr, SI_cid.MODELS);
  SI_elemdictStoreRelationData(SI_cid.MODELS, &src, &d);
  // rcOriAxe[2] is the fourth ROOTCORI value because the orientation flag and two axes come before
  // it. detectLevel 3 is the second value of COLL, and geomUpdate 1 the second of GRAV.
  EXPECT_EQ(write(&d, SI_cid.MODELS),
            "RELDATA ROOTCPOS 1 0 0 0 0 ROOTCORI 0 0 0 1 0 COLL 0 3 WIND 0 0 GRAV 0 1 EndOfRELDATA ");
  SI_Elem bare{};
  SI_RelEntry b = entry(220, nullptr, SI_cid.MODELS);
  // The element's data pointer is null here, so storing has to check it before looking for a
  // fitting node.
  EXPECT_EQ(SI_elemdictStoreRelationData(SI_cid.MODELS, &bare, &b), 0);  // no model
  EXPECT_EQ(b.data, nullptr);
}

TEST_F(RelData, SymmetryRecord) {
  // Four different arguments, so that two swapped in the call or in the record would show. They
  // are plane, hclen, fstrt and fdurn; the fields not passed start at zero.
  SI_SymmetryData* s = SI_symmetryCreateData(1, 2, 3, 4);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->plane, 1);
  EXPECT_EQ(s->hclen, 2);
  EXPECT_EQ(s->fstrt, 3);
  EXPECT_EQ(s->fdurn, 4);
  EXPECT_EQ(s->ref, 0);
  EXPECT_EQ(s->initArot[2], 0);
  std::free(s);
}

// No release is known for relation 999, so dispose prints a message, clears the entry's pointer
// and leaves the memory alone, even though the entry was marked as owner.
TEST_F(RelData, UnknownDataIsReportedAndKept) {
  void* block = std::malloc(4);
  SI_RelEntry e = entry(999, block, SI_cid.MODELS);
  testing::internal::CaptureStderr();
  SI_elemdictDisposeRelationData(&e);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Data of Relid 999 needs to be freed\n");
  EXPECT_EQ(e.data, nullptr);
  // The test kept its own pointer to the block. Had dispose freed it, this would be a double free.
  std::free(block);
}

// Data owned by entries goes with the relation and with the dictionary;
// data lent by a scene record (here on the stack) is never freed.
TEST_F(RelData, OwnedDataFreedLentDataKept) {
  SI_ElemDict d{};
  SI_RelDict rd{};
  SI_elemdictInit(&d);
  SI_elemdictLoadChapters(&d, &SI_cid, 1);
  SI_reldictInit(&rd);
  // The chapter ids are read only after SI_elemdictLoadChapters, which was handed SI_cid by
  // pointer and may set them.
  const int m = SI_cid.MODELS, x = SI_cid.EXPRESSIONS;
  SI_reldictAddRelation(&rd, "lim", 102, m, m, 1, 1, 1, 32767, 0, 0, 0, nullptr, 1);
  SI_reldictAddRelation(&rd, "expr", SI_REL_EXPRESSION, m, x, 4, 0, 1, 32767, 0, 0, 0, nullptr, 1);
  SI_reldictAddRelation(&rd, "lent", 116, m, m, 2, 2, 1, 32767, 0, 0, 0, nullptr, 1);
  SI_reldictAddRelation(&rd, "dyn", 800, m, m, 3, 3, 1, 32767, 0, 0, 0, nullptr, 1);
  for (int i = 0; i < 3; ++i) SI_elemdictAddElem(&d, m, SI_dbListNodeAllocate(), nullptr, 0, nullptr, 0);
  SI_elemdictAddElem(&d, x, SI_dbListNodeAllocate(), nullptr, 0, nullptr, 0);

  DK_Stream in;
  // Adds the relation without data, looks its entry up again by ids, and then hands it a freshly
  // read record to own.
  auto give = [&](int src, int relid, int dstChap, int dst, const char* block) {
    SI_elemdictAddUnCompleteRelation(&d, &rd, m, dstChap, src, dst, relid, 1, 0, nullptr, 1);
    SI_RelEntry* e = SI_elemdictGetRelationFromIds(&d, &rd, SI_elemdictGetElem(&d, m, src), relid, dstChap, dst, -1);
    // A failed ASSERT returns from the lambda only, so the test itself would carry on with the
    // next call.
    ASSERT_NE(e, nullptr);
    SI_elemdictSetRelationData(e, read(block, relid, &in), 1);
  };
  give(0, 102, m, 1, blockOf(102));
  give(1, 102, m, 2, blockOf(102));
  give(0, SI_REL_EXPRESSION, x, 0, "RELDATA 566 'p' EndOfRELDATA ");
  give(2, SI_REL_EXPRESSION, x, 0, "RELDATA 566 'q' EndOfRELDATA ");
  std::int16_t lent = 5;
  SI_elemdictAddUnCompleteRelation(&d, &rd, m, m, 0, 2, 116, 1, 0, &lent, 1);
  // Derived at save time and never written: the dictionary frees it.
  SI_elemdictAddRelation(&d, &rd, 0, 1, 800, 1, 0);
  SI_Elem* m0 = SI_elemdictGetElem(&d, m, 0);
  SI_RelEntry* dyn = SI_elemdictGetRelationFromIds(&d, &rd, m0, 800, m, 1, -1);
  EXPECT_EQ(SI_elemdictStoreRelationData(m, m0, dyn), 0);  // no model: the zeroed record stays
  ASSERT_NE(dyn->data, nullptr);
  EXPECT_EQ(dyn->ownsData, 1);

  // Replacing owned data releases the old record.
  SI_RelEntry* e = SI_elemdictGetRelationFromIds(&d, &rd, SI_elemdictGetElem(&d, m, 0), 102, m, 1, -1);
  // The entry still owns the record given to it at the start. The setter has to free that one
  // before storing the new pointer, or it would leak.
  SI_elemdictSetRelationData(e, read(blockOf(102), 102, &in), 1);
  EXPECT_EQ(SI_elemdictRemoveRelationPair(&d, &rd, 0, 1, 102, 1, 0), 1);
  // Element 2 is the target of the lent 116 and of element 1's owned 102, and the source of the
  // 'q' expression, so one deletion meets both kinds of data.
  SI_elemdictSetDeleteElem(&d, m, SI_elemdictGetElem(&d, m, 2), 2, -1, 0, 1);  // takes 116 with it
  EXPECT_EQ(lent, 5);
  SI_elemdictDispose(&d, 0);  // element 0's expression data goes here
  SI_reldictDispose(&rd);
}

}  // namespace
