// Byte order of the kit's binary files: every number is big-endian on disk.
// All binary element I/O goes through these calls with the size of one
// item, so the host's byte order is handled here and nowhere else.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dbdk/dk_stream.h"

void SI_swap2byte(void* p);
void SI_swap4byte(void* p);
void SI_swap8byte(void* p);

// count items of size bytes in file order; the number of whole items moved.
// Items of 2, 4 or 8 bytes are reversed on a little-endian host; bytes of
// other item sizes (tags, names, blocks) never are.
std::size_t SI_byteswap_fread(void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_byteswap_fwrite(const void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);

// Typed items: each field of 4 (or 8) bytes is converted, and the first
// float or double of them that the scene cannot hold is noted
// (dk_heldNumber).
std::size_t SI_float_fread(void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_double_fread(void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_Vector_fread(void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_Vector_fwrite(const void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_3doubles_fread(void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_3doubles_fwrite(const void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_Hvector_fread(void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_Hvector_fwrite(const void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_RGBA_fread(void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_RGBA_fwrite(const void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_RGB_fread(void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_RGB_fwrite(const void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_Matrix_fread(void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_Matrix_fwrite(const void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);

// The 88-byte binary file header: magic, version, 80 bytes of comment.
struct SI_FileChunk {
  std::uint32_t magic;
  float version;
  char comment[80];
};
static_assert(sizeof(SI_FileChunk) == 88);
std::size_t SI_FileChunk_fread(void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
std::size_t SI_FileChunk_fwrite(const void* buffer, std::size_t size, std::size_t count, DK_Stream* stream);
// Converts a header read or about to be written as raw bytes, in place.
void SI_fix_SI_FileChunk(SI_FileChunk* chunk);

// One read(2) of size times count bytes, whole items converted; read's result.
long SI_byteswap_read(int fd, void* buffer, std::size_t size, std::size_t count);
long SI_float_read(int fd, void* buffer, std::size_t size, std::size_t count);
long SI_double_read(int fd, void* buffer, std::size_t size, std::size_t count);

// A float or double read from the stream's byte `at`, as it stands; one
// the scene cannot hold is noted, naming that byte: the file gives no
// usable data (DK_streamNoteNumberNotHeldAt).
double dk_heldNumber(std::size_t at, double value);

// Shorthands of the element readers and writers: true when the whole value moved.
bool dk_readI16(DK_Stream* s, std::int16_t* v);
bool dk_readI32(DK_Stream* s, std::int32_t* v);
bool dk_readU32(DK_Stream* s, std::uint32_t* v);
bool dk_readF32(DK_Stream* s, float* v);
bool dk_writeI16(DK_Stream* s, std::int16_t v);
bool dk_writeI32(DK_Stream* s, std::int32_t v);
bool dk_writeU32(DK_Stream* s, std::uint32_t v);
bool dk_writeF32(DK_Stream* s, float v);
bool dk_writeTag(DK_Stream* s, const char* tag);
// A four-character tag as the integer whose big-endian bytes it is.
constexpr std::int32_t DK_tag(const char (&t)[5]) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8) |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(t[3])));
}
