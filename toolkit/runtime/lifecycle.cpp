// Toolkit life cycle: Lx_Initialize brings the tokens, the first scene, the
// stock handlers and the settings up; Lx_Reset takes everything back to one
// fresh scene; the entry guard that every API call runs; stopping a
// rendering; ending the program.
#include "toolkit/runtime/lifecycle.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "toolkit/collision/collision_services.h"
#include "toolkit/render/render_params.h"
#include "toolkit/runtime/api/lx_lifecycle.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/scene/runtime_services.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/files_services.h"
#include "toolkit/scene/scene_record.h"

std::int16_t Lv_library_initialized = 0;
std::int16_t Lv_Doing_Init = 0;
std::int16_t Lv_Doing_Abort = 0;
std::int16_t Lv_Machine_EndianMode = LX_Detect_Endian_Mode();

std::int16_t LX_Detect_Endian_Mode() {
  return std::endian::native == std::endian::big ? LX_ENDIAN_BIG : LX_ENDIAN_LITTLE;
}

namespace {

void clear_last_error() {
  if (curr_scene) curr_scene->last_error = {nullptr, 0};
}

}  // namespace

void LX_Check_If_Initialized(const char* caller) {
  if (!Lv_library_initialized && !Lv_Doing_Init) Lx_Report_Error(LX_FATAL, "FATAL_LIB_NOT_INIT", caller);
}

void LX_Init_Lx_Function(const char* caller) {
  LX_Check_If_Initialized(caller);
  clear_last_error();
  if (curr_scene && curr_scene->inside_object_definition)
    Lx_Report_Error(LX_FATAL, "FATAL_INSIDE_OBJ_DEF", caller);
}

void Lx_Initialize(const char* home, const char* working_dir) {
  LX_Make_Rodi("Lx_Initialize()");
  LX_Init_Tokens();
  if (!curr_scene) LX_Allocate_New_Scene();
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
  LX_Col_Det_Initialize_Collision_Detection();
  LX_Init_Root_Directories(home, working_dir);
  Lv_library_initialized = 1;

  Lx_Reset_User_Interrupt_Handler();
  Lv_Error_Handler = Lx_Print_Err_Handler;
  Lv_Doing_Init = 0;
}

void Lx_Reset() {
  clear_last_error();
  if (!Lv_library_initialized) return;
  LX_Col_Det_Destroy_Selected_Instance_List();
  LX_Col_Det_Delete_Instance_List(nullptr);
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
    close_pipeline();
    if (curr_scene) LX_Script_Shutdown(curr_scene);
  }
  Lv_Doing_Abort = 0;
  if (Lv_Rodi) Lv_Rodi->aborting = 0;
}

void Lx_Exit_Cleanup() { clear_last_error(); }

void Lx_Exit_Program() {
  if (Lv_library_initialized) Lx_Exit_Cleanup();
  std::exit(0);
}

void Lx_Abort_Program() {
  REMOTE_FPRINTF(stderr, "\nAborting program due to an un-recoverable error.\n");
  REMOTE_FFLUSH(stderr);
  std::exit(1);
}

// Features this system does not have.
void dxflines_newpath(...) {}
void dxflines_moveto(...) {}
void dxflines_lineto(...) {}
void WriteDxfLinesPrologue(...) {}
void WriteDxfLinesTrailer(...) {}
int LX_Write_BDF_Bezier(...) { return 0; }
int LX_Read_BDF_Bezier(...) { return 0; }
int LX_Write_BDF_Fractal(...) { return 0; }
int LX_Read_BDF_Fractal(...) { return 0; }
int LX_Write_BDF_SweptCyl(...) { return 0; }
int LX_Read_BDF_SweptCyl(...) { return 0; }
int render_fractal(...) { return 0; }
int render_sweptcyl(...) { return 0; }
int render_bezier(...) { return 0; }
int list_fractal(...) { return 0; }
int list_sweptcyl(...) { return 0; }
int list_bezier(...) { return 0; }
int alloc_fractal(...) { return 0; }
int alloc_sweptcyl_vertex(...) { return 0; }
int alloc_sweptcyl_end(...) { return 0; }
int alloc_sweptcyl_matrix(...) { return 0; }
int alloc_sweptcyl_xform(...) { return 0; }
int alloc_bezier(...) { return 0; }
int add_bezier_patch(...) { return 0; }
int check_bezier(...) { return 0; }
int add_bezier_vertex(...) { return 0; }
void delete_bez_arrays(...) {}
int loadcad3d(...) { return 0; }
int stuff_and_output_rendering_statistics(...) { return 0; }
int do_editor(...) { return 0; }
int do_shell(...) { return 0; }
int directory(...) { return 0; }
int exec_commands(...) { return 0; }
int mail_gripe(...) { return 0; }
int unix_socket(...) { return 0; }
int select_history(...) { return 0; }
int list_history(...) { return 0; }
int list_file(...) { return 0; }
int print_help(...) { return 0; }
