// Bringing the toolkit up and back: Lx_Initialize interns the tokens, makes
// the first scene and installs the stock handlers and settings; Lx_Reset
// takes everything back to one fresh scene; Lx_Abort_Renderer stops a
// rendering in progress. They live with the scene database, which makes the
// scenes; the runtime keeps the initialisation flags and the entry guard
// (toolkit/runtime/lifecycle.h).
#include "toolkit/runtime/api/lx_lifecycle.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/collision_services.h"
#include "toolkit/scene/files_services.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/runtime_services.h"
#include "toolkit/scene/scene_record.h"

namespace {

void clear_last_error() {
  if (curr_scene) curr_scene->last_error = {nullptr, 0};
}

}  // namespace

void Lx_Initialize(const char* home, const char* working_dir) {
  LX_Make_Rodi("Lx_Initialize()");
  LX_Init_Tokens();
  // Without its first scene the toolkit holds nothing to work on: the
  // shortage ends the program, said as every shortage is.
  if (!curr_scene && !LX_Allocate_New_Scene())
    LX_Report_Memory_Shortage(LX_FATAL, "Lx_Initialize()", static_cast<long long>(sizeof(LX_Scene)));
  if (curr_scene) {
    curr_scene->last_error = {nullptr, 1};
    curr_scene->inside_object_definition = 0;
  }
  if (Lv_library_initialized) {
    Lx_Report_Error(LX_WARNING, "ERR_LIB_INITD", "Lx_Initialize()");
    return;
  }
  if (Lv_Doing_Init) return;
  Lv_Doing_Init = 1;

  Lv_Error_Handler = Lx_Print_Err_Handler;
  Lx_Reset_User_Confirmation_Handler();
  Lx_Reset_User_Interrupt_Handler();
  Lv_Doing_Abort = 0;
  Lv_more_printf_file_handle = nullptr;

  LX_Global_Init();
  Lv_Scene_Collision_Seam.initialize();
  LX_Init_Root_Directories(home, working_dir);
  Lv_library_initialized = 1;

  Lx_Reset_User_Interrupt_Handler();
  Lv_Error_Handler = Lx_Print_Err_Handler;
  Lv_Doing_Init = 0;
}

void Lx_Reset() {
  clear_last_error();
  if (!Lv_library_initialized) return;
  Lv_Scene_Collision_Seam.destroy_selected_instance_list();
  Lv_Scene_Collision_Seam.delete_instance_list(nullptr);
  LX_Delete_Env();
  while (scene_list) LX_Delete_Scene(scene_list);
  LX_Allocate_New_Scene();
  Lv_Doing_Init = 0;
  Lv_library_initialized = 0;
}

void Lx_Abort_Renderer() {
  clear_last_error();
  if (!Lv_library_initialized) return;
  Lv_Doing_Abort = 1;
  if (Lv_Rodi) Lv_Rodi->aborting = 1;
  if (curr_scene && curr_scene->image_save) {
    curr_scene->image_save = 0;
  } else {
    Lv_Scene_Render_Seam.close_pipeline();
    if (curr_scene) Lv_Scene_Files_Seam.script_shutdown(curr_scene);
  }
  Lv_Doing_Abort = 0;
  if (Lv_Rodi) Lv_Rodi->aborting = 0;
}
