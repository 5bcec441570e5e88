// What the save road calls of the scene conversion, the description file
// and the expressions file, which are built elsewhere.
#pragma once

#include <cstdint>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_scene.h"

// Fills the current element dictionary from the scene.
int DK_scn2DB(DK_Scene* scene);
// SCENES made current; the scene element's save name settled unless force.
// 0 when the user cancelled.
int SI_dbCheckWriteDescriptionFile(SI_DbInfo* db, SI_ElemDict* dict, SI_RelDict* rd, SI_Elem* scene, int force,
                                   std::int16_t* ask);
// The scene's ".dsc" under the scene element's name. 1 written, 0 not.
int SI_dbWriteDescriptionFile(SI_DbInfo* db, SI_ElemDict* dict, SI_RelDict* rd, SI_Elem* scene, int ignored,
                              std::int16_t onlyChanged);
// The expressions file of the EXPRESSIONS chapter. 1 written, 0 not.
std::int16_t SI_elemdictWriteExpressions(const char* path, SI_ElemDict* dict);
