// The expression scanner: longest match at the read position, the earlier
// rule winning a tie.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/database/si_enmdict.h"
#include "dbdk/database/si_expr_parser.h"
#include "dbdk/database/si_reldict.h"
#include "si_expr_grammar.hpp"

namespace {

// Cuts the statement into tokens for the parser. Each EXP_yylex call skips blanks, measures eight
// rules at the shared cursor, moves the cursor past the longest match and puts the token's value
// in EXP_yylval. Names and strings are kept through si_exprKeep, while the positions used for
// messages point into the statement itself.
const int kTokenLimit = 200;  // a token and the character read after it

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Rule 3: [A-Za-z0-9_.][A-Za-z0-9_.-]* holding a "." after which only
// [A-Za-z0-9_] follow.
int matchObjectParam(const char* p) {
  if (!(isWordChar(*p) || *p == '.')) return 0;
  int run = 1;
  while (isWordChar(p[run]) || p[run] == '.' || p[run] == '-') ++run;
  int best = 0, lastDot = -1;
  bool dashAfterDot = false;
  for (int i = 0; i < run; ++i) {
    if (p[i] == '.') lastDot = i, dashAfterDot = false;
    else if (p[i] == '-') dashAfterDot = true;
    // The match grows only while no dash follows the last dot. In cube-1.tx-2 it stops after nine
    // characters, at cube-1.tx, and leaves the dash for a subtraction; in a.b-c.d the second dot
    // clears the dash and all seven characters match.
    if (lastDot >= 0 && !dashAfterDot) best = i + 1;
  }
  return best;
}

int matchWord(const char* p) {
  if (!isAlpha(*p)) return 0;
  int n = 1;
  while (isWordChar(p[n])) ++n;
  return n;
}

// The length includes both quotes. An empty string, or one with a space inside, does not match,
// and its quote then comes out as a single character.
int matchString(const char* p) {
  if (*p != '"') return 0;
  int n = 1;
  while (isWordChar(p[n]) || p[n] == '.' || p[n] == '-') ++n;
  return n > 1 && p[n] == '"' ? n + 1 : 0;
}

// Digits before the dot are optional but one after it is required: .5 matches and 3. does not.
int matchReal(const char* p) {
  int n = 0;
  while (isDigit(p[n])) ++n;
  if (p[n] != '.' || !isDigit(p[n + 1])) return 0;
  ++n;
  while (isDigit(p[n])) ++n;
  return n;
}

int matchInt(const char* p) {
  int n = 0;
  while (isDigit(p[n])) ++n;
  return n;
}

const struct {
  const char* text;
  int token;
} kOperators[] = {{"==", T_EQUAL_COND_OP},   {"!=", T_NOT_EQUAL_COND_OP}, {"<", T_LESS_COND_OP},
                  {"<=", T_LESS_EQUAL_COND_OP}, {">", T_GREATER_COND_OP},   {">=", T_GREATER_EQUAL_COND_OP},
                  {"&&", T_AND_COND_OP},     {"||", T_OR_COND_OP},        {"!", T_NOT_OP},
                  {"+=", T_ASS_ADD_OP},      {"-=", T_ASS_SUB_OP},        {"*=", T_ASS_MUL_OP},
                  {"/=", T_ASS_DIV_OP}};

const struct {
  const char* word;
  int token;
} kPredef[] = {{"Fc", T_FRAME_CURRENT}, {"Fs", T_FRAME_START},       {"Fe", T_FRAME_END},
               {"T", T_TIME},           {"randBool", T_RANDOM_BOOL}, {"rand_0_1", T_RANDOM_0_1},
               {"RAND", T_RANDOM},      {"PI", T_PI},                {"E", T_E},
               {"TRUE", T_TRUE},        {"FALSE", T_FALSE},          {"LinearInterp", T_LINEAR_INTERP},
               {"SplineInterp", T_SPLINE_INTERP}, {"FORWARD", T_FORWARD}, {"BACKWARD", T_BACKWARD}};

const struct {
  const char* word;
  int token;
} kElemTypes[] = {{"MOD", T_MOD}, {"MAT", T_MAT}, {"T2D", T_T2D}, {"T3D", T_T3D},
                  {"CAM", T_CAM}, {"LIG", T_LIG}, {"WAV", T_WAV}, {"CHN", T_CHN}};

// Token texts live until the next parse.
const char* keep(const char* p, int n);

}  // namespace

int si_getPredefTok(const char* word) {
  for (const auto& k : kPredef)
    if (std::strcmp(k.word, word) == 0) return k.token;
  return -1;
}

int si_getElemTypeTok(const char* word) {
  for (const auto& k : kElemTypes)
    if (std::strcmp(k.word, word) == 0) return k.token;
  return -1;
}

// Defined with the parse state.
const char*& si_exprCursor();
const char* si_exprKeep(const char* p, int n);
namespace {
const char* keep(const char* p, int n) { return si_exprKeep(p, n); }
}  // namespace

int EXP_yylex() {
  const char*& pos = si_exprCursor();
  while (*pos == ' ' || *pos == '\t') ++pos;
  // Zero tells the parser that the input has ended; the cursor stays, so further calls give zero
  // again.
  if (!*pos) return 0;
  const char* p = pos;
  // The array position is the rule number used in the switch below. The first two entries test
  // only a prefix: ALLOW is still a word, because five characters beat three.
  int lens[8] = {std::strncmp(p, "ALL", 3) == 0 ? 3 : 0,
                 std::strncmp(p, "LIKE", 4) == 0 ? 4 : 0,
                 matchObjectParam(p),
                 matchWord(p),
                 matchString(p),
                 matchReal(p),
                 matchInt(p),
                 0};
  int opLen = 0, opTok = 0;
  for (const auto& o : kOperators) {
    int n = static_cast<int>(std::strlen(o.text));
    // Keeping the longest operator makes the table order irrelevant: <= wins over <. A lone = or +
    // is not in the table and is returned as its character code.
    if (n > opLen && std::strncmp(p, o.text, n) == 0) opLen = n, opTok = o.token;
  }
  lens[7] = opLen;
  int rule = -1, len = 0;
  // The strict comparison gives a tie to the earlier rule, so ALL becomes the enum token and not a
  // word.
  for (int r = 0; r < 8; ++r)
    if (lens[r] > len) len = lens[r], rule = r;
  if (rule < 0) {  // a single character
    pos = p + 1;
    return static_cast<unsigned char>(*p);
  }
  // A token of 199 characters passes; one of 200 records the message and ends the input.
  if (len >= kTokenLimit) {
    si_exprRecord("Input string too long, limit 200", p);
    pos = p + len;
    return 0;
  }
  pos = p + len;
  std::string text(p, len);
  switch (rule) {
    case 0:
      // ALL carries -1 as both type and value, as it belongs to no single enum.
      EXP_yylval.en = {-1, -1, p};
      return T_ENUM;
    case 1: return T_LIKE_OP;
    case 2: {
      char* end = nullptr;
      // Rule 2 ties with the real rule on text such as 2.5 and wins, so numbers must be sorted out
      // here. 1.tx does not convert to its end and goes on as a reference.
      double d = std::strtod(text.c_str(), &end);
      if (end && *end == '\0') {
        EXP_yylval.rval = static_cast<float>(d);
        return T_REAL;
      }
      // The last dot separates the parameter: cube.g.rotx gives parameter rotx, then scope G and
      // element cube. Without a scope letter the scope stays D.
      std::size_t dot = text.rfind('.');
      std::string param = text.substr(dot + 1);
      std::string rest = text.substr(0, dot);
      char scope = 'D';
      std::size_t n = rest.size();
      if (n >= 2 && rest[n - 2] == '.' && std::strchr("GLgl", rest[n - 1])) {
        scope = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[n - 1])));
        rest.resize(n - 2);
      }
      EXP_yylval.obj = {keep(rest.data(), static_cast<int>(rest.size())),
                        keep(param.data(), static_cast<int>(param.size())), scope, p};
      return T_IDENT_AND_OBJECT_PARAM;
    }
    case 3: {
      // The order of these lookups settles clashes: a predefined word such as T or E hides an
      // enum, element type or relation of the same name, and only a word unknown to all of them
      // becomes an identifier.
      int tok = si_getPredefTok(text.c_str());
      if (tok >= 0) return tok;
      int type = -1;
      if (const SI_EnumValue* v = SI_enmdictEnumValGetByAnyCode(&SI_EVD, &type, text.c_str())) {
        EXP_yylval.en = {type, v->code, p};
        return T_ENUM;
      }
      tok = si_getElemTypeTok(text.c_str());
      if (tok >= 0) return tok;
      std::int32_t relid = SI_reldictGetRelIdByName(&SI_RD, text.c_str());
      if (relid != -1) {
        EXP_yylval.ival = relid;
        return T_RELID;
      }
      EXP_yylval.ident = {keep(p, len), p};
      return T_IDENT;
    }
    // Starting one character in and taking two fewer drops the quotes.
    case 4: EXP_yylval.str = keep(p + 1, len - 2); return T_STRING;
    case 5: EXP_yylval.rval = static_cast<float>(std::atof(text.c_str())); return T_REAL;
    case 6: {
      long v = std::strtol(text.c_str(), nullptr, 10);
      // The value is clamped before it is narrowed: with a 64-bit long, 3000000000 becomes
      // 2147483647.
      if (v > INT32_MAX) v = INT32_MAX;
      EXP_yylval.ival = static_cast<std::int32_t>(v);
      return T_INT;
    }
    default: return opTok;
  }
}
