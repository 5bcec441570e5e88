// Import dispatch: every importer receives "filename" and then its settings
// slot by slot, numbers as "%g" texts, named states as their words.
#include "translator/frontend/import_dispatch.h"

#include <string>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/converter_setting_values.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_option_globals.h"

namespace {

constexpr Format_Code kThreeDStudioExport = 0;

// A relative path joined to the start directory, for importers that do not
// run inside the file's directory.
std::string full_path(const char* path) {
  bool relative = path[0] != '~' && path[0] != '/' && path[0] != '\\';
  if (!relative || !cwd_directory || !*cwd_directory) return path;
  std::string joined;
  Lx_ConcatenatePathAndFilename(1, cwd_directory, path, joined);
  return joined;
}

std::int32_t slot_integer(const Converter_Setting& setting) {
  std::int32_t value = Setting_Integer(setting);
  switch (setting.rule) {
    case Setting_Rule::Verbose:
      return value != 0 && quiet == 0 ? 1 : 0;
    case Setting_Rule::One_Object:
      return out_file_format == kThreeDStudioExport ? 1 : value;
    case Setting_Rule::Always_Zero:
      return 0;
    case Setting_Rule::Until_Given:
      return setting.given && *setting.given ? value : setting.unset_value;
    case Setting_Rule::Plain:
      break;
  }
  return value;
}

bool add_setting(const Converter_Setting& setting, Converter_Options& options) {
  const Option_Target& t = setting.target;
  if (t.text) return options.Add_Text(setting.key, *t.text);
  if (t.f) return options.Add_Owned_Text(setting.key, Setting_Number_Text(setting));
  if (!setting.states.empty()) {
    // Only listed states are ever stored; any other passes a word no
    // importer knows rather than a null text.
    const char* word = Setting_State_Word(setting);
    return options.Add_Text(setting.key, word ? word : "");
  }
  return options.Add_Integer(setting.key, slot_integer(setting));
}

}  // namespace

bool Build_Import_Converter_Options(Format_Code format, const char* path, Converter_Options& options) {
  const Import_Format* row = Find_Import_Format(format);
  if (!row || !path) return false;
  if (row->full_path_filename)
    options.Add_Owned_Text("filename", full_path(path));
  else
    options.Add_Text("filename", path);
  for (const Converter_Setting& setting : row->settings) {
    // Such an importer runs inside its file's directory: a relative path
    // among its texts (Softimage's resource directory) is joined to the
    // start directory as its file name is.
    const char* text = setting.target.text ? *setting.target.text : nullptr;
    if (row->full_path_filename && text && *text) {
      if (!options.Add_Owned_Text(setting.key, full_path(text))) return false;
      continue;
    }
    if (!add_setting(setting, options)) return false;
  }
  return true;
}

int SetupAndCallImportConverter(Format_Code format, const char* path, const Import_Registry& registry) {
  const Import_Converter* converter = registry.find(format);
  const Import_Format* row = Find_Import_Format(format);
  if (row && row->extensions[0])
    check_filename_extension(path, row->extensions[0], row->extensions[1], row->extensions[2]);

  Converter_Options options;
  std::int32_t status = 1;
  if (!converter || !row || !Build_Import_Converter_Options(format, path, options)) {
    // No importer takes this code (a format that is only written, or IGES 4.0).
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CONVERTER_NOT_AVAILABLE", "SetupAndCallImportConverter()",
                    Import_Format_Keyword(format), "importer");
    return 1;
  }
  converter->entry(options.names.data(), options.values.data(), &status, nullptr);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(status & 0xFFFF));
}

void Verify_SoftImage_Directory_Locations() {
  if (geom_soft_resource_dir_path && Lx_File_Exists(geom_soft_resource_dir_path, nullptr)) return;
  const char* location = nullptr;
  Lx_Inquire_Environment("SI_LOCATION", &location);
  if (!location || !*location) return;
  // Joined with '/' only: there is no drive-letter default to fall back on.
  std::string resources;
  Lx_ConcatenatePathAndFilename(1, location, "3d/bin/rsrc", resources);
  if (Lx_File_Exists(resources.c_str(), nullptr)) Set_Front_End_Text(&geom_soft_resource_dir_path, resources.c_str());
}
