// The 3D Studio importer's own declarations: its options, the state of one
// import, the bounded chunk reader, the material records, the records of
// the cameras, lights, background and atmosphere it makes, and the readers
// of each part of the file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

// --- options (kept from call to call; defaults set on the first call) -------

extern std::int16_t tds_doing_normal_smoothing;
extern std::int16_t tds_print_statistics;
extern std::int16_t tds_print_warnings;
extern std::int16_t tds_output_debug_info;
extern std::int16_t tds_import_keyframe0_only;
extern std::int16_t tds_import_fix_bad_parity;
extern std::int32_t tds_import_select_flag;

// Bits of tds_import_select_flag.
inline constexpr std::int32_t TDS_SELECT_MESHES = 0x02;
inline constexpr std::int32_t TDS_SELECT_LIGHTS = 0x10;
inline constexpr std::int32_t TDS_SELECT_KEYFRAMES = 0x20;
inline constexpr std::int32_t TDS_SELECT_MATERIALS = 0x40;
inline constexpr std::int32_t TDS_SELECT_CAMERAS = 0x80;
inline constexpr std::int32_t TDS_SELECT_OTHER = 0x100;

void tds_init_import_variables();
std::span<const Converter_Setting> TDS_Option_Settings();

inline constexpr char kTdsEntryName[] = "ImportConverter_3D_Studio()";
// The format's name where a message names the file.
inline constexpr char kTdsKind[] = "3D Studio";

// The debug listing "debug3ds.txt", or null.
extern std::FILE* tds_debug_fp;
void tds_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void tds_print_matrix(const LdMatrix& m);

// Statistics of one import.
struct TDS_Counters {
  long objects = 0;
  long lights = 0;
  long cameras = 0;
  long surfaces = 0;
  long polygons = 0;
};
extern TDS_Counters tds_counts;

// 1 the file is a 3D Studio file, -1 it cannot be opened, -2 it is not.
int tds_auto_detect_filetype(const char* path);
// Any of the four first-chunk ids.
bool tds_valid_file_id(std::uint16_t id);

// --- the chunk reader -----------------------------------------------------------

// A chunk head as read: `start` is the reader's offset of its first byte,
// `end` the offset just past its last byte (cut to its parent's end).
struct TDS_Chunk {
  std::uint16_t id = 0;
  std::uint32_t length = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// A file cut short: thrown by the reader at the first read past its end,
// with what it ends inside, and caught where the import keeps what it
// read whole before the cut.
struct TDS_File_Cut {
  std::string where;
};
// Whether the file read is a material library (its first chunk says so),
// whose materials are what it holds; of a scene or a project cut short,
// materials alone are nothing to keep.
extern bool tds_reading_library;

// Every byte of the file goes through this reader. Offsets count from the
// first chunk's head (byte 0, or byte 128 of a file with a header before
// it). A chunk may claim more bytes than the file holds: its chunks are
// read up to the first read past the end, which is a cut (TDS_File_Cut).
class TDS_Reader {
 public:
  // Opens the file; a float in it that the scene cannot hold refuses it,
  // naming its byte.
  bool Open(const char* path) {
    cut_chunk_.clear();
    if (!file_.Open(path)) return false;
    file_.Refuse_Numbers_Not_Held(kTdsKind);
    return true;
  }
  void Close() { file_.Close(); }
  bool Is_Open() const { return file_.Is_Open(); }
  // Makes the current position offset 0.
  void Rebase() { base_ = file_.Position(); }
  std::uint64_t Offset() const { return file_.Position() - base_; }
  // Bytes of the file from offset 0, and in all.
  std::uint64_t Length() const { return file_.Size() > base_ ? file_.Size() - base_ : 0; }
  std::uint64_t File_Size() const { return file_.Size(); }
  std::uint64_t Left_In(const TDS_Chunk& c) const { return c.end > Offset() ? c.end - Offset() : 0; }

  std::uint8_t Byte() { return take(1).U8(); }
  std::uint16_t Short() { return take(2).U16_LE(); }
  std::uint32_t Long() { return take(4).U32_LE(); }
  float Float() { return take(4).F32_LE(); }
  // A point of the file's Z-up axes as the toolkit's (x, z, -y).
  LdVector Point();
  // Three bytes as a colour of 0..1.
  void Color_24(float rgb[3]);
  // A cursor over the next n bytes (fatal when the file has fewer).
  LX_Byte_Cursor Block(std::size_t n) { return take(n); }
  // A zero-ended string; at most `keep` characters are kept, the rest is
  // consumed. One beginning with a blank or '.' reads as "none.tif".
  std::string String(std::size_t keep = 127);

  // The next chunk head within `parent` (null: the file). A length below 6
  // counts as 6; a chunk running past its parent is cut there (warned); one
  // running past the file is read up to the file's end.
  TDS_Chunk Head(const TDS_Chunk* parent);
  // True when `count` entries of `each` bytes fit in what is left of the
  // chunk; false when they do not (a bad count, for the caller to report).
  // A count that fits the chunk but not the file is a cut.
  bool Count_Fits(std::uint64_t count, std::uint64_t each, const TDS_Chunk& c);
  // Consumes the rest of the chunk; with warn, reports the skip (when the
  // warnings are printed) and lists it in the debug file.
  void Skip(const TDS_Chunk& c, bool warn, const char* context);
  // The first head of a probe or a read: false when the file is shorter.
  bool Peek_Id(std::uint16_t* id);
  // Drops bytes before the first chunk (the 128-byte header case).
  bool Discard(std::size_t n);

  // The file ends inside `where` ("inside a string"), or inside the
  // innermost chunk that claims more than the file holds: TDS_File_Cut (a
  // read that failed is said as such, and the import left).
  [[noreturn]] void Premature_End(const std::string& where);

 private:
  LX_Byte_Cursor take(std::size_t n) {
    LX_Byte_Cursor c;
    if (!file_.Read(n, &c)) Premature_End(LX_Format("inside the %zu bytes it reads at byte %llu", n,
                                                    static_cast<unsigned long long>(file_.Position())));
    return c;
  }
  LX_File_Reader file_;
  std::uint64_t base_ = 0;
  std::string cut_chunk_;  // the innermost chunk that runs past the file's end
};

extern TDS_Reader tds_reader;

// The import of a file cut short keeps the objects, lights, cameras and
// materials read whole before the cut, with a warning; with none of them
// the cut is an error and the import is left.
void tds_file_cut(const TDS_File_Cut& cut);

// Polls for a user abort (progress record kind 20); leaves the import when
// one is asked for.
void tds_check_for_abort();

// The name of the named object being read and its flags.
struct TDS_Object_State {
  std::string name;
  bool hidden = false;
  bool casts_shadows = true;
};
extern TDS_Object_State tds_object;

struct TDS_Global_Shadows {
  std::int32_t map_size = 256;
  float bias = 2.0f;
  float range = 5.0f;
};
extern TDS_Global_Shadows tds_global_shadows;

// The whole file, from its first chunk.
void tds_read_file();
void tds_read_main_data(const TDS_Chunk& c);
void tds_read_named_object(const TDS_Chunk& c);
// An object name as the importer keeps it: first character repaired.
void tds_fix_name(std::string& name);
// Image file type of a file name (Lt_TIFF when it cannot be told).
LdToken tds_get_filetype(const std::string& file);

// A colour sub-chunk (unknown ones skipped, colour unchanged).
void tds_read_color(const TDS_Chunk& parent, float rgb[3]);
// A percentage sub-chunk as a fraction (unknown ones skipped: 0).
float tds_read_slider(const TDS_Chunk& parent);

// --- materials --------------------------------------------------------------------

struct TDS_Map_Params {
  std::string file_name;  // at most 119 characters
  LdToken image_type = nullptr;
  std::uint16_t tiling = 0;
  float blur = 7.0f;
  std::uint16_t decal_mode = 0;
  float u_scale = 1.0f, u_offset = 0.0f, v_scale = 1.0f, v_offset = 0.0f, rotation = 0.0f;
  float luma_tint1[3] = {0, 0, 0}, luma_tint2[3] = {1, 1, 1};
  float red_tint[3] = {1, 0, 0}, green_tint[3] = {0, 1, 0}, blue_tint[3] = {0, 0, 1};
};

struct TDS_Material_Map {
  TDS_Map_Params map;
  TDS_Map_Params mask;
  float percentage = 1.0f;
  bool enabled = false;
  // Enabled, with a file name and a percentage above 0.
  bool Usable() const { return enabled && !map.file_name.empty() && percentage > 0.0f; }
};

enum TDS_Map_Slot : int {
  TDS_TEXTURE1, TDS_TEXTURE2, TDS_BUMP, TDS_SPECULAR, TDS_SHININESS_MAP, TDS_SELF_ILLUM_MAP, TDS_OPACITY,
  TDS_REFLECTION, TDS_MAP_SLOTS
};

struct TDS_Material {
  std::string name;  // lower case; the surface's name
  std::int32_t number = 0;  // place in the material list
  // Set by a material block. A name only faces give ("default" for faces
  // without one) has no values, and its surface keeps the toolkit's.
  bool defined = false;
  float ambient[3] = {0, 0, 0}, diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
  float shininess = 0.0f, shininess_strength = 1.0f, self_illumination = 0.0f;
  float transparency = 0.0f, falloff = 0.0f;
  bool use_falloff = false, falloff_inside = false;
  float reflect_blur = 0.0f;
  bool use_reflect_blur = false;
  bool wire = false;
  float wire_size = 1.0f;
  bool wire_in_units = false;
  bool auto_reflect = false;
  std::uint16_t anti_alias = 0;
  std::uint16_t auto_reflect_flags = 0;
  std::uint16_t image_size = 128;
  std::uint16_t frames_to_skip = 1;
  bool self_illum_button = false, two_sided = false, decal = false, face_map = false, soften = false;
  bool subtractive = true;
  std::uint8_t shading = 3;
  TDS_Material_Map maps[TDS_MAP_SLOTS];
};

// The materials of one conversion, in the order their names were met.
struct TDS_Material_List {
  std::vector<std::unique_ptr<TDS_Material>> items;
  std::unordered_map<std::string, std::size_t> by_name;
  void Clear() {
    items.clear();
    by_name.clear();
  }
};
extern TDS_Material_List tds_materials;

// Lower-cases the name and gives its material, made (with a bare surface
// of that name) when new.
TDS_Material* tds_add_material_name(std::string name);
// The surface of faces without a material: the scene's own default.
inline constexpr char kTdsDefaultSurface[] = "default";
TDS_Material* tds_lookup_material(const std::string& name);
void tds_read_material_definition(const TDS_Chunk& block);
void tds_list_material_definition(const TDS_Material& m);
// The surfaces of every material a material block defined (when materials
// are selected).
void tds_output_materials();
void tds_output_material(TDS_Material& m);

// Parts of the material conversion, kept apart for their arithmetic.
// Largest component m: above 0.001 the colour is divided by it and m is
// the coefficient, else the colour stays with coefficient 1.
float tds_normalize_color(float rgb[3]);
// The Phong exponent of a shininess (0..1).
int tds_phong_exponent(float shininess);
struct TDS_Layer_Placement {
  float u_scale, v_scale, u_offset, v_offset;
};
// Texture 1's layer: the map scale inverted and the image centred.
TDS_Layer_Placement tds_texture1_placement(const TDS_Map_Params& p);

// --- meshes -------------------------------------------------------------------------

// Reads chunk 0x4100 of the current named object: true when an object was
// read to its end (its instance then gets the hidden and shadow flags).
bool tds_read_trimesh(const TDS_Chunk& mesh);

// Per-corner U and V tangents of textured triangles for bump maps. Indices
// count from 1; -1 for the corners of faces that get none. False when the
// user asked to abort (the outputs are then incomplete).
bool tds_compute_uv_tangents(std::int32_t faces, const LdVector* vertices, const std::int32_t* face_indices,
                             const std::int32_t* texture_indices, const LdVector* uvs, std::vector<LdVector>& u_pool,
                             std::vector<LdVector>& v_pool, std::int32_t* u_indices, std::int32_t* v_indices);

// The imported-object and mesh-matrix lists (3D Studio object name to the
// scene object, its instance and its converted mesh matrix).
struct TDS_Imported_Object {
  std::string source, object, instance;
};
extern std::vector<TDS_Imported_Object> tds_imported_objects;
// The first object made for a 3D Studio object name, or null.
const TDS_Imported_Object* tds_lookup_imported(const std::string& source);
void tds_add_imported(TDS_Imported_Object object);
struct TDS_Mesh_Matrix {
  std::string source;
  LdMatrix matrix;
};
extern std::vector<TDS_Mesh_Matrix> tds_mesh_matrices;

// Converts a file mesh matrix (rows: three axes, then the origin, file
// axes) to the toolkit's axes through its affine parts; false when it is
// singular or not finite. `flipped` tells whether its parity was mirrored.
bool tds_convert_mesh_matrix(const float rows[12], bool fix_parity, LdMatrix* out, bool* flipped);

// --- cameras, lights, background, atmosphere --------------------------------------

struct TDS_Camera_Item {
  std::string name;
  bool perspective = true;
  bool make_active = true;
  LdVector from{}, at{}, up{0, 1, 0};
  float twist = 0.0f;   // degrees
  float window = 1.0f;  // width and height
};

struct TDS_Light_Item {
  std::string name;  // "defaultambient" for the ambient light
  int type = 2;      // 1 ambient, 2 omni, 3 spot
  bool enabled = true;
  float color[3] = {1, 1, 1};
  LdVector position{10, 10, 10}, target{0, 0, 0};
  float cutoff = 45.0f, delta = 0.0f, intensity = 1.0f;
  bool attenuate = false;
  float distance = 0.0f, decay_divisor = 0.0f;
  bool shadows = false, use_global = true;
  float bias = 2.0f, range = 3.0f;
  std::int32_t map_size = 256;
};

struct TDS_Background_Item {
  int kind = 0;  // 1 solid, 2 bitmap, 3 gradient
  float solid[3] = {0, 0, 0};
  std::string bitmap;
  LdToken bitmap_type = nullptr;
  float top[3] = {0, 0, 0}, middle[3] = {0, 0, 0}, bottom[3] = {0, 0, 0};
  float midpoint = 0.5f;
};

struct TDS_Fog_Item {
  bool distance_cue = false;
  float color[3] = {0, 0, 0};
  float near_plane = 0.0f, far_plane = 0.0f, near_blend = 0.0f, far_blend = 0.0f;
  bool background = false;
};

// Makes the item in the scene: true when it was made.
bool tds_make_camera(const TDS_Camera_Item& item);
bool tds_activate_camera(const std::string& name);
bool tds_camera_exists(const std::string& name);
bool tds_make_light(const TDS_Light_Item& item);
bool tds_set_background(const TDS_Background_Item& item);
bool tds_set_fog(const TDS_Fog_Item& item);

// Field of view in degrees of a lens in millimetres.
float tds_lens_to_fov(std::int16_t lens);
// The window of a perspective camera of that field of view (focal length 1).
float tds_window_of_fov(float fov_degrees);
// Cut-off and delta of a light from the full-cone hotspot and falloff.
void tds_spot_angles(float hotspot, float falloff, float* cutoff, float* delta);

void tds_read_camera();
void tds_read_default_views(const TDS_Chunk& c);
void tds_read_light(const TDS_Chunk& c);
void tds_read_ambient_light(const TDS_Chunk& c);
void tds_read_background(const TDS_Chunk& c);
void tds_read_fog(const TDS_Chunk& c);
void tds_read_distance_cue(const TDS_Chunk& c);
void tds_fog_end();
void tds_cueing_end();

// 3D Studio names of cameras and lights and the unique names made for them.
void tds_add_handle_name(LdToken kind, const std::string& source, const std::string& unique);
const char* tds_lookup_handle_name(LdToken kind, const std::string& source);

// --- the key-frame section ------------------------------------------------------

// A track of keys as read, values in the toolkit's axes.
struct TDS_Track_Key {
  std::int32_t ticks = 0;
  std::uint16_t flags = 0;
  float tcb[5] = {0, 0, 0, 0, 0};
  float value[4] = {0, 0, 0, 0};
};
struct TDS_Track {
  std::uint16_t flags = 0;
  std::vector<TDS_Track_Key> keys;
};

// One node met in the key-frame section. `name` is the node's name, the
// unique name of a dummy's empty instance, or the instance name of a
// further node of one mesh object; `null_instance` is a dummy's empty
// instance, the "null - " instance made over a parent object, or the one
// that places the children of a camera, target or light node.
struct TDS_Hierarchy_Node {
  std::uint16_t id = 0;
  std::uint16_t parent_id = 0xFFFF;
  std::string name;
  std::string instance;
  std::string null_instance;
  LdToken kind = nullptr;
  // Camera, target and light nodes: the position track that places their
  // children.
  TDS_Track position;
};

// Reads one key-frame block (chunk 0xB000) to its end.
void tds_read_keyframe_data(const TDS_Chunk& block);
// Records a node; for object nodes also makes dummy and extra instances,
// applies the pivot and hangs the instance under its parent. Null for a
// dummy while the hierarchy is not selected. `position` is the track of a
// camera, target or light node.
TDS_Hierarchy_Node* tds_add_hierarchy_node(LdToken kind, const std::string& name, std::uint16_t id,
                                           std::uint16_t parent_id, const LdVector* pivot, float scale,
                                           const std::string& instance_name, const TDS_Track* position = nullptr);
// Keys an instance's translation channels with a position track.
void tds_key_translation(const std::string& instance, const TDS_Track& track);
TDS_Hierarchy_Node* tds_find_hierarchy_node(LdToken kind, std::uint16_t id);
void tds_free_hierarchy_list();
// The instance's own matrix becomes the inverse of its local axes.
void tds_reset_instance_to_local_axes(const char* instance);
// Key-frame ticks (4800 a second) of a frame at 30 frames a second; false
// when they do not fit 32 bits.
bool tds_frame_to_ticks(std::int32_t frame, std::int32_t* ticks);
// The file being imported (the import's root instance is named after it).
extern std::string tds_input_path;

// The frame around the reader.
void tds_parsing_begin();
void tds_parsing_end();
// Clears every list of one import.
void tds_cleanup_lists();
void tds_cleanup_mesh_lists();
