// Weak stand-ins for what the runtime calls of the surfaces subsystem, for
// programs and tests built without it: no colour names (every name gives
// white) and no conversion (components stay as given). The surfaces
// subsystem's own definitions replace them wherever it is linked.
#include "toolkit/runtime/surfaces_services.h"

__attribute__((weak)) int lookup_colour(const char* /*name*/, LX_RGBA* colour) {
  *colour = {1.0f, 1.0f, 1.0f, 1.0f};
  return 0;
}

__attribute__((weak)) int convert_colour(std::int16_t /*model*/, LX_RGBA* /*colour*/) { return 0; }
