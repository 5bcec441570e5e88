// Headers, strings, user data and field skipping of element files.
#include "dbdk/dk_header.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_memory.h"

// Reads and writes the common pieces of element files: headers, strings, user-data blocks and
// binary field lengths. Reading a header also sets the global SI_versionInput, while the options
// set up here are shared by the whole kit and decide whether warnings are printed. A long binary
// field is written by marking a place, writing the contents, then filling in the length; a reader
// that doesn't know a field uses its id to step over it.
DK_Option* DK_streamInitialize() {
  DK_option = {1, stderr};
  return &DK_option;
}

int DK_headerWriteAscii(DK_Stream* stream, const char* tag) {
  dk_printf(stream, "%s: ", tag ? tag : "");
  dk_printf(stream, "%s v%3.2f\n", DK_PRODUCT_TEXT, static_cast<double>(DK_versionOutput()));
  dk_printf(stream, "\n");
  return 1;
}

int DK_newheaderWriteBinary(DK_Stream* stream, std::uint32_t magic, const char* comment) {
  SI_FileChunk chunk{};
  chunk.magic = magic;
  chunk.version = DK_versionOutput();
  const char* text = comment ? comment : DK_DEFAULT_COMMENT;
  // strncpy cuts a long comment at the field size and fills the rest of a short one with zeros.
  std::strncpy(chunk.comment, text, sizeof chunk.comment);
  SI_FileChunk_fwrite(&chunk, sizeof chunk, 1, stream);
  return 1;
}

int DK_headerWriteBinary(DK_Stream* stream, const char* comment) {
  return DK_newheaderWriteBinary(stream, DK_MAGIC_HRCH, comment);
}

std::int32_t DK_headerReadAscii(DK_Stream* stream, float* version) {
  std::int32_t tag = 0;
  // The tag takes the first four bytes, so the line read below starts after them.
  dk_readI32(stream, &tag);
  std::string line;
  for (int c; (c = dk_getc(stream)) != -1 && c != '\n';) line.push_back(static_cast<char>(c));
  float v = 0.0f;
  // The product text may itself contain a "v", so the version is sought from the end of the line.
  const std::size_t at = line.rfind('v');
  if (at != std::string::npos) v = std::strtof(line.c_str() + at + 1, nullptr);
  if (version) *version = v;
  SI_versionInput = v;
  return tag;
}

std::int32_t DK_headerReadBinary(DK_Stream* stream, float* version, char* comment) {
  SI_FileChunk chunk{};
  if (SI_FileChunk_fread(&chunk, sizeof chunk, 1, stream) != 1) return 0;
  // A rejected magic leaves *version, SI_versionInput and comment as they were.
  if (chunk.magic < DK_MAGIC_HRCH || chunk.magic > DK_MAGIC_LAST) return 0;
  if (version) *version = chunk.version;
  SI_versionInput = chunk.version;
  if (chunk.version > DK_RELEASE_VERSION && dk_verbose()) {
    std::fprintf(DK_option.stream, "Warning, file version %g is later than DKit release version %g\n",
                 static_cast<double>(chunk.version), static_cast<double>(DK_RELEASE_VERSION));
    std::fprintf(DK_option.stream, "Attempt to read: An error may occur...\n");
  }
  // All the comment bytes are copied as they are, with no terminator added.
  if (comment) std::memcpy(comment, chunk.comment, sizeof chunk.comment);
  std::int32_t tag = 0;
  dk_readI32(stream, &tag);
  return tag;
}

int DK_stringWriteBinary(DK_Stream* stream, const char* string) {
  // A null string puts the same single NUL in the file as an empty one; only the return value
  // tells them apart.
  if (string) dk_write(stream, string, std::strlen(string));
  const char nul = 0;
  dk_write(stream, &nul, 1);
  return string ? 1 : 0;
}

char* DK_stringReadBinary(DK_Stream* stream) {
  // Strings of any length: up to the NUL or the end of the stream.
  const std::size_t start = dk_tell(stream);
  const std::size_t left = dk_left(stream);
  const unsigned char* p = dk_data(stream) + start;
  const void* nul = left ? std::memchr(p, 0, left) : nullptr;
  // Without a NUL the string is all that is left. For "ab" and its NUL, n is 2 and three bytes are
  // skipped.
  const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - p) : left;
  char* copy = dk_strndup(reinterpret_cast<const char*>(p), n);
  dk_skip(stream, nul ? n + 1 : n + 1);
  return copy;
}

char* DK_stringReadAscii(DK_Stream* stream) {
  int c;
  while ((c = dk_getc(stream)) != -1 && c != '"') {
  }
  // Null means no opening quote was found; a missing closing quote still returns the text read so
  // far.
  if (c == -1) return nullptr;
  std::string text;
  while ((c = dk_getc(stream)) != -1 && c != '"') text.push_back(static_cast<char>(c));
  return dk_strndup(text.data(), text.size());
}

DK_UserData* DK_userDataAllocate() { return static_cast<DK_UserData*>(dk_calloc(1, sizeof(DK_UserData))); }

void DK_userDataDispose(DK_UserData** entry) {
  if (!entry) return;
  for (DK_UserData* e = *entry; e;) {
    // The link must be read before its entry is freed.
    DK_UserData* next = e->next;
    std::free(e->name);
    std::free(e->data);
    std::free(e);
    e = next;
  }
  *entry = nullptr;
}

int DK_userDataWriteAscii(DK_Stream* stream, const DK_UserData* entry, const char* indentation) {
  if (!entry) return 0;
  const char* in = indentation ? indentation : "";
  dk_printf(stream, "\n%suserData \"%s\"\n", in, entry->name ? entry->name : "");
  const int size = entry->data ? entry->size : 0;
  dk_printf(stream, "%ssize %d\n", in, entry->size);
  dk_printf(stream, "%s{\n", in);
  for (int i = 0; i < size; ++i) {
    if (i % 24 == 0) dk_printf(stream, "\t");
    const unsigned byte = entry->data[i];
    // Pads to two digits, so 10 is written as "0a".
    if (byte < 16) dk_printf(stream, "0");
    dk_printf(stream, "%1x ", byte);
    if (i % 24 == 23) dk_printf(stream, "\n");
  }
  // A full row has already ended its line: 48 bytes need no extra break, 50 do.
  if (size % 24 != 0) dk_printf(stream, "\n");
  dk_printf(stream, "%s}\n", in);
  return 1;
}

DK_UserData* DK_userDataReadAscii(DK_Stream* stream) {
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(DK_userDataAllocate(), DK_userDataDispose, [&](DK_UserData* entry) {
    char* name = DK_stringReadAscii(stream);
    entry->name = name ? name : dk_strdup("");
    std::string word;
    while (dk_readWord(stream, &word) && word != "}") {
      if (word == "size") {
        if (!dk_readWord(stream, &word)) break;
        long size = std::strtol(word.c_str(), nullptr, 10);
        // Each data byte takes at least a digit and a blank of the file.
        if (size < 0 || !dk_fits(stream, size, 2)) size = 0;
        // A repeated size word replaces the earlier block.
        std::free(entry->data);
        entry->data = size ? static_cast<unsigned char*>(dk_calloc(static_cast<std::size_t>(size), 1)) : nullptr;
        // The size follows the allocation, so the loop below can't write past the data or through
        // null.
        entry->size = entry->data ? static_cast<int>(size) : 0;
      } else if (word == "{") {
        int i = 0;
        // The size is tested before a word is read, so after the last byte the closing brace is
        // left for the outer loop. Surplus bytes are passed over there too.
        for (; i < entry->size && dk_readWord(stream, &word) && word != "}"; ++i)
          entry->data[i] = static_cast<unsigned char>(std::strtoul(word.c_str(), nullptr, 16));
        // A brace that came early was already consumed here and ends the whole block; the bytes
        // not reached stay zero.
        if (word == "}") break;
      }
    }
  });
}

int DK_fileSkipField(DK_Stream* stream, std::int16_t id) {
  // The high byte is the value's length: id 0x0C01 skips 12 bytes. 255 means a four-byte length
  // comes first, and 0 gives no length.
  const unsigned high = (static_cast<std::uint16_t>(id) >> 8) & 0xFF;
  if (high == 0) return 0;
  if (high < 255) {
    dk_skip(stream, high);
    return 1;
  }
  std::uint32_t length = 0;
  if (dk_readU32(stream, &length)) dk_skip(stream, length);
  return 1;
}

long DK_fileMarkPlace(DK_Stream* stream) {
  const long at = static_cast<long>(dk_tell(stream));
  // Holds the place of the length that DK_fileBackWriteLength fills in; keep the returned offset
  // for it.
  dk_writeI32(stream, 0);
  return at;
}

int DK_fileBackWriteLength(DK_Stream* stream, long offset) {
  const std::size_t here = dk_tell(stream);
  // The whole four-byte placeholder must lie before the current position.
  if (offset < 0 || static_cast<std::size_t>(offset) + 4 > here) return 0;
  dk_seek(stream, static_cast<std::size_t>(offset));
  // The length leaves out its own four bytes: a mark at 100 and an end at 124 give 20.
  dk_writeI32(stream, static_cast<std::int32_t>(here - static_cast<std::size_t>(offset) - 4));
  // Back to the end, so that later writes don't overwrite the field.
  dk_seek(stream, here);
  return 1;
}
