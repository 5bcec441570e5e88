// Checks of single export options after their value is stored.
#include "translator/frontend/export_option_checks.h"

#include <cmath>
#include <cstdint>

#include "toolkit/runtime/text_format.h"
#include "translator/frontend/option_parser.h"

namespace {

std::int32_t stored(const Option_Row& row) {
  const Option_Target& t = row.target;
  if (t.u8) return *t.u8;
  if (t.i16) return *t.i16;
  if (t.i32) return *t.i32;
  if (t.f) return static_cast<std::int32_t>(*t.f);
  return 0;
}

void store(const Option_Row& row, std::int32_t value) {
  const Option_Target& t = row.target;
  if (t.u8) *t.u8 = static_cast<std::uint8_t>(value);
  if (t.i16) *t.i16 = static_cast<std::int16_t>(value);
  if (t.i32) *t.i32 = value;
}

// The number as written, truncated toward zero (0 when it is none).
long long truncated(const std::string& value, float scale = 1.0f) {
  const float number = Narrow_To_Float(Read_Leading_Number(value)) * scale;
  return std::isfinite(number) ? static_cast<long long>(std::trunc(number)) : 0;
}

void unless(bool allowed, const Option_Row& row, const Option_Source& source) {
  if (!allowed && row.message) Print_Option_Message(row.message, source);
}

}  // namespace

void Check_3DMF_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source) {
  if (truncated(value) != 1) Print_Option_Message("The 'out-3dmf-file-version' must either be set to 1.", source);
  store(row, 10);
}

void Check_POV_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source) {
  const long long version = truncated(value);
  if (version == 3) {
    store(row, 30);
    return;
  }
  if (version != 2) Print_Option_Message("The 'out-pov-file-version' must either be set to 2 or 3.", source);
  store(row, 20);
}

void Check_VRML_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source) {
  const long long version = truncated(value);
  if (version == 2) {
    store(row, 20);
    return;
  }
  if (version != 1) Print_Option_Message("The 'out-vrml-file-version' must either be set to 1 or 2.", source);
  store(row, 10);
}

void Check_XOF_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source) {
  if (truncated(value, 10.0f) != 10)
    Print_Option_Message("The 'out-xof-file-version' must either be set to 1.0.", source);
  store(row, 10);
}

void Check_LW_Max_Vertices(const Option_Row& row, const std::string&, const Option_Source& source) {
  const std::int32_t count = stored(row);
  if (count >= 3 && count <= 65535) return;
  Print_Option_Message(LX_Format("The 'out-lw-max-vertices-per-polygon' argument of %ld must lie between 3 and 65535.",
                                 static_cast<long>(count)),
                       source);
  store(row, 65535);
}

void Check_Bit_Depth(const Option_Row& row, const std::string&, const Option_Source& source) {
  const std::int32_t depth = stored(row);
  unless(depth == 2 || depth == 4 || depth == 8 || depth == 24, row, source);
}

void Check_IGES_Polygon_Entity(const Option_Row& row, const std::string&, const Option_Source& source) {
  const std::int32_t entity = stored(row);
  unless(entity == 106 || entity == 128, row, source);
}

void Check_IGES_Trimmed_Entity(const Option_Row& row, const std::string&, const Option_Source& source) {
  const std::int32_t entity = stored(row);
  unless(entity == 128 || entity == 143 || entity == 144, row, source);
}

void Check_IGES_Units_Type(const Option_Row& row, const std::string&, const Option_Source& source) {
  const std::int32_t units = stored(row);
  unless(units >= 1 && units <= 11 && units != 3, row, source);
}

void Check_IGES_Version(const Option_Row& row, const std::string&, const Option_Source& source) {
  const std::int32_t version = stored(row);
  unless(version >= 1 && version <= 11, row, source);
}

void Check_IGES_Drafting_Standard(const Option_Row& row, const std::string&, const Option_Source& source) {
  const std::int32_t standard = stored(row);
  unless(standard >= 0 && standard <= 7, row, source);
}
