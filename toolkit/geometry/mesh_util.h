// Small helpers shared by the mesh operations: allocation of mesh arrays,
// polygon start positions, progress reports and interrupt questions.
#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"

// Uncleared (or cleared) mesh arrays through the toolkit allocator; a
// shortage throws std::bad_alloc, which the entry that can clean up reports.
// Sizes of 0 give null.
std::int32_t* LX_IP_Alloc_Ints(const char* caller, std::int64_t n, bool clear = false);
LdVector* LX_IP_Alloc_Values(const char* caller, std::int64_t n);
// Copies of arrays; null when n is 0.
std::int32_t* LX_IP_Copy_Ints(const char* caller, const std::int32_t* from, std::int64_t n);
LdVector* LX_IP_Copy_Values(const char* caller, const LdVector* from, std::int64_t n);

// First entry of every polygon, and the total at the end (polygons + 1).
std::vector<std::int64_t> LX_IP_Polygon_Starts(const LX_IndexedPolygons_Struct* mesh);

// True when progress reports of mesh operations may be sent now: not while
// the scene is quiet, and (unless `always`) not while LM_RUNING_IN_MAX is set.
bool LX_IP_Progress_Allowed(bool always = false);

// Replaces an attribute's values and count (frees the old values).
void LX_IP_Replace_Values(LX_IP_Attribute* slot, LdVector* values, std::int32_t count);
// Replaces an attribute's own index array (frees the old one) and clears shared.
void LX_IP_Replace_Indices(LX_IP_Attribute* slot, std::int32_t* indices);
