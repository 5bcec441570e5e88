// The scene database's collision seam and its defaults for a program
// without collision detection.
#include "toolkit/scene/collision_services.h"

#include "toolkit/runtime/api/lx_report.h"

namespace {

constexpr const char* kCollision = "collision detection";

void no_collision_lists() {}
void no_list(const char*) {}
void no_records(Comm_Type*) {}
// All three reporting defaults return 1, the seam's result after a report, so a command that
// passes it on fails instead of seeming to have stored or read a setting.
int setting_not_in_build(const char* caller, LX_Collision_Setting, double) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_NOT_IN_BUILD", caller, kCollision);
  return 1;
}
int step_not_in_build(const char* caller, int, float) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_NOT_IN_BUILD", caller, kCollision);
  return 1;
}
// The values structure is left untouched, so a caller has to test the result before it reads a
// field.
int read_not_in_build(const char* caller, LX_Collision_Option_Values*) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_NOT_IN_BUILD", caller, kCollision);
  return 1;
}

}  // namespace

extern constexpr LX_Scene_Collision_Seam Lv_Scene_Collision_Seam_Defaults = {
    .initialize = no_collision_lists,
    .delete_instance_list = no_list,
    .destroy_selected_instance_list = no_collision_lists,
    .apply_setting = setting_not_in_build,
    .apply_step_size = step_not_in_build,
    .forget_instance = no_records,
    .read_settings = read_not_in_build,
};

// The initial value is a compile-time constant, so the table is filled before dynamic initializers
// run and cannot overwrite an earlier registration.
LX_Scene_Collision_Seam Lv_Scene_Collision_Seam = Lv_Scene_Collision_Seam_Defaults;
