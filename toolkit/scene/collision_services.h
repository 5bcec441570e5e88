// The scene database's seam into collision detection, which sits above it:
// resetting its settings when the toolkit starts, emptying its instance
// lists when the toolkit is reset, and the process-wide settings that the
// options' COLLISIONDETECTION item sets and inquires. Filled by
// LX_Register_Collision_Seams (toolkit/runtime/seam.h). Defaults: without
// collision detection there are no settings to reset and no lists to
// empty; setting or reading a collision setting reports that collision
// detection is not available in this build.
#pragma once

struct Comm_Type;

// The collision settings the options read back.
struct LX_Collision_Option_Values {
  int algorithm;  // 1 sliding boxes, 2 axis-aligned boxes
  float distance_tolerance;
  float time_tolerance;
  int max_sliding_iterations;
  float sliding_tolerance;
  float step_size;
  int user_step_size;
  int sliding;
  int backup;
};

// One collision setting of the options, with its value.
enum class LX_Collision_Setting {
  distance_tolerance,
  time_tolerance,
  max_sliding_iterations,
  algorithm,
  sliding,
  sliding_tolerance,
  backup,
};

struct LX_Scene_Collision_Seam {
  void (*initialize)();
  // Removes the instance (every instance for null) from the instance list.
  void (*delete_instance_list)(const char* instance);
  void (*destroy_selected_instance_list)();
  // Hands one setting to its setter; 0, or 1 after a report.
  int (*apply_setting)(const char* caller, LX_Collision_Setting setting, double value);
  // The step size: with user set the step is used, otherwise recomputed.
  int (*apply_step_size)(const char* caller, int user, float step);
  // Drops whatever collision detection keeps of an instance that leaves
  // the scene.
  void (*forget_instance)(Comm_Type* instance);
  // Reads the settings in force; 0, or 1 after a report.
  int (*read_settings)(const char* caller, LX_Collision_Option_Values* values);
};
extern LX_Scene_Collision_Seam Lv_Scene_Collision_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Scene_Collision_Seam Lv_Scene_Collision_Seam_Defaults;
