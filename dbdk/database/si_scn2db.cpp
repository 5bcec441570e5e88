// Converting a DK scene into the current element dictionary.
#include "dbdk/database/si_scn2db.h"

#include <vector>

#include "dbdk/database/si_eddict.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_fcvtypes.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_depsort.h"
#include "dbdk/database/si_saveopts.h"
#include "dbdk/dk_camera.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"
#include "dbdk/dk_udf.h"
#include "dbdk/dk_wave.h"

namespace {

// Walks a DK scene and enters its parts into the current element dictionary, with the relations
// and curves that tie them together. DK_scn2DB works in phases: models and their parts, then
// lights, waves and the camera, then relations that name models, and last the expression pass,
// because a name can be resolved just when its target is already an element. Elements are found
// again by the address of their scene object, so the scene must not move during a conversion.
// dk_fcv2DB files curves by their type, and animOnly cuts the work down to models, their shapes,
// clusters and lattices, and their relations and curves.
std::int16_t animOnly = 0;

SI_ElemDict* cur() { return SI_elemdictCurrent(); }

// A null pointer gives -1 at once, so it can't match an element that has no data.
std::int32_t byData(std::int32_t chapter, const void* data) {
  return data ? SI_elemdictFindElemByData(cur(), chapter, data) : -1;
}

SI_Elem* elemAt(std::int32_t chapter, std::int32_t index) { return SI_elemdictGetElem(cur(), chapter, index); }

// The interest of a camera or spot light pair for an element that is not
// its hierarchy's root.
std::int32_t interestOf(std::int32_t chapter, std::int32_t index) {
  SI_Elem* e = elemAt(chapter, index);
  // The index comes back unchanged for a root, for an element without relations and, below, when
  // no pair relation is found.
  if (!e || e->root == index || !e->out.groups) return index;
  const std::int32_t relid = chapter == SI_cid.CAMERAS ? 1110 : 2110;
  // The pair is tied by an outgoing relation in group 1 that stays in the same chapter, so the
  // chapter is compared as well as the id.
  const SI_RelGroup& g = e->out.groups[1];
  for (std::int32_t k = 0; k < g.count; ++k)
    if (g.entries[k].relid == relid && g.entries[k].chp == chapter) return g.entries[k].elem;
  return index;
}

// Adds an activation curve to the element and hangs it on the n-th relation
// relid from the element to ANIMATION.
void activate(DK_Fcurve* act, short active, std::int32_t chapter, std::int32_t index, std::int32_t relid,
              std::int32_t n) {
  if (!act) return;
  // The activation curve must become an ANIMATION element before byData can find its index.
  si_edActFcvAdd(act, elemAt(chapter, index), chapter, index);
  const std::int32_t f = byData(SI_cid.ANIMATION, act);
  SI_RelEntry* r = SI_elemdictGetRelation(cur(), &SI_RD, elemAt(chapter, index), relid, SI_cid.ANIMATION, n);
  // The curve being activated must already hang on the element as its n-th relid relation. If not,
  // the activation stays in the dictionary but is tied to nothing.
  if (r && f >= 0) {
    r->actfcv = f;
    r->activ = active;
  }
}

void addUdf(void* owner, DK_Udf* shader, std::int32_t ownerChapter, std::int32_t shaderChapter) {
  // A shader without a name is absent.
  if (shader && shader->name && *shader->name) DK_edAddUdf(owner, shader, ownerChapter, shaderChapter);
}

void modelParts(DK_Model* model) {
  // The model goes in first, since the shapes, clusters, lattices and materials below are added
  // with it as their owner.
  DK_edAddModel(model);
  if (model->nbShapes >= 1 && model->shapes) {
    // The shapes of a model share one SHAPES element, and their curves are told apart by order:
    // activation k goes on the k-th 202 relation, which is why each curve is added just before its
    // activation.
    const std::int32_t s = DK_edAddShape(model);
    for (int k = 0; s >= 0 && model->shapeFcurves && k < model->nbShapes; ++k) {
      DK_edFcvAdd(model->shapeFcurves[k], elemAt(SI_cid.SHAPES, s), SI_cid.SHAPES, s);
      if (model->activeShapeFcurves)
        activate(model->activeShapeFcurves[k].fcurve, model->activeShapeFcurves[k].active, SI_cid.SHAPES, s, 202, k);
    }
  }
  for (DK_Kluster* k = model->clusters; k; k = k->next) {
    const std::int32_t c = DK_edAddCluster(model, k);
    DK_ClusterData* data = k->data;
    if (c < 0 || !data) continue;
    const std::int32_t ch = SI_cid.CLUSTERS;
    DK_edFcvAdd(data->interpolationCurve, elemAt(ch, c), ch, c);
    // The activation hangs on the weight curve's own relation to ANIMATION
    // (701 of MDL_CLUSTER), where the load looks for it; 700 ties the
    // model to the cluster and never reaches ANIMATION.
    int weightRelid = 0, rule = 1, sub = 0;
    // Without an interpolation curve, type 183 is used to look up the relation.
    SI_fcvGetRelInfo(data->interpolationCurve ? data->interpolationCurve->type : 183, &weightRelid, &rule, &sub);
    activate(data->interpolationSlot.fcurve, data->interpolationSlot.active, ch, c, weightRelid, 0);
    for (int i = 0; i < data->nbWeightCurves; ++i) {
      if (data->weightCurves) DK_edFcvAdd(data->weightCurves[i], elemAt(ch, c), ch, c);
      // Slot i belongs to the i-th 702 relation, so the weight curves must be added in array
      // order.
      if (data->weightSlots) activate(data->weightSlots[i].fcurve, data->weightSlots[i].active, ch, c, 702, i);
    }
  }
  // The last argument tells node lattices (0) from tree lattices (1).
  if (model->nodeLattices) DK_lat2DB(model, model->nodeLattices, 0);
  if (model->treeLattices) DK_lat2DB(model, model->treeLattices, 1);
  // What follows is appearance, which an animation-only conversion leaves out.
  if (animOnly) return;
  for (DK_Material* m = model->materials; m; m = m->next) DK_mat2DB(model, m);
  // Textures held directly by the model: no material is passed and the last argument is 1.
  for (DK_Texture* t = model->textures; t; t = t->next) DK_t2d2DB(model, nullptr, t, 1);
  if (model->textures3D) DK_t3d2DB(model, nullptr, model->textures3D, 1);
}

// Visits a model, its first child's tree, then its following siblings,
// in that order, with a stack of its own.
template <typename Visit>
void walkModels(DK_Model* first, Visit visit) {
  // The explicit stack keeps long sibling chains and deep trees off the call stack. first may be
  // null.
  std::vector<DK_Model*> stack{first};
  while (!stack.empty()) {
    DK_Model* m = stack.back();
    stack.pop_back();
    if (!m) continue;
    visit(m);
    // The sibling is pushed before the child so that the child is popped first: for A with child B
    // and sibling C the order is A, B, C.
    if (m->sibling) stack.push_back(m->sibling);
    if (m->child) stack.push_back(m->child);
  }
}

// The ids don't follow the order of the kinds (7 gives 806, 10 gives 801). A kind without a case
// gives -1, and DK_mdlRel2DB then adds no relation.
std::int32_t constraintRelation(int kind) {
  switch (kind) {
    case 0: return 802;
    case 4: return 803;
    case 6: return 804;
    case 7: return 806;
    case 9: return 807;
    case 10: return 801;
    case 13: return 805;
    default: return -1;
  }
}

void nameRelation(void* owner, const char* prefix, const char* name, std::int32_t chapter, std::int32_t id) {
  // A null or empty name means there is no target, so callers can pass their fields unchecked.
  if (name && *name) DK_edSetRelation(owner, prefix, name, chapter, SI_cid.MODELS, id, nullptr, 1);
}

}  // namespace

// The flag stays set between conversions, so it must be set before DK_scn2DB and put back by
// whoever changed it.
void DK_sceneIsAnimModel(std::int16_t flag) { animOnly = flag; }

// Files each curve under the chapter its type belongs to, whatever kind of object the owner is.
// fcurves and, when given, activations must hold count entries; null curves are skipped.
void dk_fcv2DB(void* owner, DK_Fcurve** fcurves, DK_FcvActivation* activations, int count) {
  if (!owner || !fcurves) return;
  for (int i = 0; i < count; ++i) {
    DK_Fcurve* f = fcurves[i];
    if (!f) continue;
    int relid = 0, rule = 1, sub = 0, group = 0;
    SI_fcvGetRelInfo(f->type, &relid, &rule, &sub);
    const std::int32_t chapter = SI_reldictGetRelChapGrp(&SI_RD, relid, &group);
    if (chapter < 0 || chapter >= cur()->nbLists) continue;
    std::int32_t index = 0;
    if (chapter == SI_cid.SCENES) {
      // Scene curves go on element 0 of SCENES, without a search by data.
      if (SI_Elem* s = elemAt(chapter, 0)) s->workId = 0;
    } else {
      index = byData(chapter, owner);
      // A curve whose chapter has no element for this owner is skipped. This lets a caller pass a
      // mixed array with different owners in turn.
      if (index < 0) continue;
    }
    // For a camera or light that is not a hierarchy root, the curve goes on the interest it is
    // paired with.
    if (chapter == SI_cid.CAMERAS || chapter == SI_cid.LIGHTS) index = interestOf(chapter, index);
    DK_edFcvAdd(f, elemAt(chapter, index), chapter, index);
    // sub counts from 1 and relations from 0: sub 3 means n = 2, while 0 stays 0.
    if (activations && activations[i].fcurve)
      activate(activations[i].fcurve, activations[i].active, chapter, index, relid, sub > 0 ? sub - 1 : sub);
  }
}

// The siblings of model are entered along with its own tree.
void DK_model2DB(DK_Model* model) { walkModels(model, modelParts); }

void DK_mat2DB(DK_Model* model, DK_Material* material) {
  if (!material) return;
  // A material shared by several models is entered with its parts once.
  if (!DK_edAddMaterial(model, material)) return;
  if (material->constraints) DK_edSetRelations(material->constraints, SI_cid.MATERIALS, material, 1);
  dk_fcv2DB(material, material->fcurves, material->activeFcurves, DK_MATERIAL_FCURVES);
  // The textures come after their material, which must already be an element to own them; the 0
  // says the owner is not a model.
  for (DK_Texture* t = material->textures; t; t = t->next) DK_t2d2DB(nullptr, material, t, 0);
  if (material->textures3D) DK_t3d2DB(nullptr, material, material->textures3D, 0);
  addUdf(material, material->mat_shader, SI_cid.MATERIALS, SI_cid.MATERIAL_SHADERS);
  addUdf(material, material->vol_shader, SI_cid.MATERIALS, SI_cid.VOLUME_SHADERS);
  addUdf(material, material->shdw_shader, SI_cid.MATERIALS, SI_cid.SHADOW_SHADERS);
}

void DK_t2d2DB(DK_Model* model, DK_Material* material, DK_Texture* texture, int ownerIsModel) {
  // A zero answer stops here, so constraints, curves and shader are not entered, just as for
  // materials.
  if (!texture || !DK_edAddTexture2D(model, material, texture, ownerIsModel)) return;
  if (texture->constraints) DK_edSetRelations(texture->constraints, SI_cid.TEXTURES2D, texture, 1);
  dk_fcv2DB(texture, texture->fcurves, texture->activeFcurves, DK_TEXTURE_FCURVES);
  addUdf(texture, texture->txt2d_shader, SI_cid.TEXTURES2D, SI_cid.TEXTURE2D_SHADERS);
}

void DK_t3d2DB(DK_Model* model, DK_Material* material, DK_Texture3D* texture, int ownerIsModel) {
  // Takes a single texture, where the 2D callers walk a list.
  if (!texture || !DK_edAddTexture3D(model, material, texture, ownerIsModel)) return;
  if (texture->constraints) DK_edSetRelations(texture->constraints, SI_cid.TEXTURES3D, texture, 1);
  dk_fcv2DB(texture, texture->fcurves, texture->activeFcurves, DK_TEXTURE3D_FCURVES);
  addUdf(texture, texture->txt3d_shader, SI_cid.TEXTURES3D, SI_cid.TEXTURE3D_SHADERS);
}

int DK_lat2DB(DK_Model* model, DK_Lattice* lattice, int global) {
  return DK_edAddLattice(model, lattice, static_cast<std::int16_t>(global));
}

void DK_lig2DB(DK_Light* light) {
  if (!light) return;
  DK_edAddLight(light);
  // The hierarchy is refreshed over relation 2110, the one interestOf follows for lights, so this
  // has to happen before dk_ligRel2DB files their curves.
  SI_elemdictUpdateHierInfo(cur(), SI_cid.LIGHTS, 1, 2110);
}

void DK_cam2DB(DK_Camera* camera) {
  if (!camera) return;
  DK_edAddCamera(camera);
  // Relation 1110 plays the same part for cameras and must be refreshed before dk_camRel2DB.
  SI_elemdictUpdateHierInfo(cur(), SI_cid.CAMERAS, 1, 1110);
}

void dk_ligRel2DB(DK_Light* light) {
  if (!light) return;
  const std::int32_t ch = SI_cid.LIGHTS;
  // A constraint list takes the place of the four named fields; these are read just when there is
  // no list. The targets are models, so the models must be in the dictionary first.
  if (light->constraints) {
    DK_edSetRelations(light->constraints, ch, light, 1);
  } else {
    nameRelation(light, light->prefix, light->positionConstraintName, ch, 2111);
    nameRelation(light, light->prefix, light->interestConstraintName, ch, 2116);
    nameRelation(light, light->prefix, light->positionPathModel, ch, 2112);
    nameRelation(light, light->prefix, light->interestPathModel, ch, 2114);
  }
  dk_fcv2DB(light, light->fcv, light->active_fcv, DK_LIGHT_CURVES);
  addUdf(light, light->shader, ch, SI_cid.LIGHT_SHADERS);
}

void dk_camRel2DB(DK_Camera* camera) {
  if (!camera) return;
  const std::int32_t ch = SI_cid.CAMERAS;
  // Same choice as for lights, but a camera passes no prefix with its names.
  if (camera->constraints) {
    DK_edSetRelations(camera->constraints, ch, camera, 1);
  } else {
    nameRelation(camera, nullptr, camera->positionConstraintName, ch, 1111);
    nameRelation(camera, nullptr, camera->interestConstraintName, ch, 1116);
    nameRelation(camera, nullptr, camera->positionPathModel, ch, 1112);
    nameRelation(camera, nullptr, camera->interestPathModel, ch, 1114);
  }
  dk_fcv2DB(camera, camera->fcv, camera->active_fcv, DK_CAMERA_CURVES);
}

void DK_wav2DB(DK_Wave* wave) {
  if (!wave) return;
  const std::int32_t w = DK_edAddWave(wave);
  const std::int32_t mc = SI_cid.MODELS, wc = SI_cid.WAVES;
  if (w >= 0 && wave->models && wave->models->modelName) {
    // The model is searched by name alone, so waves must be entered after the models.
    const std::int32_t m = SI_elemdictFindElemByNameOnly(cur(), mc, nullptr, wave->models->modelName, -1, 0);
    const std::int32_t id = wave->models->flag ? 601 : 600;
    // A name that finds no model is noted as a lost reference; an empty name is not.
    if (m < 0 && *wave->models->modelName) si_edNoteLostReference(wc, w, id, nullptr, wave->models->modelName);
    // The relation can have two rules with different source chapters, so each is looked up and the
    // wave and the model are passed in the order that rule wants. If the lookup leaves sc alone,
    // the model counts as the source.
    for (int rule = 1; m >= 0 && rule <= 2; ++rule) {
      int sc = mc;
      SI_reldictGetRelAttributes(&SI_RD, id, rule, 0, &sc, nullptr, nullptr, nullptr, nullptr, nullptr);
      if (sc == wc)
        SI_elemdictAddRelation(cur(), &SI_RD, w, m, id, rule, -1);
      else
        SI_elemdictAddRelation(cur(), &SI_RD, m, w, id, rule, -1);
    }
  }
  if (wave->constraints)
    DK_edSetRelations(wave->constraints, wc, wave, 1);
  else
    nameRelation(wave, nullptr, wave->pathModelName, wc, 612);
  dk_fcv2DB(wave, wave->fcv, wave->active_fcv, DK_WAVE_CURVES);
}

void DK_mdlRel2DB() {
  const std::int32_t mc = SI_cid.MODELS;
  SI_ElemDict* d = cur();
  if (!d || mc < 0 || mc >= d->nbLists) return;
  // Relations add no MODELS element, so the count holds; slots are fetched
  // again each time (curves add ANIMATION elements, never MODELS ones).
  const std::int32_t n = d->lists[mc].nbElems;
  for (std::int32_t i = 0; i < n; ++i) {
    SI_Elem* e = elemAt(mc, i);
    auto* model = e ? static_cast<DK_Model*>(e->data) : nullptr;
    // Elements without a scene object have nothing to relate.
    if (!model) continue;
    if (model->constraint) {
      DK_edSetRelations(model->constraint, mc, model, 1);
    } else {
      nameRelation(model, nullptr, model->constraintModelName, mc, 111);
      nameRelation(model, nullptr, model->pathModelName, mc, 112);
    }
    // A fitting names its target's prefix when a load gave it one; else
    // the target shares the model's.
    auto prefixOf = [model](const char* target) { return target ? target : model->prefix; };
    // Fittings on the node and on the tree have their own ids: 220 and 221 for splines, 230 and
    // 231 for patches.
    if (DK_SplFitting* f = model->splineFittingNode) nameRelation(model, prefixOf(f->targetPrefix), f->targetModel, mc, 220);
    if (DK_SplFitting* f = model->splineFittingTree) nameRelation(model, prefixOf(f->targetPrefix), f->targetModel, mc, 221);
    if (DK_PtchFitting* f = model->patchFittingNode) nameRelation(model, prefixOf(f->targetPrefix), f->patchName, mc, 230);
    if (DK_PtchFitting* f = model->patchFittingTree) nameRelation(model, prefixOf(f->targetPrefix), f->patchName, mc, 231);
    for (DK_DynaConstrInfo* c = model->dynaConstraints; c; c = c->next) {
      const std::int32_t id = constraintRelation(c->type);
      if (id >= 0) nameRelation(model, c->prefix, c->name, mc, id);
    }
    dk_fcv2DB(model, model->fcurves, model->activeFcurves, DK_MODEL_FCURVES);
    // The model's own curve array is offered again with each lattice as owner. dk_fcv2DB files a
    // curve just where the owner is an element of that curve's chapter, so the others drop out.
    if (model->nodeLattices) dk_fcv2DB(model->nodeLattices, model->fcurves, model->activeFcurves, DK_MODEL_FCURVES);
    if (model->treeLattices) dk_fcv2DB(model->treeLattices, model->fcurves, model->activeFcurves, DK_MODEL_FCURVES);
    // Curves of a fitting are filed with the model as owner, not the fitting.
    for (DK_SplFitting* f : {model->splineFittingNode, model->splineFittingTree})
      if (f) dk_fcv2DB(model, f->fcurves, f->activeFcurves, DK_SPL_FITTING_CURVES);
    for (DK_PtchFitting* f : {model->patchFittingNode, model->patchFittingTree})
      if (f) dk_fcv2DB(model, f->fcurves, f->activeFcurves, DK_PTCH_FITTING_CURVES);
  }
}

void DK_t2dExpr2DB(DK_Texture* first) {
  // Passes constraint lists again that DK_t2d2DB already gave with a last argument of 1, now with
  // 0 and with the scene's elements in place.
  for (DK_Texture* t = first; t; t = t->next)
    if (t->constraints) DK_edSetRelations(t->constraints, SI_cid.TEXTURES2D, t, 0);
}

void DK_t3dExpr2DB(DK_Texture3D* texture) {
  if (texture && texture->constraints) DK_edSetRelations(texture->constraints, SI_cid.TEXTURES3D, texture, 0);
}

void DK_modelExpr2DB(DK_Model* model) {
  // The walk takes in the siblings of model and covers materials and their textures as well as
  // textures on the model itself.
  walkModels(model, [](DK_Model* m) {
    if (m->constraint) DK_edSetRelations(m->constraint, SI_cid.MODELS, m, 0);
    for (DK_Material* mat = m->materials; mat; mat = mat->next) {
      if (mat->constraints) DK_edSetRelations(mat->constraints, SI_cid.MATERIALS, mat, 0);
      DK_t2dExpr2DB(mat->textures);
      DK_t3dExpr2DB(mat->textures3D);
    }
    DK_t2dExpr2DB(m->textures);
    DK_t3dExpr2DB(m->textures3D);
  });
}

void DK_expr2DB(DK_Scene* scene) {
  if (!scene) return;
  for (DK_Model* root = scene->models; root; root = root->nextRoot) DK_modelExpr2DB(root);
  for (DK_Light* l = scene->lights; l; l = l->next)
    if (l->constraints) DK_edSetRelations(l->constraints, SI_cid.LIGHTS, l, 0);
  for (DK_Wave* w = scene->waves; w; w = w->next)
    if (w->constraints) DK_edSetRelations(w->constraints, SI_cid.WAVES, w, 0);
  // The camera is a member of the scene, so its address is the key. DK_cam2DB was given the same
  // address, which is how the element is found again.
  if (scene->camera.constraints) DK_edSetRelations(scene->camera.constraints, SI_cid.CAMERAS, &scene->camera, 0);
}

int DK_scn2DB(DK_Scene* scene) {
  SI_ElemDict* d = cur();
  // Without a scene or a current dictionary nothing is touched and the answer is 0.
  if (!scene || !d) return 0;
  SI_addInDictionary = 1;
  si_edForgetLostReferences();
  // Must be paired with the call with 0 near the end; between the two, curves are added without a
  // sort after each one.
  si_edDeferAnimSort(1);
  for (DK_Model* root = scene->models; root; root = root->nextRoot) DK_model2DB(root);
  // One refresh over relation 110 covers the trees of all the roots.
  SI_elemdictUpdateHierInfo(d, SI_cid.MODELS, 1, 110);
  if (!animOnly) {
    // Adding a light reads no hierarchy: one refresh after all of them
    // (each walks the whole chapter) leaves it as a refresh after each would.
    for (DK_Light* l = scene->lights; l; l = l->next) DK_edAddLight(l);
    if (scene->lights) SI_elemdictUpdateHierInfo(d, SI_cid.LIGHTS, 1, 2110);
    // Waves follow the models because DK_wav2DB looks its model up by name.
    for (DK_Wave* w = scene->waves; w; w = w->next) DK_wav2DB(w);
    DK_cam2DB(&scene->camera);
    // Relations and curves of the lights wait until the lights, waves and camera are entered and
    // their hierarchy is refreshed.
    for (DK_Light* l = scene->lights; l; l = l->next) dk_ligRel2DB(l);
    dk_camRel2DB(&scene->camera);
  }
  // Runs for animation-only conversions too, and needs the models of all roots in place, since a
  // model may name one from another tree.
  DK_mdlRel2DB();
  if (!animOnly) {
    dk_fcv2DB(scene, scene->fadeFcv, scene->fadeActiveFcv, DK_SCENE_FADE_CURVES);
    // The fog curves are scene curves too: saved with the others.
    dk_fcv2DB(scene, scene->fogFcv, scene->fogActiveFcv, DK_SCENE_FOG_CURVES);
    DK_expr2DB(scene);
    for (int i = 0; scene->outputShaders && i < scene->nbOutputShaders; ++i)
      addUdf(scene, &scene->outputShaders[i], SI_cid.SCENES, SI_cid.OUTPUT_SHADERS);
    // The lens shaders go in under CAMERA_SHADERS but, like the output shaders, belong to the
    // scene.
    for (int i = 0; scene->lensShaders && i < scene->nbLensShaders; ++i)
      addUdf(scene, &scene->lensShaders[i], SI_cid.SCENES, SI_cid.CAMERA_SHADERS);
    addUdf(scene, scene->atmosphereShader, SI_cid.SCENES, SI_cid.VOLUME_SHADERS);
  }
  SI_addInDictionary = 1;
  si_edDeferAnimSort(0);
  // Sorting waits until the last element and relation are in, because the steps above work with
  // element indexes. The ANIMATION sort that follows makes up for those put off since the start.
  SI_elemdictSortHierElements(d, SI_cid.MODELS);
  SI_elemdictSortAnimElements(&d->lists[SI_cid.ANIMATION]);
  return 1;
}
