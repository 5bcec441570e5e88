// Versions of an element's files in the database's current chapter: the
// latest, a substitute of another precision, the next version with old
// ones pruned, the latest scene, and the file of an element.
#pragma once

#include <cstdint>
#include <string>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"

char* SI_dbfileFindLatestVersion(SI_DbInfo* db, const char* fileName);
int SI_dbfileFindElemLatestVersion(SI_DbInfo* db, SI_DbListNode* node, int update, int* lowest, int* count);
int si_dbfileFindSubstitutionFile(SI_DbInfo* db, const SI_Elem* elem);
int SI_dbfilenameChangePrecision(SI_Elem* elem, int down);
int si_dbfileCheckExistence(SI_DbInfo* db, const char* baseName, const char* minor, const SI_ElemList* list,
                            int prune);
int si_dbfileCheckExistence2(SI_DbInfo* db, const char* baseName, const char* minor, SI_ElemList* list, int prune,
                             SI_ElemList* listed);
char* SI_dbGetLatestScene(SI_DbInfo* db);
// SI_dBWorkFname gets the path without suffix, SI_dBWorkFnameExt with it.
int SI_dbFileFindInChapter(SI_DbInfo* db, SI_ElemDict* dict, SI_ElemList* list, std::int32_t chapter, SI_Elem* elem,
                           std::string* subDir, int noFallback);
