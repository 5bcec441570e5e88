// What the toolkit's life cycle and options need of collision detection:
// its process-wide settings and the set-up and tear-down of its instance
// lists. Collision detection proper takes these over.
#pragma once

void LX_Col_Det_Initialize_Collision_Detection();
void LX_Col_Det_Delete_Instance_List(const char* instance);
void LX_Col_Det_Destroy_Selected_Instance_List();
void LX_Col_Det_Enable_Sliding(int flag);
void LX_Col_Det_Enable_Backup_Collision_Detection(int flag);
float LX_Col_Det_Get_Collision_Distance_Tolerance();
float LX_Col_Det_Get_Collision_Time_Tolerance();
float LX_Col_Det_Get_Step_Size();
float LX_Col_Det_Get_Sliding_Tolerance();
int LX_Col_Det_Get_Maximum_Number_Of_Sliding_Iterations();
int LX_Col_Det_Did_User_Set_Step_Size();
int LX_Col_Det_Is_Sliding_Enabled();
int LX_Col_Det_Is_Backup_Collision_Detection_Enabled();
void LX_Col_Det_Set_Collision_Distance_Tolerance(float tolerance);
void LX_Col_Det_Set_Collision_Time_Tolerance(float tolerance);
void LX_Col_Det_Set_Maximum_Number_Of_Sliding_Iterations(int maximum);
void LX_Col_Det_Set_Sliding_Tolerance(float tolerance);
void LX_Col_Det_Set_Step_Size(int user, float step);

// The process-wide collision settings.
struct LX_Col_Settings {
  int algorithm;  // 1 sliding boxes, 2 axis-aligned boxes
  float distance_tolerance;
  float time_tolerance;
  float max_sliding_iterations;
  float sliding_tolerance;
  float step_size;
  int user_step_size;
  int sliding;
  int backup;
};
extern LX_Col_Settings Lv_Col_Settings;
