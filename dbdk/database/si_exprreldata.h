// The data of an expression relation (target element to the expression
// element), and the shorter record of a relation to one of its sources.
#pragma once

#include <cstdint>

inline constexpr std::int32_t SI_EXPR_CUSTOM_PARAM = 566;

struct SI_ExprRelData {
  std::int32_t fcurveType;  // parameter of the target; 566: custom parameter
  std::int32_t subId;
  std::int32_t clusterIndex;
  char* clusterName;  // borrowed from the target reference
  char* customName;   // owned, only when fcurveType is 566
  std::int16_t kind;
  std::int16_t nbStrings;
  char** strings;  // owned, nbStrings entries, each owned or null
};

// The relation to a source: the first five fields of SI_ExprRelData.
struct SI_ExprSourceData {
  std::int32_t fcurveType;
  std::int32_t subId;
  std::int32_t clusterIndex;
  char* clusterName;
  char* customName;  // owned, only when fcurveType is 566
};

// Frees the strings, the custom name (566) and the record; null does nothing.
void SI_exprRelDataDispose(SI_ExprRelData* data, void* ignored1 = nullptr, int ignored2 = 0);
