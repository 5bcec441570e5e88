// The scene database's start-up registration: how the runtime reaches the
// current scene's state. Each answer comes from curr_scene, or the
// neutral answer when no scene exists.
#include "toolkit/scene/register_seams.h"

#include "toolkit/runtime/api/lx_lifecycle.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Gives the runtime access to the current scene through a table of function pointers.
// LX_Register_Scene_Seams stores the functions, and the scene getters read curr_scene anew on each
// call, so changing the current scene needs no second registration. Flags come back by value,
// while records come back as pointers into the scene, so writes through them change the scene
// itself.
bool quiet() { return curr_scene && curr_scene->quiet; }
bool verbose_parsing() { return curr_scene && curr_scene->parse_trace; }
// Null without a scene, so callers must check before using the record.
LX_Memory_Stats* memory_stats() { return curr_scene ? &curr_scene->memory_stats : nullptr; }
LX_Runtime_Scene_State* runtime_state() { return curr_scene ? &curr_scene->runtime_state : nullptr; }
int render_level() { return curr_scene ? curr_scene->render_level : 0; }
LdLastError* last_error() { return curr_scene ? &curr_scene->last_error : nullptr; }
std::int16_t* debug_messages() { return curr_scene ? &curr_scene->debug_messages : nullptr; }
bool inside_object_definition() { return curr_scene && curr_scene->inside_object_definition; }
LX_Script_Error_State* script_error_state() { return curr_scene ? &curr_scene->script_errors : nullptr; }
LX_Thread_Services* thread_services() { return curr_scene ? &curr_scene->thread_services : nullptr; }

// The ray tracer does not exist yet: no worker runs.
void no_workers() {}

// Unlike the other record getters this one does not return null: without a scene it gives a static
// set, whose changes persist between calls.
LX_Random_Seeds* random_seeds() {
  static LX_Random_Seeds no_scene = {1, 10000, 3000};
  return curr_scene ? &curr_scene->random_seeds : &no_scene;
}

bool name_exists(LdToken kind, const char* name) {
  // Starts at 0, so the answer is "no" if the query leaves it untouched.
  int exists = 0;
  Lx_Handle_Name_Exists(name, &exists, kind, Lt_CMDEND);
  return exists != 0;
}

}  // namespace

void LX_Register_Scene_Seams() {
  // A reference, so the assignments below fill the global table the runtime calls through.
  LX_Runtime_Scene_Seam& seam = Lv_Runtime_Scene_Seam;
  seam.quiet = quiet;
  seam.verbose_parsing = verbose_parsing;
  seam.memory_stats = memory_stats;
  seam.runtime_state = runtime_state;
  seam.render_level = render_level;
  seam.last_error = last_error;
  seam.debug_messages = debug_messages;
  seam.inside_object_definition = inside_object_definition;
  seam.script_error_state = script_error_state;
  seam.stop_raytrace_workers = no_workers;
  seam.abort_renderer = Lx_Abort_Renderer;
  seam.thread_services = thread_services;
  seam.random_seeds = random_seeds;
  seam.find_anim_channel = find_anim_channel;
  seam.name_exists = name_exists;
}
