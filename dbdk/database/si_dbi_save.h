// The database calls of the save side: saving a scene, versioned scene
// names, deleting a scene with the element files no other scene uses.
#pragma once

#include <cstdint>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_scene.h"

// Saves the scene into the database: its elements as new versions, then
// its description. 1 when every element, every ".ani" and the description
// were written; 0 otherwise (null arguments, refused or failed). The ".dsc"
// is written only once every element file is in place.
int DK_dbSceneSave(DK_Scene* scene, SI_DbInfo* db, int overwrite);
// The part of the save after the scene is in the dictionary: description
// check, scene prefix, setup element, elements, description.
int si_dbSceneSaveDictionary(SI_ElemDict* dict, SI_DbInfo* db, SI_Elem* scene, int overwrite);

// A new full name (malloc): the name without its suffix, major version
// replaced. pfx-ball.2-3.dsc and 5 give pfx-ball.5-3.
char* DK_dbSceneGetVersName(const char* sceneName, int version);

// Deletes the scene's description and the element files that no other
// scene of the database names. 1 when done.
int DK_dbSceneDelete(const char* sceneName, SI_DbInfo* db, int flag);

// Scene moves and deletions between databases. Only the delete mode
// (target null, deleteMode 1) is carried out: 22 done; 20 a scene not
// found; 21 refused (no write access, a read-only scene); 0 for a move.
enum { SI_MSCENE_NOT_FOUND = 20, SI_MSCENE_REFUSED = 21, SI_MSCENE_DELETED = 22, SI_MSCENE_MOVED = 23 };
int SI_dbMSceneFilesMoveDel(SI_DbInfo* source, SI_DbInfo* target, SI_ElemDict* scratch, int, SI_ElemList* scenes,
                            int, const char* const* names, int nbNames, int deleteMode, int, int flag);

// The save options the exporter sets before a scene save, each leaving the
// other as it is: keep every old version; leave materials and textures out.
void DK_dbNoOldVersionsFlag(int flag);
void DK_dbNoMatTxtFlag(int flag);
