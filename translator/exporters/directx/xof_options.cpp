// The DirectX exporter's options: the table of names and kinds, the
// reading of the framework's two option arrays, and the settings derived
// from them.
#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/lumora.h"
#include "translator/exporters/directx/xof_export.h"
#include "translator/frontend/export_io.h"

// Holds the exporter's single shared state and fills its options from two parallel arrays of names
// and values. Each name is looked up in a table that gives the kind of value and the address to
// store it at. Once all entries are read, dependent options are forced into agreement and the
// frame and object-space settings are computed from them, so those two are valid only after a
// read.
XOF_Export_State xof;

namespace {


// The kind fixes the type the field is written through, so a table row must pair it with a field
// of exactly that type; the void pointer hides a mismatch from the compiler.
enum class Kind { Byte, Short, Int, Real, Text };
struct Option {
  const char* name;
  Kind kind;
  void* field;
};

XOF_Options& o = xof.options;

// Names are compared exactly, case included, so their spelling here is what callers must pass. The
// rows point into the one global options object, which is reset by assignment and therefore keeps
// these addresses valid.
const Option kOptions[] = {
    {"filename", Kind::Text, &o.filename},
    {"binary_output", Kind::Byte, &o.binary_output},
    {"file_version", Kind::Byte, &o.file_version},
    {"triangulate_polygons", Kind::Byte, &o.triangulate_polygons},
    {"reverse_poly_orientation", Kind::Byte, &o.reverse_poly_orientation},
    {"convert_texture_images", Kind::Byte, &o.convert_texture_images},
    {"include_templates", Kind::Byte, &o.include_templates},
    {"output_animation_data", Kind::Byte, &o.output_animation_data},
    {"enable_texture_references", Kind::Byte, &o.enable_texture_references},
    {"texture_x_res", Kind::Short, &o.texture_x_res},
    {"texture_y_yres", Kind::Short, &o.texture_y_yres},
    {"texture_format_type", Kind::Byte, &o.texture_format_type},
    {"world_scale_factor", Kind::Real, &o.world_scale_factor},
    {"alpha_color_delta", Kind::Real, &o.alpha_color_delta},
    {"alpha_color_max", Kind::Real, &o.alpha_color_max},
    {"select_flags", Kind::Int, &o.select_flags},
    {"encapsulate_with_frames", Kind::Byte, &o.encapsulate_with_frames},
    {"output_xform_matrices", Kind::Byte, &o.output_xform_matrices},
    {"flip_all_normals", Kind::Byte, &o.flip_all_normals},
    {"allow_geometry_mods_for_uv", Kind::Byte, &o.allow_geometry_mods_for_uv},
    {"output_single_mesh", Kind::Byte, &o.output_single_mesh},
    {"setdiffuse2white", Kind::Byte, &o.setdiffuse2white},
    {"setspecular2white", Kind::Byte, &o.setspecular2white},
    {"setemissive2black", Kind::Byte, &o.setemissive2black},
    {"set_alphato1", Kind::Byte, &o.set_alphato1},
    {"textured_faces_are_white", Kind::Byte, &o.textured_faces_are_white},
    {"txtr_bitmap_depth", Kind::Byte, &o.txtr_bitmap_depth},
    {"convert_rhcs2lhcs", Kind::Byte, &o.convert_rhcs2lhcs},
    {"time_scale_factor", Kind::Short, &o.time_scale_factor},
    {"output_abs_bitmap_filepaths", Kind::Byte, &o.output_abs_bitmap_filepaths},
    {"invert_texture_v_coords", Kind::Byte, &o.invert_texture_v_coords},
    {"prepend_filenames_with_specific_path_string", Kind::Text, &o.prepend_filenames_with_specific_path_string},
    {"use_forward_slash_paths", Kind::Byte, &o.use_forward_slash_paths},
};

}  // namespace

void LX_XOF_Read_Options(const char** names, void** values) {
  o = {};
  Export_IO_SetupLineEndingType(-1);
  // The list ends at the first null name, and if either array is null only the defaults apply. A
  // name given twice keeps its later value.
  for (int i = 0; names && values && names[i]; ++i) {
    const char* name = names[i];
    void* value = values[i];
    // For the integer kinds the pointer itself is the number and is never dereferenced; a Short of
    // 0xFFFF is stored as -1. Real and Text values point to strings instead.
    const auto word = reinterpret_cast<std::intptr_t>(value);
    if (std::strcmp(name, "line_ending_type") == 0) {
      const std::int16_t code = Export_IO_Line_Ending_Code(value ? static_cast<const char*>(value) : "");
      if (code >= 0) Export_IO_SetupLineEndingType(code);
      continue;
    }
    const Option* option = nullptr;
    for (const Option& candidate : kOptions)
      if (std::strcmp(candidate.name, name) == 0) option = &candidate;
    if (!option) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_EXPORT_BAD_TOKEN", kXofEntry, name);
      continue;
    }
    switch (option->kind) {
      case Kind::Byte:
        *static_cast<std::uint8_t*>(option->field) = static_cast<std::uint8_t>(word & 0xFF);
        break;
      case Kind::Short:
        *static_cast<std::int16_t*>(option->field) = static_cast<std::int16_t>(word & 0xFFFF);
        break;
      case Kind::Int:
        *static_cast<std::int32_t*>(option->field) = static_cast<std::int32_t>(word);
        break;
      case Kind::Real:
        // A null value keeps the default here, whereas a null Text value stores an empty string.
        if (value) *static_cast<float*>(option->field) = static_cast<float>(std::atof(static_cast<const char*>(value)));
        break;
      case Kind::Text:
        *static_cast<std::string*>(option->field) = value ? static_cast<const char*>(value) : "";
        break;
    }
  }
  if (o.time_scale_factor <= 0) o.time_scale_factor = 1;
  // This must come before the animation rule: clearing the animation flag here stops the next
  // block from turning frames and matrices back on.
  if (o.output_single_mesh) {
    o.output_animation_data = 0;
    o.encapsulate_with_frames = 0;
    o.output_xform_matrices = 0;
  }
  if (o.output_animation_data) {
    o.encapsulate_with_frames = 1;
    o.output_xform_matrices = 1;
  }
  // Object space needs both frames and their matrices, so it is off whenever frames are off.
  xof.frames = o.encapsulate_with_frames && !o.output_single_mesh;
  xof.object_space = xof.frames && o.output_xform_matrices;
}
