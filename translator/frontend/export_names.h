// Unique names within one export: every written instance, surface, texture
// or light gets a name that no other item of its kind in the file bears,
// by appending a number when needed ("Box", "Box #2" or "Box_2", ...).
//
//   LX_Export_MakeNameUnique_Init();
//   ... LX_Export_MakeNameUnique(Lt_INSTANCE, name, unique, 1, 1) ...
//   LX_Export_MakeNameUnique_Shutdown();
//
// Names of any length are taken. The names given out are kept in hash sets
// and the next free number of each base name is remembered, so numbering a
// long run of equal names costs the same per name as the first.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/runtime/api/lx_types.h"

// Names given out since the last shutdown.
extern std::int32_t num_exported_handle_names;

// Clears the small cache of recent base names; the names given out stay.
void LX_Export_MakeNameUnique_Init();
// Forgets the cache and every name given out.
void LX_Export_MakeNameUnique_Shutdown();

// Writes into `unique` a name made from base_name (which may be
// unique.c_str()) that no earlier call gave out under the same category,
// and records it. A trailing "#" with digits is dropped from the base and
// blanks and tabs are trimmed ("a" when nothing is left). Numbers are
// appended as:
//   underscore  plain_number  form
//   non-zero    non-zero      "%s_%d"
//   non-zero    0             "%s_#%d"
//   0           non-zero      "%s %d"
//   0           0             "%s #%d"
// Returns the use stamp given to the cache entry.
std::uint16_t LX_Export_MakeNameUnique(LdToken category, const char* base_name, std::string& unique,
                                       std::int16_t plain_number, std::int16_t underscore);

// 1 when the name was given out under the category, else 0.
int lx_export_name_is_taken(LdToken category, std::string_view name);
// Records a name as given out under the category.
void lx_export_record_unique_name(LdToken category, std::string_view name);
// Forgets every name given out.
void lx_export_free_unique_names();
