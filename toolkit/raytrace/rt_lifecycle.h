// The lifecycle of a frame's ray-tracing data: the build from the scene
// walk, the teardown and the initialisation of ray records.
#pragma once
#include "toolkit/raytrace/rt_types.h"

struct LX_Walk_State;

int LX_RT_Init_Raytrace_Data_Structures(Comm_Type* subset);
void LX_RT_ABVH_Walk_Tree_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* world,
                                   LdMatrix* matrix_stack);
void LX_End_RayTracing_Mode();
// Makes the thread layer's locks for a frame before its workers start
// (they are made by LX_RT_Init_Raytrace_Data_Structures otherwise, which
// then leaves them).
void LX_RT_Init_Frame_Locks();
void LX_Delete_RayTrace_Sub_Structs();
void LX_RT_Init_Ray_Info(LX_Ray* ray, LX_Ray* parent, const LX_Medium* medium);
// Bumped at every teardown, when ray ids start again: what a thread
// kept about a ray id of an earlier frame is not taken for this one's.
extern std::atomic<std::uint32_t> Lv_RT_Ray_Id_Epoch;
void LX_Scanline_Init_RayInfo(LX_Ray* ray, LX_Shade_Info* shade);
// Where LX_End_RayTracing_Mode writes its report of live blocks: null (the
// default) lists them through more_printf while debug messages are on.
extern const char* Lv_RT_Memory_Report_File;
