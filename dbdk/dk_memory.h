// The kit's allocation wrappers and the host hooks of a stand-alone build
// (no progress display, no questions: fixed answers).
#pragma once
#include <cstddef>
#include <cstdlib>

#include "dbdk/dk_settings.h"

// The C allocators, each counting a shortage (LX_Note_Memory_Shortage)
// when it gives no block: a reader that stops for want of memory is then
// not taken for one that found its file cut short. Released with free.
void* dk_malloc(std::size_t n);
void* dk_calloc(std::size_t count, std::size_t size);
void* dk_realloc(void* block, std::size_t n);

// A new uninitialised block whose first byte is 'o' and last byte 'k';
// null for a size of 0 or below or when memory runs out. Released with free.
void* SI_malloc(int size);
// A zero-filled block of count times size bytes; null when count is 0 or
// below or when memory runs out.
void* SI_calloc(int count, int size);
// The block resized (contents kept); the block itself for a size of 0;
// null when memory runs out (the block then stays valid).
void* SI_realloc(void* block, int size, int oldSize);
// Copies the three words into the record behind SI_procData; null does nothing.
int SI_threadStorageInit(const SI_ProcStorage* storage);

void SI_dialogInProgressOpen(const char* title);
void SI_dialogInProgressSetTexts(const char* text, const char* subText);
void SI_dialogInProgressSet(const char* text, int percent);
void SI_dialogInProgressRedraw();
int SI_dialogInProgressIsOpen();
void SI_dialogInProgressClose();
void SI_dialogRequest(const char* line1, const char* line2, const char* line3, const char* button);

// `made` (null: none) filled by read(made); a shortage that unwinds the
// read (a word, a list) takes what was read so far with it, by `dispose`.
template <class T, class Read>
T* dk_readOwned(T* made, void (*dispose)(T**), Read&& read) {
  if (!made) return nullptr;
  try {
    read(made);
  } catch (...) {
    dispose(&made);
    throw;
  }
  return made;
}

// Puts `read` (a malloc'd string) in place of *field, freeing the old one.
// Called with the read as its argument, the old string stays the record's
// until the read is done: a read that runs short unwinds with the record
// whole, and the record's disposal frees it once.
inline void dk_replaceString(char** field, char* read) {
  std::free(*field);
  *field = read;
}

// A malloc'd copy of a string of n bytes, NUL added (null when out of memory).
char* dk_strndup(const char* text, std::size_t n);
char* dk_strdup(const char* text);
