// The Wavefront importer's options: their globals with the defaults set
// once per process, the rows the entry and the option file read them by,
// and the option file's save and restore pair.
#include <array>
#include <cstring>

#include "translator/frontend/import_option_slots.h"
#include "translator/importers/wavefront/wave_import.h"

// Each option is a global that the importer reads directly, and one table ties its key to that
// global and its default. The entry and the option file work through that table, the entry with
// one row fewer. The defaults go in once, behind a flag, and both save and restore make sure of
// that first.
std::int16_t obj_doing_normal_smoothing = 1;
std::int16_t obj_print_statistics = 1;
std::int16_t obj_print_warnings = 0;
// Passed as Lt_ANGLE when normals are computed for a finished mesh that has none.
float obj_smoothing_angle = 45.0f;
std::int16_t obj_compute_averaged_normals = 1;
// When 0, a surface name the scene already has is reused and that surface is changed in place.
std::int16_t obj_make_mat_names_unique = 1;
std::int16_t obj_read_mat_file = 1;
std::int16_t obj_read_mat_txtr_info = 1;
float obj_mat_ambient_scale = 1.0f;
float obj_mat_diffuse_scale = 1.0f;
float obj_mat_specular_scale = 1.0f;
std::int16_t obj_read_nurb_patches = 1;
std::int16_t obj_flip_y_axis_up = 0;
// This default turns to group and object names only when the whole file names no material, not
// face by face.
std::int16_t obj_surface_name_src = WAVE_SURFACE_MATERIAL_ELSE_GROUP;
std::int16_t obj_splitting_method = WAVE_SPLIT_BY_GROUP;
std::int16_t obj_display_yesno_dlg_box = 1;
std::int16_t obj_globals_initialized = 0;
std::int16_t obj_num_nurb_patches_created = 0;
FILE* obj_infile = nullptr;

std::int32_t wave_basis_type = 1;
std::int16_t wave_rational = 0;

namespace {

// Shared by the table row and the filter in entry_settings(), so the two cannot drift apart.
constexpr char kDialogKey[] = "display_yesno_dlg_box";

// The option file's order; the keyword words are the front end's own lists.
constexpr Converter_Setting kFileSettings[] = {
    Setting_Switch("do_normal_smoothing", &obj_doing_normal_smoothing, 1),
    Setting_Switch("print_statistics", &obj_print_statistics, 1),
    Setting_Switch("print_warnings", &obj_print_warnings, 0),
    Setting_Switch("read_nurb_patches", &obj_read_nurb_patches, 1),
    Setting_Switch("flip_y_axis_up", &obj_flip_y_axis_up, 0),
    Setting_Number("smoothing_angle", &obj_smoothing_angle, 45.0),
    Setting_Switch("compute_averaged_normals", &obj_compute_averaged_normals, 1),
    Setting_Switch("make_material_names_unique", &obj_make_mat_names_unique, 1),
    Setting_Switch("read_material_file", &obj_read_mat_file, 1),
    Setting_Switch("read_material_texturemap_info", &obj_read_mat_txtr_info, 1),
    Setting_Number("ambient_scale_factor", &obj_mat_ambient_scale, 1.0),
    Setting_Number("diffuse_scale_factor", &obj_mat_diffuse_scale, 1.0),
    Setting_Switch(kDialogKey, &obj_display_yesno_dlg_box, 1),
    Setting_Number("specular_scale_factor", &obj_mat_specular_scale, 1.0),
    Setting_State("surface_name_source", &obj_surface_name_src, kWavefrontSurfaceSources,
                  WAVE_SURFACE_MATERIAL_ELSE_GROUP),
    Setting_State("splitting_method", &obj_splitting_method, kWavefrontSplitMethods, WAVE_SPLIT_BY_GROUP),
};
constexpr std::size_t kFileCount = std::size(kFileSettings);

// The same rows without the one the entry does not take.
const std::array<Converter_Setting, kFileCount - 1>& entry_settings() {
  // Built on the first call and kept for the process, so the span from WAVE_Entry_Settings() stays
  // valid.
  static const auto rows = [] {
    std::array<Converter_Setting, kFileCount - 1> out{};
    std::size_t n = 0;
    // Exactly one row must match the key: 16 rows leave 15, which is all that out can hold.
    for (const Converter_Setting& s : kFileSettings)
      if (std::strcmp(s.key, kDialogKey) != 0) out[n++] = s;
    return out;
  }();
  return rows;
}

}  // namespace

std::span<const Converter_Setting> WAVE_Option_File_Settings() { return kFileSettings; }
std::span<const Converter_Setting> WAVE_Entry_Settings() { return entry_settings(); }

void wave_init_import_variables() {
  // A later call must change nothing, or it would wipe values set since the first.
  if (obj_globals_initialized) return;
  Reset_Converter_Settings(kFileSettings);
  wave_basis_type = 1;
  wave_rational = 0;
  obj_globals_initialized = 1;
}

int SaveImportConvertOptions_Wavefront(std::string& path, void*) {
  wave_init_import_variables();
  return Save_Converter_Options_File(8, path, kFileSettings);
}

int RestoreImportConvertOptions_Wavefront(std::string& path, void*) {
  // Must come before the restore; a first initialisation after it would put the defaults over the
  // restored values.
  wave_init_import_variables();
  return Restore_Converter_Options_File(path, kFileSettings);
}
