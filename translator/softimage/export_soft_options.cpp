// The Softimage exporter's options: the table of names and kinds, the
// reading of the framework's two option arrays, and the output version.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbdk/dk_settings.h"
#include "toolkit/runtime/lumora.h"
#include "translator/softimage/export_soft.h"

// Holds the export state that the exporter's files share, and fills an options record from two
// parallel arrays of names and values. A table ties each option name to a kind and to the address
// of a field in that record; the reader looks a name up there and lets the kind decide how the
// untyped value is decoded. A separate lookup turns a version number into its position among the
// kit's versions.
SI_Export_State si;

namespace {

// The kind must match the type of the field, which the void pointer no longer shows: Switch writes
// a std::uint8_t, Count a std::int16_t, Real a float and Text a std::string.
enum class Kind { Switch, Count, Real, Text };
struct Option {
  const char* name;
  Kind kind;
  void* field;
};

// The field's own name becomes the option's name, so renaming a field also changes the name
// callers must pass. It needs the record in scope as o.
#define SI_OPTION(NAME, KIND) {#NAME, Kind::KIND, &o.NAME}

// The rows over the fields of one options record.
std::vector<Option> option_rows(SI_Export_Options& o) {
  // Rows written out in full allow the two names to differ, as "curr_database_name" does for
  // database_name.
  return {
    SI_OPTION(enable_mesh_data, Switch),
    SI_OPTION(enable_hierarchy, Switch),
    SI_OPTION(enable_cameras, Switch),
    SI_OPTION(enable_texture_coords, Switch),
    SI_OPTION(enable_lights, Switch),
    SI_OPTION(enable_bitmap_references, Switch),
    SI_OPTION(enable_polygon_materials, Switch),
    SI_OPTION(reverse_poly_orientation, Switch),
    SI_OPTION(output_single_object_file, Switch),
    SI_OPTION(create_export_directory, Switch),
    SI_OPTION(output_scene_file, Switch),
    SI_OPTION(triangulate_concave_polygons, Switch),
    SI_OPTION(triangulate_all_polygons, Switch),
    SI_OPTION(use_absolute_file_paths, Switch),
    SI_OPTION(texture_x_res, Count),
    SI_OPTION(texture_y_yres, Count),
    SI_OPTION(convert_texture_images, Switch),
    SI_OPTION(file_format_version, Real),
    {"si_resource_directory", Kind::Text, &o.si_resource_directory},
    {"DatabaseDir.rsrc_directory", Kind::Text, &o.rsrc_directory},
    {"curr_database_name", Kind::Text, &o.database_name},
    {"curr_database_explicit_directory", Kind::Text, &o.database_directory},
    SI_OPTION(output_animation_data, Switch),
    SI_OPTION(confirm_bitmap_overwrites, Switch),
    SI_OPTION(enable_normals, Switch),
    SI_OPTION(enable_alphachannel_effect_sources, Switch),
    SI_OPTION(enable_alphachannel_blending_masks, Switch),
    SI_OPTION(output_nurbs_as_polygons, Switch),
    SI_OPTION(output_nurb_trim_curves, Switch),
    SI_OPTION(output_patches_as_polygons, Switch),
    SI_OPTION(flip_all_normals, Switch),
    SI_OPTION(flip_normals_of_polygonalized_nurbs, Switch),
    SI_OPTION(flip_normals_of_polygonalized_patches, Switch),
    SI_OPTION(lock_ambient2diffuse_texture, Switch),
    SI_OPTION(time_scale_factor, Count),
    SI_OPTION(optional_bitmap_pathname_prefix, Text),
    SI_OPTION(phong_multiplier, Real),
    SI_OPTION(bump_map_intensity_multiplier, Real),
    SI_OPTION(reflectmap_texture_intensity_multiplier, Real),
    SI_OPTION(ambient_texture_intensity_multiplier, Real),
    SI_OPTION(diffuse_texture_intensity_multiplier, Real),
    SI_OPTION(specular_texture_intensity_multiplier, Real),
    SI_OPTION(reflect_texture_intensity_multiplier, Real),
    SI_OPTION(transparency_texture_intensity_multiplier, Real),
    SI_OPTION(assumed_scene_ambient_intensity, Real),
    SI_OPTION(surface_step_u, Count),
    SI_OPTION(surface_step_v, Count),
    SI_OPTION(trim_curve_step, Count),
    SI_OPTION(convert_to_unix_paths, Switch),
  };
}

#undef SI_OPTION

}  // namespace

void lx_si_read_options(SI_Export_Options& options, const char** names, void** values) {
  // Starts from the defaults, so nothing from an earlier reading survives. The rows made next
  // point into this same record.
  options = {};
  const std::vector<Option> rows = option_rows(options);
  // A null name ends the list; a null value does not, and each kind handles it below.
  for (int i = 0; names && values && names[i]; ++i) {
    const char* name = names[i];
    void* value = values[i];
    if (std::strcmp(name, "filename") == 0) {
      options.filename = value ? static_cast<const char*>(value) : "";
      continue;
    }
    const Option* option = nullptr;
    for (const Option& row : rows)
      if (std::strcmp(row.name, name) == 0) option = &row;
    if (!option) {
      // An unknown name is reported and passed over, and the options after it are still read.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_EXPORT_BAD_TOKEN", kSoftExportEntry, name);
      continue;
    }
    // For Switch and Count the pointer's own bits are the number and are never followed; only the
    // low 8 or 16 bits are kept.
    const auto word = reinterpret_cast<std::intptr_t>(value);
    void* field = option->field;
    switch (option->kind) {
      case Kind::Switch:
        *static_cast<std::uint8_t*>(field) = static_cast<std::uint8_t>(word & 0xFF);
        break;
      case Kind::Count:
        *static_cast<std::int16_t*>(field) = static_cast<std::int16_t>(word & 0xFFFF);
        break;
      case Kind::Real:
        // Real values come as text. A null keeps the default, while text that is no number reads
        // as 0.
        if (value) *static_cast<float*>(field) = static_cast<float>(std::atof(static_cast<const char*>(value)));
        break;
      case Kind::Text:
        *static_cast<std::string*>(field) = value ? static_cast<const char*>(value) : "";
        break;
    }
  }
  // Runs after the loop so that it covers defaults and given values alike: a step of 0 or -5
  // becomes 3.
  for (std::int16_t* step : {&options.surface_step_u, &options.surface_step_v, &options.trim_curve_step})
    if (*step <= 0) *step = 3;
}

int lx_si_version_index(float version) {
  // The kit's versions as written (3.5 is not 3.5001).
  static constexpr double kVersions[DK_VERSION_COUNT] = {2.6, 2.62, 2.65, 2.66, 3.0, 3.4909, 3.5001, 3.7};
  // The tolerance is needed because a float such as 2.6f, widened to double, differs slightly from
  // 2.6.
  for (int i = 0; i < DK_VERSION_COUNT; ++i)
    if (std::fabs(kVersions[i] - static_cast<double>(version)) < 1e-4) return i;
  // A version that matches no entry, such as 3.2, falls back to index 4, which is 3.0.
  return 4;
}
