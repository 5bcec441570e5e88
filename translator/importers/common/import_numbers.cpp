// Number words for the text importers (import_numbers.h).
#include "translator/importers/common/import_numbers.h"

#include <charconv>

#include "toolkit/runtime/number_rule.h"
#include "translator/frontend/import_decimal.h"

bool Import_Parse_Double(std::string_view word, double* out) {
  const char* p = word.data();
  const char* end = p + word.size();
  // from_chars takes a minus sign only.
  if (p < end && *p == '+') {
    ++p;
    if (p < end && *p == '-') return false;
  }
  if (p == end) return false;
  // Too small for a double: the scanner gives (signed) zero; too large, an
  // infinity.
  double value = 0.0;
  auto [stop, error] = LX_Read_Real(p, end, value);
  if (stop != end || error != std::errc()) return false;
  *out = value;
  return true;
}

// Parsed straight to a float, as "%f" rounds: once, not through a double.
bool Import_Parse_Float(std::string_view word, float* out) {
  const char* p = word.data();
  const char* end = p + word.size();
  if (p < end && *p == '+') {
    ++p;
    if (p < end && *p == '-') return false;
  }
  if (p == end) return false;
  {
    // Plain decimals, nearly every number of a file, by the exact fast
    // path; the rest (and what it refuses) by from_chars.
    const bool negative = *p == '-';
    const char* stop = nullptr;
    float value = 0.0f;
    if (Import_Fast_Decimal(negative ? p + 1 : p, end, value, stop) && stop == end) {
      *out = negative ? -value : value;
      return true;
    }
  }
  // Too small for a float gives (signed) zero; too large, an infinity.
  float value = 0.0f;
  auto [stop, error] = LX_Read_Real(p, end, value);
  if (stop != end || error != std::errc()) return false;
  *out = value;
  return true;
}

bool Import_Parse_Integer(std::string_view word, std::int64_t* out) {
  const char* p = word.data();
  const char* end = p + word.size();
  if (p < end && *p == '+') {
    ++p;
    if (p < end && *p == '-') return false;
  }
  if (p == end) return false;
  std::int64_t value = 0;
  auto [stop, error] = std::from_chars(p, end, value);
  if (error != std::errc() || stop != end) return false;
  *out = value;
  return true;
}
