// The OpenFlight exporter's entry: its options, the output and export
// directory names, the order of the records in the database, the header
// and colour palette records, the vertex palette around the scene walk and
// the animation frame loop.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "toolkit/animation/scene_eval.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/export/output_file.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_threads.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/openflight/flt_export.h"
#include "translator/frontend/export_io.h"

// Turns the scene into one database file by writing records front to back through a single writer.
// Options are parsed into a global first, and the output names, the run modes and the record
// layouts are derived from them. The header and palettes go out before the scene walk fills the
// vertex palette, and the node tree follows once its entries are linked. Counts and lengths known
// only late are patched into place afterwards, so the header layout and the patch offsets must
// agree. An interrupt or a write failure drops the output, while the texture images are handled
// only after the database has been committed.
FLT_Options flt_out;
FLT_State flt_state;

namespace {

constexpr char kFltEntry[] = "LX_Export_MultiGen_FLT_File()";

// Decides how the untyped option value is read: as an integer carried in the pointer itself, or as
// a C string. Short and Text store through the table's address, while the other kinds have their
// own case that names its target directly.
enum class Kind { Short, Text, Version, Line_Ending, Extension, Anim_Instances };
struct Option {
  const char* name;
  Kind kind;
  void* global;
};

// A Short row must point at an int16_t and a Text row at a std::string, because the void pointer
// is cast by kind alone. The addresses stay valid across exports since resetting flt_out assigns
// to the same object.
const Option kFltOptions[] = {
    {"filename", Kind::Text, &flt_out.filename},
    {"file_format_version", Kind::Version, &flt_out.revision},
    {"line_ending_type", Kind::Line_Ending, nullptr},
    {"enable_mesh_data", Kind::Short, &flt_out.enable_mesh_data},
    {"enable_hierarchy", Kind::Short, &flt_out.enable_hierarchy},
    {"enable_transforms", Kind::Short, &flt_out.enable_transforms},
    {"enable_dof_nodes", Kind::Short, &flt_out.enable_dof_nodes},
    {"enable_cameras", Kind::Short, &flt_out.enable_cameras},
    {"enable_lights", Kind::Short, &flt_out.enable_lights},
    {"enable_polygon_materials", Kind::Short, &flt_out.enable_polygon_materials},
    {"enable_bitmap_references", Kind::Short, &flt_out.enable_bitmap_references},
    {"enable_normals", Kind::Short, &flt_out.enable_normals},
    {"enable_texture_coords", Kind::Short, &flt_out.enable_texture_coords},
    {"enable_vertex_colors", Kind::Short, &flt_out.enable_vertex_colors},
    {"enable_backfaces", Kind::Short, &flt_out.enable_backfaces},
    {"flip_all_normals", Kind::Short, &flt_out.flip_all_normals},
    {"reverse_poly_orientation", Kind::Short, &flt_out.reverse_poly_orientation},
    {"output_y_up", Kind::Short, &flt_out.output_y_up},
    {"triangulate_concave_polygons", Kind::Short, &flt_out.triangulate_concave_polygons},
    {"triangulate_all_polygons", Kind::Short, &flt_out.triangulate_all_polygons},
    {"create_export_directory", Kind::Short, &flt_out.create_export_directory},
    {"use_absolute_file_paths", Kind::Short, &flt_out.use_absolute_file_paths},
    {"optional_bitmap_pathname_prefix", Kind::Text, &flt_out.prefix},
    {"convert_texture_images", Kind::Short, &flt_out.convert_texture_images},
    {"bitmap_file_extention", Kind::Extension, &flt_out.bitmap_extension},
    {"texture_bitmap_depth", Kind::Short, &flt_out.texture_bitmap_depth},
    {"texture_x_res", Kind::Short, &flt_out.texture_x_res},
    {"texture_y_res", Kind::Short, &flt_out.texture_y_res},
    {"confirm_bitmap_overwrites", Kind::Short, &flt_out.confirm_bitmap_overwrites},
    {"decal_textures", Kind::Short, &flt_out.decal_textures},
    {"convert_to_unix_paths", Kind::Short, &flt_out.convert_to_unix_paths},
    {"enable_animation", Kind::Short, &flt_out.enable_animation},
    {"anim_instances", Kind::Anim_Instances, &flt_out.anim_instances},
    {"swing_animation", Kind::Short, &flt_out.swing_animation},
    {"frame_rate", Kind::Short, &flt_out.frame_rate},
};

struct Version {
  const char* text;
  std::int32_t revision;
};
// A version text outside this table leaves the revision as it was, which is 1420 unless an earlier
// duplicate option changed it.
constexpr Version kFltVersions[] = {{"14.2", 1420}, {"15.2", 1520}, {"15.4", 1540}, {"15.5", 1550}};

// Header fields patched with the counters at the end.
constexpr std::uint64_t kHeaderGroups = 52, kHeaderObjects = 56, kHeaderFaces = 58, kHeaderDofs = 124,
                        kHeaderLights = 252;

// Selects the longer header and colour palette layouts, so a revision added to the table gets them
// unless it is 1420.
bool is_15x() { return flt_out.revision != 1420; }

// Field order and widths are fixed by the patch offsets above. The group count, for example, lands
// at 4 + 8 + 4 + 4 + 32 = 52, so inserting or resizing a field means moving every offset behind
// it.
void write_header() {
  // The 16 extra bytes are the two reserved words and two integers written by the last branch;
  // both must change together.
  flt_file.Head(1, is_15x() ? 276 : 260);
  flt_file.Zeros(8);
  flt_file.Int32(flt_out.revision);
  flt_file.Int32(0);
  LX_DateTime now{};
  Lx_Get_Local_DateTime(&now);
  char date[64];
  // The record holds years since 1900 and months from 0.
  const int year = 1900 + now.year;
  // A year field of 124 gives 2024 and prints as "20" followed by 24, while 99 gives 1999 and
  // prints as "19" followed by 99.
  std::snprintf(date, sizeof date, year >= 2000 ? "%02d/%02d/20%02d %02d:%02d:%02d" : "%02d/%02d/19%02d %02d:%02d:%02d",
                now.month + 1, now.day, year % 100, now.hour, now.minute, now.second);
  flt_file.Name(date, 32);
  flt_file.Int16(0);  // groups, patched
  flt_file.Int16(0);
  flt_file.Int16(0);  // objects, patched
  flt_file.Int16(0);  // faces, patched
  flt_file.Int16(1);
  flt_file.Byte(0);
  flt_file.Byte(1);
  flt_file.Int32(flt_out.revision == 1550 ? static_cast<std::int32_t>(0xC0000000u)
                                          : static_cast<std::int32_t>(0x80000000u));
  flt_file.Zeros(24);
  flt_file.Int32(0);
  flt_file.Zeros(28);
  flt_file.Int16(0);  // degree-of-freedom nodes, patched
  flt_file.Int16(1);
  flt_file.Int32(0);
  for (int i = 0; i < 4; ++i) flt_file.Float64(0);
  flt_file.Int16(0);
  flt_file.Int16(0);
  flt_file.Zeros(8);
  for (int i = 0; i < 4; ++i) flt_file.Int16(0);
  flt_file.Zeros(4);
  for (int i = 0; i < 8; ++i) flt_file.Float64(0);
  flt_file.Int16(0);  // light sources, patched
  for (int i = 0; i < 3; ++i) flt_file.Int16(0);
  if (is_15x()) {
    flt_file.Zeros(8);
    flt_file.Int32(0);
    flt_file.Int32(0);
  }
}

// The lengths are the 4-byte head, 128 zero bytes and the entries at 4 bytes each: 4 + 128 + 512 *
// 4 = 2180, or 4 + 128 + 1025 * 4 = 4232.
void write_color_palette() {
  flt_file.Head(32, is_15x() ? 4232 : 2180);
  flt_file.Zeros(128);
  flt_file.Zeros((is_15x() ? 1024 + 1 : 512) * 4);
}

// Must run after the last node is written, when the counters are final, and before the writer is
// ended.
void patch_header_counts() {
  flt_file.Patch16(kHeaderGroups, flt_state.groups);
  flt_file.Patch16(kHeaderObjects, flt_state.objects);
  flt_file.Patch16(kHeaderFaces, flt_state.faces);
  flt_file.Patch16(kHeaderDofs, flt_state.dofs);
  flt_file.Patch16(kHeaderLights, flt_state.lights);
}

// An empty directory stays empty, because adding a slash would turn a relative name into one at
// the file system root.
std::string with_separator(const std::string& directory) {
  if (directory.empty() || directory.back() == '/' || directory.back() == '\\') return directory;
  return directory + "/";
}

// Output name and export directory; false when the output name is empty.
bool output_names(std::string* output) {
  std::string directory;
  Lx_ExtractBaseFilePath(flt_out.filename.c_str(), directory);
  directory = with_separator(directory);
  std::string base;
  LastName(flt_out.filename.c_str(), base, 1);
  flt_state.export_directory = directory;
  *output = flt_out.filename;
  // Without an own directory the file name is used exactly as given; the ".flt" check further down
  // is not applied to it.
  if (!flt_out.create_export_directory || base.empty()) return !output->empty();
  std::string own = directory + base;
  Lx_Convert_Pathname(own);
  std::error_code ec;
  // An existing directory is reused. The error_code overloads keep file system failures from being
  // thrown out of the exporter.
  if (!std::filesystem::is_directory(own, ec)) {
    // Created with the permissions the umask leaves, as any new directory.
    if (!std::filesystem::create_directory(own, ec) || ec) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_DIR_CREATE", kFltEntry, own.c_str());
      // Failing to create the directory is not fatal: the database then goes to the name
      // originally given, and export_directory still holds that name's own directory.
      return !output->empty();
    }
  }
  flt_state.export_directory = with_separator(own);
  std::string joined;
  Lx_ConcatenatePathAndFilename(0, flt_state.export_directory.c_str(), base.c_str(), joined);
  Lx_Check_File_Extension(joined.c_str(), *output, ".flt");
  return true;
}

// Needs export_directory, so it runs after output_names. A relative prefix is anchored there only
// when absolute paths are wanted; an empty one stays empty and means no prefix.
void resolve_prefix() {
  if (flt_out.prefix.empty()) return;
  std::string prefix = flt_out.prefix;
  if (flt_out.use_absolute_file_paths && LX_Check_Filename_Abs_Rel(prefix.c_str()) == 0)
    prefix = flt_state.export_directory + prefix;
  Lx_Convert_Pathname(prefix);
  flt_out.prefix = with_separator(prefix);
}

// Puts the scene's overwrite confirmation back on every way out.
struct FLT_Confirm_Setting {
  std::int16_t saved;
  // Reads flt_out, so it must be constructed after the options have been parsed.
  FLT_Confirm_Setting() : saved(curr_scene->confirm_overwrites) {
    curr_scene->confirm_overwrites = flt_out.confirm_bitmap_overwrites;
  }
  ~FLT_Confirm_Setting() { curr_scene->confirm_overwrites = saved; }
};

// Frees what one export made, on every way out.
struct FLT_Cleanup {
  ~FLT_Cleanup() {
    LX_FLT_Geometry_Reset();
    LX_FLT_Palettes_Reset();
  }
};

// The frame loop: false after an interrupt.
bool write_frames() {
  flt_file.Head(2, 32);
  // The 8-byte field holds at most 7 characters, so the name is cut here and the long identifier
  // record below carries it whole.
  flt_file.Name("Animati", 8);
  flt_file.Int16(0);
  flt_file.Int16(0);
  flt_file.Int32(flt_out.swing_animation ? 0x20000000 : 0x40000000);
  for (int i = 0; i < 3; ++i) flt_file.Int16(0);
  flt_file.Zeros(2);
  flt_file.Int32(0);
  lx_flt_write_long_id("Animation");
  lx_flt_push_level();

  std::int32_t rate = flt_out.frame_rate;
  if (rate <= 0) {
    Lx_Report_Error(LX_WARNING, "ERR_EXPORT_FLT_FRAME_RATE", kFltEntry, static_cast<int>(rate));
    rate = 30;
  }
  // Times are stepped at 4800 units per second: rate 30 gives 160 and rate 24 gives 200. A rate
  // above 4800 divides to 0, and without the minimum of 1 the loop would not advance.
  std::int32_t step = 4800 / rate;
  if (step <= 0) step = 1;
  const std::int64_t start = curr_scene->anim_start, end = curr_scene->anim_end;
  // Used only for progress reporting. The loop includes both ends, so a range of 0 to 480 with
  // step 160 gives 3 here but writes four frames. An end before the start writes none.
  const std::int64_t frames = end >= start ? (end - start) / step : 0;
  Comm_Type* world = curr_scene->world;
  std::int64_t index = 0;
  // The 64-bit counter keeps the last addition from overflowing when the end lies near the 32-bit
  // limit.
  for (std::int64_t t = start; t <= end; t += step, ++index) {
    flt_state.animation_time = static_cast<std::int32_t>(t);
    // Interrupts are polled on every fifth frame here, starting with the first.
    if (index % 5 == 0 && LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(index), static_cast<int>(frames))) {
      flt_state.interrupted = true;
      return false;
    }
    LdMatrix m;
    LX_Anim_EvaluateInstanceCTM(flt_state.animation_time, world, &m);
    lx_flt_write_group(world, &m);
    lx_flt_push_level();
    if (!lx_flt_write_node(lx_flt_hierarchy_root())) return false;
    lx_flt_pop_level();
    // Returning false would make the caller treat this as a stop and discard the file without the
    // write error message.
    if (flt_file.Failed()) return true;  // reported once at the end
  }
  lx_flt_pop_level();
  return true;
}

}  // namespace

void LX_FLT_Read_Options(const char** names, void** values) {
  // Starting from the defaults keeps options of a previous export from leaking into this one.
  flt_out = {};
  Export_IO_SetupLineEndingType(-1);
  for (int i = 0; names && values && names[i]; ++i) {
    const char* name = names[i];
    void* value = values[i];
    // Integer options travel in the pointer value itself, so it is not dereferenced for them. Only
    // the low 16 bits count: 65537 is stored as 1.
    const auto word = reinterpret_cast<std::intptr_t>(value);
    const Option* option = nullptr;
    for (const Option& o : kFltOptions)
      if (std::strcmp(o.name, name) == 0) option = &o;
    if (!option) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_EXPORT_BAD_TOKEN", kFltEntry, name);
      continue;
    }
    const char* text = static_cast<const char*>(value);
    switch (option->kind) {
      case Kind::Short:
        *static_cast<std::int16_t*>(option->global) = static_cast<std::int16_t>(word & 0xFFFF);
        break;
      case Kind::Anim_Instances:
        // Remembered separately because giving the option at all, even as 0, is what lets the
        // frame loop run.
        flt_out.anim_instances_given = true;
        flt_out.anim_instances = static_cast<std::int16_t>(word & 0xFFFF);
        break;
      case Kind::Text:
        *static_cast<std::string*>(option->global) = text ? text : "";
        break;
      case Kind::Extension:
        flt_out.bitmap_extension = text ? text : "";
        // Both "tga" and ".tga" end up as ".tga", and an empty text stays empty.
        if (!flt_out.bitmap_extension.empty() && flt_out.bitmap_extension[0] != '.')
          flt_out.bitmap_extension.insert(0, ".");
        break;
      case Kind::Version:
        for (const Version& v : kFltVersions)
          if (text && std::strcmp(text, v.text) == 0) flt_out.revision = v.revision;
        break;
      case Kind::Line_Ending:
        if (text && std::strcmp(text, "cr") == 0) Export_IO_SetupLineEndingType(0);
        if (text && std::strcmp(text, "lf") == 0) Export_IO_SetupLineEndingType(1);
        if (text && std::strcmp(text, "crlf") == 0) Export_IO_SetupLineEndingType(2);
        break;
    }
  }
  // Done after the loop so that animation overrides these two switches whatever order the options
  // came in.
  if (flt_out.enable_animation) {
    flt_out.enable_transforms = 1;
    flt_out.enable_hierarchy = 1;
  }
}

// Returns 0 on success and 1 on failure or interrupt. A null stats is replaced by a local, which
// lives long enough for the walk callback that receives its address.
int LX_Export_MultiGen_FLT_File(const char** names, void** values, Export_Stats* stats) {
  Export_Stats local{};
  if (!stats) stats = &local;
  if (curr_scene->active_camera) setup_eye(LX_Camera_Of(curr_scene->active_camera), LX_PLACE_HIERARCHY, 1, 1, 1);

  // Also puts the vertex offset back to 8, just past the vertex palette's own record. It must
  // precede the mode flags below, which depend on the parsed options.
  flt_state = {};
  LX_FLT_Read_Options(names, values);
  flt_state.animating = flt_out.enable_animation && flt_out.anim_instances_given;
  flt_state.instance_mode = flt_state.animating && flt_out.enable_hierarchy && flt_out.anim_instances == 1;
  // Declared before the output file and the confirmation guard, so it is destroyed after them, and
  // the palettes remain available to the texture step at the end.
  FLT_Cleanup cleanup;
  LX_FLT_Geometry_Reset();
  LX_FLT_Palettes_Reset();

  std::string output;
  if (!output_names(&output)) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kFltEntry, "", "no file name given");
    return 1;
  }
  resolve_prefix();
  flt_state.output_path = output;

  LX_Output_File out;
  if (!out.Open(output, kFltEntry, std::string(), true)) return 1;  // record lengths are filled in
  FLT_Confirm_Setting confirm;
  flt_file.Begin(out.Stream());

  write_header();
  write_color_palette();
  if (flt_out.enable_polygon_materials) {
    stats->surfaces += LX_FLT_Write_MaterialPaletteData(curr_scene->surfaces);
    if (flt_out.enable_bitmap_references) lx_flt_write_texture_palette(curr_scene->surfaces);
  } else {
    LX_FLT_Write_MaterialPaletteData(nullptr);
  }
  lx_flt_write_light_palette();
  if (flt_out.enable_cameras) lx_flt_write_eyepoint_palette();

  flt_file.Head(67, 8);
  // Marks the length field behind the 4-byte head. The 8 written there is already right for an
  // empty palette, so it stays when mesh data is disabled.
  const std::uint64_t total_at = flt_file.Position();
  flt_file.Int32(8);
  bool stopped = false;
  if (flt_out.enable_mesh_data) {
    LX_Walk_State* walk = nullptr;
    const LX_Walk_Finisher finisher{walk};
    if (setup_walk_tree(&walk) != 0) {
      flt_file.End();
      out.Discard();
      return 1;
    }
    walk->client_words[0] = reinterpret_cast<std::intptr_t>(stats);
    curr_scene->curr_surface = LX_Default_Surface();
    num_tesselator_errors = 0;
    walk_tree(walk, 1, curr_scene->world, 0, nullptr, 0, LX_FLT_Database_Callback1);
    // Read before finish_walk_tree, which ends the walk state.
    stopped = walk->action == LX_WALK_STOP;
    finish_walk_tree(&walk);
    // The total is the palette record's own 8 bytes and every vertex record.
    const std::int64_t total = flt_state.vertex_offset;
    flt_file.Patch32(total_at, total > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(total));
  }

  if (!stopped) {
    LX_FLT_Create_Hierarchy();
    lx_flt_push_level();
    // Each pass opens a level under its group, so g2 is nested in g1 and the scene lies in g2.
    // With the level pushed before the loop that makes three, matched by the three pops at the
    // end.
    for (int i = 1; i <= 2; ++i) {
      const char name[3] = {'g', static_cast<char>('0' + i), 0};
      flt_file.Head(2, 32);
      flt_file.Name(name, 8);
      flt_file.Zeros(20);
      ++flt_state.groups;
      lx_flt_push_level();
    }
    if (flt_out.enable_lights) lx_flt_write_light_sources();
    if (flt_state.animating) {
      stopped = !write_frames();
    } else {
      // The world itself gets no group here; its children are written directly under g2, unlike in
      // the frame loop.
      for (FLT_Hierarchy_Entry* child : lx_flt_hierarchy_root()->children)
        if (!lx_flt_write_node(child)) {
          stopped = true;
          break;
        }
    }
  }
  // A stopped export is discarded below, so its open levels and header counts need no completion.
  if (!stopped) {
    for (int i = 0; i < 3; ++i) lx_flt_pop_level();
    patch_header_counts();
  }
  // Write failures are sticky in the writer, so this one result covers every record and patch
  // since Begin.
  const bool flushed = flt_file.Flush();
  flt_file.End();

  if (stopped) {
    // A stop without the interrupted flag means the failure has already been reported, so the file
    // is dropped without another message.
    if (flt_state.interrupted)
      out.Interrupted();
    else
      out.Discard();
    return 1;
  }
  if (!flushed) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", kFltEntry, output.c_str(),
                    std::strerror(errno ? errno : EIO));
    out.Discard();
    return 1;
  }
  if (!out.Commit()) return 1;
  // An image or its attributes that fail fail the export, and the
  // database, which names them, is then not put in place either (Lx_Export
  // puts a run's files in place only when the whole export succeeded).
  bool textures = true;
  if (flt_out.enable_polygon_materials && flt_out.enable_bitmap_references && flt_out.convert_texture_images) {
    textures = lx_flt_convert_textures();
    // Called even when a conversion failed, so one bad image does not keep the attribute files
    // from being tried.
    if (!LX_FLT_Write_TextureAttrFiles()) textures = false;
  }
  return textures ? 0 : 1;
}
