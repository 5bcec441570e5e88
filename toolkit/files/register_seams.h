// Start-up registration of the files library (toolkit/runtime/seam.h).
#pragma once

// Registers the renderer and the surfaces (and what they sit on), then fills
// the runtime's and the scene database's files seams with the script layer.
void LX_Register_Files_Seams();
