// Toolkit calls that this build does not have yet (the background and
// texture-transform commands, texture layers on surfaces). An importer that
// would make such an item computes it in full and then says once per import
// that the call is not available, instead of reporting a success it did not
// have.
#pragma once
#include <cstdint>

// Calls an importer may find missing; one bit each.
enum class Import_Missing_Call : std::uint32_t {
  Background = 1u << 0,     // Lx_Background
  Transform = 1u << 1,      // Lx_Transform
  Texture_Layer = 1u << 2,  // Lx_Surface with a texture layer
};

// Which calls were reported in the running import; an importer clears it
// when its import starts.
struct Import_Missing_Calls {
  std::uint32_t reported = 0;
  void Reset() { reported = 0; }
  // Reports ERR_CONVERTER_NOT_AVAILABLE for the call under `caller`, the
  // first time in this import; afterwards nothing.
  void Report(Import_Missing_Call call, const char* caller);
  bool Was_Reported(Import_Missing_Call call) const {
    return (reported & static_cast<std::uint32_t>(call)) != 0;
  }
};

// The toolkit's name of the call ("Lx_Background").
const char* Import_Missing_Call_Name(Import_Missing_Call call);
