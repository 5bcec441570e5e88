// Tokens, values and indentation of the kit's ASCII files.
#include "dbdk/dk_tokens.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_stream.h"
#include "toolkit/runtime/text_rules.h"

// Turns text and bytes into numbers, vectors, positions and strings, and writes them back. The
// blank-delimited readers leave their token in the global si_chrToken, and the readers with a stop
// character use SI_dbInToken, so a token has to be used before the next read replaces it. Some
// ASCII value readers load the token after their value as look-ahead, and a caller must go on from
// that one instead of reading again. Binary values, triples and positions begin with a 16-bit
// kind, while plain vectors have none.
int dk_atoi(const char* text) {
  // Where long has 64 bits, 3000000000 arrives whole and is cut to 2147483647 below; where it has
  // 32, strtol has already stopped at the limit. Text without digits gives 0.
  const long v = std::strtol(text, nullptr, 10);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

float dk_atof(const char* text) {
  const double value = std::strtod(text, nullptr);
  // A number the scene cannot hold: the file it comes from is not read.
  if (!LX_Number_Held(value)) [[unlikely]]
    DK_streamNoteNumberNotHeld(text);
  return static_cast<float>(value);
}

namespace {

// Carriage return is not among these blanks, so it stays in a token, unlike in file_token.
bool inline_blank(int c) { return c == '\t' || c == '\n' || c == ' '; }

// The si_inToken rule: skip blanks, then take characters up to a blank.
int in_token(DK_Stream* s) {
  si_chrToken.clear();
  int c;
  while ((c = dk_getc(s)) != -1 && inline_blank(c)) {
  }
  if (c == -1) return 0;
  // The blank that ends the token is consumed with it: from "12 7" the first call takes "12" and
  // the space, and the next starts at "7".
  do si_chrToken.push_back(static_cast<char>(c));
  while ((c = dk_getc(s)) != -1 && !inline_blank(c));
  return 1;
}

bool token_char(int c, char stop) {
  if (c == stop) return false;
  if (c == ';') return true;  // an ordinary character when it is not the stop
  // Tab (9), line feed (10), space (32), 0 and 255 end a token. Carriage return (13) passes, and
  // file_token removes it again at the end of a line.
  return (c >= 1 && c <= 8) || (c >= 11 && c <= 254 && c != 32);
}

// SI_fileTokenRead with a stop character of the caller's.
int file_token(DK_Stream* s, char stop) {
  SI_dbInToken.clear();
  int c;
  while ((c = dk_getc(s)) != -1 && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
  }
  if (c == -1) return 0;
  // The first character is taken without a test, which lets a stop character begin a token. With
  // ";" as stop, "a; b" gives "a", ";" and "b".
  SI_dbInToken.push_back(static_cast<char>(c));
  while ((c = dk_getc(s)) != -1 && token_char(c, stop)) SI_dbInToken.push_back(static_cast<char>(c));
  // The stop goes back into the stream so that the next call finds it as its first character.
  if (c == stop) dk_ungetc(s);
  // Lines ending in carriage return and line feed give the same token as those with a line feed
  // alone.
  if (c == '\n' && !SI_dbInToken.empty() && SI_dbInToken.back() == '\r') SI_dbInToken.pop_back();
  // A token cut off by the end of the file is still in SI_dbInToken although the result is 0.
  return c == -1 || c == 255 ? 0 : 1;
}

}  // namespace

int si_inToken(DK_Stream* s) { return in_token(s); }

int si_inIvalue(DK_Stream* s, int* value) {
  const int r = in_token(s);
  // At the end of the file the caller's value stays as it was; the float and short variants behave
  // alike.
  if (r && value) *value = dk_atoi(si_chrToken.c_str());
  return r;
}
int si_inIvalueNa(DK_Stream* s) { return si_inIvalue(s, &si_ivalue); }
int si_inFvalue(DK_Stream* s, float* value) {
  const int r = in_token(s);
  if (r && value) *value = dk_atof(si_chrToken.c_str());
  return r;
}
int si_inFvalueNa(DK_Stream* s) { return si_inFvalue(s, &si_fvalue); }
int si_inSvalue(DK_Stream* s, short* value) {
  const int r = in_token(s);
  if (r && value) *value = static_cast<short>(dk_atoi(si_chrToken.c_str()));
  return r;
}
int si_inSvalueNa(DK_Stream* s) { return si_inSvalue(s, &si_svalue); }

char* si_stringAsciiRead(DK_Stream* s) {
  int c;
  // The loop stops on the first character that is no blank, which is taken as the opening quote
  // and dropped without a check.
  while ((c = dk_getc(s)) != -1 && inline_blank(c)) {
  }
  if (c == -1) return nullptr;
  std::string text;
  std::size_t length = 0;
  while ((c = dk_getc(s)) != -1 && c != '\'') {
    // Characters past the limit are still read, only not kept, so the stream ends up behind the
    // closing quote.
    if (length++ < static_cast<std::size_t>(DK_QUOTED_STRING_MAX)) text.push_back(static_cast<char>(c));
  }
  // The token keeps its quotes and is set even for an empty string, for which the function returns
  // null.
  si_chrToken = "'" + text + "'";
  if (text.empty()) return nullptr;
  // The extra byte, zeroed by the allocation, terminates the copy.
  auto* copy = static_cast<char*>(SI_calloc(static_cast<int>(text.size()) + 1, 1));
  if (copy) std::memcpy(copy, text.data(), text.size());
  return copy;
}

void SI_setIndent(int delta) {
  si_indentLevel += delta;
  // The level never drops below 0. The string starts with a line feed and has three spaces per
  // level, so level 2 gives a new line and six spaces.
  if (si_indentLevel <= 0) si_indentLevel = 0;
  SI_indentString = "\n" + std::string(static_cast<std::size_t>(si_indentLevel) * 3, ' ');
}

int SI_valueAsciiWrite(DK_Stream* s, float value, int animated) {
  if (!animated) dk_printf(s, "%.7g ", static_cast<double>(value));
  return 1;
}

int si_valueAsciiRead(DK_Stream* s, float* value, void*, void*, int readFirst) {
  // With readFirst 0 the value is expected in si_chrToken already, left there by an earlier
  // look-ahead.
  if (readFirst && !in_token(s)) return 0;
  // The word announces a curve in place of a number. It stays in si_chrToken for the caller, and
  // value is not touched.
  if (si_chrToken == "CURVE_TYPE") return 1;
  if (value) *value = dk_atof(si_chrToken.c_str());
  // Loads the look-ahead token, which is empty at the end of the file; the result is 1 all the
  // same.
  in_token(s);
  return 1;
}

int SI_value3AsciiWrite(DK_Stream* s, float x, float y, float z) {
  dk_printf(s, "%.7g %.7g %.7g ", static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
  return 1;
}

int si_value3AsciiRead(DK_Stream* s, float* x, float* y, float* z) {
  if (!in_token(s)) return 0;
  if (si_chrToken == "CURVE_TYPE") return 1;
  float* out[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    // When the file ends inside the triple, the remaining outputs keep their values.
    if (i > 0 && !in_token(s)) break;
    if (out[i]) *out[i] = dk_atof(si_chrToken.c_str());
  }
  in_token(s);
  return 1;
}

int si_vectorAsciiRead(DK_Stream* s, float* vector) {
  // Components missing at the end of the file keep their values.
  for (int i = 0; i < 3; ++i)
    if (in_token(s) && vector) vector[i] = dk_atof(si_chrToken.c_str());
  // Unlike the value readers this takes exactly three tokens and no look-ahead. With a null vector
  // the tokens are still consumed, but the result is 0.
  return vector ? 1 : 0;
}

int SI_vectorAsciiWrite(DK_Stream* s, const float* vector) {
  if (!vector) return 0;
  // Puts the components on a line of their own, one level deeper. The level is global, so the step
  // back below has to match this one.
  SI_setIndent(1);
  dk_printf(s, "%s", SI_indentString.c_str());
  for (int i = 0; i < 3; ++i) dk_printf(s, "%.7g ", static_cast<double>(vector[i]));
  SI_setIndent(-1);
  return 1;
}

int si_newpositionAsciiRead(DK_Stream* s, float* position, void*, void*) {
  if (!in_token(s)) return 0;
  if (si_chrToken == "CONSTRAINT") {
    short type = 0;
    si_inSvalue(s, &type);
    // The constraint's type and name are read only to get past them; position keeps its values,
    // and the name is freed at once.
    std::free(si_stringAsciiRead(s));
  } else if (si_chrToken == "STATIC") {
    float scratch[3] = {0, 0, 0};
    si_vectorAsciiRead(s, position ? position : scratch);
  } else {
    std::printf("PositionAsciiRead: error, unknown token '%s'.", si_chrToken.c_str());
    std::fflush(stdout);
  }
  in_token(s);
  return 1;
}

int si_positionAsciiWrite(DK_Stream* s, const float* position, void*, void*, int constrained, int type) {
  if (constrained) {
    dk_printf(s, "CONSTRAINT ");
    dk_printf(s, "%d ", type);
    // A fixed name fills the quoted string that si_newpositionAsciiRead expects after the type.
    dk_printf(s, "'%s' ", "NO_NAME");
  } else {
    dk_printf(s, "STATIC ");
    const float zero[3] = {0, 0, 0};
    SI_vectorAsciiWrite(s, position ? position : zero);
  }
  return 1;
}

int valueBinaryWrite(DK_Stream* s, float value, void*) {
  // Kind 1 says that plain numbers follow; it is the one kind valueBinaryRead and value3BinaryRead
  // take data for.
  dk_writeI16(s, 1);
  dk_writeF32(s, value);
  return 1;
}

int value3BinaryWrite(DK_Stream* s, float x, float y, float z) {
  dk_writeI16(s, 1);
  const float v[3] = {x, y, z};
  SI_Vector_fwrite(v, 12, 1, s);
  return 1;
}

int positionBinaryWrite(DK_Stream* s, const float* vector) {
  dk_writeI16(s, 1);
  const float zero[3] = {0, 0, 0};
  SI_Vector_fwrite(vector ? vector : zero, 12, 1, s);
  return 1;
}

int valueBinaryRead(DK_Stream* s, float* value) {
  std::int16_t kind = 0;
  if (dk_readI16(s, &kind) && kind == 1) {
    // Read into a local first, so a short read leaves the caller's value alone.
    float v = 0;
    if (dk_readF32(s, &v) && value) *value = v;
  }
  return 1;
}

int value3BinaryRead(DK_Stream* s, float* x, float* y, float* z) {
  std::int16_t kind = 0;
  if (dk_readI16(s, &kind) && kind == 1) {
    float v[3];
    if (SI_Vector_fread(v, 12, 1, s) == 1) {
      if (x) *x = v[0];
      if (y) *y = v[1];
      if (z) *z = v[2];
    }
  }
  return 1;
}

int positionBinaryRead(DK_Stream* s, float* vector) {
  std::int16_t kind = 0;
  if (!dk_readI16(s, &kind)) return 1;
  if (kind == 1) {
    float v[3];
    if (SI_Vector_fread(v, 12, 1, s) == 1 && vector) std::memcpy(vector, v, sizeof v);
  } else if (kind == 3) {
    std::int16_t type = 0;
    dk_readI16(s, &type);
    std::free(SI_stringBinaryRead(s));
  }
  return 1;
}

int si_vectorBinaryWrite(DK_Stream* s, const float* vector) {
  if (!vector) return 0;
  SI_Vector_fwrite(vector, 12, 1, s);
  return 1;
}

int hvectorBinaryWrite(DK_Stream* s, const float* hvector) {
  if (!hvector) return 0;
  SI_Hvector_fwrite(hvector, 16, 1, s);
  return 1;
}

int si_vectorBinaryRead(DK_Stream* s, float* vector) {
  float v[3] = {0, 0, 0};
  // The read comes before the null test, so the stream moves past the vector even when there is
  // nowhere to store it.
  const bool ok = SI_Vector_fread(v, 12, 1, s) == 1;
  if (!vector) return 0;
  if (ok) std::memcpy(vector, v, sizeof v);
  return 1;
}

int si_hvectorBinaryRead(DK_Stream* s, float* hvector) {
  float v[4] = {0, 0, 0, 0};
  const bool ok = SI_Hvector_fread(v, 16, 1, s) == 1;
  if (!hvector) return 0;
  if (ok) std::memcpy(hvector, v, sizeof v);
  return 1;
}

int SI_stringBinaryWrite(DK_Stream* s, const char* string) { return DK_stringWriteBinary(s, string); }

char* SI_stringBinaryRead(DK_Stream* s) {
  std::string text;
  for (int c; (c = dk_getc(s)) != -1 && c != 0;) text.push_back(static_cast<char>(c));
  // An empty string still gives an allocated "", where si_stringAsciiRead gives null.
  auto* copy = static_cast<char*>(SI_malloc(static_cast<int>(text.size()) + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

int SI_fileSkipBlanks(DK_Stream* s) {
  int c;
  while ((c = dk_getc(s)) != -1 && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
  }
  // A real byte 255 cannot be told from the end of the file by this result.
  return c == -1 ? 255 : c;
}

int SI_fileTokenRead(DK_Stream* s) { return file_token(s, ';'); }

int SI_fileTokenReach(DK_Stream* s, const char* keyword, char stop) {
  if (!keyword) return 0;
  for (;;) {
    if (!file_token(s, stop)) return 0;
    // The match is exact and case-sensitive. Tokens before the keyword are gone from the stream,
    // and reading goes on behind it.
    if (SI_dbInToken == keyword) return 1;
  }
}

int si_fileSkipField(DK_Stream* s, std::int16_t id) { return DK_fileSkipField(s, id); }
