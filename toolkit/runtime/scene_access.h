// The few flags of the current scene that the runtime consults. Kept behind
// functions so the runtime does not depend on the scene record's layout.
#pragma once
#include <cstdint>

struct LX_Memory_Stats;
struct LX_Runtime_Scene_State;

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

struct LdLastError;
struct LX_Thread_Services;

// Last-error record of the current scene; null when there is no scene.
LdLastError* LX_Scene_Last_Error();
// Debug-messages flag of the current scene (type-2 reports are delivered
// only while it is set); null when there is no scene.
std::int16_t* LX_Scene_Debug_Messages();

// What error reporting needs of the script layer's state in the current scene.
struct LX_Script_Error_State {
  std::int16_t file_running;   // a script file is being executed
  std::int16_t parser_active;  // the script parser is working
  std::int16_t error_count;    // warnings and errors while the file runs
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
