// What the 3DMF geometry, light, camera and texture outputs read of the
// importer's parser state: the attribute-set lists gathered for the pending
// geometry, the cap records, the light and camera slots, the hierarchy
// level the outputs hang their instances under, the surface lookup, the
// names kept for references, the counters and the texture options. The
// entry, the dispatcher and the attribute filing own and fill all of it;
// the outputs only read it (and clamp colours in place).
#pragma once
#include <cstdint>
#include <memory>

#include "metafile3d/reader/mf3d.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io.h"

// Attribute kinds; kind k owns bit 1 << k of every flags word.
enum QD3D_Attr_Kind : int {
  QD3D_ATTR_NORMAL = 0,        // three floats
  QD3D_ATTR_UV = 1,            // u, v, w (w 1.0)
  QD3D_ATTR_AMBIENT = 2,       // one float
  QD3D_ATTR_DIFFUSE = 3,       // three floats
  QD3D_ATTR_HIGHLIGHT = 4,     // one 32-bit integer
  QD3D_ATTR_SPECULAR = 5,      // three floats
  QD3D_ATTR_SPEC_CONTROL = 6,  // one float
  QD3D_ATTR_TANGENT = 7,       // six floats: u tangent, v tangent
  QD3D_ATTR_TRANSPARENCY = 8,  // three floats
};
inline constexpr int QD3D_NUM_ATTR_KINDS = 9;

// One vertex, face or corner attribute-set list. Value array k holds the
// values of kind k; element-number array k (std::uint32_t each) says which
// vertex (from 1), face (from 1) or corner (from 0) each belongs to.
struct QD3D_Attr_List {
  MF3DObjHeader* list_object;
  Import_Element_Array* values[QD3D_NUM_ATTR_KINDS];
  Import_Element_Array* elements[QD3D_NUM_ATTR_KINDS];
  std::uint32_t counts[QD3D_NUM_ATTR_KINDS];
  std::uint32_t position;  // running AttributeSet index
  // Exclude packing: the listed indices below this one lie behind the
  // running position (which only rises), so no later step reads them again.
  std::uint32_t excluded_behind;
  QD3D_Attr_List* next;  // the older list
};

// One level of the group hierarchy.
struct QD3D_Hier_Element {
  char* instance_name;
  std::int32_t group_type;
  LdMatrix matrix;
  char texture_name[300];
  std::uint32_t attr_flags;
  float ambient;
  LdVector diffuse;
  LdVector specular;
  LdVector transparency;
  std::int32_t highlight;
  float spec_control;
  LdVector normal;
  LdVector uv;
  LdVector utangent;
  LdVector vtangent;
};

// Slots of the parser state the outputs read.
struct QD3D_Mesh_Slot {
  std::int16_t pending;
  std::int16_t depth;
  MF3DObjHeader* object;
  QD3D_Attr_List* corners;  // newest first
  std::int16_t corners_open;
};
struct QD3D_Vertex_Attr_Slot {
  std::int16_t open;
  std::int16_t depth;
  std::uint32_t offsets[QD3D_NUM_ATTR_KINDS];
  QD3D_Attr_List* lists;  // newest first
};
struct QD3D_Face_Attr_Slot {
  std::int16_t open;
  std::int16_t depth;
  QD3D_Attr_List* lists;  // newest first
};
struct QD3D_Cap_Attr_Slot {
  std::int16_t open;
  std::int16_t depth;
  std::uint32_t flags;
  Import_Element_Array* values[QD3D_NUM_ATTR_KINDS];
};
struct QD3D_Cone_Slot {
  std::int16_t pending;
  std::int16_t depth;
  std::int16_t bottom_cap;
  MF3DObjHeader* object;
};
struct QD3D_Cylinder_Slot {
  std::int16_t pending;
  std::int16_t depth;
  std::int16_t bottom_cap;
  std::int16_t top_cap;
  MF3DObjHeader* object;
};
struct QD3D_Object_Slot {
  std::int16_t pending;
  std::int16_t depth;
  MF3DObjHeader* object;
};
struct QD3D_Light_Data {
  std::int16_t present;
  std::int16_t depth;
  LdToken state;  // Lt_ON or Lt_OFF
  float brightness;
  float colour[3];
};
struct QD3D_Camera_Placement {
  std::int16_t present;
  std::int16_t depth;
  float location[3];
  float point_of_interest[3];
  float up[3];
};
struct QD3D_Camera_Range {
  std::int16_t present;
  std::int16_t depth;
  float hither;
  float yon;
};

extern QD3D_Mesh_Slot parsed_mesh_data;
extern QD3D_Vertex_Attr_Slot parsed_vertex_attr_data;
extern QD3D_Face_Attr_Slot parsed_face_attr_data;
extern QD3D_Cap_Attr_Slot parsed_top_cap_attr_data, parsed_bottom_cap_attr_data, parsed_face_cap_attr_data;
extern QD3D_Cone_Slot parsed_cone_data;
extern QD3D_Cylinder_Slot parsed_cylinder_data;
extern QD3D_Object_Slot parsed_directional_light_data, parsed_point_light_data, parsed_spot_light_data;
extern QD3D_Object_Slot parsed_orthographic_camera_data, parsed_viewplane_camera_data,
    parsed_viewangleaspect_camera_data;
extern QD3D_Light_Data parsed_light_data;
extern QD3D_Camera_Placement parsed_camera_placement_data;
extern QD3D_Camera_Range parsed_camera_range_data;
extern std::uint32_t parsed_default_attr_data;

// Counters of the import.
extern std::int32_t qd3d_num_polygons, qd3d_num_vertices, qd3d_num_normals, qd3d_num_uv_texture_coords;

// Options and state the texture output reads.
extern char* qd3d_curr_input_filename;
extern char* qd3d_textures_directory;
extern std::int16_t qd3d_texture_directory_dst;  // 0 execution, 1 input file, 2 specific directory
extern std::int16_t qd3d_display_textures;
extern std::int16_t qd3d_confirm_txtr_overwrites;
extern std::int32_t qd3d_import_select_flag;
extern Import_Progress_Record qd3d_abort_data;

// The hierarchy stack: a new element (identity matrix, no name), a push of
// a copy of it (1 pushed), the top level (or null), and its release.
QD3D_Hier_Element* QD3D_NewStackElement();
void QD3D_DeleteStackElement(QD3D_Hier_Element* element);
// An element deleted on every way out of its owner's scope, a shortage
// that unwinds included.
struct QD3D_Element_Deleter {
  void operator()(QD3D_Hier_Element* element) const { QD3D_DeleteStackElement(element); }
};
using QD3D_Owned_Element = std::unique_ptr<QD3D_Hier_Element, QD3D_Element_Deleter>;
int QD3D_PushStack(QD3D_Hier_Element* element);
QD3D_Hier_Element* QD3D_PopStack();
QD3D_Hier_Element* QD3D_GetStackTop();
void QD3D_FreeHierarchyStack();

// The surface for these values (by pointer; only the kinds in flags are
// read), made or found among those of this import.
const char* QD3D_LookupOrAdd_UniqueSurfaceName(const char* texture_name, const float* ambient,
                                               const LdVector* diffuse, const std::int32_t* highlight,
                                               const LdVector* specular, const float* spec_control,
                                               const LdVector* transparency, std::uint32_t flags);
void QD3D_Clamp_Colour(float* colour);
// Forgets the surfaces of the import (at its end).
void qd3d_free_surface_list();

// Names kept in the reference being recorded (nothing without one).
void QD3D_Add_Object_List_Name(const char* object_name);
void QD3D_Add_Object_Surf_Name(const char* surface_name);
void QD3D_Add_ObjectSpec_List_Name(const char* cap_tag, const char* object_name);
void QD3D_Add_ObjectSpec_Surf_Name(const char* cap_tag, const char* surface_name);
int QD3D_String_Contains(const char* text, const char* piece);
