// The dispatcher of the 3DMF importer and its group hierarchy: every object
// but a Reference goes to QD3D_Handle_Object, which follows the Containers,
// keeps geometry, lights and cameras pending until their Container ends,
// folds transforms into the current level's matrix, and keeps one
// hierarchy level per group; each level names the instance its objects
// hang under. The level record and the stack calls are in output_state.h.
#pragma once
#include <cstdint>

#include "metafile3d/importer/output_state.h"
#include "metafile3d/reader/mf3d.h"
#include "toolkit/runtime/lumora.h"

inline constexpr int kQD3D_TextureNameSize = 300;

void QD3D_Handle_Object(MF3DObjHeader* object, std::uint32_t tag, std::int64_t offset, std::int32_t spare);
void OutputObject(MF3DObjHeader* object, std::int32_t depth);
void QD3D_Begin_Group(std::int32_t group_tag, std::int32_t depth);

void QD3D_End_Group(std::int32_t depth);
// Levels in use.
std::uint16_t QD3D_StackDepth();
// BeginGroups read whose EndGroup has not come yet.
std::size_t QD3D_OpenGroups();
