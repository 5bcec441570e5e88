// Whole words as numbers, in the forms the C scanner reads with "%f", "%g"
// and "%d" (a sign, digits, a fraction, an exponent, "inf", "nan"), parsed
// with std::from_chars. A word with anything after its number is no number.
#pragma once
#include <cstdint>
#include <string_view>

// A real as a float: false for no number. As the scanner does, one beyond
// the float range gives an infinity and underflow 0 or the nearest small
// value. Infinities and NaN are numbers here: a reader refuses what the
// scene cannot hold by the one rule, LX_Number_Held (text_rules.h).
bool Import_Parse_Float(std::string_view word, float* out);
bool Import_Parse_Double(std::string_view word, double* out);
// A whole number of 64 bits with an optional sign.
bool Import_Parse_Integer(std::string_view word, std::int64_t* out);
