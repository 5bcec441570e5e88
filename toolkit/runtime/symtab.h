// Chained hash tables keyed by byte strings (LX_Symtab). The bucket count
// is not stored: every call is given it again; the toolkit uses 511.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t LX_SYMTAB_SIZE = 511;

// One key. The key copy has no terminator; its length is kept so that a
// probe compares exactly as many bytes as the stored key holds.
struct LX_Symtab_Entry {
  std::uint16_t hash;
  std::size_t key_length;
  char* key;
  void* value;
  LX_Symtab_Entry* next;
};

// The bucket heads.
using LX_Symtab = LX_Symtab_Entry**;

// h = ((h << 1) ^ byte) truncated to 16 bits, over length bytes.
std::uint16_t LX_Calc_Hash(const void* bytes, std::size_t length);

// Allocates size cleared bucket heads into *table.
void LX_Init_Symtab(LX_Symtab* table, std::uint16_t size);

// Lookup-or-install: the entry with this key when there is one (nothing
// changes); otherwise installs a copy of the key with value at the head of
// its bucket and returns null.
LX_Symtab_Entry* LX_Symlook(LX_Symtab table, std::uint16_t size, const void* key, std::size_t key_length,
                            void* value);

// Unlinks and frees the entry whose key is the string's bytes; a null,
// empty or absent key changes nothing.
void LX_DeleteSpecificHashEntry(LX_Symtab table, const char* key, std::uint16_t size);

// Frees every entry; the bucket array stays the caller's, now empty.
void LX_Free_Symtab(LX_Symtab table, std::uint16_t size);
