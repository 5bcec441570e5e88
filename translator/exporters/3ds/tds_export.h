// The 3D Studio exporter's own declarations: its options, the chunk writer
// every part of it writes through, the output-name list, the texture
// conversion list, and the writers of the materials, lights and camera and
// meshes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <deque>
#include <vector>

#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/api/lx_types.h"
#include "translator/frontend/export_texture_references.h"

struct LX_IndexedPolygons_Struct;
struct LX_Walk_State;
struct Comm_Type;
struct Surface_Type;

// --- options ------------------------------------------------------------------

struct TDS_Options {
  std::uint8_t enable_smoothing = 1;
  std::uint8_t enable_mesh_data = 1;
  std::uint8_t enable_hierarchy = 1;
  std::uint8_t enable_cameras = 1;
  std::uint8_t enable_texture_coords = 1;
  std::uint8_t enable_lights = 1;
  std::uint8_t enable_bitmap_references = 1;
  std::uint8_t enable_polygon_materials = 1;
  std::uint8_t auto_convert_bitmaps = 1;
  std::uint8_t confirm_bitmap_overwrites = 1;
  std::uint8_t convert_bitmap_file_extensions = 0;
  std::uint8_t enable_viewprot_info = 1;
  std::uint8_t enable_keyframe_data = 1;
  std::uint8_t texture_bitmap_depth = 24;
  std::int16_t texture_x_res = 1;
  std::int16_t texture_y_res = 1;
  std::uint8_t optimize_coordinates = 1;
  std::string filename;
  bool has_autoconvert_format = false;
  std::string autoconvert_bitmap_format_string;
  bool has_convert_extension = false;
  std::string convert_file_extension_string;
};
extern TDS_Options tds_out;

// Fills tds_out from its defaults and the option arrays (a later duplicate
// overrides an earlier one; an unknown name is reported and skipped).
void LX_3DS_Read_Options(const char** names, void** values);

// --- chunk writer -------------------------------------------------------------

// Little-endian writes into a block buffer in front of the output stream.
// Chunk lengths known only at the end are patched in the buffer, or in the
// file when the chunk's head has already gone out. Every write, seek and
// flush is checked; after the first failure nothing more is written and
// Failed() stays true.
class TDS_Writer {
 public:
  void Begin(FILE* stream);
  void End();  // forgets the stream (the owner closes it)

  void Byte(std::uint8_t v) { put(&v, 1); }
  void Short(std::uint16_t v);
  void Long(std::uint32_t v);
  void Float(float v);
  void String(const char* text);  // the characters and the zero byte
  void Bytes(const void* data, std::size_t n) { put(data, n); }
  // A toolkit point (y up) in the file's axes (z up): x, -z, y.
  void Vector(const LdVector& v);
  void Vector(const LdHVector& v) { Vector(LdVector{v.x, v.y, v.z}); }

  // A chunk head with a placeholder length; the returned mark closes it.
  std::uint64_t Open(std::uint16_t id);
  // The same when the id is already written: the placeholder length only.
  std::uint64_t Open_Body();
  // Writes the chunk's length (from its head to the current end); returns it.
  std::uint32_t Close(std::uint64_t mark);
  // A chunk of known length: head only.
  void Head(std::uint16_t id, std::uint32_t length);
  // Overwrites four bytes at an absolute file position.
  void Patch_Long(std::uint64_t position, std::uint32_t value);

  // Room for n bytes at the end, written directly by the caller.
  std::uint8_t* Reserve(std::size_t n);

  std::uint64_t Position() const { return flushed_ + buffer_.size(); }
  bool Failed() const { return failed_; }
  // Writes out the buffer; false once anything failed.
  bool Flush();

 private:
  void put(const void* data, std::size_t n);
  void fail();

  FILE* stream_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t flushed_ = 0;
  bool failed_ = false;
};
extern TDS_Writer tds_file;

// The typed sub-chunks.
// Float colour (0x0010, 0x0013: each component times scale, at most 1.0) or
// 24-bit colour (0x0011, 0x0012); any other id writes nothing.
void lx_3ds_write_color_chunk(const LX_RGBA& colour, float scale, std::uint16_t id);
void lx_3ds_write_color24_chunk(std::uint16_t id, const LX_RGBA& colour, float scale);
// Chunk 0x0030 holding the value in percent, at most 100.
void lx_3ds_write_percentage_chunk(float value);
// The saturating conversions of those writers: a colour byte of
// component x scale (0..255), a percentage (at most 100, at least -32768);
// NaN gives 0.
std::uint8_t lx_3ds_colour_byte(float component, float scale);
std::int16_t lx_3ds_percentage(float value);

// --- output names -------------------------------------------------------------

// Kind codes of the name list (the scene's item codes).
inline constexpr std::int16_t TDS_KIND_INSTANCE = 281;
inline constexpr std::int16_t TDS_KIND_LIGHT = 366;
inline constexpr std::int16_t TDS_KIND_SURFACE = 433;
inline constexpr std::int16_t TDS_KIND_CAMERA = 507;

// Empties the list of output names (the scene database's rename list).
void LX_3DS_Names_Init();
// The output name recorded first for (kind, scene name), else the name.
const char* LX_3DS_Translate_Name(std::int16_t kind, const char* name);
// A name of at most `limit` characters not yet given to an item of the
// kind, made from the source name and recorded for it.
std::string lx_3ds_make_unique_name(const char* source, std::size_t limit, std::int16_t kind);

// --- texture conversion list --------------------------------------------------

// What the export makes of an image so that the name written names a file
// beside the 3D Studio file.
enum class LX_3DS_Image_Action {
  None,     // the image is missing, or already that file
  Convert,  // written again in the target name's type (or size)
  Copy,     // its own type and size under the short name
};
struct LX_3DS_Texture_Entry {
  std::string source;  // the image as the scene names it
  std::string target;  // the name written into the file (lower case; upper-cased when written)
  LdToken type;        // image type of the target name
  std::string found = {};  // where the source image is; empty when nowhere
  LX_3DS_Image_Action action = LX_3DS_Image_Action::None;
  Export_Image_Key key = {};  // the image, by its file
};
void lx_3ds_add_texture_conversion(const char* source, const std::string& target, LdToken type,
                                   const std::string& found = {},
                                   LX_3DS_Image_Action action = LX_3DS_Image_Action::None);
const LX_3DS_Texture_Entry* lx_3ds_find_texture_source(const char* source);
bool lx_3ds_texture_target_taken(const std::string& target);
// Writes every listed image beside the export; false when one could not be
// written (reported), after the others were tried.
bool lx_3ds_convert_texture_bitmaps(const std::string& output_path);
void lx_3ds_free_texture_list();
const std::vector<LX_3DS_Texture_Entry>& lx_3ds_texture_list();

// --- materials ----------------------------------------------------------------

// A surface's texture layer as this exporter reads it.
struct LX_3DS_Map_Layer {
  std::string image;  // the image file as the texture names it
  std::int16_t wrap_u = 1, wrap_v = 1;
  float u_scale = 1, v_scale = 1, u_offset = 0, v_offset = 0;
  std::uint32_t modulate = 0;  // 0x1 colour, 0x2 bump, 0x10 face opacity, 0x40 reflect opacity,
                               // 0x100 specular colour, 0x400 diffuse, 0x1000 luminous
  float diffuse = 1, luminous = 1, bump = 1, face_opacity = 1, reflect_opacity = 1;
  float diffuse_blend = 1, specular_blend = 1;
};
// The usable layers of a surface (image map, texture and layer enabled), in
// layer order.
void LX_3DS_Surface_Map_Layers(const Surface_Type* surface, std::vector<LX_3DS_Map_Layer>& layers);
// The image file of a surface's spherical environment map, or null.
const char* LX_3DS_Spherical_Map_Image(const Surface_Type* surface);

// Writes every material; *written receives their number. 0, or 1 after a
// user interrupt (the entries written so far are complete).
int LX_3DS_Write_Surfaces(std::int32_t* written);
// The body of one texture-map chunk whose id has been written.
void lx_3ds_write_map_params(const LX_3DS_Map_Layer& layer, float strength);
// Writes chunk `id` naming the image by its short output name (registered
// for conversion).
void lx_3ds_write_map_name(const char* image_path, std::uint16_t id);
// The short output name of an image (registering it), without writing.
std::string lx_3ds_map_name(const char* image_path);
// A short name as the file holds it, and as the image is made on disk:
// upper case.
std::string lx_3ds_written_map_name(std::string name);

// --- lights and camera --------------------------------------------------------

int LX_3DS_Write_CameraAndLights(std::int32_t* cameras, std::int32_t* lights, const std::string& camera_name);
float lx_3ds_fov_to_lens(float fov);
struct Camera_Type;
struct LX_Light_Struct;
// The camera's horizontal field of view in degrees.
float lx_3ds_camera_fov(const Camera_Type* camera);
// A directional light's stand-in position outside the scene's box along
// its direction; false when the scene has no extents.
bool lx_3ds_directional_position(const LdVector& direction, LdVector* position);
// Where the scene places a light (LX_Light_World_Placement): its position
// (a directional light's stand-in) and its target; false for a directional
// light when the scene has no extents.
bool lx_3ds_light_placement(Comm_Type* light, LdVector* position, LdVector* target);
// Where the scene places a camera: its look-from and look-at points.
void lx_3ds_camera_placement(const Camera_Type* camera, LdVector* from, LdVector* at);
// The viewport layout chunk (0x7001) naming the camera.
void lx_3ds_write_viewport_layout(const std::string& camera);

// --- key-frame section ----------------------------------------------------------

// The section (0xB000) after the mesh data: header, object nodes of the
// walked records, camera and target, lights, ambient.
void LX_3DS_Write_Keyframes(const std::string& camera_output);
// The scene's animation length in whole frames (saturated).
std::int32_t lx_3ds_animation_frames();

// --- meshes -------------------------------------------------------------------

// What the key-frame section needs of each walked instance.
struct LX_3DS_Instance_Record {
  std::string instance_name;
  // The record of the instance one level up on the walk's path, or null.
  const LX_3DS_Instance_Record* parent = nullptr;
  std::string output_name;  // or "$$$DUMMY"
  struct Piece {
    std::string name;
    std::int32_t node_id;
  };
  std::vector<Piece> pieces;
  std::int16_t empty_object = 0;
  std::int32_t depth = 0;
  float pivot[3] = {0, 0, 0};
  float box_min[4] = {0, 0, 0, 0};
  float box_max[4] = {0, 0, 0, 0};
  // Its number in walk order (pieces take theirs after it); the key-frame
  // section numbers the nodes as it writes them.
  std::int32_t node_id = 0;
  // What its still tracks hold, relative to its parent's node, and where
  // the file's nodes place its frame (its mesh matrix): the world matrix,
  // unless something its nodes cannot hold was folded beneath them.
  LdMatrix local{};
  LdMatrix placed{};
  LdMatrix world{};  // the walk's
};
extern std::deque<LX_3DS_Instance_Record> tds_instances;  // in walk order
extern std::int32_t tds_node_id;

void LX_3DS_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                              LdMatrix* matrix_stack);
// Writes one instance's mesh (split above 65500 vertices, faces or texture
// coordinates). 0 success, 1 failure (interrupt, no memory, write error).
int LX_3DS_Write_Mesh_Data(LX_IndexedPolygons_Struct** mesh, const char* instance_name,
                           const std::string& output_name, Export_Stats* stats, Comm_Type* instance,
                           LX_Walk_State* state, LX_3DS_Instance_Record* record, const LdMatrix* world);
// Whether a mesh primitive that needs nothing of the hand-over but moving
// its points is written where it is (tests set false to compare with the
// copy), and how many were.
extern bool tds_lend_meshes;
extern long tds_meshes_lent;
// Sets the record's still matrix and placement from the walk's world matrix.
void lx_3ds_place_record(LX_3DS_Instance_Record& r, Comm_Type* instance, const LdMatrix& world);
// What a key-framed node writes beside its keys for its instance's local
// axes: a pivot (a move, in a mesh node), or a node below it that holds
// the inverse axes (`extra`), and the matrix those hold.
struct TDS_Carried_Axes {
  bool extra = false;
  LdMatrix carried{};
};
TDS_Carried_Axes lx_3ds_carried_axes(Comm_Type* instance, bool dummy);
// Whether the instance has keys the key-frame section writes.
bool lx_3ds_instance_animated(Comm_Type* instance);
// The file's mesh matrix of a toolkit matrix.
void lx_3ds_convert_matrix(const LdMatrix* source, LdMatrix* destination);
// The largest count of vertices, faces or texture coordinates of one object.
inline constexpr std::int32_t TDS_MAX_COUNT = 65500;
