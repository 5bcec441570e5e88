// What a printf format consumes: one letter per argument, so that a message
// text read from a file can be checked against the built-in one before it
// is ever handed to printf.
#pragma once
#include <string>
#include <string_view>

// Argument kinds: 'i' int, 'l' long, 'L' long long, 'z' size_t, 'j' intmax_t,
// 't' ptrdiff_t, 'd' double, 'D' long double, 's' text, 'p' pointer.
// Returns false for a format printf must never see from outside: %n, a
// positional argument, a wide text, an unknown or unfinished conversion.
bool LX_Format_Arguments(const char* format, std::string* kinds);

// True when candidate may stand in for the built-in format: both parse and
// consume the same kinds of arguments in the same order. Without a built-in
// text, only a candidate that consumes nothing is accepted.
bool LX_Format_Compatible(const char* candidate, const char* builtin);

// The format with each field width and precision above `most` made `most`:
// a report holds no more than that, so a message-file text's wider field
// ("%99999999s") would only cost the time and memory of the part cut off.
// Conversions are those LX_Format_Arguments takes.
std::string LX_Bound_Format_Fields(std::string_view format, int most);

// A message text as a line of a message file holds it, and back: a line
// feed, a tab, a carriage return and a backslash are written "\\n", "\\t",
// "\\r" and "\\\\", so that a text of several lines fits on one. A
// backslash before any other character stays as it is.
std::string LX_Message_File_Text(std::string_view text);
std::string LX_Message_From_File(std::string_view line_text);
