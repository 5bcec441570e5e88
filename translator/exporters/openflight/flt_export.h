// The OpenFlight exporter's own declarations: its options and export-wide
// state, the big-endian record writer every part writes through, the
// palettes (materials, textures, lights, eyepoints), the texture files
// written beside the database, and the node tree with its geometry.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct Surface_Type;
struct LX_Walk_State;
struct LX_Image_Node;
struct LdSurfTxtr;

// --- options ------------------------------------------------------------------

struct FLT_Options {
  std::string filename;
  std::int32_t revision = 1420;
  std::int16_t enable_mesh_data = 1;
  std::int16_t enable_hierarchy = 1;
  std::int16_t enable_transforms = 1;
  std::int16_t enable_dof_nodes = 0;
  std::int16_t enable_cameras = 1;
  std::int16_t enable_lights = 1;
  std::int16_t enable_polygon_materials = 1;
  std::int16_t enable_bitmap_references = 1;
  std::int16_t enable_normals = 1;
  std::int16_t enable_texture_coords = 1;
  std::int16_t enable_vertex_colors = 0;
  std::int16_t enable_backfaces = 0;
  std::int16_t flip_all_normals = 0;
  std::int16_t reverse_poly_orientation = 0;
  std::int16_t output_y_up = 0;
  std::int16_t triangulate_concave_polygons = 0;
  std::int16_t triangulate_all_polygons = 0;
  std::int16_t create_export_directory = 0;
  std::int16_t use_absolute_file_paths = 1;
  std::string prefix;  // "optional_bitmap_pathname_prefix"; empty: none
  std::int16_t convert_texture_images = 1;
  std::string bitmap_extension;  // "bitmap_file_extention", with its '.'; empty: none
  std::int16_t texture_bitmap_depth = 24;
  std::int16_t texture_x_res = 1;
  std::int16_t texture_y_res = 1;
  std::int16_t confirm_bitmap_overwrites = 0;
  std::int16_t decal_textures = 0;
  std::int16_t convert_to_unix_paths = 0;
  std::int16_t enable_animation = 0;
  bool anim_instances_given = false;
  std::int16_t anim_instances = 0;
  std::int16_t swing_animation = 0;
  std::int16_t frame_rate = 30;
};
extern FLT_Options flt_out;

// Fills flt_out from its defaults and the option arrays (integers by their
// low 16 bits; a later duplicate overrides an earlier one; an unknown name
// is reported and skipped).
void LX_FLT_Read_Options(const char** names, void** values);

// Export-wide state; one export at a time.
struct FLT_State {
  std::string export_directory;  // ends in '/' unless empty
  std::string output_path;       // the database file
  std::int32_t animation_time = 0;
  bool animating = false;      // the frame loop runs
  bool instance_mode = false;  // frames share their objects as instances
  std::int64_t vertex_offset = 8;  // of the next vertex record in the vertex palette
  std::int32_t groups = 0, objects = 0, faces = 0, dofs = 0, lights = 0;
  std::int16_t instance_numbers = 0;
  bool interrupted = false;  // the user stopped the export (else a failure was reported)
  std::unordered_map<std::string, std::int16_t> instance_groups;  // instance numbers by group name
};
extern FLT_State flt_state;

// --- record writer --------------------------------------------------------------

// Big-endian writes into a block buffer in front of the output stream;
// values known only later are patched in the buffer, or in the file when
// their block has gone out. Every write, seek and flush is checked; after
// the first failure nothing more is written and Failed() stays true.
class FLT_Writer {
 public:
  void Begin(FILE* stream);
  void End();

  void Byte(std::uint8_t v) { put(&v, 1); }
  void Int16(std::int32_t v);  // the low 16 bits
  void Int32(std::int32_t v);
  void Float32(float v);
  void Float64(double v);
  void Zeros(std::size_t n);
  // A fixed-width name field: at most width - 1 characters, zero-padded.
  void Name(const char* text, std::size_t width);
  void Head(std::int32_t opcode, std::int32_t length) {
    Int16(opcode);
    Int16(length);
  }
  // A toolkit point in the file's axes (z up unless "output_y_up").
  void Point64(const float* p);
  void Point32(const float* p);

  // Room for n bytes at the end, filled by the caller.
  std::uint8_t* Reserve(std::size_t n);

  std::uint64_t Position() const { return flushed_ + buffer_.size(); }
  void Patch16(std::uint64_t position, std::int32_t value);
  void Patch32(std::uint64_t position, std::int32_t value);
  bool Failed() const { return failed_; }
  bool Flush();

 private:
  void put(const void* data, std::size_t n);
  void patch(std::uint64_t position, const std::uint8_t* bytes, std::size_t n);
  void fail();

  FILE* stream_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t flushed_ = 0;
  bool failed_ = false;
};
extern FLT_Writer flt_file;

// Big-endian stores into a reserved block.
std::uint8_t* flt_put16(std::uint8_t* p, std::int32_t v);
std::uint8_t* flt_put32(std::uint8_t* p, std::int32_t v);
std::uint8_t* flt_put_float32(std::uint8_t* p, float v);
std::uint8_t* flt_put_float64(std::uint8_t* p, double v);

// The file's axes of a toolkit point: (x, -z, y), or as it is with y up.
void flt_convert_point(const float* p, double out[3]);

void lx_flt_push_level();
void lx_flt_pop_level();
// The long identifier record of a name that its 8-byte field cannot hold
// (8 characters or more); nothing for a shorter name.
void lx_flt_write_long_id(const char* name);
bool flt_reserved_name(const char* name);

// --- palettes and light sources -------------------------------------------------

struct FLT_Texture_Entry {
  const LX_Image_Node* image;
  std::string source;   // the image file name in lower case
  std::string written;  // the name written into the database
  std::string file;     // the image the database names (converted into the export or prefix directory, or the source)
  std::string found;    // where the source image is; empty when nowhere
  bool convert = false;  // `file` is written from `found`
  bool refused = false;  // too long for the palette, and said so
  LdToken image_type;  // of the written name
};

void LX_FLT_Palettes_Reset();
// The material palette (empty with null); returns the number of entries.
std::int32_t LX_FLT_Write_MaterialPaletteData(Surface_Type* first);
void lx_flt_write_texture_palette(Surface_Type* first);
void lx_flt_write_light_palette();
void lx_flt_write_light_sources();
void lx_flt_write_eyepoint_palette();
// The material index of a surface, or -1.
std::int32_t lx_flt_material_index(const Surface_Type* surface);
// The texture index of an image file name, or -1.
std::int32_t lx_flt_find_texture_index(const char* image_file);
// The first usable texture layer of a surface (image map, enabled), or null.
const LdSurfTxtr* lx_flt_usable_layer(const Surface_Type* surface);
const char* lx_flt_layer_image(const LdSurfTxtr* layer);
const std::vector<FLT_Texture_Entry>& lx_flt_textures();

// After the database: the conversion of the texture images and their
// attribute files. Each is false when a file could not be written
// (reported), after the others were tried.
bool lx_flt_convert_textures();
bool LX_FLT_Write_TextureAttrFiles();
// The directory converted images and attribute files go into (ends in '/'
// unless empty).
std::string lx_flt_texture_directory();

// Yaw and pitch (degrees) of a direction in the file's axes; a vertical
// direction has yaw 0.
void flt_yaw_pitch(const double d[3], double* yaw, double* pitch);

// --- node tree and geometry -------------------------------------------------------

struct FLT_Mesh_Record {
  std::vector<std::int32_t> corners;     // vertex records per polygon
  std::vector<Surface_Type*> surfaces;   // per polygon, as settled
  std::int64_t first_offset = 8;         // of the first corner's vertex record
  std::int32_t record_length = 40;       // of every vertex record of this mesh
};

struct FLT_Hierarchy_Entry {
  bool skip = false;
  Comm_Type* node = nullptr;
  Comm_Type* parent = nullptr;
  LdMatrix matrix;
  std::vector<FLT_Hierarchy_Entry*> children;
};

void LX_FLT_Geometry_Reset();
void LX_FLT_Database_Callback1(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                               LdMatrix* matrix_stack);
// Links the entries the walk made under a root entry.
void LX_FLT_Create_Hierarchy();
FLT_Hierarchy_Entry* lx_flt_hierarchy_root();
// 1, or 0 when an interrupt ended the writing.
int lx_flt_write_node(FLT_Hierarchy_Entry* entry);
void lx_flt_write_group(Comm_Type* node, const LdMatrix* matrix);
void lx_flt_write_matrix(const LdMatrix* matrix);
bool lx_flt_is_identity(const LdMatrix* matrix);
// Longest vertex list a record can frame: (65535 - 4) / 4 corners.
inline constexpr std::int32_t FLT_MAX_FACE_CORNERS = 16382;
// The mesh record the walk made for an instance, or null.
const FLT_Mesh_Record* lx_flt_find_mesh(const char* instance_name);
