// Collision detection's settings and what the toolkit's life cycle and
// options ask of it (the public calls: toolkit/runtime/api/lx_collision.h).
#pragma once

#include "toolkit/runtime/api/lx_collision.h"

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
  int contact_pass;  // set while the contacts of a finished translation are gathered
};
extern LX_Col_Settings Lv_Col_Settings;

// Initialises the subsystem once before its first use.
void LX_Col_Det_Ensure_Initialized();
// Unless the client set the step, it becomes the smallest box width.
void LX_Col_Det_Follow_Minimum_Width();
