// Before a scene is written into a database: the two save options, whether
// an element is left out of the save (materials and textures nothing needs,
// when asked), and the versioned name an element is saved under.
#pragma once

#include <cstdint>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"

// Both 0 at start. noMatTxt: leave out materials and textures nothing needs.
// noOldVer: keep every older version (no pruning beyond VERSIONS).
extern std::int16_t si_saveOptNoMatTxt;
extern std::int16_t si_saveOptNoOldVer;

void SI_elemdictSetSaveOptions(std::int16_t noMatTxt, std::int16_t noOldVersions);
void SI_elemdictGetSaveOptions(std::int16_t* noMatTxt, std::int16_t* noOldVersions);

// 1 when the element is left out of the save, 0 when it is saved.
int si_elemCheckRestrictedSave(SI_ElemDict* dict, std::int32_t chapter, SI_Elem* elem, int withOwners);

// Answers of SI_dbFindSaveName.
enum { SI_SAVE_GO = 1, SI_SAVE_CANCEL = 3, SI_SAVE_SKIP = 4, SI_SAVE_SKIP_ALL = 5 };

// Settles the element's save name (next free major version in the chapter,
// old versions pruned unless noOldVer). versions, when given, is a listing
// of the chapter's files to search instead of the directory. A shared
// element keeps its name; its existing file is first copied to ".bak" (a
// failed copy skips the element: 4). ask is the caller's ask-again flag.
int SI_dbFindSaveName(SI_ElemDict* dict, SI_ElemList* list, std::int32_t chapter, SI_Elem* elem, SI_DbInfo* db,
                      std::int16_t* ask, int flag, SI_ElemList* versions);

// The question of requests 154 and 155 (0 Skip, 1 Skip All, 2 Cancel All).
// By default the console request, whose default answer is Skip; tests put
// their own answer here.
using SI_SaveRequestFn = int (*)(int code);
extern SI_SaveRequestFn si_saveRequest;

// Called while a save name is chosen; does nothing.
void si_elemdictSetNamesFromHierarchy(int unused, SI_ElemList* list);
