// The LightWave importer's own declarations: its options, the state of one
// import run, the records of an object file (surface names, surface and
// texture descriptions, UView coordinates, the mesh) and the functions the
// object reader, the surface reader, the object output and the scene
// reader call on each other.
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

// --- options -----------------------------------------------------------------------

// Defaults are set on the first call of the process only; an option given
// to one import stays in force for the next ones.
extern std::int16_t lw_compute_normals;
extern std::int16_t lw_make_surfnames_unique;
extern std::int16_t lw_import_keyframe0_only;
extern std::int16_t lw_print_warnings;
extern std::int16_t lw_import_uview_txtr_coords;
extern std::int16_t lw_print_statistics_var;
extern float lw_smoothing_angle;
extern std::int16_t lw_output_debug_info;
extern std::int16_t lw_strip_filepaths_from_images;
extern char* lw_newtek_root_directory;
extern std::int16_t lw_explode_obj_by_surf_name;
extern std::uint8_t lw_globals_initialized;

void lw_init_import_variables();
std::span<const Converter_Setting> LW_Settings();

inline constexpr char kLwEntryName[] = "ImportConverter_Lightwave()";
inline constexpr Format_Code kLwFormat = 6;

// --- the state of one import run ----------------------------------------------------

struct LW_Counters {
  long polygons = 0;
  long vertex_coords = 0;
  long vertex_indices = 0;
  long surface_defs = 0;
  long objects = 0;  // objects made (exploded parts included)
};

// A texture layer made on a surface, kept for the debug listing and tests.
struct LW_Layer_Request {
  std::string surface;
  std::string layer;    // "layer 1", ...
  std::string texture;  // the unique texture name
  std::uint16_t channel = 0;
  float amount = 0;
};

struct LW_Run {
  FILE* debug = nullptr;  // "debuglw.txt" when asked for
  LW_Counters counts;
  std::uint64_t file_offset = 0;  // of the object file's chunk being read
  std::uint64_t file_size = 0;
  std::string object_path;  // the object file being read
  // The folder (whole) the object's image names are found from: its own,
  // or for an object a scene loads the scene's, which LightWave writes
  // the names an object holds from.
  std::string image_folder;
  std::vector<LW_Layer_Request> layers;
  int depth = 0;  // envelope nesting of the scene reader
};
extern LW_Run lw;

void LW_Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Leaves the import after `text` was reported (severity 4): everything the
// import made is removed again.
[[noreturn]] void LW_Fail(const std::string& text);

// 1 a LightWave object or scene file, -1 it cannot be opened, -2 another
// format.
int lw_auto_detect_filetype(const char* path);
// One import of the opened file: 0 done, 1 failed (nothing of it remains).
// A text mode other than 0 writes objects as Lumscript text to lw_outfile.
int lw_convert_lw_file(const char* path, std::int16_t text_mode);
extern FILE* lw_outfile;

// Rewrites a file name read from a LightWave file: the last keep + 1 path
// components (a leading drive or separator cut), lower case, and the image
// endings LightWave used (and ".lwo" when convert_lwo) as ".iff". Returns
// the number of separators counted.
int convert_lw_filename(std::string& name, int keep, bool convert_lwo);

// An IFF string: text up to its NUL, padded to an even length; at most
// kLwStringLimit characters are kept, the rest is passed over.
inline constexpr std::size_t kLwStringLimit = 1023;
void LW_Read_IFF_String(LX_Byte_Cursor& data, std::string& out);

// --- object files -----------------------------------------------------------------------

// Per surface of an object's surface list.
struct LW_Surface_Info {
  float smoothing_angle = 0;  // degrees
  std::int16_t smoothing = 0;
  std::int16_t has_projection = 0;
  std::int16_t projection = -1;  // -1 none, 0 planar, 1 spherical, 2 cylindrical, 3 cubic
  LdVector centre{0, 0, 0};
  LdVector size{0, 0, 0};
  std::int16_t x_axis = 0, y_axis = 0, z_axis = 0, world = 0;
};

struct LW_Surface_Name {
  std::string read;   // as in the file
  std::string scene;  // the surface made for it
};

// UView texture coordinates of one object.
struct LW_UVIEW_Data {
  int version = 0;
  bool loaded = false;
  std::string path;                       // the ".uv" file
  std::vector<std::string> images;        // "" for none
  std::vector<std::string> surfaces;      // version 2
  std::vector<LdVector> coords;           // (u, 1 - v, 1)
  std::vector<std::int32_t> per_polygon;  // coordinates of each polygon
};

// Reads the ".uv" file beside the object when there is one: true when it
// was read whole (data holds it), else data is empty (errors printed).
bool LW_UVIEW_File_Parser(const char* object_path, LW_UVIEW_Data& data);
// The image the UView file gives the surface at `position` of the list
// (version 1) or of that name (version 2); "" for none.
std::string LW_UVIEW_Image_For(const LW_UVIEW_Data& data, std::size_t position, const std::string& read_name);

// The mesh of one object file as read: indices counted from 1; per polygon
// the surface's position in the list, -1 for the default surface.
struct LW_Mesh {
  std::vector<LdVector> vertices;
  std::vector<std::int32_t> counts;
  std::vector<std::int32_t> indices;
  std::vector<std::int32_t> surface_of;
};

// Where an object goes and what its reader hands back.
struct LW_Object_Place {
  std::string parent = "world";  // "world", or an object of a scene
  bool from_scene = false;
  std::string scene_folder;  // of the scene that loads it (whole), when from_scene
  std::string instance;  // out: the top instance made
  std::string object;    // out: the top object made
};

// Reads one LWOB object file from the reader (positioned at its start) and
// makes its object(s). 0 done; 1 after its reason was reported (nothing
// of the object is made then).
int read_LWOB(LX_File_Reader& file, const char* path, std::int16_t text_mode, LW_Object_Place& place);

// The body of a "SURF" chunk after its name; name is the surface's name in
// the scene, info may be null.
void lw_read_surface(LX_Byte_Cursor& data, const std::string& name, std::int16_t text_mode, LW_Surface_Info* info,
                     const std::string& uview_image);

// Makes the object(s) of a mesh (negating z) and places the instance(s).
struct LW_Object_Input {
  std::string base;  // the file's base name
  LW_Mesh& mesh;
  std::vector<LW_Surface_Name>& surfaces;
  std::vector<LW_Surface_Info>& infos;
  LW_UVIEW_Data& uview;
  std::int16_t text_mode = 0;
};
void lw_output_object(LW_Object_Input& in, LW_Object_Place& place);

// --- texture descriptions, layers and projections -------------------------------

struct LW_Texture_Info {
  std::uint16_t channel = 0;  // 0 colour .. 6 bump
  std::string image;          // "" no image
  LdVector size{0, 0, 0}, centre{0, 0, 0}, falloff{0, 0, 0}, velocity{0, 0, 0}, colour{0, 0, 0};
  float value = 0, amplitude = 0;
  std::int16_t frequencies = 0;
  float aa_strength = 1.0f, opacity = 1.0f;
  float param[3] = {0, 0, 0};
  std::int16_t kind = -1;  // procedural kind, -1 none
  std::int16_t flags = 0;
  bool wrap_w = true, wrap_h = true;
  bool x_axis = false, y_axis = false, z_axis = false, world = false, negative = false, blending = false,
       antialias = false;
  std::string type;       // "Planar Image Map", ...
  std::string reference;  // reference object, not used
};

// The first procedural description gets its kind; the first image-map
// description gives the record its projection.
void lw_recognise_textures(std::vector<LW_Texture_Info>& textures, LW_Surface_Info& info);
// The surface's texture layers (only for a surface with an image-map projection).
void lw_make_texture_layers(const std::string& surface, std::vector<LW_Texture_Info>& textures, int projection);
// The instance's texture projection from the record (nothing without one).
void lw_set_txtrproj_info(const char* instance, const LW_Surface_Info& info);
// Copies one instance's projection parameters to another.
int lw_copy_txtrproj_info(const char* from_instance, const char* to_instance);

// --- scenes -------------------------------------------------------------------------------

// Reads a scene file (a text file starting "LWSC"): 1 read, 0 failed after
// its reason was reported.
int LW_Read_Scene_File(LX_File_Reader& file, const char* path, std::int16_t mode);
