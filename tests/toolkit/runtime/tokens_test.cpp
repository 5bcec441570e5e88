// Keyword tokens: table order, globals, lookup by token and text, markers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"

namespace {

std::vector<std::string> g_keys;
// Keeps a copy of each report's label, which is the message key, so the tests can tell which error
// was raised and how often.
void capture(LdErrorReport* r) { g_keys.emplace_back(r->label); }

class Tokens : public ::testing::Test {
 protected:
  // The Lt_ globals are filled by LX_Init_Tokens, so it must run before a test reads one. The
  // error handler is global and is put back in TearDown.
  void SetUp() override {
    LX_Init_Tokens();
    g_keys.clear();
    saved_ = Lv_Error_Handler;
    Lv_Error_Handler = capture;
  }
  void TearDown() override { Lv_Error_Handler = saved_; }
  LX_Error_Handler saved_{};
};

// The order is that of strcmp, and the strict comparison also rules out duplicate texts. The two
// sentinels are the first and last entries, so each keyword lies between them.
TEST_F(Tokens, TableIsByteSortedWithSentinels) {
  EXPECT_STREQ(LX_Keyword_Text(0), "000_FIRST_KEYWORD");
  EXPECT_STREQ(LX_Keyword_Text(LX_KEYWORD_COUNT - 1), "zzz_LAST_KEYWORD");
  for (int i = 0; i + 1 < LX_KEYWORD_COUNT; ++i)
    ASSERT_LT(std::strcmp(LX_Keyword_Text(i), LX_Keyword_Text(i + 1)), 0) << LX_Keyword_Text(i);
  // One contiguous block in table order: each text follows the previous one.
  for (int i = 0; i + 1 < LX_KEYWORD_COUNT; ++i)
    ASSERT_EQ(LX_Keyword_Text(i) + std::strlen(LX_Keyword_Text(i)) + 1, LX_Keyword_Text(i + 1));
}

TEST_F(Tokens, EveryGlobalIsItsOwnTextAndLooksUp) {
  struct G {
    LdToken* global;
    const char* text;
  };
  // keywords.def is expanded with a local LX_KEYWORD, giving one pair per keyword. The address of
  // each global is stored, so its value is read when the loop tests it.
  const G all[] = {
#define LX_KEYWORD(id, text) {&Lt_##id, text},
#include "toolkit/runtime/keywords.def"
#undef LX_KEYWORD
  };
  // The two sentinels are counted in LX_KEYWORD_COUNT but are not listed in keywords.def.
  ASSERT_EQ(sizeof(all) / sizeof(all[0]), size_t(LX_KEYWORD_COUNT - 2));
  for (const auto& g : all) {
    ASSERT_NE(*g.global, nullptr) << g.text;
    EXPECT_STREQ(*g.global, g.text);
    std::string copy = g.text;  // a client buffer, not the table's text
    // This compares pointers: a text at another address must yield the table's own token, so the
    // lookup has to match by content.
    EXPECT_EQ(LX_Lookup_Token("test()", copy.c_str()), *g.global) << g.text;
  }
  EXPECT_EQ(LX_Lookup_Token("test()", std::string("000_FIRST_KEYWORD").c_str()), Lt_First_Token);
  EXPECT_TRUE(g_keys.empty());
}

TEST_F(Tokens, TokensAreTheirOwnAnswer) {
  // A pointer that already lies in the table's text block is returned unchanged.
  EXPECT_EQ(LX_Lookup_Token("t()", Lt_SURFACE), Lt_SURFACE);
  EXPECT_EQ(LX_Lookup_Token("t()", Lt_LOOKATTIMINGPATH), Lt_LOOKATTIMINGPATH);
  EXPECT_EQ(LX_Lookup_Token("t()", Lt_LOOKATPATH), Lt_LOOKATPATH);
  // A pointer into the middle of a keyword text is in range and comes back.
  EXPECT_EQ(LX_Lookup_Token("t()", Lt_SURFACE + 2), Lt_SURFACE + 2);
  EXPECT_STREQ(Lt_xyY1, "xyY1");
  EXPECT_STREQ(Lt_3DSTUDIO, "3dstudio");
}

// The match is exact: capitals, a trailing blank and an empty text all fail. The two markers are
// real tokens, yet each is refused with a key of its own. Every refusal returns null.
TEST_F(Tokens, BadTextsAndMarkersAreReported) {
  struct Case {
    const void* value;
    const char* key;
  };
  std::string caps = "SURFACE", blank = "surface ", empty;
  const Case cases[] = {
      {caps.c_str(), "ERR_BAD_TOKEN"},
      {blank.c_str(), "ERR_BAD_TOKEN"},
      {empty.c_str(), "ERR_BAD_TOKEN"},
      {Lt_CMDEND, "ERR_BUG_CMDEND"},
      {Lt_CMDSEP, "ERR_BUG_CMDSEP"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so a size of 1 means exactly one report per lookup.
    g_keys.clear();
    EXPECT_EQ(LX_Lookup_Token("t()", c.value), nullptr);
    ASSERT_EQ(g_keys.size(), 1u);
    EXPECT_EQ(g_keys[0], c.key);
  }
}

// Tokens are compared by address, so a second initialisation must leave those a client already
// holds valid. The call returns the last token.
TEST_F(Tokens, ReinitialisingKeepsEveryToken) {
  LdToken surface = Lt_SURFACE, last = Lt_Last_Token;
  EXPECT_EQ(LX_Init_Tokens(), last);
  EXPECT_EQ(Lt_SURFACE, surface);
}

TEST_F(Tokens, NodeKindCodes) {
  // 0 is the answer both for a token that is no node kind and for null.
  EXPECT_EQ(LX_TranslateFromToken(Lt_SCALE), 0);
  EXPECT_EQ(LX_TranslateFromToken(nullptr), 0);
  EXPECT_EQ(LX_TranslateFromToken(Lt_OBJECT), 280);
  EXPECT_EQ(LX_TranslateFromToken(Lt_ANIMCTRLR), 823);
  EXPECT_EQ(LX_TranslateFromToken(Lt_OUTPUTDRIVER), 580);
}

// Unknown names give 0 and unknown codes give null; neither lookup is a prefix or nearest match,
// as 8999 has a name and 9000 has none.
TEST_F(Tokens, ProceduralTextureNames) {
  EXPECT_EQ(LX_Lookup_Proc_Texture("hardwood2"), 8952);
  EXPECT_EQ(LX_Lookup_Proc_Texture("Wood"), 0);
  EXPECT_EQ(LX_Lookup_Proc_Texture("rgb"), 264);
  EXPECT_STREQ(LX_Lookup_Proc_Texture_Token(8999), "blackmarble");
  EXPECT_EQ(LX_Lookup_Proc_Texture_Token(9000), nullptr);
}

}  // namespace
