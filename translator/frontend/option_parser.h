// The option language shared by the command line, response files and the
// option files: the parse loop, the value readers and the setenv command.
#pragma once
#include <cstddef>
#include <optional>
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

// Prints one parser message on the error stream, with the file and line
// when it comes from an option file.
void Print_Option_Message(const std::string& message, const Option_Source& source);

// Lower-cases ASCII letters in place.
void string_to_lowercase(std::string& text);

// The longest numeric prefix of text as atof reads it; 0 without one.
double Read_Leading_Number(const std::string& text);

// The number a value is, when it is one number and nothing else but blanks
// around it (a '+' may lead); nothing otherwise, also for an integer out
// of the 64-bit range.
std::optional<double> Read_Exact_Number(const std::string& text);
std::optional<long long> Read_Exact_Integer(const std::string& text);

// The whole numbers an option stores as they are: a whole-number row keeps
// 16 bits (8 into an 8-bit global), an integer row its global's width,
// each from the lower bound of the row's check on.
struct Whole_Range {
  long long low;
  long long high;
};
Whole_Range Option_Whole_Range(const Option_Row& row);

// True when the row takes `value`: one of its values, or any number when
// it names none.
bool Option_Takes(const Option_Row& row, long long value);
// The numbers the row takes, as its messages say them: "1 or 2", "2, 4, 8
// or 24", "1, 2 or 4 to 11".
std::string Option_Values_Text(const Option_Row& row);

// Narrows a number to a float; values beyond the float range become infinite.
float Narrow_To_Float(double value);
