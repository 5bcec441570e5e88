// The runtime's seam into the scene database, which sits above it: the few
// flags and records of the current scene that the runtime consults and the
// lookups by name it needs, so the runtime does not depend on the scene
// record's layout. Filled by LX_Register_Scene_Seams (seam.h). Defaults:
// every call answers as when no scene exists. The runtime calls through the
// named functions below, one per member.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LdLastError;
struct LX_Memory_Stats;
struct LX_Random_Seeds;
struct LX_Runtime_Scene_State;
struct LX_Script_Error_State;
struct LX_Thread_Services;

struct LX_Runtime_Scene_Seam {
  bool (*quiet)();
  bool (*verbose_parsing)();
  LX_Memory_Stats* (*memory_stats)();
  LX_Runtime_Scene_State* (*runtime_state)();
  int (*render_level)();
  LdLastError* (*last_error)();
  std::int16_t* (*debug_messages)();
  bool (*inside_object_definition)();
  LX_Script_Error_State* (*script_error_state)();
  void (*stop_raytrace_workers)();
  // Stops a rendering in progress (Lx_Abort_Renderer) before a fatal end.
  void (*abort_renderer)();
  LX_Thread_Services* (*thread_services)();
  LX_Random_Seeds* (*random_seeds)();
  bool (*matrices_for_listing)(const LdMatrix* matrices[9], int* confirm_overwrite);
  Comm_Type* (*find_anim_channel)(const char* name);
  bool (*name_exists)(LdToken kind, const char* name);
};
extern LX_Runtime_Scene_Seam Lv_Runtime_Scene_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Runtime_Scene_Seam Lv_Runtime_Scene_Seam_Defaults;

// Option QUIET of the current scene; false when there is no scene.
bool LX_Scene_Quiet();
// Option VERBOSEPARSING of the current scene; false when there is no scene.
bool LX_Scene_Verbose_Parsing();
// Memory statistics of the current scene; null when there is none.
LX_Memory_Stats* LX_Scene_Memory_Stats();
// The runtime's part of the current scene (unique-name cache); null when
// there is no scene.
LX_Runtime_Scene_State* LX_Scene_Runtime_State();
// Render level token code of the current scene (413 zscanline, ...); 0 when
// there is no scene.
int LX_Scene_Render_Level();
// Last-error record of the current scene; null when there is no scene.
LdLastError* LX_Scene_Last_Error();
// Debug-messages flag of the current scene (type-2 reports are delivered
// only while it is set); null when there is no scene.
std::int16_t* LX_Scene_Debug_Messages();
// True while the current scene is inside an object definition.
bool LX_Scene_Inside_Object_Definition();

// What error reporting needs of the script layer's state in the current scene.
struct LX_Script_Error_State {
  std::int16_t file_running;   // a script file is being executed
  std::int16_t parser_active;  // the script parser is working
  std::int16_t error_count;    // errors (not warnings) while the file runs
  std::int16_t error_limit;    // 100 in a new scene
  long line_number;
  const char* file_name;  // of the current nesting level, or null
};
// Null when there is no scene.
LX_Script_Error_State* LX_Scene_Script_Error_State();
// Asks the current scene's ray-tracing workers to stop (their stop word set,
// their run word cleared).
void LX_Scene_Stop_Raytrace_Workers();
// Thread-services callback and client words of the current scene; null
// when there is no scene.
LX_Thread_Services* LX_Scene_Thread_Services();
// The current scene's random seeds; without a scene one process-wide record.
LX_Random_Seeds* LX_Scene_Random_Seeds();
// The nine matrices of the matrix listing of the current scene and its
// overwrite confirmation; false when there is nothing to list.
bool LX_Scene_Matrices_For_Listing(const LdMatrix* matrices[9], int* confirm_overwrite);
// The animation channel of that name, or null after a report.
Comm_Type* LX_Scene_Find_Anim_Channel(const char* name);
// True when a node of the kind (Lt_OBJECT, Lt_ANIMCHAN, ...) has the name.
bool LX_Scene_Name_Exists(LdToken kind, const char* name);
