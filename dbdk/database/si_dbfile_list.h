// Listing a chapter's files into an element list, its sub-directories, and
// the checks of which scene descriptions name which elements.
#pragma once

#include <cstdint>
#include <string>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"

// Filters of a listing: by suffix (null or "all" keeps every file), or by
// base name with an optional minor version.
struct SI_DbListFilter {
  int kind;  // 0 suffix, 1 base name, 2 executable, 3 executable but not ".cus"
  const char* text;
  const char* minor;
};

// Lists the database's current chapter path from subDir into list: files
// passing the filter become elements (names parsed, suffix removed when
// strip is set); recurse descends into sub-directories (links never).
void SI_dbListDirectory(SI_DbInfo* db, const std::string& subDir, const SI_DbListFilter& filter, SI_ElemList* list,
                        int parse, int strip, int recurse);
void SI_dbChapterListElements(SI_DbInfo* db, SI_ElemDict* dict, const char* suffix, std::int32_t chapter, int parse,
                              int recurse);
int SI_dbChapterGetSubDirs(SI_DbInfo* db, SI_ElemList* list, int fromRoot);

// The scenes (listed into sceneList) whose description names the element.
int SI_dbfileCheckElement(SI_DbInfo* db, const SI_ElemList* list, SI_ElemList* sceneList, const char* name,
                          int exact, int progress);
int SI_dbfileCheckElements(SI_DbInfo* db, SI_ElemList* list, SI_ElemList* sceneList, int progress);
void dbFlagUnused(SI_DbInfo* db, SI_ElemList* list, int progress);
// Marks (work flag) the elements of listing that no scene description of
// the database names; the number of descriptions that named one.
int SI_dbMFlagUnused(SI_DbInfo* db, SI_ElemList* listing, int progress);

// Lists one directory into list without descending: sub-directories as
// entries, names parsed with their suffix. Mode 3 keeps the files ending in
// "." and filterArg, 4 the executable files, 5 the executable files not
// ending in ".cus"; any other mode keeps no file.
void SI_dbDirectoryListElements(const char* directory, SI_ElemList* list, const char* filterArg, int mode);
// For the scene descriptions of the database the dictionary doesn't hold:
// clears the work flag of every flagged, selected, live element of the
// dictionary's non-empty chapter lists a description names; the number of
// (scene, chapter list) pairs that named one. Leaves the chapter at SCENES.
int SI_dbfileCheckDictElements(SI_DbInfo* db, SI_ElemDict* dict, SI_ElemList* scenes, int progress);
