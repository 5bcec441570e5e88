// Small attribute and enum dictionaries for the expression tests, loaded the
// way a relation resource file is: the rows are written as a file of the
// newer format and read into SI_ATD and SI_EVD by the real reader.
#pragma once

#include <string>

#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_enmdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_rsrc_relations.h"
#include "dbdk/dk_stream.h"

struct ExprTestAttr {
  const char* name;  // the parameter prefix, also the curve's name
  int fcurveType;
  int relGroup = 0;
};
struct ExprTestEnum {
  const char* type;  // enum type name; values of one type are consecutive
  const char* code;
  int value;
};

// Replaces SI_ATD and SI_EVD with these rows (no enums: SI_EVD empty).
inline void exprTestDictsLoad(const ExprTestAttr* attrs, int nbAttrs, const ExprTestEnum* enums, int nbEnums) {
  static const char* const kGroups[] = {"PARAM", "TRANSFO", "GEOM", "RENDER", "CUSTOM", "OTHER"};
  std::string t = "SREL 3.49\nENUM_VALUES\n";
  for (int i = 0; i < nbEnums; ++i) {
    if (i == 0 || std::string(enums[i].type) != enums[i - 1].type) {
      if (i > 0) t += "EndOfENUM\n";
      t += std::string("ENUM ") + enums[i].type + "\n";
    }
    t += "ENM " + std::to_string(enums[i].value) + " " + enums[i].code + " " + enums[i].code + "\n";
  }
  // The reader scans for a first ENUM: an empty section still names one.
  t += nbEnums > 0 ? "EndOfENUM\n" : "ENUM none\nENM 0 none none\nEndOfENUM\n";
  t += "EndOfENUM_VALUES\nELEMENTS_ATTRIBUTES\nELEMENT EXPRTEST\n";
  for (int i = 0; i < nbAttrs; ++i)
    t += "EAT " + std::to_string(1000 + i) + " " + attrs[i].name + " RWA NODE FLT - " +
         kGroups[attrs[i].relGroup] + " 1 1 1 " + std::to_string(attrs[i].fcurveType) + " " + attrs[i].name + "\n";
  t += "EndOfELEMENT\nEndOfELEMENTS_ATTRIBUTES\nOPERATORS\nEndOfOPERATORS\n";
  SI_ElemDict scratch{};
  SI_elemdictInit(&scratch);
  SI_RelDict rules{};
  SI_reldictInit(&rules);
  SI_enmdictDispose(&SI_EVD);
  DK_Stream s(t);
  SI_reldictReadRelationsFrom(&scratch, &rules, &s);
  if (nbEnums == 0) SI_enmdictDispose(&SI_EVD);
  SI_reldictDispose(&rules);
  SI_elemdictDispose(&scratch, 0);
}

inline void exprTestDictsRelease() {
  SI_enmdictDispose(&SI_EVD);
  SI_attdictInit(&SI_ATD);
}
