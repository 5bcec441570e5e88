// The resolver of instances left out of automatic maps.
#include "toolkit/files/bdf_resolvers.h"

#include "toolkit/scene/render_params.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

// Adds one instance to the disabled list of another's automatic map. The code is checked before
// anything else, so a code other than the two known ones is reported and answers 1. After that a
// missing holder, name, attribute record or map of the chosen kind ends quietly with 0, so one
// lost reference does not fail the caller.
int LX_BDF_Resolve_DisabledInstance(const char*, std::int16_t code, const char* holder, const char* first,
                                    const char*) {
  if (code != LX_BDF_RESOLVE_REFLECTMAP_DISABLED && code != LX_BDF_RESOLVE_CUBENVMAP_DISABLED) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADRESOLVE", "LX_BDF_Resolve_DisabledInstance()",
                    static_cast<int>(code), holder ? holder : "");
    return 1;
  }
  Comm_Type* node = find_instance(holder);
  if (!node || !first) return 0;
  LX_Instance_Attributes* a = LX_Instance_Of(node)->attributes;
  if (!a) return 0;
  const char* target = LX_BDF_TranslateName(LX_CODE_INSTANCE, first);
  if (code == LX_BDF_RESOLVE_REFLECTMAP_DISABLED) {
    if (LX_AutoReflectMap_Attributes* m = LX_AutoReflectMap_Of(node)) change_disabled_instance(&m->disabled, target, 0);
  } else if (LX_AutoCubEnvMap_Attributes* m = LX_AutoCubEnvMap_Of(node)) {
    // Reached only for the cube map code, as the test at the top let just two codes through.
    change_disabled_instance(&m->disabled, target, 0);
  }
  return 0;
}
