// Wildcard patterns: the recursive matcher, its syntax check and the API
// calls that select names with them.
#include "toolkit/runtime/wildcard.h"

#include <cstring>
#include <utility>

#include "toolkit/runtime/api/lx_pattern.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/string_utils.h"

namespace {

// Matches text against patterns of "*", "?", bracketed sets and backslash escapes, and separately
// checks a pattern's syntax. match walks text and pattern together, gives a "[" to set and a "*"
// to star, which calls match again at later text positions until one settles the outcome. The
// matcher reads only as much of the pattern as the text leads it to, so a fault further on can go
// unseen; LX_Wildcard_Check scans the pattern without any text, and Lx_Pattern_Match combines the
// two.
unsigned char fold(char c, bool ignore_case) {
  const auto u = static_cast<unsigned char>(c);
  return (ignore_case && u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

// Each "*" of the pattern nests one level of matching; a pattern from a file
// must not exhaust the stack, so nesting beyond this counts as malformed.
constexpr int kMaxStarDepth = 4096;

int match(const char* t, const char* p, bool icase, int depth);

// A "*" (and the "*" and "?" after it) at p against the text from t.
int star(const char* t, const char* p, bool icase, int depth) {
  if (depth > kMaxStarDepth) return LX_MATCH_PATTERN;
  // A whole run is taken in one level: each "?" uses up a character and further stars add nothing,
  // so "*?*?" needs at least two characters.
  while (*p == '*' || *p == '?') {
    if (*p == '?') {
      if (*t == '\0') return LX_MATCH_ABORT;
      ++t;
    }
    ++p;
  }
  if (*p == '\0') return LX_MATCH_VALID;
  char c = *p;
  if (c == '\\') {
    if (p[1] == '\0') return LX_MATCH_PATTERN;
    c = p[1];
  }
  // Giving up as soon as the text runs out keeps the search polynomial.
  for (;; ++t) {
    if (*t == '\0') return LX_MATCH_ABORT;
    // Recursing only where the next literal fits saves calls; a set may accept anything, so it is
    // tried at each position. p still points at a backslash, which match reads itself.
    if (fold(*t, icase) == fold(c, icase) || *p == '[') {
      const int r = match(t, p, icase, depth + 1);
      // Other outcomes mean only that this start was wrong: for "*ab" on "aab" the first "a" fails
      // on its second letter and the next start matches. An abort is final, since later starts
      // have even less text.
      if (r == LX_MATCH_VALID || r == LX_MATCH_ABORT || r == LX_MATCH_PATTERN) return r;
    }
  }
}

// A set at p ("[" already passed) against the character c. On a match p is
// left on the set's "]".
int set(const char*& p, char c, bool icase) {
  bool negate = false;
  if (*p == '!' || *p == '^') {
    negate = true;
    ++p;
  }
  // A "]" straight after the "[" or the negation is malformed, not a member of the set.
  if (*p == ']') return LX_MATCH_PATTERN;
  const unsigned char tc = fold(c, icase);
  bool found = false;
  while (*p != ']') {
    if (*p == '\0') return LX_MATCH_PATTERN;
    char lo = *p;
    if (lo == '\\') {
      if (*++p == '\0') return LX_MATCH_PATTERN;
      lo = *p;
    }
    ++p;
    if (*p == '-') {
      ++p;
      if (*p == ']' || *p == '\0') return LX_MATCH_PATTERN;
      char hi = *p;
      if (hi == '\\') {
        if (*++p == '\0') return LX_MATCH_PATTERN;
        hi = *p;
      }
      ++p;
      unsigned char a = fold(lo, icase), b = fold(hi, icase);
      // Ends given in reverse are accepted, so "[z-a]" equals "[a-z]". The swap follows folding
      // because folding can change which end is lower.
      if (a > b) std::swap(a, b);
      found = tc >= a && tc <= b;
    } else {
      found = tc == fold(lo, icase);
    }
    if (found) break;
  }
  // Covers both misses: "[!a-c]" on "b" has found and negate true, "[a-c]" on "x" has both false.
  if (found == negate) return LX_MATCH_RANGE;
  if (found) {
    // Skip the rest of the set to its "]".
    while (*p != ']') {
      if (*p == '\0') return LX_MATCH_PATTERN;
      // An escaped character is stepped over as a pair, so that "\]" does not end the set early.
      if (*p == '\\' && *++p == '\0') return LX_MATCH_PATTERN;
      ++p;
    }
  }
  return LX_MATCH_VALID;
}

int match(const char* t, const char* p, bool icase, int depth) {
  for (; *p; ++t, ++p) {
    // Trailing stars match the empty rest, so "ab*" accepts "ab", while "ab?" aborts.
    if (*t == '\0') {
      while (*p == '*') ++p;
      return *p == '\0' ? LX_MATCH_VALID : LX_MATCH_ABORT;
    }
    switch (*p) {
      case '*':
        return star(t, p, icase, depth);
      case '?':
        break;
      case '[': {
        ++p;
        const int r = set(p, *t, icase);
        if (r != LX_MATCH_VALID) return r;
        break;
      }
      case '\\':
        // p moves to the escaped character, which the default case compares literally: "\*"
        // matches just "*".
        if (*++p == '\0') return LX_MATCH_PATTERN;
        [[fallthrough]];
      default:
        if (fold(*t, icase) != fold(*p, icase)) return LX_MATCH_LITERAL;
        break;
    }
  }
  return *t == '\0' ? LX_MATCH_VALID : LX_MATCH_END;
}

const char* fault_key(int fault) {
  switch (fault) {
    case LX_PATTERN_ESC: return "ERR_PATTERN_ESC";
    case LX_PATTERN_RANGE: return "ERR_PATTERN_RANGE";
    case LX_PATTERN_CLOSE: return "ERR_PATTERN_CLOSE";
    case LX_PATTERN_EMPTY: return "ERR_PATTERN_EMPTY";
    default: return nullptr;
  }
}

// A backslash counts too, as a pattern with escapes needs the matcher to remove them.
bool has_wildcards(const char* text) { return std::strpbrk(text, "*?[\\") != nullptr; }

}  // namespace

// The argument order turns round here: match takes the text first.
int LX_Wildcard_Match(const char* pattern, const char* text, bool ignore_case) {
  return match(text, pattern, ignore_case, 0);
}

int LX_Wildcard_Check(const char* p) {
  while (*p) {
    if (*p == '\\') {
      if (p[1] == '\0') return LX_PATTERN_ESC;
      p += 2;
      continue;
    }
    if (*p++ != '[') continue;
    if (*p == ']') return LX_PATTERN_EMPTY;
    for (;;) {
      if (*p == '\0') return LX_PATTERN_CLOSE;
      if (*p == ']') break;
      if (*p == '\\') {
        if (p[1] == '\0') return LX_PATTERN_ESC;
        p += 2;
        continue;
      }
      // This is stricter than the matcher, which reads the "-" in "[-]" as a literal member.
      if (*p == '-' && (p[1] == ']' || p[1] == '\0')) return LX_PATTERN_RANGE;
      ++p;
    }
    ++p;
  }
  return LX_PATTERN_SOUND;
}

int Lx_Text_Has_Wildcards(const char* text, int* flag) {
  LX_Init_Lx_Function("Lx_Text_Has_Wildcards()");
  *flag = (text && has_wildcards(text)) ? 1 : 0;
  return 0;
}

int Lx_Verify_Search_Pattern(const char* pattern, int* valid) {
  static const char* const caller = "Lx_Verify_Search_Pattern()";
  LX_Init_Lx_Function(caller);
  *valid = 0;
  if (!pattern) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_PATTERN_BAD", caller);
    return 1;
  }
  const int fault = LX_Wildcard_Check(pattern);
  *valid = fault == LX_PATTERN_SOUND ? 1 : 0;
  if (fault != LX_PATTERN_SOUND) {
    Lx_Report_Error(LX_RECOVERABLE, fault_key(fault), caller, pattern);
    return 1;
  }
  return 0;
}

int Lx_Pattern_Match(const char* pattern, const char* text, int ignore_case, int* matched,
                     int* pattern_valid) {
  static const char* const caller = "Lx_Pattern_Match()";
  LX_Init_Lx_Function(caller);
  *matched = 0;
  *pattern_valid = 1;
  if (!pattern || !*pattern) {
    *pattern_valid = 0;
    Lx_Report_Error(LX_RECOVERABLE, "ERR_PATTERN_BAD", caller);
    return 1;
  }
  if (!text || !*text) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_PATTERN_BADTXT", caller);
    return 1;
  }
  if (!has_wildcards(pattern)) {
    const int diff = ignore_case ? case_insensitive_strcmp(pattern, text) : std::strcmp(pattern, text);
    *matched = diff == 0 ? 1 : 0;
    return 0;
  }
  const int outcome = LX_Wildcard_Match(pattern, text, ignore_case != 0);
  const int fault = LX_Wildcard_Check(pattern);
  // Validity is reported apart from the match: "ab[" on "x" stops at the first letter, so the call
  // returns 0 with both outputs 0.
  if (fault != LX_PATTERN_SOUND) *pattern_valid = 0;
  if (outcome == LX_MATCH_VALID) {
    *matched = 1;
  } else if (outcome == LX_MATCH_PATTERN) {
    // The matcher also rejects patterns that the check finds sound, such as "[!]" or stars nested
    // too deep. fault_key would give null for those, so they take a message of their own.
    if (fault != LX_PATTERN_SOUND)
      Lx_Report_Error(LX_RECOVERABLE, fault_key(fault), caller, pattern);
    else
      Lx_Report_Error(LX_RECOVERABLE, "ERR_PATTERN_VALID", caller, pattern, text);
    return 1;
  }
  return 0;
}
