// The DirectX exporter's own declarations: its options and export state,
// the token writer of the binary form, names and matrices, the templates,
// and the writers of meshes and materials shared by its files.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/api/lx_types.h"
#include "translator/frontend/export_io_file.h"
#include "translator/frontend/export_texture_references.h"

struct Comm_Type;
struct LX_IndexedPolygons_Struct;
struct LX_Walk_State;
struct Surface_Type;

// Names of the reporting functions, and the mesh size that is announced.
inline constexpr char kXofEntry[] = "LX_Export_XOF_File()";
inline constexpr char kXofCallback[] = "LX_XOF_Database_Callback()";
inline constexpr std::int32_t kXofAnnounceAbove = 2000;

// --- options --------------------------------------------------------------------

inline constexpr std::int32_t XOF_SELECT_MATERIALS = 0x40;
inline constexpr std::int32_t XOF_SELECT_NORMALS = 0x400;
inline constexpr std::int32_t XOF_SELECT_COLORS = 0x800;
inline constexpr std::int32_t XOF_SELECT_TEXTURES = 0x1000;

struct XOF_Options {
  std::string filename;
  std::uint8_t binary_output = 0;
  std::uint8_t file_version = 32;
  std::uint8_t triangulate_polygons = 0;
  std::uint8_t reverse_poly_orientation = 0;
  std::uint8_t convert_texture_images = 0;
  std::uint8_t include_templates = 1;
  std::uint8_t output_animation_data = 1;
  std::uint8_t enable_texture_references = 1;
  std::int16_t texture_x_res = 0;
  std::int16_t texture_y_yres = 0;
  std::uint8_t texture_format_type = 0;
  float world_scale_factor = 1.0f;
  float alpha_color_delta = 0.0f;
  float alpha_color_max = 1.0f;
  std::int32_t select_flags = 0x1C40;
  std::uint8_t encapsulate_with_frames = 1;
  std::uint8_t output_xform_matrices = 1;
  std::uint8_t flip_all_normals = 0;
  std::uint8_t allow_geometry_mods_for_uv = 1;
  std::uint8_t output_single_mesh = 0;
  std::uint8_t setdiffuse2white = 0;
  std::uint8_t setspecular2white = 0;
  std::uint8_t setemissive2black = 0;
  std::uint8_t set_alphato1 = 0;
  std::uint8_t textured_faces_are_white = 1;
  std::uint8_t txtr_bitmap_depth = 24;
  std::uint8_t convert_rhcs2lhcs = 1;
  std::int16_t time_scale_factor = 1;
  std::uint8_t output_abs_bitmap_filepaths = 1;
  std::uint8_t invert_texture_v_coords = 1;  // the format's v runs down from the top
  std::string prepend_filenames_with_specific_path_string;
  std::uint8_t use_forward_slash_paths = 1;
};

// --- export state -----------------------------------------------------------------

struct XOF_Animated_Instance {
  Comm_Type* node;
  std::string frame_name;
};

// The frames a node left open for the hierarchy callback to close.
struct XOF_Open_Frames {
  bool own = false;
  bool animation = false;
  bool inverse_pivot = false;
};

// Where the source image is and the name of the file the TextureFilename
// refers to (written under that name, beside the file; claimed for the
// source).
struct XOF_Texture_Conversion {
  std::string source;
  std::string target;
};

struct XOF_Export_State {
  XOF_Options options;
  Export_IO_File* out = nullptr;
  std::string full_path;
  LX_Walk_State* walk = nullptr;
  Comm_Type* current_instance = nullptr;
  // Frames are on / meshes stay in their own space (derived settings).
  bool frames = false;
  bool object_space = false;
  // Texture images to convert, each target once, in first-use order.
  std::vector<XOF_Texture_Conversion> texture_conversions;
  // The reference written for each image, by its file, decided once.
  std::map<Export_Image_Key, std::string> texture_references;
  std::vector<XOF_Animated_Instance> animated_instances;
  // Exported material name of each surface name (the first given).
  std::unordered_map<std::string, std::string> material_names;
  std::vector<std::string> material_order;  // exported names, to refuse a second entry
  std::unordered_map<Comm_Type*, XOF_Open_Frames> open_frames;
  bool animation_frame_written = false;
};
extern XOF_Export_State xof;

inline bool xof_binary() { return xof.options.binary_output != 0; }

// Fills xof.options from the defaults and the option arrays, then applies
// the derived settings.
void LX_XOF_Read_Options(const char** names, void** values);

// --- binary tokens ----------------------------------------------------------------

enum XOF_Token : std::uint16_t {
  XOF_TOKEN_NAME = 1,
  XOF_TOKEN_STRING = 2,
  XOF_TOKEN_INTEGER = 3,
  XOF_TOKEN_GUID = 5,
  XOF_TOKEN_INTEGER_LIST = 6,
  XOF_TOKEN_FLOAT_LIST = 7,
  XOF_TOKEN_OBRACE = 10,
  XOF_TOKEN_CBRACE = 11,
  XOF_TOKEN_OBRACKET = 14,
  XOF_TOKEN_CBRACKET = 15,
  XOF_TOKEN_DOT = 18,
  XOF_TOKEN_COMMA = 19,
  XOF_TOKEN_SEMICOLON = 20,
  XOF_TOKEN_TEMPLATE = 31,
  XOF_TOKEN_WORD = 40,
  XOF_TOKEN_DWORD = 41,
  XOF_TOKEN_FLOAT = 42,
  XOF_TOKEN_LPSTR = 49,
  XOF_TOKEN_ARRAY = 52,
};

// A GUID in the DirectX layout.
struct XOF_Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};
// The record of "3D82AB43-62DA-11cf-AB39-0020AF71E433".
XOF_Guid LX_XOF_Parse_Guid(std::string_view text);

void LX_XOF_Bin_Token(XOF_Token code);
void LX_XOF_Bin_Dword(std::uint32_t value);
void LX_XOF_Bin_Float(float value);
void LX_XOF_Bin_Write_Bytes(std::size_t count, const void* bytes);
void LX_XOF_Bin_Integer(std::uint32_t value);
// The list token, the count and the values; nothing for a count below 1.
void LX_XOF_Bin_Integer_List(std::int64_t count, const std::uint32_t* values);
void LX_XOF_Bin_Float_List(std::int64_t count, const float* values);
// The head of a list whose `count` values the caller writes next with
// LX_XOF_Bin_Dword / LX_XOF_Bin_Float.
void LX_XOF_Bin_List_Head(XOF_Token code, std::int64_t count);
void LX_XOF_Bin_Name(const char* text);
void LX_XOF_Bin_String(const char* text);
void LX_XOF_Bin_Guid(const XOF_Guid& guid);
// NAME of the type, NAME of the legal instance name when one is given, OBRACE.
void LX_XOF_Bin_Open_Object(const char* type, const char* name);
void LX_XOF_Bin_Close();
// "xof 0302bin 0032", the templates when asked for, the Header object.
void LX_XOF_Bin_File_Start();

// --- names, matrices, templates -----------------------------------------------------

// Trailing "#digits" and blanks removed, "default" -> "xof_default",
// a leading digit prefixed "n_", other characters than 0-9 a-z A-Z -> '_'.
std::string LX_XOF_Make_Legal_Name(std::string_view name);
// The legal name made unique within the kind (Lt_INSTANCE or Lt_SURFACE).
std::string LX_XOF_Unique_Name(LdToken kind, std::string_view name);
// Writes a name into the text, every character but 0-9 a-z A-Z as '_'.
void LX_XOF_Write_Name(std::string_view name);
// Four text lines, or a FLOAT_LIST of 16 values.
void LX_XOF_Write_Matrix(const LdMatrix& m);
void LX_XOF_Write_Templates();

// --- frames -------------------------------------------------------------------------

// Opens the own frame "Frame_<name>" of a node, with its matrix when
// matrices are on.
// Text frames start on a line of their own after a blank one, unless
// `after_comment`.
void LX_XOF_Open_Frame(const std::string& frame_name, const LdMatrix& matrix, bool after_comment = false);
// Opens the node's animation frame (its pose at its first key, which the
// keys replace where they are played), and for a group its inverse-pivot
// frame; 1 when it did.
int LX_XOF_Write_Animation_Frames(Comm_Type* node, bool with_inverse_pivot);
// The AnimationSet of every instance given an animation frame.
void LX_XOF_Write_AnimationSet();
// 1 when the node is driven by key-frame controllers and animation is on.
bool LX_XOF_Node_Is_Animated(Comm_Type* node);
// The pivot matrix of the instance; 0 when it has no local-axes record.
int LX_XOF_Get_Pivot_Matrix(Comm_Type* node, LdMatrix* matrix);
// 1 when children are reached below the node (its own or its object's).
bool LX_XOF_Has_Children(Comm_Type* node);
void LX_XOF_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                              LdMatrix* matrix_stack);
void LX_XOF_Hierarchy_Callback(std::int32_t level, std::int16_t begin, Comm_Type* node,
                               std::int16_t object_children);

// --- meshes ---------------------------------------------------------------------------

// Writes one mesh (with its frames when frames are on). The mesh may be
// replaced. 0 success, 1 failure (interrupt, failed step, write error).
int LX_XOF_Write_Mesh_Data(LX_IndexedPolygons_Struct** mesh, Export_Stats* stats);
// Gives every vertex one texture coordinate with its surface's layer
// transform applied. 0 done or nothing to do, -2 on interrupt or shortage.
int LX_XOF_DuplicateVerticesForTexturing(LX_IndexedPolygons_Struct* mesh);

// --- materials and textures ---------------------------------------------------------

// A surface's texture layer as the exporter reads it.
struct XOF_Texture_Layer {
  std::string image;  // image file name of the layer's texture
  float u_scale = 1, v_scale = 1;  // stored as reciprocals of the layer's scales
  float u_offset = 0, v_offset = 0;
  bool image_map_enabled = false;  // layer enabled, its texture an enabled image map
  float crop_u = 0, crop_u_extent = 1, crop_v = 0, crop_v_extent = 1;
};
// The layer of a surface that gives its texture image; false when none.
bool LX_XOF_Find_Texture_Layer(const Surface_Type* surface, XOF_Texture_Layer* layer);

// The material block; *count receives the number of materials written.
// 1 when interrupted, else 0.
int LX_XOF_Write_All_Materials(std::int32_t* count);
// One Material (named in text unless `anonymous`); adds 1 to *count.
void LX_XOF_Write_Material(Surface_Type* surface, std::int32_t* count, bool anonymous);
void LX_XOF_Write_TextureFilename(const char* image);
// The name a TextureFilename gives the image, in the separators of the
// form written: the converted image beside the file, else the source image
// (absolute with "output_abs_bitmap_filepaths", else from the file's
// folder), or the given path joined to the base name and extension. When
// the image is to be converted, *conversion_source receives where it is
// and *conversion_target the name of the file to write, claimed for the
// source (numbered "_1", "_2" ... while another image holds the name).
std::string LX_XOF_Texture_Reference(const char* image, std::string* conversion_source,
                                     std::string* conversion_target = nullptr);
// The exported material name of a surface name, or null.
const std::string* LX_XOF_Lookup_Material_Name(const char* surface_name);
void LX_XOF_Add_Texture_Conversion(const std::string& source, const std::string& target);
// Converts the listed images beside the output file; false when one could
// not be written (reported), after the others were tried.
bool LX_XOF_Convert_Texture_Images();
