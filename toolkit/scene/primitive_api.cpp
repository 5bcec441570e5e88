// Lx_Primitive: the common entry of every primitive kind (inside an object
// definition only), the dispatch over kinds, surface changes and
// user-defined primitives.
#include <cstdarg>

#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

constexpr const char* kCaller = "Lx_Primitive()";

// The surface's name; a name that names no surface changes nothing, and the
// call counts as a primitive all the same.
int surface_change(LX_Arg_List& list) {
  const void* word = list.next();
  if (!LX_Is_Real_Pointer(word)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UNEXPECTED_END", kCaller, LX_Token_Text(Lt_SURFACE));
    return 1;
  }
  const char* name = static_cast<const char*>(word);
  if (!LX_Check_Name(kCaller, name, 0)) return 1;
  if (Surface_Type* surface = lookup_surface(name)) alloc_surface_node(surface);
  return 0;
}

// The client's callback and two words, then the end of the list.
int user_defined(LX_Arg_List& list) {
  const void* callback = nullptr;
  std::int32_t word1 = 0, word2 = 0;
  if (LX_Parse_Raw_Address(kCaller, list, list.next(), &callback, Lt_USERDEFINED) ||
      LX_Parse_Long(kCaller, list.next(), &word1, Lt_USERDEFINED) ||
      LX_Parse_Long(kCaller, list.next(), &word2, Lt_USERDEFINED) ||
      LX_Expect_End(kCaller, list, Lt_USERDEFINED))
    return 1;
  LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_USERDEFINED);
  if (!prim) return 1;
  auto* rec = static_cast<LX_UserDefinedPrim_Struct*>(
      LX_Alloc_Mem("Lx_Primitive()", 1, 0, sizeof(LX_UserDefinedPrim_Struct)));
  rec->callback = const_cast<void*>(callback);
  rec->word1 = word1;
  rec->word2 = word2;
  rec->initialised = 0;
  prim->data = rec;
  return 0;
}

}  // namespace

int Lx_Primitive(LdToken kind_word, ...) {
  va_list ap;
  va_start(ap, kind_word);
  LX_Arg_List list(ap);
  const int status = LX_Primitive_List(kind_word, list);
  va_end(ap);
  return status;
}

int LX_Primitive_List(const void* kind_word, LX_Arg_List& list) {
  LX_Check_If_Initialized(kCaller);
  LX_Clear_Last_Error();
  if (!curr_scene->inside_object_definition) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NOT_DEFINING", kCaller);
    return 1;
  }
  // The open polygon's data and its end would land on the new primitive.
  if (curr_scene->polygon_open) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_PRIM_POLY_OPEN", kCaller);
    return 1;
  }
  const LdToken kind = LX_Lookup_Token(kCaller, kind_word);
  if (!kind) return 1;
  int status;
  if (kind == Lt_POLYGON)
    status = LX_Polygon_Primitive(kCaller, list);
  else if (kind == Lt_INDEXEDPOLYGONS)
    status = LX_Mesh_Primitive(kCaller, list);
  else if (kind == Lt_SURFACE)
    status = surface_change(list);
  else if (kind == Lt_USERDEFINED)
    status = user_defined(list);
  else if (kind == Lt_NURBPATCH)
    status = Lv_Scene_Geometry_Seam.nurb_patch_primitive(kCaller, list);
  else if (LX_Is_Procedural_Kind(kind))
    status = Lv_Scene_Geometry_Seam.procedural_primitive(kCaller, kind, list);
  else {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", kCaller, LX_Token_Text(kind));
    status = 1;
  }
  if (status == 0) LX_Count_Primitive();
  return status;
}
