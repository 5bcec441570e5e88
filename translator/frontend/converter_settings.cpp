// Converter settings: the option arrays handed to an import entry, the
// defaults of a settings table, the value accessors, and the reader that
// turns an entry's arrays back into its settings.
#include <climits>
#include <charconv>
#include <cstring>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/converter_setting_values.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/frontend/option_parser.h"

// Refuses once count reaches kSlots - 1, which keeps the last slot out of use: the reader of these
// arrays stops at a null name.
bool Converter_Options::Add_Integer(const char* name, std::int32_t value) {
  if (count >= kSlots - 1) return false;
  names[count] = name;
  // The number itself travels in the pointer's bits. It is not an address and must not be
  // dereferenced, which is_text records.
  values[count] = reinterpret_cast<const void*>(static_cast<std::intptr_t>(value));
  is_text[count] = false;
  ++count;
  return true;
}

bool Converter_Options::Add_Text(const char* name, const char* text) {
  if (count >= kSlots - 1) return false;
  names[count] = name;
  values[count] = text;
  is_text[count] = true;
  ++count;
  return true;
}

bool Converter_Options::Add_Owned_Text(const char* name, std::string text) {
  if (count >= kSlots - 1) return false;
  // Moved into this object first, because the value slot keeps only a pointer to the characters.
  // The full check comes before the move, so texts is not indexed past the slots.
  texts[count] = std::move(text);
  return Add_Text(name, texts[count].c_str());
}

std::int32_t Setting_Integer(const Converter_Setting& setting) {
  const Option_Target& t = setting.target;
  if (t.u8) return *t.u8;
  if (t.i16) return *t.i16;
  if (t.i32) return *t.i32;
  return 0;
}

void Store_Setting_Integer(const Converter_Setting& setting, std::int32_t value) {
  const Option_Target& t = setting.target;
  // Keeps the low bits only: 300 in an 8-bit global becomes 44. A caller that must refuse such a
  // number checks it first, as integer_allowed does for option files.
  if (t.u8) *t.u8 = static_cast<std::uint8_t>(value & 0xFF);
  if (t.i16) *t.i16 = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
  if (t.i32) *t.i32 = value;
}

const char* Setting_State_Word(const Converter_Setting& setting) {
  std::int32_t code = Setting_Integer(setting);
  // The stored integer is the index into the state list. The sign is tested before the cast, which
  // would turn -1 into a huge index.
  if (code < 0 || static_cast<std::size_t>(code) >= setting.states.size()) return nullptr;
  return setting.states[static_cast<std::size_t>(code)];
}

bool Store_Setting_State(const Converter_Setting& setting, std::string_view word) {
  for (std::size_t code = 0; code < setting.states.size(); ++code) {
    if (word == setting.states[code]) {
      Store_Setting_Integer(setting, static_cast<std::int32_t>(code));
      return true;
    }
  }
  return false;
}

std::string Setting_Number_Text(const Converter_Setting& setting) {
  return LX_Format("%g", setting.target.f ? static_cast<double>(*setting.target.f) : 0.0);
}

std::int32_t Leading_Integer(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  // from_chars accepts a minus sign but no plus, so "+42 mm" gives 42 only because the plus is
  // stepped over.
  if (i < text.size() && text[i] == '+') ++i;
  long long number = 0;
  auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), number);
  // Beyond 64 bits from_chars leaves number untouched, so the sign character decides which end to
  // return. 3000000000 still fits 64 bits and is clamped below.
  if (ec == std::errc::result_out_of_range) return (i < text.size() && text[i] == '-') ? INT32_MIN : INT32_MAX;
  if (ec != std::errc()) return 0;
  if (number > INT32_MAX) return INT32_MAX;
  if (number < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(number);
}

void Reset_Converter_Settings(std::span<const Converter_Setting> settings) {
  for (const Converter_Setting& setting : settings) {
    const Option_Target& t = setting.target;
    if (t.text)
      Import_IO_Copy_String(t.text, setting.default_text);
    else if (t.f)
      *t.f = static_cast<float>(setting.default_value);
    else
      Store_Setting_Integer(setting, static_cast<std::int32_t>(setting.default_value));
  }
}

namespace {

const Converter_Setting* find_setting(std::span<const Converter_Setting> settings, const char* key) {
  for (const Converter_Setting& setting : settings)
    if (std::strcmp(setting.key, key) == 0) return &setting;
  return nullptr;
}

bool seen_before(const char* const* names, int index) {
  for (int i = 0; i < index; ++i)
    if (std::strcmp(names[i], names[index]) == 0) return true;
  return false;
}

}  // namespace

// Walks the name and value pairs up to the first null name. Settings that are not named keep what
// they hold, so defaults have to be set beforehand, and a name given twice ends with its later
// value.
Converter_Request Read_Converter_Options(const char* const* names, const void* const* values,
                                         std::span<const Converter_Setting> settings, const char* caller,
                                         bool stop_at_probe) {
  Converter_Request request;
  if (!names || !values) return request;
  for (int i = 0; i < Converter_Options::kSlots && names[i]; ++i) {
    const char* name = names[i];
    const void* value = values[i];
    // The probe's value is the file name. With stop_at_probe the pairs after it are not read and
    // change no setting.
    if (std::strcmp(name, kProbeOptionName) == 0) {
      request.probe = true;
      request.filename = Converter_Option_Text(value);
      if (stop_at_probe) break;
      continue;
    }
    if (std::strcmp(name, "filename") == 0) {
      request.filename = Converter_Option_Text(value);
      continue;
    }
    const Converter_Setting* setting = find_setting(settings, name);
    if (!setting) {
      // An unknown name is reported at its first place only, and reading goes on with the next
      // pair.
      if (!seen_before(names, i)) Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_IMPORT_BAD_TOKEN", caller, name);
      continue;
    }
    const Option_Target& t = setting->target;
    const char* text = Converter_Option_Text(value);
    if (t.text) {
      Import_IO_Copy_String(t.text, text);
    } else if (t.f) {
      *t.f = Narrow_To_Float(Read_Leading_Number(text ? text : ""));
    } else if (!setting->states.empty()) {
      // A missing or unlisted word is reported and leaves the setting's state as it was.
      if (!text || !Store_Setting_State(*setting, text))
        Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_IMPORT_BAD_DATA", caller, text ? text : "", name);
    } else {
      Store_Setting_Integer(*setting, Converter_Option_Integer(value));
    }
  }
  return request;
}
