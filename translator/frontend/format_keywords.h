// Format codes and the format keywords of the options "-i" and "-o", in the
// order the parser compares them. The one place these keywords are written.
#pragma once
#include <cstdint>
#include <span>

// Names a file format on both the import and the export side; -1 is none.
using Format_Code = std::int16_t;

inline constexpr Format_Code FORMAT_NONE = -1;
inline constexpr Format_Code FORMAT_LM_BDF = 10;  // the toolkit's binary scene file
inline constexpr Format_Code FORMAT_LM_SCR = 11;  // Lumscript

struct Format_Keyword {
  const char* keyword;
  Format_Code code;
};

inline constexpr Format_Keyword kImportFormatKeywords[] = {
    {"3ds", 0},   {"3dmf", 23},   {"alias", 20}, {"cad3d", 1}, {"dxf", 2},    {"dem", 13},
    {"flt", 27},  {"vpro", 15},   {"iges", 3},   {"iges40", 30}, {"ima", 4},  {"lsa", 5},
    {"lw", 6},    {"nff", 16},    {"lm_bdf", 10}, {"slp", 17},  {"soft", 25}, {"stl", 18},
    {"sspro", 21}, {"true", 19},  {"lm_scr", 11}, {"wave", 8},
};

inline constexpr Format_Keyword kExportFormatKeywords[] = {
    {"3ds", 0},   {"3dmf", 23}, {"alias", 20}, {"dxf", 2},   {"cad3d", 1},   {"iges", 3},
    {"flt", 27},  {"lslp", 5},  {"lw", 6},     {"lm_bdf", 10}, {"opengl", 12}, {"povray", 14},
    {"rib", 7},   {"rw", 28},   {"slp", 17},   {"soft", 25}, {"stl", 18},    {"wave", 8},
    {"xof", 24},  {"true", 19}, {"vrml", 9},
};

// The code of an exact (already lower-cased) keyword, or FORMAT_NONE.
constexpr Format_Code Find_Format_Keyword(std::span<const Format_Keyword> table, const char* word) {
  for (const auto& row : table) {
    const char* a = row.keyword;
    const char* b = word;
    while (*a && *a == *b) ++a, ++b;
    if (*a == *b) return row.code;
  }
  return FORMAT_NONE;
}
