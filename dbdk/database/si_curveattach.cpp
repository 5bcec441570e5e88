// Curves into their owners' slots (every slot index checked against the
// array it names), the three phases of the material and texture transfer,
// and the release of what a load leaves in the dictionary. A curve goes
// into the first slot that takes it; a second owner gets a copy, and the
// curves attached nowhere are released at the end, so each curve has one
// owner. Phase 0 copies strings and shader references, so a model-file
// record never shares them with an element record or another model.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "dbdk/database/si_chapter_read.h"
#include "dbdk/database/si_curveattach.h"
#include "dbdk/database/si_db2scene.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_fcvtypes.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"

namespace {

// Curves already put into a slot during this load.
std::unordered_set<const DK_Fcurve*> ca_g_attached;

// out starts as null, so a null curve gives null and the copy routine is not called for it. The
// caller owns the result.
DK_Fcurve* ca_copyCurve(const DK_Fcurve* c) {
  DK_Fcurve* out = nullptr;
  if (c) DK_fcurveCopy(c, &out);
  return out;
}

// The curve itself the first time, a copy afterwards.
DK_Fcurve* ca_ownCurve(DK_Fcurve* c) { return ca_g_attached.insert(c).second ? c : ca_copyCurve(c); }

// Stores curve in the slot, or a copy if another slot already took it. The slot must hold null or
// a curve it may give up.
void ca_putCurve(DK_Fcurve** slot, DK_Fcurve* curve) {
  // A curve that already sits in the slot stays there. Going on could dispose it through the slot
  // and then store the freed pointer.
  if (*slot == curve) return;
  // A curve of this load put out of its slot goes back to its animation
  // (released with it); anything else the slot held is released here.
  if (*slot && !ca_g_attached.erase(*slot)) DK_fcurveDispose(slot);
  *slot = ca_ownCurve(curve);
}

// Finds the owner's relation to the ANIMATION list with this id and position, and copies its
// activation into act. Without such a relation act stays as it was. The curve is looked up through
// the current dictionary, so dict has to be that one.
void ca_fillActivation(SI_ElemDict* dict, SI_Elem* owner, std::int32_t relid, std::int32_t position, DK_ActFcurve* act) {
  const std::int32_t anim = SI_elemdictFindListByName(dict, "ANIMATION");
  SI_RelEntry* r = SI_elemdictGetRelation(dict, &SI_RD, owner, relid, anim, position);
  if (!r) return;
  act->active = r->activ;
  // An actfcv of -1 means no activation curve, and the one act holds is kept. Otherwise act gets a
  // copy, because the curve found still belongs to its ANIMATION element.
  if (r->actfcv != -1) {
    DK_fcurveDispose(&act->fcurve);
    act->fcurve = ca_copyCurve(SI_edGetFcvFromRelation(r));
  }
}

// A borrowed view of an owner's arrays; curves and act are parallel and share one index. The
// default, null with size 0, stands for an owner without slots, and ca_attach then attaches
// nothing.
struct ca_Slots {
  DK_Fcurve** curves = nullptr;
  DK_ActFcurve* act = nullptr;
  int size = 0;
};

// Chooses the arrays by curve type: 107 to 113 the spline fitting of the node, 114 to 120 that of
// the tree, 121 to 129 the patch fitting of the node, 130 to 138 that of the tree, and other types
// the model's own. Type 115 thus goes to splineFittingTree. If the model lacks that fitting, the
// result is empty.
ca_Slots ca_modelSlots(DK_Model* m, int type) {
  if (type >= 107 && type <= 120) {
    DK_SplFitting* f = type <= 113 ? m->splineFittingNode : m->splineFittingTree;
    return f ? ca_Slots{f->fcurves, f->activeFcurves, DK_SPL_FITTING_CURVES} : ca_Slots{};
  }
  if (type >= 121 && type <= 138) {
    DK_PtchFitting* f = type <= 129 ? m->patchFittingNode : m->patchFittingTree;
    return f ? ca_Slots{f->fcurves, f->activeFcurves, DK_PTCH_FITTING_CURVES} : ca_Slots{};
  }
  return ca_Slots{m->fcurves, m->activeFcurves, DK_MODEL_FCURVES};
}

// State kept between calls of ca_attach for types 154 and 184, whose place comes from the order of
// arrival and not from the type. One counter serves both, so the curves of one owner have to
// follow each other in the ANIMATION list.
struct ca_Running {
  int position = 0;
  // The model whose shape curves are being filled; another model starts again at position 0.
  DK_Model* shapeModel = nullptr;
  // The same for the cluster whose weight curves are being filled.
  DK_Kluster* keyCluster = nullptr;
};

// Attaches one curve to the owner named by one relation. The owner's chapter picks the slot arrays
// and the curve's type picks the index in them; shape curves of type 154 and all cluster curves
// are handled in their own branches and return early.
void ca_attach(SI_ElemDict* dict, DK_Scene* scene, DK_Fcurve* curve, const SI_RelEntry& rel, ca_Running& run) {
  SI_Elem* owner = SI_elemdictGetElem(dict, rel.chp, rel.elem);
  if (!owner || !owner->data) return;
  const int type = curve->type;
  const char* chap = SI_elemdictGetChapName(dict, rel.chp);
  const std::string c = chap ? chap : "";
  ca_Slots s;
  if (c == "MODELS") {
    s = ca_modelSlots(static_cast<DK_Model*>(owner->data), type);
  } else if (c == "LATTICES") {
    // A lattice has no slots of its own here: its curves go to the model it is related to, looked
    // for under relation 210 first and then 215. Without such a model s stays empty and the curve
    // is not attached.
    const std::int32_t models = SI_elemdictFindListByName(dict, "MODELS");
    int chp = -1;
    std::int32_t mi = -1;
    SI_Elem* m = SI_elemdictFindRelatedElem(dict, owner, 0, 0, 210, models, &chp, &mi);
    if (!m) m = SI_elemdictFindRelatedElem(dict, owner, 0, 0, 215, models, &chp, &mi);
    if (m && m->data) s = ca_Slots{static_cast<DK_Model*>(m->data)->fcurves, static_cast<DK_Model*>(m->data)->activeFcurves,
                                DK_MODEL_FCURVES};
  } else if (c == "LIGHTS") {
    auto* l = static_cast<DK_Light*>(owner->data);
    s = ca_Slots{l->fcv, l->active_fcv, DK_LIGHT_CURVES};
  } else if (c == "CAMERAS") {
    auto* k = static_cast<DK_Camera*>(owner->data);
    s = ca_Slots{k->fcv, k->active_fcv, DK_CAMERA_CURVES};
  } else if (c == "MATERIALS") {
    auto* m = static_cast<DK_Material*>(owner->data);
    s = ca_Slots{m->fcurves, m->activeFcurves, DK_MATERIAL_FCURVES};
  } else if (c == "TEXTURES2D") {
    auto* t = static_cast<DK_Texture*>(owner->data);
    s = ca_Slots{t->fcurves, t->activeFcurves, DK_TEXTURE_FCURVES};
  } else if (c == "TEXTURES3D") {
    auto* t = static_cast<DK_Texture3D*>(owner->data);
    s = ca_Slots{t->fcurves, t->activeFcurves, DK_TEXTURE3D_FCURVES};
  } else if (c == "SCENES") {
    // The fade slots come from the scene argument; the element's data is tested only for being
    // present.
    s = ca_Slots{scene->fadeFcv, scene->fadeActiveFcv, DK_SCENE_FADE_CURVES};
  } else if (c == "SHAPES") {
    auto* m = static_cast<DK_Model*>(owner->data);
    // Other types on a shape owner find their slot by type, as for a model.
    if (type != 154) {
      s = ca_Slots{m->fcurves, m->activeFcurves, DK_MODEL_FCURVES};
    } else {
      // The first curve for another model discards the old arrays and makes zeroed ones of
      // nbShapes entries. The contents are disposed before the arrays are freed, since the
      // pointers to them are stored in the arrays.
      if (m != run.shapeModel) {
        DK_fcurveArrayDispose(m->shapeFcurves, m->nbShapes);
        DK_actFcurveArrayDispose(m->activeShapeFcurves, m->nbShapes);
        std::free(m->shapeFcurves), std::free(m->activeShapeFcurves);
        m->shapeFcurves = nullptr, m->activeShapeFcurves = nullptr;
        if (m->nbShapes > 0) {
          m->shapeFcurves = static_cast<DK_Fcurve**>(dk_calloc(std::size_t(m->nbShapes), sizeof(DK_Fcurve*)));
          m->activeShapeFcurves = static_cast<DK_ActFcurve*>(dk_calloc(std::size_t(m->nbShapes), sizeof(DK_ActFcurve)));
        }
        run.shapeModel = m, run.position = 0;
      }
      // Curves beyond the number of shapes are not attached: with nbShapes 3, positions 0 to 2 are
      // filled and a fourth curve is passed over. The pointer tests cover a failed allocation.
      if (run.position < m->nbShapes && m->shapeFcurves && m->activeShapeFcurves) {
        ca_putCurve(&m->shapeFcurves[run.position], curve);
        ca_fillActivation(dict, owner, rel.relid, run.position, &m->activeShapeFcurves[run.position]);
        ++run.position;
      }
      return;
    }
  } else if (c == "CLUSTERS") {
    auto* k = static_cast<DK_Kluster*>(owner->data);
    DK_ClusterData* d = k->data;
    if (!d) return;
    if (type == 183) {
      ca_putCurve(&d->interpolationCurve, curve);
      // The weight curve's relation is the first of its id (position 0);
      // at -1 the look-up never answers.
      ca_fillActivation(dict, owner, rel.relid, 0, &d->interpolationSlot);
    } else if (type == 184) {
      // Same restart as for shapes, with nbKeys as the new size.
      if (k != run.keyCluster) {
        DK_fcurveArrayDispose(d->weightCurves, d->nbWeightCurves);
        DK_actFcurveArrayDispose(d->weightSlots, d->nbWeightCurves);
        std::free(d->weightCurves), std::free(d->weightSlots);
        // The count is cleared with the pointers and set again only when both arrays exist, so the
        // position test below also guards against null arrays.
        d->weightCurves = nullptr, d->weightSlots = nullptr, d->nbWeightCurves = 0;
        if (d->nbKeys > 0) {
          d->weightCurves = static_cast<DK_Fcurve**>(dk_calloc(std::size_t(d->nbKeys), sizeof(DK_Fcurve*)));
          d->weightSlots = static_cast<DK_ActFcurve*>(dk_calloc(std::size_t(d->nbKeys), sizeof(DK_ActFcurve)));
          if (d->weightCurves && d->weightSlots) d->nbWeightCurves = d->nbKeys;
        }
        run.keyCluster = k, run.position = 0;
      }
      if (run.position < d->nbWeightCurves) {
        ca_putCurve(&d->weightCurves[run.position], curve);
        ca_fillActivation(dict, owner, rel.relid, run.position, &d->weightSlots[run.position]);
        ++run.position;
      }
    }
    return;
  }
  // The index is checked against the size of the array chosen above, because the type alone does
  // not tell whether this owner has such a slot.
  const int slot = DK_fcvGetDKidFromType(type);
  if (slot < 0 || !s.curves || slot >= s.size) return;
  ca_putCurve(&s.curves[slot], curve);
  if (!s.act) return;
  int relId = 0, rule = 1, position = 0;
  SI_fcvGetRelInfo(type, &relId, &rule, &position);
  // Turns a position counted from 1 into one counted from 0: 3 becomes 2 and 1 becomes 0, while 0
  // stays 0. The relation id used is the entry's own, not the one returned in relId.
  if (position > 0) --position;
  ca_fillActivation(dict, owner, rel.relid, position, &s.act[slot]);
}

}  // namespace

// Walks the ANIMATION elements and attaches each curve to the owners named by its incoming
// relations. The owners' records must already be in the dictionary, because ca_attach skips an
// element without data. List order matters, as it sets the positions of shape and weight curves.
void DKSceneAnimFromElemDict(SI_ElemDict* dict, const SI_ChapterIds*, DK_Scene* scene) {
  const std::int32_t anim = dict ? SI_elemdictFindListByName(dict, "ANIMATION") : -1;
  if (anim < 0 || !scene) return;
  ca_Running run;
  for (std::int32_t i = 0; i < dict->lists[anim].nbElems; ++i) {
    SI_Elem* e = &dict->lists[anim].elems[i];
    // Level 0 elements are skipped because their data is a SI_Hieranim, not a curve;
    // DKscnElemDataRelease casts them that way.
    if (e->status != SI_ELEM_VALID || e->level == 0 || !e->data || !e->in.groups) continue;
    auto* curve = static_cast<DK_Fcurve*>(e->data);
    if (curve->type == 196) continue;  // LIG_ASCL_X
    for (int g = 0; g < e->in.nbGroups; ++g)
      for (std::int32_t r = 0; r < e->in.groups[g].count; ++r) {
        // A copy, not a reference, so the entry stays usable while ca_attach works on the
        // dictionary.
        const SI_RelEntry rel = e->in.groups[g].entries[r];
        // 11000 ties an activation curve to its owner: the curve belongs to
        // the relation it activates (its activation entry), not to a slot.
        if (rel.relid == 11000) continue;
        ca_attach(dict, scene, curve, rel, run);
        // Fetched again by index, so the loop does not rely on an element pointer from before the
        // call.
        e = &dict->lists[anim].elems[i];
      }
  }
}

namespace {

// Copies the strings as well, so the two records can be disposed independently. A null name or
// text stays null.
DK_Udf* ca_copyUdf(const DK_Udf* u) {
  if (!u) return nullptr;
  DK_Udf* c = DK_udfAllocate();
  if (!c) return nullptr;
  c->name = u->name ? dk_strdup(u->name) : nullptr;
  c->text = u->text ? dk_strdup(u->text) : nullptr;
  c->active = u->active, c->order = u->order, c->internal = u->internal;
  return c;
}
// Takes fallback only when preferred is null; an empty preferred text still counts as one. The
// caller frees the result.
char* ca_copyText(const char* preferred, const char* fallback) {
  const char* t = preferred ? preferred : fallback;
  return t ? dk_strdup(t) : nullptr;
}
// Borrowed from the element, and null when it has no file name; ca_copyText then turns to the
// record's own text.
const char* ca_nameOf(const SI_Elem* e) { return e && e->fileName ? e->fileName->name : nullptr; }
const char* ca_prefixOf(const SI_Elem* e) { return e && e->fileName ? e->fileName->prefix : nullptr; }

// Both sides need n entries. An empty source slot leaves the target's curve as it is, but the
// active flag is overwritten in either case.
void ca_copySlots(DK_Fcurve** to, DK_ActFcurve* toAct, DK_Fcurve* const* from, const DK_ActFcurve* fromAct, int n) {
  for (int i = 0; i < n; ++i) {
    if (from[i]) DK_fcurveCopy(from[i], &to[i]);
    toAct[i].active = fromAct[i].active;
    if (fromAct[i].fcurve) DK_fcurveCopy(fromAct[i].fcurve, &toAct[i].fcurve);
  }
}

// Expressions of the element become descriptors at the front of the chain.
void ca_expressionDescriptors(SI_Elem* elem, DK_Constraint** chain) {
  // Each descriptor is allocated with the old head behind it and becomes the new head, so
  // expressions met as A, B end up as B, A.
  SI_ElemDict* dict = SI_elemdictCurrent();
  if (!dict) return;
  int group = 0;
  // The last argument is 1 to start the search and 0 to continue it, with group carried from call
  // to call.
  for (SI_RelEntry* r = SI_elemdictFindSerialRelation(dict, elem, SI_REL_EXPRESSION, &group, -1, 1, 1); r;
       r = SI_elemdictFindSerialRelation(dict, elem, SI_REL_EXPRESSION, &group, -1, 1, 0)) {
    SI_Elem* related = SI_elemdictGetElem(dict, r->chp, r->elem);
    if (!related) continue;
    DK_Constraint* d = DK_constraintAllocate(*chain);
    if (!d) continue;
    *chain = d;
    // The data is taken off the relation before dk_relDescFill gets it, because that function
    // keeps or frees what it is given. Data the relation does not own is passed as null.
    void* data = r->ownsData ? r->data : nullptr;
    r->data = nullptr, r->ownsData = 0;
    dk_relDescFill(d, r, related, data);
  }
}

}  // namespace

// Brings a model's material up to date from the element's record. Phase 0 copies the values, phase
// 1 adds the expression descriptors and phase 2 copies the curves, so the element's slots must be
// filled before phase 2. If both are the same record nothing is done, since phase 0 would free the
// strings it is about to copy.
void dk_scnMaterialTransfer(SI_Elem* elem, DK_Material* m, int phase) {
  auto* e = elem ? static_cast<DK_Material*>(elem->data) : nullptr;
  if (!e || !m || e == m) return;
  if (phase == 0) {
    // A shallow copy that remembers the model record's own pointers while the whole struct is
    // overwritten.
    const DK_Material keep = *m;
    // Strings and shaders are released before the assignment, which would otherwise lose the last
    // pointers to them.
    std::free(m->name), std::free(m->prefix);
    DK_udfDispose(&m->mat_shader), DK_udfDispose(&m->vol_shader), DK_udfDispose(&m->shdw_shader);
    *m = *e;
    // Restores the links that belong to the model's copy. With the element's next pointer in
    // place, the model's material list would run on into the wrong records.
    m->next = keep.next;
    // The slot arrays lie inside the struct, so the assignment replaced their pointers with the
    // element's. Putting the old ones back keeps two records from owning one curve.
    std::memcpy(m->fcurves, keep.fcurves, sizeof m->fcurves);
    std::memcpy(m->activeFcurves, keep.activeFcurves, sizeof m->activeFcurves);
    m->constraints = keep.constraints;
    m->nbTextures = keep.nbTextures, m->textures = keep.textures;
    m->nbTextures3D = keep.nbTextures3D, m->textures3D = keep.textures3D;
    // The element's file name wins over the name inside its record.
    m->name = ca_copyText(ca_nameOf(elem), e->name);
    m->prefix = ca_copyText(ca_prefixOf(elem), e->prefix);
    // After the assignment these pointers are the element's; replacing them by copies lets each
    // record dispose its own.
    m->mat_shader = ca_copyUdf(e->mat_shader), m->vol_shader = ca_copyUdf(e->vol_shader);
    m->shdw_shader = ca_copyUdf(e->shdw_shader);
  } else if (phase == 1) {
    ca_expressionDescriptors(elem, &m->constraints);
  } else if (phase == 2) {
    ca_copySlots(m->fcurves, m->activeFcurves, e->fcurves, e->activeFcurves, DK_MATERIAL_FCURVES);
  }
}

// Follows the phases of dk_scnMaterialTransfer and keeps the same members: next, curves and
// constraints.
void dk_scnTexture2DTransfer(SI_Elem* elem, DK_Texture* t, int phase) {
  auto* e = elem ? static_cast<DK_Texture*>(elem->data) : nullptr;
  if (!e || !t || e == t) return;
  if (phase == 0) {
    const DK_Texture keep = *t;
    std::free(t->name), std::free(t->glbname), std::free(t->prefix);
    DK_udfDispose(&t->txt2d_shader);
    *t = *e;
    t->next = keep.next;
    std::memcpy(t->fcurves, keep.fcurves, sizeof t->fcurves);
    std::memcpy(t->activeFcurves, keep.activeFcurves, sizeof t->activeFcurves);
    t->constraints = keep.constraints;
    // A 2D texture has two names: name comes from the record alone, while glbname takes the
    // element's file name.
    t->name = ca_copyText(e->name, nullptr);
    t->glbname = ca_copyText(ca_nameOf(elem), e->glbname);
    t->prefix = ca_copyText(ca_prefixOf(elem), e->prefix);
    t->txt2d_shader = ca_copyUdf(e->txt2d_shader);
  } else if (phase == 1) {
    ca_expressionDescriptors(elem, &t->constraints);
  } else if (phase == 2) {
    ca_copySlots(t->fcurves, t->activeFcurves, e->fcurves, e->activeFcurves, DK_TEXTURE_FCURVES);
  }
}

// Same three phases again; here the file name goes into name, as for a material.
void dk_scnTexture3DTransfer(SI_Elem* elem, DK_Texture3D* t, int phase) {
  auto* e = elem ? static_cast<DK_Texture3D*>(elem->data) : nullptr;
  if (!e || !t || e == t) return;
  if (phase == 0) {
    const DK_Texture3D keep = *t;
    std::free(t->name), std::free(t->prefix);
    DK_udfDispose(&t->txt3d_shader);
    *t = *e;
    t->next = keep.next;
    std::memcpy(t->fcurves, keep.fcurves, sizeof t->fcurves);
    std::memcpy(t->activeFcurves, keep.activeFcurves, sizeof t->activeFcurves);
    t->constraints = keep.constraints;
    t->name = ca_copyText(ca_nameOf(elem), e->name);
    t->prefix = ca_copyText(ca_prefixOf(elem), e->prefix);
    t->txt3d_shader = ca_copyUdf(e->txt3d_shader);
  } else if (phase == 1) {
    ca_expressionDescriptors(elem, &t->constraints);
  } else if (phase == 2) {
    ca_copySlots(t->fcurves, t->activeFcurves, e->fcurves, e->activeFcurves, DK_TEXTURE3D_FCURVES);
  }
}

namespace {

// Walks the owner's relations and the record list side by side, pairing by position and not by
// name. It stops when either runs out: with three records and two relations, the third record is
// left untouched.
template <typename Record, typename Fn>
void ca_pairList(SI_ElemDict* dict, SI_Elem* owner, std::int32_t relid, std::int32_t chapter, Record* first, Fn fn,
              int phase) {
  int chp = -1;
  std::int32_t idx = -1;
  SI_Elem* e = SI_elemdictFindRelatedElem(dict, owner, 1, 3, relid, chapter, &chp, &idx);
  for (Record* r = first; r && e; r = r->next) {
    fn(e, r, phase);
    e = SI_elemdictFindNextRelatedElem(dict, owner, 1, 3, relid, chapter, &chp, &idx);
  }
}

}  // namespace

// Runs one phase over all models: their own textures, then their materials, then the textures of
// each material. The lists of a model must stand in the same order as its relations, since the
// pairing goes by position.
void DKscnMatTxtTransfer(SI_ElemDict* dict, int phase) {
  const std::int32_t models = dict ? SI_elemdictFindListByName(dict, "MODELS") : -1;
  if (models < 0) return;
  const std::int32_t t2 = SI_elemdictFindListByName(dict, "TEXTURES2D");
  const std::int32_t t3 = SI_elemdictFindListByName(dict, "TEXTURES3D");
  const std::int32_t mats = SI_elemdictFindListByName(dict, "MATERIALS");
  for (std::int32_t i = 0; i < dict->lists[models].nbElems; ++i) {
    SI_Elem* e = SI_elemdictGetElem(dict, models, i);
    if (!e || !e->data) continue;
    auto* m = static_cast<DK_Model*>(e->data);
    ca_pairList(dict, e, 400, t2, m->textures, dk_scnTexture2DTransfer, phase);
    ca_pairList(dict, e, 500, t3, m->textures3D, dk_scnTexture3DTransfer, phase);
    int chp = -1;
    std::int32_t idx = -1;
    SI_Elem* me = SI_elemdictFindRelatedElem(dict, e, 1, 3, 300, mats, &chp, &idx);
    for (DK_Material* mat = m->materials; mat && me; mat = mat->next) {
      // The index is kept so that the material's element can be looked up again after the transfer
      // and not reached through the older pointer; the model's element is fetched anew for the
      // same reason.
      const std::int32_t meIndex = idx;
      dk_scnMaterialTransfer(me, mat, phase);
      SI_Elem* matElem = SI_elemdictGetElem(dict, mats, meIndex);
      if (matElem) {
        ca_pairList(dict, matElem, 401, t2, mat->textures, dk_scnTexture2DTransfer, phase);
        ca_pairList(dict, matElem, 501, t3, mat->textures3D, dk_scnTexture3DTransfer, phase);
      }
      e = SI_elemdictGetElem(dict, models, i);
      me = SI_elemdictFindNextRelatedElem(dict, e, 1, 3, 300, mats, &chp, &idx);
    }
  }
}

// Clears the data pointer of the elements in every named list and disposes what the scene does not
// hold. It has to come after the curves are attached and the transfers are done, since both read
// those pointers.
void DKscnElemDataRelease(SI_ElemDict* dict, DK_Scene* scene) {
  if (!dict) return;
  std::unordered_set<const void*> inScene;
  if (scene) {
    for (DK_Light* l = scene->lights; l; l = l->next) inScene.insert(l);
    for (DK_Wave* w = scene->waves; w; w = w->next) inScene.insert(w);
    // Only root models are collected, which is enough: models have no release branch below, so
    // child models are merely unhooked.
    for (DK_Model* m = scene->models; m; m = m->nextRoot) inScene.insert(m);
  }
  std::unordered_set<const void*> freed;
  for (std::int32_t c = 0; c < dict->nbLists; ++c) {
    SI_ElemList& l = dict->lists[c];
    if (!l.name) continue;
    const std::string chap = l.name;
    for (std::int32_t i = 0; i < l.nbElems; ++i) {
      SI_Elem& e = l.elems[i];
      void* d = e.data;
      if (!d) continue;
      // Cleared even for records the scene keeps, so nobody can reach or free them through the
      // dictionary afterwards.
      e.data = nullptr;
      // The second test covers two elements holding the same record: the first releases it and the
      // second finds it in freed.
      if (inScene.count(d) || !freed.insert(d).second) continue;
      if (chap == "MATERIALS") {
        auto* m = static_cast<DK_Material*>(d);
        DK_materialDispose(&m);
      } else if (chap == "TEXTURES2D") {
        auto* t = static_cast<DK_Texture*>(d);
        DK_textureDispose(&t);
      } else if (chap == "TEXTURES3D") {
        auto* t = static_cast<DK_Texture3D*>(d);
        DK_texture3DDispose(&t);
      } else if (chap.find("_SHADERS") != std::string::npos) {
        auto* u = static_cast<DK_Udf*>(d);
        DK_udfDispose(&u);
      } else if (chap == "LIGHTS") {
        auto* li = static_cast<DK_Light*>(d);
        // Cut off first, so that disposing this light cannot reach others linked behind it.
        li->next = nullptr;
        DK_lightDispose(&li);
      } else if (chap == "WAVES") {
        auto* w = static_cast<DK_Wave*>(d);
        w->next = nullptr;
        DK_waveDispose(&w);
      } else if ((chap == "ANIMATION" || chap == "STRUCT_KEYS") && e.level == 0) {
        // The curves are released through the rows of the level 0 record; curve elements of other
        // levels are only unhooked. Items of kind 0 are curves, and those in ca_g_attached are
        // left to their slots.
        auto* h = static_cast<SI_Hieranim*>(d);
        for (std::int32_t r = 0; r < h->nbRows; ++r)
          for (std::int32_t k = 0; k < h->rows[r].nbItems; ++k)
            if (h->rows[r].kinds[k] == 0 && h->rows[r].items[k] &&
                !ca_g_attached.count(static_cast<DK_Fcurve*>(h->rows[r].items[k]))) {
              auto* f = static_cast<DK_Fcurve*>(h->rows[r].items[k]);
              DK_fcurveDispose(&f);
            }
        // The dispose call is followed by a free of the record itself, so it must come first.
        SI_hieranimDispose(h);
        std::free(h);
      } else if (chap == "EXPRESSIONS" && e.level != 0) {
        SI_expressDataDispose(static_cast<SI_Expression*>(d));
      }
    }
  }
  // Last, because the rows above still ask it which curves are attached. Addresses left in the set
  // could be reused in a later load, and a new curve would then be taken for one already attached.
  ca_g_attached.clear();
}
