// Stand-ins for the shadow maps and cubical environment maps until their
// code exists: every light is unshadowed and a cubical map adds nothing. The code of each replaces its part of this file.
#include "toolkit/render/shade_services.h"

float SampleShadow(LX_Shadowmap_Node*, LX_Txtr_Sample_Info*, float* ambient_attenuation) {
  if (ambient_attenuation) *ambient_attenuation = 0.0f;
  return 1.0f;
}
