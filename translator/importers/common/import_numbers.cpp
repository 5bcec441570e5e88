// Number words for the text importers (import_numbers.h).
#include "translator/importers/common/import_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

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
  double value = 0.0;
  auto [stop, error] = std::from_chars(p, end, value);
  if (stop != end) return false;
  if (error == std::errc::result_out_of_range) {
    // Too small for a double: the scanner gives (signed) zero; too large, an
    // infinity.
    bool tiny = false;
    for (const char* c = p; c < end; ++c)
      if (*c == 'e' || *c == 'E') tiny = c + 1 < end && c[1] == '-';
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    value = *p == '-' ? -magnitude : magnitude;
  } else if (error != std::errc()) {
    return false;
  }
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
  float value = 0.0f;
  auto [stop, error] = std::from_chars(p, end, value);
  if (stop != end) return false;
  if (error == std::errc::result_out_of_range) {
    // Too small for a float gives (signed) zero; too large, an infinity.
    double wide = 0.0;
    if (!Import_Parse_Double(word, &wide)) return false;
    const float magnitude = std::fabs(wide) > 1.0 ? std::numeric_limits<float>::infinity() : 0.0f;
    value = std::signbit(wide) ? -magnitude : magnitude;
  } else if (error != std::errc()) {
    return false;
  }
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
