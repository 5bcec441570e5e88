// The SLP importer's entry: its options and their defaults, the option
// file pair, the message callback and the import run around the reader.
#include "toolkit/runtime/text_format.h"
#include "translator/importers/slp/slp_import.h"

// Runs an SLP import and keeps its options. The entry sets defaults once, reads the caller's
// options into these globals, answers a probe at once, and otherwise clears the counters and runs
// the reader under the shared import frame with its message callback and cleanup. The option table
// ties the names to the globals and serves the entry, saving and restoring alike.
std::int16_t slp_report_stats;
std::int16_t slp_explode_object;
std::int16_t slp_weld_vertices_enable;
std::int16_t slp_combine_normals;
std::int16_t slp_reverse_poly_orientations;
float slp_weld_vertices_threshold;
std::uint8_t slp_globals_initialized;

SLP_Counters slp_counts;

namespace {

// The entry's option names, which are also the option file's keys.
constexpr Converter_Setting kOptions[] = {
    Setting_Switch("report_statistics", &slp_report_stats, 1),
    Setting_Switch("explode_object", &slp_explode_object, 1),
    Setting_Switch("weld_vertices_enable", &slp_weld_vertices_enable, 1),
    Setting_Switch("combine_normals", &slp_combine_normals, 1),
    Setting_Switch("reverse_poly_orientations", &slp_reverse_poly_orientations, 0),
    Setting_Number("weld_vertices_threshold", &slp_weld_vertices_threshold, 0.0001),
};

constexpr Format_Code kSlpFormat = 17;

void slp_message_callback(LdErrorReport* report) { Import_IO_Standard_Message_Callback(report); }

void print_statistics() {
  Import_IO_printf("\nPro/Engineer SLP import parsing statistics:\n");
  Import_IO_printf("\tObjects             = %ld\n", slp_counts.solids);
  Import_IO_printf("\tPolygons            = %ld\n", slp_counts.polygons);
  Import_IO_printf("\tVertex coordinates  = %ld\n", slp_counts.vertices);
  Import_IO_printf("\tVertex normals      = %ld\n", slp_counts.normals);
  Import_IO_printf("\tMaterials created   = %ld\n", slp_counts.surfaces);
}

// Returns 1 only when the file cannot be opened. The root instance is made after that check, so a
// failed open leaves none behind; a later read error is reported and the result stays 0.
int read_file(const char* path, SLP_Colours& colours) {
  Import_IO_Display_Info_Text("Reading Pro/Engineer SLP Data");
  LX_File_Reader file;
  if (!file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kSlpEntryName, "SLP", path);
    return 1;
  }
  std::string root;
  Import_IO_MakeSaveAndAttachRootInstance(path, &root);
  SLP_Read(file, root, colours);
  if (file.Error()) LX_Read_Failed("SLP", path, file.Error_Number());
  if (slp_report_stats) print_statistics();
  return 0;
}

}  // namespace

std::span<const Converter_Setting> SLP_Option_Settings() { return kOptions; }

// The flag keeps option values from one call to the next; without it each import would put the
// defaults back.
void slp_init_import_variables() {
  if (slp_globals_initialized) return;
  Reset_Converter_Settings(kOptions);
  slp_globals_initialized = 1;
}

void ImportConverter_SLP(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  slp_init_import_variables();
  const Converter_Request request = Read_Converter_Options(names, values, kOptions, kSlpEntryName);
  if (request.probe) {
    // The contents cannot tell: the extension decides.
    if (status) *status = 0;
    return;
  }
  // Cleared only after the probe has returned, so a probe leaves the last run's counts alone. The
  // colour list is new for each run, so no surface of an earlier import is reused.
  slp_counts = {};
  SLP_Colours colours;
  const char* path = request.filename ? request.filename : "";
  const int result = Import_IO_Run_Import(path, slp_message_callback, [&] { return read_file(path, colours); },
                                          [] { Import_IO_Free_Indexedpolygons(); });
  if (status) *status = result;
}

// Defaults come first, so that saving before any import writes them and not zeros.
int SaveImportConvertOptions_SLP(std::string& path, void*) {
  slp_init_import_variables();
  return Save_Converter_Options_File(kSlpFormat, path, kOptions);
}

// Defaults are set before the file is read; otherwise the first import afterwards would overwrite
// the restored values.
int RestoreImportConvertOptions_SLP(std::string& path, void*) {
  slp_init_import_variables();
  return Restore_Converter_Options_File(path, kOptions);
}
