// The corners of a face line ("f 1/2/3 4/5/6 ..."): the common forms, made
// of digits and slashes only, read in one pass. The parser and the chunks'
// read-ahead (wave_point_lines.h) both read a corner through these.
#pragma once

struct Wave_Corner {
  long long v = 0, t = 0, n = 0;
  bool has_t = false, has_n = false;
};

// Corners end at blanks, the line's end and at a backslash (which
// continues the statement on the next line).
inline bool Wave_Token_End(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\\'; }

// The blanks before a corner are passed over; the corners end at the
// line's end or a comment.
template <class Char>
inline void Wave_Skip_Corner_Blanks(Char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}
inline bool Wave_Corners_End(char c) { return c == '\0' || c == '#' || c == '!'; }

// Each number has at most 18 digits, so none can overflow.
inline bool Wave_Read_Digits(const char*& p, long long& out) {
  if (*p < '0' || *p > '9') return false;
  long long value = 0;
  for (int n = 0; *p >= '0' && *p <= '9'; ++p) {
    if (++n > 18) return false;
    value = value * 10 + (*p - '0');
  }
  out = value;
  return true;
}

// "v/t/n", "v//n", "v/t" or "v" of digits, ending at the token's end: p
// moved past it. False (nothing decided) for anything else, which the
// parser's general reading then takes.
inline bool Wave_Plain_Corner(const char*& p, Wave_Corner& c) {
  const char* q = p;
  if (!Wave_Read_Digits(q, c.v)) return false;
  if (*q == '/') {
    ++q;
    if (*q == '/') {
      ++q;
      if (*q >= '0' && *q <= '9') {
        if (!Wave_Read_Digits(q, c.n)) return false;
        c.has_n = true;
      }
    } else if (*q >= '0' && *q <= '9') {
      if (!Wave_Read_Digits(q, c.t)) return false;
      c.has_t = true;
      if (*q == '/') {
        ++q;
        if (*q >= '0' && *q <= '9') {
          if (!Wave_Read_Digits(q, c.n)) return false;
          c.has_n = true;
        }
      }
    }
  }
  if (!Wave_Token_End(*q)) return false;
  p = q;
  return true;
}
