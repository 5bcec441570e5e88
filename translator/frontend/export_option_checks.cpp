// Checks of single export options after their value is stored.
#include "translator/frontend/export_option_checks.h"

#include <cmath>
#include <cstdint>

#include "toolkit/runtime/text_format.h"
#include "translator/frontend/option_parser.h"

namespace {

// Reads the global behind a row through the first pointer that is set, in the order u8, i16, i32,
// f. A float loses its fraction (2.9 gives 2), and a row with none of the four gives 0.
std::int32_t stored(const Option_Row& row) {
  const Option_Target& t = row.target;
  if (t.u8) return *t.u8;
  if (t.i16) return *t.i16;
  if (t.i32) return *t.i32;
  if (t.f) return static_cast<std::int32_t>(*t.f);
  return 0;
}

// Narrows to the width of the target, so the caller must pass a value that fits it. A float target
// is not written.
void store(const Option_Row& row, std::int32_t value) {
  const Option_Target& t = row.target;
  if (t.u8) *t.u8 = static_cast<std::uint8_t>(value);
  if (t.i16) *t.i16 = static_cast<std::int16_t>(value);
  if (t.i32) *t.i32 = value;
}

// The number as written, truncated toward zero (0 when it is none).
long long truncated(const std::string& value, float scale = 1.0f) {
  // Scaled before the fraction is cut, so that tenths still count: with a scale of 10, "1.05"
  // gives 10 and "1.2" gives 12.
  const float number = Narrow_To_Float(Read_Leading_Number(value)) * scale;
  return std::isfinite(number) ? static_cast<long long>(std::trunc(number)) : 0;
}

// A version is stored as ten times itself.
constexpr std::int32_t kVersionScale = 10;

// A version the row takes is stored as ten times itself; any other prints
// `message` and stores `fallback`.
void store_version(const Option_Row& row, const std::string& value, const char* message, std::int32_t fallback,
                   const Option_Source& source) {
  const long long version = truncated(value);
  // The row's set holds plain versions, so the test comes before the scaling: "3.7" is cut to 3,
  // tested as 3 and stored as 30.
  if (Option_Takes(row, version)) {
    store(row, static_cast<std::int32_t>(version) * kVersionScale);
    return;
  }
  Print_Option_Message(message, source);
  store(row, fallback);
}

}  // namespace

void Check_3DMF_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source) {
  store_version(row, value, "The 'out-3dmf-file-version' must either be set to 1.", 10, source);
}

void Check_POV_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source) {
  // The fallback is passed already scaled: 20 is version 2, although reset_pov starts the global
  // at 30.
  store_version(row, value, "The 'out-pov-file-version' must either be set to 2 or 3.", 20, source);
}

void Check_VRML_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source) {
  store_version(row, value, "The 'out-vrml-file-version' must either be set to 1 or 2.", 10, source);
}

void Check_XOF_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source) {
  // Compared in tenths, so "1.5" gives 15 and prints the message; cut to a whole number it would
  // pass as 1.
  if (truncated(value, kVersionScale) != kVersionScale)
    Print_Option_Message("The 'out-xof-file-version' must either be set to 1.0.", source);
  store(row, kVersionScale);
}

void Check_LW_Max_Vertices(const Option_Row& row, const std::string&, const Option_Source& source) {
  // Judges the number already stored, not the text: a stored 2 is reported as 2, then replaced by
  // 65535.
  const std::int32_t count = stored(row);
  if (Option_Takes(row, count)) return;
  Print_Option_Message(LX_Format("The 'out-lw-max-vertices-per-polygon' argument of %ld must lie between 3 and 65535.",
                                 static_cast<long>(count)),
                       source);
  store(row, 65535);
}

long long Option_Written_Whole(const Option_Row& row, long long stored) {
  // A version row is known by its check function alone. A new check that stores ten times the
  // version must be added here, or 30 would be given back as 30 instead of 3.
  const bool version = row.after_store == Check_3DMF_File_Version || row.after_store == Check_POV_File_Version ||
                       row.after_store == Check_VRML_File_Version || row.after_store == Check_XOF_File_Version;
  return version ? stored / kVersionScale : stored;
}

void Check_Taken_Value(const Option_Row& row, const std::string&, const Option_Source& source) {
  // A row without a message keeps a value outside its set silently.
  if (!Option_Takes(row, stored(row)) && row.message) Print_Option_Message(row.message, source);
}
