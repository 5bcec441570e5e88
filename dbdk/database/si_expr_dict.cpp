// Expressions stored in the element dictionary: the expression element, the
// relations from the target to it and to every source, and reconnecting a
// loaded expression's references to the relations of the description.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_fcvtypes.h"
#include "dbdk/database/si_expr_walk.h"
#include "dbdk/database/si_exprreldata.h"
#include "dbdk/database/si_filenames.h"
#include "dbdk/database/si_reldata.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_relations.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"

// Stores an expression as an element of the EXPRESSIONS chapter and ties its target to it by a run
// of SI_REL_EXPRESSION relations that share one serial number: one to the expression element, then
// one for each parameter it reads. SI_edElementSetExpression builds that run.
// SI_expressionsRegenerate goes the other way for described elements: si_expressArgsRegenerate
// gathers a run into slots, and si_exprResolveRelation copies chapter and element from the slots
// into the parameters whose argNum picks them.
std::int16_t SI_addInDictionary = 1;

namespace {

// The target is the left operand of the root, so SI_edElementSetExpression first checks that the
// root is an assignment.
const SI_ExprValue* targetOf(const SI_Expression* expr) {
  return expr && expr->root ? si_expGetParamValue(expr->root->left.node) : nullptr;
}

// Custom parameters all share the one group the attribute dictionary gives; the others go by their
// fcurve type.
int groupOf(const SI_ExprValue* ref) {
  int group = 0;
  if (ref->kind == SI_EXPV_CUSPARAM) si_expGetCustomFcvGroup(&group);
  else group = SI_fcvGetRelGrpFromType(ref->u.param->fcurveType);
  return group;
}

// The custom name is duplicated so that the relation data does not depend on the expression's own
// string.
SI_ExprSourceData* sourceData(const SI_ExprValue* ref) {
  auto* d = static_cast<SI_ExprSourceData*>(dk_calloc(1, sizeof(SI_ExprSourceData)));
  d->fcurveType = ref->u.param->fcurveType;
  if (ref->kind == SI_EXPV_CUSPARAM && ref->u.param->customName) d->customName = strdup(ref->u.param->customName);
  return d;
}

// Adds the relation and hands it its data; data the add refused is freed.
void addOwned(SI_ElemDict* dict, const SI_ExprValue* target, int tgroup, int dstChap, int dstGroup,
              std::int32_t dst, std::int32_t serial, void* data) {
  const SI_ExprParam* t = target->u.param;
  SI_elemdictAddSerialRelation(dict, &SI_RD, t->chapter, dstChap, tgroup, dstGroup, t->elemIndex, dst,
                               SI_REL_EXPRESSION, serial, 1, -1, nullptr, 1, 0);
  SI_Elem* src = SI_elemdictGetElem(dict, t->chapter, t->elemIndex);
  SI_RelEntry* e = nullptr;
  if (src && tgroup >= 0 && tgroup < SI_REL_NB_GROUPS) {
    SI_RelGroup& g = src->out.groups[tgroup];
    // The search runs from the end and takes only an entry that has no data yet. When an
    // expression reads two parameters of one element, both relations have the same id, serial,
    // chapter and element, and the empty data is what tells the new one apart.
    for (std::int32_t i = g.count - 1; i >= 0 && !e; --i)
      if (g.entries[i].relid == SI_REL_EXPRESSION && g.entries[i].serialid == serial && g.entries[i].chp == dstChap &&
          g.entries[i].elem == dst && !g.entries[i].data)
        e = &g.entries[i];
  }
  if (e) SI_elemdictSetRelationData(e, data, 1);
  else SI_relDataFree(SI_REL_EXPRESSION, dstChap, data);
}

// Adds one relation per parameter reference, in walk order and without merging repeats, since the
// position in the run later serves as the argument number. Returns 0 when the tree reads no
// parameter.
int addSources(SI_ElemDict* dict, const SI_ExprValue* target, int tgroup, const SI_ExprNode* tree,
               std::int32_t serial) {
  int added = 0;
  si_exprWalkValues(tree, [&](const SI_ExprValue* v) {
    if (v->kind != SI_EXPV_PARAM && v->kind != SI_EXPV_CUSPARAM) return;
    addOwned(dict, target, tgroup, v->u.param->chapter, groupOf(v), v->u.param->elemIndex, serial, sourceData(v));
    added = 1;
  });
  return added;
}

}  // namespace

std::int16_t si_expGetCustomFcvGroup(int* group) {
  if (group) *group = SI_attdictGetGroupCustomFcurve();
  return 1;
}

// The block starts zeroed, so an expression without a target yields data with blank fields. The
// custom name is copied only for the custom parameter type.
SI_ExprRelData* si_exprInitRelData(const SI_Expression* expr, int, void*) {
  auto* d = static_cast<SI_ExprRelData*>(dk_calloc(1, sizeof(SI_ExprRelData)));
  if (const SI_ExprValue* t = targetOf(expr)) {
    d->fcurveType = t->u.param->fcurveType;
    d->subId = t->u.param->subId;
    d->clusterIndex = t->u.param->clusterElem;
    d->clusterName = t->u.param->clusterName;
    if (d->fcurveType == SI_EXPR_CUSTOM_PARAM && t->u.param->customName)
      d->customName = strdup(t->u.param->customName);
  }
  return d;
}

const char* SI_edAddExpression(const char* name, SI_Expression* expr) {
  SI_ElemDict* dict = SI_elemdictCurrent();
  std::int32_t ch = SI_cid.EXPRESSIONS;
  // Clearing SI_addInDictionary turns storing off, and callers then get null.
  if (!SI_addInDictionary || !dict || ch < 0 || ch >= dict->nbLists) return nullptr;
  // An empty chapter first receives a root element without data. The expressions go below it at
  // level 1, which is the level si_expressionsWrite looks for.
  if (dict->lists[ch].nbElems == 0) {
    SI_DbListNode* root = SI_dbListNodeAllocate();
    root->name = strdup("express_file");
    root->fullName = SI_dbFormatFullName(root);
    SI_elemdictAddElem(dict, ch, root, nullptr, 0, nullptr, 0);
  }
  std::string used = name && name[0] ? name : SI_elemdictGetNewName(dict, ch, "expr");
  SI_DbListNode* node = SI_dbListNodeAllocate();
  node->name = strdup(used.c_str());
  node->fullName = SI_dbFormatFullName(node);
  std::int32_t i = SI_elemdictAddElem(dict, ch, node, expr, 0, nullptr, 0);
  SI_Elem* el = SI_elemdictGetElem(dict, ch, i);
  if (!el) return nullptr;
  el->level = 1;
  return el->fileName->name;
}

// With index -1 the expression becomes a new element, otherwise it replaces the data of the
// element at index. Either way the dictionary keeps the expr pointer itself, so the caller must
// not free it after success.
SI_RelEntry* SI_edElementSetExpression(SI_Expression* expr, char** name, std::int32_t index) {
  SI_ElemDict* dict = SI_elemdictCurrent();
  std::int32_t ch = SI_cid.EXPRESSIONS;
  if (!dict || !expr || !expr->root || !si_expIsAssignOper(SI_expGetOper(expr->root))) return nullptr;
  const SI_ExprValue* target = targetOf(expr);
  if (!target) return nullptr;
  SI_ExprRelData* relData = si_exprInitRelData(expr);
  const char* given = name ? *name : nullptr;
  if (index == -1) {
    const char* used = SI_edAddExpression(given, expr);
    if (!used) {
      SI_exprRelDataDispose(relData);
      return nullptr;
    }
    // A caller that passed a null *name receives an allocated copy of the generated name.
    if (name && !*name) *name = strdup(used);
  } else {
    SI_Elem* el = SI_elemdictGetElem(dict, ch, index);
    if (!el) {
      SI_exprRelDataDispose(relData);
      return nullptr;
    }
    // Setting the same expression again must not free it, because the pointer is stored again just
    // below.
    if (el->data != expr) {
      SI_Expression* old = static_cast<SI_Expression*>(el->data);
      SI_expressDataDispose(old);
      std::free(old);
    }
    SI_elemdictSetElemData(dict, ch, index, expr);
    el->dirty = 1;
    if (given && el->fileName && (!el->fileName->name || std::strcmp(el->fileName->name, given) != 0))
      SI_elemdictChangeName(dict, ch, el, el->fileName->prefix, given);
  }
  // The element is looked up by its data pointer, which serves both the new and the replaced case;
  // the name is only a fallback.
  std::int32_t exprIndex = SI_elemdictFindElemByData(dict, ch, expr);
  if (exprIndex < 0 && name && *name) exprIndex = SI_elemdictFindElemByNameOnly(dict, ch, nullptr, *name, -1, 0);
  int tgroup = groupOf(target);
  std::int32_t serial = SI_elemdictGetRelSerialNumber();
  // This relation goes in before the sources, because si_expressArgsRegenerate counts as sources
  // only the entries that follow it.
  addOwned(dict, target, tgroup, ch, tgroup, exprIndex, serial, relData);
  // The right side comes first, then the variables in order. The whole run carries the same
  // serial, which is how it is found again.
  int added = addSources(dict, target, tgroup, expr->root->right, serial);
  for (int i = 0; i < expr->nbVariables; ++i) added |= addSources(dict, target, tgroup, expr->variables[i].tree, serial);
  // An expression that reads no parameter, such as a constant, gets a relation from the target to
  // itself, so the run still has a source.
  if (!added)
    addOwned(dict, target, tgroup, target->u.param->chapter, tgroup, target->u.param->elemIndex, serial,
             sourceData(target));
  SI_Elem* t = SI_elemdictGetElem(dict, target->u.param->chapter, target->u.param->elemIndex);
  return t ? SI_elemdictSetRelToSerialid(dict, t, SI_REL_EXPRESSION, serial, 1) : nullptr;
}

namespace {

// argNum picks the slot: with three slots, 0 is the target and 1 and 2 are sources. A number
// outside the range leaves the parameter as it was.
void resolveParam(SI_ExprParam* p, const SI_ExprParam* slots, int nbSlots) {
  if (p->argNum < 0 || p->argNum >= nbSlots) return;
  p->chapter = slots[p->argNum].chapter;
  p->elemIndex = slots[p->argNum].elemIndex;
  // A cluster can be looked up only now that the model is known. The name serves this lookup alone
  // and is then freed, with clusterElem taking its place.
  if (p->chapter == SI_cid.MODELS && (p->fcurveType == 183 || p->fcurveType == 184)) {
    p->clusterElem = -1;
    SI_Elem* el = SI_elemdictGetElem(SI_elemdictCurrent(), p->chapter, p->elemIndex);
    const auto* model = static_cast<const DK_Model*>(el ? el->data : nullptr);
    std::int32_t code = 0;
    si_expFindValidCluster(model ? model->clusters : nullptr, p->clusterName, p->fcurveType, p->subId,
                           &p->clusterElem, &code);
    // A mismatch is only reported; the parameter keeps clusterElem -1 and the resolving goes on.
    if (code && SI_exprGetErrorMsg(code)) SI_statusDisplayMessage(SI_exprGetErrorMsg(code), 2);
    std::free(p->clusterName);
    p->clusterName = nullptr;
  }
}

}  // namespace

// In an assignment the target also takes its fcurve type from slot 0, and only the right side is
// walked. Any other tree, such as a variable's, is walked whole.
void si_exprResolveRelation(SI_ExprNode* tree, const SI_ExprParam* slots, int nbSlots) {
  if (!tree || !slots || nbSlots <= 0) return;
  SI_ExprNode* rest = tree;
  if (si_expIsAssignOper(SI_expGetOper(tree))) {
    if (SI_ExprValue* t = si_expGetParamValue(tree->left.node)) {
      resolveParam(t->u.param, slots, nbSlots);
      t->u.param->fcurveType = slots[0].fcurveType;
    }
    rest = tree->right;
  }
  si_exprWalkValues(rest, [&](const SI_ExprValue* v) {
    if (v->kind == SI_EXPV_PARAM || v->kind == SI_EXPV_CUSPARAM) resolveParam(v->u.param, slots, nbSlots);
  });
}

// Returns 1 when the references were reconnected, and 0 when the run has no expression relation or
// the element holds no expression.
int si_expressArgsRegenerate(SI_ElemDict* dict, SI_Elem* target, std::int32_t chapter, std::int32_t index,
                             SI_Elem* exprElem, const SI_RelEntry* entry, int freeData) {
  if (!target || !entry || entry->grp < 0 || entry->grp >= SI_REL_NB_GROUPS) return 0;
  SI_RelGroup& g = target->out.groups[entry->grp];
  const std::int32_t serial = entry->serialid;
  std::int32_t k = 0;
  while (k < g.count && !(g.entries[k].relid == SI_REL_EXPRESSION && g.entries[k].serialid == serial)) ++k;
  std::vector<SI_ExprParam> slots(1);
  std::int32_t exprAt = -1;
  for (; k < g.count; ++k) {
    const SI_RelEntry& e = g.entries[k];
    if (e.relid != SI_REL_EXPRESSION || e.serialid != serial) {
      // Foreign entries are skipped until the expression relation is found; after it the first
      // foreign entry ends the run. Entries expression, b, c, other give three slots: the target,
      // b and c.
      if (exprAt >= 0) break;
      continue;
    }
    if (e.chp == SI_cid.EXPRESSIONS) {
      exprAt = k;
      // A further expression relation with this serial starts the sources anew, keeping only the
      // target's slot.
      slots.resize(1);
    } else if (exprAt >= 0) {
      SI_ExprParam p{};
      p.chapter = e.chp;
      p.elemIndex = e.elem;
      slots.push_back(p);
    }
  }
  if (exprAt < 0) return 0;
  auto* expr = static_cast<SI_Expression*>(exprElem ? exprElem->data : nullptr);
  if (!expr || !expr->root) return 0;
  SI_RelEntry& ee = g.entries[exprAt];
  slots[0].chapter = chapter;
  slots[0].elemIndex = index;
  // The target's fcurve type comes from the relation data, so it must be read before that data is
  // released below.
  slots[0].fcurveType = ee.data ? static_cast<SI_ExprRelData*>(ee.data)->fcurveType : 0;
  for (int i = 0; i < expr->nbVariables; ++i)
    si_exprResolveRelation(expr->variables[i].tree, slots.data(), static_cast<int>(slots.size()));
  si_exprResolveRelation(expr->root, slots.data(), static_cast<int>(slots.size()));
  if (freeData) SI_elemdictDisposeRelationData(&ee);
  SI_elemdictSetRelToSerialid(dict, target, SI_REL_EXPRESSION, serial, 1);
  return 1;
}

void SI_expressionsRegenerate(SI_ElemDict* dict) {
  std::int32_t ch = SI_cid.EXPRESSIONS;
  if (!dict || ch < 0 || ch >= dict->nbLists) return;
  // Relations in groups outside this list are not followed.
  static const int kGroups[] = {0, 1, 2, 3, 5};
  for (std::int32_t i = 0; i < dict->lists[ch].nbElems; ++i) {
    SI_Elem* el = SI_elemdictGetElem(dict, ch, i);
    // Only expressions that came from a description need reconnecting.
    if (!el || el->status == SI_ELEM_DELETED || el->isNew != SI_ELEM_DESCRIBED) continue;
    for (int group : kGroups) {
      int chp = 0;
      std::int32_t idx = -1;
      for (SI_Elem* target = SI_elemdictFindRelatedElem(dict, el, 0, group, SI_REL_EXPRESSION, -1, &chp, &idx);
           target; target = SI_elemdictFindNextRelatedElem(dict, el, 0, group, SI_REL_EXPRESSION, -1, &chp, &idx)) {
        const SI_RelEntry* e = SI_elemdictGetCurRelation(dict, el, 0, group);
        if (!e || e->grp < 0 || e->grp >= SI_REL_NB_GROUPS) continue;
        // The position of the target's group is put back after the call, so the regeneration does
        // not change which relation is current there.
        std::int32_t saved = target->out.groups[e->grp].position;
        si_expressArgsRegenerate(dict, target, chp, idx, el, e, 1);
        target->out.groups[e->grp].position = saved;
      }
    }
  }
}
