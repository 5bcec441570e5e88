// The text form's object framing and token readers.
#pragma once
#include <cstdint>

#include "metafile3d/reader/mf3d.h"

// Whitespace of the text form: the C library's, and byte 26.
inline bool MF3D_IsTextSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 26;
}

// The longest object name or label the text form takes.
constexpr std::uint64_t kMF3D_MaxNameLength = 1023;

std::int32_t MF3D_TextBeginRead(MF3DFile* stream, const MF3DObjStuff** row, std::uint32_t* refID, std::uint32_t* tag);
std::int32_t MF3D_TextEndRead(MF3DFile* stream);
// An object name at the position and its row (the unknown-type row, not an
// error, for a name the table lacks).
std::int32_t MF3D_ReadObjectStuff(MF3DFile* stream, const MF3DObjStuff** row, std::uint32_t* tag);
