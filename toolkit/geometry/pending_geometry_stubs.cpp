// Stand-ins for the primitive kinds the geometry library does not hold yet
// (NURB patches, bicubic patches, user-defined primitives, superquadrics):
// the scene database calls these when it frees or sets up such primitives,
// and none of their records exist before their constructors do.
#include "toolkit/scene/geometry_services.h"

void delete_nurb_patch(LX_NurbPatch_Struct*) {}
void LX_NurbPatch_Forget_Tessellation(LX_NurbPatch_Struct*) {}
void delete_patch(LX_Prim_Node*) {}
void LX_Release_UserDefined_Prim(LX_Prim_Node*) {}
void Free_Patch_Subdivisions() {}
void init_superq_pointers() {}
