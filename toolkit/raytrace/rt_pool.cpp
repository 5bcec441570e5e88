#include "toolkit/raytrace/rt_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#include "toolkit/raytrace/rt_stats.h"
#include "toolkit/raytrace/rt_lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/scene_access.h"

namespace {

constexpr std::size_t kAlign = 16;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// A worker takes its blocks from pieces of this size it claims from the
// shared region: small enough that the pieces the workers have begun waste
// little, large enough that claims are rare.
constexpr std::size_t kPiece = std::size_t(64) << 10;
// Regions double from the first to the largest (a pool of a few sub-grids
// maps little), in 4 KB pages until 1 MB is mapped, then in 2 MB pages: a
// fault per 2 MB, not one per 4 KB, and far fewer TLB misses in the walks
// (at 10^5 triangles a tenth of the frame's CPU time, for at most 2 MB).
constexpr std::size_t kFirstRegion = std::size_t(256) << 10;
constexpr std::size_t kHugeFrom = std::size_t(1) << 20;
constexpr std::size_t kLargestRegion = std::size_t(64) << 20;

// A mapping the pool cuts blocks from. Fresh pages read zero and are only
// backed once touched (in 4 KB pages, a few at a time as a worker's blocks
// reach them: see populate), so nothing is cleared ahead of use.
struct Region {
  Region* next;
  std::size_t size;  // mapped bytes, this header included
};
constexpr std::size_t kRegionHeader = (sizeof(Region) + kAlign - 1) / kAlign * kAlign;

// One worker's piece. The pool is a tracked block (16-byte aligned), so
// slots are spread 128 bytes apart rather than aligned: no two workers'
// fields share a cache line.
struct Slot {
  char* at;
  char* end;
  char* faulted;  // in a piece of 4 KB pages, the end of its pages faulted in
  char spread[104];
};
static_assert(sizeof(Slot) == 128);

void count(std::int64_t bytes) {
  if (LX_Memory_Stats* s = LX_Scene_Memory_Stats()) {
    s->current += bytes;
    if (bytes > 0) s->total += bytes;
    if (s->current > s->peak) s->peak = s->current;
  }
}

// A mapping of at least `size` bytes; huge ones start on a 2 MB boundary
// and are advised as 2 MB pages. Null when memory ran out.
Region* map_region(std::size_t size, bool huge) {
  const std::size_t page = huge ? kHugePage : std::size_t(4096);
  size = (size + page - 1) / page * page;
  const std::size_t extra = huge ? kHugePage : 0;
  void* raw = mmap(nullptr, size + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  auto* start = static_cast<char*>(raw);
  if (huge) {
    // Trim the mapping to the 2 MB boundaries inside it.
    const auto at = reinterpret_cast<std::uintptr_t>(start);
    char* aligned = start + ((kHugePage - at % kHugePage) % kHugePage);
    if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
    char* tail = aligned + size;
    if (start + size + extra > tail) munmap(tail, static_cast<std::size_t>(start + size + extra - tail));
    start = aligned;
    madvise(start, size, MADV_HUGEPAGE);
  }
  auto* r = reinterpret_cast<Region*>(start);
  r->next = nullptr;
  r->size = size;
  count(static_cast<std::int64_t>(size));
  return r;
}

}  // namespace

// The shared region: workers claim pieces of it by one atomic add; the
// lock is taken only to map the next region. (The last slot's spread keeps
// the shared start off the line of its fields.)
struct LX_RT_Pool {
  Slot slot[LX_RT_MAX_WORKERS];
  std::atomic<char*> next{nullptr};
  std::atomic<char*> end{nullptr};
  std::atomic<std::uintptr_t> huge_end{0};  // the current region's end if in 2 MB pages
  std::mutex lock;
  Region* regions = nullptr;
  std::size_t mapped = 0;
};

namespace {

// n bytes (a multiple of kAlign) of the current region, if they fit;
// *small tells whether the region is in 4 KB pages. The start is read
// before the end: the next region's end is in place before its start is,
// and the start is cleared before the end changes, so a start is never
// taken against another region's end.
char* take(LX_RT_Pool* pool, std::size_t n, bool* small) {
  char* at = pool->next.load(std::memory_order_acquire);
  for (;;) {
    if (!at) return nullptr;
    const auto end = reinterpret_cast<std::uintptr_t>(pool->end.load(std::memory_order_acquire));
    if (reinterpret_cast<std::uintptr_t>(at) + n > end) return nullptr;
    *small = end != pool->huge_end.load(std::memory_order_relaxed);
    if (pool->next.compare_exchange_weak(at, at + n, std::memory_order_acq_rel, std::memory_order_acquire))
      return at;
  }
}

// The frame (its ray id epoch + 1) whose first region was last mapped, and
// whether the freed pages are still to be given back.
std::atomic<std::uint32_t> last_trim{0};
std::atomic<bool> trim_due{false};

// Pages of 4 KB are faulted in by one MADV_POPULATE_WRITE a few at a
// time, as a worker's blocks reach them: here a page faulted by a write
// costs 10-15 us, one of several faulted by that call about 1 us (and 4 us
// more at its first write). These regions are used in the first sub-grid
// builds of a frame, when most rays wait for some build. (A 2 MB page is
// one fault either way.)
constexpr std::size_t kFaultStep = std::size_t(16) << 10;
char* page_of(char* at) { return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(at) / 4096 * 4096); }
// The slot's pages up to a step past its next block, faulted in.
void fault_ahead(Slot& s) {
  if (s.at <= s.faulted) return;
  char* to = std::min(page_of(s.at + kFaultStep + 4095), page_of(s.end + 4095));
  LX_Populate_Pages(s.faulted, static_cast<std::size_t>(to - s.faulted));
  s.faulted = to;
}

// n bytes of the shared region: a piece by one atomic add, anything larger
// under the lock; null when memory ran out. *small tells whether they are
// in 4 KB pages.
char* claim(LX_RT_Pool* pool, std::size_t n, bool* small) {
  if (n == kPiece)
    if (char* at = take(pool, n, small)) return at;
  std::lock_guard<std::mutex> hold(pool->lock);
  // Another worker may have mapped a region meanwhile.
  if (char* at = take(pool, n, small)) return at;
  // The first region of a frame: the working blocks of the main grids'
  // builds are freed by now and their pages would still count beside the
  // pool's (given back by the frame loop: see LX_RT_Pool_Take_Trim).
  const std::uint32_t frame = Lv_RT_Ray_Id_Epoch.load(std::memory_order_relaxed) + 1;
  if (last_trim.exchange(frame, std::memory_order_relaxed) != frame) trim_due.store(true, std::memory_order_release);
  std::size_t size = pool->regions ? std::min(pool->mapped, kLargestRegion) : kFirstRegion;
  size = std::max(size, n + kRegionHeader);
  const bool huge = pool->mapped >= kHugeFrom;
  Region* r = map_region(size, huge);
  if (!r) return nullptr;
  r->next = pool->regions;
  pool->regions = r;
  pool->mapped += r->size;
  // The rest of the region before is left: pages never touched cost
  // nothing. The block is cut before the region is shown to the others.
  char* base = reinterpret_cast<char*>(r);
  pool->next.store(nullptr, std::memory_order_release);
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  pool->huge_end.store(huge ? start + r->size : 0, std::memory_order_relaxed);
  pool->end.store(base + r->size, std::memory_order_release);
  pool->next.store(base + kRegionHeader + n, std::memory_order_release);
  *small = !huge;
  return base + kRegionHeader;
}

}  // namespace

LX_RT_Pool* LX_RT_Pool_Create() {
  void* raw = RT_malloc("LX_RT_Pool_Create()", 1, 1, sizeof(LX_RT_Pool));
  return raw ? new (raw) LX_RT_Pool{} : nullptr;
}

void* LX_RT_Pool_Alloc(LX_RT_Pool* pool, std::size_t bytes) {
  if (!pool) return nullptr;
  Slot& s = pool->slot[LX_RT_Worker_Slot()];
  bytes = (std::max<std::size_t>(bytes, 1) + kAlign - 1) / kAlign * kAlign;
  if (static_cast<std::size_t>(s.end - s.at) >= bytes) {
    void* out = s.at;
    s.at += bytes;
    fault_ahead(s);
    return out;
  }
  // A block larger than a piece is claimed on its own; the worker keeps
  // its piece.
  bool small = false;
  if (bytes > kPiece / 2) {
    char* block = claim(pool, bytes, &small);
    if (block && small) LX_Populate_Pages(block, bytes);
    return block;
  }
  char* piece = claim(pool, kPiece, &small);
  if (!piece) return nullptr;
  s.at = piece + bytes;
  s.end = piece + kPiece;
  s.faulted = small ? page_of(piece) : s.end;
  fault_ahead(s);
  return piece;
}

bool LX_RT_Pool_Take_Trim() {
  return trim_due.load(std::memory_order_relaxed) && trim_due.exchange(false, std::memory_order_acq_rel);
}

std::size_t LX_RT_Pool_Size(const LX_RT_Pool* pool) { return pool ? pool->mapped : 0; }

void LX_RT_Pool_Free(LX_RT_Pool* pool) {
  if (!pool) return;
  // Regions that lie end to end (the kernel tends to place a new mapping
  // just below the last) go in one call: each call flushes the TLBs of
  // every core that ran one of the process's threads.
  char* start = nullptr;
  char* end = nullptr;
  for (Region* r = pool->regions; r;) {
    Region* next = r->next;
    char* at = reinterpret_cast<char*>(r);
    const std::size_t size = r->size;
    count(-static_cast<std::int64_t>(size));
    if (start && at + size == start) {
      start = at;
    } else if (start && at == end) {
      end = at + size;
    } else {
      if (start) munmap(start, static_cast<std::size_t>(end - start));
      start = at;
      end = at + size;
    }
    r = next;
  }
  if (start) munmap(start, static_cast<std::size_t>(end - start));
  pool->~LX_RT_Pool();
  RT_free(pool, 0);
}
