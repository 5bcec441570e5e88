// printf-style formatting into a std::string of whatever length the text needs.
#pragma once
#include <cstdarg>
#include <string>

std::string LX_VFormat(const char* format, va_list ap);
std::string LX_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
