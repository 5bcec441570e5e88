// Stand-ins for the geometry library's freeing routines and set-up until it
// has them. No mesh, patch or NURB patch record exists before it does.
#include "toolkit/scene/geometry_services.h"

void delete_indexedpolygons(LX_IndexedPolygons_Struct*) {}
void delete_nurb_patch(LX_NurbPatch_Struct*) {}
void LX_NurbPatch_Forget_Tessellation(LX_NurbPatch_Struct*) {}
void delete_patch(LX_Prim_Node*) {}
void LX_Release_UserDefined_Prim(LX_Prim_Node*) {}
void Free_Patch_Subdivisions() {}
void init_superq_pointers() {}
