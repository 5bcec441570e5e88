// The chapters of one database: listing, "Chapter.rsrc", the current
// chapter and the directory test.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_dbfile_fs.h"
#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"
#include "toolkit/runtime/folder_entries.h"

namespace {

// Keeps the chapter records of one database: scans its directory for chapter folders, fills each
// record from "Chapter.rsrc" or the built-in table, and answers suffix and version lookups by
// name. Listing adds records through SI_dbInfoAddChapter, which sorts the array, so an index or
// pointer into it holds only until the next add. Token reads leave their result in the shared
// SI_dbInToken, so a token still needed must be copied before the next read.
const char* chapTableSuffix(const char* name) {
  for (const SI_ChapInfo& c : SI_chapInfo)
    if (std::strcmp(c.name, name) == 0) return c.suffix;
  return nullptr;
}

// The old string is freed before the copy is made, so value must not point into the field being
// set. A null value clears the field.
void setOwned(char** field, const char* value) {
  std::free(*field);
  *field = value ? dk_strdup(value) : nullptr;
}

// Reads "SUFFIX", "BROWSER" and "VERSIONS" of a "Chapter.rsrc".
bool readChapterRsrc(const std::string& file, SI_DbChapInfo* ch) {
  DK_Stream s;
  if (!DK_streamLoad(file.c_str(), &s)) return false;
  while (true) {
    const int more = SI_fileTokenRead(&s);
    // Copied because reading the value below overwrites SI_dbInToken while the key is still needed
    // to choose the field.
    const std::string tok = SI_dbInToken;
    if (tok == "SUFFIX" || tok == "BROWSER" || tok == "VERSIONS") {
      const int more2 = SI_fileTokenRead(&s);
      if (tok == "SUFFIX")
        setOwned(&ch->suffix, SI_dbInToken.c_str());
      else if (tok == "BROWSER")
        setOwned(&ch->browser, SI_dbInToken.c_str());
      else
        ch->nbVersions = std::max(1, dk_atoi(SI_dbInToken.c_str()));
      if (!more2) break;
    } else if (!more) {
      break;
    }
  }
  // This chapter's suffix is fixed: it replaces whatever the file gave.
  if (std::strcmp(ch->name, "SETUP_SOFT") == 0) setOwned(&ch->suffix, "sts");
  return true;
}

}  // namespace

// Suffix "abc" with 4 versions gives "SUFFIX abc", a blank and a newline, then "VERSIONS 4" and a
// blank, which readChapterRsrc reads back as key and value pairs.
std::string SI_dbChapterRsrcText(const char* suffix, int nbVersions) {
  return std::string("SUFFIX ") + (suffix ? suffix : "") + " \nVERSIONS " + std::to_string(nbVersions) + " ";
}

int SI_dbInfoAddChapter(SI_DbInfo* r, const char* name, const char* suffix, int nbVersions) {
  auto* grown = static_cast<SI_DbChapInfo*>(dk_realloc(r->chapters, sizeof(SI_DbChapInfo) * (r->nbChapters + 1)));
  if (!grown) return -1;
  r->chapters = grown;
  SI_DbChapInfo& ch = grown[r->nbChapters++];
  ch.name = dk_strdup(name);
  ch.suffix = suffix ? dk_strdup(suffix) : nullptr;
  ch.browser = nullptr;
  ch.nbVersions = nbVersions;
  std::sort(r->chapters, r->chapters + r->nbChapters,
            [](const SI_DbChapInfo& a, const SI_DbChapInfo& b) { return std::strcmp(a.name, b.name) < 0; });
  // The sort may have moved the new entry away from the end, so its index is looked up again by
  // name.
  return SI_dbInfoGetChapterIndex(r, name);
}

// The result counts the folders that have a "Chapter.rsrc", not the records added: a folder
// without one still gets a record. With checkOnly the file is only tested for presence and not
// read.
int SI_dbDatabaseListChapters(const SI_ElemDict* dict, SI_DbInfo* r, int checkOnly) {
  if (!r || !r->path) return 0;
  std::vector<std::string> names;
  for (const LX_Folder_Entry& e : LX_Folder_Entries(r->path)) {
    // A link to a directory is no chapter: nothing here follows links.
    if (e.name[0] == '.' || !e.folder) continue;
    names.push_back(e.name);
  }
  int found = 0;
  for (const std::string& n : names) {
    // With a dictionary, a folder gets the table's suffix only if the dictionary has a list of
    // that name. Without one, the table alone decides.
    const char* tableSuffix =
        (!dict || SI_elemdictFindListByName(dict, n.c_str()) >= 0) ? chapTableSuffix(n.c_str()) : nullptr;
    // Four versions is the starting value, which stands unless the chapter's file is read and
    // names another.
    const int idx = SI_dbInfoAddChapter(r, n.c_str(), nullptr, 4);
    if (idx < 0) continue;
    // Fetched anew for each folder, since every add may move or reorder the array.
    SI_DbChapInfo* ch = &r->chapters[idx];
    const std::string file = std::string(r->path) + "/" + n + "/Chapter.rsrc";
    if (checkOnly) {
      setOwned(&ch->suffix, tableSuffix);
      if (SI_dbCheckFileExistence(file.c_str())) ++found;
    } else if (readChapterRsrc(file, ch)) {
      ++found;
    } else {
      std::printf("ERROR: ReadChapterInfo - cannot open %s\n", file.c_str());
      setOwned(&ch->suffix, tableSuffix);
    }
  }
  return found;
}

int SI_dbInfoGetChapterIndex(const SI_DbInfo* r, const char* chapter) {
  for (int i = 0; r && chapter && i < r->nbChapters; ++i)
    if (std::strcmp(r->chapters[i].name, chapter) == 0) return i;
  return -1;
}

const char* SI_dbInfoGetSuffix(const SI_DbInfo* r, const char* chapter) {
  const int i = SI_dbInfoGetChapterIndex(r, chapter);
  return i < 0 ? nullptr : r->chapters[i].suffix;
}

int SI_dbInfoGetNbVersions(SI_DbInfo* r, const char* chapter, int reread) {
  const int i = SI_dbInfoGetChapterIndex(r, chapter);
  if (i < 0) return 4;
  if (reread) {
    DK_Stream s;
    const std::string file = std::string(r->path) + "/" + chapter + "/Chapter.rsrc";
    // If the file or its VERSIONS value can't be read, the stored count stays as it was.
    if (DK_streamLoad(file.c_str(), &s) && SI_fileTokenReach(&s, "VERSIONS", ';') && SI_fileTokenRead(&s) >= 0 &&
        !SI_dbInToken.empty())
      r->chapters[i].nbVersions = std::max(1, dk_atoi(SI_dbInToken.c_str()));
  }
  return r->chapters[i].nbVersions;
}

// Gives -1 for an unknown chapter, 1 when the file was written and 0 when writing failed. The
// record takes n before the write, so it keeps the new count even after a failure.
int SI_dbChapterSetNbVersions(SI_DbInfo* r, const char* chapter, int n) {
  const int i = SI_dbInfoGetChapterIndex(r, chapter);
  if (i < 0) return -1;
  r->chapters[i].nbVersions = n;
  const std::string file = std::string(r->path) + "/" + chapter + "/Chapter.rsrc";
  return SI_dbfileAtomicWrite(file, SI_dbChapterRsrcText(r->chapters[i].suffix, n)) ? 1 : 0;
}

const char* SI_dbSetChapter(SI_DbInfo* r, const char* chapter) {
  setOwned(&r->currentChapter, chapter);
  return r->currentChapter;
}

// Works from the current chapter, so it has to be called again after SI_dbSetChapter. Path "/db"
// and chapter "SCENE" give "/db/SCENE/".
void SI_dbfilepathBuild(SI_DbInfo* r) {
  const std::string p =
      std::string(r->path ? r->path : "") + "/" + (r->currentChapter ? r->currentChapter : "") + "/";
  setOwned(&r->currentChapterPath, p.c_str());
}

// A directory counts as a database once two entries in it bear names of the dictionary's lists.
int SI_dbCheckDatabaseExistence(std::string& path, const SI_ElemDict* dict) {
  if (!dict) return 0;
  int found = 0;
  for (int i = 0; i < dict->nbLists; ++i) {
    if (!dict->lists[i].name) continue;
    struct stat st;
    const std::string sub = path + "/" + dict->lists[i].name;
    if (::stat(sub.c_str(), &st) == 0 && ++found == 2) return 1;
  }
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return 0;
  const std::string last = path.substr(slash + 1);
  // The path may name a chapter inside a database. If its last part is a list name, the parent is
  // tried: "/db/SCENE" becomes "/db". On success path stays shortened to the database found, and
  // on failure it is restored.
  if (SI_elemdictFindListByName(dict, last.c_str()) < 0) return 0;
  const std::string saved = path;
  path.resize(slash);
  if (SI_dbCheckDatabaseExistence(path, dict)) return 1;
  path = saved;
  return 0;
}
