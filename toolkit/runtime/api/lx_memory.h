// Public, non-fatal memory calls. Any block of the toolkit's allocators may
// be freed with Lx_Free_Memory; arrays that inquiries allocate belong to the
// caller and are freed this way.
#pragma once
#include <cstdint>

void* Lx_Alloc_Memory(std::int16_t report, std::int16_t clear, std::int64_t size);
void* Lx_Realloc_Memory(std::int16_t report, void* block, std::int64_t size);
void Lx_Free_Memory(void* block);
