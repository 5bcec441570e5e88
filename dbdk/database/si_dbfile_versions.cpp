// Version searches over a chapter's files.
#include "dbdk/database/si_dbfile_versions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_dbfile_list.h"
#include "dbdk/database/si_dbfile_ops.h"
#include "dbdk/database/si_elemdict_index.h"
#include "dbdk/database/si_filenames.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_request.h"
#include "dbdk/dk_tokens.h"

namespace {

// A scratch list named like the current chapter (deletion takes the
// chapter's suffix by that name).
struct ScratchList {
  SI_ElemList list;
  explicit ScratchList(const SI_DbInfo* db) {
    SI_elemlistInit(&list);
    // The copy belongs to this struct, not to the database, so the list keeps its name even if db
    // changes chapter meanwhile. With no current chapter the name is empty rather than null.
    list.name = dk_strdup(db->currentChapter ? db->currentChapter : "");
  }
  ~ScratchList() {
    // The name was allocated here, so it is freed here, apart from the list's own contents. Keep
    // instances as plain locals: a copied one would free the same name twice.
    SI_elemlistDispose(&list, 0);
    std::free(list.name);
  }
};

// The base name selects the element. Callers give a minor to stay within one precision and null
// when the search is not tied to one.
void listVersions(SI_DbInfo* db, const std::string& base, const char* minor, SI_ElemList* list) {
  SI_dbListDirectory(db, "", SI_DbListFilter{1, base.c_str(), minor}, list, 1, 1, 1);
}

// A missing file name or major counts as 0, so such an entry can still lift a search's starting
// value of -1 or -9999 up to 0.
int majorOf(const SI_Elem& e) { return e.fileName && e.fileName->major ? dk_atoi(e.fileName->major) : 0; }

// Only prefix and name go in, no version numbers, which is what lets one base match every version
// of an element. An empty prefix is passed as null, like an absent one.
std::string baseOf(const SI_DbListNode* n) {
  std::string out;
  SI_dbFormatPrefixName(out, n->prefix && *n->prefix ? n->prefix : nullptr, n->name ? n->name : "");
  return out;
}

// The new text arrives as a std::string and so never shares memory with the field, which makes it
// possible to free the old text first.
void setText(char** field, const std::string& v) {
  std::free(*field);
  *field = dk_strdup(v.c_str());
}

}  // namespace

// Searches the chapter that is current in db, so the caller must have selected it. The name
// returned carries the highest major found and minor 0, whatever minor was asked for. With majors
// 2, 5 and 3 on file it names version 5; with no match it names version 0, not null.
char* SI_dbfileFindLatestVersion(SI_DbInfo* db, const char* fileName) {
  if (!db || !fileName) return nullptr;
  SI_DbListNode* node = SI_dbScnGetListNode(fileName, nullptr, 1);
  if (!node) return nullptr;
  setText(&node->major, "1");
  setText(&node->minor, "0");
  ScratchList s(db);
  listVersions(db, baseOf(node), nullptr, &s.list);
  int high = 0;
  // Entries with status 2 are passed over here, as in the other searches of this file.
  for (int i = 0; i < s.list.nbElems; ++i)
    if (s.list.elems[i].status != 2) high = std::max(high, majorOf(s.list.elems[i]));
  setText(&node->major, std::to_string(high));
  char* result = SI_dbFormatFullName(node);
  SI_dbListNodeFree(node);
  return result;
}

// Returns the highest major, or -1 when nothing matches; lowest is then 99999 and count 0, also
// for null input. Majors 3, 7 and 5 give 7, with lowest 3 and count 3.
int SI_dbfileFindElemLatestVersion(SI_DbInfo* db, SI_DbListNode* node, int update, int* lowest, int* count) {
  int high = -1, low = 99999, n = 0;
  if (db && node) {
    ScratchList s(db);
    listVersions(db, baseOf(node), nullptr, &s.list);
    for (int i = 0; i < s.list.nbElems; ++i) {
      if (s.list.elems[i].status == 2) continue;
      const int m = majorOf(s.list.elems[i]);
      high = std::max(high, m);
      low = std::min(low, m);
      ++n;
    }
    // The test on high keeps the no-match value -1 out of the node. The full name is built from
    // the parts, so it has to be formatted again once the major has changed.
    if (update && high >= 0 && high != dk_atoi(node->major ? node->major : "0")) {
      setText(&node->major, std::to_string(high));
      node->fullName = SI_dbFormatFullName(node);
    }
  }
  if (lowest) *lowest = low;
  if (count) *count = n;
  return high;
}

// Looks for files whose minor equals the element's substitution number and returns their highest
// major. The answer -9999 means either unusable input or no such file.
int si_dbfileFindSubstitutionFile(SI_DbInfo* db, const SI_Elem* elem) {
  if (!db || !elem || !elem->fileName) return -9999;
  ScratchList s(db);
  const std::string minor = std::to_string(elem->substitution);
  listVersions(db, baseOf(elem->fileName), minor.c_str(), &s.list);
  int high = -9999;
  for (int i = 0; i < s.list.nbElems; ++i)
    if (s.list.elems[i].status != 2) high = std::max(high, majorOf(s.list.elems[i]));
  return high;
}

// Changes the name held in memory only; whether a file of that precision exists is for the caller
// to find out. Going down from 2 gives substitution 1 and minor "1"; going down from 0 is refused
// with 0.
int SI_dbfilenameChangePrecision(SI_Elem* elem, int down) {
  if (!elem || !elem->fileName) return 0;
  if (down && elem->substitution == 0) return 0;
  elem->substitution = std::int16_t(elem->substitution + (down ? -1 : 1));
  setText(&elem->fileName->minor, std::to_string(elem->substitution));
  elem->fileName->fullName = SI_dbFormatFullName(elem->fileName);
  return 1;
}

// Gives the major to use for the next save: versions 1, 2 and 3 on file give 4. With prune it also
// deletes old versions, so that the file about to be written still fits the chapter's version
// limit.
int si_dbfileCheckExistence(SI_DbInfo* db, const char* baseName, const char* minor, const SI_ElemList* chapterList,
                            int prune) {
  // The same number comes out when no version exists, as -9999 + 1, so a caller cannot tell the
  // two cases apart by the result.
  if (!db || !baseName) return -9998;
  ScratchList s(db);
  listVersions(db, baseName, minor, &s.list);
  std::vector<int> found;
  int high = -9999;
  for (int i = 0; i < s.list.nbElems; ++i)
    if (s.list.elems[i].status != 2) {
      found.push_back(i);
      high = std::max(high, majorOf(s.list.elems[i]));
    }
  const int nbVersions = SI_dbInfoGetNbVersions(db, db->currentChapter, 0);
  if (prune && !found.empty() && nbVersions <= int(found.size())) {
    // Positions are sorted, not the elements, so the list stays as it was read. Oldest first
    // matters because the deletion below takes from the front.
    std::stable_sort(found.begin(), found.end(),
                     [&](int a, int b) { return majorOf(s.list.elems[a]) < majorOf(s.list.elems[b]); });
    // Which scenes still name the element, and under which versions.
    SI_ElemList scenes;
    SI_elemlistInit(&scenes);
    scenes.name = dk_strdup("SCENES");
    const SI_ElemList* named = chapterList ? chapterList : &s.list;
    const int users = SI_dbfileCheckElement(db, named, &scenes, s.list.elems[found[0]].fileName->fullName, 0, 0);
    std::vector<int> used;
    // Only level 0 entries that carry a reference name count; the major in that name is the
    // version the scene relies on.
    for (int i = 0; i < scenes.nbElems; ++i)
      if (scenes.elems[i].fileName && scenes.elems[i].level == 0 && scenes.elems[i].fileName->refName)
        used.push_back(si_dbfilenameGetMajor(scenes.elems[i].fileName->refName));
    SI_elemlistDispose(&scenes, 0);
    std::free(scenes.name);
    // One place more is cleared than the limit alone asks for, to make room for the coming file.
    // With a limit of 3 and versions 1 to 4, walk is 4 - 3 + 1 = 2: versions 1 and 2 are
    // candidates and 3 and 4 stay.
    const int walk = int(found.size()) - nbVersions + 1;
    for (int k = 0; k < walk; ++k) {
      const SI_Elem& e = s.list.elems[found[k]];
      // A version a scene still uses is kept, and no younger one is deleted in its place, so more
      // files than the limit may remain.
      if (users && std::find(used.begin(), used.end(), majorOf(e)) != used.end()) continue;
      SI_dbfileDelete(db, &s.list, &e, 1, 0);
    }
  }
  // The maximum was taken before the deletions, so pruning never causes a number to be handed out
  // again.
  return high + 1;
}

// Does the work of si_dbfileCheckExistence on a listing the caller already holds, without reading
// the directory. Scenes are not consulted here; the work flag decides what may be deleted.
int si_dbfileCheckExistence2(SI_DbInfo* db, const char* baseName, const char* minor, SI_ElemList* list, int prune,
                             SI_ElemList* listed) {
  if (!db || !baseName || !listed || listed->nbElems == 0) return -9998;
  std::vector<int> match;
  int high = -9999;
  // Only the listed files named after baseName, through the listing's index:
  // a chapter saved element by element costs its listing once.
  const SI_ElemCandidates versions = si_elemlistIndexByStem(listed, baseName);
  for (std::int32_t k = 0; k < versions.count; ++k) {
    const int i = versions.slots[k];
    const SI_Elem& e = listed->elems[i];
    if (e.status == 2 || !e.fileName || !e.fileName->fullName) continue;
    // The index narrows by stem only; this test settles the exact base name and the minor.
    if (!si_dbBaseNameFilter(e.fileName->fullName, baseName, minor)) continue;
    match.push_back(i);
    high = std::max(high, majorOf(e));
  }
  const int nbVersions = SI_dbInfoGetNbVersions(db, db->currentChapter, 0);
  if (!prune || int(match.size()) < nbVersions) return high + 1;
  std::stable_sort(match.begin(), match.end(),
                   [&](int a, int b) { return majorOf(listed->elems[a]) < majorOf(listed->elems[b]); });
  const int walk = int(match.size()) - nbVersions + 1;
  for (int k = 0; k < walk; ++k) {
    const SI_Elem& e = listed->elems[match[k]];
    // The list passed on supplies the chapter name from which deletion takes the suffix, so a
    // given list must be named after the chapter.
    if (e.workFlag) SI_dbfileDelete(db, list ? list : listed, &e, 1, 0);
  }
  return high + 1;
}

// Leaves SCENES as the current chapter of db. The newest date wins, and on equal dates the first
// one listed. The result is a copy, because the scratch list ends with the call; null means no
// scene was found.
char* SI_dbGetLatestScene(SI_DbInfo* db) {
  if (!db) return nullptr;
  SI_dbSetChapter(db, "SCENES");
  SI_dbfilepathBuild(db);
  ScratchList s(db);
  SI_dbListDirectory(db, "", SI_DbListFilter{0, "dsc", nullptr}, &s.list, 1, 1, 1);
  const SI_Elem* best = nullptr;
  for (int i = 0; i < s.list.nbElems; ++i) {
    const SI_Elem& e = s.list.elems[i];
    if (e.status == 2 || !e.fileName) continue;
    if (!best || e.fileName->date > best->fileName->date) best = &e;
  }
  return best ? dk_strdup(best->fileName->fullName) : nullptr;
}

namespace {

// Tries the element's own subdirectory, then the chapter directory, then each subdirectory of the
// list, and stops at the first hit. The two work names are rewritten at every try, so after a miss
// they hold the last path tried.
bool findFile(SI_DbInfo* db, SI_ElemList* list, SI_Elem* elem, const char* suffix, const std::string& name,
              std::string* subDirOut) {
  SI_DbListNode* n = elem->fileName;
  auto tryAt = [&](const std::string& sub) {
    // The parts are joined without a separator, so the chapter path and a non-empty subdirectory
    // must each end in a slash. The chapter path must have been built beforehand.
    const std::string stem = std::string(db->currentChapterPath) + sub + name;
    SI_dBWorkFname = stem;
    SI_dBWorkFnameExt = stem + "." + suffix;
    return SI_dbCheckFileExistence(SI_dBWorkFnameExt.c_str()) != 0;
  };
  const std::string own = n->subDir ? n->subDir : "";
  if (tryAt(own)) {
    if (own.rfind("SHARE", 0) == 0) elem->share = 1;
    return true;
  }
  if (tryAt("")) {
    // The node's subdirectory proved wrong, so it is emptied to match where the file really is.
    setText(&n->subDir, "");
    return true;
  }
  for (int i = 0; list && i < list->nbSubDirs; ++i)
    if (tryAt(list->subDirs[i])) {
      // Only this case reports through subDirOut, and the node keeps its old subdirectory. The
      // caller must give the string a starting value to recognise the other cases.
      if (subDirOut) *subDirOut = list->subDirs[i];
      if (std::strncmp(list->subDirs[i], "SHARE", 5) == 0) elem->share = 1;
      return true;
    }
  return false;
}

}  // namespace

int SI_dbFileFindInChapter(SI_DbInfo* db, SI_ElemDict* dict, SI_ElemList* list, std::int32_t chapter, SI_Elem* elem,
                           std::string* subDir, int noFallback) {
  if (!db || !elem || !elem->fileName || !elem->fileName->fullName) return 0;
  SI_DbListNode* n = elem->fileName;
  const char* sub = n->subDir ? n->subDir : "";
  if (sub[0] == '$' || sub[0] == '/' || sub[0] == '~') {
    // Outside the database: the name as it stands, never expanded.
    const std::string path = std::string(sub) + "/" + n->fullName;
    SI_dBWorkFnameExt = path;
    const std::size_t dot = path.rfind('.');
    SI_dBWorkFname = dot == std::string::npos ? path : path.substr(0, dot);
    return SI_dbCheckFileExistence(path.c_str());
  }
  // Without a list the search stays in the chapter already current; the path is rebuilt either
  // way.
  if (list) SI_dbSetChapter(db, list->name);
  SI_dbfilepathBuild(db);
  (void)dict;
  const char* suffix = SI_edGetSuffixFromChapter(chapter);
  if (findFile(db, list, elem, suffix, n->fullName, subDir)) return 1;
  if (noFallback) return 0;
  // Second round with prefix and name alone, for files stored without version numbers. noFallback
  // is for callers that need exactly the version named.
  return findFile(db, list, elem, suffix, baseOf(n), subDir) ? 1 : 0;
}
