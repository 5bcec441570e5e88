// Reading and storing the value of one converter setting, shared by the
// import dispatch, the converter option files and the option reader.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "translator/frontend/import_converter.h"

// The integer a setting holds: 16-bit globals widened with their sign,
// 8-bit ones without.
std::int32_t Setting_Integer(const Converter_Setting& setting);
// Stores an integer in the setting's width.
void Store_Setting_Integer(const Converter_Setting& setting, std::int32_t value);

// The word of the setting's current state, or null outside the list.
const char* Setting_State_Word(const Converter_Setting& setting);
// Stores the state named by word (compared exactly); false when none is.
bool Store_Setting_State(const Converter_Setting& setting, std::string_view word);

// "%g" of a number setting.
std::string Setting_Number_Text(const Converter_Setting& setting);

// The leading integer of a text as atol reads it, clamped to 32 bits.
std::int32_t Leading_Integer(std::string_view text);
