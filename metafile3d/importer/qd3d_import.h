// The 3DMF importer's shared state: its options, the state of one import
// (debug file, container depth, the object whose output is still due) and
// the parser state, the pending slots that the dispatcher fills and the
// output functions consume. What the outputs read is in output_state.h.
#pragma once
#include <cstdint>
#include <cstdio>

#include "metafile3d/importer/output_state.h"
#include "metafile3d/reader/mf3d.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io.h"

// Options kept from one import to the next, besides those the outputs
// read (output_state.h).
extern std::int16_t qd3d_print_statistics;
extern std::int16_t qd3d_print_warnings;
extern std::int16_t qd3d_ignore_transparency;
extern std::int16_t qd3d_output_debug_info;

inline constexpr std::int32_t kQD3D_SelectTextures = 64;

// --- state of one import -----------------------------------------------------------
extern std::FILE* qd3d_debug_fp;
extern std::int16_t qd3d_dont_dispose_pointer;
extern std::int16_t qd3d_override_default_surface;
extern std::int16_t qd3d_indent_level;
extern MF3DObjHeader* qd3d_objectHolder;
// The object before the current one was a Container: the current one is
// that Container's own object, not one outside any Container.
extern std::int16_t qd3d_after_container;

// --- parser state besides the slots the outputs read (output_state.h) -------------
struct QD3D_Ambient_Slot {
  std::int16_t pending;
  std::int16_t depth;
};
struct QD3D_Camera_Viewport {
  std::int16_t present;
  std::int16_t depth;
  float origin_x;
  float origin_y;
  float width;
  float height;
};
inline constexpr std::int16_t kQD3D_ShaderTransformGiven = 1;
inline constexpr std::int16_t kQD3D_UVTransformGiven = 2;
struct QD3D_Texture_Shader_Slot {
  std::int16_t open;
  std::int16_t depth;
  std::int16_t transform_flags;
  float shader_transform[4][4];
  float uv_transform[3][3];
};
struct QD3D_Pixmap_Slot {
  std::int16_t pending;
  MF3DObjHeader* object;
};
struct QD3D_Attribute_Set_Slot {
  std::int16_t open;
  std::int16_t depth;
  std::int16_t element_advanced;
  std::int16_t uv_recorded;
};
struct QD3D_Trim_Curve_Slot {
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

extern QD3D_Object_Slot parsed_trimesh_data, parsed_trigrid_data, parsed_box_data, parsed_triangle_data,
    parsed_polygon_data, parsed_general_polygon_data, parsed_disk_data, parsed_ellipsoid_data, parsed_torus_data,
    parsed_nurb_patch_data;
extern QD3D_Ambient_Slot parsed_ambient_light_data;
extern QD3D_Camera_Viewport parsed_camera_viewport_data;
extern QD3D_Texture_Shader_Slot parsed_texture_shader_data;
extern QD3D_Pixmap_Slot parsed_pixmap_data;
extern QD3D_Attribute_Set_Slot parsed_attribute_set;
extern QD3D_Trim_Curve_Slot parsed_trim_curve_data;

// --- functions of the entry -----------------------------------------------------------
void qd3d_init_import_variables();
int qd3d_auto_detect_filetype(const char* path);
void qd3d_print_reader_error(std::int32_t code);
// A reader's code of a shortage (kMF3D_OutOfMemory) leaves the import, as
// every shortage does (Import_IO_Report_Shortage, naming `call`).
void qd3d_leave_if_short(std::int32_t code, const char* call);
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
