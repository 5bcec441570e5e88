#include "toolkit/raytrace/rt_pool.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "toolkit/raytrace/rt_stats.h"

namespace {

constexpr std::size_t kAlign = 16;
constexpr std::size_t kFirstChunk = std::size_t(16) << 10;
constexpr std::size_t kLargestChunk = std::size_t(1) << 20;

struct Chunk {
  Chunk* next;
  std::size_t size;
};
constexpr std::size_t kChunkHeader = (sizeof(Chunk) + kAlign - 1) / kAlign * kAlign;

// One worker's chunks. The pool is a tracked block (16-byte aligned), so
// slots are spread 128 bytes apart rather than aligned: no two workers'
// fields share a cache line.
struct Slot {
  Chunk* chunks;
  char* at;
  char* end;
  std::size_t next_size;
  char spread[96];
};
static_assert(sizeof(Slot) == 128);

}  // namespace

struct LX_RT_Pool {
  Slot slot[LX_RT_MAX_WORKERS];
};

LX_RT_Pool* LX_RT_Pool_Create() {
  void* raw = RT_malloc("LX_RT_Pool_Create()", 1, 1, sizeof(LX_RT_Pool));
  return raw ? new (raw) LX_RT_Pool{} : nullptr;
}

void* LX_RT_Pool_Alloc(LX_RT_Pool* pool, std::size_t bytes) {
  if (!pool) return nullptr;
  Slot& s = pool->slot[LX_RT_Worker_Slot()];
  bytes = (std::max<std::size_t>(bytes, 1) + kAlign - 1) / kAlign * kAlign;
  if (!s.at || static_cast<std::size_t>(s.end - s.at) < bytes) {
    // Chunks double up to 1 MB, so a grid whose sub-grids are few keeps
    // little, and the last chunk's unused tail stays small beside the rest.
    const std::size_t size = std::max(std::max(s.next_size, kFirstChunk), bytes + kChunkHeader);
    void* raw = RT_malloc("LX_RT_Pool_Alloc()", 1, 1, static_cast<std::int64_t>(size));
    if (!raw) return nullptr;
    auto* c = static_cast<Chunk*>(raw);
    c->next = s.chunks;
    c->size = size;
    s.chunks = c;
    s.at = static_cast<char*>(raw) + kChunkHeader;
    s.end = static_cast<char*>(raw) + size;
    s.next_size = std::min(std::max(s.next_size, kFirstChunk) * 2, kLargestChunk);
  }
  void* out = s.at;
  s.at += bytes;
  return out;
}

std::size_t LX_RT_Pool_Size(const LX_RT_Pool* pool) {
  std::size_t n = 0;
  if (pool)
    for (const Slot& s : pool->slot)
      for (const Chunk* c = s.chunks; c; c = c->next) n += c->size;
  return n;
}

void LX_RT_Pool_Free(LX_RT_Pool* pool) {
  if (!pool) return;
  for (Slot& s : pool->slot)
    for (Chunk* c = s.chunks; c;) {
      Chunk* next = c->next;
      RT_free(c, 0);
      c = next;
    }
  pool->~LX_RT_Pool();
  RT_free(pool, 0);
}
