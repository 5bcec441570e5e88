// What each option does, in a user's words, for the options reference
// (docs/options.md): one line per option name, kept beside the option
// tables. A test checks that every option the reference lists has one and
// that no line names an option the tables lack.
#pragma once
#include <array>
#include <span>

struct Option_Description {
  const char* name;  // as in the option tables, without the dash
  const char* what;
};

// The lines of the general options, the "in-" options and the "out-" options.
std::span<const Option_Description> General_Option_Descriptions();
std::span<const Option_Description> Import_Option_Descriptions();
std::span<const Option_Description> Export_Option_Descriptions();

// Every list above.
std::array<std::span<const Option_Description>, 3> Option_Description_Lists();

// The line of an option name, or null when it has none.
const char* Option_What(const char* name);
