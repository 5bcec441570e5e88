// The parser state of the 3DMF importer: the pending slots, the light,
// camera and texture-shader records and the attribute-list chains, with
// their reset and their release.
#include <cstring>

#include "metafile3d/importer/attributes.h"
#include "metafile3d/importer/hierarchy.h"
#include "metafile3d/importer/qd3d_import.h"
#include "metafile3d/reader/reference_tracker.h"

// Holds the parser's global slots and resets or releases them in two groups. The inner group
// covers objects, attribute lists, light and camera records; the outer one covers the texture
// shader and the pixmap, which a release of the inner group leaves standing.
// QD3D_Free_Parser_Structures gives back what the inner slots own and then runs the initializer.
// The initializer only overwrites, so calling it on slots that still own something loses those
// pointers.
std::int16_t qd3d_indent_level;
// QD3D_End_Group passes a held object to OutputObject before it pops the level, so the output
// still sees its own group on top of the stack.
MF3DObjHeader* qd3d_objectHolder;
std::int16_t qd3d_after_container;

QD3D_Mesh_Slot parsed_mesh_data;
QD3D_Object_Slot parsed_trimesh_data, parsed_trigrid_data, parsed_box_data, parsed_triangle_data,
    parsed_polygon_data, parsed_general_polygon_data, parsed_disk_data, parsed_ellipsoid_data, parsed_torus_data,
    parsed_nurb_patch_data;
QD3D_Cone_Slot parsed_cone_data;
QD3D_Cylinder_Slot parsed_cylinder_data;
QD3D_Object_Slot parsed_directional_light_data, parsed_point_light_data, parsed_spot_light_data;
QD3D_Ambient_Slot parsed_ambient_light_data;
QD3D_Light_Data parsed_light_data;
QD3D_Object_Slot parsed_orthographic_camera_data, parsed_viewplane_camera_data,
    parsed_viewangleaspect_camera_data;
QD3D_Camera_Placement parsed_camera_placement_data;
QD3D_Camera_Range parsed_camera_range_data;
QD3D_Camera_Viewport parsed_camera_viewport_data;
QD3D_Texture_Shader_Slot parsed_texture_shader_data;
QD3D_Pixmap_Slot parsed_pixmap_data;
QD3D_Attribute_Set_Slot parsed_attribute_set;
QD3D_Vertex_Attr_Slot parsed_vertex_attr_data;
QD3D_Face_Attr_Slot parsed_face_attr_data;
QD3D_Cap_Attr_Slot parsed_top_cap_attr_data, parsed_bottom_cap_attr_data, parsed_face_cap_attr_data;
QD3D_Trim_Curve_Slot parsed_trim_curve_data;
// Also written by QD3D_PushStack and QD3D_PopStack, which copy the flags of the level that is then
// on top.
std::uint32_t parsed_default_attr_data;

namespace {

// Reset and release both walk this list, so a new QD3D_Object_Slot has to be added here or it is
// neither cleared nor disposed. The mesh, cone and cylinder slots have types of their own and are
// handled by name.
QD3D_Object_Slot* const kSimpleSlots[] = {
    &parsed_trimesh_data,         &parsed_trigrid_data,           &parsed_box_data,
    &parsed_triangle_data,        &parsed_polygon_data,           &parsed_general_polygon_data,
    &parsed_disk_data,            &parsed_ellipsoid_data,         &parsed_torus_data,
    &parsed_nurb_patch_data,      &parsed_directional_light_data, &parsed_point_light_data,
    &parsed_spot_light_data,      &parsed_orthographic_camera_data, &parsed_viewplane_camera_data,
    &parsed_viewangleaspect_camera_data,
};

void identity_4x4(float (*m)[4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

void free_cap(QD3D_Cap_Attr_Slot& cap) {
  for (Import_Element_Array*& values : cap.values) Import_IO_Free_Array(&values);
}

// Takes the pointer by reference and nulls it, so disposing the same slot twice does nothing the
// second time.
void dispose(MF3DObjHeader*& object) {
  if (object) MF3DDisposeObject(object);
  object = nullptr;
}

}  // namespace

void QD3D_Initialize_Parser_Structures() {
  qd3d_indent_level = 0;
  qd3d_after_container = 0;
  parsed_mesh_data = {};
  for (QD3D_Object_Slot* slot : kSimpleSlots) *slot = {};
  parsed_cone_data = {};
  parsed_cylinder_data = {};
  parsed_ambient_light_data = {};
  parsed_light_data = {0, 0, Lt_ON, 1.0f, {1.0f, 1.0f, 1.0f}};
  parsed_camera_placement_data = {0, 0, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  parsed_camera_range_data = {0, 0, 0.1f, 10000.0f};
  // Marked as not present but still filled with usable values: x starts at -1 and a width of 2
  // takes it to 1.
  parsed_camera_viewport_data = {0, 0, -1.0f, 1.0f, 2.0f, 2.0f};
  parsed_attribute_set = {};
  parsed_vertex_attr_data = {};
  parsed_face_attr_data = {};
  parsed_top_cap_attr_data = {};
  parsed_bottom_cap_attr_data = {};
  parsed_face_cap_attr_data = {};
  parsed_trim_curve_data = {};
  // The flags mirror the current level's, which an output does not
  // change: a later object of the same level still gets its defaults.
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  // With an empty stack there is no level to mirror, so no default attribute counts as set.
  parsed_default_attr_data = level ? level->attr_flags : 0;
  // Only forgets the object without disposing it; an EndGroup that follows finds nothing to
  // output.
  qd3d_objectHolder = nullptr;
}

void QD3D_Initialize_Exterior_Parser_Structures() {
  // No container closed by an earlier import may still wait for its names.
  MF3D_SetReferenceCheckAction(0);
  parsed_texture_shader_data.open = 0;
  parsed_texture_shader_data.depth = 0;
  parsed_texture_shader_data.transform_flags = 0;
  // With no transform flag set, both matrices are the identity, so values left by an earlier
  // shader do not linger.
  identity_4x4(parsed_texture_shader_data.shader_transform);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) parsed_texture_shader_data.uv_transform[r][c] = r == c ? 1.0f : 0.0f;
}

void QD3D_Free_Parser_Structures() {
  // Every slot that holds an object gives it back, pending or not, so a
  // replaced object cannot be lost.
  dispose(parsed_mesh_data.object);
  QD3D_Free_Corner_Lists();
  for (QD3D_Object_Slot* slot : kSimpleSlots) dispose(slot->object);
  dispose(parsed_cone_data.object);
  dispose(parsed_cylinder_data.object);
  QD3D_Free_Vertex_Attr_Lists();
  QD3D_Free_Face_Attr_Lists();
  free_cap(parsed_top_cap_attr_data);
  free_cap(parsed_bottom_cap_attr_data);
  free_cap(parsed_face_cap_attr_data);
  Import_IO_Free_Array(&parsed_trim_curve_data.orders);
  Import_IO_Free_Array(&parsed_trim_curve_data.counts);
  Import_IO_Free_Array(&parsed_trim_curve_data.points);
  Import_IO_Free_Array(&parsed_trim_curve_data.knots);
  // Has to come last, because it overwrites the slots whose pointers the calls above still need.
  QD3D_Initialize_Parser_Structures();
}

// The texture shader record holds plain values only, so the pixmap is the one thing to release
// here. Its pending mark goes with the object, so the slot never announces an object it no longer
// has.
void QD3D_Free_Exterior_Parser_Structures() {
  dispose(parsed_pixmap_data.object);
  parsed_pixmap_data.pending = 0;
}
