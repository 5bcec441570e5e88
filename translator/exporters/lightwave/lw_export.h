// The LightWave exporter's own declarations: its options, the state of one
// export (scene file, object counter, scene items, issued names, pending
// image conversions, the object files held back until the export ends),
// and the writers of object files, surfaces, scene text and envelopes.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/runtime/replaced_files.h"
#include "translator/frontend/export_io_file.h"

struct Comm_Type;
struct Surface_Type;
struct LX_IndexedPolygons_Struct;

// --- options --------------------------------------------------------------------

struct LW_Options {
  std::uint8_t enable_mesh_data = 1;
  std::uint8_t enable_hierarchy = 1;
  std::uint8_t enable_cameras = 1;
  std::uint8_t enable_texture_coords = 1;
  std::uint8_t enable_uview_embedded_uv_coords = 0;
  std::uint8_t enable_uview_external_uv_coords = 0;
  std::uint8_t enable_lights = 1;
  std::uint8_t enable_bitmap_references = 1;
  std::uint8_t enable_polygon_materials = 1;
  std::int32_t max_vertices_per_polygon = 65535;
  std::uint8_t reverse_poly_orientation = 0;
  std::uint8_t output_single_object_file = 0;
  std::uint8_t create_export_directory = 1;
  std::uint8_t output_scene_file = 1;
  std::uint8_t confirm_file_overwrites = 0;
  std::uint8_t triangulate_concave_polygons = 0;
  std::uint8_t triangulate_all_polygons = 0;
  std::uint8_t use_short_filenames = 0;
  std::uint8_t double_sided_surfaces = 1;
  std::uint8_t use_absolute_file_paths = 0;
  std::uint8_t enable_animation = 0;
  std::uint8_t auto_convert_bitmaps = 0;
  std::uint8_t convert_bitmap_file_xtns = 0;
  std::uint8_t confirm_bitmap_overwrites = 1;
  const char* convert_file_extension_string = nullptr;
  const char* autoconvert_bitmap_format_string = nullptr;
  std::uint8_t texture_bitmap_depth = 24;
  std::uint8_t strip_filepaths = 0;
  std::int16_t texture_x_res = 1;
  std::int16_t texture_y_yres = 1;
  std::uint8_t convert_to_unix_paths = 0;
  std::uint8_t save_to_directory_type = 0;
  const char* save_to_directory_specific_string = nullptr;
  const char* prepend_filenames_with_specific_path_string = nullptr;
  std::uint8_t luminous_override_enable = 0;
  std::uint8_t diffuse_override_enable = 0;
  std::uint8_t specular_override_enable = 0;
  std::uint8_t reflection_override_enable = 0;
  float smoothing_angle = 179.9f;
  float luminous_coeff_mult = 1.0f;
  float specular_coeff_mult = 1.0f;
  float diffuse_coeff_mult = 1.0f;
  float reflection_coeff_mult = 1.0f;
  float diffuse_color_mult = 1.0f;
  float glossiness_mult = 1.0f;
  float luminous_coeff_override_val = 0.0f;
  float diffuse_coeff_override_val = 0.4f;
  float specular_coeff_override_val = 0.7f;
  float reflection_coeff_override_val = 0.0f;
};
extern LW_Options lw_out;

// --- state of one export ----------------------------------------------------------

// An instance that became an object or a null object of the scene file.
struct LW_Scene_Item {
  std::int32_t depth = 0;
  std::int16_t attributes = 0;    // 1 casts shadows, 2 receives shadows
  LW_Scene_Item* parent = nullptr;
  std::int32_t number = 0;        // what children name in ParentObject
  // The item's own placement is in its motion (a null object or an
  // animated mesh): a child mesh's points are placed relative to it.
  bool carries_motion = false;
  // The nearest item above that carries its motion, or null: set when the
  // item is made (the items above are done by then), so that no item
  // climbs the path above it, which in a deep chain costs its depth.
  const LW_Scene_Item* anchor = nullptr;
  LdMatrix world{};               // its world matrix in the walk
  // Where the scene file places the frame of an item that carries its
  // motion: its world matrix, unless what the motion cannot hold (a shear,
  // a mirror) was folded beneath it.
  LdMatrix placed{};
  // What its one-key motion holds: its world matrix relative to the
  // anchor's placement, or what of it the motion can hold.
  LdMatrix motion{};
  bool placement_known = false;
};

struct LW_State {
  std::unique_ptr<Export_IO_File> scene;  // open while the scene file is written
  std::int32_t object_counter = 1;
  std::string output_directory;           // without a trailing separator
  std::string base_name;
  std::string current_file;               // the object file being written, for messages
  std::deque<LW_Scene_Item> items;        // in creation order
  std::vector<Surface_Type*> surfaces;    // the current object file's surface list
  std::vector<std::pair<std::string, std::string>> issued;  // (asked for, issued)
  // The files of the export, held until the whole export is done.
  std::unique_ptr<LX_Output_Batch> held;
  bool failed = false;
  bool rate_reported = false;
  // The scene's animation statistics, gathered once at the start of an
  // export with animation data: each asking walks every channel.
  LX_AnimStatistics animation{};
};
extern LW_State lw_export_state;

// The scene file is open and written.
bool LX_LW_Scene_Open();

// Resets the state (lists emptied, held files removed when asked).
void LX_LW_Reset_State(bool remove_held);

// --- files ---------------------------------------------------------------------------

// Opens a file of the export, to be held back with the others until the
// whole export is done. False after a report naming `caller`.
bool LX_LW_Open_Held(Export_IO_File& file, const std::string& target, const char* caller);
// Closes a held file; false when it could not be written completely.
bool LX_LW_Close_Held(Export_IO_File& file, const std::string& target);
// Puts every held file in place together (true), or, when one cannot go,
// says so (false).
bool LX_LW_Publish_Held();
// Removes every held file: the targets stay as they were.
void LX_LW_Remove_Held();

// A name read from the scene made into one safe file-name component:
// '/', '\', ':' and control characters become '_', a leading '.' or '~'
// becomes '_', and an empty name becomes "_".
std::string LX_LW_File_Component(const std::string& name);
// "<output directory>/<name><extension>", or the bare name without one.
std::string LX_LW_Output_Path(const std::string& name, const char* extension);

// --- names ---------------------------------------------------------------------------

// Forgets every name issued.
void LX_LW_Reset_Names();
// Issues an object or null name (unique within the export; 8 characters at
// most with "use_short_filenames" when short is set).
std::string LX_LW_Make_Unique_Name(const char* name, bool short_form);
// The name of one part of a split mesh.
std::string LX_LW_Make_Part_Name(const char* name);

// --- object files -------------------------------------------------------------------

// Prepares the mesh and writes it as one object file, or several when its
// points or texture coordinates exceed the format's 16-bit numbers. The
// mesh may be replaced through the reference. 0 success, 1 failure.
int LX_LW_Write_Mesh_Data(LX_IndexedPolygons_Struct** mesh, Comm_Type* instance, const char* report_name,
                          const char* object_name, Export_Stats* stats, LW_Scene_Item* item,
                          const LdMatrix* placement);

// Big-endian LWOB bytes of one object file, lengths patched in place.
class LW_Bytes {
 public:
  void U1(std::uint8_t v) { bytes_.push_back(v); }
  void U2(std::uint32_t v);
  void U4(std::uint32_t v);
  void F4(float v);
  void Id(const char* id) { bytes_.insert(bytes_.end(), id, id + 4); }
  // The characters, a zero byte, and one more when needed for even length.
  void S0(const std::string& text);
  void Point(float x, float y, float z) {
    F4(x);
    F4(y);
    F4(-z);
  }
  // A chunk head with its length to patch; Close pads odd data to even.
  std::size_t Open_Chunk(const char* id);
  void Close_Chunk(std::size_t mark);
  std::size_t Open_Sub(const char* id);
  void Close_Sub(std::size_t mark);
  void Patch_U4(std::size_t at, std::uint32_t v);
  std::size_t Size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& Data() const { return bytes_; }
  void Reserve(std::size_t n) { bytes_.reserve(n); }
  void Clear() { bytes_.clear(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Size of S0 text in bytes.
inline std::size_t LX_LW_S0_Size(const std::string& text) { return text.size() + 1 + ((text.size() + 1) & 1); }

// --- surfaces and images -----------------------------------------------------------

// The name a surface is listed under.
const char* LX_LW_Surface_Name(const Surface_Type* surface);
// The SURF chunks of the current object's list; *written receives their
// number. 0, or 1 after a user interrupt.
int LX_LW_Write_Surfaces(LW_Bytes& out, std::int32_t* written);
// A coefficient as a LightWave level (0 .. 256).
std::uint16_t LX_LW_Surface_Level(bool override_enabled, float override_value, float coefficient, float multiplier);
// The image a surface's UView data names (its first enabled colour image
// layer), with that layer's offsets and scales; false when it has none.
struct LW_UView_Layer {
  std::string image;
  float u_offset = 0, v_offset = 0, u_scale = 1, v_scale = 1;
};
bool LX_LW_UView_Layer(const Surface_Type* surface, LW_UView_Layer* layer);
// The name under which output refers to an image (may record a conversion).
std::string LX_LW_Output_Image_Name(const char* image_file);
// Converts the recorded images; false when one could not be written
// (reported), after the others were tried.
bool LX_LW_Convert_Bitmaps();
std::size_t LX_LW_Bitmap_Count();
void LX_LW_Free_Bitmaps();

// --- scene file ---------------------------------------------------------------------

void LX_LW_Write_Scene_Header();
// The nearest item above that carries its placement in its motion, or null.
const LW_Scene_Item* LX_LW_Anchor(const LW_Scene_Item* item);
// The anchor of a new item under `parent` (done with, so final), or null.
const LW_Scene_Item* LX_LW_Anchor_Below(const LW_Scene_Item* parent);
// Sets where the file places an item that carries its motion (`keyed`: a
// key envelope), once; a key-framed item whose keys cannot hold how it is
// placed is reported.
void LX_LW_Place_Item(LW_Scene_Item* item, Comm_Type* instance, bool keyed);
// The block of a mesh object after "LoadObject".
void LX_LW_Write_Object_Block(const std::string& issued_name, Comm_Type* instance, LW_Scene_Item* item,
                              bool* animated);
void LX_LW_Write_Pivot_Line(const LdVector& pivot);
void LX_LW_Write_Shadow_Options(const LW_Scene_Item* item);
// The block of a null object, with its pivot node when it needs one.
void LX_LW_Write_Null_Block(Comm_Type* instance, const char* name, LW_Scene_Item* item,
                            const LW_Scene_Item* parent, bool pivot, const LdVector& pivot_offset,
                            const LdEulerAngles& pivot_angles);
// The one-key values of a local matrix ("  x y -z    -h -p b    sx sy sz").
void LX_LW_Output_Matrix_Key(const LdMatrix* matrix);
void LX_LW_Write_Scene_Trailer(Export_Stats* stats);
// Heading and pitch in degrees of a light aimed along its line.
void LX_LW_Light_Aim(Comm_Type* light, LdVector* position, double* heading, double* pitch);
// The camera's zoom factor from its window.
double LX_LW_Zoom_Factor(const struct Camera_Type* camera);
void LX_LW_Window_Scales(const struct Camera_Type* camera, float* sx, float* sy);

// --- envelopes ----------------------------------------------------------------------

// An ObjectMotion envelope of the instance's channels; false when there is
// nothing to write (the caller writes the one-key motion).
bool LX_LW_Output_Instance_Animation_Data(Comm_Type* instance);
bool LX_LW_Output_Camera_Animation_Data(Comm_Type* camera, bool* zoom_written);
int LX_LW_Output_Zoom_Envelope(Comm_Type* fov_channel, const struct Camera_Type* camera);
// The frame rate envelopes use: the scene's, or 30 (reported) when it is
// not in 1 .. 4800.
std::int32_t LX_LW_Frame_Rate();
// Frame number of a key time.
long LX_LW_Frame_Of(std::int64_t ticks, std::int32_t rate);
// The scene text the envelopes build before it goes to the scene file.
void LX_LW_Scene_Put(const std::string& text);
