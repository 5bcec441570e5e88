// Entering DK records into the current element dictionary. Element slots
// live in an array that grows, so an SI_Elem pointer is fetched again after
// every addition; indices are what is carried across.
#include "dbdk/database/si_eddict.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_fcvtypes.h"
#include "dbdk/database/si_reldata.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_depsort.h"
#include "dbdk/database/si_saveopts.h"
#include "dbdk/dk_camera.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"
#include "dbdk/dk_udf.h"
#include "dbdk/dk_wave.h"

namespace {

// Builds a name node from its own copies of prefix and name, so the caller keeps its strings. A
// null part stays null. The full name is formatted last because it is made from the node's other
// fields. Null when no node can be allocated.
SI_DbListNode* newNode(const char* prefix, const char* name) {
  SI_DbListNode* n = SI_dbListNodeAllocate();
  if (!n) return nullptr;
  n->prefix = prefix ? dk_strdup(prefix) : nullptr;
  n->name = name ? dk_strdup(name) : nullptr;
  n->fullName = SI_dbFormatFullName(n);
  return n;
}

// A new element of chapter holding data; its index or -1.
std::int32_t addElem(std::int32_t chapter, const char* prefix, const char* name, void* data) {
  SI_ElemDict* d = SI_elemdictCurrent();
  // A chapter number outside 0 to nbLists - 1 is refused before any node is made, so nothing needs
  // freeing on this path.
  if (!d || chapter < 0 || chapter >= d->nbLists) return -1;
  SI_DbListNode* n = newNode(prefix, name);
  if (!n) return -1;
  const std::int32_t i = SI_elemdictAddElem(d, chapter, n, data, 0, nullptr, 0);
  // The node passes to the dictionary only when the element is added; after a refusal it is still
  // ours to free.
  if (i < 0) SI_dbListNodeFree(n);
  return i;
}

SI_Elem* elemAt(std::int32_t chapter, std::int32_t index) {
  return SI_elemdictGetElem(SI_elemdictCurrent(), chapter, index);
}

// Elements are matched by the address of their record, not by name. A spot light or a camera has
// two elements holding the same record, so a search by data alone does not tell which of the pair
// is meant; pairRoot settles that.
std::int32_t byData(std::int32_t chapter, const void* data) {
  return SI_elemdictFindElemByData(SI_elemdictCurrent(), chapter, data);
}

int relate(std::int32_t srcChap, std::int32_t dstChap, std::int32_t src, std::int32_t dst, std::int32_t relid,
           int rule, void* data = nullptr, std::int16_t active = 1) {
  // Callers pass look-up results straight in, so a missing element arrives here as -1. The
  // relation is then skipped and 0 returned, while elements already added stay in the dictionary.
  if (src < 0 || dst < 0) return 0;
  return SI_elemdictAddUnCompleteRelation(SI_elemdictCurrent(), &SI_RD, srcChap, dstChap, src, dst, relid, rule, -1,
                                          data, active);
}

// Accepts null so that callers can pass the result of elemAt unchecked; setSchem does the same.
void setDisplay(SI_Elem* e, int wire, int flag, int mode) {
  if (!e) return;
  e->wireColour = wire;
  e->displayFlag = flag;
  e->displayMode = mode;
}

void setSchem(SI_Elem* e, float x, float y, short user) {
  if (!e) return;
  e->schemX = x;
  e->schemY = y;
  e->userFlags = user;
}

// The first entry of relid toward chapter in one group of a side, or null.
SI_RelEntry* entryIn(SI_RelTable& side, int group, std::int32_t relid, std::int32_t chapter) {
  // The result points into the group's own entry array, so a change made through it changes the
  // relation itself. A negative chapter matches entries toward any chapter.
  if (!side.groups || group < 0 || group >= side.nbGroups) return nullptr;
  SI_RelGroup& g = side.groups[group];
  for (std::int32_t i = 0; i < g.count; ++i)
    if (g.entries[i].relid == relid && (chapter < 0 || g.entries[i].chp == chapter)) return &g.entries[i];
  return nullptr;
}

// The interest of a camera or light pair: the element at index when it is a
// root, else the one it points to by relid in source group 1.
std::int32_t pairRoot(std::int32_t chapter, std::int32_t index) {
  SI_Elem* e = elemAt(chapter, index);
  if (!e || e->root == index) return index;
  // Callers pass CAMERAS or LIGHTS, so anything but CAMERAS is taken as a light. Example:
  // DK_edAddCamera relates camera 4 to interest 5 by 1110; asked about 4, when 4 is not its own
  // root, this finds that entry and answers 5. Without such an entry the index comes back
  // unchanged.
  const std::int32_t relid = chapter == SI_cid.CAMERAS ? 1110 : 2110;
  SI_RelEntry* r = entryIn(e->out, 1, relid, chapter);
  return r ? r->elem : index;
}

// The source element of relid (destination group 1) pointing at index.
std::int32_t pairSource(std::int32_t chapter, std::int32_t index, std::int32_t relid) {
  // The reverse of pairRoot: it reads the incoming side, so with 1110 going from 4 to 5, asking
  // about 5 answers 4. An index with no such incoming entry is returned as it is.
  SI_Elem* e = elemAt(chapter, index);
  if (!e) return index;
  SI_RelEntry* r = entryIn(e->in, 1, relid, chapter);
  return r ? r->elem : index;
}

}  // namespace

int DK_edAddUdf(void* owner, DK_Udf* shader, std::int32_t ownerChapter, std::int32_t shaderChapter) {
  if (!shader) return 0;
  const std::int32_t s = addElem(shaderChapter, nullptr, shader->name, shader);
  // A scene owner is not looked up by its record: index 0 of SCENES is taken. For other chapters
  // the owner must have been entered before, else the shader's element is added but left without a
  // relation and the result is 0.
  const std::int32_t o = ownerChapter == SI_cid.SCENES ? 0 : byData(ownerChapter, owner);
  return relate(ownerChapter, shaderChapter, o, s, 550, 1);
}

SI_Elem* DK_edAddModel(DK_Model* model) {
  if (!model) return nullptr;
  const std::int32_t m = SI_cid.MODELS;
  const std::int32_t i = addElem(m, model->prefix, model->name, model);
  if (i < 0) return nullptr;
  // A child model is related to its parent by 110, which needs the parent to be in MODELS already;
  // otherwise the child stays unrelated. The settings go to the new element for a child, and to
  // the element found by the record for a model without a parent.
  std::int32_t target = i;
  if (model->parent)
    relate(m, m, i, byData(m, model->parent), 110, 1);
  else
    target = byData(m, model);
  SI_Elem* e = elemAt(m, target);
  if (!e) return nullptr;
  setDisplay(e, model->wireColour, model->displayFlag, model->displayMode);
  setSchem(e, model->schemX, model->schemY, model->userFlag);
  e->schemValue = model->schemState;
  return e;
}

// The shape element holds the model's own record as data, which is what lets SI_edGetElemFromShape
// find it from the model. A model named "cube" gives "cubeShp". The index is returned even when
// the model has no element and the relation was skipped.
std::int32_t DK_edAddShape(DK_Model* model) {
  if (!model) return -1;
  const std::string name = std::string(model->name ? model->name : "") + "Shp";
  const std::int32_t s = addElem(SI_cid.SHAPES, nullptr, name.c_str(), model);
  relate(SI_cid.MODELS, SI_cid.SHAPES, byData(SI_cid.MODELS, model), s, 200, 1);
  return s;
}

std::int32_t DK_edAddCluster(DK_Model* model, DK_Kluster* cluster) {
  if (!model || !cluster) return -1;
  // The model's name goes in front, so clusters with equal names on different models get different
  // element names: "arm" and "Tip" give "armTip".
  const std::string name = std::string(model->name ? model->name : "") + (cluster->name ? cluster->name : "");
  const std::int32_t c = addElem(SI_cid.CLUSTERS, nullptr, name.c_str(), cluster);
  relate(SI_cid.MODELS, SI_cid.CLUSTERS, byData(SI_cid.MODELS, model), c, 700, 1);
  return c;
}

int DK_edAddLattice(DK_Model* model, DK_Lattice* lattice, std::int16_t global) {
  if (!model) return 0;
  const std::int32_t m = byData(SI_cid.MODELS, model);
  SI_Elem* me = elemAt(SI_cid.MODELS, m);
  // The base is the name held by the model's element, not the one in its record. From "cube" a
  // global lattice is called "cubeBLat" and related by 215, another one "cubeNLat" and related by
  // 210.
  const char* base = me && me->fileName && me->fileName->name ? me->fileName->name : "";
  const std::string name = std::string(base) + (global ? 'B' : 'N') + "Lat";
  const std::int32_t l = addElem(SI_cid.LATTICES, nullptr, name.c_str(), lattice);
  return relate(SI_cid.MODELS, SI_cid.LATTICES, m, l, global ? 215 : 210, 1);
}

// The caller frees the result. For a spot light "key_int" gives "key", and so does "key_int2",
// since four characters are compared; "key_int_a" stays whole because its last underscore starts
// "_a". Other light types keep their name uncut.
char* si_edLightElemName(const DK_Light* light) {
  const char* name = light && light->name ? light->name : "";
  if (light && light->type == DK_LIGHT_SPOT) {
    const char* under = std::strrchr(name, '_');
    if (under && std::strncmp(under, "_int", 4) == 0) return dk_strndup(name, static_cast<std::size_t>(under - name));
  }
  return dk_strdup(name);
}

SI_Elem* DK_edAddLight(DK_Light* light) {
  if (!light) return nullptr;
  const std::int32_t ch = SI_cid.LIGHTS;
  char* elemName = si_edLightElemName(light);
  const std::int32_t l = addElem(ch, light->prefix, elemName, light);
  // Can be freed at once, since newNode took its own copy.
  std::free(elemName);
  if (l < 0) return nullptr;
  std::int32_t result = l;
  if (light->type == DK_LIGHT_SPOT) {
    // A spot light becomes two elements sharing one record: the light under the cut name and its
    // interest under the record's full name, joined by 2110. The interest has its own schematic
    // position and flags but the same display settings.
    const std::int32_t in = addElem(ch, light->prefix, light->name, light);
    relate(ch, ch, l, in, 2110, 1);
    if (SI_Elem* ie = elemAt(ch, in)) {
      setDisplay(ie, light->wireColour, light->selection, light->lineType);
      setSchem(ie, light->intSchemPosX, light->intSchemPosY, light->intUserFlag);
    }
    // For a spot light the caller receives the interest's element, as DK_edAddCamera also does;
    // for other types, the light's own.
    result = in;
  }
  // Fetched only now, because adding the interest may have moved the array that holds the light's
  // element.
  SI_Elem* le = elemAt(ch, l);
  setDisplay(le, light->wireColour, light->selection, light->lineType);
  setSchem(le, light->schemPosX, light->schemPosY, light->userFlag);
  return elemAt(ch, result);
}

SI_Elem* DK_edAddCamera(DK_Camera* camera) {
  if (!camera) return nullptr;
  const std::int32_t ch = SI_cid.CAMERAS;
  SI_ElemDict* d = SI_elemdictCurrent();
  // The new-name text is reused by the next call: copied first.
  const std::string camName = SI_elemdictGetNewName(d, ch, "Camera");
  const std::string intName = SI_elemdictGetNewName(d, ch, "cam_int");
  // Both elements hold the same camera record. The relation 1110 made below is what
  // SI_edGetCamFromCamInt follows back from the interest to the camera.
  const std::int32_t c = addElem(ch, nullptr, camName.c_str(), camera);
  const std::int32_t in = addElem(ch, nullptr, intName.c_str(), camera);
  relate(ch, ch, c, in, 1110, 1);
  SI_Elem* ce = elemAt(ch, c);
  setDisplay(ce, camera->wireColour, camera->selection, camera->lineType);
  setSchem(ce, camera->schemPosX, camera->schemPosY, camera->userFlag);
  SI_Elem* ie = elemAt(ch, in);
  setDisplay(ie, camera->wireColour, camera->selection, camera->lineType);
  setSchem(ie, camera->intSchemPosX, camera->intSchemPosY, camera->intUserFlag);
  return ie;
}

std::int32_t DK_edAddWave(DK_Wave* wave) {
  if (!wave) return -1;
  // A wave is entered on its own; no relation to an owner is made here.
  return addElem(SI_cid.WAVES, wave->prefix, wave->name, wave);
}

SI_Elem* DK_edAddMaterial(DK_Model* model, DK_Material* material) {
  // A material already in the dictionary gives null, and no further relation from this model is
  // made, so null does not by itself mean that the material is missing.
  if (!material || byData(SI_cid.MATERIALS, material) >= 0) return nullptr;
  const std::int32_t i = addElem(SI_cid.MATERIALS, material->prefix, material->name, material);
  relate(SI_cid.MODELS, SI_cid.MATERIALS, byData(SI_cid.MODELS, model), i, 300, 1);
  SI_Elem* e = elemAt(SI_cid.MATERIALS, i);
  setSchem(e, material->schemX, material->schemY, material->userFlag);
  return e;
}

SI_Elem* DK_edAddTexture2D(DK_Model* model, DK_Material* material, DK_Texture* texture, int ownerIsModel) {
  const std::int32_t ch = SI_cid.TEXTURES2D;
  if (!texture || byData(ch, texture) >= 0) return nullptr;
  // The element takes glbname when the texture has one and its plain name otherwise. 3D textures
  // use their plain name.
  const char* name = texture->glbname ? texture->glbname : texture->name;
  const std::int32_t i = addElem(ch, texture->prefix, name, texture);
  // The owner's chapter decides the relation: 400 from a model, 401 from a material. Only the
  // owner that ownerIsModel selects is looked up; the other argument is not used.
  if (ownerIsModel)
    relate(SI_cid.MODELS, ch, byData(SI_cid.MODELS, model), i, 400, 1);
  else
    relate(SI_cid.MATERIALS, ch, byData(SI_cid.MATERIALS, material), i, 401, 1);
  SI_Elem* e = elemAt(ch, i);
  setSchem(e, texture->schemX, texture->schemY, texture->userFlag);
  return e;
}

SI_Elem* DK_edAddTexture3D(DK_Model* model, DK_Material* material, DK_Texture3D* texture, int ownerIsModel) {
  const std::int32_t ch = SI_cid.TEXTURES3D;
  // As with 2D textures, a record is entered once; a second call answers null and adds no
  // relation.
  if (!texture || byData(ch, texture) >= 0) return nullptr;
  const std::int32_t i = addElem(ch, texture->prefix, texture->name, texture);
  if (ownerIsModel)
    relate(SI_cid.MODELS, ch, byData(SI_cid.MODELS, model), i, 500, 1);
  else
    relate(SI_cid.MATERIALS, ch, byData(SI_cid.MATERIALS, material), i, 501, 1);
  SI_Elem* e = elemAt(ch, i);
  setSchem(e, texture->schemX, texture->schemY, texture->userFlag);
  return e;
}

namespace {

// Shared by the insertions that go through insertCurve, and in force until si_edDeferAnimSort
// changes it.
std::int16_t deferAnimSort = 0;

// The animation container of the element at rootIndex: found in its source
// group 0, else made (no data, the root's name, version 1-0). -1 when the
// chapter has none.
std::int32_t containerOf(std::int32_t chapter, std::int32_t rootIndex) {
  const std::int32_t relid = SI_relGetAnimFRelFromChapter(chapter);
  SI_Elem* root = elemAt(chapter, rootIndex);
  if (relid < 0 || !root) return -1;
  // An existing container is reused, so the curves of one root gather under one ANIMATION element.
  if (SI_RelEntry* r = entryIn(root->out, 0, relid, SI_cid.ANIMATION)) return r->elem;
  // The root's name is read before the addition, and root is not used after it, since the element
  // may move. addElem copies the strings.
  const SI_DbListNode* rn = root->fileName;
  const std::int32_t c =
      addElem(SI_cid.ANIMATION, rn ? rn->prefix : nullptr, rn ? rn->name : nullptr, nullptr);
  relate(chapter, SI_cid.ANIMATION, rootIndex, c, relid, 1);
  return c;
}

}  // namespace

namespace {

// The curve as an ANIMATION element in its owner's container; with
// `related`, also the relation of its type from the owner.
int insertCurve(DK_Fcurve* fcurve, SI_Elem* owner, std::int32_t chapter, std::int32_t ownerIndex,
                std::int32_t subIndex, bool related) {
  SI_ElemDict* d = SI_elemdictCurrent();
  // The owner's name node is required because the curve's prefix is taken from it. Nothing has
  // been allocated yet, so this can simply return.
  if (!fcurve || !owner || !d || !owner->fileName) return 0;
  // The container belongs to the owner's root, so a curve on a non-root element goes into the
  // container of that root.
  const std::int32_t rootIndex = owner->root;
  // owner may move with the additions below: what is needed is copied now.
  SI_DbListNode* node = SI_dbListNodeAllocate();
  if (!node) return 0;
  node->prefix = dk_strdup(owner->fileName->name ? owner->fileName->name : "");
  node->name = dk_strdup(SI_fcvGetName(fcurve));
  SI_dbListNodeCopyInfo(owner->fileName, node);
  // Copying brought the owner's own prefix and name: the curve's go back.
  std::free(node->prefix);
  std::free(node->name);
  // The curve's prefix is the owner's name, not the owner's prefix: a curve of "cube" gets the
  // prefix "cube" and its own curve name. The full name has to be formatted after both are
  // restored.
  node->prefix = dk_strdup(owner->fileName->name ? owner->fileName->name : "");
  node->name = dk_strdup(SI_fcvGetName(fcurve));
  node->fullName = SI_dbFormatFullName(node);

  // This may add an element, so owner must not be read from here on; rootIndex, ownerIndex and the
  // node carry what is still needed.
  const std::int32_t container = containerOf(chapter, rootIndex);
  const std::int32_t f = SI_elemdictAddElem(d, SI_cid.ANIMATION, node, fcurve, 0, nullptr, 0);
  if (f < 0) {
    SI_dbListNodeFree(node);
    return 0;
  }
  SI_Elem* fe = elemAt(SI_cid.ANIMATION, f);
  fe->level = 1;
  // Level 1 with the container as root places the curve inside it. Where the chapter has no
  // container, the curve is its own root.
  fe->root = container >= 0 ? container : f;
  int relid = 0, rule = 1, sub = 0;
  SI_fcvGetRelInfo(fcurve->type, &relid, &rule, &sub);
  // A positive subIndex replaces the one belonging to the curve's type; 0 or less keeps the type's
  // own.
  if (subIndex > 0) sub = subIndex;
  // A curve whose type maps to 11000 is placed in the container but gets no relation from its
  // owner, even when one was asked for.
  if (related && relid != 11000)
    SI_elemdictAddUnCompleteRelation(d, &SI_RD, chapter, SI_cid.ANIMATION, ownerIndex, f, relid, rule, sub,
                                     nullptr, 1);
  // Sorting comes last, once the indices f and container have been used. Callers that need the
  // curve afterwards look it up by its record, as DK_edSetRelations does.
  if (!deferAnimSort) SI_elemdictSortAnimElements(&d->lists[SI_cid.ANIMATION]);
  return 1;
}

}  // namespace

int DK_edFcvInsert(DK_Fcurve* fcurve, SI_Elem* owner, std::int32_t chapter, std::int32_t ownerIndex,
                   std::int32_t subIndex) {
  return insertCurve(fcurve, owner, chapter, ownerIndex, subIndex, true);
}

int si_edActFcvAdd(DK_Fcurve* fcurve, SI_Elem* owner, std::int32_t chapter, std::int32_t ownerIndex) {
  return insertCurve(fcurve, owner, chapter, ownerIndex, 0, false);
}

// Clearing the flag does not sort by itself; curves inserted while it was set stay in insertion
// order until the caller sorts.
void si_edDeferAnimSort(std::int16_t defer) { deferAnimSort = defer; }

// Passes 0 as sub-index, which keeps the one that belongs to the curve's type.
int DK_edFcvAdd(DK_Fcurve* fcurve, SI_Elem* owner, std::int32_t chapter, std::int32_t ownerIndex) {
  return DK_edFcvInsert(fcurve, owner, chapter, ownerIndex, 0);
}

namespace {

// Maps a descriptor's element kind to the chapter where its target is looked up. Kinds without a
// case, 4 among them, fall to EXPRESSIONS.
std::int32_t chapterOfKind(int kind) {
  switch (kind) {
    case 1: return SI_cid.MODELS;
    case 2: return SI_cid.CAMERAS;
    case 3: return SI_cid.LIGHTS;
    case 5: return SI_cid.CLUSTERS;
    default: return SI_cid.EXPRESSIONS;
  }
}

// Relations stored as two entries between the same elements: DK_edSetRelation follows the rule 1
// entry with one of rule 2 for these ids.
bool hasSecondRule(std::int32_t id) {
  static const std::int32_t ids[] = {112, 124, 126, 220, 221, 230, 231, 250, 251, 252, 253, 255, 612, 1112, 1114,
                                     2112, 2114};
  for (std::int32_t v : ids)
    if (v == id) return true;
  return false;
}

// Each id here is also in the list of hasSecondRule, so these relations are made with both rules.
bool pathLike(std::int32_t id) {
  return id == 112 || id == 612 || id == 1112 || id == 1114 || id == 2112 || id == 2114;
}

// Stores an expression descriptor's text as an EXPRESSIONS element.
int setExpression(void* data, const char* targetName) {
  const auto* ce = static_cast<const DK_ConstraintExpression*>(data);
  if (!ce || !ce->text) return 0;
  SI_Expression* expr = nullptr;
  // The pairs are name and text, as a variable definition is.
  auto* defs = reinterpret_cast<SI_ExprVarDef*>(ce->pairs);
  // A nonzero return means the text did not parse. A partly built tree may still have come back,
  // so its contents are disposed of first and then the block itself.
  if (SI_genCusExprParsingTree(ce->text, defs, ce->pairs ? ce->nbPairs : 0, &expr, 1, nullptr) || !expr) {
    if (expr) {
      SI_expressDataDispose(expr);
      std::free(expr);
    }
    return 0;
  }
  // The name is handed over by address, so the call may change the pointer; whatever it holds
  // afterwards is what gets freed.
  char* name = targetName && *targetName ? dk_strdup(targetName) : nullptr;
  SI_RelEntry* r = SI_edElementSetExpression(expr, &name, -1);
  std::free(name);
  // Ownership is settled by looking for the expression in the dictionary: if an element holds it,
  // it must stay alive, even when no relation entry came back.
  if (byData(SI_cid.EXPRESSIONS, expr) < 0) {
    // Not stored: nothing else holds it.
    SI_expressDataDispose(expr);
    std::free(expr);
  }
  return r ? 1 : 0;
}

}  // namespace

int DK_edSetRelation(void* owner, const char* targetPrefix, const char* targetName, std::int32_t chapter,
                     std::int32_t targetChapter, std::int32_t id, void* data, std::int16_t active) {
  SI_ElemDict* d = SI_elemdictCurrent();
  if (!d) return -1;
  std::int32_t o = byData(chapter, owner);
  const std::int32_t t =
      SI_elemdictFindElemByPrjName(d, targetChapter, nullptr, targetPrefix, targetName ? targetName : "", 0, -1, 0);
  // The search by record may return either half of a camera or light pair. Moving to the interest
  // makes the relation start from the same element whichever was found.
  if (o >= 0 && (chapter == SI_cid.CAMERAS || chapter == SI_cid.LIGHTS)) o = pairRoot(chapter, o);
  // Noted only when the owner exists and the target has a name. Expressions are left out because
  // their name need not match an existing element.
  if (o >= 0 && t < 0 && id != SI_REL_EXPRESSION && targetName && *targetName)
    si_edNoteLostReference(chapter, o, id, targetPrefix, targetName);
  if (o < 0 || (t < 0 && id != SI_REL_EXPRESSION)) return -1;
  // Handled before t is used, since t may be -1 here. The expression is built from data and the
  // target name alone.
  if (id == SI_REL_EXPRESSION) return setExpression(data, targetName);
  // Toward a cluster, 126 is a single entry of rule 3. Toward any other chapter it goes on to the
  // general case below and gets rules 1 and 2.
  if (id == 126 && targetChapter == SI_cid.CLUSTERS) return relate(chapter, targetChapter, o, t, 126, 3);
  if (id == 246) {
    if (!data) return -1;
    const auto* model = static_cast<const DK_Model*>(owner);
    // For 246, data is the name of a cluster on the owning model. The cluster must already have
    // its own element; otherwise the result is 0 and neither entry is added.
    DK_Kluster* k = chapter == SI_cid.MODELS ? DK_klusterFindByName(model, static_cast<const char*>(data)) : nullptr;
    const std::int32_t ke = k ? byData(SI_cid.CLUSTERS, k) : -1;
    if (ke < 0) return 0;
    // One serial number ties the two entries together: the first goes to the target, the second to
    // the cluster. Taking a new number for the second would separate them.
    const std::int32_t serial = SI_elemdictGetRelSerialNumber();
    SI_elemdictAddSerialRelation(d, &SI_RD, SI_cid.MODELS, targetChapter, 2, 1, o, t, 246, serial, 1, -1, nullptr, 1, 1);
    return SI_elemdictAddSerialRelation(d, &SI_RD, SI_cid.MODELS, SI_cid.CLUSTERS, 2, 0, o, ke, 246, serial, 2, -1,
                                        nullptr, 1, 1);
  }
  int r = relate(chapter, targetChapter, o, t, id, 1, data, active);
  // The second entry carries no data and is active by default; data and active go with rule 1
  // only. The return value is then that of the second entry.
  if (hasSecondRule(id)) r = relate(chapter, targetChapter, o, t, id, 2);
  return r;
}

int DK_edSetRelations(DK_RelationDesc* first, std::int32_t chapter, void* owner, std::int16_t notExpressions) {
  SI_ElemDict* d = SI_elemdictCurrent();
  int result = 0;
  for (DK_RelationDesc* r = first; r; r = r->next) {
    const std::int32_t id = r->type;
    // Skips when both sides agree. With notExpressions 1, an expression compares true with true
    // and is skipped, while id 111 compares false with true and is handled; with 0 it is the other
    // way round.
    if ((id == SI_REL_EXPRESSION) == (notExpressions != 0)) continue;
    const std::int32_t tch = chapterOfKind(r->elementKind);
    if (id == 116) {
      auto* zero = static_cast<std::int16_t*>(SI_malloc(sizeof(std::int16_t)));
      if (zero) *zero = 0;
      result = DK_edSetRelation(owner, r->name1, r->name2, chapter, tch, id, zero, r->fcurve.active);
      // Made here, so the relation owns it; a refused relation leaves it to us.
      const std::int32_t o = byData(chapter, owner);
      SI_RelEntry* e = nullptr;
      if (zero && o >= 0) {
        SI_Elem* oe = elemAt(chapter, o);
        // DK_edSetRelation returns no entry, so the new one is recognised by the address of the
        // block just allocated, which no other relation can share.
        for (int g = 0; oe && oe->out.groups && g < oe->out.nbGroups && !e; ++g)
          for (std::int32_t k = 0; k < oe->out.groups[g].count; ++k)
            if (oe->out.groups[g].entries[k].data == zero) e = &oe->out.groups[g].entries[k];
      }
      if (e)
        SI_elemdictSetRelationData(e, zero, 1);
      else
        std::free(zero);
    } else if (pathLike(id)) {
      // Always active. The target is looked up in the chapter of its kind
      // (a camera's path model lies in MODELS, not CAMERAS).
      result = DK_edSetRelation(owner, r->name1, r->name2, chapter, tch, id, r->data, 1);
    } else {
      result = DK_edSetRelation(owner, r->name1, r->name2, chapter, tch, id, r->data, r->fcurve.active);
    }
    // From here on the descriptor's activation curve is attached to the relation made above;
    // expressions have none attached here.
    if (!r->fcurve.fcurve || id == SI_REL_EXPRESSION) continue;
    const std::int32_t o = byData(chapter, owner);
    if (o < 0) continue;
    si_edActFcvAdd(r->fcurve.fcurve, elemAt(chapter, o), chapter, o);
    const std::int32_t t = SI_elemdictFindElemByNameOnly(d, tch, nullptr, r->name2 ? r->name2 : "", -1, 0);
    // Looked up again by record, because the insertion may have sorted ANIMATION and the position
    // after it is not returned.
    const std::int32_t f = byData(SI_cid.ANIMATION, r->fcurve.fcurve);
    SI_RelEntry* e = SI_elemdictGetRelationFromIds(d, &SI_RD, elemAt(chapter, o), id, tch, t, -1);
    if (e && f >= 0) {
      // This index is the curve's only link to what it activates, since si_edActFcvAdd gives it no
      // relation of its own.
      e->actfcv = f;
      e->activ = r->fcurve.active;
    }
  }
  return result;
}

namespace {
// One list for the whole program, growing until si_edForgetLostReferences empties it, so a
// conversion that does not clear it first also reports older entries.
std::vector<std::string> lostReferences;
}  // namespace

// Returns the live list, not a copy: later notes and a clearing show through the reference.
const std::vector<std::string>& si_edLostReferences() { return lostReferences; }

void si_edForgetLostReferences() { lostReferences.clear(); }

void si_edNoteLostReference(std::int32_t chapter, std::int32_t owner, std::int32_t id, const char* targetPrefix,
                            const char* targetName) {
  const SI_Elem* e = elemAt(chapter, owner);
  // An element without a name is shown as "?". With no prefix the dash is left out too, as in
  // "alpha: relation 111 to beta".
  std::string text = e && e->fileName && e->fileName->name ? e->fileName->name : "?";
  text += ": relation " + std::to_string(id) + " to ";
  if (targetPrefix && *targetPrefix) text += std::string(targetPrefix) + "-";
  text += targetName ? targetName : "";
  lostReferences.push_back(std::move(text));
}

std::int32_t SI_edGetCamFromCamInt(std::int32_t index) { return pairSource(SI_cid.CAMERAS, index, 1110); }

std::int32_t SI_edGetLigFromLigInt(std::int32_t index) { return pairSource(SI_cid.LIGHTS, index, 2110); }

// The element must hold a model record, since its data is cast without a check. The cluster is
// returned only if it is in this model's own chain, so a valid index belonging to another model
// gives null.
DK_Kluster* SI_edGetClusterFromModel(SI_Elem* modelElement, std::int32_t clusterIndex) {
  SI_Elem* ce = elemAt(SI_cid.CLUSTERS, clusterIndex);
  const auto* model = modelElement ? static_cast<const DK_Model*>(modelElement->data) : nullptr;
  if (!ce || !model) return nullptr;
  for (DK_Kluster* k = model->clusters; k; k = k->next)
    if (k == ce->data) return k;
  return nullptr;
}

SI_Elem* SI_edGetElemFromCluster(DK_Kluster* cluster, std::int32_t* index) {
  const std::int32_t i = cluster ? byData(SI_cid.CLUSTERS, cluster) : -1;
  // The index is written on failure too, as -1, and may be null when the caller does not want it.
  if (index) *index = i;
  return i < 0 ? nullptr : elemAt(SI_cid.CLUSTERS, i);
}

SI_Elem* SI_edGetElemFromShape(DK_Model* model, std::int32_t* index) {
  // Works with the model's record because DK_edAddShape stores that same record in the shape's
  // element.
  const std::int32_t i = model ? byData(SI_cid.SHAPES, model) : -1;
  if (index) *index = i;
  return i < 0 ? nullptr : elemAt(SI_cid.SHAPES, i);
}

DK_Fcurve* SI_edFindFcv(SI_Elem* owner, int group, std::int32_t relationId) {
  if (!owner || !owner->out.groups || group < 0 || group >= owner->out.nbGroups) return nullptr;
  const SI_RelGroup& g = owner->out.groups[group];
  for (std::int32_t i = 0; i < g.count; ++i) {
    const SI_RelEntry& e = g.entries[i];
    if (e.relid != relationId || e.chp != SI_cid.ANIMATION) continue;
    // An entry whose element cannot be fetched is passed over and the search goes on to the next
    // match.
    if (SI_Elem* a = elemAt(SI_cid.ANIMATION, e.elem)) return static_cast<DK_Fcurve*>(a->data);
  }
  return nullptr;
}

SI_RelEntry* SI_edExprRelGetFromFcvID(SI_ElemDict* dict, SI_Elem* owner, std::int32_t fcurveId) {
  if (!dict || !owner || !owner->out.groups) return nullptr;
  // A plain scan: the owner's iteration position is left as it was.
  for (int g = 0; g < owner->out.nbGroups; ++g) {
    SI_RelGroup& grp = owner->out.groups[g];
    for (std::int32_t i = 0; i < grp.count; ++i) {
      SI_RelEntry& e = grp.entries[i];
      if (e.relid != SI_REL_EXPRESSION || e.chp != SI_cid.EXPRESSIONS || !e.data) continue;
      std::int32_t id;
      // The entry's data begins with the curve's id as a 32-bit number. Copying the bytes out
      // avoids relying on the block's type or alignment.
      std::memcpy(&id, e.data, sizeof id);
      // With entries of ids 7 and 9, asking for 9 returns the second, while -1 returns the first
      // expression entry that has data, whatever its id. Entries without data never match.
      if (fcurveId == -1 || id == fcurveId) return &e;
    }
  }
  return nullptr;
}
