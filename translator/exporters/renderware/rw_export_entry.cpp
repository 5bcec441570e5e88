// The RenderWare exporter's entry and options: the option table, the
// output file, the model and its outer clump around the walk that writes
// the instance tree as nested clumps.
#include <cstdlib>
#include <cstring>

#include "toolkit/export/exporter_entries.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/renderware/rw_export.h"
#include "translator/frontend/export_io.h"

// Exports one scene as a RenderWare text file. Options arrive as parallel arrays of names and
// values and are stored, through a table of field addresses and flag bits, in the run state that
// the writers share. The entry function resets that state, reads the options, opens the file and
// computes the scale before the walk starts, since the walk's callbacks write through that state.
// Images listed during the walk are made only after the file is closed.
RW_Export_State rw;

namespace {

enum class RW_Kind { Byte, Short, Int, Real, Text, Bit };
struct RW_Option {
  const char* name;
  RW_Kind kind;
  void* field;
  std::int32_t bit;
};

// An alias into rw, not a copy: the table below holds the addresses of these fields, and they stay
// right because a reset assigns into the same object.
RW_Options& ro = rw.options;

// Bit rows have no field and switch one bit of select_flags. The default 5194 has all five bits
// set (4096 + 1024 + 64 + 8 + 2), so enable_normals with 0 leaves 4170. Options apply in the
// caller's order: a select_flags entry overwrites the enable_ switches given before it.
const RW_Option kRwOptions[] = {
    {"filename", RW_Kind::Text, &ro.filename, 0},
    {"binary_output", RW_Kind::Byte, &ro.binary_output, 0},
    {"file_version", RW_Kind::Byte, &ro.file_version, 0},
    {"triangulate_polygons", RW_Kind::Byte, &ro.triangulate_polygons, 0},
    {"reverse_poly_orientation", RW_Kind::Byte, &ro.reverse_poly_orientation, 0},
    {"select_flags", RW_Kind::Int, &ro.select_flags, 0},
    {"output_comments", RW_Kind::Byte, &ro.output_comments, 0},
    {"enable_bitmap_refs", RW_Kind::Bit, nullptr, RW_SELECT_BITMAPS},
    {"enable_texture_coords", RW_Kind::Bit, nullptr, RW_SELECT_TEXTURES},
    {"enable_normals", RW_Kind::Bit, nullptr, RW_SELECT_NORMALS},
    {"enable_polygon_materials", RW_Kind::Bit, nullptr, RW_SELECT_MATERIALS},
    {"enable_mesh_data", RW_Kind::Bit, nullptr, RW_SELECT_MESH},
    {"enable_hierarchy", RW_Kind::Byte, &ro.enable_hierarchy, 0},
    {"scale_option", RW_Kind::Byte, &ro.scale_option, 0},
    {"scale_maximum", RW_Kind::Real, &ro.scale_maximum, 0},
    {"scale_absolute", RW_Kind::Real, &ro.scale_absolute, 0},
    {"use_dos_filenames", RW_Kind::Byte, &ro.use_dos_filenames, 0},
    {"strip_filepaths", RW_Kind::Byte, &ro.strip_filepaths, 0},
    {"geometry_sample", RW_Kind::Byte, &ro.geometry_sample, 0},
    {"light_sample", RW_Kind::Byte, &ro.light_sample, 0},
    {"texture_mode", RW_Kind::Byte, &ro.texture_mode, 0},
    {"doublesided_materials", RW_Kind::Byte, &ro.doublesided_materials, 0},
    {"auto_convert_bitmaps", RW_Kind::Byte, &ro.auto_convert_bitmaps, 0},
    {"confirm_bitmap_overwrites", RW_Kind::Byte, &ro.confirm_bitmap_overwrites, 0},
    {"convert_bitmap_file_xtns", RW_Kind::Byte, &ro.convert_bitmap_file_xtns, 0},
    {"texture_bitmap_depth", RW_Kind::Byte, &ro.texture_bitmap_depth, 0},
    {"texture_x_res", RW_Kind::Short, &ro.texture_x_res, 0},
    {"texture_y_res", RW_Kind::Short, &ro.texture_y_res, 0},
    {"autoconvert_bitmap_format_string", RW_Kind::Text, &ro.autoconvert_bitmap_format_string, 0},
    {"convert_file_extension_string", RW_Kind::Text, &ro.convert_file_extension_string, 0},
};

constexpr char kBitmapNote[] =
    "NOTE: One or more bitmap references have been output to the Renderware file. If the destination viewer "
    "program cannot load in the Renderware file (an error is reported) then either (1) disable the 'output of "
    "texture references', or (2) place the referenced bitmap files in a directory accessible by the viewer "
    "program.\n";

// Leaves options, path and scale alone. Tags restart at 1 and the texture list is emptied, so that
// no numbering carries over from one file to the next.
void reset_run_state() {
  rw.level = 0;
  rw.tag = 1;
  rw.texture_refs_written = false;
  rw.current = nullptr;
  rw.open_clumps.clear();
  LX_RW_Free_Txtr_List();
}

}  // namespace

// Starts from the defaults, so an option left out does not keep its value from an earlier export.
// Names end at a null entry; a null array reads as no options.
void LX_RW_Read_Options(const char** names, void** values) {
  ro = {};
  for (int i = 0; names && values && names[i]; ++i) {
    const char* name = names[i];
    void* value = values[i];
    // Whole-number options travel in the pointer itself; only texts and reals are C strings. A
    // Byte keeps the low eight bits, so 256 arrives as 0.
    const auto word = reinterpret_cast<std::intptr_t>(value);
    // Handled ahead of the table because it sets up the shared output code, not a field of
    // RW_Options. A negative code leaves that setup as it was.
    if (std::strcmp(name, "line_ending_type") == 0) {
      const std::int16_t code = Export_IO_Line_Ending_Code(value ? static_cast<const char*>(value) : "");
      if (code >= 0) Export_IO_SetupLineEndingType(code);
      continue;
    }
    const RW_Option* option = nullptr;
    for (const RW_Option& candidate : kRwOptions)
      if (std::strcmp(candidate.name, name) == 0) option = &candidate;
    if (!option) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_EXPORT_BAD_TOKEN", kRwEntry, name);
      continue;
    }
    switch (option->kind) {
      case RW_Kind::Byte:
        *static_cast<std::uint8_t*>(option->field) = static_cast<std::uint8_t>(word & 0xFF);
        break;
      case RW_Kind::Short:
        *static_cast<std::int16_t*>(option->field) = static_cast<std::int16_t>(word & 0xFFFF);
        break;
      case RW_Kind::Int:
        *static_cast<std::int32_t*>(option->field) = static_cast<std::int32_t>(word);
        break;
      case RW_Kind::Bit:
        if (word != 0) {
          ro.select_flags |= option->bit;
        } else {
          ro.select_flags &= ~option->bit;
        }
        break;
      // A null keeps the default here, while a null Text option becomes empty.
      case RW_Kind::Real:
        if (value) *static_cast<float*>(option->field) = static_cast<float>(std::atof(static_cast<const char*>(value)));
        break;
      case RW_Kind::Text:
        *static_cast<std::string*>(option->field) = value ? static_cast<const char*>(value) : "";
        break;
    }
  }
}

int LX_Export_Renderware_File(const char** names, void** values, Export_Stats* stats) {
  Export_Stats local{};
  if (!stats) stats = &local;
  if (curr_scene->active_camera) setup_eye(LX_Camera_Of(curr_scene->active_camera), LX_PLACE_HIERARCHY, 1, 1, 1);
  reset_run_state();
  LX_RW_Read_Options(names, values);
  if (rw.options.filename.empty()) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kRwEntry, "Renderware", "");
    return 1;
  }
  LX_Walk_State* walk = nullptr;
  const LX_Walk_Finisher finisher{walk};
  if (setup_walk_tree(&walk) != 0) return 1;
  rw.full_path = rw.options.filename;
  Export_IO_File out;
  if (!out.Open(rw.full_path, kRwEntry)) {
    reset_run_state();
    return 1;
  }
  // Points at a local object, so it is cleared again before this function returns.
  rw.out = &out;
  // One scale for the whole export: the scene does not change while it is written.
  rw.scale_factor = LX_RW_Compute_Scale_Matrix(&rw.scale);
  make_identity(&rw.inverse_scale);
  // Only the diagonal is set, which is why the identity comes first. A factor of 4 gives 0.25 on
  // each axis.
  for (int k = 0; k < 3; ++k) rw.inverse_scale.m[k][k] = 1.0f / rw.scale_factor;

  if (!rw.options.binary_output) Export_IO_OutputFileHeader(out, "#", "Renderware ASCII RWX", rw.full_path.c_str());
  out.Put("ModelBegin\n");
  rw.level = 1;
  LX_RW_Line("ClumpBegin\n");
  LX_RW_Line("TransformBegin\n");
  if (rw_comments()) LX_RW_Line("# Initialize the matrix stack\n");
  LdMatrix identity;
  make_identity(&identity);
  LX_RW_Write_Transform(identity);
  LX_RW_Line("JointTransformBegin\n");
  LX_RW_Line("IdentityJoint\n");
  // The walk starts at level 2, one tab deeper than the outer clump's own lines; the decrement
  // after it returns to 1 for the closing statements.
  ++rw.level;

  walk->hierarchy_callback = LX_RW_Hierarchy_Callback;
  walk->client_words[0] = reinterpret_cast<std::intptr_t>(stats);
  curr_scene->curr_surface = LX_Default_Surface();
  num_tesselator_errors = 0;
  walk_tree(walk, 1, curr_scene->world, 0, nullptr, 0, LX_RW_Database_Callback);
  // Read before finish_walk_tree, which takes the walk by its pointer's address.
  const bool stopped = walk->action == LX_WALK_STOP;
  finish_walk_tree(&walk);

  --rw.level;
  LX_RW_Line("JointTransformEnd\n");
  LX_RW_Line("TransformEnd\n");
  LX_RW_Line("ClumpEnd\n");
  out.Put("ModelEnd\n");
  rw.out = nullptr;
  const bool ok = out.Close(!stopped);
  // An image that fails fails the export, and the file, which names it,
  // is then not put in place either (Lx_Export puts a run's files in place
  // only when the whole export succeeded).
  const bool images = !ok || LX_RW_Convert_Bitmaps();
  if (ok && rw.texture_refs_written) more_printf("%s", kBitmapNote);
  // Comes last because making the images needs the texture list and the note needs the written
  // flag.
  reset_run_state();
  return ok && images ? 0 : 1;
}
