// Saving the elements of a dictionary into a database: each chapter's
// elements as new versions of their files (models first), then one ".ani"
// file per animation element. The scene's description is written by the
// caller afterwards, and only when this answered 1.
#pragma once

#include <cstdint>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_hieranim.h"

// 1 when every element file and every ".ani" was written; 0 when a write
// failed (a request naming the file and the cause is issued, later
// chapters are not written) or the user cancelled. selectedOnly 0 saves by dirty
// flag, else by selection; saveAll saves every element with data; chapter
// -1 every chapter, else that one (the animation pass always runs). askShare
// is the ask-again flag of shared files.
std::int16_t SI_elemdictSaveElements(SI_ElemDict* dict, SI_DbInfo* db, std::int16_t selectedOnly,
                                     std::int16_t saveAll, std::int32_t chapter, std::int16_t* askShare);

// Appends, depth first in relation order, one row per hierarchy child of
// element (MODELS elements holding relation 110 towards it) with its
// parent's row; full names when fullNames, else plain names. The element
// must already have a row. The walk keeps its own stack (any depth).
void SI_elemdictCreateHierAnim(SI_ElemDict* dict, SI_Elem* element, SI_Hieranim* record, int fullNames);

// 1 when a sub-directory prefix stays inside its chapter directory: empty,
// or relative without "." or ".." components.
int si_elemdictSafeSubDir(const char* subDir);
