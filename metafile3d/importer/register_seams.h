// The 3DMF importer's start-up registration: the reader library plays
// recorded references back through the importer.
#pragma once
#include <cstdint>

#include "metafile3d/reader/reference_tracker.h"

void MF3D_BeginPlayback(MF3DReferenceRoot* root, std::int32_t unused, MF3DObjHeader* storage);
void LX_Register_Import3dmf_Seams();
