// Keyword tokens: the one table of keyword texts, their Lt_ globals, lookup
// by token or text, node-kind codes and the procedural-texture name table.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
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
// Searched in row order; not sorted.
constexpr Proc_Texture_Row kProcTextures[] = {
    {"XYZ1", 268}, {"YIQ", 269}, {"blackmarble", 8999}, {"bump", 270}, {"burl", 8995},
    {"chaotic3d", 8968}, {"chaoticbump", 8958}, {"checker", 8994}, {"checker2", 8993},
    {"checkerblend", 8971}, {"checkermarble", 8992}, {"clouds", 8989}, {"cmy", 267},
    {"dfbm", 8988}, {"dfbmclouds", 8986}, {"floor1", 8985}, {"floor2", 8984},
    {"floor3", 8983}, {"grid", 8956}, {"hls", 266}, {"hlssweep", 8981}, {"hsv", 265},
    {"marble", 8979}, {"marble2", 8978}, {"marble3", 8977}, {"marble4", 8976},
    {"mountain", 8974}, {"noise", 8973}, {"noise3d", 8972}, {"off", 271},
    {"parquet", 8970}, {"patchy", 8997}, {"randombump", 8982}, {"randomcolormix", 8975},
    {"rawturbulence", 8955}, {"rawturbulence2", 8996}, {"rgb", 264}, {"soap", 8965},
    {"strata", 8964}, {"swirl", 8957}, {"transition", 8998}, {"waves", 8963},
    {"wild", 8962}, {"wildbump", 8991}, {"windy", 8961}, {"wood", 8960}, {"wood2", 8959},
    {"wood3", 8954}, {"hardwood", 8953}, {"hardwood2", 8952}, {nullptr, 0},
};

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
  if (token == Lt_OBJECT) return 280;
  if (token == Lt_INSTANCE) return 281;
  if (token == Lt_GROUP) return 308;
  if (token == Lt_LIGHT) return 366;
  if (token == Lt_TEXTURE) return 415;
  if (token == Lt_SURFACE) return 433;
  if (token == Lt_CAMERA) return 507;
  if (token == Lt_OUTPUTDRIVER) return 580;
  if (token == Lt_ANIMCHAN) return 822;
  if (token == Lt_ANIMCTRLR) return 823;
  return 0;
}

std::int16_t LX_Lookup_Proc_Texture(const char* name) {
  if (!name) return 0;
  for (const auto* row = kProcTextures; row->name; ++row)
    if (std::strcmp(row->name, name) == 0) return row->id;
  return 0;
}

const char* LX_Lookup_Proc_Texture_Token(int id) {
  const auto id16 = static_cast<std::int16_t>(id);
  for (const auto* row = kProcTextures; row->name; ++row)
    if (row->id == id16) return row->name;
  return nullptr;
}
