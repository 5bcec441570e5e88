// Databases on disk: the record of one database (its chapters and their
// "Chapter.rsrc"), the list of known databases with its list files
// ("DatabaseDir.rsrc", "DatabaseSys.rsrc"), the directory test, file
// permissions and the two locks. No shell is ever run: every file
// operation goes through the C++ and POSIX file calls.
#pragma once

#include <cstdint>
#include <string>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_stream.h"

struct SI_DbChapInfo {
  char* name;     // owned: the directory name
  char* suffix;   // owned or null
  char* browser;  // owned or null
  std::int32_t nbVersions;
};

struct SI_DbInfo {
  std::int32_t nbChapters;
  SI_DbChapInfo* chapters;  // sorted by name
  char* name;               // owned
  char* path;               // owned: the root directory
  char* currentChapter;     // owned or null
  char* currentChapterPath; // owned or null: path/chapter/
  std::int16_t valid;
  std::int16_t system;
  std::int16_t unread1;
  std::int16_t listed;
  std::int16_t unread2;
  std::int32_t type;  // 1 element database, 2 shader library
};

// Records are held by address, so a record (pDBIin, what an open gives)
// stays where it is when more are added; only deleting it ends it.
struct SI_DbDir {
  std::int32_t nbDatabases;
  SI_DbInfo** databases;
  std::int16_t modified;
};

extern SI_DbDir DBDIR;
extern SI_DbInfo* pDBIin;
extern SI_DbInfo* pDBIout;
extern std::string CWD;
extern int DK_dbDirWasRead;
extern std::string SI_cusShaderDbRoot;
extern std::string SI_cusShaderDbRoot_name;
extern std::string SI_dBWorkFnameExt;
extern std::string SI_username;

inline constexpr const char* SI_DB_LOCK_FILE = "SI_DB_LOCK__";

// List of databases.
void SI_dbDatabaseDirPrepare(SI_DbDir* dir);
// Frees every record (tests and shutdown).
void SI_dbDatabaseDirDispose(SI_DbDir* dir);
int SI_dbInfoInit(SI_DbInfo* record);
void SI_dbInfoDispose(SI_DbInfo* record);
// Takes ownership of name and path (malloc'd).
SI_DbInfo* SI_dbDirAddDatabase(SI_DbDir* dir, char* name, char* path);
int SI_dbDirDbExistInList(const SI_DbDir* dir, const char* name, const char* path, int* index);
int SI_dbDirSearchDatabaseFromName(const SI_DbDir* dir, const char* name, SI_DbInfo** record, int* count);
int SI_dbDirSearchDatabaseFromPath(const SI_DbDir* dir, const char* path, int mode, SI_DbInfo** record, int* count);
SI_DbInfo* SI_dbDirGetBackupDatabase(const SI_DbDir* dir);
SI_DbInfo* SI_dbDirGetDatabaseFromName(const SI_DbDir* dir, const char* name);
int SI_dbDirGetDatabaseIndex(const SI_DbDir* dir, const SI_DbInfo* record);
void SI_dbSetDatabase(const SI_DbDir* dir, SI_DbInfo** record, int index);
SI_DbInfo* SI_dbSetCurrentDatabase(const SI_DbDir* dir);
int SI_dbCheckLocalDatabase(const SI_DbDir* dir);
// Removes the record at index (its strings freed), closing the gap.
void SI_dbDirRemoveDatabase(SI_DbDir* dir, int index);

// List files.
int SI_dbDatabaseDirRead(SI_DbDir* dir, const char* path, int system, int readAll);
// The same over a loaded stream; path names the file in messages.
int SI_dbDatabaseDirReadFrom(SI_DbDir* dir, DK_Stream* stream, const char* path, int system, int readAll);
int SI_dbDatabaseDirWrite(SI_DbDir* dir, const char* directory, const char* path, int append);
void SI_dbDirDump(const SI_DbDir* dir, const SI_DbInfo* record, int withChapters);
void SI_dbOwnerString(const SI_DbInfo* record, std::string& out);

// One database.
int SI_dbDatabaseListChapters(const SI_ElemDict* dict, SI_DbInfo* record, int checkOnly);
const char* SI_dbInfoGetSuffix(const SI_DbInfo* record, const char* chapter);
int SI_dbInfoGetChapterIndex(const SI_DbInfo* record, const char* chapter);
int SI_dbInfoGetNbVersions(SI_DbInfo* record, const char* chapter, int reread);
int SI_dbChapterSetNbVersions(SI_DbInfo* record, const char* chapter, int n);
// Appends a chapter (copies) and keeps the array sorted; its index.
int SI_dbInfoAddChapter(SI_DbInfo* record, const char* name, const char* suffix, int nbVersions);
const char* SI_dbSetChapter(SI_DbInfo* record, const char* chapter);
void SI_dbfilepathBuild(SI_DbInfo* record);
// The directory test; the path may be left cut at its last "/" (see README).
int SI_dbCheckDatabaseExistence(std::string& path, const SI_ElemDict* dict);
// "Chapter.rsrc" text for a suffix and a number of versions.
std::string SI_dbChapterRsrcText(const char* suffix, int nbVersions);

// Permissions and locks. Nothing here follows a symbolic link it creates.
int SI_dbDatabaseCheckAccess(const SI_DbInfo* record, int mode);
int SI_dbChapterCheckAccess(const SI_DbInfo* record, int mode);
int SI_dbCheckFileExistence(const char* path);
int SI_dbGetFileAccess(const char* path);
void SI_dbFileAccessDump(int mode);
int SI_dbSetFileLock(const char* path, int lock);
int SI_dbSetDbWriteLock(SI_DbInfo* record, int mode);
