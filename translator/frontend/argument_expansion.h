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

// Start-up's expansion: each argument after the program's name that begins
// with '@' is replaced by the tokens of its response file, and every other
// is split as name=value, wherever a response file stands. Returns the
// number of response files that could not be opened.
int Expand_Arguments(std::span<const char* const> arguments, Argument_Vector& vector);
