// What the scene database needs of picking and the ray tracer: a scene's
// pick state and lists, and freeing a primitive's ray-tracer data. The
// ray-tracing library takes these over (pending_raytrace_stubs.cpp holds
// stand-ins).
#pragma once
#include <cstdint>

struct Comm_Type;
struct LX_Prim_Node;

void LX_Init_Picking();
void LX_Reset_Picking();
void DeletedInstance_From_Pick_List(const char* name);
// Renames the instance in every pick-result entry and entry path.
void LX_Rename_In_Pick_List(const char* old_name, const char* new_name);
void Update_ReattachedInstance_Pick_State(Comm_Type* instance, std::int16_t parent_kind, Comm_Type* parent,
                                          std::int16_t old_picked, std::int16_t parent_picked);
void LX_Delete_RayTrace_GeometryNode_Info(LX_Prim_Node* prim);
