// Collision detection's process-wide settings with their defaults, and its
// instance lists (empty until collision detection proper exists).
#include "toolkit/collision/collision_services.h"

#include <climits>

namespace {

constexpr LX_Col_Settings kDefaults = {2, 2e-6f, 1e-10f, 20.0f, 2e-5f, 0.5f, 0, 1, 1};

}  // namespace

LX_Col_Settings Lv_Col_Settings = kDefaults;

void LX_Col_Det_Initialize_Collision_Detection() {
  Lv_Col_Settings = kDefaults;
  LX_Col_Det_Delete_Instance_List(nullptr);
}

// No instance is ever registered yet: the lists are always empty.
void LX_Col_Det_Delete_Instance_List(const char*) {}
void LX_Col_Det_Destroy_Selected_Instance_List() {}

void LX_Col_Det_Enable_Sliding(int flag) { Lv_Col_Settings.sliding = flag ? 1 : 0; }
void LX_Col_Det_Enable_Backup_Collision_Detection(int flag) { Lv_Col_Settings.backup = flag ? 1 : 0; }

float LX_Col_Det_Get_Collision_Distance_Tolerance() { return Lv_Col_Settings.distance_tolerance; }
float LX_Col_Det_Get_Collision_Time_Tolerance() { return Lv_Col_Settings.time_tolerance; }
float LX_Col_Det_Get_Step_Size() { return Lv_Col_Settings.step_size; }
float LX_Col_Det_Get_Sliding_Tolerance() { return Lv_Col_Settings.sliding_tolerance; }

int LX_Col_Det_Get_Maximum_Number_Of_Sliding_Iterations() {
  const float m = Lv_Col_Settings.max_sliding_iterations;
  if (!(m >= static_cast<float>(INT_MIN) && m < static_cast<float>(INT_MAX))) return INT_MAX;
  return static_cast<int>(m);
}

int LX_Col_Det_Did_User_Set_Step_Size() { return Lv_Col_Settings.user_step_size; }
int LX_Col_Det_Is_Sliding_Enabled() { return Lv_Col_Settings.sliding; }
int LX_Col_Det_Is_Backup_Collision_Detection_Enabled() { return Lv_Col_Settings.backup; }

void LX_Col_Det_Set_Collision_Distance_Tolerance(float tolerance) {
  if (tolerance > 0) Lv_Col_Settings.distance_tolerance = tolerance;
}
void LX_Col_Det_Set_Collision_Time_Tolerance(float tolerance) {
  if (tolerance > 0) Lv_Col_Settings.time_tolerance = tolerance;
}
void LX_Col_Det_Set_Maximum_Number_Of_Sliding_Iterations(int maximum) {
  if (maximum > 0) Lv_Col_Settings.max_sliding_iterations = static_cast<float>(maximum);
}
void LX_Col_Det_Set_Sliding_Tolerance(float tolerance) {
  if (tolerance > Lv_Col_Settings.distance_tolerance) Lv_Col_Settings.sliding_tolerance = tolerance;
}

void LX_Col_Det_Set_Step_Size(int user, float step) {
  if (user) {
    Lv_Col_Settings.step_size = step;
    Lv_Col_Settings.user_step_size = 1;
  } else {
    // Recomputed from the smallest box width of the collision instances;
    // with none registered that is the default.
    Lv_Col_Settings.user_step_size = 0;
    Lv_Col_Settings.step_size = 0.5f;
  }
}
