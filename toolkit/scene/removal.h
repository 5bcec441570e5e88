// Removal of nodes with everything they own and everything that refers to
// them, the dispatcher behind Lx_Remove, and scene-wide sweeps of cached
// meshes and matrices.
#pragma once
#include <cstdint>

struct Comm_Type;
struct LX_Prim_Node;

// Removes the named node of the kind (an LX_CODE_ value): 0, or 1 when it
// was refused or not found (after a report).
int do_remove(std::int16_t kind, const char* name);
void delete_object(Comm_Type* node);
void delete_instance(Comm_Type* node);
void delete_group(Comm_Type* node);
void delete_all_children();
void delete_children_of_obj_inst(Comm_Type* node);
void delete_primitive_subdata(LX_Prim_Node* prim, int free_box, int free_matrix);
void delete_all_sub_arrays(LX_Prim_Node* head);
void delete_curr_primitive(const char* caller);
// Leaves an object definition that failed work left open (an import
// abandoned): the object ends with what it holds, or goes without a word
// of its own when it holds nothing, since what left it was said.
void LX_Abandon_Object_Definition();
void LX_DeleteAllPrimitiveTempMeshes();
void Free_Instance_Eye2Primitive_Matrices();
