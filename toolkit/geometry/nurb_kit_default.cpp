// The clean-up of new patches through the NURBS kit, until it is wired in:
// surfaces and trim curves are taken as they are. The kit's code replaces
// this file.
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

int cleanup_current_nurb_patch() { return 0; }

int NLib_Cleanup_Lumora_NURB_Patch(LX_NurbPatch_Struct*) { return 0; }

void LX_Create_Nurb_Patch_Mesh(LX_Prim_Node* prim) {
  auto* p = static_cast<LX_NurbPatch_Struct*>(prim->data);
  if (!p || prim->temp_mesh || p->state != 0 || curr_scene->subdiv_kind != LX_NURB_MODE_ADAPTIVE) return;
  NLib_NurbPatch2Mesh(prim, p, 0, p->mode == LX_NURB_MODE_ADAPTIVE ? 1 : 0);
}

