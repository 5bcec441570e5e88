// The NFF importer's entry: its option and default, the option file pair,
// the probe (which cannot tell) and the import run around the reader.
#include "translator/importers/nff/nff_import.h"

std::int16_t nff_report_stats;

namespace {

std::uint8_t globals_initialized;

// The entry's option names, which are also the option file's keys.
constexpr Converter_Setting kOptions[] = {
    Setting_Switch("report_statistics", &nff_report_stats, 1),
};

constexpr Format_Code kNffFormat = 16;

void nff_message_callback(LdErrorReport* report) { Import_IO_Standard_Message_Callback(report); }

int read_file(const char* path) {
  Import_IO_Display_Info_Text("Reading Haines NFF Data");
  LX_File_Reader file;
  if (!file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kNffEntryName, "NFF", path);
    return 1;
  }
  std::string root;
  Import_IO_MakeSaveAndAttachRootInstance(path, &root);
  NFF_Polygons polygons;
  NFF_Counters counters;
  Import_Missing_Calls missing;
  NFF_Read(file, root.c_str(), polygons, counters, missing);
  if (file.Error()) LX_Read_Failed("NFF", path, file.Error_Number());
  file.Close();
  NFF_Send_Polygons(polygons);
  return 0;
}

}  // namespace

void nff_init_import_variables() {
  if (globals_initialized) return;
  Reset_Converter_Settings(kOptions);
  globals_initialized = 1;
}

void ImportConverter_Haines_NFF(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  nff_init_import_variables();
  const Converter_Request request = Read_Converter_Options(names, values, kOptions, kNffEntryName);
  if (request.probe) {
    // The contents cannot tell: the extension decides.
    if (status) *status = 0;
    return;
  }
  const char* path = request.filename ? request.filename : "";
  const int result = Import_IO_Run_Import(path, nff_message_callback, [path] { return read_file(path); });
  if (status) *status = result;
}

int SaveImportConvertOptions_Haines_NFF(std::string& path, void*) {
  nff_init_import_variables();
  return Save_Converter_Options_File(kNffFormat, path, kOptions);
}

int RestoreImportConvertOptions_Haines_NFF(std::string& path, void*) {
  nff_init_import_variables();
  return Restore_Converter_Options_File(path, kOptions);
}
