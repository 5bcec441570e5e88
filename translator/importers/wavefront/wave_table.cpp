// The ready blocks of the Wavefront importer's tables (wave_table.h).
#include "translator/importers/wavefront/wave_table.h"

#include <atomic>
#include <mutex>

#include "toolkit/runtime/memory.h"

namespace wave_table {
namespace {

// A few blocks: the tables of a chunk's lines take far less than one.
constexpr std::size_t kReadyBlocks = 4;

std::atomic<bool> large_import{false};
std::atomic<bool> ready_blocks{false};
// Guards `ready`, which workers fill while a table takes from it.
std::mutex ready_mutex;
std::vector<void*> ready;

}  // namespace

// The caller owns the block and releases it with std::free. On null, a table's grow() allocates
// one itself.
void* Take_Ready_Block() {
  std::lock_guard lock(ready_mutex);
  if (ready.empty()) return nullptr;
  void* block = ready.back();
  ready.pop_back();
  return block;
}

// The parameter hides the list of the same name; only the two flags change here.
void Set_Large_Import(bool large, bool ready) {
  large_import.store(large, std::memory_order_relaxed);
  ready_blocks.store(large && ready, std::memory_order_relaxed);
}
bool Large_Import() { return large_import.load(std::memory_order_relaxed); }

void Ready_Blocks() {
  if (kBlockBytes != kHugePage || !ready_blocks.load(std::memory_order_relaxed)) return;
  for (;;) {
    {
      // The lock is dropped while a block is allocated and touched, so takers need not wait. The
      // limit is therefore soft: two threads that both see 3 blocks leave 5.
      std::lock_guard lock(ready_mutex);
      if (ready.size() >= kReadyBlocks) return;
    }
    void* block = std::aligned_alloc(kHugePage, kHugePage);
    if (!block) return;
    // Asked for before the first touch, so that the pages can come in as a huge one.
    madvise(block, kHugePage, MADV_HUGEPAGE);
    LX_Populate_Pages(block, kHugePage);
    std::lock_guard lock(ready_mutex);
    ready.push_back(block);
  }
}

void Free_Ready_Blocks() {
  std::lock_guard lock(ready_mutex);
  for (void* block : ready) std::free(block);
  ready.clear();
  ready.shrink_to_fit();
}

}  // namespace wave_table
