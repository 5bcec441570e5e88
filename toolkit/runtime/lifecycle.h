// Toolkit life-cycle state shared by the runtime and the scene database.
#pragma once
#include <cstdint>

// Set by Lx_Initialize once the scene exists, cleared by Lx_Reset.
extern std::int16_t Lv_library_initialized;
