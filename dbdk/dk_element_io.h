// Pieces the element records of looks and surfaces share: name tables read
// and written within range, the word reader of their ASCII blocks, and the
// element files (header, prototype, body tag) in both forms.
#pragma once
#include <cstdint>
#include <string>

#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

// The name of index in a table; an index outside it is written as the name
// its reader falls back to, said at verbosity 1 (what names the table).
const char* dk_tableName(const char* const* table, int size, int index, int fallback, const char* what);
// The index of word in a table, fallback when it isn't there.
int dk_tableLookup(const char* const* table, int size, const std::string& word, int fallback);

// Blank-separated words of an ASCII block, with one word of look-back.
struct DK_WordReader {
  DK_Stream* s;
  std::string word;
  bool held = false;

  explicit DK_WordReader(DK_Stream* stream) : s(stream) {}
  // The next word (the held one first); false at the end of the stream.
  bool next();
  // Gives the current word back: the next call of next() answers it again.
  void hold() { held = true; }
  float real();
  double real64();
  int int32();
  short int16();  // saturating
};

// The first four bytes as a big-endian word, 0 when there are fewer.
std::uint32_t dk_peekWord(const DK_Stream* stream);

// A binary element file up to its body: header (magic checked by the
// header reader), an optional "PROT" chunk, then the body's tag. True when
// the tag is there; *prototype is the chunk's (null without one).
bool dk_binaryElementStart(DK_Stream* stream, const char* tag, DK_Prototype** prototype);
// An ASCII element file up to its block: the header's tag and the block
// keyword must be the given ones.
bool dk_asciiElementStart(DK_Stream* stream, const char* tag, const char* keyword);
// Saves a written element beside its target through a temporary name;
// 1 on success, 0 otherwise (no file is left).
int dk_saveElement(const DK_Stream& stream, const char* baseName, const char* suffix);
// Loads base name + suffix; false when it can't be read.
bool dk_loadElement(const char* baseName, const char* suffix, DK_Stream* stream);

// Entries an ASCII count may ask arrays for: as many as the whole text
// could describe at `each` bytes an entry, and a small grid more (a block
// may leave entries at their defaults). Larger counts are refused.
bool dk_textCanHold(const DK_Stream* stream, long long count, std::size_t each);
