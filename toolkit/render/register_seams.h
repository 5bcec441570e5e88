// Start-up registration of the renderer (toolkit/runtime/seam.h).
#pragma once

// Registers the geometry library (and what it sits on), then fills the
// scene database's render seam.
void LX_Register_Render_Seams();
