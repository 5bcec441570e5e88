// The Cinema 4D exporter's own declarations: its options, the state of one
// export, the big-endian writer of the file (built in memory, so chunk
// sizes are patched in place, and put on disk whole at the end) and the
// section writers shared by its files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/api/lx_types.h"
#include "translator/frontend/export_texture_references.h"

struct Camera_Type;
struct Comm_Type;
struct LX_IndexedPolygons_Struct;
struct LX_Walk_State;
struct Surface_Type;

inline constexpr char kC4dEntry[] = "LX_Export_Cinema4D_File()";

struct C4D_Options {
  std::string filename;
  bool enable_mesh_data = true;
  bool enable_hierarchy = true;
  bool enable_cameras = true;
  bool enable_lights = true;
  bool enable_polygon_materials = true;
  bool enable_UV_data = true;
  bool enable_background_fog = true;
  bool create_export_directory = true;
  bool confirm_file_overwrites = false;
  bool enable_animation = false;
  bool auto_convert_bitmaps = false;
  bool convert_bitmap_file_xtns = false;
  bool confirm_bitmap_overwrites = true;
  std::string convert_file_extension_string;
  std::string autoconvert_bitmap_format_string;
  std::uint8_t texture_bitmap_depth = 24;
  bool strip_filepaths = false;
  std::int16_t texture_x_res = 1;
  std::int16_t texture_y_res = 1;
  std::int16_t c4d_version = 5100;
  bool convert_to_unix_paths = false;
  std::uint8_t save_to_directory_type = 1;
  std::string save_to_directory_specific_string;
  std::string prepend_filenames_with_specific_path_string;
  bool luminous_override_enable = false;
  bool diffuse_override_enable = false;
  bool specular_override_enable = false;
  bool reflection_override_enable = false;
  float smoothing_angle = 89.5f;
  float luminous_coeff_override_val = 0.0f;
  float diffuse_coeff_override_val = 0.4f;
  float specular_coeff_override_val = 0.7f;
  float reflection_coeff_override_val = 0.0f;
};

// The file being written: every writer appends big-endian bytes.
class C4D_Writer {
 public:
  void u32(std::uint32_t v);
  void u16(std::uint32_t v);
  void u8(std::uint32_t v) { bytes_.push_back(static_cast<char>(v & 0xFF)); }
  void f32(float v);
  void f3(float a, float b, float c) {
    f32(a);
    f32(b);
    f32(c);
  }
  void chars(const char* text, std::size_t n) { bytes_.append(text, n); }
  // A 16-bit length, then the characters; longer texts are cut.
  void string(const std::string& text);
  void end_marker() {
    u32(0);
    u32(0);
  }
  // Offset of the next byte (the running offset).
  std::uint32_t offset() const { return static_cast<std::uint32_t>(bytes_.size()); }
  void patch_u32(std::uint32_t at, std::uint32_t v);
  // The chunk starting at `start`: its size counts what follows its size field.
  void patch_chunk_size(std::uint32_t start) { patch_u32(start + 4, offset() - start - 8); }
  const std::string& bytes() const { return bytes_; }
  void clear() { std::string().swap(bytes_); }
  void reserve(std::size_t n) { bytes_.reserve(n); }

 private:
  std::string bytes_;
};

struct C4D_Material_Entry {
  Surface_Type* surface;
  std::int16_t number;
};

struct C4D_Texture_Entry {
  std::string source;  // the image as the scene hands it (the file found, or the name given)
  Export_Image_Key image;  // the image, by its file
  std::string key;     // lower-cased, for lookups
  std::string target;
  LdToken type = nullptr;
};

struct C4D_Export_State {
  C4D_Options options;
  C4D_Writer out;
  std::int32_t material_counter = 1;
  std::vector<C4D_Material_Entry> materials;
  std::vector<C4D_Texture_Entry> textures;
  std::string directory;  // the output file's directory
  std::string written;    // the output file, as the process opens it
  bool names_cut_reported = false;
  bool stopped = false;  // the walk or a writer asked the export to fail
  // The scene's animation statistics, gathered once at the start of the
  // export: each asking walks every channel.
  LX_AnimStatistics animation{};
};
extern C4D_Export_State c4d;

// The default placement of objects written outside the walk.
void lx_c4d_write_default_placement(const char* name, std::uint32_t flags);
// Object chunk head of a polygon or null object and its placement from a
// toolkit matrix (and the node's local axes when given).
void lx_c4d_write_object_header(const LdMatrix& m, std::int32_t level, const char* name, Comm_Type* node);
void lx_c4d_write_texture_tag(std::int32_t material, const Surface_Type* surface);
void lx_c4d_write_phong_tag(float degrees);
void LX_C4D_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                              LdMatrix* matrix_stack);
// The mesh chunks; 1 on a user interrupt or a failed rewrite.
int lx_c4d_write_mesh_data(LX_IndexedPolygons_Struct** mesh, Export_Stats* stats);

std::int32_t lx_c4d_material_index(Surface_Type* surface);
// 1 when interrupted (the export then fails).
int c4dWriteMaterials(std::int32_t* count);
std::string lx_c4d_texture_file_name(const char* image_file_name);
int lx_c4d_write_background_material();
void lx_c4d_write_background_object(std::int32_t material);
void lx_c4d_write_environment();
void lx_c4d_write_camera();
void lx_c4d_write_lights(std::int32_t* count);
// False when an image the file names could not be written (said).
bool lx_c4d_convert_texture_bitmaps();

// 1 when tracks were written; 0 for nothing to write. An interrupt sets
// c4d.stopped.
int LX_C4D_Output_Instance_Animation_Data(Comm_Type* node);
int LX_C4D_Output_Camera_Animation_Data(Comm_Type* camera);
// 4800 / frame rate, with a frame rate outside 1..4800 taken as 30.
std::int32_t lx_c4d_ticks_per_frame();
std::int32_t lx_c4d_frame_rate();
