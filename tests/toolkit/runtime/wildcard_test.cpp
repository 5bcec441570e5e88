// Wildcard patterns: the matcher's outcomes, the syntax check and the API
// calls with their reports, as one table.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/api/lx_pattern.h"
#include "toolkit/runtime/wildcard.h"

namespace {

// Drives the wildcard matcher, its syntax check and the API calls on top of them with patterns
// whose results are known. Each row of the main table runs twice: through LX_Wildcard_Match for
// the detailed outcome, then through Lx_Pattern_Match for the two flags and the report left in a
// Capture. Outcome and validity are separate columns because they can disagree, as when a
// malformed pattern still matches. The later tests cover the syntax check alone, null and empty
// arguments, and sizes that reach the matcher's limits.
struct Case {
  const char* pattern;
  const char* text;
  bool ignore_case;
  int outcome;       // of the matcher
  int matched;       // of Lx_Pattern_Match
  int valid;         // of Lx_Pattern_Match
  // Null demands that no report is made at all; it does not mean the report goes unchecked.
  const char* key;   // reported by Lx_Pattern_Match, or null
};

// The outcome tells how a match failed. "b?x" uses up its three places on "box" and leaves "es",
// which gives END, while the star in "b*x" tries tail after tail of "boxes" until the text runs
// out, which gives ABORT. "a*?" on "a" aborts too, since the question mark still needs a
// character. A reversed range such as "[z-a]" counts as the same range, so "m" is in it.
const Case kCases[] = {
    {"b*x", "box", false, LX_MATCH_VALID, 1, 1, nullptr},
    {"b*x", "bx", false, LX_MATCH_VALID, 1, 1, nullptr},
    {"b*x", "boxes", false, LX_MATCH_ABORT, 0, 1, nullptr},
    {"b?x", "boxes", false, LX_MATCH_END, 0, 1, nullptr},
    {"box", "boxes", false, LX_MATCH_END, 0, 1, nullptr},  // no wildcards: whole-string compare
    {"[a-c]*", "Box", true, LX_MATCH_VALID, 1, 1, nullptr},
    {"[a-c]*", "Box", false, LX_MATCH_RANGE, 0, 1, nullptr},
    {"[!0-9]*", "x1", false, LX_MATCH_VALID, 1, 1, nullptr},
    {"[!0-9]*", "1x", false, LX_MATCH_RANGE, 0, 1, nullptr},
    {"[^0-9]*", "1x", false, LX_MATCH_RANGE, 0, 1, nullptr},
    {"[z-a]", "m", false, LX_MATCH_VALID, 1, 1, nullptr},
    {"a?c", "abc", false, LX_MATCH_VALID, 1, 1, nullptr},
    {"a?c", "abd", false, LX_MATCH_LITERAL, 0, 1, nullptr},
    {"a\\*c", "a*c", false, LX_MATCH_VALID, 1, 1, nullptr},
    {"a\\*c", "abc", false, LX_MATCH_LITERAL, 0, 1, nullptr},
    {"[\\]]x", "]x", false, LX_MATCH_VALID, 1, 1, nullptr},
    {"*.obj", "Model.OBJ", true, LX_MATCH_VALID, 1, 1, nullptr},
    {"*.obj", "Model.OBJ", false, LX_MATCH_ABORT, 0, 1, nullptr},
    {"a**", "a", false, LX_MATCH_VALID, 1, 1, nullptr},
    {"a*?", "a", false, LX_MATCH_ABORT, 0, 1, nullptr},
    {"*[0-9]", "part12", false, LX_MATCH_VALID, 1, 1, nullptr},
    // Malformed patterns.
    {"ab\\", "abc", false, LX_MATCH_PATTERN, 0, 0, "ERR_PATTERN_ESC"},
    {"ab\\", "ab", false, LX_MATCH_ABORT, 0, 0, nullptr},  // the text ends first: silent
    {"a[]", "ab", false, LX_MATCH_PATTERN, 0, 0, "ERR_PATTERN_EMPTY"},
    {"[]", "x", false, LX_MATCH_PATTERN, 0, 0, "ERR_PATTERN_EMPTY"},
    {"[ab", "x", false, LX_MATCH_PATTERN, 0, 0, "ERR_PATTERN_CLOSE"},
    {"[a-]", "x", false, LX_MATCH_PATTERN, 0, 0, "ERR_PATTERN_RANGE"},
    {"*\\", "abc", false, LX_MATCH_PATTERN, 0, 0, "ERR_PATTERN_ESC"},
    // A set that matches before its fault is reached matches; the check
    // still marks the pattern malformed.
    {"[ab-]", "a", false, LX_MATCH_VALID, 1, 0, nullptr},
    // The syntax check finds nothing wrong with "[!]", but the matcher does.
    {"[!]", "x", false, LX_MATCH_PATTERN, 0, 1, "ERR_PATTERN_VALID"},
};

TEST(Wildcards, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
    EXPECT_EQ(LX_Wildcard_Match(c.pattern, c.text, c.ignore_case), c.outcome);
    // Built after the direct matcher call, so what it holds comes from Lx_Pattern_Match alone.
    rt_test::Capture capture;
    // -1 is neither answer, so a flag the call leaves unwritten fails the row.
    int matched = -1, valid = -1;
    Lx_Pattern_Match(c.pattern, c.text, c.ignore_case, &matched, &valid);
    EXPECT_EQ(matched, c.matched);
    EXPECT_EQ(valid, c.valid);
    if (c.key) {
      // Must be an ASSERT: the next lines index the first report, which an empty list does not
      // have.
      ASSERT_EQ(capture.all().size(), 1u);
      EXPECT_EQ(capture.all()[0].key, c.key);
      EXPECT_EQ(capture.all()[0].type, LX_RECOVERABLE);
    } else {
      EXPECT_TRUE(capture.all().empty());
    }
  }
}

TEST(Wildcards, SyntaxCheckAndVerify) {
  // The fault met first while reading decides: "[a-" lacks both a range end and a closing bracket
  // and is a RANGE fault, and "[ab\\" is an ESC fault, not a CLOSE one.
  const struct {
    const char* pattern;
    int fault;
    const char* key;
  } checks[] = {
      {"plain", LX_PATTERN_SOUND, nullptr},     {"a\\", LX_PATTERN_ESC, "ERR_PATTERN_ESC"},
      {"[a-]", LX_PATTERN_RANGE, "ERR_PATTERN_RANGE"}, {"[a-", LX_PATTERN_RANGE, "ERR_PATTERN_RANGE"},
      {"[ab", LX_PATTERN_CLOSE, "ERR_PATTERN_CLOSE"},  {"x[]", LX_PATTERN_EMPTY, "ERR_PATTERN_EMPTY"},
      {"[ab\\", LX_PATTERN_ESC, "ERR_PATTERN_ESC"},    {"[\\]]*", LX_PATTERN_SOUND, nullptr},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(LX_Wildcard_Check(c.pattern), c.fault);
    rt_test::Capture capture;
    int valid = -1;
    Lx_Verify_Search_Pattern(c.pattern, &valid);
    EXPECT_EQ(valid, c.fault == LX_PATTERN_SOUND ? 1 : 0);
    // Together with the count below, this shows that the expected key is the only report.
    EXPECT_EQ(capture.all().size(), c.key ? 1u : 0u);
    if (c.key) {
      EXPECT_EQ(capture.count(c.key), 1);
    }
  }
}

TEST(Wildcards, MissingPatternOrTextAndWildcardTest) {
  // One capture spans all four calls, so each key is counted twice: once for the empty string and
  // once for null.
  rt_test::Capture capture;
  int matched = -1, valid = -1;
  Lx_Pattern_Match("", "x", 0, &matched, &valid);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(matched, 0);
  Lx_Pattern_Match(nullptr, "x", 0, &matched, &valid);
  Lx_Pattern_Match("x*", "", 0, &matched, &valid);
  // A missing text is no fault of the pattern, so "x*" is still valid although a report is made.
  EXPECT_EQ(valid, 1);
  Lx_Pattern_Match("x*", nullptr, 0, &matched, &valid);
  EXPECT_EQ(capture.count("ERR_PATTERN_BAD"), 2);
  EXPECT_EQ(capture.count("ERR_PATTERN_BADTXT"), 2);

  int flag = -1;
  // A backslash counts as a wildcard, like an opening bracket; a closing bracket alone does not.
  const struct {
    const char* text;
    int flag;
  } texts[] = {{"a\\b", 1}, {"a*", 1}, {"?", 1}, {"[x", 1}, {"plain]", 0}, {nullptr, 0}};
  for (const auto& t : texts) {
    Lx_Text_Has_Wildcards(t.text, &flag);
    EXPECT_EQ(flag, t.flag);
  }
}

TEST(Wildcards, LongTextsAndPatterns) {
  const std::string name(10000, 'n');
  EXPECT_EQ(LX_Wildcard_Match("n*n", name.c_str(), false), LX_MATCH_VALID);
  EXPECT_EQ(LX_Wildcard_Match("*x", name.c_str(), false), LX_MATCH_ABORT);
  // Many stars against a text that almost matches: no exponential search.
  std::string pattern;
  // The 300 "*n" pairs fit the 10000 letters in a vast number of ways and only the final "*x"
  // fails, so a matcher that retried each split would not finish.
  for (int i = 0; i < 300; ++i) pattern += "*n";
  pattern += "*x";
  EXPECT_EQ(LX_Wildcard_Match(pattern.c_str(), name.c_str(), false), LX_MATCH_ABORT);
  // A pattern nesting more stars than the matcher follows is refused, not a crash.
  std::string deep;
  // 5000 pairs would fit into 6000 letters, so the PATTERN outcome comes from the nesting limit
  // and not from a mismatch.
  for (int i = 0; i < 5000; ++i) deep += "*n";
  const std::string text(6000, 'n');
  EXPECT_EQ(LX_Wildcard_Match(deep.c_str(), text.c_str(), false), LX_MATCH_PATTERN);
}

}  // namespace
