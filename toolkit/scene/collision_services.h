// The scene database's seam into collision detection, which sits above it:
// resetting its settings when the toolkit starts, and emptying its instance
// lists when the toolkit is reset. Filled by LX_Register_Collision_Seams
// (toolkit/runtime/seam.h). Defaults: without collision detection there are
// no settings to reset and no lists to empty.
#pragma once

struct LX_Scene_Collision_Seam {
  void (*initialize)();
  // Removes the instance (every instance for null) from the instance list.
  void (*delete_instance_list)(const char* instance);
  void (*destroy_selected_instance_list)();
};
extern LX_Scene_Collision_Seam Lv_Scene_Collision_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Scene_Collision_Seam Lv_Scene_Collision_Seam_Defaults;
