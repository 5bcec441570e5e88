// Collision detection's start-up registration: the set-up and tear-down
// the toolkit's life cycle asks of it, and the settings the options set and
// read, through the scene database's seam.
#include "toolkit/collision/register_seams.h"

#include "toolkit/collision/col_lists.h"
#include "toolkit/collision/collision_services.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/scene/collision_services.h"
#include "toolkit/scene/register_seams.h"

namespace {

// Returns 1 only when a change of algorithm is refused. A value that a setter turns down, such as
// a tolerance of 0, leaves the old setting in place and still returns 0.
int apply_collision_setting(const char* caller, LX_Collision_Setting setting, double value) {
  switch (setting) {
    case LX_Collision_Setting::distance_tolerance:
      LX_Col_Det_Set_Collision_Distance_Tolerance(static_cast<float>(value));
      break;
    case LX_Collision_Setting::time_tolerance:
      LX_Col_Det_Set_Collision_Time_Tolerance(static_cast<float>(value));
      break;
    case LX_Collision_Setting::max_sliding_iterations:
      // The cast drops the fraction before the setter looks for a positive count: 2.9 is stored as
      // 2, while 0.5 becomes 0 and is ignored.
      LX_Col_Det_Set_Maximum_Number_Of_Sliding_Iterations(static_cast<int>(value));
      break;
    case LX_Collision_Setting::algorithm:
      // Records keep the bounds of the kind they were built with.
      if (Col_Records_Exist() && static_cast<int>(value) != Lv_Col_Settings.algorithm) {
        // Asking for the algorithm already in use passes even while records exist.
        Lx_Report_Error(LX_RECOVERABLE, "COL_ALGORITHM_IN_USE", caller);
        return 1;
      }
      Lv_Col_Settings.algorithm = static_cast<int>(value);
      break;
    case LX_Collision_Setting::sliding: LX_Col_Det_Enable_Sliding(value != 0.0); break;
    case LX_Collision_Setting::sliding_tolerance:
      // Accepted only above the current distance tolerance, so order matters: with the default
      // 2e-6 there, 1e-6 is ignored unless the distance tolerance is lowered first.
      LX_Col_Det_Set_Sliding_Tolerance(static_cast<float>(value));
      break;
    case LX_Collision_Setting::backup: LX_Col_Det_Enable_Backup_Collision_Detection(value != 0.0); break;
  }
  return 0;
}

// With user zero, step is ignored and the step size follows the smallest box width, if there is
// one. A bad user step is reported by the setter and the old one kept, yet the result is still 0.
int apply_collision_step(const char*, int user, float step) {
  LX_Col_Det_Set_Step_Size(user, step);
  return 0;
}

int read_collision_settings(const char*, LX_Collision_Option_Values* v) {
  v->algorithm = Lv_Col_Settings.algorithm;
  v->distance_tolerance = LX_Col_Det_Get_Collision_Distance_Tolerance();
  v->time_tolerance = LX_Col_Det_Get_Collision_Time_Tolerance();
  // The count is held as a float, so large ones can come back rounded: 16777217 reads as 16777216.
  v->max_sliding_iterations = LX_Col_Det_Get_Maximum_Number_Of_Sliding_Iterations();
  v->sliding_tolerance = LX_Col_Det_Get_Sliding_Tolerance();
  v->step_size = LX_Col_Det_Get_Step_Size();
  v->user_step_size = LX_Col_Det_Did_User_Set_Step_Size();
  v->sliding = LX_Col_Det_Is_Sliding_Enabled();
  v->backup = LX_Col_Det_Is_Backup_Collision_Detection_Enabled();
  return 0;
}

}  // namespace

void LX_Register_Collision_Seams() {
  LX_Register_Scene_Seams();
  // Only the address is stored here. When called, it puts every setting back to its default, so
  // settings applied earlier are lost.
  Lv_Scene_Collision_Seam.initialize = LX_Col_Det_Initialize_Collision_Detection;
  Lv_Scene_Collision_Seam.delete_instance_list = LX_Col_Det_Delete_Instance_List;
  Lv_Scene_Collision_Seam.destroy_selected_instance_list = LX_Col_Det_Destroy_Selected_Instance_List;
  Lv_Scene_Collision_Seam.apply_setting = apply_collision_setting;
  Lv_Scene_Collision_Seam.apply_step_size = apply_collision_step;
  Lv_Scene_Collision_Seam.read_settings = read_collision_settings;
  Lv_Scene_Collision_Seam.forget_instance = Col_Forget_Instance_Node;
}
