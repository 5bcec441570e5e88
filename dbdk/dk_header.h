// Pieces every element file is built from: the binary and ASCII headers,
// strings, user-data blocks, the skipping of unknown binary fields and the
// length placeholders of long fields.
#pragma once
#include <cstdint>

#include "dbdk/dk_settings.h"
#include "dbdk/dk_stream.h"

// Magic numbers of the binary header.
inline constexpr std::uint32_t DK_MAGIC_HRCH = 0x5380F634;  // model hierarchy and general
inline constexpr std::uint32_t DK_MAGIC_CLS = 0x5380F637;
inline constexpr std::uint32_t DK_MAGIC_MTRL = 0x5380F640;
inline constexpr std::uint32_t DK_MAGIC_SHAPE = 0x5380F642;
inline constexpr std::uint32_t DK_MAGIC_TXT = 0x5380F643;
inline constexpr std::uint32_t DK_MAGIC_TXT3D = 0x5380F644;
inline constexpr std::uint32_t DK_MAGIC_LAST = 0x5380F646;
inline constexpr int DK_HEADER_SIZE = 88;
inline constexpr const char* DK_DEFAULT_COMMENT = "No comment...";
inline constexpr const char* DK_PRODUCT_TEXT = "Zarudiraz 4A Zuzodera Raderedarov";

// One named byte block of a model; a list hangs from the model.
struct DK_UserData {
  char* name;
  short flag;  // 1 read from a binary user-data field, 0 from ASCII
  int size;
  unsigned char* data;
  DK_UserData* next;
};

DK_Option* DK_streamInitialize();

int DK_headerWriteAscii(DK_Stream* stream, const char* tag);
int DK_newheaderWriteBinary(DK_Stream* stream, std::uint32_t magic, const char* comment);
int DK_headerWriteBinary(DK_Stream* stream, const char* comment);
// The tag of the first four bytes; the number after the last "v" of the
// rest of the line goes to *version and SI_versionInput (0 without one).
std::int32_t DK_headerReadAscii(DK_Stream* stream, float* version);
// The tag of the first chunk, or 0 for a magic outside the kit's range.
// comment, when given, receives the 80 comment bytes.
std::int32_t DK_headerReadBinary(DK_Stream* stream, float* version, char* comment);

int DK_stringWriteBinary(DK_Stream* stream, const char* string);
char* DK_stringReadBinary(DK_Stream* stream);
char* DK_stringReadAscii(DK_Stream* stream);

DK_UserData* DK_userDataAllocate();
// Frees the whole chain that starts at *entry and clears the pointer.
void DK_userDataDispose(DK_UserData** entry);
int DK_userDataWriteAscii(DK_Stream* stream, const DK_UserData* entry, const char* indentation);
DK_UserData* DK_userDataReadAscii(DK_Stream* stream);

// Skips the value of an unknown field by the high byte of its id: 1, or 0
// (nothing read) when the length can't be known.
int DK_fileSkipField(DK_Stream* stream, std::int16_t id);
long DK_fileMarkPlace(DK_Stream* stream);
int DK_fileBackWriteLength(DK_Stream* stream, long offset);
