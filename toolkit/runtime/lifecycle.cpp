// Toolkit life-cycle state.
#include "toolkit/runtime/lifecycle.h"

std::int16_t Lv_library_initialized = 0;
