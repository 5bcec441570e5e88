// The public calls of the Softimage database the importer uses: setting the
// kit up (the relation resources), opening databases, loading a scene into a
// DK_Scene, and the version and lock queries on scene descriptions.
#pragma once

#include <cstdint>
#include <span>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/dk_scene.h"

// 1 when Relations.rsrc was read from resourceDir (and only there); 0 with
// a message otherwise, the process going on. Every call starts afresh and
// releases what an earlier one set up.
int DK_dbInit(const char* resourceDir, int readDatabaseList);
// Releases everything DK_dbInit and the loads set up.
void DK_dbShutdown();
SI_DbInfo* DK_dbOpen(const char* path);
SI_DbInfo* DK_dbGetDefault();
SI_DbInfo* DK_dbExists(const char* name);
SI_DbInfo* DK_dbGet(const char* name);
// The scene of a description (name with or without ".dsc", which is cut off
// the caller's string), owned by the caller; null when it can't be loaded.
DK_Scene* DK_dbSceneLoad(char* sceneName, SI_DbInfo* db);
// The scene builder shared by the load: mode 1 for a database load.
DK_Scene* si_dbSceneBuild(int mode, SI_DbInfo* db);

// The passes in which a load turns relations into descriptors and record
// fields, in order: the owners' chapter, the group of their side the
// relations are read from, and the relation ids (expressions, 20010, are
// read from groups 0 to 3 after these). The relation file must rule each
// of these ids from that chapter and group.
struct SI_SceneRelationPass {
  std::int32_t SI_ChapterIds::*chapter;
  int group;
  std::span<const std::int32_t> ids;
};
std::span<const SI_SceneRelationPass> si_dbSceneRelationPasses();

char* DK_dbGetLatestSceneVersion(const char* sceneName, SI_DbInfo* db);
int DK_dbSceneGetLastVersNum(const char* sceneName, SI_DbInfo* db);
int DK_dbSceneGetFirstVersNum(const char* sceneName, SI_DbInfo* db);
int DK_dbSceneGetVersCount(const char* sceneName, SI_DbInfo* db);
int DK_dbSceneIsLocked(const char* sceneName, SI_DbInfo* db);
int DK_dbSceneSetLock(const char* sceneName, SI_DbInfo* db);
int DK_dbSceneUnLock(const char* sceneName, SI_DbInfo* db);

// A new database "name" in parent (given with its trailing "/"); null with
// the message of the reason otherwise.
SI_DbInfo* DK_dbCreate(const char* parent, const char* name, int writeList);
// 1 when the database and its files are gone.
int DK_dbDelete(SI_DbInfo* db, int force);
