// Binary scene file blocks of the parametric primitives, polygons,
// surfaces of revolution and generalized cylinders. A writer writes one
// primitive's block (start, data packets, box, end); a reader is called by
// the object block reader after the block's start header, with the object
// being read as the current object, and builds the primitive packet by
// packet. All return 0, or 1 on failure; a failed read leaves no
// half-built primitive behind.
#pragma once
#include <cstdint>

class LX_BDF_Reader;
class LX_BDF_Writer;
struct LX_Prim_Node;

// Block opcodes (the end opcode is one more).
inline constexpr std::uint16_t LX_BDF_RECTANGLE_BLOCK = 1056;
inline constexpr std::uint16_t LX_BDF_SDC_BLOCK = 1060;
inline constexpr std::uint16_t LX_BDF_POLYGON_BLOCK = 1062;
inline constexpr std::uint16_t LX_BDF_BOX_BLOCK = 1064;
inline constexpr std::uint16_t LX_BDF_SUPERQUADRIC_BLOCK = 1066;
inline constexpr std::uint16_t LX_BDF_PATCH_BLOCK = 1068;
inline constexpr std::uint16_t LX_BDF_GENCYL_BLOCK = 1070;
inline constexpr std::uint16_t LX_BDF_REVOLVE_BLOCK = 1076;

// The block of any kind above, or of a mesh primitive (1002); a kind
// without one: 1 after a report.
int LX_Write_BDF_Primitive_Block(LX_BDF_Writer* file, LX_Prim_Node* prim);
// The reader of a block opcode (the kinds above and 1002), or null.
using LX_BDF_Primitive_Reader = int (*)(LX_BDF_Reader* file, const char* path);
LX_BDF_Primitive_Reader LX_BDF_Primitive_Reader_Of(std::uint16_t opcode);

int LX_Write_BDF_SDC(LX_BDF_Writer* file, LX_Prim_Node* prim, std::int16_t kind);
int LX_Read_BDF_SDC(LX_BDF_Reader* file, const char* path);
int LX_Write_BDF_Box(LX_BDF_Writer* file, LX_Prim_Node* prim, std::int16_t kind);
int LX_Read_BDF_Box(LX_BDF_Reader* file, const char* path);
int LX_Write_BDF_Rectangle(LX_BDF_Writer* file, LX_Prim_Node* prim);
int LX_Read_BDF_Rectangle(LX_BDF_Reader* file, const char* path);
int LX_Write_BDF_Polygon(LX_BDF_Writer* file, LX_Prim_Node* prim);
int LX_Read_BDF_Polygon(LX_BDF_Reader* file, const char* path);
int LX_Write_BDF_Superquadric(LX_BDF_Writer* file, LX_Prim_Node* prim);
int LX_Read_BDF_Superquadric(LX_BDF_Reader* file, const char* path);
int LX_Write_BDF_Patch(LX_BDF_Writer* file, LX_Prim_Node* prim);
int LX_Read_BDF_Patch(LX_BDF_Reader* file, const char* path);
int LX_Write_BDF_GenCyl(LX_BDF_Writer* file, LX_Prim_Node* prim);
int LX_Read_BDF_GenCyl(LX_BDF_Reader* file, const char* path);
int LX_Write_BDF_Revolve(LX_BDF_Writer* file, LX_Prim_Node* prim);
int LX_Read_BDF_Revolve(LX_BDF_Reader* file, const char* path);
