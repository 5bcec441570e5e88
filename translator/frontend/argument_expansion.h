// Argument expansion before the command line is parsed: response files
// ("@file") and the splitting of name=value arguments, into a new vector in
// which every option name, lone "=" and value is an argument of its own.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

using Argument_Vector = std::vector<std::string>;

void Append_Argument(std::string_view text, Argument_Vector& vector);

// The tokens of one response-file line, appended in order.
void Append_Response_File_Line(std::string line, Argument_Vector& vector);

// A response file that opened but holds no text vx reads (UTF-16 text, a
// NUL byte): its name and why (read_text_line.h). It gives no token; the
// front end says so once the toolkit reports, and reads nothing.
struct Unread_Response_File {
  std::string name;
  std::string why;
};

// Start-up's expansion: each argument after the program's name that begins
// with '@' is replaced by the tokens of its response file, and every other
// is split as name=value, wherever a response file stands. Returns the
// number of response files that could not be opened; those that opened and
// are not read are added to `unread`.
int Expand_Arguments(std::span<const char* const> arguments, Argument_Vector& vector,
                     std::vector<Unread_Response_File>& unread);
