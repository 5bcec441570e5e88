// Chained hash tables keyed by byte strings.
#include "toolkit/runtime/symtab.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/memory.h"

namespace {

// The hash and length tests spare most byte comparisons, and equal lengths keep memcmp inside both
// keys.
bool same_key(const LX_Symtab_Entry* e, std::uint16_t hash, const void* key, std::size_t length) {
  return e->hash == hash && e->key_length == length && std::memcmp(e->key, key, length) == 0;
}

// The value is not freed; it stays with whoever installed it.
void free_entry(LX_Symtab_Entry* e) {
  std::free(e->key);
  std::free(e);
}

}  // namespace

// For "ab", h is 97, then 194 ^ 98 = 160. A byte followed by 16 or more others is shifted out
// entirely, so long keys with the same last 16 bytes collide and need the full comparison.
std::uint16_t LX_Calc_Hash(const void* bytes, std::size_t length) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  std::uint16_t h = 0;
  for (std::size_t i = 0; i < length; ++i) h = static_cast<std::uint16_t>((h << 1) ^ b[i]);
  return h;
}

void LX_Init_Symtab(LX_Symtab* table, std::uint16_t size) {
  *table = static_cast<LX_Symtab>(
      LX_Alloc_Mem("LX_Init_Symtab()", 1, 0, static_cast<std::int64_t>(size) * sizeof(LX_Symtab_Entry*)));
}

// Null means newly installed, but also no table or no memory. The size must be the one the table
// was made with, as it picks the bucket: hash 600 with 511 buckets goes to 89.
LX_Symtab_Entry* LX_Symlook(LX_Symtab table, std::uint16_t size, const void* key, std::size_t key_length,
                            void* value) {
  if (!table || size == 0) return nullptr;
  const std::uint16_t hash = LX_Calc_Hash(key, key_length);
  LX_Symtab_Entry** bucket = &table[hash % size];
  for (LX_Symtab_Entry* e = *bucket; e; e = e->next)
    if (same_key(e, hash, key, key_length)) return e;
  auto* e = static_cast<LX_Symtab_Entry*>(
      LX_Alloc_Mem("LX_Symlook()", 0, 0, static_cast<std::int64_t>(sizeof(LX_Symtab_Entry))));
  // One byte more than the key so that an empty key is a real block too.
  char* copy = static_cast<char*>(LX_Alloc_Mem("LX_Symlook()", 0, 0, static_cast<std::int64_t>(key_length) + 1));
  // Either allocation may have failed alone; free ignores a null pointer.
  if (!e || !copy) {
    std::free(e);
    std::free(copy);
    return nullptr;
  }
  if (key_length) std::memcpy(copy, key, key_length);
  *e = {hash, key_length, copy, value, *bucket};
  *bucket = e;
  return nullptr;
}

void LX_DeleteSpecificHashEntry(LX_Symtab table, const char* key, std::uint16_t size) {
  if (!table || size == 0 || !key || !*key) return;
  const std::size_t length = std::strlen(key);
  const std::uint16_t hash = LX_Calc_Hash(key, length);
  // The link is the bucket head or the previous entry's next field, so unlinking is the same for
  // both. One match is enough, as LX_Symlook never installs a key twice.
  for (LX_Symtab_Entry** link = &table[hash % size]; *link; link = &(*link)->next) {
    if (same_key(*link, hash, key, length)) {
      LX_Symtab_Entry* gone = *link;
      *link = gone->next;
      free_entry(gone);
      return;
    }
  }
}

void LX_Free_Symtab(LX_Symtab table, std::uint16_t size) {
  if (!table) return;
  for (std::uint16_t i = 0; i < size; ++i) {
    for (LX_Symtab_Entry* e = table[i]; e;) {
      // Read before the entry holding it is freed.
      LX_Symtab_Entry* next = e->next;
      free_entry(e);
      e = next;
    }
    // Without this the head would point at freed entries, and a later lookup would follow it.
    table[i] = nullptr;
  }
}
