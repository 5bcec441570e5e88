// What object definition and the primitive API need of the geometry library
// and the renderer: merging and converting primitives into meshes, texture
// projection onto a mesh, NURB tessellation, local axes, the bounding box of
// a user-defined primitive and the polygons of any primitive. Their owners
// take these over; pending_object_services_stubs.cpp holds stand-ins.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_Prim_Node;
struct LX_IndexedPolygons_Struct;
struct LX_NurbPatch_Struct;
struct LX_SendPolyData_Info;

// Replaces every primitive of the object but surface changes and meshes by
// one mesh primitive appended to the object; 0, or 1 on failure.
int LX_Convert_AllPolygonPrimitives_To_One_IndexedPolygon(Comm_Type* object);
// Replaces the primitive at position (or every one for -1) by a mesh of its
// polygons; 0, or 1 on failure.
int Convert_Primitives_To_IndexedPolygon(Comm_Type* object, int position);
// The same with triangles only; 0, or 1 on failure.
int LX_TriangulatePrimitive(Comm_Type* object, int position);
// Tessellates a NURB patch into the primitive's cached mesh.
int NLib_NurbPatch2Mesh(LX_Prim_Node* prim, LX_NurbPatch_Struct* patch, int zero, int adaptive);
// Projects texture coordinates through the instance's texture projection
// and the matrix onto the mesh; 0, or 1 on failure.
int LX_ProjectTxtrCoordsToIndexedPolygonMesh(LX_IndexedPolygons_Struct* mesh, Comm_Type* instance,
                                             const LdMatrix* matrix, std::int32_t corners, std::int16_t weld);
// Origin at the centre of the object's box, scale 0.9 times its largest
// extent; axes already set stay unless force is set.
void LX_Compute_Local_Axes(Comm_Type* object, int force);
// Fills box (minimum x y z w, maximum x y z w) of a user-defined primitive;
// 1 when a box was had, 0 otherwise.
int Get_UserDefinedPrim_BBox(LX_Prim_Node* prim, float box[8], int compute);
// Hands every polygon of the primitive to the callback with the two words.
using LX_SendPolyData_Callback = void (*)(LX_SendPolyData_Info* info);
int Do_SendPolygonData(LX_Prim_Node* prim, LX_SendPolyData_Callback callback, void* word1, void* word2,
                       Comm_Type* instance, std::int16_t flags, std::int16_t want_textures,
                       std::int16_t want_tangents);
