// The chapter lister and the scene description checks.
#include "dbdk/database/si_dbfile_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dbdk/database/si_elemdict_index.h"
#include "dbdk/database/si_filenames.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"
#include "toolkit/runtime/folder_entries.h"

namespace {

// An executable file: a regular file (links followed) with an execute bit.
bool listExecutable(const std::string& path) {
  struct stat st;
  // Any one of the three execute bits is enough, so a true answer doesn't mean that the current
  // user may run the file.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

// Kinds 0 and 1 judge the name alone. Kinds 2 and 3 look at the file itself, and need dir to end
// in "/" because the path is made by plain joining.
bool listPasses(const SI_DbListFilter& f, const std::string& dir, const char* name) {
  switch (f.kind) {
    case 0: return si_dbSuffixFilter(name, f.text) != 0;
    case 1: return si_dbBaseNameFilter(name, f.text, f.minor) != 0;
    case 2: return listExecutable(dir + name);
    case 3: {
      const std::size_t n = std::strlen(name);
      // The length test keeps name + n - 4 inside the string. The name is judged first, which
      // spares the stat for ".cus" files.
      return !(n >= 4 && std::strcmp(name + n - 4, ".cus") == 0) && listExecutable(dir + name);
    }
    default: return false;  // no filter keeps no file
  }
}

// Turns one directory entry into an element of list. With parse, SI_dbScnGetListNode splits the
// name and the node takes date, mode and size from st; without it, fullName is the whole name and
// only the major number is worked out. When no node can be made, the entry is left out.
void addListed(SI_DbInfo* db, const std::string& subDir, const std::string& name, const struct stat& st,
               SI_ElemList* list, int parse, int strip) {
  SI_DbListNode* node = nullptr;
  if (parse) {
    node = SI_dbScnGetListNode(name.c_str(), nullptr, std::int16_t(strip));
    if (!node) return;
    node->date = std::int32_t(st.st_mtime);
    node->mode = std::uint16_t(st.st_mode & 0xFFFF);
    // A size above 2147483647 is held at that value, since the field has 32 bits and would
    // otherwise turn negative.
    node->size = std::int32_t(std::min<long long>(st.st_size, INT32_MAX));
  } else {
    node = SI_dbListNodeAllocate();
    if (!node) return;
    std::free(node->fullName);
    node->fullName = dk_strdup(name.c_str());
    std::free(node->major);
    node->major = dk_strdup(std::to_string(si_dbfilenameGetMajor(name.c_str())).c_str());
  }
  std::free(node->subDir);
  node->subDir = dk_strdup(subDir.c_str());
  const std::int32_t i = SI_elemlistAddElem(list, node, nullptr, 0, nullptr, 0, 0, 0);
  SI_Elem* e = SI_elemlistGetElem(list, i);
  if (!e) return;
  e->dirty = 1;
  // A list of one suffix already says it in list->suffix; only a mixed list needs it on each
  // element. It is cut from the file's name, not from the node, whose name may have been stripped:
  // "ball.2-0.hrc" gives "hrc".
  if (!list->suffix || std::strcmp(list->suffix, "all") == 0) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) e->suffix = dk_strdup(name.c_str() + dot + 1);
  }
  // The letters SHARE anywhere in the sub-directory path are enough, so files at any depth below
  // such a directory are marked as well.
  e->share = subDir.find("SHARE") != std::string::npos ? 1 : 0;
  (void)db;
}

}  // namespace

namespace {

// One level of root + subDir; sub-directories become entries (dirsAsEntries)
// or are descended (recurse), never through links.
void listDirectory(const std::string& root, const std::string& subDir, const SI_DbListFilter& filter,
                   SI_ElemList* list, int parse, int strip, int recurse, int dirsAsEntries) {
  const std::string dir = root + subDir;
  std::vector<std::string> names;
  for (LX_Folder_Entry& e : LX_Folder_Entries(dir)) names.push_back(std::move(e.name));
  // Sorted by bytes so that the elements are added in the same order whatever order the folder
  // gives its entries in.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    struct stat st;
    const std::string path = dir + n;
    // With lstat a link to a directory doesn't count as a directory: it goes to the filter like a
    // file, and the descent can't loop through it. An entry that vanished since the folder was
    // read is reported and passed over.
    if (::lstat(path.c_str(), &st) != 0) {
      std::fprintf(stderr, "Invalid file status for [%s]\n", path.c_str());
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (n[0] == '.') continue;
      // Directories never meet the filter. Entries take precedence over descending, so recurse has
      // no effect when dirsAsEntries is set.
      if (dirsAsEntries)
        addListed(nullptr, subDir, n, st, list, parse, strip);
      else if (recurse)
        listDirectory(root, subDir + n + "/", filter, list, parse, strip, recurse, 0);
    } else if (listPasses(filter, dir, n.c_str())) {
      addListed(nullptr, subDir, n, st, list, parse, strip);
    }
  }
}

}  // namespace

void SI_dbListDirectory(SI_DbInfo* db, const std::string& subDir, const SI_DbListFilter& filter, SI_ElemList* list,
                        int parse, int strip, int recurse) {
  // The chapter path has to be built beforehand (SI_dbfilepathBuild). Elements are added to those
  // already in list; emptying it first is up to the caller.
  if (!db || !db->currentChapterPath || !list) return;
  listDirectory(db->currentChapterPath, subDir, filter, list, parse, strip, recurse, 0);
}

void SI_dbDirectoryListElements(const char* directory, SI_ElemList* list, const char* filterArg, int mode) {
  if (!directory || !*directory || !list) return;
  std::string root = directory;
  if (root.back() != '/') root += '/';
  // Modes 3, 4 and 5 become kinds 0, 2 and 3. Kind -1 falls to the default case of listPasses, so
  // with another mode only the sub-directories are listed.
  const SI_DbListFilter filter{mode == 3 ? 0 : mode == 4 ? 2 : mode == 5 ? 3 : -1, filterArg, nullptr};
  listDirectory(root, "", filter, list, 1, 0, 0, 1);
}

void SI_dbChapterListElements(SI_DbInfo* db, SI_ElemDict* dict, const char* suffix, std::int32_t chapter, int parse,
                              int recurse) {
  if (!dict || chapter < 0 || chapter >= dict->nbLists) return;
  SI_ElemList* list = &dict->lists[chapter];
  // Emptied before the refill, so that listing a chapter twice doesn't double its elements.
  SI_elemlistDisposeElements(list, 0);
  if (suffix) {
    std::free(list->suffix);
    list->suffix = dk_strdup(suffix);
  }
  // A recursive listing starts at the chapter's root; a flat one shows just the sub-directory the
  // list currently stands in.
  const std::string start = (recurse || !list->currentSubDir) ? "" : list->currentSubDir;
  // parse is passed for strip too: names that are parsed also lose their suffix.
  SI_dbListDirectory(db, start, SI_DbListFilter{0, suffix, nullptr}, list, parse, parse, recurse);
}

// Rebuilds the list's sub-directory names, each relative to the chapter path and ending in "/".
// With fromRoot the whole tree is walked, a parent before its children, as in "A/", "A/B/", "C/";
// otherwise only the level directly below currentSubDir is read. Folders beginning with a dot are
// left out together with what they hold.
int SI_dbChapterGetSubDirs(SI_DbInfo* db, SI_ElemList* list, int fromRoot) {
  if (!db || !list || !db->currentChapterPath) return 0;
  for (int i = 0; i < list->nbSubDirs; ++i) std::free(list->subDirs[i]);
  std::free(list->subDirs);
  std::free(list->subDirData);
  list->subDirs = nullptr;
  list->subDirData = nullptr;
  list->nbSubDirs = 0;
  std::vector<std::string> found;
  // A std::function, because the lambda has to call itself by name.
  std::function<void(const std::string&)> walk = [&](const std::string& sub) {
    std::vector<std::string> names;
    for (LX_Folder_Entry& e : LX_Folder_Entries(std::string(db->currentChapterPath) + sub))
      if (e.folder && e.name[0] != '.') names.push_back(std::move(e.name));
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      found.push_back(sub + n + "/");
      if (fromRoot) walk(sub + n + "/");
    }
  };
  walk((fromRoot || !list->currentSubDir) ? "" : list->currentSubDir);
  if (found.empty()) return 0;
  list->subDirs = static_cast<char**>(dk_calloc(found.size(), sizeof(char*)));
  // Runs parallel to subDirs, one slot for each name, all null at first.
  list->subDirData = static_cast<void**>(dk_calloc(found.size(), sizeof(void*)));
  if (!list->subDirs || !list->subDirData) return 0;
  for (const std::string& s : found) list->subDirs[list->nbSubDirs++] = dk_strdup(s.c_str());
  return list->nbSubDirs;
}

namespace {

// Calls named(name) for every element name of the chapter block of a
// scene description; stops when named answers false.
template <typename F>
void forEachDescribed(const std::string& path, const char* chapter, F named) {
  DK_Stream s;
  if (!DK_streamLoad(path.c_str(), &s) || !SI_fileTokenReach(&s, "ELEMENTS", ';')) return;
  // A read that answers false but leaves text in SI_dbInToken still counts as a token; the input
  // has ended only when the text is empty too.
  while (SI_fileTokenRead(&s) || !SI_dbInToken.empty()) {
    if (SI_dbInToken == "EndOfELEMENTS") return;
    if (SI_dbInToken != "CHAPTER") continue;
    SI_fileTokenRead(&s);
    const int cmp = std::strcmp(SI_dbInToken.c_str(), chapter);
    // The search relies on the CHAPTER blocks standing in strcmp order: once a block named
    // "MODELS" is met, a search for "LIGHTS" ends, as its block would have come earlier.
    if (cmp > 0) return;
    if (cmp < 0) {
      if (!SI_fileTokenReach(&s, "EndOfCHAPTER", ';')) return;
      continue;
    }
    if (!SI_fileTokenReach(&s, "NBELEM", ';')) return;
    SI_fileTokenRead(&s);
    // The count is the file's: every element costs tokens, so the end of
    // the file ends the loop whatever the count says.
    long long count = dk_atoi(SI_dbInToken.c_str());
    for (long long i = 0; i < count; ++i) {
      if (!SI_fileTokenRead(&s) && SI_dbInToken.empty()) return;
      // named is given the shared token buffer itself, so it must copy what it wants to keep and
      // must not read tokens.
      if (!named(SI_dbInToken)) return;
      // Skips the rest of the element's entry, so that the next read starts on the following
      // element's name.
      while (SI_dbInToken != ";")
        if (!SI_fileTokenRead(&s) && SI_dbInToken.empty()) return;
    }
    return;
  }
}

// Moves the database to its SCENES chapter and refills scenes with the "dsc" files of the whole
// chapter tree. The database stays on SCENES, which scenePath depends on, until the caller moves
// it.
void listScenes(SI_DbInfo* db, SI_ElemList* scenes, int strip) {
  SI_dbSetChapter(db, "SCENES");
  SI_dbfilepathBuild(db);
  SI_elemlistDisposeElements(scenes, 0);
  SI_dbListDirectory(db, "", SI_DbListFilter{0, "dsc", nullptr}, scenes, 1, strip, 1);
}

// Goes to the chapter of list, which need not be the one that was current before the check.
void restoreChapter(SI_DbInfo* db, const SI_ElemList* list) {
  SI_dbSetChapter(db, list->name);
  SI_dbfilepathBuild(db);
}

// Right only while the database stands on SCENES. When the scenes were listed with strip, the
// result lacks ".dsc" and the caller has to add it.
std::string scenePath(const SI_DbInfo* db, const SI_Elem& scene) {
  return std::string(db->currentChapterPath) + (scene.fileName->subDir ? scene.fileName->subDir : "") +
         scene.fileName->fullName;
}

}  // namespace

int SI_dbfileCheckElement(SI_DbInfo* db, const SI_ElemList* list, SI_ElemList* scenes, const char* name, int exact,
                          int) {
  if (!db || !list || !scenes || !name) return 0;
  listScenes(db, scenes, 0);
  const std::string key = si_dbfilenameBaseKey(name);
  int count = 0;
  for (int i = 0; i < scenes->nbElems; ++i) {
    SI_Elem& sc = scenes->elems[i];
    if (!sc.fileName || sc.status == 2) continue;
    std::string match;
    bool found = false;
    // Without exact, the base keys of both names are compared, so the name found in the scene can
    // differ from the one asked for. Answering false stops the reading at the first match.
    forEachDescribed(scenePath(db, sc), list->name, [&](const std::string& n) {
      if (exact ? n == name : si_dbfilenameBaseKey(n.c_str()) == key) {
        match = n;
        found = true;
        return false;
      }
      return true;
    });
    // Level 0 marks a scene that names the element, 1 one that doesn't. refName keeps the name as
    // the scene writes it.
    sc.level = found ? 0 : 1;
    if (found) {
      std::free(sc.fileName->refName);
      sc.fileName->refName = dk_strdup(match.c_str());
      ++count;
    }
  }
  restoreChapter(db, list);
  return count;
}

namespace {
// A described name marks the flagged, selected, live elements it names as in
// use (work flag cleared); true when it named one.
bool clearNamedInUse(SI_ElemList& list, const std::string& name) {
  bool any = false;
  // The slots of that full name, through the list's index (a scene names
  // every element of a chapter: a scan per name would cost the square).
  const SI_ElemCandidates named = si_elemlistIndexByFullName(&list, name.c_str());
  for (std::int32_t k = 0; k < named.count; ++k) {
    SI_Elem& el = list.elems[named.slots[k]];
    if (el.workFlag && el.status == 0 && el.selected && el.fileName && el.fileName->fullName &&
        name == el.fileName->fullName) {
      el.workFlag = 0;
      any = true;
    }
  }
  return any;
}
}  // namespace

int SI_dbfileCheckElements(SI_DbInfo* db, SI_ElemList* list, SI_ElemList* scenes, int) {
  if (!db || !list || !scenes) return 0;
  listScenes(db, scenes, 0);
  int count = 0;
  for (int i = 0; i < scenes->nbElems; ++i) {
    SI_Elem& sc = scenes->elems[i];
    if (!sc.fileName || sc.status == 2) continue;
    bool any = false;
    forEachDescribed(scenePath(db, sc), list->name, [&](const std::string& n) {
      // The |= runs the call for every name, even once any is true; a short-circuiting || would
      // leave the elements named later flagged as unused.
      any |= clearNamedInUse(*list, n);
      return true;
    });
    sc.level = any ? 0 : 1;
    if (any) ++count;
  }
  restoreChapter(db, list);
  return count;
}

namespace {
int flagUnused(SI_DbInfo* db, SI_ElemList* list, int progress) {
  // Every element starts flagged and selected, because clearNamedInUse only touches those; an
  // earlier selection is lost. What is still flagged after the check is unused: of three live
  // elements with only the second named, the flags end as 1, 0, 1.
  for (int e = 0; e < list->nbElems; ++e) {
    list->elems[e].workFlag = 1;
    list->elems[e].selected = 1;
  }
  SI_ElemList scenes;
  SI_elemlistInit(&scenes);
  scenes.name = dk_strdup("SCENES");
  const int n = SI_dbfileCheckElements(db, list, &scenes, progress);
  SI_elemlistDispose(&scenes, 0);
  std::free(scenes.name);
  return n;
}
}  // namespace

void dbFlagUnused(SI_DbInfo* db, SI_ElemList* list, int progress) {
  if (db && list) flagUnused(db, list, progress);
}

int SI_dbMFlagUnused(SI_DbInfo* db, SI_ElemList* listing, int progress) {
  return db && listing ? flagUnused(db, listing, progress) : 0;
}

namespace {
// A dictionary without a SCENES list holds no scene, so the answer is then false for every name.
bool sceneInDictionary(const SI_ElemDict* dict, const char* fullName) {
  const std::int32_t scenes = SI_elemdictFindListByName(const_cast<SI_ElemDict*>(dict), "SCENES");
  if (scenes < 0 || !fullName) return false;
  const SI_ElemList& l = dict->lists[scenes];
  for (std::int32_t i = 0; i < l.nbElems; ++i)
    if (l.elems[i].status != 2 && l.elems[i].fileName && l.elems[i].fileName->fullName &&
        std::strcmp(l.elems[i].fileName->fullName, fullName) == 0)
      return true;
  return false;
}
}  // namespace

// Unlike flagUnused this sets no flags: the caller has to flag and select the elements beforehand,
// or nothing is cleared or counted.
int SI_dbfileCheckDictElements(SI_DbInfo* db, SI_ElemDict* dict, SI_ElemList* scenes, int) {
  if (!db || !dict || !scenes) return 0;
  listScenes(db, scenes, 1);
  int count = 0;
  for (int i = 0; i < scenes->nbElems; ++i) {
    SI_Elem& sc = scenes->elems[i];
    if (!sc.fileName || !sc.fileName->fullName || sc.status == 2) continue;
    // A scene the dictionary holds is being worked on: its elements are in use.
    if (sceneInDictionary(dict, sc.fileName->fullName)) continue;
    // The scenes were listed with strip, which lets their names be compared with the dictionary's;
    // the suffix has to go back on to name the file.
    const std::string path = scenePath(db, sc) + ".dsc";
    for (std::int32_t c = 0; c < dict->nbLists; ++c) {
      SI_ElemList& list = dict->lists[c];
      if (list.nbElems == 0 || !list.name || std::strcmp(list.name, "SCENES") == 0) continue;
      bool any = false;
      // The description is read afresh for each chapter list, since one pass handles a single
      // CHAPTER block. A scene that clears flags in two lists adds 2 to the count.
      forEachDescribed(path, list.name, [&](const std::string& n) {
        any |= clearNamedInUse(list, n);
        return true;
      });
      sc.level = any ? 0 : 1;
      if (any) ++count;
    }
  }
  return count;
}
