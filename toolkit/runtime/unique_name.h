// Handle names. A valid handle name is not empty, not a keyword, and
// starts with a printable character; file names may also be URLs.
//
// Unique handle names: a wanted name that a node of the kind already has
// becomes "name#N" with the next free number. A small cache per scene
// remembers the last number given out for each recent base name.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/runtime/api/lx_types.h"

inline constexpr int LX_UNIQUE_NAME_SLOTS = 20;

struct LX_Unique_Name_Slot {
  std::uint16_t age;      // the age clock when the slot was last used
  std::int32_t counter;   // last number given out for this base name (0: the bare name)
  LdToken kind;           // handle kind (Lt_ANIMCHAN, Lt_ANIMCTRLR, ...)
  char* base_name;        // the name exactly as asked for; null for an empty slot
};

struct LX_Unique_Name_Cache {
  std::uint16_t age_clock;
  LX_Unique_Name_Slot slots[LX_UNIQUE_NAME_SLOTS];
};

// The runtime's part of a scene record: the scene owns one and hands it out
// through LX_Scene_Runtime_State() (scene_access.h).
struct LX_Runtime_Scene_State {
  LX_Unique_Name_Cache unique_names;
};

// Empty slots (age 0, counter 1) and age clock 1.
void LX_Init_Unique_Name_Cache(LX_Unique_Name_Cache& cache);
// Frees the slots' names, then as LX_Init_Unique_Name_Cache.
void LX_Reset_Unique_Name_Cache(LX_Unique_Name_Cache& cache);

// 1 when text is a valid handle name (file_name 0) or file name (1); else
// the reason is reported and 0 returned.
int LX_Check_Name(const char* caller, const char* text, int file_name);
// Whether a handle name may begin with the byte: printable ASCII but the
// blank and the double quote.
inline bool LX_Can_Begin_Name(unsigned char c) { return c >= '!' && c <= '~' && c != '"'; }

// Tells whether a node of the kind already has the name.
using LX_Name_Taken = bool (*)(LdToken kind, const char* name, void* context);

// The name-making rule over an explicit cache (null: no cache) and an
// explicit existence test; LX_MakeHandleNameUnique uses the current scene's.
std::string LX_Make_Unique_Name(LX_Unique_Name_Cache* cache, LdToken kind, const char* name,
                                LX_Name_Taken taken, void* context);

// A name derived from name that no node of the kind carries yet, by
// Lx_Handle_Name_Exists, using the current scene's cache.
std::string LX_MakeHandleNameUnique(LdToken kind, const char* name);
// The current scene's cache: cleared when a scene is made, names freed when
// its contents are freed.
void LX_Init_MakeUniqueName_Cache();
void LX_Reset_MakeUniqueName_Cache();
