// NURB patches, whose constructor is not written yet. Lx_Primitive refuses
// them with a report. (As no NURB patch exists, freeing, modifying and
// tessellating them keep the scene database's defaults.) Their code
// replaces this file.
#include "toolkit/geometry/primitive_kinds.h"

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"

int LX_NurbPatch_Primitive(const char* caller, LX_Arg_List&) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_PRIM_NOT_AVAILABLE", caller, LX_Token_Text(Lt_NURBPATCH));
  return 1;
}

int LX_NurbPatch_Inquiry(const char* caller, LX_Prim_Node*, LX_Arg_List&) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_PRIM_NOT_AVAILABLE", caller, LX_Token_Text(Lt_NURBPATCH));
  return LX_LIST_FAILED;
}

