// Hierarchy animations after reading: every curve becomes an ANIMATION entry
// of its own (named after the animated element and the curve type), then
// each is related to the element it animates.
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_chapter_read.h"
#include "dbdk/database/si_fcvtypes.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"

namespace {

// Splits each hierarchy animation in the dictionary into single-curve ANIMATION entries, then
// connects those entries to the elements they animate. SI_elemdictExpandAnimations does the
// splitting and has to run first, because the relating step finds an entry by the curve pointer
// that it shares with the animation's row. SI_elemdictSetAnimationRelations then matches row names
// to elements below the animated root, through one name index kept for the whole pass. In both
// passes level 0 marks a hierarchy animation, and the split curves sit at least one level deeper.
char* ae_dup(const char* s) { return s ? dk_strdup(s) : nullptr; }

// The elements of one chapter by (name, root): the first live one wins.
struct ae_NameRootIndex {
  // -1 means nothing is indexed yet, so the first chapter asked for always differs from it and
  // triggers a build.
  std::int32_t chapter = -1;
  std::unordered_map<std::string, std::int32_t> map;
  // The root comes first, so the first slash ends the number even if the name holds slashes: root
  // 12 and "arm" give "12/arm".
  static std::string key(const char* name, std::int32_t root) { return std::to_string(root) + "/" + name; }
  // Stores positions as they are now; elements added or deleted later in this chapter don't show
  // until the next build.
  void build(SI_ElemDict* dict, std::int32_t c) {
    chapter = c;
    map.clear();
    const SI_ElemList& l = dict->lists[c];
    for (std::int32_t i = 0; i < l.nbElems; ++i) {
      const SI_Elem& e = l.elems[i];
      if (e.status == SI_ELEM_VALID && e.fileName && e.fileName->name) map.emplace(key(e.fileName->name, e.root), i);
    }
  }
};

}  // namespace

// Gives each curve of one hierarchy animation an entry of its own. index is the position of elem
// in the ANIMATION chapter and becomes the root of the new entries.
void si_elemdictExpandHierAnim(SI_ElemDict* dict, SI_Elem* elem, std::int32_t index) {
  const std::int32_t anim = SI_elemdictFindListByName(dict, "ANIMATION");
  if (!elem || !elem->data || anim < 0) return;
  auto* h = static_cast<SI_Hieranim*>(elem->data);
  // Version and level are copied before the loop, which adds to the list that elem may sit in;
  // elem itself isn't read again after that.
  const std::string major = elem->fileName && elem->fileName->major ? elem->fileName->major : "1";
  const std::string minor = elem->fileName && elem->fileName->minor ? elem->fileName->minor : "0";
  const std::int32_t depth = elem->level + 1;
  for (std::int32_t r = 0; r < h->nbRows; ++r) {
    SI_DbFileNameParts parts;
    dbfilenameExpand(h->rows[r].name ? h->rows[r].name : "", parts);
    for (std::int32_t k = 0; k < h->rows[r].nbItems; ++k) {
      // Only items of kind 0 are curves; casting another kind to a curve later would misread it.
      if (h->rows[r].kinds[k] != 0 || !h->rows[r].items[k]) continue;
      SI_DbListNode* node = SI_dbListNodeAllocate();
      if (!node) continue;
      node->prefix = ae_dup(parts.name.c_str());
      node->name = ae_dup(SI_fcvGetName(h->rows[r].items[k]));
      // The node arrives with its own version strings, which are released before being replaced.
      std::free(node->major), std::free(node->minor);
      node->major = ae_dup(major.c_str()), node->minor = ae_dup(minor.c_str());
      // The full name is formatted from the node, so this has to follow the setting of its parts.
      node->fullName = SI_dbFormatFullName(node);
      // The entry holds the same curve pointer as the row, with no copy made; ae_relateOne looks
      // entries up by that pointer.
      const std::int32_t i = SI_elemdictAddElem(dict, anim, node, h->rows[r].items[k], -1, nullptr, 0);
      SI_Elem* e = SI_elemdictGetElem(dict, anim, i);
      if (!e) {
        // No entry took the node, so it is still owned here.
        SI_dbListNodeFree(node);
        continue;
      }
      e->level = depth;
      e->root = index;
    }
  }
}

void SI_elemdictExpandAnimations(SI_ElemDict* dict) {
  const std::int32_t anim = SI_elemdictFindListByName(dict, "ANIMATION");
  if (anim < 0) return;
  // The count is read afresh on each turn because the expansion adds to this same list. The
  // entries it adds have level 1, so the test below skips them.
  for (std::int32_t i = 0; i < dict->lists[anim].nbElems; ++i) {
    SI_Elem* e = SI_elemdictGetElem(dict, anim, i);
    if (e && e->isNew == SI_ELEM_DESCRIBED && e->level == 0) si_elemdictExpandHierAnim(dict, e, i);
  }
}

// Finds the element a row animates, by name below the given root, and returns its position or -1.
// For SCENES the answer is always 0. The animation's chapter isn't checked against the number of
// lists, so the caller must pass a valid one.
std::int32_t SI_elemdictGetElemFromHierAnim(SI_ElemDict* dict, const SI_Hieranim* anim, std::int32_t row,
                                            SI_Elem*, std::int32_t root) {
  if (!dict || !anim || row < 0 || row >= anim->nbRows) return -1;
  if (anim->chapter == SI_elemdictFindListByName(dict, "SCENES")) return 0;
  SI_DbFileNameParts parts;
  dbfilenameExpand(anim->rows[row].name ? anim->rows[row].name : "", parts);
  const SI_ElemList& l = dict->lists[anim->chapter];
  for (std::int32_t i = 0; i < l.nbElems; ++i) {
    const SI_Elem& e = l.elems[i];
    if (e.status == SI_ELEM_VALID && e.root == root && e.fileName && e.fileName->name && parts.name == e.fileName->name)
      return i;
  }
  return -1;
}

namespace {

// Connects the curves of one hierarchy animation. names is carried over between calls and rebuilt
// only when the animated chapter changes, which spares a scan of the chapter for each row.
std::int32_t ae_relateOne(SI_ElemDict* dict, const SI_RelDict* rd, SI_Elem* elem, ae_NameRootIndex& names) {
  auto* h = static_cast<SI_Hieranim*>(elem->data);
  const std::int32_t animChap = SI_elemdictFindListByName(dict, "ANIMATION");
  // The level is tested before h is read: a split entry's data is a curve, not an SI_Hieranim.
  if (!h || elem->level != 0 || h->chapter < 0 || h->chapter >= dict->nbLists) return 0;
  const std::int32_t animRel = SI_relGetAnimFRelFromChapter(h->chapter);
  int chp = -1;
  std::int32_t rootIndex = -1;
  // The animation's own relation leads to the root it animates. Row names are looked up below that
  // root only, so equal names in two models don't mix.
  if (!SI_elemdictFindRelatedElem(dict, elem, 0, 0, animRel, h->chapter, &chp, &rootIndex)) return 0;
  const bool scenes = h->chapter == SI_elemdictFindListByName(dict, "SCENES");
  if (!scenes && names.chapter != h->chapter) names.build(dict, h->chapter);
  std::int32_t count = 0;
  for (std::int32_t r = 0; r < h->nbRows; ++r) {
    SI_HieranimRow& row = h->rows[r];
    if (row.nbItems < 1) continue;
    SI_DbFileNameParts parts;
    dbfilenameExpand(row.name ? row.name : "", parts);
    std::int32_t target = -1;
    if (scenes) {
      target = 0;
    } else {
      auto it = names.map.find(ae_NameRootIndex::key(parts.name.c_str(), rootIndex));
      target = it == names.map.end() ? -1 : it->second;
    }
    if (target < 0) {
      // A row without a target is reported and its curves are passed on for deletion; the other
      // rows still go through.
      const std::string text = "No element [" + std::string(row.name ? row.name : "") + "] found to connect fcurve";
      SI_statusDisplayMessage(text.c_str(), 2);
      for (std::int32_t k = 0; k < row.nbItems; ++k) {
        if (row.kinds[k] != 0) continue;
        const std::int32_t c = SI_elemdictFindElemByData(dict, animChap, row.items[k]);
        if (SI_Elem* ce = SI_elemdictGetElem(dict, animChap, c)) SI_elemdictSetDeleteElem(dict, animChap, ce, c, -1, 0, 1);
      }
      continue;
    }
    for (std::int32_t k = 0; k < row.nbItems; ++k) {
      if (row.kinds[k] != 0 || !row.items[k]) continue;
      const std::int32_t c = SI_elemdictFindElemByData(dict, animChap, row.items[k]);
      // The curve has no ANIMATION entry, so there is nothing to relate.
      if (c < 0) continue;
      const int type = static_cast<const DK_Fcurve*>(row.items[k])->type;
      int id = 0, rule = 1, position = 0;
      SI_fcvGetRelInfo(type, &id, &rule, &position);
      SI_Elem* owner = SI_elemdictGetElem(dict, h->chapter, target);
      if (!owner) continue;
      // A curve of no relation of its own (11000), or a record that names
      // the relation it activates, as the save writes every activation
      // curve: whatever its type, that curve animates the relation.
      if (id == 11000 || row.relids[k] >= 0) {
        SI_RelEntry* rel = SI_elemdictGetRelation(dict, rd, owner, row.relids[k], SI_ANY_CHAPTER,
                                                  row.relids[k] == SI_REL_EXPRESSION && row.occids[k] == 566 ? -1
                                                                                                             : row.occids[k]);
        if (rel) {
          // The relation records the curve's position in the ANIMATION chapter. If no relation was
          // found the curve stays unconnected, and in either case it is left out of the count.
          rel->actfcv = c;
          SI_elemdictAddUnCompleteRelation(dict, rd, h->chapter, animChap, target, c, 11000, 1, 0, nullptr, 1);
        }
        continue;
      }
      // Counted before the checks below, so the result can exceed the number of relations added: a
      // curve whose id is 0 counts but gets none.
      ++count;
      if (id == 0) continue;
      int sc, dc, sg, dg, rank, fan;
      // The attributes are filled by this call, so sc is read only after it succeeds. The relation
      // must start in the animated chapter or accept any.
      if (SI_reldictGetRelAttributes(rd, id, rule, 0, &sc, &dc, &sg, &dg, &rank, &fan) &&
          (sc == SI_ANY_CHAPTER || sc == h->chapter))
        SI_elemdictAddUnCompleteRelation(dict, rd, h->chapter, animChap, target, c, id, rule, 0, nullptr, row.act[k]);
    }
  }
  return count;
}

}  // namespace

std::int32_t SI_elemdictSetAnimRelation(SI_ElemDict* dict, const SI_RelDict* rd, SI_Elem* elem, std::int32_t,
                                        SI_Elem*, int, int, int) {
  // A single element gets a fresh index; for many, SI_elemdictSetAnimationRelations shares one.
  ae_NameRootIndex names;
  return elem ? ae_relateOne(dict, rd, elem, names) : 0;
}

std::int32_t SI_elemdictSetAnimationRelations(SI_ElemDict* dict, const SI_RelDict* rd, int) {
  const std::int32_t anim = SI_elemdictFindListByName(dict, "ANIMATION");
  if (anim < 0) return 0;
  ae_NameRootIndex names;
  for (std::int32_t i = 0; i < dict->lists[anim].nbElems; ++i) {
    SI_Elem* e = SI_elemdictGetElem(dict, anim, i);
    if (e && e->isNew == SI_ELEM_DESCRIBED && e->level == 0) ae_relateOne(dict, rd, e, names);
  }
  // Returns the size of the ANIMATION chapter, not the number of curves connected.
  return dict->lists[anim].nbElems;
}
