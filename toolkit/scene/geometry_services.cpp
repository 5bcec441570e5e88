// The scene database's geometry seam and its defaults for a program without
// the geometry library, where no mesh, patch or NURB patch is ever made.
#include "toolkit/scene/geometry_services.h"

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/seam.h"

namespace {

// Supplies a stand-alone table of geometry functions, so callers can call through the seam without
// testing for null. Requests to build, convert or list something report that it is not available,
// while clean-up and set-up calls quietly do nothing. The live table starts as a copy of the
// constant defaults, and its members can be replaced one by one.
constexpr const char* kGeometry = "the geometry library";

// Returns 1 for failure without reading its arguments, so the caller's arrays are untouched.
int mesh_not_in_build(std::int32_t, std::int32_t, const std::int32_t*, LX_IP_Attribute_Input*,
                      LX_IP_Attribute_Input*, LX_IP_Attribute_Input*, LX_IP_Attribute_Input*,
                      LX_IP_Attribute_Input*, LX_IP_Attribute_Input*, LX_IP_Attribute_Input*, char**, std::int32_t,
                      std::int16_t, std::int16_t, const LdVector*, const LdVector*) {
  LX_Report_Not_In_Build("LX_Internal_Alloc_IndexedPolygons()", kGeometry);
  return 1;
}

// Silent rather than reporting, because general clean-up code may call these when there is nothing
// to free.
void no_mesh(LX_IndexedPolygons_Struct*) {}
void no_nurb_patch(LX_NurbPatch_Struct*) {}
void no_prim_data(LX_Prim_Node*) {}
void no_geometry_setup() {}
void no_subdivision_tables(std::int16_t, std::int16_t) {}
void primitive_not_listed(LX_Prim_Node*) { LX_Report_Not_In_Build("list_object()", "the primitive listing"); }

// A user-defined primitive without the geometry library has no box: the
// box is left unbounded.
int unbounded(LX_Prim_Node*, float box[8], int) {
  // The largest finite float, so the box runs from -kHuge to +kHuge on each axis and stays free of
  // infinities.
  constexpr float kHuge = 3.40282347e38f;
  for (int i = 0; i < 3; ++i) {
    box[i] = -kHuge;
    box[4 + i] = kHuge;
  }
  box[3] = box[7] = 1.0f;
  // Zero tells the caller that no real box was had, even though the array has been filled.
  return 0;
}

int convert_not_in_build(Comm_Type*) {
  LX_Report_Not_In_Build("LX_Convert_AllPolygonPrimitives_To_One_IndexedPolygon()", kGeometry);
  return 1;
}

int convert_one_not_in_build(Comm_Type*, int) {
  LX_Report_Not_In_Build("Convert_Primitives_To_IndexedPolygon()", kGeometry);
  return 1;
}

int triangulate_not_in_build(Comm_Type*, int) {
  LX_Report_Not_In_Build("LX_TriangulatePrimitive()", kGeometry);
  return 1;
}

int project_not_in_build(LX_IndexedPolygons_Struct*, Comm_Type*, const LdMatrix*, std::int32_t, std::int16_t) {
  LX_Report_Not_In_Build("LX_ProjectTxtrCoordsToIndexedPolygonMesh()", kGeometry);
  return 1;
}

// Passes on the caller's name, so the report names the entry point that was used. The argument
// list is left unread.
int procedural_not_in_build(const char* caller, LdToken, LX_Arg_List&) {
  LX_Report_Not_In_Build(caller, kGeometry);
  return 1;
}

int nurb_patch_not_in_build(const char* caller, LX_Arg_List&) {
  LX_Report_Not_In_Build(caller, kGeometry);
  return 1;
}

int nurb_inquiry_not_in_build(const char* caller, LX_Prim_Node*, LX_Arg_List&) {
  LX_Report_Not_In_Build(caller, kGeometry);
  // This member answers with an argument-list step code, not the 0 or 1 of its neighbours.
  return LX_LIST_FAILED;
}

void no_settings(LX_Prim_Node*, const LX_NurbPatch_Settings&) {}

}  // namespace

// A constexpr variable at namespace scope has internal linkage by default; extern matches the
// header's declaration and lets other sources restore from it. Every member is set, and a new one
// needs an entry here or it would be null. The entries must keep the struct's order.
extern constexpr LX_Scene_Geometry_Seam Lv_Scene_Geometry_Seam_Defaults = {
    .alloc_indexed_polygons = mesh_not_in_build,
    .delete_indexedpolygons = no_mesh,
    .delete_nurb_patch = no_nurb_patch,
    .forget_nurb_patch_tessellation = no_nurb_patch,
    .delete_patch = no_prim_data,
    .release_userdefined_prim = no_prim_data,
    .userdefined_prim_bbox = unbounded,
    .free_patch_subdivisions = no_geometry_setup,
    .init_superq_pointers = no_geometry_setup,
    .reset_patch_subdivisions = no_subdivision_tables,
    .reset_sphere_subdivisions = no_subdivision_tables,
    .list_primitive = primitive_not_listed,
    .convert_all_polygons_to_one_mesh = convert_not_in_build,
    .convert_primitives_to_mesh = convert_one_not_in_build,
    .triangulate_primitive = triangulate_not_in_build,
    .project_txtr_coords_to_mesh = project_not_in_build,
    .procedural_primitive = procedural_not_in_build,
    .nurb_patch_primitive = nurb_patch_not_in_build,
    .nurb_patch_inquiry = nurb_inquiry_not_in_build,
    .nurb_patch_modify = no_settings,
    .create_nurb_patch_mesh = no_prim_data,
};

// Copied from a constant, so it is filled before any dynamic initialiser runs, and start-up code
// that replaces members is not overwritten.
LX_Scene_Geometry_Seam Lv_Scene_Geometry_Seam = Lv_Scene_Geometry_Seam_Defaults;
