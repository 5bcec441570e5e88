// Building a DK_Scene from a loaded element dictionary: the scene's lists
// and each record's settings from its element, cluster entries bound to
// their cluster records, and relations turned into relation descriptors,
// fittings, wave links and dynamics records.
#pragma once

#include <cstdint>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_scene.h"

void DKSceneBuildFromElemDict(SI_ElemDict* dict, const SI_RelDict* rd, const SI_ChapterIds* cid, int flag,
                              DK_Scene* scene);
void SI_edUpdateClusterPointers(SI_ElemDict* dict);
void DKscnRelFromElemDict(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t chapter, int group,
                          std::int32_t relid);
// Fills a descriptor from a relation and its related element; takes over
// data (kept for the ids that keep it, released otherwise).
void dk_relDescFill(DK_RelationDesc* desc, const SI_RelEntry* rel, const SI_Elem* related, void* data);
// The curve driving a relation (the ANIMATION element its actfcv names in
// the current dictionary), or null.
DK_Fcurve* SI_edGetFcvFromRelation(const SI_RelEntry* rel);
