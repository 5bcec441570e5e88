// The enum dictionary: lookups by type, code and name, repeated searches.
#include <gtest/gtest.h>

#include "dbdk/database/si_enmdict.h"

namespace {

// Builds a dictionary of seven types in which the type name "T1" and the value name "MOD" each
// occur twice, and checks that lookups return the first match, or -1 or null when nothing fits.
TEST(EnumDict, Lookups) {
  SI_EnumDict d;
  SI_enmdictInit(&d);
  const char* typeNames[] = {"T0", "T1", "CHP", "T3", "T1", "OTHER", "T6"};
  for (const char* n : typeNames) {
    SI_EnumType* t = si_enmdictAddEnumType(&d, n);
    si_enmdictAddValue(t, 1, "one", "One");
  }
  si_enmdictAddValue(&d.types[2], 7, "MOD", "Model");
  // A second value with code 7 in the same type: the lookup by code must go on giving the first
  // one, "MOD".
  si_enmdictAddValue(&d.types[2], 7, "again", "Twice");
  si_enmdictAddValue(&d.types[5], 3, "MOD", "Other model");
  EXPECT_EQ(SI_enmdictEnumTypeGetName(&d, "T1"), 1);
  EXPECT_EQ(SI_enmdictEnumTypeGetName(&d, "t1"), -1);
  EXPECT_STREQ(SI_enmdictEnumCodeGetByValue(&d, 2, 7), "MOD");
  EXPECT_EQ(SI_enmdictEnumCodeGetByValue(&d, -1, 1), nullptr);
  EXPECT_EQ(SI_enmdictEnumCodeGetByValue(&d, d.nbTypes, 1), nullptr);
  EXPECT_EQ(SI_enmdictEnumCodeGetByValue(&d, 2, 99), nullptr);
  // The same name in types 2 and 5, found one after the other.
  struct {
    int before, after, code;
  } steps[] = {{-1, 2, 7}, {2, 5, 3}, {5, 6, -1}};
  int type = -1;
  for (const auto& s : steps) {
    EXPECT_EQ(type, s.before);
    // type is both start and result. The search begins after the type it holds, so -1 starts at
    // type 0; a miss leaves it at 6, the last type.
    const SI_EnumValue* v = SI_enmdictEnumValGetByAnyCode(&d, &type, "MOD");
    EXPECT_EQ(type, s.after);
    if (s.code < 0) {
      EXPECT_EQ(v, nullptr);
    } else {
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->code, s.code);
    }
  }
  type = -1;
  EXPECT_EQ(SI_enmdictEnumValGetByAnyCode(&d, &type, "mod"), nullptr);
  // 7 equals the number of types, so nothing is searched and type comes back unchanged.
  type = 7;
  EXPECT_EQ(SI_enmdictEnumValGetByAnyCode(&d, &type, "MOD"), nullptr);
  EXPECT_EQ(type, 7);
  const SI_EnumValue* v = si_enmdictValueFindNoCase(&d, 2, "mod");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v->label, "Model");
  EXPECT_EQ(si_enmdictValueFindNoCase(&d, 9, "mod"), nullptr);
  SI_enmdictDispose(&d);
  EXPECT_EQ(d.nbTypes, 0);
}

}  // namespace
