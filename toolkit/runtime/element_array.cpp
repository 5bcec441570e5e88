// Element arrays: chunks of fixed-size elements that never move.
#include "toolkit/runtime/element_array.h"

#include <cstddef>

#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/api/lx_report.h"

namespace {

// Element storage starts on a boundary fit for any element type.
constexpr std::size_t kHeader =
    (sizeof(LX_Element_Chunk) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

// Elements of a chunk handed out so far: all of them except in the newest.
std::int32_t used(const LX_Element_Chunk* chunk, const LX_Element_Chunk* first) {
  // With 10 elements per chunk and 7 free slots, 3 are in use, so 3 is also the index of the next
  // free element.
  return first->per_chunk - chunk->free_slots;
}

}  // namespace

// *handle points at the newest chunk, and only that one can have room. A call takes its next slot,
// linking a new chunk behind it first when it is full; existing chunks are not moved or resized.
void* LX_Get_Element(LX_Element_Array* handle, std::uint16_t element_size, std::uint16_t per_chunk) {
  LX_Element_Chunk* newest = *handle;
  if (!newest || newest->free_slots <= 0) {
    LX_Element_Chunk* first = newest ? newest->first : nullptr;
    // Later chunks take the first chunk's shape, so one array never mixes sizes.
    const std::uint16_t size = first ? first->element_size : element_size;
    const std::uint16_t count = first ? first->per_chunk : per_chunk;
    // Widened to 64 bits before multiplying: 65535 elements of 65535 bytes pass the 32-bit range.
    // A zero size or count skips the allocation and ends in the ERR_ELEMENT_MEM report.
    void* block = (size && count)
                      ? Lx_Alloc_Memory(0, 0, static_cast<std::int64_t>(kHeader) + std::int64_t{size} * count)
                      : nullptr;
    if (!block && size && count) {
      LX_Report_Memory_Shortage(LX_FATAL, "LX_Get_Element()", static_cast<long long>(kHeader) + size * count);
      return nullptr;
    }
    if (!block) {
      Lx_Report_Error(LX_FATAL, "ERR_ELEMENT_MEM", "LX_Get_Element()", static_cast<int>(count),
                      static_cast<int>(size));
      return nullptr;
    }
    auto* chunk = static_cast<LX_Element_Chunk*>(block);
    *chunk = {count, static_cast<unsigned char*>(block) + kHeader, first, size, count, nullptr, 0, nullptr};
    if (!first) {
      // The first chunk points to itself, so the first link works from any chunk, this one
      // included.
      chunk->first = chunk;
    } else {
      newest->next = chunk;
    }
    *handle = newest = chunk;
  }
  const LX_Element_Chunk* first = newest->first;
  // Must come before the decrement: with 4 per chunk and 1 slot free, this is element 3, the last,
  // and the next call starts a new chunk.
  void* element = newest->storage + static_cast<std::size_t>(used(newest, first)) * first->element_size;
  --newest->free_slots;
  return element;
}

void* LX_Retrieve_Element_Rel(std::int16_t restart, LX_Element_Array handle) {
  LX_Element_Chunk* first = handle ? handle->first : nullptr;
  // A fresh first chunk has a null cursor, so reading begins with a nonzero restart or a
  // successful LX_Retrieve_Element_Abs.
  if (first && restart) {
    first->cursor_chunk = first;
    first->cursor_index = 0;
  }
  // Past the last chunk, or past what the newest chunk has handed out.
  if (!first || !first->cursor_chunk || first->cursor_index >= used(first->cursor_chunk, first)) {
    Lx_Report_Error(LX_FATAL, "ERR_ELEMENT_INTERR", "LX_Retrieve_Element_Rel()",
                    first ? static_cast<int>(first->cursor_index) : 0);
    return nullptr;
  }
  LX_Element_Chunk* chunk = first->cursor_chunk;
  void* element = chunk->storage + static_cast<std::size_t>(first->cursor_index) * first->element_size;
  // Leaving the last chunk makes the cursor null, which the check above reports on the next call.
  if (++first->cursor_index >= first->per_chunk) {
    first->cursor_chunk = chunk->next;
    first->cursor_index = 0;
  }
  return element;
}

void* LX_Retrieve_Element_Abs(std::int32_t index, LX_Element_Array handle) {
  LX_Element_Chunk* first = handle ? handle->first : nullptr;
  LX_Element_Chunk* chunk = index >= 0 ? first : nullptr;
  std::int32_t at = index;
  // With 100 per chunk, index 250 passes two chunks and becomes 50 in the third.
  while (chunk && at >= first->per_chunk) {
    at -= first->per_chunk;
    chunk = chunk->next;
  }
  if (!chunk || at >= used(chunk, first)) {
    Lx_Report_Error(LX_FATAL, "ERR_ELEMENT_ENDLIST", "LX_Retrieve_Element_Abs()", static_cast<int>(index));
    return nullptr;
  }
  void* element = chunk->storage + static_cast<std::size_t>(at) * first->element_size;
  // Moved only on success, so a failed lookup leaves the sequential position alone.
  first->cursor_chunk = chunk;
  first->cursor_index = static_cast<std::uint16_t>(at + 1);
  if (first->cursor_index >= first->per_chunk) {
    first->cursor_chunk = chunk->next;
    first->cursor_index = 0;
  }
  return element;
}

void LX_Free_Element_Array(LX_Element_Array* handle) {
  if (!*handle) return;
  for (LX_Element_Chunk* chunk = (*handle)->first; chunk;) {
    // Read first, since the link lies in the block being freed.
    LX_Element_Chunk* next = chunk->next;
    Lx_Free_Memory(chunk);
    chunk = next;
  }
  *handle = nullptr;
}
