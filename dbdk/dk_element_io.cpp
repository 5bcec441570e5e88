// Shared pieces of the element records: name tables, ASCII words, files.
#include "dbdk/dk_element_io.h"

#include <cstdio>
#include <cstdlib>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

// Holds the small steps that element readers and writers share: turning table indices into names
// and back, taking words and numbers from a text, and checking how an element file starts.
// Out-of-table values and missing numbers get a fallback instead of an error, while a wrong file
// start or a failed load is answered with false.
const char* dk_tableName(const char* const* table, int size, int index, int fallback, const char* what) {
  if (index >= 0 && index < size) return table[index];
  if (dk_verbose())
    std::fprintf(DK_option.stream, "Warning: %s %d unknown, written as %s\n", what ? what : "name", index,
                 table[fallback]);
  return table[fallback];
}

int dk_tableLookup(const char* const* table, int size, const std::string& word, int fallback) {
  for (int i = 0; i < size; ++i)
    if (table[i] && word == table[i]) return i;
  return fallback;
}

bool DK_WordReader::next() {
  // A held word that is empty marks the end of the stream, so giving it back still answers false.
  if (held) {
    held = false;
    return !word.empty();
  }
  return dk_readWord(s, &word);
}

float DK_WordReader::real() { return next() ? dk_atof(word.c_str()) : 0.0f; }
double DK_WordReader::real64() { return next() ? std::strtod(word.c_str(), nullptr) : 0.0; }
int DK_WordReader::int32() { return next() ? dk_atoi(word.c_str()) : 0; }
short DK_WordReader::int16() {
  // Clamped before the cast, which would wrap otherwise: 40000 becomes 32767, not -25536.
  const int v = int32();
  return static_cast<short>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Only looks: the stream position stays, so the same four bytes can be read again.
std::uint32_t dk_peekWord(const DK_Stream* s) {
  if (!s || dk_left(s) < 4) return 0;
  const unsigned char* b = dk_data(s) + s->pos;
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

bool dk_binaryElementStart(DK_Stream* s, const char* tag, DK_Prototype** prototype) {
  *prototype = nullptr;
  std::int32_t word = DK_headerReadBinary(s, nullptr, nullptr);
  if (word == DK_tag("PROT")) {
    *prototype = DK_prototypeRead(s);
    // Cleared first, so that a failed read can't leave the "PROT" tag or an old value to be
    // compared.
    word = 0;
    dk_readI32(s, &word);
  }
  // The bytes go through unsigned char so that a high bit can't spread over the others; "SCHN"
  // gives 0x5343484E.
  const std::int32_t want = static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) << 24) |
      (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 16) |
      (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 8) | static_cast<unsigned char>(tag[3]));
  return !dk_ended(s) && word == want;
}

bool dk_asciiElementStart(DK_Stream* s, const char* tag, const char* keyword) {
  const std::int32_t got = DK_headerReadAscii(s, nullptr);
  // A missing header arrives as -1, that is four 0xFF bytes, which match no tag made of letters.
  char have[5] = {static_cast<char>((got >> 24) & 0xFF), static_cast<char>((got >> 16) & 0xFF),
                  static_cast<char>((got >> 8) & 0xFF), static_cast<char>(got & 0xFF), 0};
  if (std::string(have, 4) != std::string(tag, 4)) return false;
  std::string word;
  return dk_readWord(s, &word) && word == keyword;
}

int dk_saveElement(const DK_Stream& stream, const char* baseName, const char* suffix) {
  if (!baseName) return 0;
  return DK_streamSave(stream, (std::string(baseName) + suffix).c_str()) ? 1 : 0;
}

bool dk_loadElement(const char* baseName, const char* suffix, DK_Stream* stream) {
  return baseName && DK_streamLoad((std::string(baseName) + suffix).c_str(), stream);
}

bool dk_textCanHold(const DK_Stream* s, long long count, std::size_t each) {
  if (count <= 0) return true;
  // A text of 1000 bytes at 10 bytes an entry allows 100 + 65536 = 65636 entries; an each of 0
  // counts as 1 to avoid dividing by zero.
  const long long most = static_cast<long long>(dk_size(s) / (each ? each : 1)) + 65536;
  return count <= most;
}
