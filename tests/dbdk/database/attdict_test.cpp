// The attribute dictionary: fcurve index, lookups by type and name, paths.
#include <gtest/gtest.h>

#include "dbdk/database/si_attdict.h"

namespace {

// Builds small attribute dictionaries by hand and checks what can be found in them. Attributes are
// added to groups first; SI_attdictSortAttribFromFcurveIds then builds the index used for lookups
// by fcurve type and name, and SI_attdictUpdateIndexes fills in the paths. The helper here makes
// an attribute whose two lists run in parallel, types[i] with names[i], so both need the same
// length.
SI_Attribute curves(int id, std::vector<std::int16_t> types, std::vector<std::string> names, int group = 1) {
  SI_Attribute a;
  a.id = id;
  a.group = std::int16_t(group);
  si_attdictAllocateFcurveArray(&a, int(types.size()));
  a.fcvTypes = types;
  a.fcvNames = names;
  return a;
}

TEST(AttDict, LookupsByFcurveType) {
  SI_AttDict d;
  SI_attdictInit(&d);
  SI_AttGroup* g = si_attdictAddAttribGroup(&d, "MODELS", nullptr, 0);
  si_attdictAddAttribute(&d, g, curves(183, {240, 7}, {"r", "s"}, 2));
  si_attdictAddAttribute(&d, g, curves(154, {14, 12, 13}, {"c", "a", "b"}));
  si_attdictAddAttribute(&d, g, curves(184, {8}, {"hidden"}, 3));
  SI_attdictSortAttribFromFcurveIds(&d);
  // One entry per curve, not per attribute: 2 + 3 + 1.
  EXPECT_EQ(d.nbIndex, 6);
  EXPECT_EQ(d.dirty, 0);
  // Position counts from 1 in the order the attribute lists its curves, not by type: 14 comes
  // first in attribute 154, so it gets 1 and 12 gets 2. The only curve of attribute 184 gets 0.
  struct Case {
    int type;
    const char* name;
    int rule, id, group, position;
  } cases[] = {
      {12, "a", 1, 154, 1, 2}, {13, "b", 1, 154, 1, 3}, {14, "c", 1, 154, 1, 1},
      {7, "s", 3, 183, 2, 2},  {240, "r", 2, 183, 2, 1}, {8, "hidden", 1, 184, 3, 0},
  };
  // Twice: the second pass goes through the remembered pair.
  for (int pass = 0; pass < 2; ++pass)
    for (const Case& c : cases) {
      SCOPED_TRACE(c.type);
      EXPECT_STREQ(SI_attdictGetNameFromFcurve(&d, c.type), c.name);
      int id, group, number, position;
      EXPECT_EQ(SI_attdictGetInfoFromFcurve(&d, c.type, &id, &group, &number, &position), c.rule);
      EXPECT_EQ(id, c.id);
      EXPECT_EQ(group, c.group);
      EXPECT_EQ(position, c.position);
      EXPECT_EQ(SI_attdictGetFcurveFromName(&d, c.name), c.type);
    }
  // An attribute of its own named "hidden" wins over the fixed answer.
  EXPECT_EQ(SI_attdictGetFcurveFromName(&d, "hidden"), 8);
  // No attribute here carries this name, so 177 is a fixed answer; other unknown names give -1.
  EXPECT_EQ(SI_attdictGetFcurveFromName(&d, "camhid"), 177);
  EXPECT_EQ(SI_attdictGetFcurveFromName(&d, "nope"), -1);
  int id, group, number, position;
  // Neither 566 nor 99 is in the index, yet the results differ: 0 for the first, with group 5
  // filled in, and -1 for the second.
  EXPECT_EQ(SI_attdictGetInfoFromFcurve(&d, 566, &id, &group, &number, &position), 0);
  EXPECT_EQ(group, 5);
  EXPECT_EQ(SI_attdictGetInfoFromFcurve(&d, 99, &id, &group, &number, &position), -1);
  EXPECT_STREQ(SI_attdictGetNameFromFcurve(&d, 566), "notfound");
  EXPECT_EQ(SI_attdictGetGroupFromFcurve(&d, 99), 5);
}

TEST(AttDict, DefaultsWithoutAnIndex) {
  SI_AttDict d;
  SI_attdictInit(&d);
  EXPECT_EQ(SI_attdictGetFcurveFromName(&d, "hidden"), -1);
  // An attribute without curves adds nothing to the index, so sorting leaves it empty and the
  // lookups fall back to their defaults.
  si_attdictAddAttribute(&d, si_attdictAddAttribGroup(&d, "M", nullptr, 0), curves(1, {}, {}));
  SI_attdictSortAttribFromFcurveIds(&d);
  EXPECT_EQ(SI_attdictFindFcurve(&d, 0), -1);
  EXPECT_STREQ(SI_attdictGetNameFromFcurve(&d, 12), "notfound");
  int id, group, number, position;
  EXPECT_EQ(SI_attdictGetInfoFromFcurve(&d, 12, &id, &group, &number, &position), 0);
  EXPECT_EQ(SI_attdictGetGroupCustomFcurve(), 5);
}

TEST(AttDict, GroupsAndPaths) {
  SI_AttDict d;
  SI_attdictInit(&d);
  SI_AttGroup* a = si_attdictAddAttribGroup(&d, "A", nullptr, 0);
  SI_AttGroup* s0 = si_attdictAddAttribSubGroup(a, "s0", nullptr);
  SI_AttGroup* s1 = si_attdictAddAttribSubGroup(a, "X", nullptr);
  SI_AttGroup* deep = si_attdictAddAttribSubGroup(s1, "deep", nullptr);
  SI_AttGroup* x = si_attdictAddAttribGroup(&d, "X", nullptr, 0);
  // For a top-level group, first is its place among the top-level groups; the sub-groups added in
  // between don't count.
  EXPECT_EQ(a->first, 0);
  EXPECT_EQ(x->first, 1);
  EXPECT_EQ(SI_attdictAttribGroupGetByName(&d, "X"), s1);  // the sub-group is found first
  EXPECT_EQ(si_attdictAttribSubGroupGetByName(nullptr, "X"), nullptr);
  // Depth starts at 0 for A, so X below it is 1 and deep is 2.
  EXPECT_EQ(si_attdictGroupDepth(&d, deep), 2);
  EXPECT_EQ(si_attdictAddAttribSubGroup(nullptr, "n", nullptr), nullptr);
  for (int i = 0; i < 5; ++i) si_attdictAddAttribute(&d, deep, curves(i, {}, {}));
  si_attdictAddAttribute(&d, s0, curves(9, {}, {}));
  SI_attdictUpdateIndexes(&d);
  const SI_Attribute& fifth = d.attributes[4];
  // The path holds one step per group level and then the attribute's place in its group: A is 0, X
  // is sub-group 1, deep is 0 and the fifth attribute is 4. An attribute in s0, one level higher,
  // has 3 steps.
  ASSERT_EQ(fifth.pathLength, 4);
  EXPECT_EQ(fifth.path[0], 0);
  EXPECT_EQ(fifth.path[1], 1);
  EXPECT_EQ(fifth.path[2], 0);
  EXPECT_EQ(fifth.path[3], 4);
  EXPECT_EQ(d.attributes[5].pathLength, 3);
  // Two groups are called X, but this search looks at attributes only.
  EXPECT_EQ(si_attdictAttributeFindNoCase(&d, "x"), -1);
}

}  // namespace
