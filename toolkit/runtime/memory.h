// The toolkit's internal allocator (fatal on a shortage, counted in the
// current scene's statistics) and owned strings.
#pragma once
#include <cstdint>

// Statistics of the current scene, in bytes. Frees do not lower `current`.
struct LX_Memory_Stats {
  std::int64_t current;
  std::int64_t peak;
  std::int64_t total;
};

void* LX_Alloc_Mem(const char* caller, std::int16_t clear, std::int16_t no_fatal, std::int64_t size);
void* LX_Realloc_Mem(const char* caller, std::int16_t no_fatal, void* block, std::int64_t new_size,
                     std::int64_t old_size);

// Replaces the slot's text with a heap copy of text (which may be the slot's own).
void LX_Repoint_String(char** slot, const char* text);
void LX_Free_String(char** slot);
