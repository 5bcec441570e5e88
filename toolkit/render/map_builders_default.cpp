// The shadow-map and automatic environment-map builders and the rendering
// statistics are not written yet. Until they are, a render that needs maps
// built (an enabled light that casts shadow-map shadows through maps of its
// own, a surface with an active automatic map) says once per call that the
// maps are not available in this build and renders without them; a scene
// that needs none renders without a word; no map image is ever
// held, so flushing map images finds nothing to free. The builders' code
// replaces this file.
#include "toolkit/render/render_command.h"

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/seam.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_blocks.h"

namespace {

// 0 for null or an instance of the scene; 1 after a report.
int check_instance(const char* caller, const char* name) {
  if (!name) return 0;
  if (!LX_Check_Name(caller, name, 0)) return 1;
  if (lookup_name(&curr_scene->instances, name)) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_INST", caller, name);
  return 1;
}

bool needs_automatic_maps() {
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next) {
    if (s->cubical_map && s->cubical_map->enabled && s->cubical_map->automatic) return true;
    if (s->reflection_map && s->reflection_map->enabled && s->reflection_map->automatic) return true;
  }
  return false;
}

}  // namespace

int LX_Create_All_Automatic_Environment_Maps() {
  if (!needs_automatic_maps()) return 0;
  LX_Report_Not_In_Build("LX_Create_All_Automatic_Environment_Maps()", "building automatic environment maps");
  return 1;
}

int LX_Flush_Instance_CubEnvMaps(const char* instance) {
  return check_instance("LX_Flush_Instance_CubEnvMaps()", instance);
}

int LX_Flush_Instance_ReflectMaps(const char* instance) {
  return check_instance("LX_Flush_Instance_ReflectMaps()", instance);
}
