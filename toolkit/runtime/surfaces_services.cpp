// The runtime's surfaces seam and its defaults for a program without the
// surfaces library.
#include "toolkit/runtime/surfaces_services.h"

namespace {

int white(const char*, LX_RGBA* colour) {
  *colour = {1.0f, 1.0f, 1.0f, 1.0f};
  return 0;
}

int unconverted(std::int16_t, LX_RGBA*) { return 0; }

}  // namespace

extern constexpr LX_Runtime_Surfaces_Seam Lv_Runtime_Surfaces_Seam_Defaults = {.lookup_colour = white, .convert_colour = unconverted};

LX_Runtime_Surfaces_Seam Lv_Runtime_Surfaces_Seam = Lv_Runtime_Surfaces_Seam_Defaults;
