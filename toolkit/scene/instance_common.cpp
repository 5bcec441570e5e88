// Helpers of the instance calls: finding a light override, the shadow-type
// codes, and the step after an automatic-map block.
#include <cstring>

#include "toolkit/runtime/arg_list.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/instance_api.h"

namespace {

// Finds an instance's override by light name, translates shadow types between tokens and stored
// codes through one table, and turns the word that closed an automatic-map block into the next
// list step.
struct Shadow_Row {
  const LdToken* token;
  std::int16_t code;
};
// Holds the addresses of the tokens, so their values are read at lookup and not while this table
// is initialized.
const Shadow_Row kShadowTypes[] = {{&Lt_OFF, 271}, {&Lt_CENTROID, 843}, {&Lt_SHADOWMAP, 487}, {&Lt_RAYTRACE, 808}};

}  // namespace

LX_Light_Override* LX_Instance_Light_Override(Comm_Type* instance, const char* light) {
  const LX_Instance_Attributes* a = LX_Instance_Of(instance)->attributes;
  // A missing attribute record counts as having no overrides.
  for (LX_Light_Override* o = a ? a->light_overrides : nullptr; o; o = o->next)
    if (o->light_name && light && std::strcmp(o->light_name, light) == 0) return o;
  return nullptr;
}

std::int16_t LX_Shadow_Type_Code(LdToken type) {
  for (const auto& row : kShadowTypes)
    if (*row.token == type) return row.code;
  return 271;
}

LdToken LX_Shadow_Type_Token(std::int16_t code, LdToken fallback) {
  for (const auto& row : kShadowTypes)
    if (row.code == code) return *row.token;
  return fallback;
}

int LX_Automap_Block_Closed(const char* caller, LdToken block, const void* last, LX_Arg_List& list) {
  if (!last) return LX_LIST_END;
  // The value 1 is the separator; a null word, tested above, is the end.
  if (reinterpret_cast<std::uintptr_t>(last) == 1) return LX_LIST_MORE;
  return LX_After_Values(caller, list, block);
}
