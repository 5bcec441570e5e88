// The 3DMF importer's shared state: its options, the state of one import
// (counters, debug file, progress record, container depth, the object whose
// output is still due) and the parser state, the pending slots that the
// dispatcher fills and the output functions consume.
#pragma once
#include <cstdint>
#include <cstdio>

#include "metafile3d/reader/mf3d.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io.h"

struct QD3D_Attr_List;

// --- options (kept from one import to the next) ---------------------------------
extern char* qd3d_curr_input_filename;
extern std::int16_t qd3d_print_statistics;
extern std::int16_t qd3d_print_warnings;
extern std::int16_t qd3d_ignore_transparency;
extern std::int16_t qd3d_output_debug_info;
extern std::int32_t qd3d_import_select_flag;
extern std::int16_t qd3d_display_textures;
extern std::int16_t qd3d_confirm_txtr_overwrites;
extern char* qd3d_textures_directory;
extern std::int16_t qd3d_texture_directory_dst;

inline constexpr std::int32_t kQD3D_SelectTextures = 64;

// --- state of one import -----------------------------------------------------------
extern std::FILE* qd3d_debug_fp;
extern Import_Progress_Record qd3d_abort_data;
extern std::int32_t qd3d_num_polygons;
extern std::int32_t qd3d_num_vertices;
extern std::int32_t qd3d_num_normals;
extern std::int32_t qd3d_num_uv_texture_coords;
extern std::int16_t qd3d_dont_dispose_pointer;
extern std::int16_t qd3d_override_default_surface;
extern std::int16_t qd3d_indent_level;
extern MF3DObjHeader* qd3d_objectHolder;

// --- parser state --------------------------------------------------------------------
struct QD3D_Parsed_Mesh {
  std::int16_t pending;
  std::int16_t depth;
  MF3DObjHeader* object;
  QD3D_Attr_List* corners;  // newest MeshCorners list first
  std::int16_t corners_open;
};
struct QD3D_Parsed_Object {
  std::int16_t pending;
  std::int16_t depth;
  MF3DObjHeader* object;
};
struct QD3D_Parsed_Cone {
  std::int16_t pending;
  std::int16_t depth;
  std::int16_t bottom_cap;
  MF3DObjHeader* object;
};
struct QD3D_Parsed_Cylinder {
  std::int16_t pending;
  std::int16_t depth;
  std::int16_t bottom_cap;
  std::int16_t top_cap;
  MF3DObjHeader* object;
};
struct QD3D_Parsed_Ambient {
  std::int16_t pending;
  std::int16_t depth;
};
struct QD3D_Parsed_Light {
  std::int16_t present;
  std::int16_t depth;
  LdToken state;  // Lt_ON or Lt_OFF
  float brightness;
  float colour[3];
};
struct QD3D_Parsed_Camera_Placement {
  std::int16_t present;
  std::int16_t depth;
  float location[3];
  float point_of_interest[3];
  float up_vector[3];
};
struct QD3D_Parsed_Camera_Range {
  std::int16_t present;
  std::int16_t depth;
  float hither;
  float yon;
};
struct QD3D_Parsed_Camera_Viewport {
  std::int16_t present;
  std::int16_t depth;
  float origin_x;
  float origin_y;
  float width;
  float height;
};
inline constexpr std::int16_t kQD3D_ShaderTransformGiven = 1;
inline constexpr std::int16_t kQD3D_UVTransformGiven = 2;
struct QD3D_Parsed_Texture_Shader {
  std::int16_t open;
  std::int16_t depth;
  std::int16_t transform_flags;
  float shader_transform[4][4];
  float uv_transform[3][3];
};
struct QD3D_Parsed_Pixmap {
  std::int16_t pending;
  MF3DObjHeader* object;
};
struct QD3D_Parsed_Attribute_Set {
  std::int16_t open;
  std::int16_t depth;
  std::int16_t element_advanced;
  std::int16_t uv_recorded;
};

inline constexpr int kQD3D_AttrKinds = 9;

struct QD3D_Parsed_Vertex_Attr {
  std::int16_t open;
  std::int16_t depth;
  std::int32_t element_offset[kQD3D_AttrKinds];
  QD3D_Attr_List* lists;  // newest first
};
struct QD3D_Parsed_Face_Attr {
  std::int16_t open;
  std::int16_t depth;
  QD3D_Attr_List* lists;
};
struct QD3D_Parsed_Cap_Attr {
  std::int16_t open;
  std::int16_t depth;
  std::int32_t kinds;  // bit k: a value of kind k was given
  Import_Element_Array* values[kQD3D_AttrKinds];
};
struct QD3D_Parsed_Trim_Curves {
  std::int16_t open;
  std::int16_t depth;
  Import_Element_Array* orders;     // std::int32_t per curve
  Import_Element_Array* counts;     // std::int32_t control points per curve
  Import_Element_Array* points;     // three floats each
  Import_Element_Array* knots;      // float each
  std::int32_t num_orders;
  std::int32_t num_counts;
  std::int32_t num_points;
  std::int32_t num_knots;
};

extern QD3D_Parsed_Mesh parsed_mesh_data;
extern QD3D_Parsed_Object parsed_trimesh_data, parsed_trigrid_data, parsed_box_data, parsed_triangle_data,
    parsed_polygon_data, parsed_general_polygon_data, parsed_disk_data, parsed_ellipsoid_data, parsed_torus_data,
    parsed_nurb_patch_data;
extern QD3D_Parsed_Cone parsed_cone_data;
extern QD3D_Parsed_Cylinder parsed_cylinder_data;
extern QD3D_Parsed_Object parsed_directional_light_data, parsed_point_light_data, parsed_spot_light_data;
extern QD3D_Parsed_Ambient parsed_ambient_light_data;
extern QD3D_Parsed_Light parsed_light_data;
extern QD3D_Parsed_Object parsed_orthographic_camera_data, parsed_viewplane_camera_data,
    parsed_viewangleaspect_camera_data;
extern QD3D_Parsed_Camera_Placement parsed_camera_placement_data;
extern QD3D_Parsed_Camera_Range parsed_camera_range_data;
extern QD3D_Parsed_Camera_Viewport parsed_camera_viewport_data;
extern QD3D_Parsed_Texture_Shader parsed_texture_shader_data;
extern QD3D_Parsed_Pixmap parsed_pixmap_data;
extern QD3D_Parsed_Attribute_Set parsed_attribute_set;
extern QD3D_Parsed_Vertex_Attr parsed_vertex_attr_data;
extern QD3D_Parsed_Face_Attr parsed_face_attr_data;
extern QD3D_Parsed_Cap_Attr parsed_top_cap_attr_data, parsed_bottom_cap_attr_data, parsed_face_cap_attr_data;
extern QD3D_Parsed_Trim_Curves parsed_trim_curve_data;
extern std::int32_t parsed_default_attr_data;

// --- functions of the entry -----------------------------------------------------------
void qd3d_init_import_variables();
int qd3d_auto_detect_filetype(const char* path);
void qd3d_print_reader_error(std::int32_t code);
// The text of a reader result code, or null for a code without one.
const char* qd3d_reader_error_text(std::int32_t code);
void qd3d_import_message_callback(LdErrorReport* report);
void qd3d_print_parse_statistics();

void QD3D_Initialize_Parser_Structures();
void QD3D_Initialize_Exterior_Parser_Structures();
void QD3D_Free_Parser_Structures();
void QD3D_Free_Exterior_Parser_Structures();

// Writes one line of the debug trace after `depth` tabs (none for a depth
// of 0 or less); nothing without a debug file.
void QD3D_Debug(std::int32_t depth, const char* format, ...) __attribute__((format(printf, 2, 3)));
