// What the stream code and the object readers share of the two file forms:
// object framing, the passes run at open and the text scanner's helpers.
#pragma once
#include <cstdint>

#include "metafile3d/reader/mf3d.h"

// Binary forms (tables of contents).
std::int32_t MF3D_PreprocessBinaryFile(MF3DFile* stream);
std::int32_t MF3D_PostprocessBinaryFile(MF3DFile* stream);
std::uint32_t MF3D_GetBinaryRefID(const MF3DFile* stream, std::uint64_t position);

// Text form.
std::int32_t MF3D_PreprocessTextFile(MF3DFile* stream);
std::int32_t MF3D_PostprocessTextFile(MF3DFile* stream);
char* MF3D_GetRefNameT(MF3DFile* stream, std::uint32_t refID);
// Passes over whitespace, byte 26 and '#' comments in the open text.
void MF3D_SkipWhitespace(MF3DFile* stream);
// Finds the ')' that closes the '(' already read, counting parentheses and
// passing over comments and quoted strings; 12004 when the text ends first.
std::int32_t MF3D_FindCloseParen(const MF3DFile* stream, std::uint64_t* at);

// Every reading of a 3DMF file's bytes at top level goes through these.
std::int32_t MF3D_TellData(MF3DFile* stream, std::uint64_t* position);
std::int32_t MF3D_SeekData(MF3DFile* stream, std::uint64_t position);
// Makes the stream's own buffer hold `size` bytes read from the file,
// refusing a size larger than the data left before allocating.
std::int32_t MF3D_LoadTopLevel(MF3DFile* stream, std::uint64_t size, bool terminate);
