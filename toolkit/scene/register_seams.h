// Start-up registration of the scene database (toolkit/runtime/seam.h).
#pragma once

// Fills the runtime's scene seam: the current scene's flags and records,
// and the lookups by name the runtime needs.
void LX_Register_Scene_Seams();
