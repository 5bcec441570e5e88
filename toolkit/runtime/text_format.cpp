// Formatting without fixed buffers: measure first, then format once.
#include "toolkit/runtime/text_format.h"

#include <cstdio>

// Formats twice, first to learn the length and then into a string of that size; LX_Format wraps
// LX_VFormat.
std::string LX_VFormat(const char* format, va_list ap) {
  va_list measure;
  // Measuring consumes its list, so ap must stay unread for the second pass.
  va_copy(measure, ap);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, ap);
  return text;
}

std::string LX_Format(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = LX_VFormat(format, ap);
  va_end(ap);
  return text;
}
