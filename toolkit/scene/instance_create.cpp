// Creating instances through the toolkit API: Lx_Add_Instance makes an
// instance of an existing object, Lx_Add_Empty_Node an instance without
// object or an object without primitives. New instances are top-level until
// they are attached.
#include <cstdarg>

#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"

// Creates instances and empty nodes by name, answering 0 on success and 1 on failure. Both calls
// take a fixed set of arguments closed by a null word, and check that end, the keywords and the
// names before they hand over to the creators declared in hierarchy.h. A refused call therefore
// creates nothing.
int Lx_Add_Instance(LdToken instance_keyword, const char* instance, LdToken object_keyword, const char* object, ...) {
  static const char* const caller = "Lx_Add_Instance()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, object);
  const void* end = va_arg(ap, const void*);
  va_end(ap);
  // Anything but null here means extra arguments, which are refused instead of ignored.
  if (end) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
    return 1;
  }
  if (LX_Check_Against_Expected_Token(caller, Lt_INSTANCE, instance_keyword) ||
      LX_Check_Against_Expected_Token(caller, Lt_OBJECT, object_keyword))
    return 1;
  if (!LX_Check_Name(caller, instance, 0) || !LX_Check_Name(caller, object, 0)) return 1;
  return add_instance(object, instance) ? 0 : 1;
}

int Lx_Add_Empty_Node(LdToken kind_word, const char* name, ...) {
  static const char* const caller = "Lx_Add_Empty_Node()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, name);
  const void* end = va_arg(ap, const void*);
  va_end(ap);
  if (end) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
    return 1;
  }
  // The keyword is looked up first, so an unknown word fails here and a known but unsuitable one
  // gets the report below.
  const LdToken kind = LX_Lookup_Token(caller, kind_word);
  if (!kind) return 1;
  if (kind != Lt_INSTANCE && kind != Lt_OBJECT) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", caller, LX_Token_Text(kind), LX_Token_Text(Lt_INSTANCE),
                    LX_Token_Text(Lt_OBJECT));
    return 1;
  }
  if (!LX_Check_Name(caller, name, 0)) return 1;
  // The creators answer the new node or null, turned here into 0 or 1.
  if (kind == Lt_INSTANCE) return create_null_instance(name) ? 0 : 1;
  return create_null_object(name) ? 0 : 1;
}
