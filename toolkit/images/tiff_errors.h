// libtiff's errors as our TIFF reader and writer keep them: its first
// message, and whether it failed for want of memory, which is said as a
// shortage (std::bad_alloc, caught where the work began), never in
// libtiff's words ("No space for output buffer" reads like a full disk).
#pragma once
#include <tiffio.h>

#include <cstdarg>

struct LX_Tiff_Errors {
  bool failed = false;
  bool out_of_memory = false;
  char text[256] = "";
};

// An error handler for TIFFOpenOptionsSetErrorHandlerExtR, `user` an
// LX_Tiff_Errors. libtiff says an allocation failed straight after it, so
// errno tells: clear errno where a piece of TIFF work begins.
int LX_Tiff_Error(TIFF* tif, void* user, const char* module, const char* format, va_list args);

// Throws std::bad_alloc when libtiff ran out of memory.
void LX_Throw_If_Tiff_Ran_Short(const LX_Tiff_Errors& errors);
