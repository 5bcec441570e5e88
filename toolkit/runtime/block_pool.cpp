// The block pool: a table of blocks, each a header and a data area tiled by
// chunks; free chunks of a block form a list in address order starting at
// its lowest free chunk. Chunk headers hold offsets from their block's data
// area, so a header is 16 bytes on any machine and data stays aligned.
#include "toolkit/runtime/block_pool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/scene_access.h"

namespace {

constexpr std::uint8_t kMarker = 70;  // 'F'
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// A split leaves a free chunk only when it can hold a header and some data.
constexpr std::uint32_t kMinRemainder = LX_BLM_CHUNK_HEADER + LX_BLM_ALIGN;
// Offsets are 32-bit: nothing near 4 GB is asked of a pool of small records.
constexpr std::int64_t kLargestRequest = std::int64_t{1} << 30;

struct Chunk {
  std::uint8_t marker;
  std::uint8_t free;
  std::int16_t block;
  std::uint32_t end;   // offset of the next chunk, or the data size
  std::uint32_t next;  // next free chunk; the data size after the last; 0 in use
  std::uint32_t prev;  // previous free chunk; kNone for the first; 0 in use
};
static_assert(sizeof(Chunk) == LX_BLM_CHUNK_HEADER);

struct alignas(LX_BLM_ALIGN) Block {
  unsigned char* data;
  std::uint32_t data_size;
  std::uint32_t lowest_free;  // the data size when none is free
  std::uint32_t free_bytes;   // free chunks, their headers included
  std::int32_t in_use;
  std::int32_t chunks;
  std::int32_t slot;
};
static_assert(sizeof(Block) == LX_BLM_BLOCK_HEADER);

struct Pool {
  Block** table = nullptr;
  int capacity = 0;
  int high_water = 0;
  // Per slot, one bit per 16-byte offset marking where a free chunk starts,
  // so that a freed chunk finds its place in the address-ordered free list
  // without walking the list.
  std::vector<std::vector<std::uint64_t>> free_starts;
  // (data start, slot) of every block by address, for checking pointers
  // without reading memory the pool does not own.
  std::vector<std::pair<std::uintptr_t, int>> by_address;
};
Pool pool;

Chunk* chunk_at(Block* b, std::uint32_t offset) { return reinterpret_cast<Chunk*>(b->data + offset); }

void mark_free_start(Block* b, std::uint32_t offset, bool on) {
  std::uint64_t& word = pool.free_starts[b->slot][offset / LX_BLM_ALIGN / 64];
  const std::uint64_t bit = std::uint64_t{1} << (offset / LX_BLM_ALIGN % 64);
  word = on ? (word | bit) : (word & ~bit);
}

// The start of the nearest free chunk below offset, or kNone.
std::uint32_t free_start_below(Block* b, std::uint32_t offset) {
  const std::vector<std::uint64_t>& bits = pool.free_starts[b->slot];
  std::size_t index = offset / LX_BLM_ALIGN;
  if (index == 0) return kNone;
  --index;
  std::size_t word = index / 64;
  std::uint64_t w = bits[word] & (~std::uint64_t{0} >> (63 - index % 64));
  for (;;) {
    if (w) return static_cast<std::uint32_t>((word * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(w))) * LX_BLM_ALIGN);
    if (word == 0) return kNone;
    w = bits[--word];
  }
}

void count_alloc(std::int64_t bytes) {
  if (LX_Memory_Stats* s = LX_Scene_Memory_Stats()) {
    s->current += bytes;
    s->total += bytes;
    s->peak = std::max(s->peak, s->current);
  }
}
void count_free(std::int64_t bytes) {
  if (LX_Memory_Stats* s = LX_Scene_Memory_Stats()) s->current -= bytes;
}

bool grow_table() {
  const int capacity = pool.capacity + LX_BLM_TABLE_STEP;
  // The free-start lists first: a shortage there leaves the table as it was.
  pool.free_starts.resize(static_cast<std::size_t>(capacity));
  auto** table = new (std::nothrow) Block*[static_cast<std::size_t>(capacity)]();
  if (!table) return false;
  if (pool.table) std::copy(pool.table, pool.table + pool.capacity, table);
  delete[] pool.table;
  count_alloc(static_cast<std::int64_t>(sizeof(Block*)) * LX_BLM_TABLE_STEP);
  pool.table = table;
  pool.capacity = capacity;
  return true;
}

// A block of n data bytes (a multiple of the alignment) in the first empty
// slot; null when memory or the table could not be had.
Block* make_block(std::uint32_t n) {
  int slot = 0;
  while (slot < pool.capacity && pool.table[slot]) ++slot;
  if (slot == pool.capacity && !grow_table()) return nullptr;
  if (slot > std::numeric_limits<std::int16_t>::max()) return nullptr;
  void* raw = ::operator new(LX_BLM_BLOCK_HEADER + n, std::align_val_t{LX_BLM_ALIGN}, std::nothrow);
  if (!raw) return nullptr;
  auto* b = new (raw) Block{};
  b->data = static_cast<unsigned char*>(raw) + LX_BLM_BLOCK_HEADER;
  b->data_size = n;
  b->lowest_free = 0;
  b->free_bytes = n;
  b->chunks = 1;
  b->slot = slot;
  *chunk_at(b, 0) = {kMarker, 1, static_cast<std::int16_t>(slot), n, n, kNone};
  pool.table[slot] = b;
  pool.free_starts[slot].assign(n / LX_BLM_ALIGN / 64 + 1, 0);
  mark_free_start(b, 0, true);
  pool.high_water = std::max(pool.high_water, slot + 1);
  const auto at = reinterpret_cast<std::uintptr_t>(b->data);
  pool.by_address.insert(std::lower_bound(pool.by_address.begin(), pool.by_address.end(), std::make_pair(at, 0)),
                         {at, slot});
  count_alloc(n);
  return b;
}

void free_block(Block* b) {
  const auto at = reinterpret_cast<std::uintptr_t>(b->data);
  const auto it = std::lower_bound(pool.by_address.begin(), pool.by_address.end(), std::make_pair(at, 0));
  if (it != pool.by_address.end() && it->first == at) pool.by_address.erase(it);
  pool.table[b->slot] = nullptr;
  pool.free_starts[b->slot] = {};
  count_free(b->data_size);
  b->~Block();
  ::operator delete(static_cast<void*>(b), std::align_val_t{LX_BLM_ALIGN});
}

// The block whose data area (its end included) holds the address, or null.
Block* block_holding(const void* pointer) {
  const auto at = reinterpret_cast<std::uintptr_t>(pointer);
  auto it = std::upper_bound(pool.by_address.begin(), pool.by_address.end(),
                             std::make_pair(at, std::numeric_limits<int>::max()));
  if (it == pool.by_address.begin()) return nullptr;
  --it;
  Block* b = pool.table[it->second];
  return at <= it->first + b->data_size ? b : nullptr;
}

// The chunk of a pointer in use, or null when the pool did not hand it out
// or it is free.
Chunk* chunk_in_use(const void* pointer, Block** owner) {
  if (!pointer || !pool.table) return nullptr;
  Block* b = block_holding(pointer);
  if (!b) return nullptr;
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(pointer) - reinterpret_cast<std::uintptr_t>(b->data);
  if (offset < LX_BLM_CHUNK_HEADER || offset % LX_BLM_ALIGN != 0 || offset >= b->data_size) return nullptr;
  Chunk* c = chunk_at(b, static_cast<std::uint32_t>(offset - LX_BLM_CHUNK_HEADER));
  if (c->marker != kMarker || c->free || c->block != b->slot || c->end > b->data_size || c->end <= offset)
    return nullptr;
  *owner = b;
  return c;
}

// First fit of a chunk of size c in one block; the data pointer or null.
void* first_fit(Block* b, std::uint32_t c) {
  if (!b || b->free_bytes < c || b->lowest_free == b->data_size) return nullptr;
  std::uint32_t offset = b->lowest_free;
  while (offset < b->data_size) {
    Chunk* ch = chunk_at(b, offset);
    if (ch->marker != kMarker || !ch->free) {
      // A damaged list: nothing further in this block can be trusted.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_NEWPTR_NEWFREE", "LX_BLM_NewMemoryPtr()");
      return nullptr;
    }
    const std::uint32_t size = ch->end - offset;
    if (size >= c) {
      if (size - c >= kMinRemainder) {
        const std::uint32_t rest = offset + c;
        *chunk_at(b, rest) = {kMarker, 1, ch->block, ch->end, ch->next, ch->prev};
        mark_free_start(b, rest, true);
        if (ch->prev == kNone) b->lowest_free = rest;
        else chunk_at(b, ch->prev)->next = rest;
        if (ch->next != b->data_size) chunk_at(b, ch->next)->prev = rest;
        ch->end = rest;
        ++b->chunks;
      } else {
        if (ch->prev == kNone) b->lowest_free = ch->next;
        else chunk_at(b, ch->prev)->next = ch->next;
        if (ch->next != b->data_size) chunk_at(b, ch->next)->prev = ch->prev;
      }
      ch->free = 0;
      ch->next = ch->prev = 0;
      mark_free_start(b, offset, false);
      ++b->in_use;
      b->free_bytes -= ch->end - offset;
      return b->data + offset + LX_BLM_CHUNK_HEADER;
    }
    if (ch->next <= offset) return nullptr;  // the list runs backwards: damaged
    offset = ch->next;
  }
  return nullptr;
}

void* search_blocks(std::uint32_t c) {
  for (int slot = pool.high_water - 1; slot >= 0; --slot)
    if (void* p = first_fit(pool.table[slot], c)) return p;
  return nullptr;
}

void lower_high_water() {
  while (pool.high_water > 0 && !pool.table[pool.high_water - 1]) --pool.high_water;
}

}  // namespace

int LX_BLM_InitMemoryAllocator() {
  if (pool.table) LX_BLM_CloseMemoryAllocator();
  if (!grow_table()) return 0;
  if (!make_block(static_cast<std::uint32_t>(LX_BLM_STANDARD_DATA))) {
    LX_BLM_CloseMemoryAllocator();
    return 0;
  }
  return 1;
}

void LX_BLM_CloseMemoryAllocator() {
  for (int slot = 0; slot < pool.high_water; ++slot)
    if (pool.table[slot]) free_block(pool.table[slot]);
  if (pool.table) count_free(static_cast<std::int64_t>(sizeof(Block*)) * pool.capacity);
  delete[] pool.table;
  pool = Pool{};
}

void* LX_BLM_NewMemoryPtr(const char* caller, std::int16_t clear, std::int16_t no_fatal, std::int64_t size) {
  if (size <= 0) {
    Lx_Report_Error(LX_FATAL, "FATAL_ALLOC_BAD", caller, static_cast<long long>(size));
    return nullptr;
  }
  if (!pool.table && !grow_table()) size = kLargestRequest + 1;  // no table: as exhausted
  if (size <= kLargestRequest) {
    const auto rounded = static_cast<std::uint32_t>((size + LX_BLM_ALIGN - 1) / LX_BLM_ALIGN * LX_BLM_ALIGN);
    const std::uint32_t c = rounded + static_cast<std::uint32_t>(LX_BLM_CHUNK_HEADER);
    if (c + LX_BLM_BLOCK_HEADER > LX_BLM_STANDARD_DATA) make_block(c);
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (void* p = search_blocks(c)) {
        if (clear) std::memset(p, 0, static_cast<std::size_t>(size));
        return p;
      }
      if (attempt) break;
      if (!make_block(std::max(c, static_cast<std::uint32_t>(LX_BLM_STANDARD_DATA))) &&
          !make_block(std::max(c, static_cast<std::uint32_t>(LX_BLM_FALLBACK_DATA))) && !LX_BLM_CompactMemory())
        break;
    }
  }
  if (no_fatal)
    LX_Note_Memory_Shortage();
  else
    LX_Report_Memory_Shortage(LX_FATAL, caller, static_cast<long long>(size));
  return nullptr;
}

void LX_BLM_FreeMemoryPtr(void* pointer) {
  Block* b = nullptr;
  Chunk* ch = chunk_in_use(pointer, &b);
  if (!ch) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_POOL_BAD_FREE", "LX_BLM_FreeMemoryPtr()");
    return;
  }
  const auto offset = static_cast<std::uint32_t>(reinterpret_cast<unsigned char*>(ch) - b->data);
  ch->free = 1;
  b->free_bytes += ch->end - offset;
  --b->in_use;
  mark_free_start(b, offset, true);

  if (ch->end != b->data_size && chunk_at(b, ch->end)->free) {
    Chunk* after = chunk_at(b, ch->end);
    ch->next = after->next;
    ch->prev = after->prev;
    mark_free_start(b, ch->end, false);
    ch->end = after->end;
    after->marker = 0;
    if (ch->prev == kNone) b->lowest_free = offset;
    else chunk_at(b, ch->prev)->next = offset;
    if (ch->next != b->data_size) chunk_at(b, ch->next)->prev = offset;
    --b->chunks;
  } else {
    const std::uint32_t prev = free_start_below(b, offset);
    const std::uint32_t cur = prev == kNone ? b->lowest_free : chunk_at(b, prev)->next;
    ch->prev = prev;
    ch->next = cur;
    if (prev == kNone) b->lowest_free = offset;
    else chunk_at(b, prev)->next = offset;
    if (cur != b->data_size) chunk_at(b, cur)->prev = offset;
  }
  if (ch->prev != kNone && chunk_at(b, ch->prev)->end == offset) {
    Chunk* before = chunk_at(b, ch->prev);
    before->end = ch->end;
    before->next = ch->next;
    if (ch->next != b->data_size) chunk_at(b, ch->next)->prev = ch->prev;
    ch->marker = 0;
    mark_free_start(b, offset, false);
    --b->chunks;
  }
  if (b->in_use == 0) {
    free_block(b);
    lower_high_water();
  }
}

void* LX_BLM_ReallocMemoryPtr(const char* caller, std::int16_t clear, std::int16_t no_fatal, void* pointer,
                              std::int64_t new_size) {
  void* fresh = LX_BLM_NewMemoryPtr(caller, clear, no_fatal, new_size);
  if (!fresh) return nullptr;
  if (pointer) {
    const std::int64_t n = std::min(LX_BLM_SizeMemoryPtr(pointer), LX_BLM_SizeMemoryPtr(fresh));
    std::memcpy(fresh, pointer, static_cast<std::size_t>(n));
    LX_BLM_FreeMemoryPtr(pointer);
  }
  return fresh;
}

void* LX_BLM_DuplicateMemoryPtr(void* pointer) {
  const std::int64_t n = LX_BLM_SizeMemoryPtr(pointer);
  void* copy = LX_BLM_NewMemoryPtr("LX_BLM_DuplicateMemoryPtr()", 0, 0, n > 0 ? n : 1);
  if (copy && n > 0) std::memcpy(copy, pointer, static_cast<std::size_t>(n));
  return copy;
}

std::int64_t LX_BLM_SizeMemoryPtr(const void* pointer) {
  Block* b = nullptr;
  const Chunk* ch = chunk_in_use(pointer, &b);
  if (!ch) return 0;
  return static_cast<std::int64_t>(b->data + ch->end - static_cast<const unsigned char*>(pointer));
}

void LX_BLM_CopyMemory(const void* source, void* destination, std::int64_t length) {
  if (length > 0) std::memmove(destination, source, static_cast<std::size_t>(length));
}
void LX_BLM_SetMemory(void* buffer, std::int64_t length, int byte) {
  if (length > 0) std::memset(buffer, byte, static_cast<std::size_t>(length));
}
int LX_BLM_CompareMemory(const void* a, const void* b, std::int64_t length) {
  return length <= 0 || std::memcmp(a, b, static_cast<std::size_t>(length)) == 0 ? 1 : 0;
}
void LX_BLM_ClearMemory(void* buffer, std::int64_t length) { LX_BLM_SetMemory(buffer, length, 0); }
int LX_BLM_CompactMemory() { return 0; }

void LX_BLM_MemoryStats(std::int64_t record[4]) {
  record[0] = record[1] = record[2] = record[3] = 0;
  for (int slot = 0; slot < pool.high_water; ++slot) {
    Block* b = pool.table[slot];
    if (!b) continue;
    for (std::uint32_t offset = 0; offset < b->data_size;) {
      const Chunk* ch = chunk_at(b, offset);
      if (!ch->free) {
        record[1] += ch->end - offset - LX_BLM_CHUNK_HEADER;
        record[2] += LX_BLM_CHUNK_HEADER;
        ++record[3];
      }
      offset = ch->end;
    }
  }
}

int LX_BLM_IsPtr(const void* pointer) {
  Block* b = nullptr;
  return chunk_in_use(pointer, &b) ? 1 : 0;
}

int LX_BLM_IsPtrRange(const void* pointer) { return pointer && pool.table && block_holding(pointer) ? 1 : 0; }

int LX_BLM_Table_Capacity() { return pool.capacity; }
int LX_BLM_High_Water() { return pool.high_water; }
std::int32_t LX_BLM_Block_Chunks(int slot) {
  if (slot < 0 || slot >= pool.capacity || !pool.table[slot]) return -1;
  return pool.table[slot]->chunks;
}
