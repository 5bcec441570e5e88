// Growable arrays of fixed-size elements built from chunks that never move:
// a pointer to an element stays valid until the whole array is freed. The
// array does not count its elements; the client keeps the count.
#pragma once
#include <cstdint>

// Chunk header; the element storage follows it in the same block. The
// element size, count per chunk and read cursor live in the first chunk.
struct LX_Element_Chunk {
  std::int32_t free_slots;
  unsigned char* storage;
  LX_Element_Chunk* first;
  std::uint16_t element_size;
  std::uint16_t per_chunk;
  LX_Element_Chunk* cursor_chunk;
  std::uint16_t cursor_index;
  LX_Element_Chunk* next;
};

// The client's handle: the newest chunk, null while the array is empty.
using LX_Element_Array = LX_Element_Chunk*;

// The next element not yet handed out (storage not cleared). The size and
// count per chunk must be the same on every call for one array.
void* LX_Get_Element(LX_Element_Array* handle, std::uint16_t element_size, std::uint16_t per_chunk);
// Sequential read in insertion order; restart puts the cursor on element 0.
void* LX_Retrieve_Element_Rel(std::int16_t restart, LX_Element_Array handle);
// Element number index (from 0); the sequential cursor then stands after it.
void* LX_Retrieve_Element_Abs(std::int32_t index, LX_Element_Array handle);
// Frees every chunk and empties the handle; a null handle is accepted.
void LX_Free_Element_Array(LX_Element_Array* handle);
