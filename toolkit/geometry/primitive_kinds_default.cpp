// NURB patches, whose constructor is not written yet, and the conversions
// of primitives to meshes and the texture projection onto a mesh, which are
// not written yet either. Lx_Primitive refuses NURB patches with a report;
// the conversions and the projection do nothing and say so by their
// results. (As no NURB patch exists, freeing, modifying and tessellating
// them keep the scene database's defaults.) The code of each replaces its
// part of this file.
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

int Convert_Primitives_To_IndexedPolygon(Comm_Type*, int) { return 1; }
int LX_TriangulatePrimitive(Comm_Type*, int) { return 1; }

int LX_ProjectTxtrCoordsToIndexedPolygonMesh(LX_IndexedPolygons_Struct*, Comm_Type*, const LdMatrix*, std::int32_t,
                                             std::int16_t) {
  return 1;
}
