// Stand-ins for the shadow maps, atmosphere, shadow catcher and cubical
// environment maps until their code exists: every light is unshadowed,
// there is no mist or fog, a catcher takes nothing from the frame and a
// cubical map adds nothing. The code of each replaces its part of this file.
#include "toolkit/render/shade_services.h"

float SampleShadow(LX_Shadowmap_Node*, LX_Txtr_Sample_Info*, float* ambient_attenuation) {
  if (ambient_attenuation) *ambient_attenuation = 0.0f;
  return 1.0f;
}
void Compute_Atmospheric_Effects(int, int, float, const float*, float*, int) {}
float Shade_Shadow_Catcher(LX_Shade_Info*, LX_Ray*) { return 0.0f; }
int Sample_Cubical_Environment_Map(LdTextureImageInfo*, int, float (*)[3], float*) { return 0; }
