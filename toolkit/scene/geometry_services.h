// The scene database's seam into the geometry library, which sits above it:
// building a mesh primitive from the primitive API's arrays, freeing the
// data of meshes, patches, NURB patches and user-defined primitives,
// converting an object's primitives to meshes, projecting texture
// coordinates onto a mesh, the box of a user-defined primitive, the
// procedural and NURB patch kinds of Lx_Primitive, Lx_Inquire_Primitive and
// Lx_Modify_Primitive, and the geometry library's once-per-process set-up.
// Filled by LX_Register_Geometry_Seams (toolkit/runtime/seam.h). Defaults:
// without the geometry library no mesh, patch or NURB patch is ever made,
// so there is nothing to free or tessellate; making or converting one
// reports that geometry is not available in this build and fails; a
// user-defined primitive has no box. The geometry library leaves the
// defaults of what it does not hold yet (freeing and tessellating NURB
// patches): their code fills those members when it lands.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

class LX_Arg_List;
struct Comm_Type;
struct LX_IndexedPolygons_Struct;
struct LX_IP_Attribute_Input;
struct LX_NurbPatch_Settings;
struct LX_NurbPatch_Struct;
struct LX_Prim_Node;

struct LX_Scene_Geometry_Seam {
  // Builds the current object's mesh primitive from the primitive API's
  // arrays (LX_Internal_Alloc_IndexedPolygons); 0 done, 1 failed.
  int (*alloc_indexed_polygons)(std::int32_t polygons, std::int32_t indices,
                                const std::int32_t* vertices_per_polygon, LX_IP_Attribute_Input* vertex,
                                LX_IP_Attribute_Input* normal, LX_IP_Attribute_Input* color,
                                LX_IP_Attribute_Input* texture, LX_IP_Attribute_Input* utangent,
                                LX_IP_Attribute_Input* vtangent, LX_IP_Attribute_Input* opacity,
                                char** surface_names, std::int32_t index_offset, std::int16_t clockwise,
                                std::int16_t box_given, const LdVector* box_min, const LdVector* box_max);
  // Frees the arrays of a mesh; the record itself is the caller's to free
  // (records are allocated with LX_Alloc_Mem and freed with free).
  void (*delete_indexedpolygons)(LX_IndexedPolygons_Struct* mesh);
  // Frees a NURB patch's arrays and trim curves, not the record.
  void (*delete_nurb_patch)(LX_NurbPatch_Struct* patch);
  // Clears the patch's state word so that it is tessellated again.
  void (*forget_nurb_patch_tessellation)(LX_NurbPatch_Struct* patch);
  // Frees a bicubic patch's point array, not the record.
  void (*delete_patch)(LX_Prim_Node* prim);
  // Calls a user-defined primitive's callback with operation 2 (the
  // primitive goes) and keeps the two values it hands back in its record.
  void (*release_userdefined_prim)(LX_Prim_Node* prim);
  // Fills box (minimum x y z w, maximum x y z w) of a user-defined
  // primitive; 1 when a box was had, 0 otherwise.
  int (*userdefined_prim_bbox)(LX_Prim_Node* prim, float box[8], int compute);
  void (*free_patch_subdivisions)();
  void (*init_superq_pointers)();
  // The work tables of the bicubic patch evaluator and the sphere's sine
  // and cosine tables, rebuilt for new subdivision counts (the options'
  // SUBDIVISIONS PATCH and SPHERE). Default: there are no tables to rebuild.
  void (*reset_patch_subdivisions)(std::int16_t usub, std::int16_t vsub);
  void (*reset_sphere_subdivisions)(std::int16_t usub, std::int16_t vsub);
  // Lists one primitive of a kind the geometry library keeps, with
  // more_printf. Default: reports that the listing is not available.
  void (*list_primitive)(LX_Prim_Node* prim);
  // Replaces every primitive of the object but surface changes and meshes
  // by one mesh primitive appended to the object; 0, or 1 on failure.
  int (*convert_all_polygons_to_one_mesh)(Comm_Type* object);
  // Replaces the primitive at position (or every one for -1) by a mesh of
  // its polygons; 0, or 1 on failure.
  int (*convert_primitives_to_mesh)(Comm_Type* object, int position);
  // The same with triangles only; 0, or 1 on failure.
  int (*triangulate_primitive)(Comm_Type* object, int position);
  // Projects texture coordinates through the instance's texture projection
  // and the matrix onto the mesh; 0, or 1 on failure.
  int (*project_txtr_coords_to_mesh)(LX_IndexedPolygons_Struct* mesh, Comm_Type* instance, const LdMatrix* matrix,
                                     std::int32_t corners, std::int16_t weld);
  // The procedural kinds (rectangle, box, prism, sphere, cone, cylinder,
  // disc, superquadric, bicubic patch) and NURB patches of Lx_Primitive: the
  // items after the kind, read from the list; 0 when the primitive was
  // made, 1 after a report.
  int (*procedural_primitive)(const char* caller, LdToken kind, LX_Arg_List& list);
  int (*nurb_patch_primitive)(const char* caller, LX_Arg_List& list);
  // The NURB sub-list of Lx_Inquire_Primitive for a NURB patch primitive;
  // the step code of the argument lists (LX_LIST_END, LX_LIST_MORE,
  // LX_LIST_FAILED).
  int (*nurb_patch_inquiry)(const char* caller, LX_Prim_Node* prim, LX_Arg_List& list);
  // New tessellation settings of a NURB patch, as Lx_Modify_Primitive read them.
  void (*nurb_patch_modify)(LX_Prim_Node* prim, const LX_NurbPatch_Settings& settings);
  // Tessellates a NURB patch primitive into its cached mesh now, when it
  // has none and the scene subdivides NURBS adaptively.
  void (*create_nurb_patch_mesh)(LX_Prim_Node* prim);
};
extern LX_Scene_Geometry_Seam Lv_Scene_Geometry_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Scene_Geometry_Seam Lv_Scene_Geometry_Seam_Defaults;
