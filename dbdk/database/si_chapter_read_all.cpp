// Reading every element a description named, chapter by chapter; binding
// sub-model entries to their root's nodes; hierarchy animations split into
// one ANIMATION entry per curve and related to what they animate. Walks of
// model trees and relation chains use their own stacks and visited marks.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbdk/database/si_chapter_read.h"
#include "dbdk/database/si_dbfile_list.h"
#include "dbdk/database/si_dbfile_versions.h"
#include "dbdk/database/si_fcvtypes.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_request.h"
#include "dbdk/dk_settings.h"
#include "toolkit/runtime/memory.h"

namespace {

bool cr_named(const SI_ElemList* l, const char* name) { return l && l->name && std::strcmp(l->name, name) == 0; }

// The test for data keeps an element from being read twice, also when another element's read has
// filled it, as happens with related lights. Entries of a level other than 0 are not read from
// files; sub-models get their data when their root is bound.
bool cr_readable(const SI_Elem& e) {
  return e.status == SI_ELEM_VALID && e.isNew == SI_ELEM_DESCRIBED && !e.data && e.level == 0;
}

// Gives an empty string rather than null, so callers can build strings from the result directly.
const char* cr_elemName(const SI_Elem* e) { return e && e->fileName && e->fileName->name ? e->fileName->name : ""; }

// The element related to elem on its incoming side, or null.
SI_Elem* cr_relatedIn(SI_ElemDict* dict, SI_Elem* elem, int group, std::int32_t relid, std::int32_t chapter,
                   std::int32_t* index = nullptr) {
  int chp = -1;
  std::int32_t i = -1;
  SI_Elem* e = SI_elemdictFindRelatedElem(dict, elem, 0, group, relid, chapter, &chp, &i);
  if (index) *index = e ? i : -1;
  return e;
}

// Null both when the relation is missing and when the related model has no data yet. That is why
// models must be read before the chapters that call this.
DK_Model* cr_modelOf(SI_ElemDict* dict, SI_Elem* elem, std::int32_t relid) {
  SI_Elem* m = cr_relatedIn(dict, elem, 0, relid, SI_elemdictFindListByName(dict, "MODELS"));
  return m ? static_cast<DK_Model*>(m->data) : nullptr;
}

}  // namespace

std::int32_t si_elemlistCountToRead(const SI_ElemList* list) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; list && i < list->nbElems; ++i) n += cr_readable(list->elems[i]) ? 1 : 0;
  return n;
}

DK_Model* si_modelFindNodeByName(SI_ElemDict*, DK_Model* node, const char* name) {
  if (!name) return nullptr;
  // Depth first: a node, its children, then its siblings.
  std::vector<DK_Model*> stack;
  if (node) stack.push_back(node);
  while (!stack.empty()) {
    DK_Model* m = stack.back();
    stack.pop_back();
    // A node without a name is reported but does not end the search; its children and siblings are
    // still visited.
    if (!m->name) SI_statusDisplayMessage("A model node has a NULL name!\n", 2);
    else if (std::strcmp(m->name, name) == 0) return m;
    // The sibling is pushed first so that the child is popped first. For a node A with child B and
    // sibling C the order is A, B, C. Siblings of the starting node are searched too.
    if (m->sibling) stack.push_back(m->sibling);
    if (m->child) stack.push_back(m->child);
  }
  return nullptr;
}

// Follows relation 110 from the root entry down through the chapter and gives each entry reached
// the tree node of the same name. The root's own data must already be set, since the walk only
// passes through it.
void si_elemdictBindModelNodes(SI_ElemDict* dict, SI_ElemList* list, SI_Elem* root, SI_Elem*, std::int32_t index,
                               DK_Model* rootModel, int) {
  // The chapter number is the list's offset in dict->lists, so list must be an item of that array
  // and not a copy.
  const std::int32_t models = list ? std::int32_t(list - dict->lists) : -1;
  if (models < 0 || models >= dict->nbLists || !root) return;
  // First node of each name in depth-first order, made once for the tree.
  std::unordered_map<std::string, DK_Model*> byName;
  {
    std::vector<DK_Model*> stack;
    if (rootModel) stack.push_back(rootModel);
    while (!stack.empty()) {
      DK_Model* m = stack.back();
      stack.pop_back();
      // emplace leaves an existing key alone, so when two nodes share a name the first in
      // depth-first order is the one bound.
      if (m->name) byName.emplace(m->name, m);
      if (m->sibling) stack.push_back(m->sibling);
      if (m->child) stack.push_back(m->child);
    }
  }
  const std::int16_t share = root->share;
  std::vector<char> seen(std::size_t(list->nbElems), 0);
  std::vector<std::int32_t> todo{index};
  seen[std::size_t(index)] = 1;
  bool first = true;
  while (!todo.empty()) {
    const std::int32_t i = todo.back();
    todo.pop_back();
    SI_Elem* e = &list->elems[i];
    // The first entry taken is the root at index, which the caller has already given its model.
    if (!first) {
      auto it = byName.find(cr_elemName(e));
      DK_Model* node = it == byName.end() ? nullptr : it->second;
      if (!node) {
        const std::string text = std::string("A model node named [") + cr_elemName(e) +
                                 "] was expected under root [" + (rootModel && rootModel->name ? rootModel->name : "") +
                                 "]: it couldn't be found";
        SI_statusDisplayMessage(text.c_str(), 2);
      }
      // Stored even when no node was found: the entry is then left with null data, but it still
      // takes the root's share value and its children are still visited.
      SI_elemdictSetElemData(dict, models, i, node);
      e->share = share;
    }
    first = false;
    std::vector<std::int32_t> children;
    int chp = -1;
    std::int32_t c = -1;
    // Entries are marked when found, not when taken, so one reached from two parents is pushed
    // once and a cycle of relations ends. Children 4, 7 and 9 are pushed as 9, 7, 4, so 4 and
    // everything newly found below it come before 7.
    for (SI_Elem* k = SI_elemdictFindRelatedElem(dict, e, 0, 1, 110, models, &chp, &c); k;
         k = SI_elemdictFindNextRelatedElem(dict, e, 0, 1, 110, models, &chp, &c))
      if (c >= 0 && c < list->nbElems && !seen[std::size_t(c)]) seen[std::size_t(c)] = 1, children.push_back(c);
    // Kept in relation order when taken from the stack.
    for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back(*it);
  }
}

SI_Hieranim* si_elemdictReadHierAnimFile(SI_ElemDict* dict, const char* name, int) {
  DK_Stream file;
  DK_Stream* s = nullptr;
  if (SI_pipedFiles && SI_pipe) s = SI_pipe;
  else if (name && DK_streamLoad(name, &file)) s = &file;
  if (!s) {
    std::fprintf(stderr, "ERROR: Cannot open file %s\n", name ? name : "");
    return nullptr;
  }
  SI_Hieranim* anim = SI_hieranimAllocate(SI_elemdictFindListByName(dict, "MODELS"));
  if (!anim) return nullptr;
  float version = 0;
  SI_dbfileReadBinHeader(s, &version, nullptr);
  // Must come before the curves: it reads the animation's own part, and the row numbers of the
  // curve records are checked against anim->nbRows.
  si_hieranimBinaryRead(dict, anim, s);
  for (;;) {
    DK_Fcurve* curve = nullptr;
    // The row starts at -1, so a record that sets no row fails the range check below and is
    // dropped.
    std::int16_t noCurve = 0, row = -1, sub = 0, active = 1;
    std::int32_t relid = -1;
    // A failed read may still have produced a curve, so it is disposed of before the loop ends.
    // The rows and curves gathered so far are kept and returned.
    if (!SI_elemdictReadAnimation(nullptr, s, &curve, &noCurve, &row, &relid, &sub, nullptr, &active)) {
      DK_fcurveDispose(&curve);
      break;
    }
    // A record with a row outside 0 to nbRows - 1, or without a curve, is skipped and the next one
    // is read. The end of the stream is tested here too, since continue bypasses the test at the
    // bottom.
    if (row < 0 || row >= anim->nbRows || !curve) {
      DK_fcurveDispose(&curve);
      if (dk_ended(s)) break;
      continue;
    }
    // From here the curve is left to the animation, so it is not disposed of in this loop.
    SI_hieranimAddItem(anim, row, 0, relid, sub, active, curve);
    if (dk_ended(s)) break;
  }
  return anim;
}

// Finds the element's file, picks the reader by chapter name, and stores the result as the
// element's data. The result is 1 on failure as well, so callers must look at elem->data to learn
// whether the read worked.
int si_elemdictReadElement(SI_DbInfo* db, SI_ElemDict* dict, std::int32_t chapter, SI_Elem* elem, std::int32_t index) {
  DK_streamNoteReadFailure(nullptr);  // a cause said from here on is this element's
  const LX_Shortage_Watch shortages;
  SI_ElemList* list = &dict->lists[chapter];
  const bool nsel = cr_named(list, "NSELECTIONS");
  // An NSELECTIONS element is made from its name alone, so no file is looked for.
  if (!nsel) {
    std::string sub;
    if (!SI_dbFileFindInChapter(db, dict, list, chapter, elem, &sub, 0)) {
      SI_elemdictReplaceMissingElement(db, dict, chapter, elem, index);
      return 1;
    }
    // Remembers the subdirectory the file was found in, replacing the stored one only when it
    // differs.
    if (!sub.empty() && elem->fileName && (!elem->fileName->subDir || sub != elem->fileName->subDir)) {
      std::free(elem->fileName->subDir);
      elem->fileName->subDir = dk_strdup(sub.c_str());
    }
  }
  // Both point into the global work names, so they must be taken after the file search, and those
  // strings must not be reassigned while the element is being read.
  const char* base = SI_dBWorkFname.c_str();
  const char* full = SI_dBWorkFnameExt.c_str();
  const std::int32_t models = SI_elemdictFindListByName(dict, "MODELS");
  void* data = elem->data;
  if (cr_named(list, "MODELS")) {
    DK_Model* model = SI_elemdictReadModel(base, dict, chapter);
    SI_elemdictSetElemData(dict, chapter, index, model);
    if (model) si_elemdictBindModelNodes(dict, list, &list->elems[index], &list->elems[index], index, model, 1);
    data = model;
  } else if (cr_named(list, "ANIMATION") || cr_named(list, "STRUCT_KEYS")) {
    data = si_elemdictReadHierAnimFile(dict, full, 0);
  } else if (cr_named(list, "SHAPES")) {
    // A shape is read into the model related by 200, and the element then holds that model's
    // pointer rather than an object of its own.
    SI_Elem* m = cr_relatedIn(dict, elem, 0, 200, models);
    if (m && m->data) {
      SI_elemdictReadShape(base, static_cast<DK_Model*>(m->data), 0, 0);
      data = m->data;
    }
  } else if (cr_named(list, "CLUSTERS")) {
    if (DK_Model* model = cr_modelOf(dict, elem, 700)) SI_elemdictReadClusters(base, model, 0, 0);
    else std::fputs(" READ CLUSTER: model not found !!!\n", stdout);
  } else if (cr_named(list, "LIGHTS")) {
    DK_Light* light = SI_elemdictReadLight(full, elem);
    data = light;
    // Two lights related by 2110 share one DK_Light. Storing it in the other entry also makes that
    // entry unreadable for the chapter loop, so its own file is not read later.
    std::int32_t other = -1;
    if (light && cr_relatedIn(dict, elem, 1, 2110, chapter, &other)) SI_elemdictSetElemData(dict, chapter, other, light);
  } else if (cr_named(list, "LATTICES")) {
    // Relation 210 leads to a model's node lattices and 215 to its tree lattices; 215 is tried
    // only when 210 gives no model. The flag passed to the reader must agree with the list the
    // data is taken from.
    if (DK_Model* m = cr_modelOf(dict, elem, 210)) {
      if (SI_elemdictReadLattice(full, 0, m, 0)) data = m->nodeLattices;
    } else if (DK_Model* t = cr_modelOf(dict, elem, 215)) {
      if (SI_elemdictReadLattice(full, 1, t, 0)) data = t->treeLattices;
    }
  } else if (cr_named(list, "CAMERAS")) {
    data = SI_elemdictReadCamera(full, elem, 0);
  } else if (cr_named(list, "MATERIALS")) {
    data = SI_elemdictReadMaterial(base, elem, 0, 0);
  } else if (cr_named(list, "TEXTURES2D")) {
    data = SI_elemdictReadTexture2D(base, elem, 0);
    SI_texture2DVerifyPicturePath(nullptr, data, elem);
  } else if (cr_named(list, "TEXTURES3D")) {
    data = SI_elemdictReadTexture3D(base, elem, 0, 0);
  } else if (cr_named(list, "WAVES")) {
    data = SI_elemdictReadWave(full, 0, 0);
  } else if (cr_named(list, "EXPRESSIONS")) {
    SI_elemdictReadExpressions(dict, full, 0);
  } else if (cr_named(list, "SETUP_SOFT")) {
    SI_elemdictReadSetup(full, 0, 0, 0);
  } else if (cr_named(list, "SETUP_CHANNELS")) {
    SI_elemdictReadChannelSetup(full);
  } else if (cr_named(list, "SETUP_FLOCK")) {
    SI_elemdictReadParticleSetup(full);
  } else if (nsel) {
    data = SI_nselectionAllocate(cr_elemName(elem));
  } else if (list->name && std::strstr(list->name, "_SHADERS")) {
    DK_Udf* udf = SI_elemdictReadShader(full, cr_elemName(elem), chapter);
    if (udf) udf->order = std::int16_t(index);
    data = udf;
  }
  // Taken again by index, which stays right even if the elems array was moved during the read.
  elem = &list->elems[index];
  // A model was already stored above, before its nodes were bound, and is not set a second time.
  if (data != elem->data) SI_elemdictSetElemData(dict, chapter, index, data);
  // Only these chapters treat missing data as an error. Others, such as CLUSTERS or EXPRESSIONS,
  // put their result elsewhere and normally leave the element without data.
  static const char* const kMustHaveData[] = {"MODELS",   "MATERIALS", "TEXTURES2D", "TEXTURES3D",
                                              "ANIMATION", "LATTICES", "LIGHTS",      "CAMERAS"};
  if (!elem->data)
    for (const char* n : kMustHaveData)
      if (cr_named(list, n)) {
        // An element that memory could not hold is neither missing nor bad:
        // the shortage unwinds to the work reading it, which says so.
        if (shortages.Ran_Short()) throw std::bad_alloc();
        const std::string text = "Invalid file header or content: " + SI_dBWorkFnameExt;
        SI_statusDisplayMessage(text.c_str(), 3);  // no wait: nothing is shown here
        SI_elemdictReplaceMissingElement(db, dict, chapter, elem, index);
        return 1;
      }
  if (list->kind == 1 && elem->fileName) {
    struct stat st {};
    // The date is set only when stat succeeds; otherwise the earlier value stays.
    if (::stat(full, &st) == 0) elem->fileName->date = std::int32_t(st.st_mtime);
    elem->fileName->originDb = db ? db->name : nullptr;
  }
  return 1;
}

void si_elemdictReadChapter(SI_ElemDict* dict, std::int32_t chapter, SI_DbInfo* db) {
  SI_ElemList* list = &dict->lists[chapter];
  // The database is pointed at this chapter even when there turns out to be nothing to read in it.
  if (db) {
    SI_dbSetChapter(db, list->name);
    SI_dbfilepathBuild(db);
  }
  const std::int32_t n = si_elemlistCountToRead(list);
  if (n == 0 || !db) return;
  SI_dbChapterGetSubDirs(db, list, 1);
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < dict->lists[chapter].nbElems; ++i) {
    list = &dict->lists[chapter];
    // Tested again because reading one element can fill another. With two related lights n is 2,
    // but the second is skipped, so progress stops at 50.
    if (!cr_readable(list->elems[i])) continue;
    ++k;
    const std::string text = std::string("Read ") + list->name;
    // Multiplying by 100.0 keeps the product out of integer range limits; the percentage is then
    // cut, so 3 of 8 shows 37.
    SI_dialogInProgressSet(text.c_str(), int(k * 100.0 / n));
    si_elemdictReadElement(db, dict, chapter, &list->elems[i], i);
  }
}

void SI_elemdictReadElements(SI_ElemDict* dict, SI_DbInfo* db) {
  std::int32_t total = 0;
  for (std::int32_t c = 0; c < dict->nbLists; ++c) total += si_elemlistCountToRead(&dict->lists[c]);
  if (total == 0) return;
  SI_dialogInProgressOpen("Read Elements");
  const std::int32_t models = SI_elemdictFindListByName(dict, "MODELS");
  // Models go first because shapes, clusters and lattices are read into the models they are
  // related to.
  if (models >= 0) si_elemdictReadChapter(dict, models, db);
  // Chapters left out of the general pass. MODELS has been read by now, ANIMATION and SETUP_SOFT
  // follow below, and PICTURES, RENDER_PICTURES and SCENES are not read here at all.
  static const char* const kLater[] = {"MODELS", "PICTURES", "RENDER_PICTURES", "ANIMATION", "SCENES", "SETUP_SOFT"};
  for (std::int32_t c = 0; c < dict->nbLists; ++c) {
    bool skip = false;
    for (const char* n : kLater) skip = skip || cr_named(&dict->lists[c], n);
    if (!skip) si_elemdictReadChapter(dict, c, db);
  }
  for (const char* n : {"ANIMATION", "SETUP_SOFT"}) {
    const std::int32_t c = SI_elemdictFindListByName(dict, n);
    if (c >= 0) si_elemdictReadChapter(dict, c, db);
  }
  SI_dialogInProgressClose();
}
