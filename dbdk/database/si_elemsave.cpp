// Element saving: chapter passes, element files, the animation pass.
#include "dbdk/database/si_elemsave.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbdk/database/si_chapter_write.h"
#include "dbdk/database/si_dbfile_list.h"
#include "dbdk/database/si_dbfile_versions.h"
#include "dbdk/database/si_saveopts.h"
#include "dbdk/database/si_dscwrite.h"
#include "dbdk/database/si_expr_file.h"
#include "dbdk/database/si_scn2db.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_request.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_stream.h"

namespace {

// The relation id that listHierarchy() follows from one model to the models below it.
constexpr std::int32_t kChild = 110;

// Row of a chapter name in SI_chapInfo, or -1 for a null or unknown name. Rows are what the
// SI_ROW_ constants compare with; they are not the chapter's index in the dictionary.
int rowOfName(const char* name) {
  for (int r = 0; name && r < SI_NB_CHAPTERS; ++r)
    if (std::strcmp(SI_chapInfo[r].name, name) == 0) return r;
  return -1;
}

// State shared by all passes of one save. The ask pointer belongs to the caller and goes to each
// SI_dbFindSaveName call; the listing is filled per chapter and disposed at the end of
// SI_elemdictSaveElements.
struct SaveRun {
  SI_ElemDict* dict;
  SI_DbInfo* db;
  std::int16_t selectedOnly;
  std::int16_t saveAll;
  std::int16_t* ask;
  SI_ElemDict listing;  // the files already in the database, by chapter
};

// Returns null for a chapter or index out of range, so a relation's stored numbers can be passed
// in as they are. A deleted slot is still returned; callers that care test its status.
SI_Elem* elemAt(SI_ElemDict* dict, int chapter, std::int32_t index) {
  if (!dict || chapter < 0 || chapter >= dict->nbLists) return nullptr;
  SI_ElemList& l = dict->lists[chapter];
  return index >= 0 && index < l.nbElems ? &l.elems[index] : nullptr;
}

// The selection is read from the root, so an element counts as selected together with its
// hierarchy. Its own flag is used only if the root index is out of range.
bool selected(const SaveRun& run, std::int32_t chapter, const SI_Elem& e) {
  const SI_Elem* r = elemAt(run.dict, chapter, e.root);
  return (r ? r : &e)->selected != 0;
}

// Only a valid element at level 0 that has data can be written. saveAll then takes it regardless
// of the selection, selectedOnly looks at the selection alone, and otherwise dirty decides.
bool qualifies(const SaveRun& run, std::int32_t chapter, const SI_Elem& e) {
  if (!e.data || e.status != SI_ELEM_VALID || e.level != 0) return false;
  if (run.saveAll) return true;
  return run.selectedOnly ? selected(run, chapter, e) : e.dirty != 0;
}

bool fileExists(const std::string& path, struct stat* st = nullptr) {
  struct stat own;
  return ::stat(path.c_str(), st ? st : &own) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The full name has to be a single path component, or the file would land outside the directory
// formPaths() builds.
bool safeName(const char* full) {
  if (!full || !*full || std::strchr(full, '/')) return false;
  return std::strcmp(full, ".") != 0 && std::strcmp(full, "..") != 0;
}

// The MODELS element holding relid towards elem (incoming side), or null.
SI_Elem* owningModel(SI_ElemDict* dict, SI_Elem* elem, std::int32_t relid) {
  for (int g = 0; elem->in.groups && g < elem->in.nbGroups; ++g) {
    const SI_RelGroup& grp = elem->in.groups[g];
    for (std::int32_t k = 0; k < grp.count; ++k)
      if (grp.entries[k].relid == relid && grp.entries[k].chp == SI_cid.MODELS) {
        SI_Elem* m = elemAt(dict, SI_cid.MODELS, grp.entries[k].elem);
        if (m && m->status == SI_ELEM_VALID) return m;
      }
  }
  return nullptr;
}

// Paths of the element into the work names; false when its sub-path or
// name would leave the chapter directory.
bool formPaths(SI_DbInfo* db, SI_Elem& e, const char* suffix) {
  SI_DbListNode* n = e.fileName;
  const std::string chapterPath = db->currentChapterPath ? db->currentChapterPath : "";
  const char* sub = n->subDir ? n->subDir : "";
  // Set before the tests below, so that reportWriteFailure() can name the file when the path is
  // refused.
  SI_dBWorkFnameExt = chapterPath + sub + (n->fullName ? n->fullName : "") + "." + suffix;
  // The parts are joined without adding a separator, so the chapter path and a sub-path have to
  // bring their own closing slash.
  if (!si_elemdictSafeSubDir(sub) || !safeName(n->fullName) || chapterPath.empty()) return false;
  // When the sub-directory does not exist, the element moves to the chapter directory itself. sub
  // is pointed elsewhere because the string it referred to has just been freed.
  if (*sub && !isDirectory(chapterPath + sub)) {
    std::free(n->subDir);
    n->subDir = dk_strdup("");
    sub = "";
  }
  SI_dBWorkFname = chapterPath + sub + n->fullName;
  SI_dBWorkFnameExt = SI_dBWorkFname + "." + suffix;
  return true;
}

// Writes one element with the writer for its row and returns 0 on failure. The database must
// already be set to this chapter, since the path comes from its currentChapterPath. A row without
// a writer leaves ok at 0 and so counts as a failure.
std::int16_t writeElement(SaveRun& run, std::int32_t chapter, int row, std::int32_t index) {
  SI_Elem& e = run.dict->lists[chapter].elems[index];
  const char* suffix = SI_chapInfo[row].suffix;
  if (!formPaths(run.db, e, suffix)) return 0;
  struct stat st;
  // A shared element whose file exists without owner write permission counts as saved, and the
  // file stays as it is.
  if (e.share && fileExists(SI_dBWorkFnameExt, &st) && !(st.st_mode & S_IWUSR)) return 1;
  // Some writers take the path without its suffix and others the complete file name. Both pointers
  // refer to the global work names and are valid only while those stay unchanged.
  const char* base = SI_dBWorkFname.c_str();
  const char* full = SI_dBWorkFnameExt.c_str();
  std::int16_t ok = 0;
  bool release = false;
  switch (row) {
    case SI_ROW_CAMERAS: ok = SI_elemdictWriteCamera(full, static_cast<const DK_Camera*>(e.data)); break;
    case SI_ROW_CLUSTERS:
      // Clusters are written with the model that holds them; without such a model ok stays 0.
      if (SI_Elem* m = owningModel(run.dict, &e, 700))
        ok = SI_elemdictWriteClusters(base, static_cast<const DK_Model*>(m->data),
                                      static_cast<const DK_Kluster*>(e.data), 0);
      break;
    case SI_ROW_LATTICES: {
      // Relation 210 is tried first; a model found only through 215 sets tree to 1.
      SI_Elem* m = owningModel(run.dict, &e, 210);
      std::int16_t tree = 0;
      if (!m && (m = owningModel(run.dict, &e, 215))) tree = 1;
      if (m) ok = SI_elemdictWriteLattice(full, tree, static_cast<const DK_Model*>(m->data));
      break;
    }
    case SI_ROW_LIGHTS: ok = SI_elemdictWriteLight(full, static_cast<const DK_Light*>(e.data)); break;
    case SI_ROW_MATERIALS: ok = SI_elemdictWriteMaterial(base, static_cast<const DK_Material*>(e.data)); break;
    case SI_ROW_MODELS: ok = SI_elemdictWriteModel(base, static_cast<const DK_Model*>(e.data)); break;
    // The setup and expressions writers take their content from the dictionary or from global
    // state, not from e.data. That pointer only made the element eligible, so it is released
    // afterwards.
    case SI_ROW_SETUP_SOFT: ok = SI_elemdictWriteSetup(full, run.dict); release = true; break;
    case SI_ROW_SETUP_CHANNELS: ok = SI_elemdictWriteChannelSetup(full); release = true; break;
    case SI_ROW_SETUP_FLOCK: ok = SI_elemdictWriteParticleSetup(full); release = true; break;
    case SI_ROW_SHAPES: ok = SI_elemdictWriteShape(base, static_cast<const DK_Model*>(e.data)); break;
    case SI_ROW_TEXTURES2D: ok = SI_elemdictWriteTexture2D(base, static_cast<const DK_Texture*>(e.data)); break;
    case SI_ROW_TEXTURES3D: ok = SI_elemdictWriteTexture3D(base, static_cast<const DK_Texture3D*>(e.data)); break;
    case SI_ROW_WAVES: ok = SI_elemdictWriteWave(full, static_cast<const DK_Wave*>(e.data)); break;
    case SI_ROW_EXPRESSIONS: ok = SI_elemdictWriteExpressions(full, run.dict); release = true; break;
    default:
      // Relies on the shader rows being consecutive in the row numbering.
      if (row >= SI_ROW_MATERIAL_SHADERS && row <= SI_ROW_ENVIRON_SHADERS)
        ok = SI_elemdictWriteShader(full, static_cast<const DK_Udf*>(e.data), row);
      break;  // PALETTES, STRUCT_KEYS, SPREADSHEET_SETUP: no writer
  }
  // The dictionary never owns element data: the pointer is only dropped.
  if (release) SI_elemdictSetElemData(run.dict, chapter, index, nullptr);
  e.fileName->date = std::int32_t(std::time(nullptr));
  return ok;
}

// The request names the cause the write failed with: only a full disk is
// "Insufficient disk space"; a read-only or missing folder says so.
void reportWriteFailure(int error) {
  // An exhausted quota is reported like a full disk.
  const bool full = error == ENOSPC || error == EDQUOT;
  const char* first = full ? "Insufficient disk space," : "Cannot write into the database,";
  std::string line = "cannot write file \"" + SI_dBWorkFnameExt + "\"";
  // Error 0 means no cause was recorded, as when the path was refused before any write, so the
  // line ends without one.
  line += error ? std::string(": ") + std::strerror(error) + "." : std::string(".");
  SI_dialogRequest(first, line.c_str(), "Save aborted.", "Ok");
  std::fprintf(stderr, "%s %s Save aborted.\n", first, line.c_str());
}

void setProgressTexts(const char* chapterName) {
  char text[160];
  // The precision in the format keeps a long chapter name within the buffer.
  if (si_saveOptNoOldVer)
    std::snprintf(text, sizeof text, "Checking latest versions");
  else
    std::snprintf(text, sizeof text, "Checking scenes for old %.100s", chapterName ? chapterName : "");
  SI_dialogInProgressSetTexts(text, "Please wait...");
}

// The chapter's existing files into the listing dictionary, marked unused
// when no scene names them (unless old versions are all kept).
SI_ElemList* listChapter(SaveRun& run, const char* name, const char* suffix) {
  // Null when the listing dictionary has no chapter of this name, so callers must allow for that.
  // The list belongs to run.listing.
  const std::int32_t t = SI_elemdictFindListByName(&run.listing, name);
  if (t < 0) return nullptr;
  SI_dbChapterListElements(run.db, &run.listing, suffix, t, 1, 1);
  SI_ElemList* l = &run.listing.lists[t];
  if (!si_saveOptNoOldVer && l->nbElems > 0) SI_dbMFlagUnused(run.db, l, 0);
  return l;
}

bool fileInDatabase(SaveRun& run, std::int32_t chapter, SI_Elem& e) {
  SI_ElemList* list = &run.dict->lists[chapter];
  SI_DbListNode* n = e.fileName;
  // A sub-directory that no longer exists is dropped before the search, as formPaths() does before
  // writing.
  if (n->subDir && *n->subDir && !isDirectory(std::string(run.db->currentChapterPath) + n->subDir)) {
    std::free(n->subDir);
    n->subDir = dk_strdup("");
  }
  return SI_dbFileFindInChapter(run.db, run.dict, list, chapter, &e, nullptr, 1) != 0;
}

// Two elements of one name in a chapter would get the same new version and
// the second file would replace the first: each later one takes the next.
class VersionsTaken {
 public:
  // If two elements of the same prefix, name and minor both arrive with major 4, the first keeps 4
  // and the second becomes 5; a third with 4 becomes 6. Shared elements and those without a major
  // version are left alone.
  void settle(SI_Elem& e) {
    SI_DbListNode* n = e.fileName;
    if (e.share || !n || !n->major) return;
    std::string key;
    SI_dbFormatPrefixName(key, n->prefix, n->name);
    key += std::string(".") + (n->minor ? n->minor : "0");
    int major = std::atoi(n->major);
    auto [it, fresh] = taken_.emplace(key, major);
    if (!fresh && major <= it->second) {
      major = it->second + 1;
      std::free(n->major);
      n->major = dk_strdup(std::to_string(major).c_str());
      // The full name contains the version, so it has to be rebuilt or the file would still get
      // the old one.
      n->fullName = SI_dbFormatFullName(n);
    }
    // The kept major only rises, because a lower or equal one was moved past it above.
    it->second = major;
  }

 private:
  std::unordered_map<std::string, int> taken_;
};

// One chapter; 0 when a write failed or the save was cancelled.
int saveChapter(SaveRun& run, std::int32_t chapter, std::int32_t only) {
  SI_ElemList* list = &run.dict->lists[chapter];
  const int row = rowOfName(list->name);
  // These chapters are not written by this pass; ANIMATION has its own in saveAnimChapter().
  if (row < 0 || row == SI_ROW_SCENES || row == SI_ROW_ANIMATION || row == SI_ROW_PICTURES ||
      row == SI_ROW_RENDER_PICTURES)
    return 1;
  if (only != -1 && only != chapter) return 1;
  if (list->kind != 1) return 1;
  // Points the database at this chapter. The file search and the path building below both read
  // currentChapterPath, so this has to come first.
  SI_dbSetChapter(run.db, list->name);
  SI_dbfilepathBuild(run.db);
  SI_dbInfoGetNbVersions(run.db, list->name, 1);
  const char* suffix = SI_chapInfo[row].suffix;

  // One mark per slot, shared by the three loops: the first picks elements, the second names them
  // and may take a mark back, the third writes what is left.
  std::vector<char> save(std::size_t(list->nbElems), 0);
  int count = 0;
  for (std::int32_t i = 0; i < list->nbElems; ++i) {
    SI_Elem& e = list->elems[i];
    if (!e.fileName) continue;
    bool q = qualifies(run, chapter, e);
    // An unchanged element is still written when its file is not in the target database, or the
    // saved scene would lack it there.
    if (!q && !run.saveAll && e.data && e.status == SI_ELEM_VALID && e.level == 0) {
      // A differing origin settles it without a search; when either path is missing, only the
      // search decides.
      const bool elsewhere = e.fileName->originDb && run.db->path && std::strcmp(e.fileName->originDb, run.db->path);
      if (elsewhere || !fileInDatabase(run, chapter, e)) {
        // Marked dirty so that the animation pass, which calls qualifies() again, also takes its
        // animation when dirty is what decides. SI_elemdictSaveElements clears the mark after a
        // complete save.
        e.dirty = 1;
        q = true;
      }
    }
    if (q && !si_elemCheckRestrictedSave(run.dict, chapter, &e, 1)) {
      save[std::size_t(i)] = 1;
      ++count;
    }
  }
  if (count == 0) return 1;

  setProgressTexts(list->name);
  SI_ElemList* listing = listChapter(run, list->name, suffix);
  // Name pass: every new version is chosen before anything is written.
  VersionsTaken taken;
  for (std::int32_t i = 0; i < list->nbElems; ++i) {
    if (!save[std::size_t(i)]) continue;
    const int answer = SI_dbFindSaveName(run.dict, list, chapter, &list->elems[i], run.db, run.ask, 0, listing);
    // Cancelling here leaves this chapter's files unwritten, though chapters finished earlier stay
    // on disk.
    if (answer == SI_SAVE_CANCEL) {
      SI_dialogInProgressClose();
      return 0;
    }
    // A skipped element keeps its file as it is (its backup could not be
    // made, or the user said so).
    if (answer == SI_SAVE_SKIP || answer == SI_SAVE_SKIP_ALL)
      save[std::size_t(i)] = 0;
    else
      taken.settle(list->elems[i]);
  }
  SI_dialogInProgressSetTexts("Saving Elements", "");
  int done = 0;
  for (std::int32_t i = 0; i < list->nbElems; ++i) {
    if (!save[std::size_t(i)]) continue;
    char text[256];
    std::snprintf(text, sizeof text, "Saving %.100s %.120s", list->name,
                  list->elems[i].fileName->fullName ? list->elems[i].fileName->fullName : "");
    // done is still the number of elements finished, so with four to write the bar shows 0, 25, 50
    // and 75. Skipped elements remain in count.
    SI_dialogInProgressSet(text, count ? 100 * done / count : 100);
    ++done;
    // Cleared for each element, so that the error reported after a failure belongs to this write
    // and not to an earlier one.
    DK_streamClearSaveError();
    if (!writeElement(run, chapter, row, i)) {
      if (listing) SI_elemlistDisposeElements(listing, 0);
      SI_dialogInProgressClose();
      reportWriteFailure(DK_streamSaveError());
      return 0;
    }
  }
  if (listing) SI_elemlistDisposeElements(listing, 0);
  return 1;
}

// Rows of a hierarchy in depth-first order from the element at row first.
// elems receives the element index of every row appended.
void listHierarchy(SI_ElemDict* dict, std::int32_t top, std::int32_t topRow, SI_Hieranim* record, int fullNames,
                   std::vector<std::int32_t>* elems) {
  const std::int32_t models = SI_cid.MODELS;
  if (!dict || models < 0 || models >= dict->nbLists) return;
  SI_ElemList& list = dict->lists[models];
  // The place to resume in one element's relations. An explicit stack replaces recursion, so the
  // depth of a hierarchy does not use up the call stack.
  struct Frame {
    std::int32_t elem, row, group, next;
  };
  std::vector<char> seen(std::size_t(list.nbElems), 0);
  // The start element is marked as seen, so a cycle leading back to it adds no second row.
  if (top >= 0 && top < list.nbElems) seen[std::size_t(top)] = 1;
  std::vector<Frame> stack{{top, topRow, 0, 0}};
  while (!stack.empty()) {
    // f refers into the stack and is invalid after a push, so it is read for the last time before
    // push_back below.
    Frame& f = stack.back();
    SI_Elem* e = elemAt(dict, models, f.elem);
    std::int32_t child = -1;
    while (e && e->in.groups && f.group < e->in.nbGroups && child < 0) {
      const SI_RelGroup& g = e->in.groups[f.group];
      if (f.next >= g.count) {
        ++f.group;
        f.next = 0;
        continue;
      }
      const SI_RelEntry& en = g.entries[f.next++];
      if (en.relid != kChild || en.chp != models) continue;
      SI_Elem* c = elemAt(dict, models, en.elem);
      // An element reachable by two paths gets one row, under the parent that reaches it first.
      if (!c || c->status != SI_ELEM_VALID || seen[std::size_t(en.elem)]) continue;
      child = en.elem;
    }
    if (child < 0) {
      stack.pop_back();
      continue;
    }
    seen[std::size_t(child)] = 1;
    const SI_DbListNode* n = list.elems[child].fileName;
    const char* name = n ? (fullNames ? n->fullName : n->name) : "";
    const std::int32_t row = SI_hieranimAddElem(record, name, f.row);
    // Appended in step with the rows, so a caller can match a row number to its element by
    // position.
    if (elems) elems->push_back(child);
    stack.push_back({child, row, 0, 0});
  }
}

bool animationCurve(SI_ElemDict* dict, std::int32_t index, const DK_Fcurve** curve) {
  SI_Elem* a = elemAt(dict, SI_cid.ANIMATION, index);
  if (!a || a->status != SI_ELEM_VALID || !a->data) return false;
  *curve = static_cast<const DK_Fcurve*>(a->data);
  return true;
}

// The records of one element at one row.
bool writeElementRecords(SI_ElemDict* dict, SI_Elem* e, std::int16_t row, DK_Stream* s) {
  bool ok = true;
  // First the curves tied directly to animation elements through relations 0 to 14999, in the
  // first three groups only. They are written with -1 in place of a relation id.
  for (int g = 0; g < 3 && e->out.groups && g < e->out.nbGroups; ++g) {
    const SI_RelGroup& grp = e->out.groups[g];
    for (std::int32_t k = 0; k < grp.count; ++k) {
      const SI_RelEntry& en = grp.entries[k];
      if (en.relid < 0 || en.relid > 14999 || en.chp != SI_cid.ANIMATION) continue;
      if (g == 0 && en.relid == 11000) continue;
      const DK_Fcurve* c = nullptr;
      if (!animationCurve(dict, en.elem, &c)) continue;
      // After a failure nothing more is written, though the loop runs on.
      ok = ok && SI_elemdictWriteAnimation(s, c, row, 0, -1, 0, en.activ);
    }
  }
  bool havePrev = false;
  std::int32_t prevId = 0, prevSerial = -1;
  // Numbers the entries of a run with the same relid: ids 300, 300, 301 give 0, 1, 0. The run
  // continues across a group boundary, and entries without a curve count too, so the numbers
  // reflect positions in the relations.
  std::int16_t counter = 0;
  for (int g = 0; e->out.groups && g < e->out.nbGroups; ++g) {
    const SI_RelGroup& grp = e->out.groups[g];
    for (std::int32_t k = 0; k < grp.count; ++k) {
      const SI_RelEntry& en = grp.entries[k];
      if (havePrev && en.relid == prevId) {
        // Neighbouring entries with the same serial id are one item and must not raise the
        // counter.
        if (en.relid == 20010 && en.serialid != -1 && en.serialid == prevSerial) continue;
        ++counter;
      } else {
        counter = 0;
      }
      const DK_Fcurve* c = nullptr;
      if (en.actfcv >= 0 && animationCurve(dict, en.actfcv, &c)) {
        std::int16_t sub = counter;
        // For this relation the sub-number is read from the entry's data instead of the counter.
        if (en.relid == 20010) {
          if (!en.data || *static_cast<const std::int32_t*>(en.data) == 566) continue;
          sub = std::int16_t(*static_cast<const std::int32_t*>(en.data));
        }
        ok = ok && SI_elemdictWriteAnimation(s, c, row, 0, en.relid, sub, 1);
      }
      havePrev = true;
      prevId = en.relid;
      prevSerial = en.serialid;
    }
  }
  return ok;
}

// One ".ani" file; false when it could not be written.
bool writeAnimFile(SaveRun& run, SI_Elem* anim, SI_Elem* animated, std::int32_t animatedChapter) {
  // With neither an animated element nor stored data there is nothing to write, which counts as
  // success.
  if (!animated && !anim->data) return true;
  if (!formPaths(run.db, *anim, "ani")) return false;
  DK_Stream s;
  SI_dbfileWriteBinHeader(&s, SI_versionOutput, DK_MAGIC_ANIM);
  bool ok = true;
  // The curves come either from the live relations of the animated element or, when no element
  // holds this animation, from the hierarchy record stored as its data.
  if (animated) {
    SI_Hieranim record;
    SI_hieranimInit(&record, animatedChapter);
    SI_hieranimAddElem(&record, animated->fileName ? animated->fileName->fullName : "", -1);
    // The -1 stands for row 0, the animated element itself, so that elems[r] belongs to row r.
    std::vector<std::int32_t> elems{-1};
    if (animatedChapter == SI_cid.MODELS)
      listHierarchy(run.dict, SI_elemdictGetElemId(run.dict, animatedChapter, animated), 0, &record, 1, &elems);
    // Rows are 16-bit on file: a larger hierarchy would hang curves on the
    // wrong elements, so its file is refused.
    if (record.nbRows > 32767) {
      std::fprintf(stderr, "cannot write file \"%s\": more than 32767 animated elements.\n",
                   SI_dBWorkFnameExt.c_str());
      SI_hieranimDispose(&record);
      return false;
    }
    ok = si_hieranimBinaryWrite(SI_elemdictGetChapName(run.dict, animatedChapter), &record, &s) != 0;
    for (std::size_t r = 0; ok && r < elems.size(); ++r) {
      // Row 0 may come from any chapter and is used directly; the rows below it are models and are
      // looked up by index.
      SI_Elem* e = r == 0 ? animated : elemAt(run.dict, SI_cid.MODELS, elems[r]);
      if (e) ok = writeElementRecords(run.dict, e, std::int16_t(r), &s);
    }
    SI_hieranimDispose(&record);
  } else {
    const auto* record = static_cast<const SI_Hieranim*>(anim->data);
    // The same 16-bit row limit applies to a stored record.
    if (record->nbRows > 32767) return false;
    ok = si_hieranimBinaryWrite(SI_elemdictGetChapName(run.dict, record->chapter), record, &s) != 0;
    for (std::int32_t r = 0; ok && r < record->nbRows; ++r) {
      const SI_HieranimRow& row = record->rows[r];
      for (std::int32_t k = 0; ok && k < row.nbItems; ++k)
        if (row.kinds[k] == 0 && row.items[k])
          ok = SI_elemdictWriteAnimation(&s, static_cast<const DK_Fcurve*>(row.items[k]), std::int16_t(r), 0, -1,
                                         0, 1);
    }
  }
  if (!ok) return false;
  // With piped output the bytes go to the pipe and no file is made.
  if (SI_pipedFiles && SI_pipe) {
    dk_write(SI_pipe, s.bytes.data(), s.bytes.size());
    return true;
  }
  return DK_streamSave(s, SI_dBWorkFnameExt.c_str());
}

// The first live element holding an animation relation (15000..15010)
// towards the animation element.
SI_Elem* animatedBy(SI_ElemDict* dict, SI_Elem* anim, std::int32_t* chapter) {
  for (int g = 0; anim->in.groups && g < anim->in.nbGroups; ++g) {
    const SI_RelGroup& grp = anim->in.groups[g];
    for (std::int32_t k = 0; k < grp.count; ++k) {
      const SI_RelEntry& en = grp.entries[k];
      if (en.relid < 15000 || en.relid > 15010) continue;
      SI_Elem* e = elemAt(dict, en.chp, en.elem);
      if (e && e->status == SI_ELEM_VALID) {
        *chapter = en.chp;
        return e;
      }
    }
  }
  *chapter = SI_cid.ANIMATION;
  return nullptr;
}

// Names and writes each animation in turn, unlike saveChapter(), which names the whole chapter
// first. A cancel can therefore follow animations that are already written.
int saveAnimChapter(SaveRun& run, SI_ElemList* listing) {
  const std::int32_t a = SI_cid.ANIMATION;
  SI_ElemList& list = run.dict->lists[a];
  SI_dialogInProgressSetTexts("Save Elements", "");
  VersionsTaken taken;
  for (std::int32_t i = 0; i < list.nbElems; ++i) {
    SI_Elem* anim = &list.elems[i];
    if (anim->status != SI_ELEM_VALID || anim->level != 0 || !anim->fileName) continue;
    std::int32_t chapter = a;
    SI_Elem* animated = animatedBy(run.dict, anim, &chapter);
    // An animation held by a live element is saved only if that element qualifies, except for
    // scenes, whose animation is always taken. One that no element holds goes on to the naming
    // step.
    if (animated && !qualifies(run, chapter, *animated) &&
        !(chapter == SI_cid.SCENES && animated->status == SI_ELEM_VALID))
      continue;
    const int answer = SI_dbFindSaveName(run.dict, &list, a, anim, run.db, run.ask, 0, listing);
    if (answer == SI_SAVE_CANCEL) return 0;
    if (answer == SI_SAVE_SKIP || answer == SI_SAVE_SKIP_ALL) continue;
    taken.settle(*anim);
    DK_streamClearSaveError();
    if (!writeAnimFile(run, anim, animated, chapter)) {
      reportWriteFailure(DK_streamSaveError());
      return 0;
    }
    char text[200];
    std::snprintf(text, sizeof text, "Saving ANIMATION for %.150s", anim->fileName->fullName);
    SI_dialogInProgressSet(text, 100);
  }
  return 1;
}

}  // namespace

// Returns 1 when the sub-path stays below the chapter directory, and for an empty or null one.
// Each part is tested whole: "a/../b" gives 0, while "a..b" and "a/b/" give 1.
int si_elemdictSafeSubDir(const char* subDir) {
  if (!subDir || !*subDir) return 1;
  if (subDir[0] == '/' || subDir[0] == '$' || subDir[0] == '~') return 0;
  const std::string s = subDir;
  std::size_t start = 0;
  // start may equal the size, which tests the empty part after a closing slash; the next step goes
  // past the end and ends the loop.
  while (start <= s.size()) {
    std::size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    const std::string part = s.substr(start, end - start);
    if (part == "." || part == "..") return 0;
    start = end + 1;
  }
  return 1;
}

// Adds the models below element to a record that already has a row for it. Nothing happens if the
// element's name is not found in the record or the element is not in MODELS. fullNames must match
// the way the record was filled, since the row is found by name.
void SI_elemdictCreateHierAnim(SI_ElemDict* dict, SI_Elem* element, SI_Hieranim* record, int fullNames) {
  if (!dict || !element || !record || !element->fileName) return;
  const char* name = fullNames ? element->fileName->fullName : element->fileName->name;
  const std::int32_t row = SI_hieranimFindElemIndex(record, name);
  const std::int32_t index = SI_elemdictGetElemId(dict, SI_cid.MODELS, element);
  if (row < 0 || index < 0) return;
  listHierarchy(dict, index, row, record, fullNames, nullptr);
}

// Runs the whole save: MODELS first, then the other chapters, then the animations. Returns 1 when
// everything went through and 0 for a null argument, a cancel or a failed write. Files written
// before such a stop stay, and the dirty marks are not cleared, so a repeated save picks the
// changed elements up again.
std::int16_t SI_elemdictSaveElements(SI_ElemDict* dict, SI_DbInfo* db, std::int16_t selectedOnly,
                                     std::int16_t saveAll, std::int32_t chapter, std::int16_t* askShare) {
  if (!dict || !db) return 0;
  SaveRun run{dict, db, selectedOnly, saveAll, askShare, SI_ElemDict{}};
  SI_elemdictInit(&run.listing);
  SI_elemdictLoadChapters(&run.listing, nullptr, 0);
  SI_dialogInProgressOpen("Save Elements");
  // From here on each return goes through finish, which releases the listing and closes the
  // progress window.
  auto finish = [&](std::int16_t result) {
    SI_elemdictDispose(&run.listing, 0);
    SI_dialogInProgressClose();
    return result;
  };
  const std::int32_t models = SI_cid.MODELS;
  if (models >= 0 && models < dict->nbLists && !saveChapter(run, models, chapter)) return finish(0);
  // MODELS is passed over because it has just been saved.
  for (std::int32_t c = 0; c < dict->nbLists; ++c)
    if (c != models && !saveChapter(run, c, chapter)) return finish(0);

  const std::int32_t a = SI_cid.ANIMATION;
  // Points the database at the animation directory, which formPaths() reads for the ".ani" files.
  SI_dbSetChapter(db, "ANIMATION");
  SI_dbfilepathBuild(db);
  SI_dbInfoGetNbVersions(db, "ANIMATION", 1);
  if (a >= 0 && a < dict->nbLists && dict->lists[a].nbElems > 0) {
    setProgressTexts("ANIMATION");
    SI_ElemList* listing = listChapter(run, "ANIMATION", "ani");
    if (!saveAnimChapter(run, listing)) return finish(0);
  }
  // A saveAll run leaves the dirty marks and the recorded origin as they were.
  if (!saveAll) {
    for (std::int32_t c = 0; c < dict->nbLists; ++c) {
      if (chapter != -1 && c != chapter) continue;
      SI_ElemList& l = dict->lists[c];
      for (std::int32_t i = 0; i < l.nbElems; ++i) {
        SI_Elem& e = l.elems[i];
        // With selectedOnly the marks go by the root's selection, so elements below a selected
        // root are cleared with it and changes elsewhere stay marked.
        if (selectedOnly ? selected(run, c, e) : e.dirty != 0) e.dirty = 0;
      }
    }
    si_elemdictSetOriginDB(dict, db->path);
  }
  return finish(1);
}
