// Start-up registration of the geometry library (toolkit/runtime/seam.h).
#pragma once

// Registers the surfaces library (and what it sits on), then fills the
// scene database's geometry seam.
void LX_Register_Geometry_Seams();
