// The wildcard matcher and its syntax check, below the API calls.
#pragma once

// Outcomes of LX_Wildcard_Match.
enum LX_Match_Outcome : int {
  LX_MATCH_VALID = 1,     // the text matches
  LX_MATCH_END = 2,       // the pattern ended before the text
  LX_MATCH_ABORT = 3,     // the text ended before the pattern
  LX_MATCH_RANGE = 4,     // a set did not match
  LX_MATCH_LITERAL = 5,   // a literal character did not match
  LX_MATCH_PATTERN = 6,   // the pattern is malformed
};

// Outcomes of LX_Wildcard_Check.
enum LX_Pattern_Fault : int {
  LX_PATTERN_SOUND = 0,
  LX_PATTERN_ESC = -1,    // a backslash at the very end
  LX_PATTERN_RANGE = -2,  // "-" before "]" or the end
  LX_PATTERN_CLOSE = -3,  // a set without its "]"
  LX_PATTERN_EMPTY = -4,  // "[]"
};

int LX_Wildcard_Match(const char* pattern, const char* text, bool ignore_case);
int LX_Wildcard_Check(const char* pattern);
