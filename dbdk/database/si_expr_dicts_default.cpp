// Stand-in for the attribute and enum dictionaries of the resource files:
// lookups in tables a caller installs. Replaced when those dictionaries land.
#include <cstring>

#include "dbdk/database/si_expr_dicts.h"

namespace {
// Answers attribute and enum queries by scanning two tables from the front, so the first match
// wins. si_exprDictsInstall replaces both tables together, and the arrays must outlive the
// lookups.
const SI_ExprAttrName* gAttrs = nullptr;
int gNbAttrs = 0;
const SI_ExprEnumCode* gEnums = nullptr;
int gNbEnums = 0;
}  // namespace

void si_exprDictsInstall(const SI_ExprAttrName* attrs, int nbAttrs, const SI_ExprEnumCode* enums, int nbEnums) {
  gAttrs = attrs;
  // A null table forces the count to 0, so the loops never index it.
  gNbAttrs = attrs ? nbAttrs : 0;
  gEnums = enums;
  gNbEnums = enums ? nbEnums : 0;
}

std::int32_t si_exprAttrFcurveFromName(const char* name) {
  for (int i = 0; name && i < gNbAttrs; ++i)
    if (std::strcmp(gAttrs[i].name, name) == 0) return gAttrs[i].fcurveType;
  return -1;
}

// When several names share a type the first is returned, so going from name to type and back can
// change the name.
const char* si_exprAttrNameFromFcurve(std::int32_t fcurveType) {
  for (int i = 0; i < gNbAttrs; ++i)
    if (gAttrs[i].fcurveType == fcurveType) return gAttrs[i].name;
  return "";
}

// On a miss type and value are left untouched.
int si_exprEnumByCode(const char* code, std::int32_t* type, std::int32_t* value) {
  for (int i = 0; code && i < gNbEnums; ++i)
    if (std::strcmp(gEnums[i].code, code) == 0) {
      *type = gEnums[i].type;
      *value = gEnums[i].value;
      return 1;
    }
  return 0;
}

const char* si_exprEnumCodeByValue(std::int32_t type, std::int32_t value) {
  for (int i = 0; i < gNbEnums; ++i)
    if (gEnums[i].type == type && gEnums[i].value == value) return gEnums[i].code;
  return nullptr;
}

// A result of 0 can also be a real group.
int si_exprRelGroupFromFcurve(std::int32_t fcurveType) {
  for (int i = 0; i < gNbAttrs; ++i)
    if (gAttrs[i].fcurveType == fcurveType) return gAttrs[i].relGroup;
  return 0;
}
