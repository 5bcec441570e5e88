// The polygon collection of the DirectX exporter: one instance's polygons
// as one mesh, or every instance's into the one mesh of single-mesh mode.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_IndexedPolygons_Struct;

// Collects the instance's polygons (world matrix `world`). Outside
// single-mesh mode *mesh receives the mesh (null when it has none).
// 0, or 1 on failure.
int LX_XOF_Collect_Instance(Comm_Type* instance, const LdMatrix& world, LX_IndexedPolygons_Struct** mesh);
void LX_XOF_Collect_Begin_Single();
// Converts and writes the single mesh; 0, or 1 on failure.
int LX_XOF_Write_Single_Mesh(Export_Stats* stats);
void LX_XOF_Collect_End_Single();
