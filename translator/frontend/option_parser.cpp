// The parse loop of the option language and its value readers. Values are
// stored into the globals named by the option tables; nothing is converted.
#include "translator/frontend/option_parser.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/number_rule.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/format_keywords.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/frontend/toolkit_options.h"
#include "translator/frontend/usage_text.h"

// Holds one record per setenv command that succeeded, in the order they ran. A name set twice has
// two records, the later one last.
std::vector<Setenv_Record> setenv_list;
// Counted from 1 while an option file is read: Read_Options_File resets it and raises it before
// parsing each line, so blank and comment lines count too. Print_Option_Message uses it only for
// sources that are files.
int setup_file_line_number = 0;

// Changes the text in place and touches only A to Z, whatever the locale, so bytes of accented
// letters stay as they are.
void string_to_lowercase(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Where the number of a value begins: after leading white space and a '+'.
std::size_t number_start(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  // std::from_chars accepts a leading '-' but no '+', so the plus has to be stepped over here.
  if (i < text.size() && text[i] == '+') ++i;
  return i;
}

// The value as one number of the type and nothing else but blanks around
// it: "0,5", "0.5x" and "8 segments" are no number. Out of the type's
// range is none either.
template <typename Number>
std::optional<Number> exact_number(const std::string& text) {
  std::size_t i = number_start(text);
  // With the plus skipped, "+-5" would go on to parse as -5, so a second sign is refused before
  // parsing.
  if (i > 0 && text[i - 1] == '+' && i < text.size() && text[i] == '-') return std::nullopt;
  const char* const last = text.data() + text.size();
  Number value{};
  // Parsing ignores the locale and stops at the first character that does not fit: "2.5" read as
  // an integer ends at the '.', which the blank check below then refuses. Empty text gives an
  // error code. As a double, "inf" and "nan" do parse, so callers that need a finite value must
  // test for it.
  auto [end, ec] = std::from_chars(text.data() + i, last, value);
  if (ec != std::errc()) return std::nullopt;
  for (; end < last; ++end)
    if (!blank(*end)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> Read_Exact_Number(const std::string& text) { return exact_number<double>(text); }

std::optional<long long> Read_Exact_Integer(const std::string& text) { return exact_number<long long>(text); }

double Read_Leading_Number(const std::string& text) {
  // Unlike exact_number, this never looks at where the number ended, so text after it is no error,
  // and a failed read gives 0.
  const std::size_t i = number_start(text);
  // atof gives infinity or 0 beyond the range.
  double value = 0.0;
  return LX_Read_Real(text.data() + i, text.data() + text.size(), value).ec == std::errc() ? value : 0.0;
}

// Gives the inclusive limits that read_whole_number and read_integer enforce before storing. The
// target's width comes first and the sign check then raises only the low end: an 8-bit target that
// must be above zero gives 1 to 255.
Whole_Range Option_Whole_Range(const Option_Row& row) {
  // A whole number is kept in 16 bits whatever the global (an 8-bit one
  // narrows it further); an integer fills its global.
  Whole_Range range{INT16_MIN, INT16_MAX};
  const Option_Target& t = row.target;
  if (t.u8) range = {0, UINT8_MAX};
  else if (t.i16) range = {INT16_MIN, INT16_MAX};
  else if (row.form == Option_Form::Integer) range = {INT32_MIN, INT32_MAX};
  if (row.check == Number_Check::At_Least_Zero) range.low = std::max<long long>(range.low, 0);
  if (row.check == Number_Check::Above_Zero) range.low = std::max<long long>(range.low, 1);
  return range;
}

// A row without a list of values sets no limit of its own; otherwise the value must fall in one of
// the runs, both ends included.
bool Option_Takes(const Option_Row& row, long long value) {
  if (row.values.empty()) return true;
  for (const Option_Values& run : row.values)
    if (value >= run.low && value <= run.high) return true;
  return false;
}

std::string Option_Values_Text(const Option_Row& row) {
  std::vector<std::string> items;
  // A run of one value gives one item, a run of two gives two, and a longer one gives a span. The
  // runs 0-0, 2-3 and 5-8 become "0", "2", "3" and "5 to 8", which are joined as "0, 2, 3 or 5 to
  // 8".
  for (const Option_Values& run : row.values) {
    items.push_back(std::to_string(run.low));
    if (run.high == run.low + 1) items.push_back(std::to_string(run.high));
    if (run.high > run.low + 1) items.back() += " to " + std::to_string(run.high);
  }
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

float Narrow_To_Float(double value) {
  if (std::isnan(value)) return static_cast<float>(value);
  // Converting a double outside float's range is undefined in C++, so such values are turned into
  // infinities by hand. 1e39 becomes INFINITY, which read_finite then refuses.
  if (value > FLT_MAX) return INFINITY;
  if (value < -FLT_MAX) return -INFINITY;
  return static_cast<float>(value);
}

void Print_Option_Message(const std::string& message, const Option_Source& source) {
  // Buffered standard output is written first, so that the message comes after what the run
  // printed before it.
  std::fflush(stdout);
  if (source.from_file)
    std::fprintf(stderr, "%s\nFound near line %d of setup file '%s'.\n", message.c_str(), setup_file_line_number,
                 source.name.c_str());
  else
    std::fprintf(stderr, "%s\n", message.c_str());
}

namespace {

// The message with its one "%s" replaced by value (messages come from the
// tables and are never used as printf formats).
std::string fill_in(const char* message, const std::string& value) {
  std::string text(message);
  // Only the first "%s" is replaced and the inserted value is not searched again, so a value that
  // itself holds "%s" is shown as written.
  if (std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// Ends the run with status 1. Being noreturn, it lets the value readers end on a call to it
// without returning a value.
[[noreturn]] void fail(const std::string& message, const Option_Source& source) {
  Print_Option_Message(message, source);
  Front_End_Exit(1);
}

std::string trimmed(const std::string& token) {
  std::size_t first = token.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  std::size_t last = token.find_last_not_of(" \t\n");
  return token.substr(first, last - first + 1);
}

// Steps from the option's token onto the equals sign, which must follow.
void demand_option_equals(const char* name, const Argument_Vector& tokens, std::size_t& position,
                          const Option_Source& source) {
  ++position;
  // On success the position stays on the equals sign; read_value and run_setenv step past it
  // themselves.
  if (position >= tokens.size() || trimmed(tokens[position]).empty() || trimmed(tokens[position])[0] != '=')
    fail(LX_Format("Expecting '=' after the '%s' option.", name), source);
}

// The equals sign and the value token; the value becomes the current token.
std::string& read_value(const char* name, Argument_Vector& tokens, std::size_t& position,
                        const Option_Source& source) {
  demand_option_equals(name, tokens, position, source);
  // The code relies on Usage() not returning, since the position is past the last token here. The
  // result is a reference into the token list, so a reader that lowercases it changes the token,
  // and the list must not grow while it is held.
  if (++position >= tokens.size()) Usage();
  return tokens[position];
}

bool read_switch(const char* name, std::string& value, const Option_Source& source) {
  string_to_lowercase(value);
  if (value == "off" || value == "no") return false;
  if (value == "on" || value == "yes") return true;
  fail(LX_Format("Expecting 'on', 'off', 'yes' or 'no' for the '%s' option.", name), source);
}

std::uint8_t read_line_ending(const char* name, std::string& value, const Option_Source& source) {
  string_to_lowercase(value);
  if (value == "cr") return 0;
  if (value == "lf") return 1;
  if (value == "crlf") return 2;
  fail(LX_Format("Expecting 'cr', 'lf' or 'crlf' for the '%s' option.", name), source);
}

// A value that is no number, or one no float holds, or a number with
// more after it ("0,5", "8 segments"), would be stored as something else
// than was asked for.
float read_finite(const char* name, const std::string& value, const Option_Source& source) {
  // Three kinds of value end up refused: text that is no exact number, "inf" or "nan", which do
  // parse, and numbers such as 1e39 that fit a double but become infinite as a float.
  const std::optional<double> number = Read_Exact_Number(value);
  const float narrowed = number ? Narrow_To_Float(*number) : 0.0f;
  if (!number || !std::isfinite(narrowed))
    fail(LX_Format("The value '%s' of option '%s' is not a finite number.", value.c_str(), name), source);
  return narrowed;
}

// A number the global cannot hold: the message names what the option
// takes, which for some options is far less than the global holds.
[[noreturn]] void fail_range(const char* name, const std::string& value, const Option_Row& row,
                             const Option_Source& source) {
  const Whole_Range range = Option_Whole_Range(row);
  // The wording follows the row's list: a single run of three or more values is given as a span,
  // any other list is spelled out (3-4 reads "3 or 4"), and a row without a list falls back to the
  // limits of its type.
  if (row.values.size() == 1 && row.values[0].high > row.values[0].low + 1)
    fail(LX_Format("The value '%s' of option '%s' must lie between %ld and %ld.", value.c_str(), name,
                   static_cast<long>(row.values[0].low), static_cast<long>(row.values[0].high)),
         source);
  if (!row.values.empty())
    fail(LX_Format("The value '%s' of option '%s' must be %s.", value.c_str(), name, Option_Values_Text(row).c_str()),
         source);
  fail(LX_Format("The value '%s' of option '%s' must lie between %lld and %lld.", value.c_str(), name, range.low,
                 range.high),
       source);
}

float read_angle(const char* name, const std::string& value, const Option_Source& source) {
  float angle = read_finite(name, value, source);
  if (!(angle >= 0.0f && angle <= 180.0f))
    fail(LX_Format("The smoothing angle specified for option '%s' must lie between 0 and 180 degrees.", name),
         source);
  return angle;
}

float read_number(const char* name, const std::string& value, Number_Check check, const Option_Source& source) {
  // The word "off" is looked for before any parsing and gives kNumberOff without a range check.
  // Any other value must be a number of at least zero. The comparison uses a copy, so messages
  // show the value as typed.
  if (check == Number_Check::At_Least_Zero_Or_Off) {
    std::string word = value;
    string_to_lowercase(word);
    if (word == "off") return kNumberOff;
    check = Number_Check::At_Least_Zero;
  }
  float number = read_finite(name, value, source);
  if (check == Number_Check::At_Least_Zero && !(number >= 0.0f))
    fail(LX_Format("The floating point number specified for option '%s' must be greater than or equal to 0.0.",
                   name),
         source);
  if (check == Number_Check::Above_Zero && !(number > 0.0f))
    fail(LX_Format("The floating point number specified for option '%s' must be greater than 0.0.", name), source);
  return number;
}

// Truncated toward zero; the check applies to the number as stored, so 0.5
// for a count that must be above 0 is refused rather than kept as 0. A
// number the global cannot hold is refused rather than wrapped.
std::int32_t read_whole_number(const char* name, const std::string& value, const Option_Row& row,
                               const Option_Source& source) {
  // Going through float loses nothing that matters, as it holds whole numbers exactly up to 2^24,
  // far beyond the 16-bit limit. With At_Least_Zero, -0.7 truncates to zero and is accepted.
  const double whole = std::trunc(static_cast<double>(read_finite(name, value, source)));
  if (row.check == Number_Check::At_Least_Zero && whole < 0)
    fail(LX_Format("The whole number specified for option '%s' must be greater than or equal to 0.", name), source);
  if (row.check == Number_Check::Above_Zero && whole <= 0)
    fail(LX_Format("The whole number specified for option '%s' must be greater than 0.", name), source);
  // The sign checks come first so that a wrong sign gets its own message; this test also keeps the
  // cast below within range.
  const Whole_Range range = Option_Whole_Range(row);
  if (whole < static_cast<double>(range.low) || whole > static_cast<double>(range.high))
    fail_range(name, value, row, source);
  return static_cast<std::int32_t>(whole);
}

std::int32_t read_integer(const char* name, const std::string& value, const Option_Row& row,
                          const Option_Source& source) {
  const std::optional<long long> number = Read_Exact_Integer(value);
  // "99999999999999999999" overflows long long but reads as 1e20, so it is reported as out of
  // range. "2.5" and "1e3" read as small doubles and are reported as not being integers.
  if (!number) {
    // Digits beyond what any integer holds are a number out of range.
    if (const std::optional<double> large = Read_Exact_Number(value); large && std::fabs(*large) > 9.2e18)
      fail_range(name, value, row, source);
    fail(LX_Format("The value '%s' of option '%s' is not an integer.", value.c_str(), name), source);
  }
  const Whole_Range range = Option_Whole_Range(row);
  if (*number < range.low || *number > range.high) fail_range(name, value, row, source);
  return static_cast<std::int32_t>(*number);
}

// Writes to whichever targets are set and checks no range. Values typed by the user were checked
// by their readers, but a row's fixed value or keyword code is cut to the low bits: 300 in an
// 8-bit target becomes 44.
void store_integer(const Option_Target& target, std::int32_t value) {
  if (target.u8) *target.u8 = static_cast<std::uint8_t>(value & 0xFF);
  if (target.i16) *target.i16 = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
  if (target.i32) *target.i32 = value;
  if (target.f) *target.f = static_cast<float>(value);
}

void store_switch(const Option_Row& row, bool on) {
  // Without a bit the switch owns the whole global and stores 1 or 0. With one it shares a word of
  // flags, and the others must survive: with bit 4, a word of 3 becomes 7 when on, and 7 goes back
  // to 3 when off.
  if (row.bit == 0) {
    store_integer(row.target, on ? 1 : 0);
    return;
  }
  std::int32_t word = row.target.i32 ? *row.target.i32 : row.target.i16 ? *row.target.i16 : row.target.u8 ? *row.target.u8 : 0;
  word = on ? (word | row.bit) : (word & ~row.bit);
  store_integer(row.target, word);
}

// Takes its own copy, so stripping leaves the caller's token alone. A value with nothing but white
// space passes null instead of an empty string.
void store_text(char** global, std::string value) {
  if (Import_IO_Strip_Whitespace(value) == 0)
    Import_IO_Copy_String(global, nullptr);
  else
    Import_IO_Copy_String(global, value.c_str());
}

// "-i" and "-o": the keyword may follow with or without an equals sign.
void read_format(const Option_Row& row, Argument_Vector& tokens, std::size_t& position,
                 const Option_Source& source) {
  // On return the position is on the keyword itself. An unknown keyword is only reported: the
  // format chosen earlier stays and parsing goes on.
  if (position + 1 >= tokens.size()) Usage();
  ++position;
  if (tokens[position][0] == '=' && ++position >= tokens.size()) Usage();
  std::string& value = tokens[position];
  if (row.form == Option_Form::Import_Format) {
    std::string word = value;
    string_to_lowercase(word);
    Format_Code code = Find_Format_Keyword(kImportFormatKeywords, word.c_str());
    if (code == FORMAT_NONE)
      Print_Option_Message(LX_Format("Unknown input file format for -i command: '%s'", value.c_str()), source);
    else
      *row.target.i16 = code;
  } else {
    // The token is lowercased for the search, so the user's spelling is saved first; it replaces
    // out_file_format_word only when the keyword is known.
    const std::string typed = value;
    string_to_lowercase(value);
    Format_Code code = Find_Format_Keyword(kExportFormatKeywords, value.c_str());
    if (code == FORMAT_NONE) {
      Print_Option_Message(LX_Format("Unknown output file format for -o command: '%s'", value.c_str()), source);
    } else {
      *row.target.i16 = code;
      out_file_format_word = typed;
    }
  }
}

}  // namespace

// Expects the position on the option's token and leaves it on the last token used, which
// Parse_Command_Options then steps past. The row's target must suit its form: formats need i16,
// angles f and line endings u8, as these are written without a test.
void Read_Option(const Option_Row& row, Argument_Vector& tokens, std::size_t& position, const Option_Source& source) {
  const char* name = row.message_name ? row.message_name : row.name;
  switch (row.form) {
    case Option_Form::None:
      store_integer(row.target, row.fixed);
      return;
    case Option_Form::Import_Format:
    case Option_Form::Export_Format:
      read_format(row, tokens, position, source);
      return;
    default:
      break;
  }
  std::string& value = read_value(name, tokens, position, source);
  // Switches and keywords lowercase the token in place, so the text as typed is copied beforehand,
  // and only for rows whose after_store will receive it.
  const std::string written = row.after_store ? value : std::string();
  switch (row.form) {
    case Option_Form::Switch: {
      bool on = read_switch(name, value, source);
      store_switch(row, on);
      if (row.toolkit_option[0]) Push_Toolkit_Switch(row.toolkit_option, on);
      break;
    }
    case Option_Form::Number: {
      float number = read_number(name, value, row.check, source);
      // A row may have no float target; its number is still checked, and after_store can take the
      // text.
      if (row.target.f) *row.target.f = number;
      break;
    }
    case Option_Form::Angle:
      *row.target.f = read_angle(name, value, source);
      break;
    case Option_Form::Whole_Number:
      store_integer(row.target, read_whole_number(name, value, row, source));
      break;
    case Option_Form::Integer: {
      std::int32_t integer = read_integer(name, value, row, source);
      // Rows with a message replace zero or a negative number by their fixed value and carry on.
      // The range check inside read_integer comes first, so a number outside the range still ends
      // the run.
      if (row.message && integer <= 0) {
        Print_Option_Message(fill_in(row.message, value), source);
        integer = row.fixed;
      }
      store_integer(row.target, integer);
      break;
    }
    case Option_Form::Text:
      store_text(row.target.text, value);
      break;
    case Option_Form::Extension: {
      std::string text = value;
      // A blank extension is let through and clears the setting, while one without a leading
      // period is reported and leaves the old setting in place.
      if (Import_IO_Strip_Whitespace(text) != 0 && text[0] != '.') {
        Print_Option_Message(LX_Format("The bitmap file extension of option '-%s' must begin with a period, "
                                       "such as \".bmp\".",
                                       row.message ? row.message : name),
                             source);
        break;
      }
      store_text(row.target.text, text);
      break;
    }
    case Option_Form::Keyword: {
      string_to_lowercase(value);
      const Option_Keyword* match = nullptr;
      // The loop does not stop at a match, so the last of two equal words in a row's list would
      // win. Without a match the global keeps its value, and the row must have a message to print.
      for (const Option_Keyword& k : row.keywords)
        if (value == k.word) match = &k;
      if (match)
        store_integer(row.target, match->code);
      else
        Print_Option_Message(fill_in(row.message, value), source);
      break;
    }
    case Option_Form::Line_Ending:
      *row.target.u8 = read_line_ending(name, value, source);
      break;
    default:
      break;
  }
  // Also runs after a keyword or extension was turned down with a message, since those cases only
  // break out of the switch. Options without a value and the format options have returned before
  // this point.
  if (row.after_store) row.after_store(row, written, source);
}

namespace {

// "setenv NAME = value". Returns false when a syntax error leaves the
// current token unconsumed.
bool run_setenv(Argument_Vector& tokens, std::size_t& position, const Option_Source& source) {
  // The count includes "setenv" itself, so a name and one more token must follow. A missing value
  // is reported further down instead.
  if (tokens.size() - position < 3) Usage();
  ++position;
  const std::string& name = tokens[position];
  if (trimmed(name).empty()) {
    Print_Option_Message("Syntax error. Expecting arguments to 'setenv' command.", source);
    return false;
  }
  char first = name[0];
  if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) {
    Print_Option_Message(
        "Syntax error. Expecting an environment variable name for the first option of the 'setenv' command.",
        source);
    return false;
  }
  demand_option_equals("setenv", tokens, position, source);
  ++position;
  // Only a copy is stripped to see whether anything is left, so the variable receives the value
  // with its own blanks.
  std::string stripped = position < tokens.size() ? tokens[position] : std::string();
  if (position >= tokens.size() || Import_IO_Strip_Whitespace(stripped) == 0) {
    Print_Option_Message("Syntax error. Expecting quoted string argument for 'setenv' command.", source);
    return false;
  }
  const std::string& value = tokens[position];
  Lx_Set_Environment(name.c_str(), value.c_str());
  setenv_list.push_back({name, value});
  return true;
}

}  // namespace

// Reads from the position up to the first token that is neither an option nor "setenv", and leaves
// the position there for the caller. Callers start at 1 when token 0 is the program name, as
// Read_Options_File does.
void Parse_Command_Options(Argument_Vector& tokens, std::size_t& position, const Option_Source& source) {
  while (position < tokens.size()) {
    std::string& token = tokens[position];
    if (!token.empty() && token[0] == '-') {
      // Option names therefore match in any case, and an unknown one is shown in lower case.
      // "setenv" is compared as typed.
      string_to_lowercase(token);
      if (const Option_Row* row = Find_Option(token.c_str() + 1))
        Read_Option(*row, tokens, position, source);
      else
        Print_Option_Message(LX_Format("Unknown option argument: '%s'.", token.c_str()), source);
    } else if (token == "setenv") {
      // After a syntax error the position is already past "setenv", on the token that did not fit,
      // so it is examined again as a new option. Stepping on here would skip it.
      if (!run_setenv(tokens, position, source)) continue;
    } else {
      // An unknown option is passed over alone, so in a file line "-bogus = 5" the "=" arrives
      // here, is reported too, and ends the line. On the command line the stop is silent.
      if (source.from_file) Print_Option_Message(LX_Format("Unknown command option: '%s'", token.c_str()), source);
      return;
    }
    ++position;
  }
}
