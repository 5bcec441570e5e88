// The hooks through which the runtime reaches the current scene's state:
// each answers from curr_scene, or with "nothing" when no scene exists.
#include "toolkit/runtime/scene_access.h"

#include "toolkit/scene/scene_record.h"

bool LX_Scene_Quiet() { return curr_scene && curr_scene->quiet; }
bool LX_Scene_Verbose_Parsing() { return curr_scene && curr_scene->parse_trace; }
LX_Memory_Stats* LX_Scene_Memory_Stats() { return curr_scene ? &curr_scene->memory_stats : nullptr; }
LX_Runtime_Scene_State* LX_Scene_Runtime_State() { return curr_scene ? &curr_scene->runtime_state : nullptr; }
int LX_Scene_Render_Level() { return curr_scene ? curr_scene->render_level : 0; }
LdLastError* LX_Scene_Last_Error() { return curr_scene ? &curr_scene->last_error : nullptr; }
std::int16_t* LX_Scene_Debug_Messages() { return curr_scene ? &curr_scene->debug_messages : nullptr; }
LX_Script_Error_State* LX_Scene_Script_Error_State() { return curr_scene ? &curr_scene->script_errors : nullptr; }
LX_Thread_Services* LX_Scene_Thread_Services() { return curr_scene ? &curr_scene->thread_services : nullptr; }

// The ray tracer does not exist yet: no worker runs.
void LX_Scene_Stop_Raytrace_Workers() {}

LX_Random_Seeds* LX_Scene_Random_Seeds() {
  static LX_Random_Seeds no_scene = {1, 10000, 3000};
  return curr_scene ? &curr_scene->random_seeds : &no_scene;
}
