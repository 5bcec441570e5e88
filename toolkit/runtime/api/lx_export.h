// Exporting the scene: Lx_Export runs the exporters named by format tokens
// (each with its pair of option arrays) and stores the key-resampling
// settings the exporters read; the counts every exporter adds to.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

// What the exporters of one Lx_Export call wrote, summed over the call.
struct Export_Stats {
  std::int32_t objects;
  std::int32_t polygons;
  std::int32_t surfaces;
  std::int32_t cameras;
  std::int32_t lights;
};

// An exporter's entry: the null-ended option names, the parallel values
// (either may be null: every option keeps its default) and the counts to
// add to. 0 success, 1 failure (the exporter has reported why and left no
// output file behind).
using LX_Exporter_Entry = int (*)(const char** names, void** values, Export_Stats* stats);

// Commands, separated by Lt_CMDSEP and ended by Lt_CMDEND:
//   Lt_RESAMPLEKEYSOPTIONS [Lt_ENABLED on/off] [Lt_CHANNELENABLES &int32]
//     [Lt_TIMEINTERVAL Lt_ANIMATION|Lt_KEYLISTEXTENTS] [Lt_REDUCEKEYS Lt_ENABLED on/off]
//     [Lt_DISTANCE &float] [Lt_ANGLE &float]
//   <format token> Lt_PARAMS names values
//   <format token>                       (every option at its default)
// *status (when given) receives the result of the last export run: 0
// success, 1 failure; 1 when the list could not be parsed.
int Lx_Export(int* status, LdToken first, ...);
