// The token lists of Lx_BDF_Read and Lx_BDF_Write.
#pragma once
#include <cstdint>

#include "toolkit/runtime/arg_list.h"

struct LX_BDF_Options {
  // Writing.
  std::int16_t confirm_overwrites = 1;
  std::int16_t ignore_save_flags = 0;
  // Both.
  std::int32_t select_mask = 1;
  const char* select_pattern = nullptr;
  // Reading.
  const char* search_path = nullptr;
  bool verify_header = false;
};

// Reads the options of a read (reading set) or a write into out. 0, or 1
// after the report of a bad word, value, separator or pattern.
int LX_BDF_Parse_Options(const char* caller, bool reading, LX_Arg_List& list, LX_BDF_Options* out);
