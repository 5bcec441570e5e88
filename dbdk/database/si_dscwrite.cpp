// Writing a scene description. Every keyword and value is followed by one
// blank; lines are indented by 4 or 7 blanks.
#include "dbdk/database/si_dscwrite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_dsc_entries.h"
#include "dbdk/database/si_reldata.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_depsort.h"
#include "dbdk/database/si_saveopts.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_settings.h"

namespace {

// The writer's methods share state through the dictionary: elemChapter stores each listed
// element's number in workId, and relChapters and envChapter print those numbers. The ELEMENTS
// section must therefore be written before the other two, or they would refer to stale numbers.
struct Writer {
  DK_Stream* s;
  SI_ElemDict* dict;
  const SI_RelDict* rd;
  std::int16_t onlyChanged;
  // Receives the index of each model whose SRT values were written, so that si_dscMarkSaved can
  // release those transforms. May be null.
  std::vector<std::int32_t>* srtWritten;

  std::int32_t chap(const char* name) const { return SI_elemdictFindListByName(dict, name); }
  const char* chapName(std::int32_t c) const { return SI_elemdictGetChapName(dict, c); }

  // An index outside the chapter gives null rather than an error, so a root of -1 can be passed in
  // directly. The pointer refers into the list's own array.
  SI_Elem* at(std::int32_t c, std::int32_t i) const {
    if (c < 0 || c >= dict->nbLists || i < 0 || i >= dict->lists[c].nbElems) return nullptr;
    return &dict->lists[c].elems[i];
  }

  // Not deleted, changed when asked, and not left out of the save.
  bool qualifies(std::int32_t c, std::int32_t i) {
    SI_Elem* e = at(c, i);
    if (!e || e->status == SI_ELEM_DELETED || !e->fileName) return false;
    if (onlyChanged) {
      // The changed flag of the root decides for its whole hierarchy, so a child is written or
      // dropped together with its root. An element without a valid root goes by its own flag.
      const SI_Elem* root = at(c, e->root);
      if (!(root ? root : e)->changed) return false;
    }
    return si_elemCheckRestrictedSave(dict, c, e, 1) == 0;
  }

  // In these four chapters elements below level 0 are listed and numbered too; in the others only
  // level 0 is.
  static bool hierChapter(std::int32_t c) {
    return c == SI_cid.MODELS || c == SI_cid.LIGHTS || c == SI_cid.CAMERAS || c == SI_cid.EXPRESSIONS;
  }

  bool listed(std::int32_t c, std::int32_t i) {
    const SI_Elem* e = at(c, i);
    // qualifies comes first because it rejects a null element; e->level is read only after that.
    return qualifies(c, i) && (e->level == 0 || hierChapter(c));
  }

  void elemChapter(std::int32_t c) {
    SI_ElemList& list = dict->lists[c];
    std::int32_t n = 0;
    // NBELEM stands ahead of the names, so the elements are counted first. Both passes must use
    // the same listed test, or the count would not match the lines that follow.
    for (std::int32_t i = 0; i < list.nbElems; ++i) n += listed(c, i) ? 1 : 0;
    if (n == 0) return;
    dk_printf(s, "%s CHAPTER %s NBELEM %d %s \n", SI_sp3Token, chapName(c), n, SI_sp3Token);
    // Description order; the chapter's own order is put back afterwards.
    std::int32_t* kept = list.sorted;
    // Detaching the kept order first means that the array freed below is the one left by this
    // sort, not the chapter's own.
    list.sorted = nullptr;
    SI_elemlistSortChapterElements(&list, c, 9, 1, 0);
    std::int32_t number = 0;
    for (std::int32_t p = 0; p < list.nbElems; ++p) {
      // Without a sorted array the elements are written in array order.
      const std::int32_t i = list.sorted ? list.sorted[p] : p;
      if (!listed(c, i)) continue;
      SI_Elem& e = list.elems[i];
      dk_printf(s, "%s %s ", SI_sp6Token, e.fileName->fullName ? e.fileName->fullName : "");
      if (hierChapter(c) && e.level == 0) dk_printf(s, "ROOT ");
      dk_printf(s, "; \n");
      // Numbers start at 0 in each chapter and follow the written order. If the sort gives array
      // indices 2, 0, 1 and all are listed, element 2 gets number 0, element 0 gets 1 and element
      // 1 gets 2. Elements that are not listed keep their former workId.
      e.workId = number++;
    }
    std::free(list.sorted);
    list.sorted = kept;
    dk_printf(s, "%s EndOfCHAPTER \n\n", SI_sp3Token);
  }

  // Decides whether an entry gets its own line under the target chapter dst. An expression entry
  // that points to a model is refused under MODELS; it is written by subRel when it follows an
  // EXPRESSIONS entry with the same id and serial.
  bool entryQualifies(std::int32_t dst, const SI_RelEntry& r) {
    if (r.chp != dst) return false;
    if (r.relid == SI_REL_EXPRESSION && dst != SI_cid.EXPRESSIONS) return false;
    if ((r.relid == 246 || r.relid == 247) && dst != SI_cid.MODELS) return false;
    // Towards ANIMATION only id 10000 and the range 15000 to 15010, both ends included, are
    // written; 14999 and 15011 are dropped.
    if (dst == SI_cid.ANIMATION && r.relid != 10000 && (r.relid < 15000 || r.relid > 15010)) return false;
    return qualifies(dst, r.elem);
  }

  std::int32_t number(std::int32_t c, std::int32_t i, std::int32_t relid) {
    const SI_Elem* e = at(c, i);
    if (!e) return 0;
    // An animation relation names the container of its curve.
    if (relid == 10000 && c == SI_cid.ANIMATION) {
      // elemChapter numbers only level 0 in ANIMATION, so a curve below it has no current number
      // of its own. A curve whose root has workId 2 is written as 2.
      const SI_Elem* container = at(c, e->root);
      return container ? container->workId : e->workId;
    }
    return e->workId;
  }

  // The result steers the rest of the relation line: 1 asks for the relation data, and 2 or more
  // is printed as a number. A custom relation carries its rule as the fourth 32-bit integer of its
  // data, which must hold at least 16 bytes.
  int ruleNumber(std::int32_t src, std::int32_t dst, int group, const SI_RelEntry& r) {
    if (r.relid == SI_REL_CUSTOM) {
      if (!r.data) {
        std::fputs("Relation derived from custom operator has no reldata\n", stderr);
        return 1;
      }
      std::int32_t v[4];
      std::memcpy(v, r.data, sizeof v);
      return v[3];
    }
    int fanOut = 0;
    return si_reldictGetRelSub(rd, r.relid, src, dst, group, r.grp, &fanOut);
  }

  void relData(std::int32_t chapter, SI_Elem* source, SI_RelEntry& r) {
    // Missing data is derived and stored in the entry first. If that fails, nothing is written and
    // the line goes on without data.
    if (r.data || SI_elemdictStoreRelationData(chapter, source, &r)) SI_elemdictWriteRelationData(s, chapter, &r);
  }

  // The entries after index k of the group that share its id and serial.
  void subRel(SI_RelGroup& g, std::int32_t k) {
    const SI_RelEntry& head = g.entries[k];
    dk_printf(s, "\n%s SUBREL \n", SI_sp6Token);
    for (std::int32_t j = k + 1; j < g.count; ++j) {
      SI_RelEntry& e = g.entries[j];
      // Entries that belong together must be adjacent, because the first different id or serial
      // ends the block. With serials 3, 3, 3, 4 under one id and k at 0, entries 1 and 2 are
      // written.
      if (e.relid != head.relid || e.serialid != head.serialid) break;
      dk_printf(s, "%s CHAP %s ELEM %d ", SI_sp6Token, chapName(e.chp), number(e.chp, e.elem, e.relid));
      if (e.data) SI_elemdictWriteRelationData(s, SI_cid.MODELS, &e);
      dk_printf(s, "; \n");
    }
    dk_printf(s, "%s EndOfSUBREL ", SI_sp6Token);
  }

  void relChapters(std::int32_t src, std::int32_t dst) {
    if (src < 0 || dst < 0) return;
    SI_ElemList& list = dict->lists[src];
    // One walk serves both the count and the writing, so a chapter header appears exactly when at
    // least one line follows it. It hands out indices, not pointers.
    auto each = [&](auto&& visit) {
      for (std::int32_t i = 0; i < list.nbElems; ++i) {
        if (!qualifies(src, i)) continue;
        SI_Elem& e = list.elems[i];
        for (int g = 0; e.out.groups && g < e.out.nbGroups; ++g)
          for (std::int32_t k = 0; k < e.out.groups[g].count; ++k)
            if (entryQualifies(dst, e.out.groups[g].entries[k])) visit(i, g, k);
      }
    };
    std::int32_t n = 0;
    each([&](std::int32_t, int, std::int32_t) { ++n; });
    if (n == 0) return;
    dk_printf(s, "%s CHAPTER %s CHAPTER %s \n", SI_sp3Token, chapName(src), chapName(dst));
    each([&](std::int32_t i, int g, std::int32_t k) {
      // Entries are read through the list each time: writing data may
      // derive it, which never moves entries.
      SI_Elem& e = list.elems[i];
      SI_RelGroup& grp = e.out.groups[g];
      SI_RelEntry& r = grp.entries[k];
      dk_printf(s, "%s %d %d %d ", SI_sp6Token, e.workId, number(dst, r.elem, r.relid), r.relid);
      if (r.activ == 0) dk_printf(s, "NOTACT ");
      const int rule = ruleNumber(src, dst, g, r);
      // A custom relation with rule 3 writes "3 " and then its data. With rule 1 it writes the
      // data alone, since 1 is never printed. Another relation with rule 3 writes only the number.
      if (rule >= 2) dk_printf(s, "%d ", rule);
      if (rule == 1 || r.relid == SI_REL_CUSTOM) relData(src, &e, r);
      if (r.relid == 551)
        dk_printf(s, "%d ", r.serialid);
      else if ((r.relid == SI_REL_EXPRESSION && dst == SI_cid.EXPRESSIONS) ||
               ((r.relid == 246 || r.relid == 247) && dst == SI_cid.MODELS))
        subRel(grp, k);
      dk_printf(s, "; \n");
    });
    dk_printf(s, "%s EndOfCHAPTER \n\n", SI_sp3Token);
  }

  void envChapter(std::int32_t c) {
    if (c < 0) return;
    SI_ElemList& list = dict->lists[c];
    // Animation elements below level 0 have no number from elemChapter, so they get no line here.
    // In the other chapters every qualifying element gets one, whatever its level.
    auto lined = [&](std::int32_t i) { return qualifies(c, i) && (c != SI_cid.ANIMATION || list.elems[i].level == 0); };
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < list.nbElems; ++i) n += lined(i) ? 1 : 0;
    if (n == 0) return;
    dk_printf(s, "%s CHAPTER %s \n", SI_sp3Token, chapName(c));
    for (std::int32_t i = 0; i < list.nbElems; ++i) {
      if (!lined(i)) continue;
      SI_Elem& e = list.elems[i];
      // Floats are written with up to seven significant digits, so a third becomes 0.3333333.
      dk_printf(s, "%s %d SCHEM %.7g %.7g %d ", SI_sp6Token, e.workId, static_cast<double>(e.schemX),
                static_cast<double>(e.schemY), e.schemValue);
      if (e.userFlags) dk_printf(s, "USR ");
      SI_dbWriteElementWireColor(&e, s);
      SI_dbWriteElementDisplay(&e, s);
      // The transform must hold nine floats. Models below level 0, or without a transform, get a
      // line without SRT.
      if (c == SI_cid.MODELS && e.level == 0 && e.transform) {
        dk_printf(s, "SRT ");
        for (int k = 0; k < 9; ++k) dk_printf(s, "%.7g ", static_cast<double>(e.transform[k]));
        if (srtWritten) srtWritten->push_back(i);
      }
      dk_printf(s, "; \n");
    }
    dk_printf(s, "%s EndOfCHAPTER \n\n", SI_sp3Token);
  }
};

// Chapter pairs of the RELATIONS section, in order.
const char* const kShaders[] = {"MATERIAL_SHADERS",  "VOLUME_SHADERS",    "SHADOW_SHADERS",
                                "LIGHT_SHADERS",     "TEXTURE2D_SHADERS", "ENVIRON_SHADERS",
                                "TEXTURE3D_SHADERS", "OUTPUT_SHADERS",    "CAMERA_SHADERS"};

// The target list does not own its names: an initializer_list only refers to a backing array. That
// array lives as long as the tables here because they are initialised in place at namespace scope;
// a copy of a local Pairs would outlive its array.
struct Pairs {
  const char* source;
  std::initializer_list<const char*> targets;
};

// Table order is file order. A source may appear more than once, as MATERIALS does, so that its
// shader pairs come after the plain ones.
const Pairs kPairsBeforeShaders[] = {
    {"MODELS", {"MODELS", "SHAPES", "CLUSTERS", "LATTICES", "MATERIALS", "TEXTURES2D", "TEXTURES3D", "WAVES",
                "CAMERAS", "LIGHTS", "ANIMATION", "EXPRESSIONS"}},
    {"CAMERAS", {"CAMERAS", "LIGHTS", "MODELS", "ANIMATION", "EXPRESSIONS"}},
    {"LIGHTS", {"CAMERAS", "LIGHTS", "MODELS", "ANIMATION", "EXPRESSIONS"}},
    {"WAVES", {"MODELS", "ANIMATION", "EXPRESSIONS"}},
    {"MATERIALS", {"TEXTURES2D", "TEXTURES3D", "ANIMATION", "MATERIALS", "EXPRESSIONS"}},
    {"SCENES", {"ANIMATION"}},
    {"LATTICES", {"ANIMATION"}},
    {"SHAPES", {"ANIMATION"}},
    {"CLUSTERS", {"ANIMATION"}},
    {"TEXTURES2D", {"ANIMATION"}},
    {"TEXTURES3D", {"ANIMATION"}},
    {"LATTICES", {"EXPRESSIONS"}},
    {"SHAPES", {"EXPRESSIONS"}},
    {"CLUSTERS", {"EXPRESSIONS"}},
    {"TEXTURES2D", {"EXPRESSIONS"}},
    {"TEXTURES3D", {"EXPRESSIONS"}},
    {"NSELECTIONS", {"MODELS", "CAMERAS", "LIGHTS", "WAVES", "MATERIALS", "TEXTURES2D", "TEXTURES3D", "CLUSTERS",
                     "ANIMATION"}},
    {"MATERIALS", {"MATERIAL_SHADERS", "VOLUME_SHADERS", "SHADOW_SHADERS"}},
    {"LIGHTS", {"LIGHT_SHADERS"}},
    {"TEXTURES2D", {"TEXTURE2D_SHADERS", "ENVIRON_SHADERS"}},
    {"TEXTURES3D", {"TEXTURE3D_SHADERS"}},
    {"SCENES", {"OUTPUT_SHADERS", "CAMERA_SHADERS", "VOLUME_SHADERS"}},
};

// SCENES, SHAPES, CLUSTERS, LATTICES and EXPRESSIONS are absent, so their elements get no
// environment line.
const char* const kEnvChapters[] = {"CAMERAS",          "LIGHTS",            "MODELS",         "MATERIALS",
                                    "TEXTURES2D",       "TEXTURES3D",        "NSELECTIONS",    "WAVES",
                                    "ANIMATION",        "MATERIAL_SHADERS",  "TEXTURE2D_SHADERS",
                                    "TEXTURE3D_SHADERS", "VOLUME_SHADERS",   "SHADOW_SHADERS", "LIGHT_SHADERS",
                                    "CAMERA_SHADERS",   "OUTPUT_SHADERS",    "ENVIRON_SHADERS"};

// A name that stays inside the SCENES directory: relative, no "..", and a
// file name without a slash.
bool insideScenes(const char* subDir, const char* fullName) {
  const std::string sub = subDir ? subDir : "";
  if (!fullName || !*fullName || std::strchr(fullName, '/') || std::strcmp(fullName, "..") == 0) return false;
  if (!sub.empty() && sub[0] == '/') return false;
  std::size_t start = 0;
  // Checks the directory piece by piece between slashes. "a/../b" fails on its second piece, while
  // "a..b" passes because only a piece that is exactly ".." counts. An empty directory passes.
  while (start <= sub.size()) {
    std::size_t end = sub.find('/', start);
    if (end == std::string::npos) end = sub.size();
    if (sub.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// Writes the three sections in the order the numbering needs and, besides filling the stream,
// changes workId in the dictionary. A null stream or dictionary writes nothing.
void si_dscWriteText(DK_Stream* s, SI_ElemDict* dict, const SI_RelDict* rd, std::int16_t onlyChanged,
                     std::vector<std::int32_t>* srtWritten) {
  if (!s || !dict) return;
  Writer w{s, dict, rd, onlyChanged, srtWritten};
  SI_dbfileWriteAscHeader(s, SI_versionOutput, "SDSC");

  dk_printf(s, "ELEMENTS \n");
  SI_elemdictSortChapNames(dict);
  for (std::int32_t k = 0; k < dict->nbLists; ++k) {
    // The order comes from the sort just above; without one, chapters go by index.
    const std::int32_t c = dict->chapterOrder ? dict->chapterOrder[k] : k;
    if (c != SI_cid.SCENES && c >= 0 && c < dict->nbLists) w.elemChapter(c);
  }
  dk_printf(s, "EndOfELEMENTS \n\n");

  dk_printf(s, "RELATIONS \n");
  for (const Pairs& p : kPairsBeforeShaders)
    for (const char* t : p.targets) w.relChapters(w.chap(p.source), w.chap(t));
  // Custom-model pairs would come here: no DK model record is of that kind.
  for (const char* target : {"MODELS", "LIGHTS"})
    for (const char* shader : kShaders) w.relChapters(w.chap(shader), w.chap(target));
  dk_printf(s, "EndOfRELATIONS \n\n");

  dk_printf(s, "ENVIRONMENT \n");
  for (const char* c : kEnvChapters) w.envChapter(w.chap(c));
  SI_dbWritePlayControlInfo(s);
  dk_printf(s, "EndOfENVIRONMENT \n");
}

// Call this only once the description has been stored: it clears the changed flag of every
// element, written or not, and frees the transforms whose values went out. A freed transform is
// set to null, so later descriptions have no SRT for that model until it gets a new one.
void si_dscMarkSaved(SI_ElemDict* dict, const std::vector<std::int32_t>& srtWritten) {
  if (!dict) return;
  if (SI_Elem* scene = SI_elemdictGetElem(dict, SI_cid.SCENES, 0)) {
    scene->dirty = 0;
    scene->changed = 0;
    scene->isNew = 0;
  }
  for (std::int32_t c = 0; c < dict->nbLists; ++c)
    for (std::int32_t i = 0; i < dict->lists[c].nbElems; ++i) dict->lists[c].elems[i].changed = 0;
  if (SI_cid.MODELS < 0 || SI_cid.MODELS >= dict->nbLists) return;
  SI_ElemList& models = dict->lists[SI_cid.MODELS];
  for (std::int32_t i : srtWritten) {
    if (i < 0 || i >= models.nbElems) continue;
    std::free(models.elems[i].transform);
    models.elems[i].transform = nullptr;
  }
}

// Returns 1 when the save may go ahead and 0 when it may not. The chapter and its path are set up
// in both cases; force skips only the search for a save name, where a result of 3 stops the save.
int SI_dbCheckWriteDescriptionFile(SI_DbInfo* db, SI_ElemDict* dict, SI_RelDict* /*rd*/, DK_Scene* /*scene*/,
                                   std::int16_t force, std::int16_t* ask) {
  if (!db || !dict) return 0;
  SI_dbSetChapter(db, "SCENES");
  SI_dbfilepathBuild(db);
  SI_dbInfoGetNbVersions(db, "SCENES", 1);
  if (force) return 1;
  const std::int32_t c = SI_cid.SCENES;
  if (c < 0 || c >= dict->nbLists) return 0;
  SI_Elem* scene = SI_elemdictGetElem(dict, c, 0);
  return SI_dbFindSaveName(dict, &dict->lists[c], c, scene, db, ask, 1, nullptr) == 3 ? 0 : 1;
}

int SI_dbWriteDescriptionFile(SI_DbInfo* db, SI_ElemDict* dict, SI_RelDict* rd, DK_Scene* /*scene*/, int /*ignored*/,
                              std::int16_t onlyChanged) {
  if (!db || !dict) return 0;
  SI_dbSetChapter(db, "SCENES");
  SI_dbfilepathBuild(db);
  SI_Elem* scene = SI_elemdictGetElem(dict, SI_cid.SCENES, 0);
  if (!scene || !scene->fileName || !db->currentChapterPath) return 0;
  // Checked before any text is built, so a refused name leaves the element numbers and flags as
  // they were.
  if (!insideScenes(scene->fileName->subDir, scene->fileName->fullName)) return 0;
  std::string path = db->currentChapterPath;
  // The parts are joined without adding separators, so the chapter path and a non-empty subDir
  // must each end in a slash: "SCENES/", "a/" and "shot" give "SCENES/a/shot.dsc".
  if (scene->fileName->subDir) path += scene->fileName->subDir;
  path += scene->fileName->fullName;
  path += ".dsc";
  DK_Stream text;
  std::vector<std::int32_t> srt;
  si_dscWriteText(&text, dict, rd, onlyChanged, &srt);
  // Saved beside the target under a temporary name, then renamed: a
  // description is either whole or absent.
  if (!DK_streamSave(text, path.c_str())) return 0;
  // Runs only after a successful save. On failure the changed flags and transforms survive, so the
  // next attempt can write them again.
  si_dscMarkSaved(dict, srt);
  return 1;
}
