// A DK scene into the current element dictionary: every model, shape set,
// cluster, lattice list, material, texture, light, camera, wave, shader and
// function curve becomes an element, every link a relation. Elements point
// at the scene's records (nothing is copied): the scene outlives the save.
// The SCENES chapter must already hold the scene's element at index 0.
#pragma once

#include <cstdint>

struct DK_Scene;
struct DK_Model;
struct DK_Material;
struct DK_Texture;
struct DK_Texture3D;
struct DK_Lattice;
struct DK_Camera;
struct DK_Light;
struct DK_Wave;
struct DK_Fcurve;
struct DK_ActFcurve;
using DK_FcvActivation = DK_ActFcurve;

int DK_scn2DB(DK_Scene* scene);
// Animation only: no lights, waves, camera, scene curves, expressions,
// scene shaders, materials or textures.
void DK_sceneIsAnimModel(std::int16_t flag);

// A model, its first child's tree, then its following siblings (no
// recursion: trees may be as deep as memory allows).
void DK_model2DB(DK_Model* model);
void DK_mat2DB(DK_Model* model, DK_Material* material);
void DK_t2d2DB(DK_Model* model, DK_Material* material, DK_Texture* texture, int ownerIsModel);
void DK_t3d2DB(DK_Model* model, DK_Material* material, DK_Texture3D* texture, int ownerIsModel);
int DK_lat2DB(DK_Model* model, DK_Lattice* lattice, int global);
void DK_cam2DB(DK_Camera* camera);
void DK_lig2DB(DK_Light* light);
void DK_wav2DB(DK_Wave* wave);
void DK_mdlRel2DB();

// The expression relations (20010), once every element they may name exists.
void DK_expr2DB(DK_Scene* scene);
void DK_modelExpr2DB(DK_Model* model);
void DK_t2dExpr2DB(DK_Texture* first);
void DK_t3dExpr2DB(DK_Texture3D* texture);

// Curves of an owner's fixed slots, each to the element of its relation's
// chapter that holds owner; activations may be null.
void dk_fcv2DB(void* owner, DK_Fcurve** fcurves, DK_FcvActivation* activations, int count);
void dk_camRel2DB(DK_Camera* camera);
void dk_ligRel2DB(DK_Light* light);
