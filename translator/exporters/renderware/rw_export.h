// The RenderWare script exporter's own declarations: its options, the run
// state of one export, and the writers of clumps, meshes, materials and
// texture names shared by its files.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/api/lx_types.h"
#include "translator/frontend/export_io_file.h"
#include "translator/frontend/export_texture_references.h"

struct Comm_Type;
struct LX_IndexedPolygons_Struct;
struct LX_Walk_State;
struct Surface_Type;
struct LX_Image_Node;

inline constexpr char kRwEntry[] = "LX_Export_RW_File()";
inline constexpr char kRwCallback[] = "LX_RW_Database_Callback()";
inline constexpr char kRwMeshCaller[] = "LX_RW_Write_Mesh_Data()";

inline constexpr std::int32_t RW_SELECT_MESH = 0x2;
inline constexpr std::int32_t RW_SELECT_BITMAPS = 0x8;
inline constexpr std::int32_t RW_SELECT_MATERIALS = 0x40;
inline constexpr std::int32_t RW_SELECT_NORMALS = 0x400;
inline constexpr std::int32_t RW_SELECT_TEXTURES = 0x1000;

struct RW_Options {
  std::string filename;
  std::uint8_t binary_output = 0;
  std::uint8_t file_version = 21;
  std::uint8_t triangulate_polygons = 0;
  std::uint8_t reverse_poly_orientation = 0;
  std::int32_t select_flags = 5194;
  std::uint8_t output_comments = 1;
  std::uint8_t enable_hierarchy = 1;
  std::uint8_t scale_option = 0;
  float scale_maximum = 2.0f;
  float scale_absolute = 1.0f;
  std::uint8_t use_dos_filenames = 0;
  std::uint8_t strip_filepaths = 0;
  std::uint8_t geometry_sample = 2;
  std::uint8_t light_sample = 1;
  std::uint8_t texture_mode = 7;
  std::uint8_t doublesided_materials = 1;
  std::uint8_t auto_convert_bitmaps = 0;
  std::uint8_t confirm_bitmap_overwrites = 0;
  std::uint8_t convert_bitmap_file_xtns = 0;
  std::uint8_t texture_bitmap_depth = 24;
  std::int16_t texture_x_res = 1;
  std::int16_t texture_y_res = 1;
  std::string autoconvert_bitmap_format_string;
  std::string convert_file_extension_string;
};

// One texture image as the file names it.
struct RW_Txtr_File_Name_Node {
  std::string source;  // lower-cased
  std::string target;  // the name written into the file
  std::string given;   // as the scene hands it (the file found, or the name given)
  Export_Image_Key key;  // the image, by its file
  LdToken type = nullptr;   // of the name made for it
  std::string file;    // that name's file part, the image made in the output folder
  std::string found;   // where the source image is; empty when nowhere
  bool convert = false;  // `file` is made from `found`
};

struct RW_Export_State {
  RW_Options options;
  Export_IO_File* out = nullptr;
  std::string full_path;
  std::int32_t level = 0;
  std::int32_t tag = 1;
  bool texture_refs_written = false;
  Comm_Type* current = nullptr;
  // The whole-scene scale and its inverse, computed once per export.
  LdMatrix scale;
  LdMatrix inverse_scale;
  float scale_factor = 1.0f;
  // Nodes whose clump is open until the last list of their children ends.
  std::unordered_set<Comm_Type*> open_clumps;
  std::vector<RW_Txtr_File_Name_Node> textures;
};
extern RW_Export_State rw;

inline bool rw_comments() { return rw.options.output_comments != 0; }

// Lines are indented by one tab a nesting level down to this depth and no
// further: a chain thousands of levels deep would otherwise put more tabs
// than text on every line, its file growing with the square of the depth.
inline constexpr std::int32_t kRwDeepestIndent = 16;
inline std::int32_t rw_indent() { return rw.level < kRwDeepestIndent ? rw.level : kRwDeepestIndent; }

void LX_RW_Read_Options(const char** names, void** values);

// The current level's indentation, then the text.
void LX_RW_Line(const char* text);
void LX_RW_Write_Transform(const LdMatrix& m);
// Opens a clump: ClumpBegin (the text given), transform, joint; level + 1.
void LX_RW_Open_Clump(const char* begin_line_head, const char* name, const char* begin_line_tail,
                      const LdMatrix& m);
// Closes a clump: level - 1, the joint and transform ends, then the given
// ClumpEnd text.
void LX_RW_Close_Clump_Head();

float LX_RW_Compute_Scale_Matrix(LdMatrix* out);
void LX_RW_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                             LdMatrix* matrix_stack);
void LX_RW_Hierarchy_Callback(std::int32_t level, std::int16_t begin, Comm_Type* node, std::int16_t object_children);

int LX_RW_Count_Corners(std::int32_t count, const std::int32_t* indices, std::int32_t* kept);
int LX_RW_Write_Mesh_Data(LX_IndexedPolygons_Struct* mesh, Export_Stats* stats, Surface_Type* own_surface);
void LX_RW_Write_Material(Surface_Type* surface);

// The list name of an image (found, or appended to the list).
const RW_Txtr_File_Name_Node& RW_AddNewTxtrFileNameNode(const char* image_name);
std::string LX_RW_Make_Txtr_File_Name(const std::string& source, int number);
// Writes the listed images beside the file; false when one could not be
// written (reported), after the others were tried.
bool LX_RW_Convert_Bitmaps();
void LX_RW_Free_Txtr_List();
