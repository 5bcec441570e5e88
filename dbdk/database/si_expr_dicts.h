// What expressions ask of the attribute and enum dictionaries. Until those
// dictionaries are loaded here, si_expr_dicts_default.cpp answers from small
// tables a caller installs (empty at start).
#pragma once

#include <cstdint>

struct SI_ExprAttrName {
  const char* name;  // attribute name (the parameter prefix)
  std::int32_t fcurveType;
  int relGroup = 0;  // relation group of the fcurve type
};
struct SI_ExprEnumCode {
  const char* code;
  std::int32_t type, value;
};

// The tables are borrowed, not copied; null or 0 empties a table.
void si_exprDictsInstall(const SI_ExprAttrName* attrs, int nbAttrs, const SI_ExprEnumCode* enums, int nbEnums);

// fcurve type of an attribute name, or -1.
std::int32_t si_exprAttrFcurveFromName(const char* name);
// attribute name of an fcurve type, "" when unknown.
const char* si_exprAttrNameFromFcurve(std::int32_t fcurveType);
// 1 and the enum's type and value when code names one.
int si_exprEnumByCode(const char* code, std::int32_t* type, std::int32_t* value);
// The relation group of an fcurve type (0 when unknown).
int si_exprRelGroupFromFcurve(std::int32_t fcurveType);
// The code of an enum value, or null.
const char* si_exprEnumCodeByValue(std::int32_t type, std::int32_t value);
