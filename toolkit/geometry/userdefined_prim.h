// The user-defined primitive's side of the callback protocol that needs no
// renderer: the one sending step every request passes through, the
// initialise and shut-down requests, the bounding box, the surface search,
// the free request when the primitive goes, and the smoothing pass that
// welds the client's vertices and computes smoothed normals for it.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_userdefined.h"

struct LX_Prim_Node;
struct LX_UserDefinedPrim_Struct;
struct Surface_Type;

void Setup_UserDefinedPrim_CBI_Struct(UserDefinedPrim_CBI_Struct* cbi, std::int32_t word1, std::int32_t word2);
// Stores the request and wanted bits, clears status and answered bits,
// calls the callback and copies the client words back into the record.
void LX_UDP_Send(LX_UserDefinedPrim_Struct* rec, UserDefinedPrim_CBI_Struct* cbi, std::int16_t request,
                 std::int16_t wanted);
// The name of the instance being processed, or "un-named".
const char* LX_UDP_Instance_Name();
// 0, or 1 after ERR_UDP_INIT / ERR_UDP_SHUTDOWN.
int Init_UserDefined_Callback(UserDefinedPrim_CBI_Struct* cbi, LX_Prim_Node* prim);
int Shutdown_UserDefined_Callback(UserDefinedPrim_CBI_Struct* cbi, LX_Prim_Node* prim);
// box: minimum x y z w, maximum x y z w; 1 when a bounded box was had.
int Get_UserDefinedPrim_BBox(LX_Prim_Node* prim, float box[8], int compute);
// 1 when a polygon of the surface was found (point and normal may be null).
int Find_UserDefinedPrim_Surface(LX_Prim_Node* prim, const Surface_Type* surface, float* point, float* normal,
                                 std::int16_t* other);
// 0, or 1 when the pass failed (nothing is to be drawn then).
int Compute_UserDefPrim_SmoothedNormals(UserDefinedPrim_CBI_Struct* cbi, LX_Prim_Node* prim);
// Request 2 when the primitive was ever initialised.
void LX_Release_UserDefined_Prim(LX_Prim_Node* prim);
