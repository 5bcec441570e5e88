// What object definition and the primitive API need of the geometry library
// and the renderer: merging and converting primitives into meshes, texture
// projection onto a mesh, local axes and the bounding box of a user-defined
// primitive. Their owners take these over; pending_object_services_stubs.cpp
// holds stand-ins. (The polygons of any primitive come from the renderer's
// Do_SendPolygonData, toolkit/render/pipeline.h.)
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_Prim_Node;
struct LX_IndexedPolygons_Struct;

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
// Origin at the centre of the object's box, scale 0.9 times its largest
// extent; axes already set stay unless force is set.
void LX_Compute_Local_Axes(Comm_Type* object, int force);
// Fills box (minimum x y z w, maximum x y z w) of a user-defined primitive;
// 1 when a box was had, 0 otherwise.
int Get_UserDefinedPrim_BBox(LX_Prim_Node* prim, float box[8], int compute);
