// The runtime's scene seam, its defaults for a program without the scene
// database (they answer as when no scene exists), and the named calls.
#include "toolkit/runtime/scene_access.h"

#include "toolkit/runtime/seam.h"
#include "toolkit/runtime/vecmath.h"

namespace {

// Calls pass from the named functions at the end through one writable table of function pointers
// to whatever function is installed there. The table begins as a copy of constant defaults, so a
// call made before the scene database registers still lands on a real function. Nothing here locks
// the table or tests a pointer before calling it, so whoever replaces it must leave no member
// null. Many defaults answer with a null record, which callers must check for.
bool no() { return false; }
LX_Memory_Stats* no_memory_stats() { return nullptr; }
LX_Runtime_Scene_State* no_runtime_state() { return nullptr; }
int no_render_level() { return 0; }
LdLastError* no_last_error() { return nullptr; }
std::int16_t* no_debug_messages() { return nullptr; }
LX_Script_Error_State* no_script_errors() { return nullptr; }
void no_scene_work() {}
LX_Thread_Services* no_thread_services() { return nullptr; }

// The function-local static gives every caller the same writable record, so a seed changed through
// the pointer stays changed for the next caller.
LX_Random_Seeds* process_seeds() {
  static LX_Random_Seeds seeds = {1, 10000, 3000};
  return &seeds;
}

// Leaves both arguments unwritten, so a caller may read them only after true.
bool no_matrices(const LdMatrix*[9], int*) { return false; }

// Unlike the silent defaults, this one reports on each call before it answers null.
Comm_Type* channel_lookup_not_in_build(const char*) {
  LX_Report_Not_In_Build("find_anim_channel()", "the scene database");
  return nullptr;
}

bool no_name_taken(LdToken, const char*) { return false; }

}  // namespace

// A constexpr object at namespace scope has internal linkage by default; extern gives it the
// linkage the header declares. The initialisers must keep the order of the struct's members, and a
// member left out would become a null pointer that crashes when called.
extern constexpr LX_Runtime_Scene_Seam Lv_Runtime_Scene_Seam_Defaults = {
    .quiet = no,
    .verbose_parsing = no,
    .memory_stats = no_memory_stats,
    .runtime_state = no_runtime_state,
    .render_level = no_render_level,
    .last_error = no_last_error,
    .debug_messages = no_debug_messages,
    .inside_object_definition = no,
    .script_error_state = no_script_errors,
    .stop_raytrace_workers = no_scene_work,
    .abort_renderer = no_scene_work,
    .thread_services = no_thread_services,
    .random_seeds = process_seeds,
    .matrices_for_listing = no_matrices,
    .find_anim_channel = channel_lookup_not_in_build,
    .name_exists = no_name_taken,
};

// Copied from a constant, so it is filled before any dynamic initialiser runs; later changes leave
// the defaults intact.
LX_Runtime_Scene_Seam Lv_Runtime_Scene_Seam = Lv_Runtime_Scene_Seam_Defaults;

bool LX_Scene_Quiet() { return Lv_Runtime_Scene_Seam.quiet(); }
bool LX_Scene_Verbose_Parsing() { return Lv_Runtime_Scene_Seam.verbose_parsing(); }
LX_Memory_Stats* LX_Scene_Memory_Stats() { return Lv_Runtime_Scene_Seam.memory_stats(); }
LX_Runtime_Scene_State* LX_Scene_Runtime_State() { return Lv_Runtime_Scene_Seam.runtime_state(); }
int LX_Scene_Render_Level() { return Lv_Runtime_Scene_Seam.render_level(); }
LdLastError* LX_Scene_Last_Error() { return Lv_Runtime_Scene_Seam.last_error(); }
std::int16_t* LX_Scene_Debug_Messages() { return Lv_Runtime_Scene_Seam.debug_messages(); }
bool LX_Scene_Inside_Object_Definition() { return Lv_Runtime_Scene_Seam.inside_object_definition(); }
LX_Script_Error_State* LX_Scene_Script_Error_State() { return Lv_Runtime_Scene_Seam.script_error_state(); }
void LX_Scene_Stop_Raytrace_Workers() { Lv_Runtime_Scene_Seam.stop_raytrace_workers(); }
LX_Thread_Services* LX_Scene_Thread_Services() { return Lv_Runtime_Scene_Seam.thread_services(); }
LX_Random_Seeds* LX_Scene_Random_Seeds() { return Lv_Runtime_Scene_Seam.random_seeds(); }

// The 9 is not enforced, since the parameter is really a pointer: the caller must supply room for
// nine entries.
bool LX_Scene_Matrices_For_Listing(const LdMatrix* matrices[9], int* confirm_overwrite) {
  return Lv_Runtime_Scene_Seam.matrices_for_listing(matrices, confirm_overwrite);
}

Comm_Type* LX_Scene_Find_Anim_Channel(const char* name) { return Lv_Runtime_Scene_Seam.find_anim_channel(name); }
bool LX_Scene_Name_Exists(LdToken kind, const char* name) { return Lv_Runtime_Scene_Seam.name_exists(kind, name); }
