// Start-up registration of the animation library (toolkit/runtime/seam.h).
#pragma once

// Registers the scene database, then fills the runtime's and the scene
// database's animation seams.
void LX_Register_Animation_Seams();
