// The indexed-polygon mesh record (LX_IndexedPolygons_Struct), held by a
// primitive of the scene database and read by the geometry library, the
// renderer and the exporters: its attributes and slots, the attribute codes,
// the primitive API's input record and the effective index arrays. Building
// and freeing meshes is the geometry library's (indexed_polygons.h there).
//
// Conventions of every mesh: indices are 1-based; -999 in the vertex index
// array opens a hole contour (never first, never last, never twice in a
// row); attribute index arrays run parallel to the vertex index array and
// their entries at marker positions are ignored; an attribute entry below
// 1 means "no value" for that corner. A polygon has 1 to 32767 entries.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_geometry.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/api/lx_types.h"

struct Surface_Type;

inline constexpr std::int32_t LX_IP_MAX_POLYGON_ENTRIES = 32767;

// One attribute of a mesh. count 0: absent (no values, no array, not
// shared). shared 1: uses the vertex index array and has no array.
struct LX_IP_Attribute {
  std::int32_t count;
  LdVector* values;
  std::int32_t* indices;
  std::int16_t shared;
};

// Slot numbers, in record order.
enum LX_IP_Slot : int {
  LX_IP_VERTICES = 0,
  LX_IP_NORMALS,
  LX_IP_COLORS,
  LX_IP_TEXTURES,
  LX_IP_UTANGENTS,
  LX_IP_VTANGENTS,
  LX_IP_OPACITIES,
  LX_IP_SLOTS
};

struct LX_IndexedPolygons_Struct {
  std::int32_t polygons;
  std::int32_t indices;  // entries over all polygons, markers included
  std::int16_t* vertices_per_polygon;
  Surface_Type** surfaces;       // one per polygon (each entry a reference), or null
  unsigned char* selection;      // 1 = selected (made by picking), or null
  unsigned char* flags;          // LX_IP_FLAG_ bits, or null until built
  LX_IP_Attribute vertices;      // always has its own index array
  LX_IP_Attribute normals;
  LX_IP_Attribute colors;        // r, g, b in 0..1
  LX_IP_Attribute textures;      // u, v, w
  LX_IP_Attribute utangents;
  LX_IP_Attribute vtangents;
  LX_IP_Attribute opacities;     // the first of each triple
};

inline constexpr unsigned char LX_IP_FLAG_HOLES = 1;
inline constexpr unsigned char LX_IP_FLAG_CONCAVE = 2;

// The attribute of a slot number.
LX_IP_Attribute* LX_IP_Slot_Of(LX_IndexedPolygons_Struct* mesh, int slot);
const LX_IP_Attribute* LX_IP_Slot_Of(const LX_IndexedPolygons_Struct* mesh, int slot);
// Shared-flag bit of slots 1..6 (LX_IP_SHARE_NORMALS ...); 0 for vertices.
std::int32_t LX_IP_Share_Bit(int slot);
// Attribute codes (LX_Token_Code) of the slots: 323, 332, 327, 415, 598, 600, 552.
std::int16_t LX_IP_Slot_Code(int slot);
// Slot of an attribute code; -1 for another code.
int LX_IP_Code_Slot(std::int16_t code);
// The keyword token of a slot (Lt_VERTEX, Lt_NORMAL, Lt_COLOR, ...).
LdToken LX_IP_Slot_Token(int slot);
// The slot's name in progress messages ("vertices", "normals", ...).
const char* LX_IP_Slot_Name(int slot);

inline constexpr std::int16_t LX_IP_CODE_VERTEX = 323;
inline constexpr std::int16_t LX_IP_CODE_COLOR = 327;
inline constexpr std::int16_t LX_IP_CODE_NORMAL = 332;
inline constexpr std::int16_t LX_IP_CODE_TEXTURE = 415;
inline constexpr std::int16_t LX_IP_CODE_OPACITY = 552;
inline constexpr std::int16_t LX_IP_CODE_UTANGENT = 598;
inline constexpr std::int16_t LX_IP_CODE_VTANGENT = 600;
inline constexpr std::int16_t LX_CODE_RGB = 264;
inline constexpr std::int16_t LX_CODE_COLORNAME = 545;

// One attribute as the primitive API hands it over.
struct LX_IP_Attribute_Input {
  std::int16_t present;           // given with a count of 1 or more
  std::int32_t count;
  std::int32_t* indices;          // client's array (corrected in place), or null: vertex indices
  const void* values;             // float triples; colour names (const char*[]) under COLORNAME
  std::int16_t color_model;       // colours only: 264 RGB, 545 COLORNAME, ...
};

// The effective index arrays of the six attributes: null when absent, the
// vertex indices when shared, else the attribute's own array. Any result
// pointer may be null.
void LX_GetIndexedPolyIndicePtrs(const LX_IndexedPolygons_Struct* mesh, std::int32_t** normals,
                                 std::int32_t** colors, std::int32_t** textures, std::int32_t** utangents,
                                 std::int32_t** vtangents, std::int32_t** opacities);
// The effective index array of any slot (the vertex indices for slot 0).
std::int32_t* LX_IP_Effective_Indices(const LX_IndexedPolygons_Struct* mesh, int slot);
