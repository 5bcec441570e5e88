// Keyword tokens: the one table of keyword texts, their Lt_ globals, lookup
// by token or text, node-kind codes and the procedural-texture name table.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/runtime/scene_access.h"

namespace {

// All keyword texts in one block of constant storage, in table order, so
// that every token lies between the two sentinels' addresses.
constexpr char kBlock[] =
    "000_FIRST_KEYWORD\0"
#define LX_KEYWORD(id, text) text "\0"
#include "toolkit/runtime/keywords.def"
#undef LX_KEYWORD
    "zzz_LAST_KEYWORD";

struct Offsets {
  std::uint16_t at[LX_KEYWORD_COUNT];
};

constexpr Offsets make_offsets() {
  Offsets o{};
  int n = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < sizeof(kBlock); ++i) {
    if (kBlock[i] == '\0') {
      if (n < LX_KEYWORD_COUNT) o.at[n] = static_cast<std::uint16_t>(start);
      ++n;
      start = i + 1;
    }
  }
  return n == LX_KEYWORD_COUNT ? o : throw "keyword count";
}
constexpr Offsets kOffsets = make_offsets();

// The keywords built into initialisation, each with its global. They are
// checked against the table entry by entry when the toolkit starts.
struct Init_Entry {
  const char* text;
  LdToken* global;
};
const Init_Entry kInit[] = {
    {"000_FIRST_KEYWORD", &Lt_First_Token},
#define LX_KEYWORD(id, text) {text, &Lt_##id},
#include "toolkit/runtime/keywords.def"
#undef LX_KEYWORD
    {"zzz_LAST_KEYWORD", &Lt_Last_Token},
};
static_assert(sizeof(kInit) / sizeof(kInit[0]) == LX_KEYWORD_COUNT);

std::int16_t init_index = 0;   // entry the next keyword must equal
std::int16_t init_count = 0;   // entries initialised; the lookup's length

const char* entry(int i) { return kBlock + kOffsets.at[i]; }

struct Proc_Texture_Row {
  const char* name;
  std::int16_t id;
};

// The procedural-texture table, made from the script vocabulary: the words
// of the colour models and of "bump" and "off" (codes 264 to 271), then the
// procedural-texture names. Names and ids are unique, so the row order does
// not change an answer.
constexpr std::size_t count_model_words() {
  std::size_t n = 0;
  for (const auto& row : kLumscriptKeywords) n += row.code >= lx_code::RGB && row.code <= lx_code::OFF;
  return n;
}
constexpr std::size_t kProcTextureCount = count_model_words() + std::size(kLumscriptProcedurals);
constexpr std::array<Proc_Texture_Row, kProcTextureCount> make_proc_textures() {
  std::array<Proc_Texture_Row, kProcTextureCount> rows{};
  std::size_t n = 0;
  for (const auto& row : kLumscriptKeywords)
    if (row.code >= lx_code::RGB && row.code <= lx_code::OFF) rows[n++] = {row.word, row.code};
  for (const auto& row : kLumscriptProcedurals) rows[n++] = {row.word, row.code};
  return rows;
}
constexpr auto kProcTextures = make_proc_textures();
static_assert(kProcTextureCount == 50);

}  // namespace

#define LX_KEYWORD(id, text) LdToken Lt_##id = nullptr;
#include "toolkit/runtime/keywords.def"
#undef LX_KEYWORD
LdToken Lt_First_Token = nullptr;
LdToken Lt_Last_Token = nullptr;

const char* LX_Keyword_Text(int i) {
  return (i >= 0 && i < LX_KEYWORD_COUNT) ? entry(i) : nullptr;
}

bool LX_Is_Token(const void* value) {
  // Compared as integers: the range test spans the whole keyword block.
  auto v = reinterpret_cast<std::uintptr_t>(value);
  return v >= reinterpret_cast<std::uintptr_t>(entry(0)) &&
         v <= reinterpret_cast<std::uintptr_t>(entry(LX_KEYWORD_COUNT - 1));
}

LdToken LX_Init_Keyword(std::int16_t restart, const char* keyword) {
  if (restart) init_index = init_count = 0;
  if (init_index < LX_KEYWORD_COUNT && keyword && std::strcmp(keyword, entry(init_index)) == 0) {
    LdToken token = entry(init_index);
    ++init_index;
    ++init_count;
    return token;
  }
  const char* expected = init_index < LX_KEYWORD_COUNT ? entry(init_index) : "";
  if (!LX_Scene_Quiet())
    std::fprintf(stderr, "%s: Bug! Expecting token '%s', found token '%s'\n", "LX_Init_Keyword()",
                 keyword ? keyword : "", expected);
  Lx_Report_Error(LX_FATAL, "FATAL_TOKEN_SORT", "LX_Init_Keyword()", keyword ? keyword : "",
                  expected);
  return nullptr;
}

LdToken LX_Init_Tokens() {
  LdToken last = nullptr;
  for (int i = 0; i < LX_KEYWORD_COUNT; ++i) {
    last = LX_Init_Keyword(i == 0 ? 1 : 0, kInit[i].text);
    *kInit[i].global = last;
  }
  return last;
}

LdToken LX_Lookup_Token(const char* caller, const void* value) {
  const auto word = reinterpret_cast<std::uintptr_t>(value);
  if (LX_Scene_Verbose_Parsing())
    Lx_Report_Error(LX_INFO, "INFO_PARSING_TOKEN", caller,
                    word == 0 ? "(end of list)" : word == 1 ? "(separator)"
                                                            : static_cast<const char*>(value));
  if (LX_Is_Token(value)) return static_cast<LdToken>(value);
  if (word == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BUG_CMDEND", caller);
    return nullptr;
  }
  if (word == 1) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BUG_CMDSEP", caller);
    return nullptr;
  }
  const char* text = static_cast<const char*>(value);
  int low = 0, high = init_count - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    int c = std::strcmp(text, entry(middle));
    if (c < 0)
      high = middle - 1;
    else if (c > 0)
      low = middle + 1;
    else
      return entry(middle);
  }
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", caller, text);
  return nullptr;
}

LdToken Lx_Inquire_Token(const char* keyword) {
  LdToken token = LX_Lookup_Token("LX_Inquire_Token()", keyword);
  if (!token) Lx_Report_Error(LX_FATAL, "FATAL_INQ_TOKEN", "LX_Inquire_Token()");
  return token;
}

int LX_TranslateFromToken(LdToken token) {
  if (!token) return 0;
  if (token == Lt_OBJECT) return lx_code::OBJECT;
  if (token == Lt_INSTANCE) return lx_code::INSTANCE;
  if (token == Lt_GROUP) return lx_code::GROUP;
  if (token == Lt_LIGHT) return lx_code::LIGHT;
  if (token == Lt_TEXTURE) return lx_code::TEXTURE;
  if (token == Lt_SURFACE) return lx_code::SURFACE;
  if (token == Lt_CAMERA) return lx_code::CAMERA;
  if (token == Lt_OUTPUTDRIVER) return lx_code::OUTPUTDRIVER;
  if (token == Lt_ANIMCHAN) return lx_code::ANIMCHAN;
  if (token == Lt_ANIMCTRLR) return lx_code::ANIMCTRLR;
  return 0;
}

std::int16_t LX_Lookup_Proc_Texture(const char* name) {
  if (!name) return 0;
  for (const auto& row : kProcTextures)
    if (std::strcmp(row.name, name) == 0) return row.id;
  return 0;
}

const char* LX_Lookup_Proc_Texture_Token(int id) {
  const auto id16 = static_cast<std::int16_t>(id);
  for (const auto& row : kProcTextures)
    if (row.id == id16) return row.name;
  return nullptr;
}
