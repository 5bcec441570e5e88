// The toolkit's pseudo-random numbers for procedural textures: a
// Wichmann-Hill style generator over three 16-bit seeds kept per scene.
#include <cmath>

#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/vecmath.h"

void Reset_Random_Seeds(LX_Random_Seeds* seeds) { *seeds = {1, 10000, 3000}; }

float LX_Random_Next(LX_Random_Seeds* seeds) {
  // Multipliers 171, 176 and 178, not Wichmann-Hill's 172 and 170: procedural
  // textures depend on this exact sequence.
  seeds->s1 = static_cast<std::uint16_t>((171 * seeds->s1) % 30269);
  seeds->s2 = static_cast<std::uint16_t>((176 * seeds->s2) % 30307);
  seeds->s3 = static_cast<std::uint16_t>((178 * seeds->s3) % 30323);
  const float r = static_cast<float>(seeds->s1 * 3.30371e-5 + seeds->s2 * 3.2995678e-5 +
                                     seeds->s3 * 3.297826e-5);
  float fraction = r - std::trunc(r);
  if (fraction > 1.0f) fraction = 1.0f;
  return std::fabs(fraction);
}

float Lumora_Random() { return LX_Random_Next(LX_Scene_Random_Seeds()); }
