// Stand-in for the importer state the outputs read, until the entry, the
// dispatcher and the attribute filing are built: the parser slots and
// counters, a hierarchy stack, the surface lookup and the names kept for
// references. Their own code replaces this file.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <deque>
#include <vector>

#include "metafile3d/importer/output_state.h"
#include "metafile3d/reader/reference_tracker.h"

// Holds the parser slots, counters and options that the outputs read, and implements the hierarchy
// stack, surface lookup and reference names behind them. Pushing or popping a level also updates
// the default attribute flags, and the surface lookup falls back on the top level for values its
// caller does not supply. Surface names stay valid until the surface list is freed.
QD3D_Mesh_Slot parsed_mesh_data{};
QD3D_Vertex_Attr_Slot parsed_vertex_attr_data{};
QD3D_Face_Attr_Slot parsed_face_attr_data{};
QD3D_Cap_Attr_Slot parsed_top_cap_attr_data{}, parsed_bottom_cap_attr_data{}, parsed_face_cap_attr_data{};
QD3D_Cone_Slot parsed_cone_data{};
QD3D_Cylinder_Slot parsed_cylinder_data{};
QD3D_Object_Slot parsed_directional_light_data{}, parsed_point_light_data{}, parsed_spot_light_data{};
QD3D_Object_Slot parsed_orthographic_camera_data{}, parsed_viewplane_camera_data{},
    parsed_viewangleaspect_camera_data{};
QD3D_Light_Data parsed_light_data{0, 0, nullptr, 1.0f, {1.0f, 1.0f, 1.0f}};
QD3D_Camera_Placement parsed_camera_placement_data{0, 0, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}};
QD3D_Camera_Range parsed_camera_range_data{0, 0, 0.1f, 10000.0f};
std::uint32_t parsed_default_attr_data = 0;

std::int32_t qd3d_num_polygons = 0, qd3d_num_vertices = 0, qd3d_num_normals = 0, qd3d_num_uv_texture_coords = 0;

char* qd3d_curr_input_filename = nullptr;
char* qd3d_textures_directory = nullptr;
std::int16_t qd3d_texture_directory_dst = 1;
std::int16_t qd3d_display_textures = 1;
std::int16_t qd3d_confirm_txtr_overwrites = 1;
std::int32_t qd3d_import_select_flag = 210;
Import_Progress_Record qd3d_abort_data{20, 0, 0, 0, 0};

// --- hierarchy ----------------------------------------------------------------------

namespace {

// Elements are stored by value, so a pointer from QD3D_GetStackTop may dangle after the next push
// or pop. Each level owns its instance_name.
std::vector<QD3D_Hier_Element> hierarchy;

}  // namespace

QD3D_Hier_Element* QD3D_NewStackElement() {
  // Zeroed memory gives a null name and no attribute flags. The result is null when memory runs
  // out, and otherwise goes back through QD3D_DeleteStackElement.
  auto* e = static_cast<QD3D_Hier_Element*>(std::calloc(1, sizeof(QD3D_Hier_Element)));
  if (e) Lx_Matrix_Identity(&e->matrix);
  return e;
}

void QD3D_DeleteStackElement(QD3D_Hier_Element* e) {
  if (!e) return;
  // The name is released with free, so it must come from malloc or a relative such as strdup.
  std::free(e->instance_name);
  std::free(e);
}

// The new level takes its name, group type, matrix and texture from e, but its attribute flags and
// values from the level below. For example, flags 8 in e over a top level with flags 4 give a new
// level with flags 4. The caller keeps e, which must not be null, because the name is duplicated
// here.
int QD3D_PushStack(QD3D_Hier_Element* e) {
  QD3D_Hier_Element level{};
  if (!hierarchy.empty()) level = hierarchy.back();
  const char* name = e->instance_name ? e->instance_name : Import_IO_Get_Root_Imported_Instance_Name();
  level.instance_name = strdup(name ? name : "world");
  level.group_type = e->group_type;
  level.matrix = e->matrix;
  std::memcpy(level.texture_name, e->texture_name, sizeof level.texture_name);
  hierarchy.push_back(level);
  parsed_default_attr_data = level.attr_flags;
  return 1;
}

// Returns the level that becomes the top, not the one removed, so null means the stack is now
// empty.
QD3D_Hier_Element* QD3D_PopStack() {
  if (hierarchy.empty()) return nullptr;
  std::free(hierarchy.back().instance_name);
  hierarchy.pop_back();
  if (hierarchy.empty()) return nullptr;
  parsed_default_attr_data = hierarchy.back().attr_flags;
  return &hierarchy.back();
}

void QD3D_FreeHierarchyStack() {
  // Popping the last level returns null, which ends the loop with nothing left: with two levels,
  // the first pop returns the remaining one and the second returns null.
  while (QD3D_PopStack()) {
  }
}

QD3D_Hier_Element* QD3D_GetStackTop() { return hierarchy.empty() ? nullptr : &hierarchy.back(); }

// --- surfaces ---------------------------------------------------------------------------

namespace {

struct Surface_Entry {
  std::string name, texture;
  std::uint32_t flags;
  float ambient, spec_control;
  LdVector diffuse, specular, transparency;
  std::int32_t highlight;
};
// Appending to a deque does not move existing elements, so name pointers already handed out
// survive later additions. A vector could move them when it grows.
std::deque<Surface_Entry> surfaces;  // names keep their addresses

// The tolerance applies to each component separately, not to the distance between the colours.
bool near(const LdVector& a, const LdVector& b) {
  return std::fabs(a.x - b.x) <= 0.01f && std::fabs(a.y - b.y) <= 0.01f && std::fabs(a.z - b.z) <= 0.01f;
}

}  // namespace

const char* QD3D_LookupOrAdd_UniqueSurfaceName(const char* texture_name, const float* ambient,
                                               const LdVector* diffuse, const std::int32_t* highlight,
                                               const LdVector* specular, const float* spec_control,
                                               const LdVector* transparency, std::uint32_t flags) {
  const std::string texture = texture_name ? texture_name : "";
  const QD3D_Hier_Element* top = QD3D_GetStackTop();
  Surface_Entry e{};
  e.texture = texture;
  e.flags = flags;
  // Each flag bit decides whether its pointer is read, so a pointer may be null when its bit is
  // clear. Flags 12 read ambient (4) and diffuse (8); the rest come from the top level, or from
  // the constants when the stack is empty.
  e.ambient = flags & 4 ? *ambient : top ? top->ambient : 0.3f;
  e.diffuse = flags & 8 ? *diffuse : top ? top->diffuse : LdVector{1, 1, 1};
  e.highlight = flags & 16 ? *highlight : top ? top->highlight : 1;
  e.specular = flags & 32 ? *specular : top ? top->specular : LdVector{1, 1, 1};
  e.spec_control = flags & 64 ? *spec_control : top ? top->spec_control : 26.0f;
  e.transparency = flags & 256 ? *transparency : top ? top->transparency : LdVector{0, 0, 0};
  for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it) {
    // Flags and texture must match exactly before any values are compared. The search runs from
    // the newest surface back.
    if (it->flags != flags || it->texture != texture) continue;
    // Only kinds named in flags are compared: an ambient of 0.305 reuses a surface with 0.3, while
    // 0.32 does not.
    if ((flags & 4) && std::fabs(it->ambient - e.ambient) > 0.01f) continue;
    if ((flags & 8) && !near(it->diffuse, e.diffuse)) continue;
    if ((flags & 16) && it->highlight != e.highlight) continue;
    if ((flags & 32) && !near(it->specular, e.specular)) continue;
    if ((flags & 64) && std::fabs(it->spec_control - e.spec_control) > 0.01f) continue;
    if ((flags & 256) && !near(it->transparency, e.transparency)) continue;
    return it->name.c_str();
  }
  e.name = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, "qd3d surface");
  // A zero highlight turns shininess off; otherwise the control value is truncated, so 26.9
  // becomes 26.
  std::int32_t shininess = e.highlight ? static_cast<std::int32_t>(e.spec_control) : 0;
  float opacity = 1.0f;
  Lx_Surface(e.name.c_str(), Lt_SHADINGCOEFFS, Lt_AMBIENT, &e.ambient, Lt_CMDSEP, Lt_COLOR, Lt_RGB, &e.diffuse,
             Lt_CMDSEP, Lt_MODEL, Lt_PHONG, Lt_SHININESS, &shininess, Lt_CMDSEP, Lt_SPECULARCOLOR, Lt_COLOR, Lt_RGB,
             &e.specular, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_OPACITY, Lt_FACECOEFF, &opacity, Lt_CMDEND);
  if (!texture.empty())
    Lx_Surface(e.name.c_str(), Lt_TEXTURE, "layer 1", Lt_TEXTURELINK, texture.c_str(), Lt_CMDSEP, Lt_CMDEND);
  surfaces.push_back(e);
  // The pointer is taken from the stored copy, since e ends with this call.
  return surfaces.back().name.c_str();
}

void qd3d_free_surface_list() { surfaces.clear(); }

void QD3D_Clamp_Colour(float* c) {
  for (int i = 0; i < 3; ++i) {
    if (c[i] > 1.0f) c[i] = 1.0f;
    if (c[i] < 0.0f) c[i] = 0.0f;
  }
}

int QD3D_String_Contains(const char* text, const char* piece) {
  return text && piece && std::strstr(text, piece) ? 1 : 0;
}

// --- names kept for references ------------------------------------------------------

namespace {

// Creates the reference's record on first use. A null result means there is no reference to record
// into, so the callers below test it and do nothing.
MF3DCustomData* custom_data() {
  MF3DReferenceObject* last = gMF3D_referenceTracker.lastObject;
  if (!last) return nullptr;
  if (!last->customData) last->customData = MF3D_AllocCustomData();
  return last->customData;
}

MF3DObjSpecData* cap_data() {
  MF3DCustomData* data = custom_data();
  if (!data) return nullptr;
  if (!data->capData) data->capData = MF3D_AllocObjSpecData();
  return data->capData;
}

void copy_name(char (&slot)[300], const char* name) {
  // A longer name is cut to 299 characters, and the last byte is set because strncpy adds no
  // terminator when it fills its limit. A null name stores an empty one.
  std::strncpy(slot, name ? name : "", sizeof slot - 1);
  slot[sizeof slot - 1] = 0;
}

}  // namespace

void QD3D_Add_Object_List_Name(const char* name) {
  if (MF3DCustomData* data = custom_data()) copy_name(data->objectName, name);
}

void QD3D_Add_Object_Surf_Name(const char* name) {
  // The surface name is a pointer field, so its address is passed, unlike the fixed 300-byte
  // object name.
  if (MF3DCustomData* data = custom_data()) Import_IO_Copy_String(&data->surfaceName, name);
}

void QD3D_Add_ObjectSpec_List_Name(const char* tag, const char* name) {
  MF3DObjSpecData* caps = cap_data();
  if (!caps || !tag) return;
  // The tag picks the bottom, top or face cap, and an unknown tag stores no name.
  if (!std::strcmp(tag, "bcas")) copy_name(caps->bottomCapObjectName, name);
  else if (!std::strcmp(tag, "tcas")) copy_name(caps->topCapObjectName, name);
  else if (!std::strcmp(tag, "fcas")) copy_name(caps->faceCapObjectName, name);
}

void QD3D_Add_ObjectSpec_Surf_Name(const char* tag, const char* name) {
  MF3DObjSpecData* caps = cap_data();
  if (!caps || !tag) return;
  if (!std::strcmp(tag, "bcas")) Import_IO_Copy_String(&caps->bottomCapSurfaceName, name);
  else if (!std::strcmp(tag, "tcas")) Import_IO_Copy_String(&caps->topCapSurfaceName, name);
  else if (!std::strcmp(tag, "fcas")) Import_IO_Copy_String(&caps->faceCapSurfaceName, name);
}
