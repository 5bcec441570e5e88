// The element dictionary: one list per chapter, one slot per element, with
// its file-name record, loaded data, hierarchy place, relations and flags.
// An element's index is its slot and never changes while the dictionary
// lives; deletion only marks the slot, which a later addition may reuse.
#pragma once

#include <cstdint>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_filenames.h"
#include "dbdk/database/si_relations.h"
#include "dbdk/database/si_updlist.h"

struct SI_ViewSettings {
  std::int32_t sortKey;
  std::int16_t a[4];
  std::int32_t value;
  std::int16_t b[4];
};

struct SI_Icon {
  unsigned char* pixels;  // owned
  std::int32_t width, height;
};

// Element status.
inline constexpr std::int16_t SI_ELEM_VALID = 0;
inline constexpr std::int16_t SI_ELEM_DELETED = 2;
// The "new" flag: read from a description or database, created or renamed.
inline constexpr std::int16_t SI_ELEM_DESCRIBED = 1;
inline constexpr std::int16_t SI_ELEM_CREATED = 2;

struct SI_Elem {
  SI_DbListNode* fileName;  // owned; null once deleted
  void* data;               // not owned
  std::int32_t aux;         // the parent description for elements read from one
  float schemX, schemY, schemSpare;
  std::int32_t schemValue;
  std::int32_t wireColour;
  std::int32_t displayMode, displayFlag;
  std::int16_t spare;
  std::int16_t userFlags;
  float extent[4];  // x0, y0, x1, y1
  float values[3];
  float* transform;  // nine floats from "SRT"
  std::int16_t dirty;
  std::int16_t selected;
  std::int16_t share;
  std::int16_t isNew;   // 0 deleted, 1 described (read), 2 created or renamed
  std::int16_t status;  // 0 valid, 2 deleted
  void* origin;         // not owned
  std::int32_t root;
  std::int32_t level;     // depth below the root
  std::int32_t workFlag;  // visited by a walk
  std::int32_t workId;    // number in the description once written
  std::int16_t substitution;  // precision: the minor version
  SI_RelTable out;
  SI_RelTable in;
  SI_Icon* icon;  // owned
  std::int32_t spare2[2];
  std::int16_t spare3[2];
  char* suffix;  // owned; null: the chapter's suffix
  std::int16_t changed;  // changed since the description was last written
};

struct SI_ElemList {
  char* name;  // owned
  std::int32_t nbElems;
  SI_Elem* elems;
  std::int32_t* sorted;
  std::int32_t* hierOrder;
  std::int32_t* groupSizes;
  std::int16_t kind;  // 1 ordinary, 0 NSELECTIONS and CHANNEL_DRIVERS, 2 OUTSIDE_DB_FILES
  std::int32_t further[2];
  std::int32_t chapterIcon;
  char* currentSubDir;
  char** subDirs;
  std::int32_t nbSubDirs;
  void** subDirData;
  char* suffix;
  std::int32_t capacity;  // slots allocated in elems
  std::int32_t nbDeleted;  // slots marked deleted: an addition looks for one only then
  struct SI_ElemIndex* index;  // owned lookup index (si_elemdict_index.h)
};

struct SI_ElemDict {
  std::int32_t nbLists;
  SI_ElemList* lists;
  std::int32_t* chapterOrder;
  SI_UpdList upd1;
  SI_ViewSettings viewA, viewB;
  std::int16_t sceneFlag;
  std::int32_t spare;
  SI_UpdList upd2;
  std::int16_t modified;
};

// The scene dictionaries (one) and the database's chapter dictionary.
inline constexpr std::int32_t SI_nbElemDicts = 1;
extern SI_ElemDict SI_elemDicts[SI_nbElemDicts];
extern SI_ElemDict DBED;
// The current dictionary: SI_elemDicts at the index SI_procData holds;
// null when that index is outside the array.
SI_ElemDict* SI_elemdictCurrent();

// Dictionary and lists.
int SI_elemdictInit(SI_ElemDict* dict);
void SI_elemdictLoadChapters(SI_ElemDict* dict, SI_ChapterIds* ids, std::int16_t sceneFlag);
std::int32_t SI_elemdictAddList(SI_ElemDict* dict, char* name);
std::int32_t SI_elemdictFindListByName(const SI_ElemDict* dict, const char* name);
const char* SI_elemdictGetChapName(const SI_ElemDict* dict, std::int32_t chapter);
void SI_elemlistInit(SI_ElemList* list);
std::int32_t SI_elemlistCountValidElems(const SI_ElemList* list);
void SI_elemdictSortChapNames(SI_ElemDict* dict);
void SI_elemdictDispose(SI_ElemDict* dict, std::int16_t keepSelected);
void SI_elemlistDispose(SI_ElemList* list, std::int16_t keepSelected);
void SI_elemlistDisposeElements(SI_ElemList* list, std::int16_t keepSelected);
void SI_dbIconFree(SI_Elem* elem);

// Elements.
std::int32_t SI_elemdictAddElem(SI_ElemDict* dict, std::int32_t chapter, SI_DbListNode* fileName, void* data,
                                std::int32_t aux, void* origin, std::int32_t workId);
std::int32_t SI_elemlistAddElem(SI_ElemList* list, SI_DbListNode* fileName, void* data, std::int32_t aux,
                                void* origin, std::int32_t workId, std::int16_t allocRelations,
                                std::int16_t reuseDeleted);
int SI_elemdictInitElem(SI_Elem* elem);
SI_Elem* SI_elemdictGetElem(SI_ElemDict* dict, std::int32_t chapter, std::int32_t index);
SI_Elem* SI_elemlistGetElem(SI_ElemList* list, std::int32_t index);
std::int32_t SI_elemdictGetElemId(const SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* elem);
void SI_elemdictSetDirty(SI_Elem* elem, std::int16_t value);
void SI_elemdictSchemSetPosX(SI_Elem* elem, float x);
void SI_elemdictSchemSetPosY(SI_Elem* elem, float y);
void si_elemdictSetFlag(SI_Elem* elem, std::int16_t value);
void SI_elemlistClearWorkFlag(SI_ElemDict* dict, std::int32_t chapter);
std::int32_t SI_elemdictSetNewFlag(SI_ElemDict* dict, std::int32_t match, std::int16_t value);
std::int32_t SI_elemdictSetSelection(SI_ElemDict* dict, std::int16_t value);
void elemdictSetVersion(SI_ElemDict* dict, std::int32_t version);
void SI_elemdictSetSubstitution(SI_ElemDict* dict, std::int32_t number);
std::int32_t si_elemdictSetOriginDB(SI_ElemDict* dict, const char* dbPath);
int SI_elemdictIsElemUsed(const SI_Elem* elem, std::int16_t skipAnimation);
SI_Elem* SI_elemdictCreateDefaultDsc(SI_ElemDict* dict);
void SI_elemdictCheckEmptyDescription(SI_ElemDict* dict);
void si_elemdictCheckSetupElem(SI_ElemDict* dict);

// Sets an element's data and keeps the lookup index in step.
void SI_elemdictSetElemData(SI_ElemDict* dict, std::int32_t chapter, std::int32_t index, void* data);
// Marks the lookup index of every list for rebuilding (names changed).
void si_elemdictIndexStale(SI_ElemDict* dict);

// Lookups: the first matching index in slot order, or -1. Those by data
// and by name go through the list's index (si_elemdict_index.h).
using SI_ElemCallback = int (*)(SI_Elem* elem, void* user);
std::int32_t SI_elemdictFindElemByName(SI_ElemDict* dict, std::int32_t chapter, const char* fullName,
                                       const char* sourcePath);
std::int32_t SI_elemdictFindElemByData(SI_ElemDict* dict, std::int32_t chapter, const void* data);
std::int32_t SI_elemdictFindElemByCB(SI_ElemDict* dict, std::int32_t chapter, SI_ElemCallback cb, void* user);
std::int32_t SI_elemdictFindElemByAuxData(SI_ElemDict* dict, std::int32_t chapter, std::int32_t aux);
std::int32_t SI_elemdictFindElemByDelData(SI_ElemDict* dict, std::int32_t chapter, const void* data);
std::int32_t SI_elemdictFindElemByDelAuxData(SI_ElemDict* dict, std::int32_t chapter, std::int32_t aux);
std::int32_t SI_elemdictFindElemByPrjName(SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* excluded,
                                          const char* prefix, const char* name, int ignored, std::int32_t root,
                                          std::int16_t newOnly);
std::int32_t SI_elemdictFindElemByNameOnly(SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* excluded,
                                           const char* name, std::int32_t root, std::int16_t newOnly);
std::int32_t SI_elemdictFindElemByFullName(SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* excluded,
                                           const char* fullName, std::int16_t newOnly);
std::int32_t SI_elemdictCheckDuplElemName(SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* elem);

// Names and file-name records.
int SI_elemdictChangeName(SI_ElemDict* dict, std::int32_t chapter, SI_Elem* elem, const char* prefix,
                          const char* name);
void SI_elemdictChangeDscName(SI_ElemDict* dict, int ignored, const char* newPrefix, std::int16_t onlyUnprefixed,
                              std::int16_t matchOld, const char* oldPrefix);
void SI_elemdictPropagatePrfxAndShare(SI_ElemDict* dict, std::int32_t chapter, std::int32_t root,
                                      const char* prefix, std::int16_t share);
// A new unique name; the text stays valid until the next call.
const char* SI_elemdictGetNewNameId(SI_ElemDict* dict, std::int32_t chapter, const char* base, std::int32_t* number,
                                    std::int16_t prefixMode);
const char* SI_elemdictGetNewName(SI_ElemDict* dict, std::int32_t chapter, const char* base);
const char* SI_elemdictGetNewPrefix(SI_ElemDict* dict, std::int32_t chapter, const char* base);
SI_DbListNode* SI_dbScnGetListNode(const char* fileName, const char* sourcePath, std::int16_t cutSuffix);
char* SI_dbListNodeCopyInfo(const SI_DbListNode* src, SI_DbListNode* dst);
int SI_compareElemName(const char* a, const char* b);

// Deletion, hierarchy, sorting.
int SI_elemdictSetDeleteElem(SI_ElemDict* dict, std::int32_t chapter, SI_Elem* elem, std::int32_t index,
                             std::int32_t related, std::int16_t relationsOnly, std::int16_t markDeleted);
std::int32_t SI_elemdictDeleteChapterElems(SI_ElemDict* dict, std::int32_t chapter, std::int32_t root);
std::int32_t SI_elemdictUpdateHierInfo(SI_ElemDict* dict, std::int32_t chapter, int group, std::int32_t relid);
void SI_elemdictSortAnimElements(SI_ElemList* list);
void SI_elemlistSortChapterElements(SI_ElemList* list, std::int32_t chapter, int key, std::int16_t ascending,
                                    std::int16_t keepGroups);
// Dumps on standard error.
void SI_elemdictDump(const SI_ElemDict* dict);
void SI_elemlistDump(const SI_ElemList* list);
void si_relGroupDump(const SI_RelTable* side, int group);

// Marks the dictionary changed: both update lists dirty, modified set.
void si_elemdictTouch(SI_ElemDict* dict);

// Forgets a database as the origin of the live elements that came from it
// (same path text): they lose their origin and count as created (new flag
// 2), to be saved again. The number of elements changed.
std::int32_t si_elemdictResetOriginDB(SI_ElemDict* dict, const char* dbPath);
