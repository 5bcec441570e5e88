// Stand-ins for picking and the ray tracer until the ray-tracing library has
// them. Nothing is ever picked or ray traced before it does.
#include "toolkit/scene/raytrace_services.h"

void LX_Init_Picking() {}
void LX_Reset_Picking() {}
void DeletedInstance_From_Pick_List(const char*) {}
void LX_Rename_In_Pick_List(const char*, const char*) {}
void Update_ReattachedInstance_Pick_State(Comm_Type*, std::int16_t, Comm_Type*, std::int16_t, std::int16_t) {}
void LX_Delete_RayTrace_GeometryNode_Info(LX_Prim_Node*) {}
