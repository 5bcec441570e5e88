// Collision detection calls of the toolkit API: settings, the collision
// records of the scene's instances, the moving sets picked among them, and
// the motions that stop where a moving instance would first touch another.
// The scene itself is never changed: the client applies the motion that a
// call hands back to its own instances.
#pragma once

#include "toolkit/runtime/api/lx_types.h"

// Settings. Setters ignore values outside their rules.
void LX_Col_Det_Set_Collision_Distance_Tolerance(float tolerance);  // > 0
float LX_Col_Det_Get_Collision_Distance_Tolerance();
void LX_Col_Det_Set_Collision_Time_Tolerance(float tolerance);  // > 0
float LX_Col_Det_Get_Collision_Time_Tolerance();
// user non-zero: the step (finite and > 0, else refused with a report);
// 0: the step follows the smallest box width of the records.
void LX_Col_Det_Set_Step_Size(int user, float step);
float LX_Col_Det_Get_Step_Size();
int LX_Col_Det_Did_User_Set_Step_Size();
void LX_Col_Det_Enable_Sliding(int flag);
int LX_Col_Det_Is_Sliding_Enabled();
void LX_Col_Det_Set_Sliding_Tolerance(float tolerance);  // > the distance tolerance
float LX_Col_Det_Get_Sliding_Tolerance();
void LX_Col_Det_Set_Maximum_Number_Of_Sliding_Iterations(int maximum);  // > 0
int LX_Col_Det_Get_Maximum_Number_Of_Sliding_Iterations();
void LX_Col_Det_Enable_Backup_Collision_Detection(int flag);
int LX_Col_Det_Is_Backup_Collision_Detection_Enabled();

// Records and moving sets.
void LX_Col_Det_Initialize_Collision_Detection();
// Builds or refreshes the records of the named instance's sub-tree (null:
// the whole scene).
void LX_Col_Det_Update_Instance_List(const char* instance);
// Picks every occurrence of the named instance, with its sub-tree, into a
// new moving set of that name.
void LX_Col_Det_Add_Selected_Instance(const char* instance);
// Puts the named moving set back among the fixed records: 1, or 0 when
// there is none of that name.
int LX_Col_Det_Remove_Selected_Instance(const char* name);
void LX_Col_Det_Destroy_Selected_Instance_List();
// Deletes the fixed records of the named sub-tree (null: all).
void LX_Col_Det_Delete_Instance_List(const char* instance);
void LX_Col_Det_Apply_Transformations_To_Selected();

// Motions of one moving set (null: all of them). 1 when the whole motion
// was possible (or nothing is picked), 0 on a hit, an unknown set or a
// value that is not finite; the arguments receive the motion reached.
int LX_Col_Det_Move_Instance(const char* name, float* vector);
int LX_Col_Det_Scale_Instance(const char* name, float* scale, float* centre);
int LX_Col_Det_Local_Scale_Instance(const char* name, float* scale, float* centre, LdMatrix* axes,
                                    LdMatrix* result);
int LX_Col_Det_Rotate_Instance(const char* name, float* angle, float* point, float* direction, LdMatrix* result);
