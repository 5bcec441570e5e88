// libtiff's errors for our TIFF reader and writer (tiff_errors.h).
#include "toolkit/images/tiff_errors.h"

#include <cerrno>
#include <cstdio>
#include <new>

// Collects libtiff's errors in the caller's record, from which a memory shortage is later thrown.
int LX_Tiff_Error(TIFF*, void* user, const char*, const char* format, va_list args) {
  const int error = errno;
  auto* e = static_cast<LX_Tiff_Errors*>(user);
  // Checked on every call, so a shortage after the first error still counts.
  if (error == ENOMEM) e->out_of_memory = true;
  if (!e->failed) std::vsnprintf(e->text, sizeof e->text, format, args);
  e->failed = true;
  return 1;
}

void LX_Throw_If_Tiff_Ran_Short(const LX_Tiff_Errors& errors) {
  if (errors.out_of_memory) throw std::bad_alloc();
}
