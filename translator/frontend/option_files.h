// Option files: "setup.sgi" or else "setup.ini", then "envvar.ini", found
// in the folders LM_SEARCHPATH_DEFAULT names when the environment gives it,
// else beside the program's own file (its folder, then its runtime folder),
// and read with the command line's syntax.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// The next token of an option-file line from `position`; false when the
// line holds no further token. `quoted` tells a double-quoted token.
bool Get_Options_File_Token(std::string_view line, std::size_t& position, std::string& token, bool& quoted);

// Parses every line of an open option file; `name` is used in messages.
void Read_Options_File(const char* program, FILE* file, const std::string& name);

void Read_Setup_Options_File(const char* program);
void Read_Envvar_Options_File(const char* program);
