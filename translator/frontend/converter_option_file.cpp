// Converter option files: an importer's settings saved as two comment
// lines, "[Preferences]" and one "key = value" line per setting, and read
// back. Lines of any length are read whole, or cut to an importer's limit.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/frontend/converter_setting_values.h"
#include "translator/frontend/import_formats.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/frontend/option_parser.h"
#include "translator/frontend/read_text_line.h"

namespace {

struct Stream_Closer {
  void operator()(FILE* file) const { REMOTE_FCLOSE(file); }
};
using Open_Stream = std::unique_ptr<FILE, Stream_Closer>;

bool written_before(std::span<const Converter_Setting> settings, std::size_t index) {
  for (std::size_t i = 0; i < index; ++i)
    if (std::strcmp(settings[i].key, settings[index].key) == 0) return true;
  return false;
}

// The setting's line, or nothing for a state outside its list.
std::string setting_line(const Converter_Setting& setting) {
  const Option_Target& t = setting.target;
  if (t.text) return LX_Format("%s = \"%s\"\n", setting.key, *t.text ? *t.text : "");
  if (t.f) return LX_Format("%s = %s\n", setting.key, Setting_Number_Text(setting).c_str());
  if (!setting.states.empty()) {
    const char* word = Setting_State_Word(setting);
    return word ? LX_Format("%s = %s\n", setting.key, word) : std::string();
  }
  return LX_Format("%s = %d\n", setting.key, Setting_Integer(setting));
}

// The option of the option language that stores into the same global, so a
// value it would refuse is refused here too.
const Option_Row* option_for(const Option_Target& target) {
  for (auto list : Option_Lists()) {
    for (const Option_Row& row : list) {
      const Option_Target& o = row.target;
      bool same = (target.u8 && o.u8 == target.u8) || (target.i16 && o.i16 == target.i16) ||
                  (target.i32 && o.i32 == target.i32) || (target.f && o.f == target.f);
      if (same && row.bit == 0) return &row;
    }
  }
  return nullptr;
}

bool passes(Number_Check check, double value) {
  if (check == Number_Check::At_Least_Zero) return value >= 0.0;
  if (check == Number_Check::At_Least_Zero_Or_Off) return value >= 0.0 || value == kNumberOff;
  if (check == Number_Check::Above_Zero) return value > 0.0;
  return !std::isnan(value);
}

bool number_allowed(const Converter_Setting& setting, float value) {
  const Option_Row* row = option_for(setting.target);
  if (!row) return true;
  if (row->form == Option_Form::Angle) return value >= 0.0f && value <= 180.0f;
  if (row->form == Option_Form::Number) return passes(row->check, value);
  return true;
}

// Also within what the setting's global holds: a number is never wrapped.
bool integer_allowed(const Converter_Setting& setting, long long value) {
  const Option_Target& t = setting.target;
  const long long low = t.u8 ? 0 : t.i16 ? INT16_MIN : INT32_MIN;
  const long long high = t.u8 ? UINT8_MAX : t.i16 ? INT16_MAX : INT32_MAX;
  if (value < low || value > high) return false;
  const Option_Row* row = option_for(setting.target);
  if (!row) return true;
  if (row->form == Option_Form::Whole_Number || row->form == Option_Form::Integer) {
    const Whole_Range range = Option_Whole_Range(*row);
    if (value < range.low || value > range.high) return false;
  }
  if (row->form == Option_Form::Integer && row->message) return value > 0;
  return true;
}

// Splits a stripped line at its first "=" (leading ones skipped); false
// when there is none or either side is empty.
bool split_setting_line(const std::string& line, std::string& key, std::string& value) {
  std::size_t start = line.find_first_not_of('=');
  if (start == std::string::npos) return false;
  std::size_t equals = line.find('=', start);
  if (equals == std::string::npos) return false;
  key = line.substr(start, equals - start);
  value = line.substr(equals + 1);
  if (std::size_t end = value.find_first_of("\r\n"); end != std::string::npos) value.resize(end);
  return Import_IO_Strip_Whitespace(key) != 0 && Import_IO_Strip_Whitespace(value) != 0;
}

void restore_setting(const Converter_Setting& setting, std::string& value) {
  const Option_Target& t = setting.target;
  if (t.text) {
    if (!value.empty() && value.back() == '"') value.pop_back();
    if (!value.empty() && value.front() == '"') value.erase(0, 1);
    Import_IO_Copy_String(t.text, value.empty() ? nullptr : value.c_str());
  } else if (t.f) {
    // A value the option would refuse (no number, more after it, out of
    // range) leaves the setting as it was.
    const std::optional<double> number = Read_Exact_Number(value);
    const float narrowed = number ? Narrow_To_Float(*number) : 0.0f;
    if (number && std::isfinite(narrowed) && number_allowed(setting, narrowed)) *t.f = narrowed;
  } else if (!setting.states.empty()) {
    Store_Setting_State(setting, value);
  } else {
    const std::optional<long long> number = Read_Exact_Integer(value);
    if (number && integer_allowed(setting, *number)) Store_Setting_Integer(setting, static_cast<std::int32_t>(*number));
  }
}

}  // namespace

int Save_Converter_Options_File(Format_Code format, std::string& path, std::span<const Converter_Setting> settings) {
  const Import_Format* row = Find_Import_Format(format);
  const char* wording = row ? row->file_wording : Import_Format_Keyword(format);
  const char* label = row ? row->file_label : Import_Format_Keyword(format);
  const char* reporter = row ? row->save_reporter : "Save_Converter_Options_File()";

  FILE* file = nullptr;
  if (!path.empty()) {
    Lx_Convert_Pathname(path);
    file = REMOTE_FOPEN(path.c_str(), "w");
  }
  if (!file) {
    const char* reason = path.empty() ? "no file name given" : std::strerror(errno);
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", reporter, path.c_str(), reason);
    return 1;
  }
  std::string text = LX_Format("# Default options for the %s geometry import converter.\n", wording);
  text += "# !! Do not modify this file. It is written by the converter.\n[Preferences]\n";
  for (std::size_t i = 0; i < settings.size(); ++i)
    if (!written_before(settings, i)) text += setting_line(settings[i]);

  errno = 0;
  bool written = REMOTE_FPUTS(text.c_str(), file) >= 0;
  written = REMOTE_FFLUSH(file) == 0 && written && !REMOTE_FERROR(file);
  written = REMOTE_FCLOSE(file) == 0 && written;
  if (!written) {
    // A half-written file would restore only part of the settings.
    const char* reason = errno ? std::strerror(errno) : label;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", reporter, path.c_str(), reason);
    return 1;
  }
  return 0;
}

int Restore_Converter_Options_File(std::string& path, std::span<const Converter_Setting> settings,
                                   std::size_t longest_line) {
  if (path.empty()) return 1;
  Lx_Convert_Pathname(path);
  FILE* file = REMOTE_FOPEN(path.c_str(), "r");
  if (!file) return 1;
  Open_Stream stream(file);
  std::string line, key, value;
  for (bool first = true; Read_Text_Line(file, line); first = false) {
    if (first) line.erase(0, LX_Byte_Order_Mark_Length(line));
    if (longest_line) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      // The tail of a longer line is not read as a line of its own: the
      // rest of a comment would become a setting.
      if (line.size() > longest_line) line.resize(longest_line);
    }
    std::size_t length = Import_IO_Strip_Whitespace(line);
    if (length < 2 || line[0] == '#' || line[0] == '[') continue;
    // A malformed line ends the file: what follows it is not trusted.
    if (!split_setting_line(line, key, value)) break;
    for (const Converter_Setting& setting : settings) {
      if (key == setting.key) {
        restore_setting(setting, value);
        break;
      }
    }
  }
  return 0;
}
