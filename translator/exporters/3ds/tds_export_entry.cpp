// The 3D Studio exporter's entry: its options, the output file and the
// fixed order of the top-level chunks, with the scene-level chunks
// (viewport layout, ambient light, background and fog).
#include <cerrno>
#include <cstring>

#include "toolkit/export/exporter_entries.h"
#include "toolkit/export/output_file.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/3ds/tds_export.h"
#include "translator/frontend/export_io.h"

// Shared by the exporter's functions. LX_3DS_Read_Options resets it at the start of an export, so
// no option carries over from an earlier run.
TDS_Options tds_out;

namespace {

constexpr char kEntryName[] = "LX_Export_3D_Studio_File()";

// The kind fixes how an option's value is read and the type its target must have: one byte for
// Flag and Byte, std::int16_t for Short, std::string for Text.
enum class Kind { Flag, Byte, Short, Text };
struct Option {
  const char* name;
  Kind kind;
  void* global;
  bool* given = nullptr;  // texts: set when a text was given
};

// The targets are untyped pointers, so an entry whose kind does not match its field still compiles
// but writes the wrong type. The addresses stay valid because LX_3DS_Read_Options resets tds_out
// by assignment, in place.
const Option kOptions[] = {
    {"enable_smoothing", Kind::Flag, &tds_out.enable_smoothing},
    {"enable_mesh_data", Kind::Flag, &tds_out.enable_mesh_data},
    {"enable_hierarchy", Kind::Flag, &tds_out.enable_hierarchy},
    {"enable_cameras", Kind::Flag, &tds_out.enable_cameras},
    {"enable_texture_coords", Kind::Flag, &tds_out.enable_texture_coords},
    {"enable_lights", Kind::Flag, &tds_out.enable_lights},
    {"enable_bitmap_references", Kind::Flag, &tds_out.enable_bitmap_references},
    {"enable_polygon_materials", Kind::Flag, &tds_out.enable_polygon_materials},
    {"auto_convert_bitmaps", Kind::Flag, &tds_out.auto_convert_bitmaps},
    {"confirm_bitmap_overwrites", Kind::Flag, &tds_out.confirm_bitmap_overwrites},
    {"convert_bitmap_file_extensions", Kind::Flag, &tds_out.convert_bitmap_file_extensions},
    {"enable_viewprot_info", Kind::Flag, &tds_out.enable_viewprot_info},
    {"enable_keyframe_data", Kind::Flag, &tds_out.enable_keyframe_data},
    {"texture_bitmap_depth", Kind::Byte, &tds_out.texture_bitmap_depth},
    {"texture_x_res", Kind::Short, &tds_out.texture_x_res},
    {"texture_y_res", Kind::Short, &tds_out.texture_y_res},
    {"optimize_coordinates", Kind::Flag, &tds_out.optimize_coordinates},
    {"filename", Kind::Text, &tds_out.filename},
    {"autoconvert_bitmap_format_string", Kind::Text, &tds_out.autoconvert_bitmap_format_string,
     &tds_out.has_autoconvert_format},
    {"convert_file_extension_string", Kind::Text, &tds_out.convert_file_extension_string,
     &tds_out.has_convert_extension},
};

struct Viewport {
  std::int16_t x, y, width, height, type;
  bool camera;
};
// The last two entries share one rectangle. Only the fourth may name the camera, and its type of
// -1 goes out as 0xFFFF.
constexpr Viewport kViewports[5] = {
    {0, 16, 336, 272, 1, false},   {336, 15, 336, 272, 5, false}, {0, 287, 336, 272, 3, false},
    {335, 287, 336, 272, -1, true}, {335, 287, 336, 272, 0, false},
};

bool reserved(const char* name) { return name && std::strncmp(name, "LUMORA___", 9) == 0; }

// The length of 55 is the 6-byte chunk head, seven shorts (14), a float (4), a vector (12), two
// floats (8) and the 11-byte name field. A field added or removed here must change it too.
void write_viewport_data(std::uint16_t id, const Viewport& v, const std::string& camera) {
  tds_file.Head(id, 55);
  for (std::int16_t value : {std::int16_t{1}, std::int16_t{0}, v.x, v.y, v.width, v.height, v.type})
    tds_file.Short(static_cast<std::uint16_t>(value));
  tds_file.Float(1.0f);
  tds_file.Vector(LdVector{0, 0, 0});
  const bool named = v.camera && !camera.empty();
  tds_file.Float(named ? 20.0f : 0.0f);
  tds_file.Float(named ? 30.0f : 0.0f);
  // Without a camera the field is one space and ten zeros. With one, strncpy copies at most 10
  // characters and fills the rest with zeros, so the eleventh byte stays zero and ends the name.
  char field[11] = {' '};
  if (named) std::strncpy(field, camera.c_str(), 10);
  tds_file.Bytes(field, 11);
}

void write_viewport_layout(const std::string& camera) {
  const std::uint64_t mark = tds_file.Open(0x7001);
  for (std::uint16_t value : {3, 3, 1, 0, 0, 3, 3}) tds_file.Short(value);
  tds_file.Head(0x7020, 14);
  for (std::uint16_t value : {0, 16, 671, 543}) tds_file.Short(value);
  // Both ids get the whole set of five viewports, ten chunks of 55 bytes. Close then fills in the
  // length of the enclosing chunk.
  for (std::uint16_t id : {0x7012, 0x7011})
    for (const Viewport& v : kViewports) write_viewport_data(id, v, camera);
  tds_file.Close(mark);
}

// Without a default ambient light no chunk is written. The length of 42 is the 6-byte head plus
// two colour chunks that together take 36 bytes.
void write_ambient() {
  Comm_Type* node = lookup_name(&curr_scene->lights, LX_DEFAULT_AMBIENT_NAME);
  if (!node || !node->payload) return;
  const LX_Light_Struct* l = LX_Light_Of(node);
  tds_file.Head(0x2100, 42);
  lx_3ds_write_color_chunk(l->colour, l->intensity, 0x0010);
  lx_3ds_write_color_chunk(l->colour, l->intensity, 0x0013);
}

void colour_twice(const LX_RGBA& c) {
  lx_3ds_write_color_chunk(c, 1.0f, 0x0010);
  lx_3ds_write_color_chunk(c, 1.0f, 0x0013);
}

// Writes one of three forms: gradient, image or constant colour. The scheme stays null when the
// background is disabled, so that case ends in the constant colour, as does a linked surface that
// yields no map layers.
void write_background() {
  const LX_Background_Settings& b = curr_scene->background;
  LdToken scheme = nullptr;
  if (b.enabled) Lx_Inquire_Background(Lt_COLORSCHEME, &scheme, Lt_CMDEND);
  if (scheme == Lt_GRADIENT) {
    // 118 is the head (6), the horizon position (4) and three colours of 36 bytes, each written
    // under two ids.
    tds_file.Head(0x1300, 118);
    tds_file.Float(b.horizon_position);
    colour_twice(b.gradient_colour[0]);
    // The file takes three colours where the scene keeps four, so the first horizon switch picks
    // which of the two inner ones becomes the middle.
    colour_twice(b.horizon_switch[0] ? b.gradient_colour[1] : b.gradient_colour[2]);
    colour_twice(b.gradient_colour[3]);
    tds_file.Head(0x1301, 6);
    return;
  }
  if (scheme == Lt_SURFACELINK && b.surface) {
    std::vector<LX_3DS_Map_Layer> layers;
    LX_3DS_Surface_Map_Layers(b.surface, layers);
    if (!layers.empty()) {
      lx_3ds_write_map_name(layers.front().image.c_str(), 0x1100);
      tds_file.Head(0x1101, 6);
      return;
    }
  }
  tds_file.Head(0x1200, 42);
  colour_twice(b.constant_colour);
  tds_file.Head(0x1201, 6);
}

void write_fog() {
  if (!curr_scene->fog) return;
  const bool background = curr_scene->fog_background != 0;
  // The optional 0x2210 chunk lies inside this one, so its 6 bytes count: 6 + 16 + 18 = 40 without
  // it and 46 with it.
  tds_file.Head(0x2200, background ? 46 : 40);
  // The file holds the densities in percent.
  tds_file.Float(curr_scene->fog_near);
  // A blend of 0.25 is written as 25. The near and far distances keep their scene units.
  tds_file.Float(curr_scene->fog_near_blend * 100.0f);
  tds_file.Float(curr_scene->fog_far);
  tds_file.Float(curr_scene->fog_far_blend * 100.0f);
  lx_3ds_write_color_chunk(curr_scene->fog_colour, 1.0f, 0x0010);
  if (background) tds_file.Head(0x2210, 6);
  tds_file.Head(0x2201, 6);
}

}  // namespace

void lx_3ds_write_viewport_layout(const std::string& camera) { write_viewport_layout(camera); }

namespace {

// These lists are global and outlive an export. They are emptied before a run, so that old records
// and names do not leak into it, and again once the last user, the bitmap conversion, is done.
void free_lists() {
  tds_instances.clear();
  lx_3ds_free_texture_list();
  LX_3DS_Names_Init();
}

// Puts the scene's overwrite confirmation back on every way out.
struct Confirm_Setting {
  std::int16_t saved;
  Confirm_Setting() : saved(curr_scene->confirm_overwrites) {
    curr_scene->confirm_overwrites = tds_out.confirm_bitmap_overwrites;
  }
  ~Confirm_Setting() { curr_scene->confirm_overwrites = saved; }
};

}  // namespace

// The two arrays run in parallel and the name array ends with a null. If either array is null, the
// defaults stand. An unknown name is reported and skipped, and when a name is repeated the last
// value wins.
void LX_3DS_Read_Options(const char** names, void** values) {
  tds_out = {};
  for (int i = 0; names && values && names[i]; ++i) {
    const char* name = names[i];
    void* value = values[i];
    // Numbers travel in the pointer's own bits, not in memory it points to, so only texts are
    // dereferenced. Flags and bytes keep the low 8 bits, shorts the low 16.
    const auto word = reinterpret_cast<std::intptr_t>(value);
    const Option* option = nullptr;
    for (const Option& o : kOptions)
      if (std::strcmp(o.name, name) == 0) option = &o;
    if (!option) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_EXPORT_BAD_TOKEN", kEntryName, name);
      continue;
    }
    switch (option->kind) {
      case Kind::Flag:
      case Kind::Byte:
        *static_cast<std::uint8_t*>(option->global) = static_cast<std::uint8_t>(word & 0xFF);
        break;
      case Kind::Short:
        *static_cast<std::int16_t*>(option->global) = static_cast<std::int16_t>(word & 0xFFFF);
        break;
      case Kind::Text:
        // A null text leaves the default and the given mark untouched, while an empty but non-null
        // text counts as given.
        if (value) {
          *static_cast<std::string*>(option->global) = static_cast<const char*>(value);
          if (option->given) *option->given = true;
        }
        break;
    }
  }
}

int LX_Export_3D_Studio_File(const char** names, void** values, Export_Stats* stats) {
  Export_Stats local{};
  // From here on stats is never null, so the walk can be handed the pointer without a test.
  if (!stats) stats = &local;
  Camera_Type* camera = curr_scene->active_camera ? LX_Camera_Of(curr_scene->active_camera) : nullptr;
  if (camera) setup_eye(camera, LX_PLACE_HIERARCHY, 1, 1, 1);

  LX_3DS_Read_Options(names, values);
  tds_node_id = 0;
  free_lists();
  // This must follow LX_3DS_Read_Options, since the constructor copies the option just read into
  // the scene.
  Confirm_Setting confirm;
  if (tds_out.auto_convert_bitmaps) tds_out.convert_bitmap_file_extensions = 0;
  if (tds_out.filename.empty()) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kEntryName, "", "no file name given");
    return 1;
  }

  LX_Walk_State* walk = nullptr;
  const LX_Walk_Finisher finisher{walk};
  if (setup_walk_tree(&walk) != 0) return 1;
  LX_Output_File out;
  if (!out.Open(tds_out.filename, kEntryName, std::string(), true)) {  // chunk lengths are filled in
    free_lists();
    return 1;
  }
  tds_file.Begin(out.Stream());

  // Header: the outer lengths are written at the end.
  tds_file.Head(0x4D4D, 1000);
  tds_file.Head(0x0002, 10);
  tds_file.Long(3);
  // This chunk starts at offset 6 + 10 = 16, so its length field lies at 18, and that of the
  // file's outer chunk at 2. The patches below use these fixed offsets, so nothing may be inserted
  // before this line without changing them.
  tds_file.Head(0x3D3D, 100000);
  tds_file.Head(0x3D3E, 10);
  tds_file.Long(3);
  LX_3DS_Names_Init();

  bool stopped = false;
  if (tds_out.enable_polygon_materials) {
    std::int32_t written = 0;
    // Meshes would name materials that were never written: an interrupt
    // here ends the export.
    if (LX_3DS_Write_Surfaces(&written) != 0) stopped = true;
    stats->surfaces += written;
  }

  std::int32_t cameras = 0, lights = 0;
  std::string camera_name;
  if (!stopped) {
    const char* active = curr_scene->active_camera ? curr_scene->active_camera->name : nullptr;
    // The name is settled before the viewport layout, which refers to it, and is passed on
    // unchanged to the camera and key-frame writers. An empty name means that no camera is to be
    // referred to.
    if (active && !reserved(active)) camera_name = lx_3ds_make_unique_name(active, 10, TDS_KIND_CAMERA);
    if (!tds_out.enable_cameras) camera_name.clear();

    if (tds_out.enable_viewprot_info) write_viewport_layout(camera_name);
    write_ambient();
    write_background();
    write_fog();

    if (tds_out.enable_mesh_data) {
      walk->client_words[0] = 0;
      walk->client_words[1] = reinterpret_cast<std::intptr_t>(stats);
      curr_scene->curr_surface = LX_Default_Surface();
      num_tesselator_errors = 0;
      walk_tree(walk, 1, curr_scene->world, 0, nullptr, 0, LX_3DS_Database_Callback);
      stopped = walk->action == LX_WALK_STOP;
    }
    if (!stopped) {
      LX_3DS_Write_CameraAndLights(&cameras, &lights, camera_name);
      stats->cameras += cameras;
      stats->lights += lights;
    }
  }
  finish_walk_tree(&walk);

  // The end is taken before the key frames are written, because their chunk follows 0x3D3D as a
  // sibling and must not count in its length. The outer chunk's length is patched after them, as
  // it covers both.
  const std::uint64_t end = tds_file.Position();
  tds_file.Patch_Long(18, static_cast<std::uint32_t>(end - 16));
  if (!stopped) LX_3DS_Write_Keyframes(camera_name);
  // An image that fails fails the export, and the file, which names it,
  // is then not put in place either (Lx_Export puts a run's files in place
  // only when the whole export succeeded).
  const bool images = stopped || lx_3ds_convert_texture_bitmaps(tds_out.filename);
  // The key frames read the instance records and the name tables, and the conversion comes after
  // them, so the lists can go no earlier.
  free_lists();
  tds_file.Patch_Long(2, static_cast<std::uint32_t>(tds_file.Position()));
  const bool flushed = tds_file.Flush();
  tds_file.End();

  if (!flushed) {
    // EIO stands in when errno is zero, so that the message does not describe a success.
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", kEntryName, tds_out.filename.c_str(),
                    std::strerror(errno ? errno : EIO));
    out.Discard();
    return 1;
  }
  // Checked after the flush, so a write error is reported even when the export was also
  // interrupted.
  if (stopped) {
    out.Interrupted();
    return 1;
  }
  if (!out.Commit()) return 1;
  return images ? 0 : 1;
}
