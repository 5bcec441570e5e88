// The list of known databases and its list files.
#include <sys/stat.h>
#include <pwd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/database/si_dbfile_fs.h"
#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_paths.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_stream.h"
#include "dbdk/dk_tokens.h"

// Holds the list of known databases and moves it between memory and list files. Reading turns
// DATABASE and PATH pairs into heap records, skips pairs already listed, and checks each new
// record's chapters against the current dictionary. Writing puts back only entries whose system
// flag is zero. Lookups hand out pointers to records the list still owns, so they end with the
// entry's removal or the list's disposal.
SI_DbDir DBDIR = {0, nullptr, 0};
SI_DbInfo* pDBIin = nullptr;
SI_DbInfo* pDBIout = nullptr;
std::string CWD;
int DK_dbDirWasRead = 0;
std::string SI_cusShaderDbRoot;
std::string SI_cusShaderDbRoot_name;
std::string SI_dBWorkFnameExt;
std::string SI_username;

namespace {
// Set at the first list read, so the SI_CUSTOM_SHADER variable is looked up once per process.
bool si_cusShaderRead = false;
}

// Frees nothing, so it is meant for a new list or one whose records are already released, as in
// SI_dbDatabaseDirDispose.
void SI_dbDatabaseDirPrepare(SI_DbDir* dir) {
  dir->nbDatabases = 0;
  dir->databases = nullptr;
  dir->modified = 0;
}

void SI_dbDatabaseDirDispose(SI_DbDir* dir) {
  for (int i = 0; i < dir->nbDatabases; ++i) {
    SI_dbInfoDispose(dir->databases[i]);
    std::free(dir->databases[i]);
  }
  std::free(dir->databases);
  SI_dbDatabaseDirPrepare(dir);
}

// Overwrites the pointers without freeing them, so a record in use must go through
// SI_dbInfoDispose instead. A null record also returns 1.
int SI_dbInfoInit(SI_DbInfo* r) {
  if (!r) return 1;
  std::memset(r, 0, sizeof *r);
  r->valid = 1;
  r->listed = 1;
  r->unread2 = 1;
  r->type = 1;
  return 1;
}

void SI_dbInfoDispose(SI_DbInfo* r) {
  if (!r) return;
  for (int i = 0; i < r->nbChapters; ++i) {
    std::free(r->chapters[i].name);
    std::free(r->chapters[i].suffix);
    std::free(r->chapters[i].browser);
  }
  std::free(r->chapters);
  std::free(r->name);
  std::free(r->path);
  std::free(r->currentChapter);
  std::free(r->currentChapterPath);
  // Leaves the record empty but usable, with its pointers null, so disposing of it twice does no
  // harm. The record's own block stays with the caller.
  SI_dbInfoInit(r);
}

// On success the record takes over name and path, which must be heap strings because disposal
// frees them. On a null result they still belong to the caller.
SI_DbInfo* SI_dbDirAddDatabase(SI_DbDir* dir, char* name, char* path) {
  if (!dir) return nullptr;
  auto* rec = static_cast<SI_DbInfo*>(dk_malloc(sizeof(SI_DbInfo)));
  auto* grown = static_cast<SI_DbInfo**>(dk_realloc(dir->databases, sizeof(SI_DbInfo*) * (dir->nbDatabases + 1)));
  if (!rec || !grown) {
    std::free(rec);
    // The array may have grown although the record's allocation failed. The old block is then
    // gone, so the new one must be kept.
    if (grown) dir->databases = grown;
    return nullptr;
  }
  dir->databases = grown;
  SI_dbInfoInit(rec);
  rec->name = name;
  rec->path = path;
  dir->databases[dir->nbDatabases++] = rec;
  dir->modified = 1;
  return rec;
}

void SI_dbDirRemoveDatabase(SI_DbDir* dir, int index) {
  if (!dir || index < 0 || index >= dir->nbDatabases) return;
  SI_DbInfo* gone = dir->databases[index];
  // The input and output databases may be the record about to be freed, so they are cleared first.
  if (pDBIin == gone) pDBIin = nullptr;
  if (pDBIout == gone) pDBIout = nullptr;
  SI_dbInfoDispose(gone);
  std::free(gone);
  // Closing the gap keeps the order, but each index above the removed one drops by one.
  for (int i = index; i + 1 < dir->nbDatabases; ++i) dir->databases[i] = dir->databases[i + 1];
  --dir->nbDatabases;
}

namespace {
// A null matches nothing, not even another null.
bool dbStrEq(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
}  // namespace

// Both name and path must match, so one name may be listed with several paths. Without a match,
// index receives -1.
int SI_dbDirDbExistInList(const SI_DbDir* dir, const char* name, const char* path, int* index) {
  for (int i = 0; dir && i < dir->nbDatabases; ++i)
    if (dbStrEq(dir->databases[i]->name, name) && dbStrEq(dir->databases[i]->path, path)) {
      if (index) *index = i;
      return 1;
    }
  if (index) *index = -1;
  return 0;
}

namespace {
// Codes: 100 for one match, 101 for none, 102 for several. The record is handed out only for a
// single match.
int dbSearchResult(int n, SI_DbInfo* last, SI_DbInfo** record, int* count) {
  if (count) *count = n;
  if (record) *record = n == 1 ? last : nullptr;
  return n == 1 ? 100 : n == 0 ? 101 : 102;
}
}  // namespace

// An exact name wins at once, whatever prefixes matched before it. With "LIB1" and "LIB2" listed,
// "LIB" gives 102 and a count of 2; if "LIB" is listed too, it gives 100 and that record.
int SI_dbDirSearchDatabaseFromName(const SI_DbDir* dir, const char* name, SI_DbInfo** record, int* count) {
  const std::size_t len = std::strlen(name);
  int n = 0;
  SI_DbInfo* last = nullptr;
  for (int i = 0; i < dir->nbDatabases; ++i) {
    SI_DbInfo* r = dir->databases[i];
    if (!r->name) continue;
    if (std::strcmp(r->name, name) == 0) return dbSearchResult(1, r, record, count);
    if (std::strncmp(r->name, name, len) == 0) ++n, last = r;
  }
  return dbSearchResult(n, last, record, count);
}

// An exact path wins in every mode. Mode 2 also counts records whose path contains the text, and
// mode 3 those whose path is a parent directory of the given one.
int SI_dbDirSearchDatabaseFromPath(const SI_DbDir* dir, const char* path, int mode, SI_DbInfo** record,
                                   int* count) {
  int n = 0;
  SI_DbInfo* last = nullptr;
  for (int i = 0; i < dir->nbDatabases; ++i) {
    SI_DbInfo* r = dir->databases[i];
    if (!r->path) continue;
    if (std::strcmp(r->path, path) == 0) return dbSearchResult(1, r, record, count);
    bool counts = false;
    if (mode == 2) {
      counts = std::strstr(r->path, path) != nullptr;
    } else if (mode == 3) {
      const std::size_t len = std::strlen(r->path);
      // The match must end at a whole path part: a record at "/db/lib" covers "/db/lib/SCENE" but
      // not "/db/library".
      counts = std::strncmp(path, r->path, len) == 0 && (path[len] == '\0' || path[len] == '/');
    }
    if (counts) ++n, last = r;
  }
  return dbSearchResult(n, last, record, count);
}

SI_DbInfo* SI_dbDirGetBackupDatabase(const SI_DbDir* dir) { return SI_dbDirGetDatabaseFromName(dir, "BACKUP"); }

SI_DbInfo* SI_dbDirGetDatabaseFromName(const SI_DbDir* dir, const char* name) {
  for (int i = 0; dir && i < dir->nbDatabases; ++i)
    if (dbStrEq(dir->databases[i]->name, name)) return dir->databases[i];
  return nullptr;
}

int SI_dbDirGetDatabaseIndex(const SI_DbDir* dir, const SI_DbInfo* record) {
  for (int i = 0; dir && i < dir->nbDatabases; ++i)
    if (dir->databases[i] == record) return i;
  return -1;
}

void SI_dbSetDatabase(const SI_DbDir* dir, SI_DbInfo** record, int index) {
  *record = (index >= 0 && index < dir->nbDatabases) ? dir->databases[index] : nullptr;
}

// Changes no state: it returns the first valid record of type 1, which passes over shader
// libraries, as they have type 2.
SI_DbInfo* SI_dbSetCurrentDatabase(const SI_DbDir* dir) {
  for (int i = 0; i < dir->nbDatabases; ++i)
    if (dir->databases[i]->valid && dir->databases[i]->type == 1) return dir->databases[i];
  return nullptr;
}

int SI_dbCheckLocalDatabase(const SI_DbDir* dir) {
  for (int i = 0; i < dir->nbDatabases; ++i)
    if (dir->databases[i]->valid && dir->databases[i]->system == 0) return 1;
  return 0;
}

int SI_dbDatabaseDirRead(SI_DbDir* dir, const char* path, int system, int readAll) {
  if (!readAll && dir->nbDatabases > 0) return 0;
  DK_Stream s;
  if (!path || !DK_streamLoad(path, &s)) return 0;
  return SI_dbDatabaseDirReadFrom(dir, &s, path, system, readAll);
}

// With readAll zero, a list that already has entries is left alone, and reading stops at the first
// new database with a usable chapter. Otherwise the whole stream is read, and the result is 1 even
// if some databases were marked invalid.
int SI_dbDatabaseDirReadFrom(SI_DbDir* dir, DK_Stream* stream, const char* path, int system, int readAll) {
  if (!readAll && dir->nbDatabases > 0) return 0;
  DK_Stream& s = *stream;
  if (!si_cusShaderRead) {
    si_cusShaderRead = true;
    if (const char* v = std::getenv("SI_CUSTOM_SHADER")) SI_cusShaderDbRoot = v;
  }
  // The name waits here until its PATH arrives, since a record is made only from both.
  std::string pending;
  bool hasPending = false;
  SI_DbInfo* lastAdded = nullptr;
  bool skipping = false;  // a comment or a bad token: up to the next "DATABASE"
  while (true) {
    const int more = SI_fileTokenRead(&s);
    const std::string tok = SI_dbInToken;
    if (tok.empty() && !more) break;
    if (tok == "DATABASE") {
      skipping = false;
      // A name still waiting when the next DATABASE comes never got its path. It is reported and
      // dropped.
      if (hasPending) {
        std::fprintf(stderr, "\nERROR: No path found for database: [%s]\n", pending.c_str());
        std::fprintf(stderr, "       in file [%s].\n", path);
      }
      SI_fileTokenRead(&s);
      pending = SI_dbInToken;
      hasPending = true;
    } else if (skipping || tok.empty()) {
      // passed over
    } else if (tok == "PATH") {
      SI_fileTokenRead(&s);
      std::string expanded;
      SI_dbPathExpandShortCuts(SI_dbInToken.c_str(), expanded);
      if (hasPending && !SI_dbDirDbExistInList(dir, pending.c_str(), expanded.c_str(), nullptr)) {
        SI_DbInfo* r = SI_dbDirAddDatabase(dir, dk_strdup(pending.c_str()), dk_strdup(expanded.c_str()));
        if (r) {
          lastAdded = r;
          r->system = std::int16_t(system);
          // The first new database at the custom shader root becomes a shader library and gives
          // its name. Once that name is set, the test fails for later entries.
          if (!SI_cusShaderDbRoot.empty() && SI_cusShaderDbRoot_name.empty() && SI_cusShaderDbRoot == expanded) {
            SI_cusShaderDbRoot_name = pending;
            r->type = 2;
          }
          const SI_ElemDict* dict = SI_elemdictCurrent();
          // A database with no "Chapter.rsrc" in its folders stays in the list but is marked
          // invalid, so SI_dbSetCurrentDatabase passes over it.
          if (SI_dbDatabaseListChapters(dict, r, 1) == 0) {
            std::fprintf(stderr, "ERROR: Database %s non-existent or invalid\n", r->name);
            r->valid = 0;
            r->listed = 1;
          } else if (!readAll) {
            return 1;
          }
        }
      }
      hasPending = false;
    } else if (tok == "MASTER") {
      SI_fileTokenRead(&s);
      // Overrides, for the database added last, the system value the caller gave for the whole
      // file.
      if (lastAdded) lastAdded->system = std::int16_t(dk_atoi(SI_dbInToken.c_str()));
    } else if (tok == "ACCESS") {
      SI_fileTokenRead(&s);
      if (lastAdded) std::printf(" Database [%s] access is -> [%s]\n", lastAdded->name, SI_dbInToken.c_str());
    } else if (tok == "TYPE") {
    } else if (tok == "SHADERLIB") {
      // TYPE itself does nothing. The word after it arrives as a token of its own in the next
      // round, and this one sets the type.
      if (lastAdded) lastAdded->type = 2;
    } else if (tok[0] == '#') {
      // Skipping lasts until the next DATABASE, not to the end of the line, so a PATH after a
      // comment is passed over too.
      skipping = true;
    } else {
      std::fprintf(stderr, "\nERROR: Invalid token : [%s] in file [%s].\n", tok.c_str(), path);
      skipping = true;
    }
    // Tested last, so that a token read together with the end of the stream is still handled.
    if (!more) break;
  }
  return 1;
}

// The target is path if given, else the SI_DBDIR directory, else directory, else the working
// directory.
int SI_dbDatabaseDirWrite(SI_DbDir* dir, const char* directory, const char* path, int append) {
  std::string target;
  if (path)
    target = path;
  else if (const char* env = std::getenv("SI_DBDIR"))
    target = std::string(env) + "/DatabaseDir.rsrc";
  else
    target = std::string(directory ? directory : ".") + "/DatabaseDir.rsrc";
  SI_dBWorkFnameExt = target;
  // Written whole as every file is: appending is the old list and the
  // new entry.
  DK_Stream old;
  std::string text;
  if (append && DK_streamLoad(target.c_str(), &old)) text.assign(old.bytes.begin(), old.bytes.end());
  // Appending starts at the last entry, so only the newest is added: with three databases i begins
  // at 2. An empty list gives -1, which the lower bound stops.
  for (int i = append ? dir->nbDatabases - 1 : 0; i >= 0 && i < dir->nbDatabases; ++i) {
    const SI_DbInfo* r = dir->databases[i];
    if (r->system) continue;
    text += std::string("DATABASE ") + (r->name ? r->name : "") + " \nPATH " + (r->path ? r->path : "") + " \n";
    // Written so that the type survives the next read.
    if (r->type == 2) text += "TYPE SHADERLIB \n";
  }
  // Returns 92 on failure and 91 on success. The modified mark is cleared only after a successful
  // write.
  if (!SI_dbfileAtomicWrite(target, text)) return 92;
  dir->modified = 0;
  return 91;
}

// The owner is the user who owns the database directory. If that user id has no account entry, out
// is left unchanged, so pass in an empty string.
void SI_dbOwnerString(const SI_DbInfo* record, std::string& out) {
  const char* kind = record->system ? "sys:" : "loc:";
  struct stat st;
  if (!record->path || ::stat(record->path, &st) != 0) {
    out = std::string(kind) + "unknown";
    return;
  }
  if (const passwd* pw = ::getpwuid(st.st_uid)) out = std::string(kind) + pw->pw_name;
}

void SI_dbDirDump(const SI_DbDir* dir, const SI_DbInfo* record, int withChapters) {
  for (int i = 0; i < dir->nbDatabases; ++i) {
    const SI_DbInfo* r = dir->databases[i];
    // A null record prints every listed database. Invalid ones appear as well, because valid isn't
    // tested.
    if ((record && r != record) || !r->listed) continue;
    std::string owner;
    SI_dbOwnerString(r, owner);
    std::printf(" Database : %s ------ [%s] \n", r->name ? r->name : "", owner.c_str());
    std::printf(" Path     : %s\n", r->path ? r->path : "");
    if (!withChapters) continue;
    std::printf(" CHAPTERS:\n");
    for (int c = 0; c < r->nbChapters; ++c) {
      const SI_DbChapInfo& ch = r->chapters[c];
      std::printf(" %d -> %s (.%s) %s vers=%d\n", c, ch.name, ch.suffix ? ch.suffix : "(null)",
                  ch.browser ? ch.browser : "(null)", ch.nbVersions);
    }
  }
}
