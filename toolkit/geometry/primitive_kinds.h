// What the geometry library does for the primitives the scene database
// holds: the procedural and NURB patch kinds of Lx_Primitive and
// Lx_Inquire_Primitive, and the conversion of an object's primitives to
// meshes. The scene database reaches them through its geometry seam
// (toolkit/scene/geometry_services.h, filled in register_seams.cpp).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

class LX_Arg_List;
struct Comm_Type;
struct LX_IndexedPolygons_Struct;
struct LX_NurbPatch_Settings;
struct LX_Prim_Node;

// The procedural kinds (rectangle, box, prism, sphere, cone, cylinder, disc,
// superquadric, bicubic patch) and NURB patches: the items after the kind,
// read from the list; 0 when the primitive was made, 1 after a report.
int LX_Procedural_Primitive(const char* caller, LdToken kind, LX_Arg_List& list);
int LX_NurbPatch_Primitive(const char* caller, LX_Arg_List& list);
// The NURB sub-list of Lx_Inquire_Primitive for a NURB patch primitive (the
// answers of every other kind are the inquiry's own); the step code of the
// argument lists (LX_LIST_END, LX_LIST_MORE, LX_LIST_FAILED).
int LX_NurbPatch_Inquiry(const char* caller, LX_Prim_Node* prim, LX_Arg_List& list);
// New tessellation settings of a NURB patch (Lx_Modify_Primitive): a new
// subdivision type or deviation drops the cached mesh.
void LX_NurbPatch_Modify(LX_Prim_Node* prim, const LX_NurbPatch_Settings& settings);

// Replaces every primitive of the object but surface changes and meshes by
// one mesh primitive appended to the object; 0, or 1 on failure.
int LX_Convert_AllPolygonPrimitives_To_One_IndexedPolygon(Comm_Type* object);
// Replaces the primitive at position (or every one for -1) by a mesh of its
// polygons; 0, or 1 on failure.
int Convert_Primitives_To_IndexedPolygon(Comm_Type* object, int position);
// The same with triangles only; 0, or 1 on failure.
int LX_TriangulatePrimitive(Comm_Type* object, int position);
// Projects texture coordinates through the instance's texture projection
// and the matrix onto the mesh; 0, or 1 on failure.
int LX_ProjectTxtrCoordsToIndexedPolygonMesh(LX_IndexedPolygons_Struct* mesh, Comm_Type* instance,
                                             const LdMatrix* matrix, std::int32_t corners, std::int16_t weld);
