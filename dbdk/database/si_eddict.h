// Editing the current element dictionary one DK record at a time: each
// record becomes an element of its chapter with its name, display and
// schematic settings and the relation to its owner; function curves become
// ANIMATION elements inside their owner's animation container; relation
// descriptors become relations. Plus the look-ups between related elements.
// Everything works on SI_elemdictCurrent() and the relation dictionary SI_RD.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbdk/database/si_elemdict.h"

struct DK_Model;
struct DK_Kluster;
struct DK_Lattice;
struct DK_Light;
struct DK_Camera;
struct DK_Wave;
struct DK_Material;
struct DK_Texture;
struct DK_Texture3D;
struct DK_Udf;
struct DK_Fcurve;
struct DK_Constraint;
using DK_RelationDesc = DK_Constraint;

// Adding elements. Element-returning forms answer null when nothing was
// added (or it cannot be fetched); index forms answer -1.
int DK_edAddUdf(void* owner, DK_Udf* shader, std::int32_t ownerChapter, std::int32_t shaderChapter);
SI_Elem* DK_edAddModel(DK_Model* model);
std::int32_t DK_edAddShape(DK_Model* model);
std::int32_t DK_edAddCluster(DK_Model* model, DK_Kluster* cluster);
int DK_edAddLattice(DK_Model* model, DK_Lattice* lattice, std::int16_t global);
SI_Elem* DK_edAddLight(DK_Light* light);
SI_Elem* DK_edAddCamera(DK_Camera* camera);
std::int32_t DK_edAddWave(DK_Wave* wave);
SI_Elem* DK_edAddMaterial(DK_Model* model, DK_Material* material);
SI_Elem* DK_edAddTexture2D(DK_Model* model, DK_Material* material, DK_Texture* texture, int ownerIsModel);
SI_Elem* DK_edAddTexture3D(DK_Model* model, DK_Material* material, DK_Texture3D* texture, int ownerIsModel);

// The element name of a light: a spot light's name cut before its last
// underscore when the text from there starts with "_int".
char* si_edLightElemName(const DK_Light* light);

// Function curves: 0 for a null curve or a missing owner.
int DK_edFcvInsert(DK_Fcurve* fcurve, SI_Elem* owner, std::int32_t chapter, std::int32_t ownerIndex,
                   std::int32_t subIndex);
int DK_edFcvAdd(DK_Fcurve* fcurve, SI_Elem* owner, std::int32_t chapter, std::int32_t ownerIndex);
// An activation curve: an element of its owner's container like any curve,
// but with no relation of its own. It hangs on the relation it activates
// (the caller sets that relation's activation index), so the animation file
// writes it once, as that relation's activation, and a load does not take
// it for a curve of its type.
int si_edActFcvAdd(DK_Fcurve* fcurve, SI_Elem* owner, std::int32_t chapter, std::int32_t ownerIndex);
// While set, DK_edFcvInsert leaves the ANIMATION order to the caller, who
// sorts once at the end (a whole scene: one sort instead of one per curve).
void si_edDeferAnimSort(std::int16_t defer);

// Relations from descriptors. notExpressions 1: all but 20010; 0: only 20010.
int DK_edSetRelations(DK_RelationDesc* first, std::int32_t chapter, void* owner, std::int16_t notExpressions);
// -1 when the owner (or, but for 20010, the target) is missing. A target
// named but missing is noted among the lost references.
int DK_edSetRelation(void* owner, const char* targetPrefix, const char* targetName, std::int32_t chapter,
                     std::int32_t targetChapter, std::int32_t id, void* data, std::int16_t active);

// The references a conversion into the dictionary could not make, their
// targets not being there, one text each ("alpha: relation 111 to
// shop-beta"), in the order met. Emptied by si_edForgetLostReferences
// (DK_scn2DB does so first); DK_dbSceneSave names each one.
const std::vector<std::string>& si_edLostReferences();
void si_edForgetLostReferences();
// Notes a reference of the owner's element (chapter, index) that names a
// missing target.
void si_edNoteLostReference(std::int32_t chapter, std::int32_t owner, std::int32_t id, const char* targetPrefix,
                            const char* targetName);

// Look-ups.
std::int32_t SI_edGetCamFromCamInt(std::int32_t index);
std::int32_t SI_edGetLigFromLigInt(std::int32_t index);
DK_Kluster* SI_edGetClusterFromModel(SI_Elem* modelElement, std::int32_t clusterIndex);
SI_Elem* SI_edGetElemFromCluster(DK_Kluster* cluster, std::int32_t* index);
SI_Elem* SI_edGetElemFromShape(DK_Model* model, std::int32_t* index);
DK_Fcurve* SI_edFindFcv(SI_Elem* owner, int group, std::int32_t relationId);
SI_RelEntry* SI_edExprRelGetFromFcvID(SI_ElemDict* dict, SI_Elem* owner, std::int32_t fcurveId);
