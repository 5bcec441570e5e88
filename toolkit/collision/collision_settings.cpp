// Collision detection's process-wide settings with their defaults, their
// setters and getters, and the start and reset of the subsystem.
#include <cfloat>
#include <climits>
#include <cmath>

#include "toolkit/collision/col_aabox.h"
#include "toolkit/collision/col_lists.h"
#include "toolkit/collision/col_slidingbox.h"
#include "toolkit/collision/collision_services.h"
#include "toolkit/runtime/api/lx_report.h"

namespace {

constexpr LX_Col_Settings kDefaults = {2, 2e-6f, 1e-10f, 20.0f, 2e-5f, 0.5f, 0, 1, 1, 0};

// 1 until the first initialisation.
int Col_Initialize_Global_Variables = 1;

}  // namespace

LX_Col_Settings Lv_Col_Settings = kDefaults;

void LX_Col_Det_Initialize_Collision_Detection() {
  Lv_Col_Settings = kDefaults;
  // Records of an earlier run are freed rather than forgotten.
  Col_Forget_All_Records();
  Col_Initialize_Slidingbox_List();
  Col_Reset_Smallest_Width();
  Col_Initialize_Global_Variables = 0;
}

void LX_Col_Det_Ensure_Initialized() {
  if (Col_Initialize_Global_Variables) LX_Col_Det_Initialize_Collision_Detection();
}

void LX_Col_Det_Follow_Minimum_Width() {
  // Without any box to measure the step keeps its value.
  const float width = Col_Get_Minimum_Width();
  if (width < FLT_MAX) Lv_Col_Settings.step_size = width;
}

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

// The tolerances must be finite as well as positive: an infinite one would
// accept any position, a NaN none.
void LX_Col_Det_Set_Collision_Distance_Tolerance(float tolerance) {
  if (tolerance > 0 && std::isfinite(tolerance)) Lv_Col_Settings.distance_tolerance = tolerance;
}
void LX_Col_Det_Set_Collision_Time_Tolerance(float tolerance) {
  if (tolerance > 0 && std::isfinite(tolerance)) Lv_Col_Settings.time_tolerance = tolerance;
}
void LX_Col_Det_Set_Maximum_Number_Of_Sliding_Iterations(int maximum) {
  if (maximum > 0) Lv_Col_Settings.max_sliding_iterations = static_cast<float>(maximum);
}
void LX_Col_Det_Set_Sliding_Tolerance(float tolerance) {
  if (tolerance > Lv_Col_Settings.distance_tolerance && std::isfinite(tolerance))
    Lv_Col_Settings.sliding_tolerance = tolerance;
}

void LX_Col_Det_Set_Step_Size(int user, float step) {
  if (user) {
    // The stepping loops advance by the step: one that is not a positive
    // finite distance would never end them.
    if (!(step > 0) || !std::isfinite(step)) {
      Lx_Report_Error(LX_RECOVERABLE, "COL_BAD_STEP_SIZE", "LX_Col_Det_Set_Step_Size()", static_cast<double>(step));
      return;
    }
    Lv_Col_Settings.step_size = step;
    Lv_Col_Settings.user_step_size = 1;
  } else {
    Lv_Col_Settings.user_step_size = 0;
    Col_Recalculate_Overlap_Stepping_Distance();
    LX_Col_Det_Follow_Minimum_Width();
  }
}
