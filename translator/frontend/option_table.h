// The shape of the option tables: one row per option of the option
// language, naming its value form and the global it stores into. The
// parser reads nothing but these rows.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

enum class Option_Form : std::uint8_t {
  None,           // the option alone; stores `fixed`
  Switch,         // on/yes/off/no, into the target or one bit of it
  Number,         // float, checked by `check`
  Angle,          // float from 0 to 180
  Whole_Number,   // number, truncated and reduced to 16 bits
  Integer,        // 32-bit integer
  Text,           // owned text; empty clears it
  Extension,      // text that must begin with '.'
  Keyword,        // one of `keywords`, its code stored
  Line_Ending,    // cr 0, lf 1, crlf 2
  Import_Format,  // "-i": import format keyword, "=" optional
  Export_Format,  // "-o": export format keyword, "=" optional
};

// At_Least_Zero_Or_Off: 0 or more, or the word "off", stored as
// kNumberOff (a step left undone), so that a default an option file sets
// can be undone on the command line.
enum class Number_Check : std::uint8_t { At_Least_Zero = 0, Above_Zero = 1, Unchecked = 2, At_Least_Zero_Or_Off = 3 };
inline constexpr float kNumberOff = -1.0f;

struct Option_Source;
struct Option_Row;

struct Option_Keyword {
  const char* word;
  std::int16_t code;
};

// A run of the whole numbers an option takes, from `low` to `high`.
struct Option_Values {
  std::int32_t low;
  std::int32_t high;
};

// Exactly one pointer is set: the global and its width.
struct Option_Target {
  std::uint8_t* u8 = nullptr;
  std::int16_t* i16 = nullptr;
  std::int32_t* i32 = nullptr;
  float* f = nullptr;
  char** text = nullptr;
};

struct Option_Row {
  const char* name;  // as written after the dash, lower case
  Option_Form form;
  Option_Target target;
  std::int32_t bit = 0;    // Switch: the bit of the flag word it sets or clears
  std::int32_t fixed = 0;  // None: the value stored; Integer with a message: stored for values <= 0
  Number_Check check = Number_Check::Unchecked;  // Whole_Number: applied to the value as stored
  std::span<const Option_Keyword> keywords = {};
  // Whole_Number and Integer rows that take only some numbers (a version,
  // a bit depth): those numbers. A number the global cannot hold is refused
  // naming them; `after_store` answers the others.
  std::span<const Option_Values> values = {};
  // Keyword: the no-match message, "%s" being the value; Integer: the
  // message for a value of 0 or below. Extension: the option's name as its
  // message gives it.
  const char* message = nullptr;
  // Rows with a check on the stored value: called after the value was
  // stored, with the value as written; may print a message and replace the
  // stored value.
  void (*after_store)(const Option_Row& row, const std::string& value, const Option_Source& source) = nullptr;
  // Switch rows that also set a toolkit option: the keywords of the
  // Lx_Option list before "on" or "off".
  std::array<const char*, 3> toolkit_option = {};
  // The option's name as its messages give it, when that differs.
  const char* message_name = nullptr;
};

// Every option list the parser searches. Names are unique across them.
std::span<const std::span<const Option_Row>> Option_Lists();

// The row of an option name (lower case, without the dash), or null.
const Option_Row* Find_Option(const char* name);
