// The scene built from the dictionary, and the relation passes over it.
// Records reach the scene's lists at most once each (a list that met the
// same record twice would loop), and relation data a record takes over
// leaves the relation.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "dbdk/database/si_db2scene.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_reldata.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"
#include "dbdk/dk_wave.h"

namespace {

// A list without a name matches nothing.
bool ds_named(const SI_ElemDict* dict, std::int32_t c, const char* name) {
  const char* n = SI_elemdictGetChapName(dict, c);
  return n && std::strcmp(n, name) == 0;
}
// Borrowed from the element; null when it has no file name.
const char* ds_nameOf(const SI_Elem* e) { return e && e->fileName ? e->fileName->name : nullptr; }
const char* ds_prefixOf(const SI_Elem* e) { return e && e->fileName ? e->fileName->prefix : nullptr; }
// Replaces *field by a copy of text when there is a text (and a copy).
void ds_copyInto(char** field, const char* text) {
  if (!text) return;
  // The old text is freed only once the copy exists, so a failed allocation keeps the field as it
  // was.
  if (char* c = dk_strdup(text)) {
    std::free(*field);
    *field = c;
  }
}

}  // namespace

// actfcv is an index into the ANIMATION list of the current dictionary. The curve returned still
// belongs to that element, so a caller that wants to keep it makes a copy.
DK_Fcurve* SI_edGetFcvFromRelation(const SI_RelEntry* rel) {
  if (!rel || rel->actfcv < 0) return nullptr;
  SI_ElemDict* dict = SI_elemdictCurrent();
  if (!dict) return nullptr;
  const std::int32_t anim = SI_elemdictFindListByName(dict, "ANIMATION");
  SI_Elem* e = SI_elemdictGetElem(dict, anim, rel->actfcv);
  return e ? static_cast<DK_Fcurve*>(e->data) : nullptr;
}

// Copies names, positions and flags from the elements into their records and links models, lights
// and waves into the scene. Records are put at the front of their lists, so models met as A, B end
// up as B, A.
void DKSceneBuildFromElemDict(SI_ElemDict* dict, const SI_RelDict*, const SI_ChapterIds*, int, DK_Scene* scene) {
  if (!dict || !scene) return;
  std::unordered_set<const void*> listed;
  for (std::int32_t c = 0; c < dict->nbLists; ++c) {
    SI_ElemList& l = dict->lists[c];
    if (!l.name) continue;
    const std::string chapter = l.name;
    for (std::int32_t i = 0; i < l.nbElems; ++i) {
      SI_Elem& e = l.elems[i];
      // Elements in any other state are passed over and get neither attributes nor a place in the
      // scene.
      if (e.isNew != SI_ELEM_DESCRIBED) continue;
      if (chapter == "MODELS" && e.data) {
        auto* m = static_cast<DK_Model*>(e.data);
        ds_copyInto(&m->prefix, ds_prefixOf(&e));
        // Only models without a parent join the list of roots. The comma keeps both assignments
        // under the if.
        if (!m->parent && listed.insert(m).second) m->nextRoot = scene->models, scene->models = m;
        m->wireColour = short(e.wireColour), m->displayFlag = short(e.displayFlag), m->displayMode = e.displayMode;
        m->schemX = e.schemX, m->schemY = e.schemY, m->schemState = short(e.schemValue);
        // Just the lowest bit is kept: 3 gives 1 and 2 gives 0.
        m->userFlag = short(e.userFlags & 1);
      } else if (chapter == "SCENES") {
        // Makes the scene itself the element's data, so that later passes find an owner for the
        // scene's curves.
        SI_elemdictSetElemData(dict, c, i, scene);
      } else if (chapter == "MATERIALS" && e.data) {
        auto* m = static_cast<DK_Material*>(e.data);
        ds_copyInto(&m->name, ds_nameOf(&e)), ds_copyInto(&m->prefix, ds_prefixOf(&e));
        m->schemX = e.schemX, m->schemY = e.schemY, m->userFlag = short(e.userFlags & 1);
      } else if (chapter == "TEXTURES2D" && e.data) {
        auto* t = static_cast<DK_Texture*>(e.data);
        // The file name goes to glbname; the texture's own name is left alone.
        ds_copyInto(&t->glbname, ds_nameOf(&e)), ds_copyInto(&t->prefix, ds_prefixOf(&e));
        t->schemX = e.schemX, t->schemY = e.schemY, t->userFlag = short(e.userFlags & 1);
      } else if (chapter == "TEXTURES3D" && e.data) {
        auto* t = static_cast<DK_Texture3D*>(e.data);
        ds_copyInto(&t->name, ds_nameOf(&e)), ds_copyInto(&t->prefix, ds_prefixOf(&e));
        t->schemX = e.schemX, t->schemY = e.schemY, t->userFlag = short(e.userFlags & 1);
      } else if (chapter == "CAMERAS") {
        // The camera is part of the scene struct, so elements without data share this one record
        // and nothing is allocated.
        if (!e.data) SI_elemdictSetElemData(dict, c, i, &scene->camera);
        auto* cam = static_cast<DK_Camera*>(l.elems[i].data);
        cam->wireColour = short(e.wireColour), cam->selection = short(e.displayFlag), cam->lineType = e.displayMode;
        // Level 0 fills the int fields and other levels the plain ones, so two elements can
        // describe one camera without overwriting each other's position.
        if (e.level != 0) cam->schemPosX = e.schemX, cam->schemPosY = e.schemY, cam->userFlag = short(e.userFlags & 1);
        else cam->intSchemPosX = e.schemX, cam->intSchemPosY = e.schemY, cam->intUserFlag = short(e.userFlags & 1);
      } else if (chapter == "LIGHTS" && e.data) {
        auto* lig = static_cast<DK_Light*>(e.data);
        ds_copyInto(&lig->prefix, ds_prefixOf(&e));
        lig->wireColour = short(e.wireColour), lig->selection = short(e.displayFlag), lig->lineType = e.displayMode;
        // Tells whether this element stands for the light itself: level 1 for a spot, level 0 for
        // other types. A spot's level 0 element therefore fills the int fields.
        const bool self = lig->type == DK_LIGHT_SPOT ? e.level == 1 : e.level == 0;
        if (self) lig->schemPosX = e.schemX, lig->schemPosY = e.schemY, lig->userFlag = short(e.userFlags & 1);
        else lig->intSchemPosX = e.schemX, lig->intSchemPosY = e.schemY, lig->intUserFlag = short(e.userFlags & 1);
        // Lights are linked from their level 0 element, and a spot also takes its name from there.
        if (e.level == 0) {
          if (listed.insert(lig).second) lig->next = scene->lights, scene->lights = lig;
          if (lig->type == DK_LIGHT_SPOT) ds_copyInto(&lig->name, ds_nameOf(&e));
        }
      } else if (chapter == "WAVES" && e.data) {
        auto* w = static_cast<DK_Wave*>(e.data);
        ds_copyInto(&w->prefix, ds_prefixOf(&e));
        if (listed.insert(w).second) w->next = scene->waves, scene->waves = w;
      }
    }
  }
}

// Points each cluster element at the cluster record of the model it is related to, found by name.
// The models need their data by then.
void SI_edUpdateClusterPointers(SI_ElemDict* dict) {
  const std::int32_t clusters = SI_elemdictFindListByName(dict, "CLUSTERS");
  const std::int32_t models = SI_elemdictFindListByName(dict, "MODELS");
  if (clusters < 0) return;
  for (std::int32_t i = 0; i < dict->lists[clusters].nbElems; ++i) {
    SI_Elem* e = SI_elemdictGetElem(dict, clusters, i);
    if (!e || e->isNew != SI_ELEM_DESCRIBED) continue;
    int chp = -1;
    std::int32_t mi = -1;
    SI_Elem* m = SI_elemdictFindRelatedElem(dict, e, 0, 0, 700, models, &chp, &mi);
    if (!m) continue;
    const auto* model = static_cast<const DK_Model*>(m->data);
    const char* name = ds_nameOf(e) ? ds_nameOf(e) : "";
    // The full name is tried first, so a cluster whose own name begins with the model's name is
    // found as it stands.
    DK_Kluster* k = model ? DK_klusterFindByName(model, name) : nullptr;
    // A cluster element is named by its model's name and the cluster's.
    const char* modelName = ds_nameOf(m);
    const std::size_t skip = modelName ? std::strlen(modelName) : 0;
    // Second try without the model's name: for model "cube" and element "cubetop" it looks for
    // "top".
    if (!k && model && skip && std::strncmp(name, modelName, skip) == 0) k = DK_klusterFindByName(model, name + skip);
    // Stores null when no cluster was found, so the element does not keep an older pointer.
    SI_elemdictSetElemData(dict, clusters, i, k);
  }
}

namespace {

// For these ids the descriptor keeps the relation's data; for others dk_relDescFill frees it. An
// id added here must also be in ds_isDescriptorId, or ds_applyOne makes no descriptor for it.
bool ds_keepsData(std::int32_t id) {
  switch (id) {
    case 102: case 103: case 150: case 160: case 239: case 246: case 250: case 251: case 252: case 255: return true;
    default: return false;
  }
}

// Ids that become a descriptor in the owner's chain. This is asked first in ds_applyOne, so an id
// listed here does not reach the switch there.
bool ds_isDescriptorId(std::int32_t id) {
  static const std::int32_t kIds[] = {102,  103,  111,  112,  114,  115,  116,  117,  118,  119,  124,  125,  126,
                                      127,  128,  150,  160,  238,  239,  246,  250,  251,  252,  253,  255,  612,
                                      1111, 1112, 1114, 1116, 1117, 2111, 2112, 2114, 2116, 2200, 20002, 20010};
  for (std::int32_t k : kIds)
    if (k == id) return true;
  return false;
}

DK_Fcurve* ds_copyCurve(const DK_Fcurve* c) {
  DK_Fcurve* out = nullptr;
  if (c) DK_fcurveCopy(c, &out);
  return out;
}

// Returns the address of the head pointer, so that a first descriptor can be appended to an empty
// chain. Null means that records of this chapter have no chain.
DK_Constraint** ds_chainOf(SI_ElemDict* dict, std::int32_t chapter, void* owner) {
  if (ds_named(dict, chapter, "MODELS")) return &static_cast<DK_Model*>(owner)->constraint;
  if (ds_named(dict, chapter, "CAMERAS")) return &static_cast<DK_Camera*>(owner)->constraints;
  if (ds_named(dict, chapter, "LIGHTS")) return &static_cast<DK_Light*>(owner)->constraints;
  if (ds_named(dict, chapter, "WAVES")) return &static_cast<DK_Wave*>(owner)->constraints;
  if (ds_named(dict, chapter, "MATERIALS")) return &static_cast<DK_Material*>(owner)->constraints;
  return nullptr;
}

// The owner's name field an id names (what the save side reads for it).
char** ds_nameFieldOf(SI_ElemDict* dict, std::int32_t chapter, void* owner, std::int32_t id) {
  // The address of the field is returned so that ds_copyInto can free the old name; null means the
  // id has no name field.
  if (ds_named(dict, chapter, "MODELS")) {
    auto* m = static_cast<DK_Model*>(owner);
    return id == 111 ? &m->constraintModelName : id == 112 ? &m->pathModelName : nullptr;
  }
  if (ds_named(dict, chapter, "WAVES")) return id == 612 ? &static_cast<DK_Wave*>(owner)->pathModelName : nullptr;
  if (ds_named(dict, chapter, "CAMERAS")) {
    auto* c = static_cast<DK_Camera*>(owner);
    switch (id) {
      case 1111: return &c->positionConstraintName;
      case 1116: return &c->interestConstraintName;
      case 1112: return &c->positionPathModel;
      case 1114: return &c->interestPathModel;
      default: return nullptr;
    }
  }
  if (ds_named(dict, chapter, "LIGHTS")) {
    auto* l = static_cast<DK_Light*>(owner);
    switch (id) {
      case 2111: return &l->positionConstraintName;
      case 2116: return &l->interestConstraintName;
      case 2112: return &l->positionPathModel;
      case 2114: return &l->interestPathModel;
      default: return nullptr;
    }
  }
  return nullptr;
}

// Takes the relation's data off it; null when the entry only lent it.
void* ds_takeData(SI_RelEntry* rel) {
  // Read before the entry is cleared. Afterwards the caller is the one who must free it.
  void* d = rel->ownsData ? rel->data : nullptr;
  rel->data = nullptr;
  rel->ownsData = 0;
  return d;
}

// A view without a length. The callers read 7 floats for 220 and 221, 9 for 230 and 231, 16 for
// 800 and 1 for 807, so the data must be that long.
const float* ds_floatsOf(const SI_RelEntry* rel) { return static_cast<const float*>(rel->data); }

// Toward zero, held inside [lo, hi]; NaN gives 0.
float ds_dk_truncate(float x, float lo, float hi) {
  // NaN is the one value unequal to itself, and it would pass both comparisons below. The function
  // itself only clamps; the fraction is dropped by the caller's conversion, where -2.7 becomes -2.
  if (!(x == x)) return 0.0f;
  return x < lo ? lo : x > hi ? hi : x;
}

}  // namespace

// Fills a descriptor from a relation. Once desc and rel are known to exist, data belongs to this
// function: it ends up in desc->data or is freed, and the caller must not touch it again.
void dk_relDescFill(DK_RelationDesc* desc, const SI_RelEntry* rel, const SI_Elem* related, void* data) {
  if (!desc || !rel) return;
  desc->type = rel->relid;
  SI_ElemDict* dict = SI_elemdictCurrent();
  int kind = 0;
  if (dict) {
    const char* n = SI_elemdictGetChapName(dict, rel->chp);
    if (n) {
      const std::string c = n;
      kind = c == "MODELS" ? 1 : c == "CAMERAS" ? 2 : c == "LIGHTS" ? 3 : c == "EXPRESSIONS" ? 4 : c == "CLUSTERS" ? 5 : 0;
    }
  }
  if (!kind) {
    SI_relDataFree(rel->relid, rel->chp, data);  // a descriptor of no kind keeps nothing
    return;
  }
  desc->elementKind = kind;
  ds_copyInto(&desc->name1, ds_prefixOf(related));
  ds_copyInto(&desc->name2, ds_nameOf(related));
  desc->fcurve.active = rel->activ;
  // The old curve goes first, then a copy is stored, because the curve found belongs to its
  // ANIMATION element.
  DK_fcurveDispose(&desc->fcurve.fcurve);
  desc->fcurve.fcurve = ds_copyCurve(SI_edGetFcvFromRelation(rel));
  if (ds_keepsData(rel->relid)) {
    desc->data = data;
  } else if (rel->relid == SI_REL_EXPRESSION) {
    SI_relDataFree(rel->relid, rel->chp, data);
    // Only an EXPRESSIONS element holds an expression; any other related
    // record is not one and gives no text.
    const auto* expr = related && kind == 4 ? static_cast<const SI_Expression*>(related->data) : nullptr;
    // Names and activation are already set here, so the descriptor stays usable without a text.
    if (!expr) return;
    char* left = nullptr;
    std::int32_t count = 0;
    SI_ExprVarDef* defs = nullptr;
    // Returns the right side and hands out the left side and the variable definitions through
    // pointers; all of them are released below unless rec takes them over.
    char* right = SI_getCompleteExprFormat(expr, &left, &count, &defs, 1);
    auto* rec = static_cast<DK_ConstraintExpression*>(dk_calloc(1, sizeof(DK_ConstraintExpression)));
    const std::string text = std::string(left ? left : "") + " = " + (right ? right : "");
    // The record counts only if its text could be copied too; otherwise it is freed and the
    // descriptor stays without data.
    if (rec && (rec->text = dk_strdup(text.c_str()))) {
      if (count > 0 && defs) {
        rec->pairs = static_cast<DK_StringPair*>(dk_calloc(std::size_t(count), sizeof(DK_StringPair)));
        if (rec->pairs) {
          // The pairs take over the strings of defs, so just the array is freed. Setting defs to
          // null keeps the cleanup below from freeing those strings a second time; if pairs could
          // not be allocated, defs is still set and released there.
          for (std::int32_t i = 0; i < count; ++i) rec->pairs[i] = {defs[i].name, defs[i].text};
          rec->nbPairs = count;
          std::free(defs);
          defs = nullptr;
        }
      }
      desc->data = rec;
    } else {
      std::free(rec);
    }
    if (defs) si_exprVarDefsFree(defs, count);
    std::free(left);
    std::free(right);
  } else {
    SI_relDataFree(rel->relid, rel->chp, data);
  }
}

namespace {

// The model a chain variable relation writes into: a chain leaf's nearest
// chain-root ancestor; none when the leaf has no root above it.
DK_Model* ds_chainTarget(DK_Model* m) {
  // Any model that is not a null of chainKind 3 or 4 is its own target.
  if (m->type != DK_MODEL_NULL || (m->chainKind != 3 && m->chainKind != 4)) return m;
  for (DK_Model* p = m->parent; p; p = p->parent)
    if (p->type == DK_MODEL_NULL && (p->chainKind == 1 || p->chainKind == 2)) return p;
  return nullptr;
}

// Applies one relation entry to its owner. Descriptor ids are appended to the owner's chain; the
// rest fill fittings, wave links and dynamics, and these exist for models alone. Clearing goOn
// makes the caller stop with this element.
void ds_applyOne(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t chapter, int group, SI_Elem* entry,
              SI_RelGroup* g, std::int32_t r, SI_Elem* related, bool* goOn) {
  SI_RelEntry* rel = &g->entries[r];
  const std::int32_t id = rel->relid;
  void* owner = entry->data;
  if (ds_isDescriptorId(id)) {
    DK_Constraint** chain = ds_chainOf(dict, chapter, owner);
    if (!chain) return;
    // When the id has more than one description, an entry that agrees with the first in both
    // chapters and in the owner's group, but not in the other group, is left out with its data
    // untouched.
    const int sub = si_reldictGetRelSub(rd, id, chapter, rel->chp, group, rel->grp, nullptr);
    if (sub >= 2) {
      int sc, dc, sg, dg, rank, fan;
      if (SI_reldictGetRelAttributes(rd, id, 1, 0, &sc, &dc, &sg, &dg, &rank, &fan) && sc == chapter &&
          dc == rel->chp && sg == group && dg != rel->grp)
        return;
    }
    // For these ids a repeated entry makes no second descriptor. It can only supply the activation
    // curve that the first one lacks, and the test looks at the head of the chain alone.
    if (*chain && (*chain)->type == id &&
        (id == 112 || id == 612 || id == 1112 || id == 1114 || id == 2112 || id == 2114)) {
      DK_Constraint* first = *chain;
      if (!first->fcurve.fcurve) {
        if (SI_RelEntry* r2 = SI_elemdictGetRelation(dict, rd, entry, id, rel->chp, -1)) {
          first->fcurve.active = r2->activ;
          if (r2->actfcv != -1) first->fcurve.fcurve = ds_copyCurve(SI_edGetFcvFromRelation(r2));
        }
      }
      return;
    }
    DK_Constraint* desc = DK_constraintAllocate(nullptr);
    if (!desc) return;
    // Appended at the end, so the chain keeps the order of the relations.
    DK_Constraint** end = chain;
    while (*end) end = &(*end)->next;
    *end = desc;
    // Taken only after the allocation succeeded; on failure the data stays with the relation.
    void* data = ds_takeData(rel);
    // Two neighbouring entries with the same serial id form one relation here, the second naming a
    // cluster. A copy of the cluster's name replaces the data, which is freed only when the copy
    // exists.
    if (id == 246 && r + 1 < g->count) {
      const SI_RelEntry& next = g->entries[r + 1];
      if (next.relid == 246 && next.serialid == rel->serialid && ds_named(dict, next.chp, "CLUSTERS")) {
        SI_Elem* ce = SI_elemdictGetElem(dict, next.chp, next.elem);
        const auto* k = ce ? static_cast<const DK_Kluster*>(ce->data) : nullptr;
        if (k && k->name) {
          if (char* copy = dk_strdup(k->name)) {
            SI_relDataFree(id, rel->chp, data);
            data = copy;
          }
        }
      }
    }
    dk_relDescFill(desc, rel, related, data);
    if (char** field = ds_nameFieldOf(dict, chapter, owner, id)) ds_copyInto(field, ds_nameOf(related));
    return;
  }
  if (!ds_named(dict, chapter, "MODELS")) return;
  auto* model = static_cast<DK_Model*>(owner);
  switch (id) {
    case 220: case 221: {
      DK_SplFitting* f = DK_spl_fittingAllocate();
      if (!f) return;
      ds_copyInto(&f->targetModel, ds_nameOf(related));
      ds_copyInto(&f->targetPrefix, ds_prefixOf(related));
      // Seven floats: scaling in 0 to 2, roll in 3 and translation in 4 to 6. Without data the
      // fitting keeps its allocated values.
      if (const float* v = rel->data ? ds_floatsOf(rel) : nullptr) {
        f->scaling[0] = v[0], f->scaling[1] = v[1], f->scaling[2] = v[2], f->roll = v[3];
        f->translation[0] = v[4], f->translation[1] = v[5], f->translation[2] = v[6];
        std::free(ds_takeData(rel));
      }
      DK_SplFitting** slot = id == 220 ? &model->splineFittingNode : &model->splineFittingTree;
      // The earlier fitting is disposed before its slot is reused. The loop ends here, so a model
      // takes one fitting per pass.
      DK_spl_fittingDispose(slot);
      *slot = f;
      *goOn = false;
      return;
    }
    case 230: case 231: {
      DK_PtchFitting* f = DK_ptch_fittingAllocate();
      if (!f) return;
      ds_copyInto(&f->patchName, ds_nameOf(related));
      ds_copyInto(&f->targetPrefix, ds_prefixOf(related));
      if (const float* v = rel->data ? ds_floatsOf(rel) : nullptr) {
        // Three triples in a row: for k = 1 these are v[1], v[4] and v[7].
        for (int k = 0; k < 3; ++k) f->scaling[k] = v[k], f->rotation[k] = v[3 + k], f->translation[k] = v[6 + k];
        std::free(ds_takeData(rel));
      }
      DK_PtchFitting** slot = id == 230 ? &model->patchFittingNode : &model->patchFittingTree;
      DK_ptch_fittingDispose(slot);
      *slot = f;
      *goOn = false;
      return;
    }
    case 600: case 601: {
      // The caller has checked that related has data. The link is stored on the wave and refers to
      // the model by name.
      auto* wave = static_cast<DK_Wave*>(related->data);
      DK_WaveAmodel* link = DK_wave_amodelAllocate();
      if (!link) return;
      ds_copyInto(&link->modelName, model->name);
      link->flag = id == 601 ? 1 : 0;
      DK_wave_amodelDispose(&wave->models);
      wave->models = link;
      return;
    }
    case 800: {
      DK_Model* target = ds_chainTarget(model);
      // Without a target, dynamics record or data nothing is taken, and the data stays with the
      // relation.
      if (!target || !target->dynaRoot || !rel->data) return;
      const float* v = ds_floatsOf(rel);
      DK_DynaChnVar* d = target->dynaRoot;
      // Clamped before the conversion, since a float outside the range of short has no defined
      // result: 40000 becomes 32767.
      auto s = [](float x) { return short(ds_dk_truncate(x, -32768.0f, 32767.0f)); };
      d->rcPos = s(v[0]), d->rcPosAxe[0] = s(v[1]), d->rcPosAxe[1] = s(v[2]), d->rcPosAxe[2] = s(v[3]);
      d->rcPosAcc = s(v[4]), d->rcOri = s(v[5]), d->rcOriAxe[0] = s(v[6]), d->rcOriAxe[1] = s(v[7]);
      // 2147483520 is the largest float below 2 to the power 31. The int maximum itself would
      // round up to that power and overflow in the conversion.
      d->rcOriAxe[2] = s(v[8]), d->rcOriAcc = s(v[9]), d->checkColl = s(v[10]), d->detectLevel = int(ds_dk_truncate(v[11], -2147483648.0f, 2147483520.0f));
      d->doWind = s(v[12]), d->windLevel = int(v[13]), d->doGravity = s(v[14]), d->geomUpdate = s(v[15]);
      std::free(ds_takeData(rel));
      return;
    }
    case 801: case 802: case 803: case 804: case 805: case 806: case 807: {
      // Indexed by id - 801, so 803 gives 4 and 807 gives 9; a new case label needs an entry here
      // as well.
      static const int kKinds[] = {10, 0, 4, 6, 13, 7, 9};
      DK_DynaConstrInfo* info = DK_dynaConstrInfoAllocate();
      if (!info) return;
      info->type = kKinds[id - 801];
      ds_copyInto(&info->name, ds_nameOf(related));
      ds_copyInto(&info->prefix, ds_prefixOf(related));
      if (id == 807 && rel->data) {
        info->obstacleLevel = short(ds_dk_truncate(ds_floatsOf(rel)[0], -32768.0f, 32767.0f));
        std::free(ds_takeData(rel));
      }
      // Put at the front, so the list holds the constraints in reverse order of the relations.
      info->next = model->dynaConstraints;
      model->dynaConstraints = info;
      return;
    }
    default: return;
  }
}

}  // namespace

// Applies one relation id from one group of a chapter's elements, so a full load needs a call for
// each combination. Entries are handled in stored order, on which the pairing of neighbours in
// ds_applyOne depends.
void DKscnRelFromElemDict(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t chapter, int group,
                          std::int32_t relid) {
  if (!dict || chapter < 0 || chapter >= dict->nbLists || group < 0 || group >= SI_REL_NB_GROUPS) return;
  if (!ds_named(dict, chapter, "MODELS") && !ds_named(dict, chapter, "MATERIALS") && !ds_named(dict, chapter, "CAMERAS") &&
      !ds_named(dict, chapter, "LIGHTS") && !ds_named(dict, chapter, "WAVES"))
    return;
  const std::int32_t anim = SI_elemdictFindListByName(dict, "ANIMATION");
  // Not reset between elements; entries that share a serial id count as one relation, and the
  // first whose related record exists is the one applied.
  std::int32_t lastSerial = -1;
  for (std::int32_t i = 0; i < dict->lists[chapter].nbElems; ++i) {
    SI_Elem* e = &dict->lists[chapter].elems[i];
    if (!e->data || e->isNew != SI_ELEM_DESCRIBED || !e->out.groups || group >= e->out.nbGroups) continue;
    SI_RelGroup* g = &e->out.groups[group];
    std::int32_t count = 0;
    // Entries that lead to the ANIMATION list are not counted or applied here.
    for (std::int32_t r = 0; r < g->count; ++r) count += g->entries[r].relid == relid && g->entries[r].chp != anim;
    if (!count) continue;
    if (relid == 10001) return;
    bool goOn = true;
    for (std::int32_t r = 0; r < g->count && goOn; ++r) {
      SI_RelEntry& rel = g->entries[r];
      if (rel.relid != relid || rel.chp == anim) continue;
      // -1 means no serial id, so such entries are not taken for repeats of each other.
      if (rel.serialid != -1 && rel.serialid == lastSerial) continue;
      SI_Elem* related = SI_elemdictGetElem(dict, rel.chp, rel.elem);
      if (!related || !related->data) continue;
      // Set only after the related record was found, so an entry without one does not block the
      // next entry of the same serial id.
      lastSerial = rel.serialid;
      ds_applyOne(dict, rd, chapter, group, e, g, r, related, &goOn);
    }
  }
}
