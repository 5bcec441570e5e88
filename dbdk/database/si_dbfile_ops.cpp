// Database file operations on the file layer.
#include "dbdk/database/si_dbfile_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_dbfile_fs.h"
#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"
#include "toolkit/runtime/folder_entries.h"

namespace fs = std::filesystem;

namespace {

// Moves, deletes, inspects and creates database files, chapters and whole databases on top of the
// file layer. Creating a database makes its root directory, adds its record, makes the chapters
// and then writes the list file if asked. Deleting removes the tree first, then the record, then
// updates the list file. Creating and deleting databases through the list answers with number
// codes instead of 1 or 0, and counting a chapter's files moves the database's current chapter.
bool ownerWritable(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & 0200);
}

// "a/pfx-ball.2-0.hrc" -> "a/pfx-ball.icn"; false without two dots.
bool iconOf(const std::string& file, std::string* icon) {
  std::string base = file;
  for (int i = 0; i < 2; ++i) {
    const std::size_t dot = base.rfind('.');
    const std::size_t slash = base.rfind('/');
    // A dot before the last slash belongs to a directory: "a.b/ball.hrc" loses ".hrc" and then
    // fails, because the next dot is in "a.b".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    base.resize(dot);
  }
  *icon = base + ".icn";
  return true;
}

}  // namespace

int SI_dbFileMove(const char* source, const char* target, int copy, int remote, int checkWrite) {
  if (!source || !target || remote) return 0;  // remote copies are not made here
  if (copy) return SI_dbfileCopy(source, target);
  // A rename depends on the directory's permissions, not the file's, so without this test a
  // read-only file would be moved.
  if (checkWrite && !ownerWritable(source)) return 0;
  return SI_dbfileMove(source, target);
}

// A file without an icon is no failure: when the source has no icon name, or no such icon exists,
// the answer is 1.
int SI_dbFileMoveIcon(const char* source, const char* target, int copy, int remote) {
  std::string from, to;
  if (!source || !target || !iconOf(source, &from)) return 1;
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return 1;
  if (!iconOf(target, &to)) return 1;
  if (copy) return remote ? 0 : SI_dbfileCopy(from, to);
  if (!(st.st_mode & 0200)) return 0;
  return SI_dbfileMove(from, to);
}

int SI_dbfileDelete(SI_DbInfo* db, const SI_ElemList* list, const SI_Elem* elem, int withSuffix, int wildcard) {
  if (!db || !list || !elem || !elem->fileName || !elem->fileName->fullName) return 0;
  const SI_DbListNode* n = elem->fileName;
  const std::string sub = n->subDir ? n->subDir : "";
  // Lists of kind 2 live under their own currentSubDir; the others live under the database's
  // current chapter path, which has to be built before the call.
  std::string dir = list->kind == 2 ? std::string(list->currentSubDir ? list->currentSubDir : "") + "/" + sub
                                    : std::string(db->currentChapterPath ? db->currentChapterPath : "") + sub;
  const char* suffix = withSuffix ? SI_dbInfoGetSuffix(db, list->name) : nullptr;
  const std::string tail = suffix ? std::string(".") + suffix : "";
  if (wildcard) {
    // The pattern "<name>*<suffix>" of the one directory, taken literally.
    return SI_dbfileRemoveMatching(dir, n->fullName, tail) > 0 ? 1 : 0;
  }
  const std::string path = dir + n->fullName + tail;
  // -1 tells a file that is missing or lacks the owner's write bit from a removal that failed,
  // which gives 0.
  if (!ownerWritable(path)) return -1;
  return SI_dbfileRemove(path);
}

// Reads the first word and tries it as a binary magic, then as a four-letter tag. A match returns
// the word and leaves the stream after what was read. Without one the answer is -1 and the stream
// is back where it began, so another reader can start over. ascii and version must not be null.
std::int32_t SI_dbFileReadMagicFrom(DK_Stream* s, int* ascii, float* version) {
  static const char* const kTags[] = {"CLUS", "SCHN", "SDAD", "SDAM", "SDAT", "SDIG", "SDRV", "SDSC",
                                      "SDT2", "SDT3", "SDUT", "SDVL", "SFLK", "SHAD", "SHAM", "SHAT",
                                      "SHIG", "SHT2", "SHT3", "SHUT", "SHVL", "SSET", "SWAV"};
  *ascii = 0;
  *version = -1.0f;
  const std::size_t start = dk_tell(s);
  std::int32_t word = 0;
  if (dk_readI32(s, &word)) {
    const std::uint32_t u = std::uint32_t(word);
    if (u >= 0x5380F634u && u <= 0x5380F646u) {
      float v = -1.0f;
      // The version follows the word as a float; if it can't be read, version stays at -1 and the
      // magic still counts.
      if (dk_readF32(s, &v)) *version = v;
      return word;
    }
    // The letters are packed first letter highest, so "CLUS" is 0x434C5553. The version comes from
    // the next text token.
    for (const char* t : kTags)
      if (word == std::int32_t((std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
                               (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint8_t(t[3]))) {
        SI_fileTokenRead(s);
        float v;
        if (std::sscanf(SI_dbInToken.c_str(), "%f", &v) == 1) *version = v;
        *ascii = 1;
        return word;
      }
    // This tag is accepted without reading a version, which stays at -1.
    if (word == DK_tag("SSCN")) {
      *ascii = 1;
      return word;
    }
  }
  s->hitEnd = false;
  dk_seek(s, start);
  return -1;
}

std::int32_t SI_dbFileReadMagic(const char* path, int* ascii, float* version) {
  DK_Stream s;
  *ascii = 0;
  *version = -1.0f;
  if (!path || !DK_streamLoad(path, &s)) return -1;
  return SI_dbFileReadMagicFrom(&s, ascii, version);
}

int SI_dbfileSeekEditString(const char* path, const char* text, const char* replacement, int zeroEnd) {
  DK_Stream s;
  if (!path || !text || !DK_streamLoad(path, &s)) return 0;
  // A std::string carries zero bytes, so a binary file can be searched and written back at its
  // full length.
  const std::string bytes(s.bytes.begin(), s.bytes.end());
  const std::size_t len = std::strlen(text);
  std::size_t at = 0;
  for (;; ++at) {
    // With zeroEnd only an occurrence followed by a zero byte counts. In "abc\0ab\0" a search for
    // "ab" rejects position 0, where "c" follows, and takes position 4. Stepping by one character
    // also tries overlapping occurrences.
    at = bytes.find(text, at, len);
    if (at == std::string::npos) return 0;
    if (!zeroEnd) break;
    if (at + len < bytes.size() && bytes[at + len] == '\0') break;
  }
  if (!replacement) return 1;
  const std::string patched = bytes.substr(0, at) + replacement + bytes.substr(at + len);
  // Written beside the target and renamed over it: never through a shared
  // temporary directory, and the target is whole at every moment.
  SI_dbfileAtomicWrite(path, patched);
  return 1;
}

int SI_dbDatabaseCreateAChapter(const SI_ElemDict* dict, SI_DbInfo* r, std::int32_t chapter, int noEntry) {
  if (!dict || !r || !r->path || chapter < 0 || chapter >= dict->nbLists) return 0;
  const SI_ElemList& l = dict->lists[chapter];
  const char* suffix = SI_edGetSuffixFromChapter(chapter);
  int result = 1;
  // Only lists of kind 1 have a directory with a "Chapter.rsrc"; for the others nothing is made on
  // disk and the result stays 1.
  if (l.kind == 1) {
    const std::string dir = std::string(r->path) + "/" + l.name;
    result = SI_dbfileMakeDir(dir) && SI_dbfileAtomicWrite(dir + "/Chapter.rsrc", SI_dbChapterRsrcText(suffix, 4));
  }
  // The index test keeps a chapter already in the record from being entered twice.
  if (!noEntry && SI_dbInfoGetChapterIndex(r, l.name) < 0) SI_dbInfoAddChapter(r, l.name, suffix, 4);
  return result;
}

int SI_dbCreateExtDatabase(SI_DbInfo* r, const SI_ElemDict* dict) {
  if (!r || !r->path || !SI_dbfileMakeDir(r->path)) return 0;
  // Passes noEntry, so the directories are made but the record's chapters stay as they are.
  // Without a dictionary only the root directory is made.
  for (int i = 0; dict && i < dict->nbLists; ++i)
    if (!SI_dbDatabaseCreateAChapter(dict, r, i, 1)) return 0;
  return 1;
}

int SI_dbCreateDatabase(const SI_ElemDict* dict, SI_DbDir* dir, SI_DbInfo** record, const char* name,
                        const char* path, const char* listDirectory, int write) {
  if (!dict || !dir || !path) return 64;
  if (!name) name = "NO_NAME";
  if (SI_dbDirDbExistInList(dir, name, path, nullptr)) return 62;
  std::string parent = path;
  const std::size_t slash = parent.rfind('/');
  // "db" has the parent ".", "/db" has "/", and "/a/db" has "/a".
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
  for (int i = 0; i < dir->nbDatabases; ++i)
    if (dir->databases[i]->path && parent == dir->databases[i]->path) return 61;
  // A database may not be made directly inside another: the loop above catches the listed ones,
  // this test those known only from the disk.
  if (SI_dbCheckDatabaseExistence(parent, dict)) return 61;
  struct stat st;
  // lstat also finds a link that points nowhere, so such a name counts as taken.
  if (::lstat(path, &st) == 0) return 63;
  if (!SI_dbfileMakeDir(path)) return 64;
  // The record takes over both copies, so they aren't freed here.
  SI_DbInfo* r = SI_dbDirAddDatabase(dir, dk_strdup(name), dk_strdup(path));
  if (!r) return 65;
  for (int i = 0; i < dict->nbLists; ++i)
    if (!SI_dbDatabaseCreateAChapter(dict, r, i, 0)) return 65;
  if (write && SI_dbDatabaseDirWrite(dir, listDirectory, nullptr, 1) != 91) return 66;
  if (record) *record = r;
  return 67;
}

int SI_dbRenameExtDatabase(const SI_DbInfo* r, const char* newName) {
  if (!r || !r->path || !r->name || !newName) return -1;
  std::string p = r->path;
  const std::size_t n = std::strlen(r->name);
  if (p.size() < n) return -1;
  // Only the length of the name is used, so the path has to end in it: "/dbs/OLD" with the name
  // "OLD" and the new name "NEW" gives "/dbs/NEW".
  const std::string to = p.substr(0, p.size() - n) + newName;
  // Answers as rename does, 0 for success and -1 for failure. The record isn't changed and still
  // holds the old name and path.
  return ::rename(r->path, to.c_str());
}

// Answers 1 when SHARE is there and writable, 0 when it was made just now, -2 when it is there but
// not writable, and -1 when it can't be made, as when a file has that name.
int SI_dbCheckCreateShareSubdir(const SI_DbInfo* db, const SI_ElemList*) {
  if (!db || !db->currentChapterPath) return -1;
  const std::string dir = std::string(db->currentChapterPath) + "SHARE";
  struct stat st;
  if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ::access(dir.c_str(), W_OK) == 0 ? 1 : -2;
  return SI_dbfileMakeDir(dir) ? 0 : -1;
}

int SI_dbDeleteExtDatabase(const char* path, const SI_ElemDict* dict) {
  if (!path || !*path || ::access(path, W_OK) != 0) return 0;
  struct stat st;
  if (::lstat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;  // a link is never a database
  // Only a database root, or a chapter directory of one, is removed.
  std::string probe = path;
  while (probe.size() > 1 && probe.back() == '/') probe.pop_back();
  // The test may cut its argument back to the database root, so it gets a copy. For "/db/MODELS"
  // it can leave "/db" in root; removing root instead of probe would then delete the whole
  // database.
  std::string root = probe;
  if (!SI_dbCheckDatabaseExistence(root, dict)) return 0;
  return SI_dbfileRemoveTree(probe);
}

namespace {
int countFiles(const std::string& dir, const char* suffix) {
  int n = 0;
  const bool all = !suffix || std::strcmp(suffix, "all") == 0;
  const std::string tail = all ? "" : std::string(".") + suffix;
  for (const LX_Folder_Entry& e : LX_Folder_Entries(dir)) {
    const std::string& name = e.name;
    if (e.folder) {
      if (name[0] == '.') continue;
      // A folder counts as one besides its contents: one with two matching files adds 3, and an
      // empty one still keeps its chapter from being empty.
      n += 1 + countFiles((fs::path(dir) / name).string(), suffix);
    } else if (all || (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)) {
      ++n;
    }
  }
  return n;
}
}  // namespace

int SI_dbChapterGetNbFiles(SI_DbInfo* db, const SI_DbChapInfo* chapter) {
  if (!db || !chapter) return 0;
  SI_dbSetChapter(db, chapter->name);
  SI_dbfilepathBuild(db);
  return countFiles(db->currentChapterPath, chapter->suffix);
}

int SI_dbDatabaseIsEmpty(SI_DbInfo* r) {
  for (int i = 0; r && i < r->nbChapters; ++i)
    if (SI_dbChapterGetNbFiles(r, &r->chapters[i]) > 0) return 0;
  return 1;
}

int SI_dbDatabaseDelete(SI_DbDir* dir, SI_DbInfo* r, int removeFiles, int checkEmpty, int write,
                        const char* listDirectory, const SI_ElemDict* dict) {
  if (!dir || !r) return 81;
  if (removeFiles) {
    if (checkEmpty && !SI_dbDatabaseIsEmpty(r)) return 82;
    // When the files can't be removed the record stays, so the list still names what is on disk.
    if (!SI_dbDeleteExtDatabase(r->path, dict)) return 81;
  }
  // Has to come before the record is removed, which frees the r->path used here.
  si_elemdictResetOriginDB(SI_elemdictCurrent(), r->path);
  const int index = SI_dbDirGetDatabaseIndex(dir, r);
  if (index >= 0) {
    SI_dbDirRemoveDatabase(dir, index);
    // Without write the change is only noted in modified, and the list file still names the
    // database.
    if (!write)
      dir->modified = 1;
    else if (SI_dbDatabaseDirWrite(dir, listDirectory, nullptr, 0) == 92)
      return 92;
  }
  return removeFiles ? 83 : 84;
}

int SI_dbChapterDelete(SI_DbInfo* r, const SI_DbChapInfo* chapter, int checkEmpty, const SI_ElemDict* dict) {
  if (!r || !chapter) return 85;
  if (checkEmpty && SI_dbChapterGetNbFiles(r, chapter) > 0) return 86;
  // Only the directory goes; the record keeps its entry for the chapter.
  return SI_dbDeleteExtDatabase((std::string(r->path) + "/" + chapter->name).c_str(), dict) ? 87 : 85;
}

// Finds the first "/" in a file's bytes and returns the text from there to the next zero byte or
// the end. The result lives in a static string, so the next successful call overwrites it.
const char* SI_dbfileSeekPath(const char* path) {
  static std::string found;
  DK_Stream s;
  if (!path || !DK_streamLoad(path, &s)) return nullptr;
  const std::string bytes(s.bytes.begin(), s.bytes.end());
  const std::size_t at = bytes.find('/');
  if (at == std::string::npos) return nullptr;
  const std::size_t end = bytes.find('\0', at);
  found = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
  return found.c_str();
}

int SI_dbfileGetContents(const char* path, int stop, SI_DbFileContents* out) {
  out->nbLines = 0;
  out->lines = nullptr;
  DK_Stream s;
  if (!path || !DK_streamLoad(path, &s)) return 0;
  const std::string bytes(s.bytes.begin(), s.bytes.end());
  std::size_t pos = 0;
  while (pos < bytes.size() && out->nbLines < INT16_MAX) {
    // A line is read 99 characters at a time, as a fixed line buffer would.
    std::size_t nl = bytes.find('\n', pos);
    std::size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
    // A line of 250 characters and its newline becomes three entries, read as 99, 99 and 53
    // characters.
    if (end - pos > 99) end = pos + 99;
    std::string line = bytes.substr(pos, end - pos);
    pos = end;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    auto* grown = static_cast<SI_DbFileLine*>(dk_realloc(out->lines, sizeof(SI_DbFileLine) * (out->nbLines + 1)));
    // The lines gathered so far are kept, and the answer is still 1.
    if (!grown) break;
    out->lines = grown;
    SI_DbFileLine& l = grown[out->nbLines++];
    std::memset(&l, 0, sizeof l);
    char padded[81];
    // Each text is 80 characters wide: shorter lines are filled with blanks on the right, longer
    // ones cut.
    std::snprintf(padded, sizeof padded, "%-80.80s", line.c_str());
    l.text = dk_strdup(padded);
    // Tested after the line was added, so the end marker itself is the last entry.
    if (stop && line.rfind("EndOfELEMENTS", 0) == 0) break;
  }
  return 1;
}

// Resets the record as well, so a second call finds nothing to free.
void SI_dbfileContentsFree(SI_DbFileContents* c) {
  for (int i = 0; c->lines && i < c->nbLines; ++i) std::free(c->lines[i].text);
  std::free(c->lines);
  c->lines = nullptr;
  c->nbLines = 0;
}
