// Stand-ins for the shadow maps and cubical environment maps until their
// code exists: every light is unshadowed and a cubical map adds nothing. The code of each replaces its part of this file.
#include "toolkit/render/shade_services.h"

int Sample_Cubical_Environment_Map(LdTextureImageInfo*, int, float (*)[3], float*) { return 0; }
