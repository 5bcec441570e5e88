// The Lumscript vocabulary as constant tables, made from
// lumscript_vocabulary.def: the token codes (lx_code::DEFINE ...), the main
// keyword table, the procedural-texture names and the math-function words,
// with the look-ups and services that turn codes back into words. The
// runtime keeps it because every library that stores keyword codes (scene
// records, surfaces, the binary scene file) and the script parser share it.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

// The grammar's named tokens, by their names in the grammar.
namespace lx_code {
#define LX_LUMSCRIPT_TOKEN(name, code, word) inline constexpr std::int16_t name = code;
#include "toolkit/runtime/lumscript_vocabulary.def"
}  // namespace lx_code

// A row of a keyword table: a word and the code it yields.
struct LumscriptKeyword {
  const char* word;
  std::int16_t code;
};

// A named grammar token and its code.
struct LumscriptTokenName {
  const char* name;
  std::int16_t code;
};

namespace lx_vocabulary_detail {

inline constexpr LumscriptTokenName kTokenRows[] = {
#define LX_LUMSCRIPT_TOKEN(name, code, word) {#name, code},
#include "toolkit/runtime/lumscript_vocabulary.def"
};

struct Word_Row {
  const char* word;  // null: the token has no word
  std::int16_t code;
};
inline constexpr Word_Row kWordRows[] = {
#define LX_LUMSCRIPT_TOKEN(name, code, word) {word, code},
#define LX_LUMSCRIPT_ALIAS(name, word) {word, lx_code::name},
#include "toolkit/runtime/lumscript_vocabulary.def"
};

constexpr std::size_t count_words() {
  std::size_t n = 0;
  for (const auto& row : kWordRows) n += row.word != nullptr;
  return n;
}

constexpr std::array<LumscriptKeyword, count_words()> make_main_table() {
  std::array<LumscriptKeyword, count_words()> table{};
  std::size_t n = 0;
  for (const auto& row : kWordRows)
    if (row.word) table[n++] = {row.word, row.code};
  return table;
}

}  // namespace lx_vocabulary_detail

// Every named token, in code order.
inline constexpr std::span<const LumscriptTokenName> kLumscriptTokens{lx_vocabulary_detail::kTokenRows};

// The main keyword table: the words of statements and options.
inline constexpr auto kLumscriptKeywordArray = lx_vocabulary_detail::make_main_table();
inline constexpr std::span<const LumscriptKeyword> kLumscriptKeywords{kLumscriptKeywordArray};

// The procedural-texture names; the lexer yields PROC_TEXTURE with the code.
inline constexpr LumscriptKeyword kLumscriptProcedurals[] = {
#define LX_LUMSCRIPT_PROCEDURAL(name, code) {name, code},
#include "toolkit/runtime/lumscript_vocabulary.def"
};

// The math-function words, each with its '(': POWER for "pow(", FUNC with
// the code for the others.
inline constexpr LumscriptKeyword kLumscriptMathWords[] = {
#define LX_LUMSCRIPT_MATH(word, code, fn) {word, code},
#include "toolkit/runtime/lumscript_vocabulary.def"
};

// The code of a grammar token name ("OBJECT" -> 280), -1 for none; usable
// in constant expressions, so tables elsewhere can be checked against it.
constexpr std::int16_t LX_Lumscript_Code_Of(std::string_view name) {
  for (const auto& row : kLumscriptTokens)
    if (name == row.name) return row.code;
  return -1;
}

// The grammar name of a code, null for none.
const char* LX_Lumscript_Token_Name(int code);

// Word look-ups of the lexer (exact, case-sensitive): the code, or -1.
int LX_Lumscript_Keyword_Code(std::string_view word);
int LX_Lumscript_Procedural_Code(std::string_view word);
int LX_Lumscript_Math_Code(std::string_view word_with_parenthesis);

// The word of a code, the procedural names searched first, then the main
// table; a code with no word is the fatal LEX_TOKEN_MATCH and gives null.
const char* token_to_word(int code);
// That word with a lower-case first letter raised ("Object"), through the
// console output or a stream.
void print_token_name(int code);
void print_token_name_to_file(FILE* stream, int code);

// The math function of a code at x; an unknown code is the fatal
// LEX_MATH_TOKEN and gives 0.
double eval_mathops(int code, double x);

// keyword_search, the hosts' abbreviation look-up, is declared with the
// script API (toolkit/runtime/api/lx_script.h).
