// The contract between the front end and every import converter: the
// option arrays an entry receives, the entry and option-file signatures,
// the settings rows an importer describes its options with, and the
// shared readers and writers of those options. An importer folder
// includes this one header.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "translator/frontend/format_keywords.h"
#include "translator/frontend/option_table.h"

// The two parallel arrays handed to an import entry: names and values in
// the same slot, slot 0 "filename", ended by a null name. A value is a
// 32-bit integer carried in the pointer word or a pointer to text.
struct Converter_Options {
  static constexpr int kSlots = 30;
  std::array<const char*, kSlots> names{};
  std::array<const void*, kSlots> values{};
  std::array<bool, kSlots> is_text{};    // how each value travels (for listings and tests)
  std::array<std::string, kSlots> texts;  // formatted values the text slots point into
  int count = 0;

  Converter_Options() = default;
  Converter_Options(const Converter_Options&) = delete;  // values point into texts
  Converter_Options& operator=(const Converter_Options&) = delete;

  // Each returns false, and adds nothing, when the arrays are full (the
  // last slot always stays null).
  bool Add_Integer(const char* name, std::int32_t value);
  bool Add_Text(const char* name, const char* text);  // text kept by the caller; may be null
  bool Add_Owned_Text(const char* name, std::string text);
};

// The integer or the text a value slot carries.
inline std::int32_t Converter_Option_Integer(const void* value) {
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(value));
}
inline const char* Converter_Option_Text(const void* value) { return static_cast<const char*>(value); }

// An import entry: names, values, the status it sets, and null. Called
// with the single name "validate_header_2" and a path it only probes:
// status > 0 the file is its format, 0 it cannot tell, < 0 it is not (-1
// cannot open, -2 another format). Otherwise it imports; status 0 success.
using Import_Converter_Entry = void (*)(const char* const* names, const void* const* values, std::int32_t* status,
                                        void* reserved);
// Saves or restores an importer's settings file; the path is normalised in
// place. 0 on success, 1 when the file cannot be written or opened.
using Import_Options_File_Function = int (*)(std::string& path, void* unused);

// The name of the probe request.
inline constexpr const char kProbeOptionName[] = "validate_header_2";

// How the dispatcher derives a slot's value from its global.
enum class Setting_Rule : std::uint8_t {
  Plain,
  Verbose,      // the global, but 0 while "-quiet" is on
  One_Object,   // 1 for a 3D Studio export, else the global
  Always_Zero,  // the slot always carries 0 (the global is only kept in the option file)
  Until_Given,  // `unset_value` until *given is set, then the global
};

// One setting of an importer: its key (option name and option-file key),
// its global, and for named states the word of each code. Numbers are
// passed as "%g" texts, texts as they are, everything else as integers.
struct Converter_Setting {
  const char* key;
  Option_Target target;
  std::span<const char* const> states = {};
  double default_value = 0.0;
  const char* default_text = nullptr;
  Setting_Rule rule = Setting_Rule::Plain;
  const std::int16_t* given = nullptr;  // Until_Given
  std::int32_t unset_value = 0;         // Until_Given
};

// Rows of a settings table.
constexpr Converter_Setting Setting_Switch(const char* key, std::int16_t* global, int value,
                                           Setting_Rule rule = Setting_Rule::Plain) {
  return {.key = key, .target = {.i16 = global}, .default_value = double(value), .rule = rule};
}
constexpr Converter_Setting Setting_Byte(const char* key, std::uint8_t* global, int value,
                                         Setting_Rule rule = Setting_Rule::Plain) {
  return {.key = key, .target = {.u8 = global}, .default_value = double(value), .rule = rule};
}
constexpr Converter_Setting Setting_Integer(const char* key, std::int32_t* global, int value) {
  return {.key = key, .target = {.i32 = global}, .default_value = double(value)};
}
// An integer the importer receives as `unset_value` until an option sets
// *given.
constexpr Converter_Setting Setting_Integer_Until_Given(const char* key, std::int32_t* global, int value,
                                                        const std::int16_t* given, std::int32_t unset_value) {
  return {.key = key, .target = {.i32 = global}, .default_value = double(value), .rule = Setting_Rule::Until_Given,
          .given = given, .unset_value = unset_value};
}
constexpr Converter_Setting Setting_Number(const char* key, float* global, double value) {
  return {.key = key, .target = {.f = global}, .default_value = value};
}
constexpr Converter_Setting Setting_Text(const char* key, char** global, const char* value) {
  return {.key = key, .target = {.text = global}, .default_text = value};
}
constexpr Converter_Setting Setting_State(const char* key, std::int16_t* global, std::span<const char* const> states,
                                          int value) {
  return {.key = key, .target = {.i16 = global}, .states = states, .default_value = double(value)};
}

// Gives every setting of the table its default value.
void Reset_Converter_Settings(std::span<const Converter_Setting> settings);

// Converter option files: two comment lines, "[Preferences]", then one
// "key = value" line per setting. `format` picks the display name, the
// label and the reporter of the file (see import_formats.h).
int Save_Converter_Options_File(Format_Code format, std::string& path, std::span<const Converter_Setting> settings);
// With `longest_line`, a line is cut to that many characters (its line end
// not counted) and the rest of it is dropped.
int Restore_Converter_Options_File(std::string& path, std::span<const Converter_Setting> settings,
                                   std::size_t longest_line = 0);

// What an entry learns from its arrays besides its settings.
struct Converter_Request {
  const char* filename = nullptr;
  bool probe = false;  // "validate_header_2": filename is the path to probe
};

// Reads an entry's arrays into its settings. A name that is no setting is
// reported once with ERR_GEOM_IMPORT_BAD_TOKEN under `caller`; a value
// that its setting cannot hold is reported with ERR_GEOM_IMPORT_BAD_DATA
// and leaves the setting as it was. With `stop_at_probe`, a probe request
// ends the walk: the options after it take no effect.
Converter_Request Read_Converter_Options(const char* const* names, const void* const* values,
                                         std::span<const Converter_Setting> settings, const char* caller,
                                         bool stop_at_probe = false);

// The entries and option-file pairs of the importers. Each importer folder
// (library vx_import_<keyword>) defines its three; the registry binds those
// of the importers present in the build.
#define VX_DECLARE_IMPORTER(SUFFIX)                                                                           \
  void ImportConverter_##SUFFIX(const char* const* names, const void* const* values, std::int32_t* status,  \
                                void* reserved);                                                            \
  int SaveImportConvertOptions_##SUFFIX(std::string& path, void* unused);                                   \
  int RestoreImportConvertOptions_##SUFFIX(std::string& path, void* unused);
VX_DECLARE_IMPORTER(3D_Studio)
VX_DECLARE_IMPORTER(CAD3D)
VX_DECLARE_IMPORTER(DXF)
VX_DECLARE_IMPORTER(IGES)
VX_DECLARE_IMPORTER(Imagine)
VX_DECLARE_IMPORTER(Lightscape)
VX_DECLARE_IMPORTER(Lightwave)
VX_DECLARE_IMPORTER(Wavefront)
VX_DECLARE_IMPORTER(USGS_DEM)
VX_DECLARE_IMPORTER(VistaPro_DEM)
VX_DECLARE_IMPORTER(Haines_NFF)
VX_DECLARE_IMPORTER(SLP)
VX_DECLARE_IMPORTER(STL)
VX_DECLARE_IMPORTER(Caligari)
VX_DECLARE_IMPORTER(Alias)
VX_DECLARE_IMPORTER(Strata)
VX_DECLARE_IMPORTER(QD3D)
VX_DECLARE_IMPORTER(SoftImage)
VX_DECLARE_IMPORTER(OpenFlight)
#undef VX_DECLARE_IMPORTER
