// The option lists of the exporters: for each output format, the option
// names in the order its exporter expects them and the global each value
// comes from. SetupExportConverterOptions fills an export's option arrays
// from them and hands the key-resampling settings to the scene.
#pragma once
#include <cstdint>
#include <span>

#include "translator/frontend/format_keywords.h"
#include "translator/frontend/option_table.h"

// Slots of an export's option arrays; slot 0 is "filename".
inline constexpr int EXPORT_OPTION_SLOTS = 70;

enum class Export_Value : std::uint8_t {
  Integer,          // the global (8, 16 or 32 bits) as an integer
  Text,             // the global's own text; null when unset
  Text_Or_Empty,    // as Text, "" when unset
  Float_Text,       // the float global as "%g" text
  Truncated_Float,  // the float global truncated to a 16-bit integer
  Keyword,          // the keyword text of the global's code
  Constant,         // a fixed integer
  Mask,             // the bits whose flag globals are on
};

struct Export_Mask_Bit {
  std::int32_t bit;
  const std::uint8_t* flag;
};

struct Export_Slot {
  const char* name;
  Export_Value value;
  Option_Target global = {};
  std::span<const char* const> keywords = {};  // Keyword: the text of each code from 0
  const char* other_keyword = nullptr;         // Keyword: text of other codes; null leaves the value null
  std::int32_t constant = 0;
  std::span<const Export_Mask_Bit> mask = {};
  // A slot whose name and global a switch picks: `alt_name` and
  // `alt_global` while *chooser is 0.
  const std::uint8_t* chooser = nullptr;
  const char* alt_name = nullptr;
  Option_Target alt_global = {};
};

struct Export_Option_List {
  Format_Code format;
  std::span<const Export_Slot> slots;  // from slot 1
  bool line_ending;                    // "line_ending_type" follows the slots
};

// Every format that has an option list.
std::span<const Export_Option_List> Export_Option_Lists();

// Fills names and values (EXPORT_OPTION_SLOTS cleared slots, slot 0 already
// "filename") for an output format, after handing the key-resampling
// settings to the scene. A format without a list fills nothing.
void SetupExportConverterOptions(short format_code, const char** names, void** values);

// "line_ending_type" with "cr", "lf" or "crlf" by export_line_ending in the
// given slot; another code leaves the value as it was.
void export_add_line_ending_option(const char** names, void** values, short slot);
