// Fixed fcurve-type tables: slots, rule numbers, animation relations.
#include <gtest/gtest.h>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_fcvtypes.h"

namespace {

// Each pair is a type and its expected slot. Several types may share a slot, as 21, 54 and 178 all
// give 12. Two different negative results occur, and neighbours pin the borders between them: 178
// gives 12, 179 gives -2, 189 still -2, 190 gives -1.
TEST(FcvTypes, Slots) {
  const int cases[][2] = {{0, 0},    {1, 0},    {8, 7},    {9, 0},    {21, 12},  {54, 12},  {59, 17},
                          {91, 28},  {106, 43}, {154, -1}, {155, 44}, {175, 11}, {178, 12}, {179, -2},
                          {180, -2}, {189, -2}, {190, -1}, {197, -1}, {198, 0},  {256, 50}, {257, 18},
                          {258, 19}, {259, -1}, {566, -1}, {-1, -1},  {-32768, -1}};
  for (const auto& c : cases) EXPECT_EQ(DK_fcvGetDKidFromType(c[0]), c[1]) << c[0];
}

TEST(FcvTypes, RuleNumbersAndAnimationRelations) {
  // Neighbouring numbers mark where the rule changes, for example 138 gives 3 and 139 gives 1.
  const int rules[][2] = {{7, 3}, {8, 1}, {107, 3}, {138, 3}, {139, 1}, {172, 3}, {232, 1}, {233, 2}, {256, 2}, {257, 1}};
  for (const auto& c : rules) EXPECT_EQ(si_attdictFcurveRuleNumber(c[0]), c[1]) << c[0];
  // SI_cid is global, so the numbering set by row must be undone before the last check and for
  // later tests.
  const SI_ChapterIds saved = SI_cid;
  SI_chapterIdsSetByRow(&SI_cid);
  EXPECT_EQ(SI_relGetAnimFRelFromChapter(SI_cid.SCENES), 15004);
  EXPECT_EQ(SI_relGetAnimFRelFromChapter(SI_cid.MODELS), 15000);
  EXPECT_EQ(SI_relGetAnimFRelFromChapter(SI_cid.SHAPES), 15010);
  EXPECT_EQ(SI_relGetAnimFRelFromChapter(SI_cid.EXPRESSIONS), -1);
  SI_cid = saved;
  // Chapters not loaded (-1 everywhere) match nothing real.
  EXPECT_EQ(SI_relGetAnimFRelFromChapter(12345), -1);
}

}  // namespace
