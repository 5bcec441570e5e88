// The option language shared by the command line, response files and the
// option files: the parse loop, the value readers and the setenv command.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "translator/frontend/argument_expansion.h"
#include "translator/frontend/option_table.h"

// Where the tokens come from: an option file (messages then name the file
// and line) or the command line.
struct Option_Source {
  std::string name;
  bool from_file = false;
};

// One executed "setenv" command, re-applied after every toolkit
// (re)initialisation; oldest first.
struct Setenv_Record {
  std::string name;
  std::string value;
};
extern std::vector<Setenv_Record> setenv_list;

// The line of the option file being parsed.
extern int setup_file_line_number;

// Parses tokens from `position` (slot 0 is the program's path) until the
// tokens end or a word that is no option ends the options; `position` is
// then the first unconsumed token.
void Parse_Command_Options(Argument_Vector& tokens, std::size_t& position, const Option_Source& source);

// Reads one option of `row` whose token is the current one; `position` is
// left on the last token the option used.
void Read_Option(const Option_Row& row, Argument_Vector& tokens, std::size_t& position, const Option_Source& source);

// Prints one parser message on standard output, with the file and line
// when it comes from an option file.
void Print_Option_Message(const std::string& message, const Option_Source& source);

// Lower-cases ASCII letters in place.
void string_to_lowercase(std::string& text);

// The longest numeric prefix of text as atof reads it; 0 without one.
double Read_Leading_Number(const std::string& text);

// Narrows a number to a float; values beyond the float range become infinite.
float Narrow_To_Float(double value);
