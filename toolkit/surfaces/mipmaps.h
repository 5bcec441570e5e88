// The MIP pyramid of an image node: the level tables, the top level's
// memory, building the smaller levels by 2 x 2 averaging (or reading them
// from the ".mip" cache) and freeing them; and the texture lock that
// serialises loading and building.
#pragma once
#include <cstdint>

struct LX_Image_Node;

// PyramidRows[L] = 2^L; PyramidTotals[L] = pixels of levels 0..L together.
extern std::int32_t PyramidRows[13];
extern std::int64_t PyramidTotals[13];

// Sets up the tables once per run; later calls do nothing.
void init_texture_code();
// Allocates the top level (channels planes of side(level)²); 0, or 1 when
// memory ran out.
int Allocate_MainLevelMipmapImageMemory(LX_Image_Node* node, int level, int channels);
// Builds the levels down to `level`; 1 when done or nothing to do, 0 when
// memory ran out (the node then stops building).
int Compute_MIPmap(LX_Image_Node* node, int level);
// Frees every level below the top; nothing for null.
void Free_MIPmap_Memory(LX_Image_Node* node);
// Frees the top level as well.
void LX_Free_Image_Planes(LX_Image_Node* node);

// The texture lock: the first global mutex, taken once per thread however
// deeply loading and building nest (the host's mutex need not be
// recursive).
class LX_Texture_Lock {
 public:
  LX_Texture_Lock();
  ~LX_Texture_Lock();
  LX_Texture_Lock(const LX_Texture_Lock&) = delete;
  LX_Texture_Lock& operator=(const LX_Texture_Lock&) = delete;
};
