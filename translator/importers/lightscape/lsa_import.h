// The Lightscape importer's own declarations: the records of one file read
// into memory (coloured triangles, quadrilaterals and meshes), the reader,
// the three objects sent from them and the convert function the entry
// hands the path to.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

inline constexpr char kLsaConvertName[] = "ConvertLSAfile()";

// A corner: position and colour (red in the lowest byte, then green, then
// blue; the highest byte is not used).
struct LSA_Vertex {
  float x, y, z;
  std::uint32_t colour;
};

enum class LSA_Mesh_Kind : std::int32_t { Triangles = 0, Quadrilaterals = 1 };

// A triangle or quadrilateral mesh: `count` vertices of the mesh vertex
// list from `first` on.
struct LSA_Mesh {
  LSA_Mesh_Kind kind;
  std::int32_t count;
  std::size_t first;
};

// Everything one file holds.
struct LSA_Data {
  // The header's counts: triangles, quadrilaterals, triangle meshes,
  // quadrilateral meshes.
  std::int64_t counted[4] = {};
  std::vector<LSA_Vertex> triangles;       // 3 per triangle
  std::vector<LSA_Vertex> quadrilaterals;  // 4 per quadrilateral
  std::vector<LSA_Vertex> mesh_vertices;
  std::vector<LSA_Mesh> meshes;
};

// Reads the file into `data`. False, after a message, when the header does
// not parse or a record is broken (a missing or malformed number, more
// records of a kind than the header counts, a mesh too small); true when
// the records were read to the end of the file.
bool LSA_Read(LX_File_Reader& file, LSA_Data& data);

// The polygons of one mesh whose vertices are numbered from `base`: their
// corner counts and 0-based corner indices, appended. A triangle mesh of n
// vertices makes n - 2 triangles, each on the next vertex with the two
// before it; a quadrilateral mesh (n - 2) / 2 quadrilaterals, each on the
// next two vertices with the two before them.
void LSA_Mesh_Polygons(const LSA_Mesh& mesh, std::int32_t base, std::vector<std::uint32_t>& corners,
                       std::vector<std::int32_t>& indices);

// Sends the triangles, the quadrilaterals and the meshes as up to three
// objects (an empty kind makes none) under the import's root instance.
void LSA_Send(const LSA_Data& data);

// Reads the file and sends its polygons to the scene: 1 for success, 0 for
// failure (then nothing of the import stays).
int ConvertLSAfile(const char* path);
