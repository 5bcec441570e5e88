// Reading a scene's element files: the reader of each chapter (the element
// file becomes the element's data), and the walk that reads every element a
// description named, chapter by chapter, binds sub-model entries to the
// nodes of their root's tree and splits hierarchy animations into one
// ANIMATION entry per function curve.
#pragma once

#include <cstdint>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_depsort.h"
#include "dbdk/database/si_dsc_entries.h"
#include "dbdk/database/si_expr_file.h"
#include "dbdk/database/si_hieranim.h"
#include "dbdk/dk_camera.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"
#include "dbdk/dk_udf.h"
#include "dbdk/dk_wave.h"

// Per-chapter readers. "name" is the work name (base or with the suffix, as
// each chapter wants it). Piped mode reads SI_pipe instead of the file.
DK_Model* SI_elemdictReadModel(const char* name, SI_ElemDict* dict, std::int32_t chapter);
DK_Camera* SI_elemdictReadCamera(const char* name, SI_Elem* elem, int ignored);
DK_Light* SI_elemdictReadLight(const char* name, SI_Elem* elem);
DK_Material* SI_elemdictReadMaterial(const char* name, SI_Elem* elem, int ignored1, int ignored2);
DK_Texture* SI_elemdictReadTexture2D(const char* name, SI_Elem* elem, int ignored);
DK_Texture3D* SI_elemdictReadTexture3D(const char* name, SI_Elem* elem, int ignored1, int ignored2);
DK_Udf* SI_elemdictReadShader(const char* name, const char* elemName, std::int32_t chapter);
DK_Wave* SI_elemdictReadWave(const char* name, int ignored1, int ignored2);
std::int16_t SI_elemdictReadShape(const char* name, DK_Model* model, int ignored1, int ignored2);
std::int16_t SI_elemdictReadClusters(const char* name, DK_Model* model, int ignored1, int ignored2);
std::int16_t SI_elemdictReadLattice(const char* name, std::int16_t treeFlag, DK_Model* model, int ignored);
void SI_elemdictReadSetup(const char* name, int ignored1, int ignored2, int ignored3);
void SI_elemdictReadChannelSetup(const char* name);
void SI_elemdictReadParticleSetup(const char* name);
// Reports an element whose file gave no data ("ERROR - DKIT: Couldn't read
// file ..." with SI_dBWorkFnameExt on standard error).
void SI_elemdictReplaceMissingElement(SI_DbInfo* db, SI_ElemDict* dict, std::int32_t chapter, SI_Elem* elem,
                                      std::int32_t flag);

// Reading by chapter.
void SI_elemdictReadElements(SI_ElemDict* dict, SI_DbInfo* db);
void si_elemdictReadChapter(SI_ElemDict* dict, std::int32_t chapter, SI_DbInfo* db);
std::int32_t si_elemlistCountToRead(const SI_ElemList* list);
int si_elemdictReadElement(SI_DbInfo* db, SI_ElemDict* dict, std::int32_t chapter, SI_Elem* elem,
                           std::int32_t index);
SI_Hieranim* si_elemdictReadHierAnimFile(SI_ElemDict* dict, const char* name, int ignored);
DK_Model* si_modelFindNodeByName(SI_ElemDict* dict, DK_Model* node, const char* name);
void si_elemdictBindModelNodes(SI_ElemDict* dict, SI_ElemList* list, SI_Elem* root, SI_Elem* elem,
                               std::int32_t index, DK_Model* rootModel, int rootFlag);

// Hierarchy animations into curve entries, and their relations.
void SI_elemdictExpandAnimations(SI_ElemDict* dict);
void si_elemdictExpandHierAnim(SI_ElemDict* dict, SI_Elem* elem, std::int32_t index);
std::int32_t SI_elemdictGetElemFromHierAnim(SI_ElemDict* dict, const SI_Hieranim* anim, std::int32_t row,
                                            SI_Elem* modelElem, std::int32_t root);
std::int32_t SI_elemdictSetAnimationRelations(SI_ElemDict* dict, const SI_RelDict* rd, int flag);
std::int32_t SI_elemdictSetAnimRelation(SI_ElemDict* dict, const SI_RelDict* rd, SI_Elem* elem, std::int32_t index,
                                        SI_Elem* other, int flag, int allItems, int firstRowOnly);
