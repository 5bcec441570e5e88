// The indexed-polygon mesh in binary scene files: block 1002 (a mesh
// primitive) and block 1108 (a primitive's cached tessellation), with the
// per-polygon surface runs of sub-block 1058.
#pragma once
#include <cstdint>

class LX_BDF_Reader;
class LX_BDF_Writer;
struct LX_IndexedPolygons_Struct;

inline constexpr std::uint16_t LX_BDF_MESH_BLOCK = 1002;
inline constexpr std::uint16_t LX_BDF_CACHED_MESH_BLOCK = 1108;

// Writes the mesh as block 1108 (cached set) or 1002, with the box packet
// when a box (8 floats) is given. 0, or 1 when a write failed.
int LX_Write_BDF_IndexedPolygons(LX_BDF_Writer* file, std::int16_t cached, const char* path,
                                 const LX_IndexedPolygons_Struct* mesh, const float* box);
// Reads a block whose start header (1002 or 1108) was just read, up to its
// end. Block 1002 makes the mesh a new primitive of the current object (it
// becomes the current primitive, its box taken from the vertices); block
// 1108 hands back a free-standing mesh the caller owns. Null after a
// report; nothing half-read is left behind.
LX_IndexedPolygons_Struct* LX_Read_BDF_IndexedPolygons(LX_BDF_Reader* file, std::int16_t cached, const char* path);
// Block 1002 as a primitive reader of the object block: 0, or 1.
int LX_Read_BDF_IndexedPolygons_Primitive(LX_BDF_Reader* file, const char* path);
