// What the scene database needs of the geometry library: freeing the data of
// meshes, patches and NURB patches, and its once-per-process set-up. The
// geometry library takes these over (pending_geometry_stubs.cpp holds
// stand-ins).
#pragma once

struct LX_IndexedPolygons_Struct;
struct LX_NurbPatch_Struct;
struct LX_Prim_Node;

// Frees the arrays of a mesh; the record itself is the caller's to free
// (records are allocated with LX_Alloc_Mem and freed with free).
void delete_indexedpolygons(LX_IndexedPolygons_Struct* mesh);
// Frees a NURB patch's arrays and trim curves, not the record.
void delete_nurb_patch(LX_NurbPatch_Struct* patch);
// Clears the patch's state word so that it is tessellated again.
void LX_NurbPatch_Forget_Tessellation(LX_NurbPatch_Struct* patch);
// Frees a bicubic patch's point array, not the record.
void delete_patch(LX_Prim_Node* prim);
// Calls a user-defined primitive's callback with operation 2 (the primitive
// goes) and keeps the two values it hands back in the primitive's record.
void LX_Release_UserDefined_Prim(LX_Prim_Node* prim);
void Free_Patch_Subdivisions();
void init_superq_pointers();
