// Stand-ins for the primitive kinds whose constructors are not here yet:
// the procedural primitives and NURB patches. Lx_Primitive refuses them
// with a report, and as no NURB patch exists, its inquiry, modification and
// tessellation have nothing to do.
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/stand_in.h"

LX_STAND_IN int LX_Procedural_Primitive(const char* caller, LdToken kind, LX_Arg_List&) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_PRIM_NOT_AVAILABLE", caller, LX_Token_Text(kind));
  return 1;
}

LX_STAND_IN int LX_NurbPatch_Primitive(const char* caller, LX_Arg_List&) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_PRIM_NOT_AVAILABLE", caller, LX_Token_Text(Lt_NURBPATCH));
  return 1;
}

LX_STAND_IN int LX_NurbPatch_Inquiry(const char* caller, LX_Prim_Node*, LX_Arg_List&) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_PRIM_NOT_AVAILABLE", caller, LX_Token_Text(Lt_NURBPATCH));
  return LX_LIST_FAILED;
}

LX_STAND_IN void LX_NurbPatch_Modify(LX_Prim_Node*, const LX_NurbPatch_Settings&) {}
LX_STAND_IN void LX_Create_NurbPatch_Mesh(LX_Prim_Node*) {}
