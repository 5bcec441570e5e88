// Toolkit life cycle, the runtime's part: the initialisation flags, the
// entry guard that every API call runs, and ending the program. Bringing
// the toolkit up (Lx_Initialize), resetting it and stopping a rendering
// belong to the scene database (toolkit/scene/toolkit_life.cpp), which makes
// the scenes they need.
#include "toolkit/runtime/lifecycle.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "toolkit/runtime/api/lx_lifecycle.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/script_services.h"

// Holds the flags that say whether the toolkit is up, runs the check that opens an API call, and
// ends the process. LX_Init_Lx_Function goes through LX_Check_If_Initialized before it touches the
// scene's last error. Lx_Exit_Program leaves with status 0, Lx_Abort_Program with status 1 once
// files are closed. The variadic functions at the end only let calls to them link.
std::int16_t Lv_library_initialized = 0;
std::int16_t Lv_Doing_Init = 0;
std::int16_t Lv_Doing_Abort = 0;
// Set by a call at start-up, so static initialisers in other source files must not count on it:
// the 0 it may hold before that equals LX_ENDIAN_LITTLE.
std::int16_t Lv_Machine_EndianMode = LX_Detect_Endian_Mode();

std::int16_t LX_Detect_Endian_Mode() {
  return std::endian::native == std::endian::big ? LX_ENDIAN_BIG : LX_ENDIAN_LITTLE;
}

namespace {

void clear_last_error() {
  // The guard also passes while Lv_Doing_Init is set, when there may be no record yet; null is
  // skipped.
  if (LdLastError* last = LX_Scene_Last_Error()) *last = {nullptr, 0};
}

}  // namespace

void LX_Check_If_Initialized(const char* caller) {
  // Either flag is enough, so calls made by the initialisation itself pass.
  if (!Lv_library_initialized && !Lv_Doing_Init) Lx_Report_Error(LX_FATAL, "FATAL_LIB_NOT_INIT", caller);
}

void LX_Init_Lx_Function(const char* caller) {
  LX_Check_If_Initialized(caller);
  // Cleared before the next check, so that what that check reports is not wiped by this same call.
  clear_last_error();
  if (LX_Scene_Inside_Object_Definition()) Lx_Report_Error(LX_FATAL, "FATAL_INSIDE_OBJ_DEF", caller);
}

void Lx_Exit_Cleanup() { clear_last_error(); }

void Lx_Exit_Program() {
  if (Lv_library_initialized) Lx_Exit_Cleanup();
  std::exit(0);
}

void Lx_Abort_Program() {
  REMOTE_FPRINTF(stderr, "\nAborting program due to an un-recoverable error.\n");
  REMOTE_FFLUSH(stderr);
  // The message is flushed before the files are closed, and std::exit unwinds no stack frame, so
  // destructors of local objects do not run.
  Lv_Runtime_Files_Seam.close_files();
  std::exit(1);
}

// Features this system does not have.
void dxflines_newpath(...) {}
void dxflines_moveto(...) {}
void dxflines_lineto(...) {}
void WriteDxfLinesPrologue(...) {}
void WriteDxfLinesTrailer(...) {}
// The int stubs give 0 whatever is passed.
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
