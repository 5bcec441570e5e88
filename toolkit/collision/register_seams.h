// Start-up registration of collision detection (toolkit/runtime/seam.h).
#pragma once

// Registers the scene database, then fills its collision seam.
void LX_Register_Collision_Seams();
