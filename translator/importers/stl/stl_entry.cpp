// The STL importer's entry: its options and their defaults, the option
// file pair, the message callback and the import run around the readers.
#include <cinttypes>

#include "translator/importers/stl/stl_import.h"

// Holds the option globals and runs one import around the readers. The defaults go into the
// globals once per process, then each call of ImportConverter_STL clears the counters, reads the
// caller's options and hands read_file to Import_IO_Run_Import. read_file picks the binary or
// ASCII reader from the first bytes and gives it the root instance. The save and restore functions
// work on the same globals through the option file's keys.
std::int16_t stl_report_stats;
std::int16_t stl_reverse_poly_orientation;
std::int16_t stl_weld_vertices;
std::int16_t stl_smooth_vertices;
std::int16_t stl_flip_axes;
float stl_smoothing_angle;
float stl_weld_vertices_threshold;
std::uint8_t stl_globals_initialized;

STL_Counters stl_counts;

namespace {

// stl_init_import_variables takes its defaults from this table, so a default changed here has to
// be changed in kFileKeys too.
constexpr Converter_Setting kOptions[] = {
    Setting_Switch("report_statistics", &stl_report_stats, 1),
    Setting_Switch("reverse_polygon_orientation", &stl_reverse_poly_orientation, 0),
    Setting_Switch("weld_vertices", &stl_weld_vertices, 1),
    Setting_Switch("compute_normals", &stl_smooth_vertices, 1),
    Setting_Switch("flip_axes", &stl_flip_axes, 1),
    Setting_Number("smoothing_angle", &stl_smoothing_angle, 20.0),
    Setting_Number("weld_vertices_threshold", &stl_weld_vertices_threshold, 0.00015),
};

// The same globals under the option file's keys, in the file's order.
constexpr Converter_Setting kFileKeys[] = {
    Setting_Switch("report_statistics", &stl_report_stats, 1),
    Setting_Switch("reverse_poly_orientations", &stl_reverse_poly_orientation, 0),
    Setting_Switch("weld_vertices", &stl_weld_vertices, 1),
    Setting_Switch("compute_normals", &stl_smooth_vertices, 1),
    Setting_Switch("flip_axes", &stl_flip_axes, 1),
    Setting_Number("smoothing_angle", &stl_smoothing_angle, 20.0),
    Setting_Number("weld_vertices_threshold", &stl_weld_vertices_threshold, 0.00015),
};

constexpr Format_Code kStlFormat = 18;

void stl_message_callback(LdErrorReport* report) { Import_IO_Standard_Message_Callback(report); }

void print_statistics() {
  Import_IO_printf("\nStereoLithography STL import parsing statistics:\n");
  Import_IO_printf("\tObjects             = %ld\n", stl_counts.solids);
  Import_IO_printf("\tPolygons            = %ld\n", stl_counts.facets);
  Import_IO_printf("\tVertex coordinates  = %ld\n", stl_counts.vertices);
}

int read_file(const char* path) {
  LX_File_Reader file;
  if (!file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kStlEntryName, kStlKind, path);
    return 1;
  }
  // The size goes along because a binary solid has an exact one: 12 facets make 84 + 12 * 50 = 684
  // bytes.
  const bool binary = STL_Is_Binary(file.Peek(8192), file.Size());
  Import_IO_Display_Info_Text(binary ? "Reading Binary Stereo Lithography STL Data"
                                     : "Reading ASCII Stereo Lithography STL Data");
  std::string root;
  // The root instance has to exist before reading starts, since the instance of each solid is
  // attached to it.
  Import_IO_MakeSaveAndAttachRootInstance(path, &root);
  if (binary)
    STL_Read_Binary(file, root);
  else
    STL_Read_ASCII(file, root);
  // The readers return nothing, so a read error is picked up here from the file itself.
  if (file.Error()) LX_Read_Failed(kStlKind, path, file.Error_Number());
  if (stl_report_stats) print_statistics();
  return 0;
}

}  // namespace

std::span<const Converter_Setting> STL_Option_Settings() { return kOptions; }
std::span<const Converter_Setting> STL_File_Settings() { return kFileKeys; }

void stl_init_import_variables() {
  // Later calls change nothing, so option values restored from a file are not set back to the
  // defaults by the next import.
  if (stl_globals_initialized) return;
  Reset_Converter_Settings(kOptions);
  stl_globals_initialized = 1;
}

void ImportConverter_STL(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  stl_init_import_variables();
  stl_counts = {};
  const Converter_Request request = Read_Converter_Options(names, values, kOptions, kStlEntryName);
  if (request.probe) {
    // The contents cannot tell: the extension decides.
    if (status) *status = 0;
    return;
  }
  const char* path = request.filename ? request.filename : "";
  // A solid may occupy the shared polygon record while its facets are still being read; the last
  // argument frees the record.
  const int result = Import_IO_Run_Import(path, stl_message_callback, [path] { return read_file(path); },
                                          [] { Import_IO_Free_Indexedpolygons(); });
  if (status) *status = result;
}

// The defaults are set first, so that saving before any import writes them and not zeros.
int SaveImportConvertOptions_STL(std::string& path, void*) {
  stl_init_import_variables();
  return Save_Converter_Options_File(kStlFormat, path, kFileKeys);
}

// The defaults have to be set before the file is read: otherwise the first import would set them
// over the restored values.
int RestoreImportConvertOptions_STL(std::string& path, void*) {
  stl_init_import_variables();
  return Restore_Converter_Options_File(path, kFileKeys);
}
