// The shape of a top-level block codec of binary scene files: what the
// container (toolkit/files) hands the reader and the writer of one block
// kind. Owners in any library write their codecs to these types; the
// container's table (toolkit/files/bdf_codecs.h) binds them to the kinds.
#pragma once
#include <cstdint>

#include "toolkit/runtime/bdf_packets.h"

struct LX_BDF_Read_Context {
  const char* path;     // the resolved file name, for messages
  const char* pattern;  // the select pattern, or null for every name
  std::int16_t anim;    // read the items' animation channel blocks
};

struct LX_BDF_Write_Context {
  const char* path;
  const char* pattern;
  std::int16_t ignore_save_flags;  // write items whatever their save flag says
  std::int16_t anim;               // write the items' animation channel blocks
};

// Reads one block whose opening header the container has just read, up to
// and including its end header. 0 on success, 1 on failure.
using LX_BDF_Block_Reader = int (*)(LX_BDF_Reader* file, const LX_BDF_Read_Context* context);
// Writes every item of its kind the context selects, one block each.
// 0 on success, 1 on failure.
using LX_BDF_Block_Writer = int (*)(LX_BDF_Writer* file, const LX_BDF_Write_Context* context);
