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

bool needs_shadow_maps() {
  for (Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
    const LX_Light_Struct* l = LX_Light_Of(node);
    if (l && l->enabled && l->type != Lt_AMBIENT && l->shadow_type == 487 && l->shadow_maps) return true;
  }
  return false;
}

}  // namespace

int LX_Create_All_Shadowmaps() {
  if (!needs_shadow_maps()) return 0;
  LX_Report_Not_In_Build("LX_Create_All_Shadowmaps()", "building shadow maps");
  return 1;
}

int LX_Stuff_Rendering_Statistics(void*) {
  LX_Report_Not_In_Build("LX_Stuff_Rendering_Statistics()", "rendering statistics");
  return 1;
}
