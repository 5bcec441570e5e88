// Start-up registration of picking (toolkit/runtime/seam.h).
#pragma once

// Registers the scene database, then fills its pick hooks.
void LX_Register_Raytrace_Seams();
