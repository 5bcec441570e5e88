// The scene database's seam into the script library, which sits above it:
// a scene's script state when the scene is made and deleted. Filled by the
// files library at start-up (toolkit/runtime/seam.h). Defaults: a new
// scene's script state is cleared with the error limit 100 at line 1. The name
// translation of binary scene files, which copies of whole sub-trees use,
// is the scene's own (bdf_names.h).
#pragma once
#include <cstdint>

#include "toolkit/scene/bdf_names.h"

struct LX_Scene;

struct LX_Scene_Files_Seam {
  void (*script_modules_init)(LX_Scene* scene);
  void (*script_shutdown)(LX_Scene* scene);
  // Lists the script variables with more_printf. Default: reports that
  // scripts are not available in this build.
  void (*list_variables)();
};
extern LX_Scene_Files_Seam Lv_Scene_Files_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Scene_Files_Seam Lv_Scene_Files_Seam_Defaults;
