// The 172-byte header of binary scene files: a 160-byte text field (the
// text, 0x1A, NUL), then the shorts magic 12345, version 1 and 22, the
// writer's byte-order code, 0 and 1, all in the writer's byte order. A file
// may carry a 128-byte prefix before it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "toolkit/runtime/bdf_packets.h"

inline constexpr std::size_t LX_BDF_HEADER_TEXT_SIZE = 160;
inline constexpr std::size_t LX_BDF_HEADER_SIZE = 172;
inline constexpr std::size_t LX_BDF_PREFIX_SIZE = 128;
inline constexpr std::int16_t LX_BDF_MAGIC = 12345;
inline constexpr std::int16_t LX_BDF_VERSION_MAJOR = 1;
inline constexpr std::int16_t LX_BDF_VERSION_MINOR = 22;
// What readers compare of the text field.
inline constexpr char LX_BDF_SIGNATURE[] = "Binary Data File";

// Writes the header in the writer's byte order.
int LX_BDF_Write_Header(LX_BDF_Writer* file);

// 0 when the file begins with a header: the text field starts with the
// signature and the magic number is right (in either byte order). Reads
// nothing, reports nothing.
int LX_BDF_Verify_Header(LX_BDF_Reader* file);

// Reads the header at the start of the file, or else behind a 128-byte
// prefix, and sets the reader's byte order and version. 0; 1 after
// ERR_BDF_PREEOF (the file ends inside the header); LX_BDF_NOT_BDF after
// ERR_BDF_FRMT (no header at either place).
inline constexpr int LX_BDF_NOT_BDF = 2;
int LX_BDF_Read_Header(LX_BDF_Reader* file, const char* path);
