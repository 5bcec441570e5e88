// The Cinema 4D exporter's entry: its options, the export directory and
// file name, the order of the file's sections, the render and document
// settings chunks, and the big-endian writer. The file is built in memory
// and put in place whole (LX_Output_File) only when everything succeeded.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "toolkit/animation/anim_statistics.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/export/output_file.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/cinema4d/c4d_export.h"
#include "translator/frontend/export_names.h"

// One export runs through the shared state c4d: it is reset, the options are read into it, and the
// section writers and the scene walk append to c4d.out. Materials come before the walked objects,
// and environment, camera, lights and settings after them. An interrupt or failure sets
// c4d.stopped, which skips the sections still to come and keeps the bytes from reaching the disk.
// The images listed in c4d.textures are converted last, once the scene file is in place.
C4D_Export_State c4d;

namespace {

// Says how read_options takes a value: Flag, Byte and Short sit in the pointer word itself, while
// Text and Real point to characters.
enum class Kind { Flag, Byte, Short, Text, Real, Ignored };
// The field is written through a cast chosen by kind, so its real type must match: bool for Flag,
// uint8_t for Byte, int16_t for Short, std::string for Text, float for Real.
struct Option {
  const char* name;
  Kind kind;
  void* field;
};

// The option table keeps addresses inside this object, so options are reset by assigning to it and
// never by replacing it.
C4D_Options& o = c4d.options;

// Ignored entries have no field; their names are accepted and their values dropped.
const Option kOptions[] = {
    {"filename", Kind::Text, &o.filename},
    {"enable_mesh_data", Kind::Flag, &o.enable_mesh_data},
    {"enable_hierarchy", Kind::Flag, &o.enable_hierarchy},
    {"enable_cameras", Kind::Flag, &o.enable_cameras},
    {"enable_texture_coords", Kind::Ignored, nullptr},
    {"enable_lights", Kind::Flag, &o.enable_lights},
    {"enable_bitmap_references", Kind::Ignored, nullptr},
    {"enable_polygon_materials", Kind::Flag, &o.enable_polygon_materials},
    {"enable_UV_data", Kind::Flag, &o.enable_UV_data},
    {"enable_background_fog", Kind::Flag, &o.enable_background_fog},
    {"create_export_directory", Kind::Flag, &o.create_export_directory},
    {"confirm_file_overwrites", Kind::Flag, &o.confirm_file_overwrites},
    {"use_absolute_file_paths", Kind::Ignored, nullptr},
    {"enable_animation", Kind::Flag, &o.enable_animation},
    {"auto_convert_bitmaps", Kind::Flag, &o.auto_convert_bitmaps},
    {"convert_bitmap_file_xtns", Kind::Flag, &o.convert_bitmap_file_xtns},
    {"confirm_bitmap_overwrites", Kind::Flag, &o.confirm_bitmap_overwrites},
    {"convert_file_extension_string", Kind::Text, &o.convert_file_extension_string},
    {"autoconvert_bitmap_format_string", Kind::Text, &o.autoconvert_bitmap_format_string},
    {"texture_bitmap_depth", Kind::Byte, &o.texture_bitmap_depth},
    {"strip_filepaths", Kind::Flag, &o.strip_filepaths},
    {"texture_x_res", Kind::Short, &o.texture_x_res},
    {"texture_y_yres", Kind::Short, &o.texture_y_res},
    {"c4d_version", Kind::Short, &o.c4d_version},
    {"convert_to_unix_paths", Kind::Flag, &o.convert_to_unix_paths},
    {"save_to_directory_type", Kind::Byte, &o.save_to_directory_type},
    {"save_to_directory_specific_string", Kind::Text, &o.save_to_directory_specific_string},
    {"prepend_filenames_with_specific_path_string", Kind::Text, &o.prepend_filenames_with_specific_path_string},
    {"luminous_override_enable", Kind::Flag, &o.luminous_override_enable},
    {"diffuse_override_enable", Kind::Flag, &o.diffuse_override_enable},
    {"specular_override_enable", Kind::Flag, &o.specular_override_enable},
    {"reflection_override_enable", Kind::Flag, &o.reflection_override_enable},
    {"smoothing_angle", Kind::Real, &o.smoothing_angle},
    {"luminous_coeff_override_val", Kind::Real, &o.luminous_coeff_override_val},
    {"diffuse_coeff_override_val", Kind::Real, &o.diffuse_coeff_override_val},
    {"specular_coeff_override_val", Kind::Real, &o.specular_coeff_override_val},
    {"reflection_coeff_override_val", Kind::Real, &o.reflection_coeff_override_val},
};

// The names end at a null pointer, and values must be at least as long. Options not named keep the
// defaults set here, and a name given twice takes its later value.
void read_options(const char** names, void** values) {
  o = {};
  for (int i = 0; names && values && names[i]; ++i) {
    const Option* option = nullptr;
    for (const Option& candidate : kOptions)
      if (std::strcmp(candidate.name, names[i]) == 0) {
        option = &candidate;
        break;
      }
    if (!option) continue;  // unknown names are ignored without a message
    // The pointer's own bits are the value for the small kinds. A Flag looks at the low byte
    // alone, so 256 reads as false.
    const auto word = reinterpret_cast<std::intptr_t>(values[i]);
    switch (option->kind) {
      case Kind::Flag:
        *static_cast<bool*>(option->field) = (word & 0xFF) != 0;
        break;
      case Kind::Byte:
        *static_cast<std::uint8_t*>(option->field) = static_cast<std::uint8_t>(word & 0xFF);
        break;
      case Kind::Short:
        *static_cast<std::int16_t*>(option->field) = static_cast<std::int16_t>(word & 0xFFFF);
        break;
      case Kind::Text:
        *static_cast<std::string*>(option->field) = values[i] ? static_cast<const char*>(values[i]) : "";
        break;
      case Kind::Real:
        // A null leaves the default standing, whereas a null Text empties the string. Text that is
        // no number reads as 0.
        if (values[i]) *static_cast<float*>(option->field) = static_cast<float>(std::atof(static_cast<const char*>(values[i])));
        break;
      case Kind::Ignored:
        break;
    }
  }
  // Written as a negated comparison so that NaN also falls to 1 degree, as zero and negatives do.
  if (!(o.smoothing_angle >= 1e-5f)) o.smoothing_angle = 1.0f;
  if (o.smoothing_angle > 179.9f) o.smoothing_angle = 179.9f;
}

// The key statistics in whole seconds; a scene without keys gives 0 for
// both rather than its sentinel times.
void key_seconds(float* start, float* end) {
  // Times are in ticks, 4800 to the second, and the division drops the remainder: 7200 ticks give
  // 1 second.
  const LX_AnimStatistics& s = c4d.animation;
  if (s.total <= 0 || s.earliest > s.latest) {
    *start = *end = 0.0f;
    return;
  }
  *start = static_cast<float>(s.earliest / 4800);
  *end = static_cast<float>(s.latest / 4800);
}

// Seconds as a numerator over the 100 written after it: 2 seconds become 200. Going through a
// signed integer keeps a negative time defined, stored as its two's complement.
std::uint32_t hundredths(float seconds) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(seconds * 100.0f)); }

// Zero and negative sizes take the fallback.
std::uint32_t resolution(std::int16_t given, std::uint32_t fallback) {
  return given > 0 ? static_cast<std::uint32_t>(given) : fallback;
}

void write_render_settings() {
  C4D_Writer& w = c4d.out;
  float start = 0, end = 0;
  key_seconds(&start, &end);
  w.u32(4000);
  // The size is a fixed count of the bytes written below it, so adding, dropping or resizing a
  // field means changing 163 as well.
  w.u32(163);
  w.u32(3);
  w.u32(resolution(curr_scene->resolution_x, 640));
  w.u32(resolution(curr_scene->resolution_y, 480));
  for (std::uint32_t v : {1u, 1u, 6u, 2u, 2u, 2u, 0u, 6u, 0u, 0u, 0u}) w.u32(v);
  w.u32(static_cast<std::uint32_t>(lx_c4d_frame_rate()));
  w.u16(0);
  w.u16(0);
  w.u32(0);
  w.u32(3);
  for (int i = 0; i < 5; ++i) w.u32(0);
  w.u8(0);
  w.u8(255);
  w.u32(0);
  w.f32(1.0f);
  for (int i = 0; i < 5; ++i) w.u8(255);
  for (int i = 0; i < 4; ++i) w.u8(0);
  for (float v : {4.0f, 3.0f, 1.0f, 1.0f, 1.0f, 0.15f}) w.f32(v);
  w.u32(hundredths(start));
  w.u32(100);
  w.u32(hundredths(end));
  w.u32(100);
  w.u32(0);
  w.u32(24);
  w.u32(3);
}

void write_document_settings() {
  C4D_Writer& w = c4d.out;
  float start = 0, end = 0;
  key_seconds(&start, &end);
  w.u32(2000);
  // Fixed like the size of the render settings: the fields below add up to 132 bytes.
  w.u32(132);
  w.f3(600.0f, 400.0f, -600.0f);
  w.f3(1.0f, 1.0f, 1.0f);
  w.f3(0.7853982f, -0.43633232f, 0.0f);
  w.f32(50.0f);
  w.u32(0);
  w.u32(0);
  w.u32(3);
  w.f32(1.0f);
  w.f3(0, 0, 0);
  w.u32(5);
  for (std::uint32_t b : {0u, 0u, 0u, 0u, 0u, 255u, 255u, 0u, 0u, 0u, 255u, 0u}) w.u8(b);
  w.u32(static_cast<std::uint32_t>(lx_c4d_frame_rate()));
  // The length of the key range, where the render settings write its two ends.
  w.u32(hundredths(end - start));
  w.u32(100);
  for (int i = 0; i < 4; ++i) w.u32(0);
  for (int i = 0; i < 20; ++i) w.u8(0);
}

// The output's directory (a new folder named after its base name when
// asked) and the file name inside it.
std::string output_path() {
  // Besides building the path this may create a folder, and it records directory and file in c4d.
  // A base name "room" under "out" gives out/room/room.c4d with a folder asked for, and
  // out/room.c4d without.
  std::string directory;
  Lx_ExtractBaseFilePath(o.filename.c_str(), directory);
  if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
  std::string base;
  Lx_ExtractBaseFileName(o.filename.c_str(), base, 1);
  if (o.create_export_directory) {
    std::string folder;
    Lx_ConcatenatePathAndFilename(1, directory.c_str(), base.c_str(), folder);
    int exists = 0;
    Lx_File_Exists(folder.c_str(), &exists);
    // A folder already there is used again. If it can't be made, the error is reported and the
    // export goes on in the parent directory.
    if (!exists && ::mkdir(folder.c_str(), 0777) != 0) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_DIR_CREATE", kC4dEntry, folder.c_str());
    } else {
      directory = folder;
    }
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  }
  c4d.directory = directory;
  c4d.written = directory.empty() ? base + ".c4d" : directory + "/" + base + ".c4d";
  return c4d.written;
}

// The options are left alone, since read_options sets them afresh. The statistics are taken here
// because both settings chunks read them through key_seconds.
void reset_state() {
  c4d.out.clear();
  c4d.material_counter = 1;
  c4d.materials.clear();
  c4d.textures.clear();
  c4d.directory.clear();
  c4d.written.clear();
  c4d.names_cut_reported = false;
  c4d.stopped = false;
  LX_AnimRetrieveStatistics(&c4d.animation);
}

}  // namespace

// Keeping the rate within 1..4800 means lx_c4d_ticks_per_frame never divides by zero and never
// returns 0.
std::int32_t lx_c4d_frame_rate() {
  const std::int32_t rate = curr_scene->anim_frame_rate;
  return rate >= 1 && rate <= 4800 ? rate : 30;
}

// Whole ticks only: 30 frames a second give 160, and 29 give 165 with the remainder dropped.
std::int32_t lx_c4d_ticks_per_frame() { return 4800 / lx_c4d_frame_rate(); }

void C4D_Writer::u32(std::uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  bytes_.append(b, 4);
}

// Only the low 16 bits are written, as u8 masks each half.
void C4D_Writer::u16(std::uint32_t v) {
  u8(v >> 8);
  u8(v);
}

void C4D_Writer::f32(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  u32(bits);
}

void C4D_Writer::string(const std::string& text) {
  std::size_t n = text.size();
  // The length written is that of the cut text, so the fields after it stay aligned for a reader.
  // The flag in c4d limits the warning to one for each export.
  if (n > 0xFFFF) {
    n = 0xFFFF;
    if (!c4d.names_cut_reported) {
      c4d.names_cut_reported = true;
      Lx_Report_Error(LX_WARNING, "INFO_EXPORT_C4D_NAME_CUT", kC4dEntry, 0xFFFF);
    }
  }
  u16(static_cast<std::uint32_t>(n));
  bytes_.append(text.data(), n);
}

void C4D_Writer::patch_u32(std::uint32_t at, std::uint32_t v) {
  // A position whose four bytes are not all written yet is ignored. Widening before the addition
  // keeps a large position from wrapping round the check.
  if (static_cast<std::size_t>(at) + 4 > bytes_.size()) return;
  bytes_[at] = static_cast<char>(v >> 24);
  bytes_[at + 1] = static_cast<char>(v >> 16);
  bytes_[at + 2] = static_cast<char>(v >> 8);
  bytes_[at + 3] = static_cast<char>(v);
}

// Returns 0 on success and 1 on failure. Statistics are optional: without them the counts go to a
// local that is thrown away.
int LX_Export_Cinema4D_File(const char** names, void** values, Export_Stats* stats) {
  Export_Stats local{};
  if (!stats) stats = &local;
  reset_state();
  if (curr_scene->active_camera) setup_eye(LX_Camera_Of(curr_scene->active_camera), LX_PLACE_HIERARCHY, 1, 1, 1);
  read_options(names, values);
  if (o.filename.empty()) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kC4dEntry, "", "no file name");
    return 1;
  }
  const std::int32_t rate = curr_scene->anim_frame_rate;
  // Only a warning: the export goes on at the 30 frames a second that lx_c4d_frame_rate falls back
  // to.
  if (rate < 1 || rate > 4800) Lx_Report_Error(LX_WARNING, "INFO_EXPORT_C4D_FRAME_RATE", kC4dEntry, rate);
  // Left until the file name is known to be there, as this call can create a directory.
  const std::string path = output_path();
  LX_Walk_State* walk = nullptr;
  const LX_Walk_Finisher finisher{walk};
  if (setup_walk_tree(&walk) != 0) return 1;

  C4D_Writer& w = c4d.out;
  w.chars("MC50", 4);
  // Holds the place of the size at offset 4, filled in once the sections are written.
  w.u32(0);
  w.chars("DOK5", 4);
  // The cast to 16 bits first keeps a negative version from spreading its sign into the upper
  // half.
  w.u32(static_cast<std::uint16_t>(o.c4d_version));
  LX_Export_MakeNameUnique_Init();

  if (o.enable_polygon_materials) {
    // Has to come before c4dWriteMaterials: the background object names material 1, the number the
    // counter starts from.
    if (o.enable_background_fog && lx_c4d_write_background_material()) lx_c4d_write_background_object(1);
    std::int32_t count = 0;
    if (c4dWriteMaterials(&count) != 0) c4d.stopped = true;
  }
  walk->client_words[0] = 0;
  // Carries the statistics to the walk's callback, which has no parameter for them.
  walk->client_words[1] = reinterpret_cast<std::intptr_t>(stats);
  curr_scene->curr_surface = LX_Default_Surface();
  num_tesselator_errors = 0;
  if (o.enable_mesh_data && !c4d.stopped) walk_tree(walk, 1, curr_scene->world, 0, nullptr, 0, LX_C4D_Database_Callback);
  // The walk's own stop is merged into c4d.stopped here, while the walk state still exists;
  // finish_walk_tree ends it next.
  if (walk->action == LX_WALK_STOP) c4d.stopped = true;
  finish_walk_tree(&walk);
  LX_Export_MakeNameUnique_Shutdown();

  if (!c4d.stopped) {
    if (o.enable_background_fog && curr_scene->fog) lx_c4d_write_environment();
    if (o.enable_cameras) lx_c4d_write_camera();
    if (o.enable_lights) {
      std::int32_t lights = 0;
      lx_c4d_write_lights(&lights);
      stats->lights += lights;
    }
    write_render_settings();
    write_document_settings();
  }
  // The size counts from offset 8 to the start of the closing end marker.
  w.patch_u32(4, w.offset() - 8);
  w.end_marker();

  bool ok = !c4d.stopped;
  if (ok) {
    LX_Output_File file;
    ok = file.Open(path, kC4dEntry);
    if (ok) {
      const std::string& bytes = w.bytes();
      if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) == bytes.size()) {
        ok = file.Commit();
      } else {
        // The error text is fetched before Discard, whose own file calls could change errno.
        Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", kC4dEntry, path.c_str(), std::strerror(errno));
        file.Discard();
        ok = false;
      }
    }
  }
  // Gives the file image's memory back before the textures are converted.
  w.clear();
  // An image the file names that could not be written fails the export.
  if (ok && !c4d.textures.empty()) ok = lx_c4d_convert_texture_bitmaps();
  // The lists are emptied after the conversion, which works from c4d.textures, and no surface
  // pointer is kept beyond the export.
  c4d.materials.clear();
  c4d.textures.clear();
  // A 1 caused by a texture comes after the commit, so the scene file stays on disk.
  return ok ? 0 : 1;
}
