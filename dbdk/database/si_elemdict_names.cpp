// Element dictionary: renaming, new names, file-name records from names,
// name order and the scene element.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_elemdict_index.h"
#include "dbdk/dk_memory.h"

namespace {

// Names change in the function that holds it: the lookup index is rebuilt
// on the next lookup.
struct IndexStaleAfter {
  SI_ElemDict* dict;
  // Runs on every return of the holding function, early ones included, and therefore after its
  // last change to a name.
  ~IndexStaleAfter() { si_elemdictIndexStale(dict); }
};

// Two missing names do not count as the same; a caller that wants that tests for it separately.
bool sameNameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Copies before it frees, so text may point into the field's present string. A null text leaves
// the field null.
void replaceText(char*& field, const char* text) {
  char* copy = text ? dk_strdup(text) : nullptr;
  std::free(field);
  field = copy;
}

// fullName is derived from the other name fields, so callers run this after their last change to
// prefix, name or version.
void reformat(SI_DbListNode* node) {
  char* full = SI_dbFormatFullName(node);
  node->fullName = full;
}

bool isHexDigit(unsigned char c) { return std::isxdigit(c) != 0; }

}  // namespace

// Compares bytes, with null read as empty and a name that is the start of the other coming first.
// An underscore sorts before a hex digit, against its ASCII place after '0' to '9' and 'A' to 'F':
// "cube_2" comes before "cube2".
int SI_compareElemName(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
  while (*x && *x == *y) ++x, ++y;
  if (!*x && !*y) return 0;
  if (!*x) return -1;
  if (!*y) return 1;
  if (*x == '_' && isHexDigit(*y)) return -1;
  if (isHexDigit(*x) && *y == '_') return 1;
  return int(*x) - int(*y);
}

// Strips the digits at the end of base and adds one to the largest number in use: for "cube12",
// with cube7 the highest in the chapter, the result is "cube8". A null base gives the stem "obj".
// The returned text lives in a per-thread buffer that the next call on that thread overwrites,
// including calls through SI_elemdictGetNewName and SI_elemdictGetNewPrefix, so copy it before
// asking for another.
const char* SI_elemdictGetNewNameId(SI_ElemDict* dict, std::int32_t chapter, const char* base, std::int32_t* number,
                                    std::int16_t prefixMode) {
  thread_local std::string result;
  std::string stem = base ? base : "obj";
  if (base) {
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) stem.pop_back();
  }
  // Kept by the list's index: naming n elements one after another costs n.
  std::int32_t largest = 0;
  if (dict && chapter >= 0 && chapter < dict->nbLists)
    largest = si_elemlistLargestNumbered(&dict->lists[chapter], stem, prefixMode);
  // At INT_MAX the number stays put instead of overflowing.
  std::int32_t next = largest == INT_MAX ? INT_MAX : largest + 1;
  if (number) *number = next;
  result = stem + std::to_string(next);
  return result.c_str();
}

const char* SI_elemdictGetNewName(SI_ElemDict* dict, std::int32_t chapter, const char* base) {
  return SI_elemdictGetNewNameId(dict, chapter, base, nullptr, 0);
}

const char* SI_elemdictGetNewPrefix(SI_ElemDict* dict, std::int32_t chapter, const char* base) {
  return SI_elemdictGetNewNameId(dict, chapter, base, nullptr, 1);
}

// Builds a record from a file name. Prefix, name and version come from the expanded name, while
// fullName is the given text, cut at its suffix on request. The strings are copies; the result is
// null when no record could be allocated.
SI_DbListNode* SI_dbScnGetListNode(const char* fileName, const char* sourcePath, std::int16_t cutSuffix) {
  const char* name = fileName ? fileName : "";
  SI_DbFileNameParts parts;
  dbfilenameExpand(name, parts);
  SI_DbListNode* node = SI_dbListNodeAllocate();
  if (!node) return nullptr;
  if (sourcePath && *sourcePath) node->sourcePath = dk_strdup(sourcePath);
  node->prefix = dk_strdup(parts.prefix.c_str());
  node->name = dk_strdup(parts.name.c_str());
  replaceText(node->major, parts.major.c_str());
  replaceText(node->minor, parts.minor.c_str());
  node->mode = 0;
  std::size_t len = std::strlen(name);
  std::size_t cut = len;
  if (cutSuffix) {
    // Searches backwards for the suffix dot and stops at a '-', so a dot inside the version is not
    // taken for it: "cube.1-0.mdl" is cut at 8 to "cube.1-0", while "cube.1-0" stays whole. Index
    // 0 is not tested, so a leading dot cannot leave an empty name.
    for (std::size_t i = len; i-- > 1;) {
      if (name[i] == '-') break;
      if (name[i] == '.') {
        cut = i;
        break;
      }
    }
  }
  node->fullName = dk_strndup(name, cut);
  return node;
}

// subDir, major and minor are taken over even when null, which clears them in dst; sourcePath,
// prefix and name are replaced only when src has them. fullName is rebuilt from the result instead
// of copied, and the returned pointer still belongs to dst.
char* SI_dbListNodeCopyInfo(const SI_DbListNode* src, SI_DbListNode* dst) {
  replaceText(dst->subDir, src->subDir);
  replaceText(dst->major, src->major);
  replaceText(dst->minor, src->minor);
  if (src->sourcePath) replaceText(dst->sourcePath, src->sourcePath);
  if (src->prefix) replaceText(dst->prefix, src->prefix);
  if (src->name) replaceText(dst->name, src->name);
  dst->date = src->date;
  dst->mode = src->mode;
  reformat(dst);
  return dst->fullName;
}

// Gives newPrefix to the elements the two flags pick: onlyUnprefixed takes those without a prefix,
// matchOld those whose prefix is oldPrefix. Scenes, pictures, shared elements and expressions
// below level 0 keep their names. dict must not be null.
void SI_elemdictChangeDscName(SI_ElemDict* dict, int /*ignored*/, const char* newPrefix, std::int16_t onlyUnprefixed,
                              std::int16_t matchOld, const char* oldPrefix) {
  const IndexStaleAfter names{dict};
  for (std::int32_t c = 0; c < dict->nbLists; ++c) {
    if (c == SI_cid.SCENES || c == SI_cid.PICTURES) continue;
    SI_ElemList& list = dict->lists[c];
    for (std::int32_t i = 0; i < list.nbElems; ++i) {
      SI_Elem& e = list.elems[i];
      if (e.status != SI_ELEM_VALID || e.share || !e.fileName) continue;
      if (c == SI_cid.EXPRESSIONS && e.level != 0) continue;
      SI_DbListNode* n = e.fileName;
      // A name read from a file has an empty prefix, not none: both count
      // as unprefixed.
      bool give = false;
      // Tested first, so that with matchOld an element already carrying newPrefix is not
      // reformatted and marked as created again.
      if (matchOld && newPrefix && sameNameText(n->prefix, newPrefix))
        give = false;
      else if (onlyUnprefixed && (!n->prefix || !*n->prefix))
        give = true;
      else if (matchOld && oldPrefix && sameNameText(n->prefix, oldPrefix))
        give = true;
      if (!give) continue;
      replaceText(n->prefix, newPrefix);
      reformat(n);
      e.isNew = SI_ELEM_CREATED;
    }
  }
}

// Passes prefix and share state to the valid elements whose root is the given index. The root
// itself is among them when its root field holds its own index, as SI_elemdictUpdateHierInfo sets
// it.
void SI_elemdictPropagatePrfxAndShare(SI_ElemDict* dict, std::int32_t chapter, std::int32_t root,
                                      const char* prefix, std::int16_t share) {
  const IndexStaleAfter names{dict};
  if (!dict || chapter < 0 || chapter >= dict->nbLists) return;
  SI_ElemList& list = dict->lists[chapter];
  for (std::int32_t i = 0; i < list.nbElems; ++i) {
    SI_Elem& e = list.elems[i];
    if (e.status != SI_ELEM_VALID || e.root != root) continue;
    // Set before the record test, so an element without a file record still gets the share state.
    e.share = share;
    if (!e.fileName) continue;
    // Two missing prefixes are equal here, but a missing and an empty one are not, so the record
    // is then rewritten.
    bool equal = (!prefix && !e.fileName->prefix) || sameNameText(prefix, e.fileName->prefix);
    if (equal) continue;
    replaceText(e.fileName->prefix, prefix);
    reformat(e.fileName);
  }
}

// Returns 1 when the element has the wanted name afterwards, and also for a null element. It
// returns 0, with the names unchanged, when there is no file record, the name cleans to nothing or
// the search finds the name in use. Renaming a scene or a model also changes the prefixes of other
// elements.
int SI_elemdictChangeName(SI_ElemDict* dict, std::int32_t chapter, SI_Elem* elem, const char* prefix,
                          const char* name) {
  if (!elem) return 1;
  if (!elem->fileName) return 0;
  // The validity check works on a copy, so the caller's text is left alone. Its result belongs to
  // this function and is freed on each path, except for newName, which the record takes over.
  char* newPrefix = prefix ? SI_dbnameCheckValidity(dk_strdup(prefix), 1) : nullptr;
  char* newName = SI_dbnameCheckValidity(dk_strdup(name ? name : ""), 0);
  // A name that cleans to nothing cannot name a file.
  if (!newName) {
    std::free(newPrefix);
    return 0;
  }
  // A prefix that cleans to nothing counts as an empty one.
  const char* p = prefix ? (newPrefix ? newPrefix : "") : nullptr;
  if (SI_elemdictFindElemByPrjName(dict, chapter, elem, p, newName, 0, -1, 0) >= 0) {
    std::free(newPrefix);
    std::free(newName);
    return 0;
  }
  SI_DbListNode* n = elem->fileName;
  // A null prefix matches only a record that has none. If the record holds an empty prefix, the
  // rename goes on and stores an empty one again.
  bool same = p ? (n->prefix && std::strcmp(n->prefix, p) == 0 && sameNameText(n->name, newName))
                : (!n->prefix && sameNameText(n->name, newName));
  if (same) {
    std::free(newPrefix);
    std::free(newName);
    return 1;
  }
  std::free(n->name);
  n->name = newName;
  replaceText(n->prefix, p ? p : "");
  // p may point into newPrefix, so this comes after the prefix has been copied into the record.
  std::free(newPrefix);
  reformat(n);
  elem->isNew = SI_ELEM_CREATED;
  // The index learns the new names; the old ones no longer match.
  if (std::int32_t id = SI_elemdictGetElemId(dict, chapter, elem); id >= 0)
    si_elemlistIndexAdded(&dict->lists[chapter], id);
  // A renamed scene lends its name as prefix to elements that have none; existing prefixes stay
  // because matchOld is 0. A renamed model passes its own prefix and share state to the elements
  // under it.
  if (chapter == SI_cid.SCENES) {
    SI_elemdictChangeDscName(dict, 0, n->name, 1, 0, nullptr);
  } else if (chapter == SI_cid.MODELS) {
    std::int32_t index = SI_elemdictGetElemId(dict, chapter, elem);
    if (index >= 0) SI_elemdictPropagatePrfxAndShare(dict, chapter, index, n->prefix, elem->share);
  }
  return 1;
}

// Returns slot 0 when the scene chapter has any slot, whatever that slot's status. Otherwise it
// adds a scene called "no_name".
SI_Elem* SI_elemdictCreateDefaultDsc(SI_ElemDict* dict) {
  std::int32_t scenes = SI_cid.SCENES;
  if (!dict || scenes < 0 || scenes >= dict->nbLists) return nullptr;
  if (dict->lists[scenes].nbElems > 0) return SI_elemdictGetElem(dict, scenes, 0);
  SI_DbListNode* node = SI_dbListNodeAllocate();
  if (!node) return nullptr;
  node->prefix = dk_strdup("");
  node->name = dk_strdup("no_name");
  reformat(node);
  std::int32_t index = SI_elemdictAddElem(dict, scenes, node, nullptr, 0, nullptr, -1);
  // The list did not take the record, so it is still ours to free.
  if (index < 0) {
    SI_dbListNodeFree(node);
    return nullptr;
  }
  return SI_elemdictGetElem(dict, scenes, index);
}

// Drops the scene element when it is the only one, is marked as created, and none of the six
// chapters below holds a valid element. A scene with any other isNew value stays, even if it is
// empty.
void SI_elemdictCheckEmptyDescription(SI_ElemDict* dict) {
  const IndexStaleAfter names{dict};
  const SI_ChapterIds& c = SI_cid;
  if (!dict || c.SCENES < 0 || c.SCENES >= dict->nbLists) return;
  SI_ElemList& scenes = dict->lists[c.SCENES];
  if (scenes.nbElems != 1 || scenes.elems[0].isNew != SI_ELEM_CREATED) return;
  std::int32_t valid = 0;
  // A chapter id may be absent from this dictionary, so each is range-checked before use.
  for (std::int32_t id : {c.WAVES, c.TEXTURES3D, c.TEXTURES2D, c.ANIMATION, c.MODELS, c.MATERIALS})
    if (id >= 0 && id < dict->nbLists) valid += SI_elemlistCountValidElems(&dict->lists[id]);
  if (valid == 0) SI_elemlistDispose(&scenes, 0);
}

namespace {
// Copies the scene record into an element and gives it " " as data when it
// has none, so its file carries the scene's name and versions.
void takeSceneName(SI_Elem* e, const SI_DbListNode* scene) {
  if (!e->fileName) e->fileName = SI_dbListNodeAllocate();
  if (!e->fileName) return;
  SI_dbListNodeCopyInfo(scene, e->fileName);
  // Saving passes over elements with null data, so the blank makes this one eligible. It is a
  // string literal: it must not be freed or written to, and writeElement() drops the pointer after
  // use.
  if (!e->data) e->data = const_cast<char*>(" ");
}
}  // namespace

// Prepares the setup and expressions elements for saving under the scene's name. It needs a scene
// with a file record and does nothing without one. The setup element is created if its chapter is
// empty; an expressions element is only renamed, not created.
void si_elemdictCheckSetupElem(SI_ElemDict* dict) {
  const IndexStaleAfter names{dict};
  const SI_ChapterIds& c = SI_cid;
  if (!dict || c.SCENES < 0 || c.SCENES >= dict->nbLists || dict->lists[c.SCENES].nbElems == 0) return;
  const SI_DbListNode* scene = dict->lists[c.SCENES].elems[0].fileName;
  if (!scene) return;
  if (c.SETUP_SOFT >= 0 && c.SETUP_SOFT < dict->nbLists) {
    SI_ElemList& setup = dict->lists[c.SETUP_SOFT];
    if (setup.nbElems == 0) {
      SI_DbListNode* node = SI_dbListNodeAllocate();
      // When the add fails the record has no owner and is freed here.
      if (node && SI_elemdictAddElem(dict, c.SETUP_SOFT, node, nullptr, 0, nullptr, -1) < 0) SI_dbListNodeFree(node);
    }
    if (setup.nbElems > 0) takeSceneName(&setup.elems[0], dict->lists[c.SCENES].elems[0].fileName);
  }
  if (c.EXPRESSIONS >= 0 && c.EXPRESSIONS < dict->nbLists) {
    SI_ElemList& ex = dict->lists[c.EXPRESSIONS];
    // Only the first valid element at level 0 takes the scene's name.
    for (std::int32_t i = 0; i < ex.nbElems; ++i)
      if (ex.elems[i].status == SI_ELEM_VALID && ex.elems[i].level == 0) {
        takeSceneName(&ex.elems[i], dict->lists[c.SCENES].elems[0].fileName);
        break;
      }
  }
}
