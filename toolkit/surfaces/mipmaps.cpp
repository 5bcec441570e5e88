// MIP pyramids of image nodes: memory layout, lazy building by truncating
// 2 x 2 box averages, the cache read and write hooks, and the texture lock.
#include "toolkit/surfaces/mipmaps.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/threads.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mip_cache.h"

std::int32_t PyramidRows[13];
std::int64_t PyramidTotals[13];

namespace {

thread_local int lock_depth = 0;

std::size_t plane_size(int level) { return std::size_t{1} << (2 * level); }

// A block of planes, not cleared. Large blocks are aligned for huge pages
// and marked for them: a 4096² texture is then tens of page faults instead
// of tens of thousands. Null when memory ran out.
unsigned char* plane_block(const char* caller, std::int64_t bytes) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  if (bytes < static_cast<std::int64_t>(4 * kHuge))
    return static_cast<unsigned char*>(LX_Alloc_Mem(caller, 0, 1, bytes));
  const std::size_t size = (static_cast<std::size_t>(bytes) + kHuge - 1) / kHuge * kHuge;
  void* block = std::aligned_alloc(kHuge, size);
  if (block) ::madvise(block, size, MADV_HUGEPAGE);
  return static_cast<unsigned char*>(block);
}

// Points the planes of level at consecutive planes from base.
void set_planes(LX_Image_Node* n, int level, unsigned char* base) {
  for (int c = 0; c < 4; ++c)
    n->level[level][c] = c < n->channels ? base + static_cast<std::size_t>(c) * plane_size(level) : nullptr;
}

void clear_planes(LX_Image_Node* n, int level) {
  for (unsigned char*& p : n->level[level]) p = nullptr;
}

// Level j from level j + 1, channel by channel.
void halve(LX_Image_Node* n, int j) {
  const std::size_t side = std::size_t{1} << j;
  const std::size_t src_side = side * 2;
  for (int c = 0; c < n->channels; ++c) {
    const unsigned char* src = n->level[j + 1][c];
    unsigned char* dst = n->level[j][c];
    for (std::size_t y = 0; y < side; ++y) {
      const unsigned char* s0 = src + 2 * y * src_side;
      const unsigned char* s1 = s0 + src_side;
      unsigned char* d = dst + y * side;
      for (std::size_t x = 0; x < side; ++x)
        d[x] = static_cast<unsigned char>((s0[2 * x] + s0[2 * x + 1] + s1[2 * x] + s1[2 * x + 1]) >> 2);
    }
  }
}

}  // namespace

LX_Texture_Lock::LX_Texture_Lock() {
  if (lock_depth++ == 0) LX_T_Lock_Mutex(Lv_Global_Locks.mutex[LX_LOCK_SHARED_DATA]);
}

LX_Texture_Lock::~LX_Texture_Lock() {
  if (--lock_depth == 0) LX_T_Unlock_Mutex(Lv_Global_Locks.mutex[LX_LOCK_SHARED_DATA]);
}

void init_texture_code() {
  if (PyramidRows[0] != 0) return;
  std::int64_t total = 0;
  for (int l = 0; l < 13; ++l) {
    PyramidRows[l] = 1 << l;
    total += std::int64_t{1} << (2 * l);
    PyramidTotals[l] = total;
  }
}

int Allocate_MainLevelMipmapImageMemory(LX_Image_Node* n, int level, int channels) {
  n->level[level][0] = nullptr;
  const std::int64_t bytes = static_cast<std::int64_t>(channels) * static_cast<std::int64_t>(plane_size(level));
  if (curr_scene && !curr_scene->quiet)
    Lx_Report_Error(LX_INFO, "INFO_MIPMAP_ALLOC", "Allocate_MainLevelMipmapImageMemory()",
                    static_cast<long long>(bytes), channels);
  unsigned char* block = plane_block("Allocate_MainLevelMipmapImageMemory()", bytes);
  if (!block) return 1;
  set_planes(n, level, block);
  return 0;
}

void Free_MIPmap_Memory(LX_Image_Node* n) {
  if (!n) return;
  // Every separately allocated sub-level, whatever the lowest level says:
  // a build that failed half-way leaves levels below it.
  for (int l = n->block_level < 0 ? 0 : n->block_level; l < n->top_level && l < LX_MIP_LEVELS; ++l)
    std::free(n->level[l][0]);
  for (int l = 0; l < n->top_level && l < LX_MIP_LEVELS; ++l) clear_planes(n, l);
  n->lowest_level = static_cast<std::uint8_t>(n->top_level);
}

void LX_Free_Image_Planes(LX_Image_Node* n) {
  Free_MIPmap_Memory(n);
  if (n->top_level >= 0 && n->top_level < LX_MIP_LEVELS) {
    std::free(n->level[n->top_level][0]);
    clear_planes(n, n->top_level);
  }
}

int Compute_MIPmap(LX_Image_Node* n, int wanted) {
  if (n->build_failed) return 1;
  // A saved cache holds the whole pyramid, and a cache is read whole.
  if ((curr_scene->save_mipmaps || n->use_cache) && n->lowest_level > 0) wanted = 0;
  LX_Texture_Lock lock;
  if (wanted < 0) wanted = 0;
  if (wanted >= n->lowest_level || !n->level[n->top_level][0]) return 1;

  const int block = n->block_level;
  for (int i = wanted > block ? wanted : block; i < n->lowest_level; ++i) {
    if (n->level[i][0]) continue;
    const std::int64_t pixels = i == block ? PyramidTotals[block] : static_cast<std::int64_t>(plane_size(i));
    unsigned char* mem = plane_block("Compute_MIPmap()", n->channels * pixels);
    if (!mem) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_MIP_MEM", "Compute_MIPmap()", n->file_name);
      Free_MIPmap_Memory(n);
      n->build_failed = 1;
      return 0;
    }
    if (i != block) {
      set_planes(n, i, mem);
      continue;
    }
    // The block level first, then every smaller level after it.
    for (int l = block; l >= 0; --l) {
      set_planes(n, l, mem);
      mem += static_cast<std::size_t>(n->channels) * plane_size(l);
    }
  }

  if (n->use_cache) {
    const int complete = LX_Read_MIPmap_Levels(n);
    if (complete == 0) {
      n->lowest_level = 0;
      n->build_failed = 0;
      return 1;
    }
    n->error = 1;
    if (complete <= n->top_level) {
      n->lowest_level = static_cast<std::uint8_t>(complete);
    } else if (!n->loaded) {
      // The top level was to come from the cache: there is nothing to build from.
      Free_MIPmap_Memory(n);
      return 0;
    }
  }
  if (!curr_scene->quiet)
    Lx_Report_Error(LX_INFO, "INFO_COMPUTE_MIPMAP", "Compute_MIPmap()", wanted, n->lowest_level - 1, n->channels);
  for (int j = n->lowest_level - 1; j >= wanted; --j) halve(n, j);
  n->lowest_level = static_cast<std::uint8_t>(wanted);
  if (curr_scene->save_mipmaps && wanted == 0) LX_Write_MIPmap_Cache(n);
  n->build_failed = 0;
  return 1;
}
