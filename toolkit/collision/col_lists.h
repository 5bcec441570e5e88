// Collision records and their lists: the unique path names of instance
// occurrences, the scene walks that build, pick and delete records, the
// contacts kept on both records of a touching pair, and list utilities.
#pragma once
#include <cstdint>

#include "toolkit/collision/col_records.h"

// The path of the instance at depth on the walk's stack: the instance
// first, then its ancestors up to the child of the world, then null.
std::vector<Comm_Type*> LX_Col_Det_Create_Unique_Instance_Name(Comm_Type** stack, int depth);
int same_name(const std::vector<Comm_Type*>& a, const std::vector<Comm_Type*>& b);
// Renames the record of the old path: 1, or 0 when there is none.
int LX_Col_Det_Move_Instance_In_Hierarchy(Comm_Type** old_stack, int old_depth, Comm_Type** new_stack, int new_depth);

void Col_Add_Collision_Node(const LX_Col_Contact* contact);
void Col_Delete_All_Instance_Collision(LX_Col_Instance* record);
void Col_Delete_Instance(LX_Col_Instance* record);

LX_Col_Instance_List* Col_Instance_List_Find_List_Name(const char* name, LX_Col_Instance_List* first);
void Col_Recalculate_Overlap_Stepping_Distance();
// True while any collision record exists.
bool Col_Records_Exist();
// Drops every record of the instance node, wherever it sits (the instance
// is leaving the scene).
void Col_Forget_Instance_Node(Comm_Type* node);
// Frees every record and moving set.
void Col_Forget_All_Records();
