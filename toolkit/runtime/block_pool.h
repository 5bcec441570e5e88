// The block pool of the rasterisers: many small, short-lived records carved
// by first fit out of large blocks (256 KB, or 32 KB when memory is short),
// freed chunks merged with free neighbours, a block given back as soon as
// nothing in it is in use, and everything released at once when the pool
// closes. One pool per process, used from the thread of a render pass.
//
// Chunks carry a 16-byte header of offsets within their block, so every
// pointer handed out is aligned to alignof(std::max_align_t) and a chunk
// is its size rounded up to 16 plus the header: a 1-byte request takes a
// 32-byte chunk. A standard block holds 262112 data bytes after its 32-byte
// header (262144 in all), the fallback block 32736 (32768 in all).
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t LX_BLM_ALIGN = alignof(std::max_align_t);
inline constexpr std::size_t LX_BLM_CHUNK_HEADER = 16;
inline constexpr std::size_t LX_BLM_BLOCK_HEADER = 32;
inline constexpr std::int64_t LX_BLM_STANDARD_DATA = 262144 - LX_BLM_BLOCK_HEADER;
inline constexpr std::int64_t LX_BLM_FALLBACK_DATA = 32768 - LX_BLM_BLOCK_HEADER;
inline constexpr int LX_BLM_TABLE_STEP = 128;

// 1 when the table and a first block were made; 0 otherwise.
int LX_BLM_InitMemoryAllocator();
// Frees every block and the table, whatever is still in use.
void LX_BLM_CloseMemoryAllocator();
// At least size bytes (cleared when clear is set); null when memory is
// exhausted and no_fatal is set, else FATAL_OUT_OF_MEM. A size of 0 or
// less is FATAL_ALLOC_BAD.
void* LX_BLM_NewMemoryPtr(const char* caller, std::int16_t clear, std::int16_t no_fatal, std::int64_t size);
// Gives the chunk back; a pointer the pool did not hand out, or one already
// free, is reported (ERR_POOL_BAD_FREE) and left alone.
void LX_BLM_FreeMemoryPtr(void* pointer);
// A new pointer of new_size holding the old contents (the smaller usable
// size); the old one is freed. Null, with the old pointer still valid, when
// the allocation failed.
void* LX_BLM_ReallocMemoryPtr(const char* caller, std::int16_t clear, std::int16_t no_fatal, void* pointer,
                              std::int64_t new_size);
void* LX_BLM_DuplicateMemoryPtr(void* pointer);
// Usable bytes of a pointer in use.
std::int64_t LX_BLM_SizeMemoryPtr(const void* pointer);
void LX_BLM_CopyMemory(const void* source, void* destination, std::int64_t length);
void LX_BLM_SetMemory(void* buffer, std::int64_t length, int byte);
int LX_BLM_CompareMemory(const void* a, const void* b, std::int64_t length);
void LX_BLM_ClearMemory(void* buffer, std::int64_t length);
// Nothing can be compacted: 0.
int LX_BLM_CompactMemory();
// 0, usable bytes in use, header bytes in use, chunks in use.
void LX_BLM_MemoryStats(std::int64_t record[4]);
// 1 for a pointer in use handed out by the pool; else 0 (also for null).
int LX_BLM_IsPtr(const void* pointer);
// 1 for a pointer inside some block's data area (its end included).
int LX_BLM_IsPtrRange(const void* pointer);

// What tests check: the table's capacity, the high-water count of slots,
// and the chunk count of the block in a slot (-1 for an empty slot).
int LX_BLM_Table_Capacity();
int LX_BLM_High_Water();
std::int32_t LX_BLM_Block_Chunks(int slot);
