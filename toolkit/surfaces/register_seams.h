// Start-up registration of the surfaces library (toolkit/runtime/seam.h).
#pragma once

// Registers the animation library (and with it the scene database), then
// fills the runtime's and the scene database's surfaces seams.
void LX_Register_Surfaces_Seams();
