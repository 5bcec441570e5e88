// Finishing a loaded scene: function curves into the slots of the records
// that own them, and the materials and textures read from their own files
// reconciled with the copies the model files hold. Then what the dictionary
// still holds and the scene does not is released.
#pragma once

#include <cstdint>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"

void DKSceneAnimFromElemDict(SI_ElemDict* dict, const SI_ChapterIds* cid, DK_Scene* scene);
void DKscnMatTxtTransfer(SI_ElemDict* dict, int phase);
void dk_scnMaterialTransfer(SI_Elem* elem, DK_Material* record, int phase);
void dk_scnTexture2DTransfer(SI_Elem* elem, DK_Texture* record, int phase);
void dk_scnTexture3DTransfer(SI_Elem* elem, DK_Texture3D* record, int phase);
// Releases the element data a load read that the scene does not own (the
// element records of materials and textures, shaders, lights and waves
// left out of the scene's lists, curves attached nowhere, hierarchy
// animations, expressions). The dictionary's data pointers are cleared.
void DKscnElemDataRelease(SI_ElemDict* dict, DK_Scene* scene);
