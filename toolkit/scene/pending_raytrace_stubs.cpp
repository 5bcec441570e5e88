// Stand-ins for picking and the ray tracer until the ray-tracing library has
// them. Nothing is ever picked or ray traced before it does.
#include "toolkit/scene/stand_in.h"
#include "toolkit/scene/raytrace_services.h"

LX_STAND_IN void LX_Init_Picking() {}
LX_STAND_IN void LX_Reset_Picking() {}
LX_STAND_IN void DeletedInstance_From_Pick_List(const char*) {}
LX_STAND_IN void LX_Rename_In_Pick_List(const char*, const char*) {}
LX_STAND_IN void Update_ReattachedInstance_Pick_State(Comm_Type*, std::int16_t, Comm_Type*, std::int16_t, std::int16_t) {}
LX_STAND_IN void LX_Delete_RayTrace_GeometryNode_Info(LX_Prim_Node*) {}
