// Element file names of a database: prefix-name.major-minor.suffix, the
// record of a parsed name, name cleaning and the listing filters.
#pragma once

#include <cstdint>
#include <string>

// A parsed element file name. Every string but the origin database is owned
// (allocated with malloc) and freed with the node.
struct SI_DbListNode {
  const char* originDb;  // borrowed path of the database the element came from
  char* refName;         // name a scene description refers to it by
  char* subDir;          // "" or a relative directory ending in "/"
  char* sourcePath;      // path given on a scene description line
  char* prefix;
  char* name;
  char* major;           // decimal text, "1" when new
  char* minor;           // decimal text, "0" when new (the precision)
  std::int32_t date;     // creation time, or the file's modification time
  char* fullName;
  std::int16_t unused1, unused2;
  std::uint16_t mode;    // low 16 bits of the file's mode when listed
  std::int32_t size;     // file size when listed
};

SI_DbListNode* SI_dbListNodeAllocate();
void SI_dbListNodeFree(SI_DbListNode* node);

// Names are cut to this many characters when cleaned.
inline constexpr int SI_DBNAME_MAX = 99;

// Cleans a malloc'd name (isPrefix 0) or prefix (1) in place: blanks, "/" and
// punctuation become "_". An empty result is freed and null returned.
char* SI_dbnameCheckValidity(char* text, int isPrefix);
// The base name: prefix "-" name, or the name alone without a prefix.
int SI_dbFormatPrefixName(std::string& out, const char* prefix, const char* name);
// Cleans the node's prefix and name (a field that cleans to nothing becomes
// null) and writes their base name.
void SI_dbfilenameSetPrefix(std::string& out, SI_DbListNode* node);
// prefix "-" name without cleaning (an empty prefix still gives the "-").
void SI_dbfilenameSetPrjName(std::string& out, const SI_DbListNode* node);
// Frees and clears the node's full name, then answers a new one (malloc).
char* SI_dbFormatFullName(SI_DbListNode* node);
// name "." suffix, or a copy of name when it already ends with "." suffix
// after a character of its own, or when the suffix is empty. New string
// (malloc).
char* SI_dbfilenameAddSuffix(const char* name, const char* suffix);
int si_dbNameIsPicture(const char* name);
const char* SI_dbfilenameRemovePath(const char* path);
const char* SI_dbfileGetNameFromPath(const char* path, const char* fallback);

// 1 and the two numbers when text is a canonical "major-minor" field.
int SI_dbCheckVersionString(const char* text, int* major, int* minor);

struct SI_DbFileNameParts {
  std::string prefix, name, major, minor, suffix;
};
// Splits a file name into prefix, name, versions and suffix.
void dbfilenameExpand(const char* fileName, SI_DbFileNameParts& parts);
// The integer after the first "." of a file name (0 when none can be read).
int si_dbfilenameGetMajor(const char* fileName);
// The text before the first "-" or "."; after a "-", "_" and the name up to
// the next "-" or ".": pfx-ball.3-1 gives pfx_ball.
std::string si_dbfilenameBaseKey(const char* fileName);

// Listing filters: a suffix (null or "all" takes every file), and a base
// name with an optional minor version (null for any).
int si_dbSuffixFilter(const char* fileName, const char* suffix);
int si_dbBaseNameFilter(const char* fileName, const char* baseName, const char* minor);
