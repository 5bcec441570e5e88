// The CAD-3D importer's entry: its options and their defaults, the probe,
// the option file pair, the message callback and the import run.
#include "translator/importers/cad3d/cad3d_import.h"

// Runs the CAD-3D import and keeps its options. The import, save and restore entries share the
// option globals below, and each calls the initialiser first, so the defaults stand before an
// option list or option file is applied. The import entry turns the caller's list into a request,
// then either probes the file or hands the reader to the common import runner with a message
// callback and a cleanup step.
std::int16_t cad3d_verbose;
std::int16_t cad3d_calcnormals;
float cad3d_smoothing_angle;
std::int16_t cad3d_list_objects;
std::uint8_t cad3d_globals_initialized;

namespace {

// The entry's option names.
constexpr Converter_Setting kOptions[] = {
    Setting_Switch("verbose", &cad3d_verbose, 0),
    Setting_Switch("calcnormals", &cad3d_calcnormals, 1),
    Setting_Number("smoothing_angle", &cad3d_smoothing_angle, 45.0),
    Setting_Switch("list_objects", &cad3d_list_objects, 0),
};

// The same globals under the option file's keys, in the file's order.
constexpr Converter_Setting kFileKeys[] = {
    Setting_Switch("calc_normals", &cad3d_calcnormals, 1),
    Setting_Switch("verbose", &cad3d_verbose, 0),
    Setting_Number("smoothing_angle", &cad3d_smoothing_angle, 45.0),
    Setting_Switch("list_objects", &cad3d_list_objects, 0),
};

constexpr Format_Code kCad3dFormat = 1;

void cad3d_message_callback(LdErrorReport* report) { Import_IO_Standard_Message_Callback(report); }

int read_file(const char* path) {
  Import_IO_Display_Info_Text("Reading CAD-3D Data");
  LX_File_Reader file;
  if (!file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kCad3dEntryName, "CAD 3D", path);
    return 1;
  }
  return CAD3D_Read_File(file, path);
}

}  // namespace

std::span<const Converter_Setting> CAD3D_Option_Settings() { return kOptions; }

void cad3d_init_import_variables() {
  // Without this guard a later call would put the defaults back over values the globals already
  // hold.
  if (cad3d_globals_initialized) return;
  Reset_Converter_Settings(kOptions);
  cad3d_globals_initialized = 1;
}

int cad3d_auto_detect_filetype(const char* path) {
  LX_File_Reader file;
  if (!file.Open(path)) return -1;
  LX_Byte_Cursor head;
  // A file shorter than two bytes opens but fails here, so it counts as the wrong format (-2), not
  // as unopenable (-1).
  if (!file.Read(2, &head)) return -2;
  return static_cast<std::int16_t>(head.U16_BE()) == kCad3dMagic ? 1 : -2;
}

void ImportConverter_CAD3D(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  cad3d_init_import_variables();
  const Converter_Request request = Read_Converter_Options(names, values, kOptions, kCad3dEntryName);
  if (request.probe) {
    if (status) *status = cad3d_auto_detect_filetype(request.filename ? request.filename : "");
    return;
  }
  const char* path = request.filename ? request.filename : "";
  // The cleanup matters when a read is aborted partway: read_object frees its polygon record only
  // on reaching its own end.
  const int result = Import_IO_Run_Import(path, cad3d_message_callback, [path] { return read_file(path); },
                                          [] { Import_IO_Free_Indexedpolygons(); });
  if (status) *status = result;
}

int SaveImportConvertOptions_CAD3D(std::string& path, void*) {
  // The globals start at zero, so saving before any import would otherwise write a smoothing angle
  // of 0 instead of 45.
  cad3d_init_import_variables();
  return Save_Converter_Options_File(kCad3dFormat, path, kFileKeys);
}

int RestoreImportConvertOptions_CAD3D(std::string& path, void*) {
  // This must come before the restore: with the flag still 0, the next import would reset the
  // restored values to the defaults.
  cad3d_init_import_variables();
  return Restore_Converter_Options_File(path, kFileKeys);
}
