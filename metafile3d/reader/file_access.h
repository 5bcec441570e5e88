// The standard C hooks and position helpers of the reader.
#pragma once
#include <cstddef>
#include <cstdint>

#include "metafile3d/reader/mf3d.h"

constexpr std::size_t kMF3D_ReadAheadBytes = 8192;

std::int32_t MF3DStdCOpenHook(std::int32_t mode, const MF3DFileSpec* spec, void** handle);
std::int32_t MF3DStdCReadHook(void* handle, std::uint64_t count, void* destination);
std::int32_t MF3DStdCTellHook(void* handle, MF3DPosition* position);
std::int32_t MF3DStdCSeekHook(void* handle, std::uint32_t high, std::uint32_t low);
std::int32_t MF3DStdCCloseHook(void* handle);
std::int32_t MF3DStdCLengthHook(void* handle, std::uint64_t* bytes);
// Offset in the file itself (MacBinary header included) of the next byte.
std::uint64_t MF3DStdCFileOffset(void* handle);
extern const MF3DIOHooks gMF3D_StdCHooks;

MF3DPosition MF3D_PositionSwap(MF3DPosition p);
// A position beyond 0x7FFFFFFF read as a signed 64-bit value has its halves
// exchanged.
MF3DPosition MF3D_NormalizePosition(MF3DPosition p);
inline std::uint64_t MF3D_PositionValue(MF3DPosition p) { return (std::uint64_t{p.high} << 32) | p.low; }
inline MF3DPosition MF3D_MakePosition(std::uint64_t v) {
  return {static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)};
}

char* MF3D_DuplicateText(const char* text, std::size_t length);
