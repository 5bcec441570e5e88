// The process-wide dictionary of the shaders (user-defined functions) a
// setup file names. Entries live until the end of the process; the setup
// reader copies them into a scene's shader references.
#pragma once

struct SI_UdfEntry {
  char* name;
  char* text;  // never set by the setup reader, copied with the entry
  short active;
  short internal;
  int order;
};

extern SI_UdfEntry** si_udfList;  // slots: an entry or null
extern int si_numUdf;             // number of slots

// A new zeroed entry in the first empty slot (the array grows by one when
// every slot is in use); null when memory runs out, the dictionary then
// unchanged.
SI_UdfEntry* SI_udfAllocate();
// Frees an entry of the dictionary and empties its slot, for a shader the
// setup reader could not place; an entry it does not hold is left alone.
void SI_udfRelease(SI_UdfEntry* entry);
// Frees every entry and the slots (tests).
void SI_udfDictionaryReset();
