// The shadow-map and automatic environment-map builders and the rendering
// statistics are not written yet. Until they are, a render that the
// options ask to build maps for says once per call that the maps are not
// available in this build and renders without them; no map image is ever
// held, so flushing map images finds nothing to free. The builders' code
// replaces this file.
#include "toolkit/render/render_command.h"

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/seam.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// 0 for null or an instance of the scene; 1 after a report.
int check_instance(const char* caller, const char* name) {
  if (!name) return 0;
  if (!LX_Check_Name(caller, name, 0)) return 1;
  if (lookup_name(&curr_scene->instances, name)) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_INST", caller, name);
  return 1;
}

}  // namespace

int LX_Create_All_Shadowmaps() {
  LX_Report_Not_In_Build("LX_Create_All_Shadowmaps()", "building shadow maps");
  return 1;
}

int LX_Create_All_Automatic_Environment_Maps() {
  LX_Report_Not_In_Build("LX_Create_All_Automatic_Environment_Maps()", "building automatic environment maps");
  return 1;
}

int LX_Stuff_Rendering_Statistics(void*) {
  LX_Report_Not_In_Build("LX_Stuff_Rendering_Statistics()", "rendering statistics");
  return 1;
}

int LX_Flush_Instance_CubEnvMaps(const char* instance) {
  return check_instance("LX_Flush_Instance_CubEnvMaps()", instance);
}

int LX_Flush_Instance_ReflectMaps(const char* instance) {
  return check_instance("LX_Flush_Instance_ReflectMaps()", instance);
}
