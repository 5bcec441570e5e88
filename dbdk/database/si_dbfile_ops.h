// Database file operations: element files and their icons, creating and
// deleting databases, chapters and "SHARE", counting files, identifying
// element files and patching a string in a file. Every step runs on the
// file layer of si_dbfile_fs.h: no command is ever spawned.
#pragma once

#include <cstdint>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_stream.h"

// Copies (copy set; remote copies are not made: 0) or moves a file;
// checkWrite refuses to move a source whose owner-write bit is clear. 1/0.
int SI_dbFileMove(const char* source, const char* target, int copy, int remote, int checkWrite);
int SI_dbFileMoveIcon(const char* source, const char* target, int copy, int remote);
// 1 deleted, 0 removal failed, -1 read-only. With the wildcard the
// directory's names beginning with the element's name (and ending with
// the suffix when asked) are removed; no match answers 0.
int SI_dbfileDelete(SI_DbInfo* db, const SI_ElemList* list, const SI_Elem* elem, int withSuffix, int wildcard);
// Magic or text tag of an element file, or -1 with the stream rewound.
std::int32_t SI_dbFileReadMagicFrom(DK_Stream* stream, int* ascii, float* version);
std::int32_t SI_dbFileReadMagic(const char* path, int* ascii, float* version);
// 1 when text occurs (followed by a zero byte with zeroEnd); with a
// replacement the first occurrence is replaced through a file written
// beside the target and renamed over it.
int SI_dbfileSeekEditString(const char* path, const char* text, const char* replacement, int zeroEnd);

// The text of a file from its first "/" to the next zero byte or the end
// (the string is overwritten by the next call); null without a "/".
const char* SI_dbfileSeekPath(const char* path);

struct SI_DbFileLine {
  std::int16_t unused[2];
  char* text;  // owned: exactly 80 characters, padded or cut
  std::int32_t spare[3];
};
struct SI_DbFileContents {
  std::int16_t nbLines;
  SI_DbFileLine* lines;
};
// Lines of a text file (at most 99 characters each; with stop, up to the
// first line beginning with "EndOfELEMENTS"). 1, or 0 when unreadable.
int SI_dbfileGetContents(const char* path, int stop, SI_DbFileContents* out);
void SI_dbfileContentsFree(SI_DbFileContents* contents);

int SI_dbDatabaseCreateAChapter(const SI_ElemDict* dict, SI_DbInfo* record, std::int32_t chapter, int noEntry);
int SI_dbCreateExtDatabase(SI_DbInfo* record, const SI_ElemDict* dict);
int SI_dbCreateDatabase(const SI_ElemDict* dict, SI_DbDir* dir, SI_DbInfo** record, const char* name,
                        const char* path, const char* listDirectory, int write);
int SI_dbRenameExtDatabase(const SI_DbInfo* record, const char* newName);
int SI_dbCheckCreateShareSubdir(const SI_DbInfo* db, const SI_ElemList* list);
// Removes a database root (one with chapters) or one chapter directory of
// one, never following links. 1 only when the tree is gone.
int SI_dbDeleteExtDatabase(const char* path, const SI_ElemDict* dict);
int SI_dbChapterGetNbFiles(SI_DbInfo* db, const SI_DbChapInfo* chapter);
int SI_dbDatabaseIsEmpty(SI_DbInfo* record);
int SI_dbDatabaseDelete(SI_DbDir* dir, SI_DbInfo* record, int removeFiles, int checkEmpty, int write,
                        const char* listDirectory, const SI_ElemDict* dict);
int SI_dbChapterDelete(SI_DbInfo* record, const SI_DbChapInfo* chapter, int checkEmpty, const SI_ElemDict* dict);
