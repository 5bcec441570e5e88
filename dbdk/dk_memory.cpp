// Allocation wrappers and stand-alone host hooks.
#include "dbdk/dk_memory.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/memory.h"

namespace {

// An allocator may rightly return null for 0 bytes, so only a null for n above 0 counts as a
// shortage.
void* noted(void* block, std::size_t n) {
  if (!block && n > 0) LX_Note_Memory_Shortage();
  return block;
}

}  // namespace

void* dk_malloc(std::size_t n) { return noted(std::malloc(n), n); }

void* dk_calloc(std::size_t count, std::size_t size) { return noted(std::calloc(count, size), count * size); }

// On failure the old block stays allocated, so the caller must keep its pointer until the result
// is checked.
void* dk_realloc(void* block, std::size_t n) { return noted(std::realloc(block, n), n); }

void* SI_malloc(int size) {
  if (size <= 0) return nullptr;
  auto* block = static_cast<unsigned char*>(dk_malloc(static_cast<std::size_t>(size)));
  if (!block) return nullptr;
  block[0] = 'o';
  // For a size of 1 both marks fall on the same byte and 'k' remains.
  block[size - 1] = 'k';
  return block;
}

void* SI_calloc(int count, int size) {
  if (count <= 0 || size < 0) return nullptr;
  return dk_calloc(static_cast<std::size_t>(count), static_cast<std::size_t>(size));
}

void* SI_realloc(void* block, int size, int /*oldSize*/) {
  // Handled here because realloc with 0 bytes may free the block.
  if (size == 0) return block;
  if (size < 0) return nullptr;
  return dk_realloc(block, static_cast<std::size_t>(size));
}

int SI_threadStorageInit(const SI_ProcStorage* storage) {
  if (storage && SI_procData) *SI_procData = *storage;
  return 0;
}

// These hooks keep no state: SI_dialogInProgressIsOpen answers 0 even after an open.
void SI_dialogInProgressOpen(const char*) {}
void SI_dialogInProgressSetTexts(const char*, const char*) {}
void SI_dialogInProgressSet(const char*, int) {}
void SI_dialogInProgressRedraw() {}
int SI_dialogInProgressIsOpen() { return 0; }
void SI_dialogInProgressClose() {}
void SI_dialogRequest(const char*, const char*, const char*, const char*) {}

// Copies exactly n bytes without stopping at a NUL, so text must have that many readable; it may
// be null only when n is 0.
char* dk_strndup(const char* text, std::size_t n) {
  auto* copy = static_cast<char*>(dk_malloc(n + 1));
  if (!copy) return nullptr;
  if (n) std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

// A null text gives null without counting a shortage.
char* dk_strdup(const char* text) { return text ? dk_strndup(text, std::strlen(text)) : nullptr; }
