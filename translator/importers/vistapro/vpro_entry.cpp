// The VistaPro DEM importer's entry: its options and their defaults, the
// probe by the signature, and the option file pair.
#include <cstdio>
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "translator/importers/vistapro/vpro_import.h"

// Holds the importer's options as process-wide variables and offers the calls that probe, convert,
// save and restore. The table kOptions ties each variable to its name and default, and the same
// table serves the option reader and the option file. Each of the calls that use the table first
// makes sure the defaults are in place; the reader then takes its settings from these variables.
std::uint8_t vpro_print_statistics;
std::uint8_t vpro_default_camera;
std::int32_t vpro_skip_factor;
std::int32_t vpro_grid_size;
float vpro_y_scaling_factor;
std::uint8_t vpro_add_2d_txtr_coords;
std::uint8_t vpro_add_default_3d_texture;
std::uint8_t vpro_output_one_object_only;
std::uint8_t vpro_add_default_2d_texture;
float vpro_2d_texture_u_repeat;
float vpro_2d_texture_v_repeat;
std::uint8_t vpro_triangulate_data;

namespace {

// Guards the one-time reset, so later calls keep the values already set.
std::uint8_t globals_initialized;

// The entry's option names, which are also the option file's keys.
constexpr Converter_Setting kOptions[] = {
    Setting_Byte("print_statistics", &vpro_print_statistics, 1),
    Setting_Byte("add_default_camera", &vpro_default_camera, 1),
    Setting_Integer("skip_factor", &vpro_skip_factor, 2),
    Setting_Integer("sub_grid_size", &vpro_grid_size, 30),
    Setting_Number("height_scaling_factor", &vpro_y_scaling_factor, 1.0),
    Setting_Byte("add_2d_txtr_coords", &vpro_add_2d_txtr_coords, 1),
    Setting_Byte("add_default_3d_texture", &vpro_add_default_3d_texture, 0),
    Setting_Byte("create_one_object", &vpro_output_one_object_only, 0),
    Setting_Byte("add_default_2d_texture", &vpro_add_default_2d_texture, 1),
    Setting_Number("texture_2d_u_repeat", &vpro_2d_texture_u_repeat, 5.0),
    Setting_Number("texture_2d_v_repeat", &vpro_2d_texture_v_repeat, 5.0),
    Setting_Byte("triangulate_data", &vpro_triangulate_data, 0),
};

constexpr Format_Code kVproFormat = 15;

}  // namespace

void vpro_init_import_variables() {
  if (globals_initialized) return;
  Reset_Converter_Settings(kOptions);
  globals_initialized = 1;
}

int vpro_auto_detect_filetype(const char* path) {
  FILE* file = LX_Stream_Or_Shortage(std::fopen(path, "rb"));
  if (!file) return -1;
  char block[32] = {};
  const std::size_t got = std::fread(block, 1, sizeof block, file);
  std::fclose(file);
  // Leaves out the terminating zero, so 14 bytes are compared. The reader also demands the zero,
  // so a file can pass the probe and still be refused there.
  const std::size_t compared = sizeof kVproSignature - 1;
  return got >= compared && std::memcmp(block, kVproSignature, compared) == 0 ? 1 : -2;
}

void ImportConverter_VistaPro_DEM(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  vpro_init_import_variables();
  const Converter_Request request = Read_Converter_Options(names, values, kOptions, kVproEntryName);
  if (request.probe) {
    // A probe answers 1, -1 or -2 through status and converts nothing.
    const int answer = vpro_auto_detect_filetype(request.filename ? request.filename : "");
    if (status) *status = answer;
    return;
  }
  const int converted = ConvertVistaproFile(request.filename ? request.filename : "");
  // Here 0 is success and 1 is failure, whereas 1 from a probe means a match.
  if (status) *status = converted ? 0 : 1;
}

int SaveImportConvertOptions_VistaPro_DEM(std::string& path, void*) {
  // Without this, saving before the first import would write zeros in place of the defaults.
  vpro_init_import_variables();
  return Save_Converter_Options_File(kVproFormat, path, kOptions);
}

int RestoreImportConvertOptions_VistaPro_DEM(std::string& path, void*) {
  // Must come before the restore: otherwise the first import afterwards would reset the restored
  // values to the defaults.
  vpro_init_import_variables();
  return Restore_Converter_Options_File(path, kOptions);
}
