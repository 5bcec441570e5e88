// Element file names: nodes, cleaning, building and splitting names.
#include "dbdk/database/si_filenames.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbdk/dk_memory.h"

namespace {

// Builds, cleans and takes apart element file names made of a prefix, a name, a version pair and a
// suffix. Cleaning can free a node's string and leave null in its place, so the builders pass
// their strings through orEmpty or test them first. A full name is made by cleaning prefix and
// name, joining them and adding the versions. Splitting works from the right end, where the strict
// version check decides which field is the version and which the suffix.
const char* orEmpty(const char* s) { return s ? s : ""; }

// Takes the ASCII punctuation except "-", ".", "/" and "_", which SI_dbnameCheckValidity handles
// by itself. Bytes above 126 are not punctuation and stay as they are.
bool isPunctuation(unsigned char c) {
  return (c >= 33 && c <= 44) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 ||
         (c >= 123 && c <= 126);
}

// Reads a whole decimal int from [first, last); false on anything else.
bool readInt(const char* first, const char* last, int& value) {
  auto r = std::from_chars(first, last, value);
  return r.ec == std::errc() && r.ptr == last;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

SI_DbListNode* SI_dbListNodeAllocate() {
  // Zeroed memory leaves the strings not set below null, which SI_dbListNodeFree can hand to free.
  auto* node = static_cast<SI_DbListNode*>(dk_calloc(1, sizeof(SI_DbListNode)));
  if (!node) return nullptr;
  node->subDir = dk_strdup("");
  node->major = dk_strdup("1");
  node->minor = dk_strdup("0");
  node->date = static_cast<std::int32_t>(std::time(nullptr));
  return node;
}

void SI_dbListNodeFree(SI_DbListNode* node) {
  if (!node) return;
  for (char* s : {node->sourcePath, node->refName, node->subDir, node->prefix, node->name, node->major,
                  node->minor, node->fullName})
    std::free(s);
  std::free(node);
}

char* SI_dbnameCheckValidity(char* text, int isPrefix) {
  if (!text) return nullptr;
  std::size_t len = std::strlen(text);
  if (len > SI_DBNAME_MAX) {
    text[SI_DBNAME_MAX] = '\0';
    len = SI_DBNAME_MAX;
  }
  if (len == 0) {
    // The caller's pointer is dead from here on, so the result must be stored back over it, as
    // SI_dbfilenameSetPrefix does.
    std::free(text);
    return nullptr;
  }
  // Decided before the loop changes text[0]. A prefix may keep no dash, because the first dash of
  // a base name separates the two parts. A name keeps its dashes unless it starts with one: "a-b"
  // stays, "-a-b" becomes "_a_b".
  const bool dashIsPunct = isPrefix || text[0] == '-';
  for (std::size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool replace = false;
    // In a prefix only a dot at the very end is replaced, since dbfilenameExpand does not split at
    // a dash that follows a dot.
    if (c == ' ' || c == '/')
      replace = true;
    else if (c == '-')
      replace = dashIsPunct;
    else if (c == '.')
      replace = isPrefix && i + 1 == len;
    else if (c != '_')
      replace = isPunctuation(c);
    if (replace) text[i] = '_';
  }
  return text;
}

int SI_dbFormatPrefixName(std::string& out, const char* prefix, const char* name) {
  out.clear();
  if (prefix && *prefix) {
    out += prefix;
    out += '-';
  }
  out += orEmpty(name);
  return static_cast<int>(out.size());
}

void SI_dbfilenameSetPrefix(std::string& out, SI_DbListNode* node) {
  node->prefix = SI_dbnameCheckValidity(node->prefix, 1);
  node->name = SI_dbnameCheckValidity(node->name, 0);
  SI_dbFormatPrefixName(out, node->prefix, node->name);
}

void SI_dbfilenameSetPrjName(std::string& out, const SI_DbListNode* node) {
  out.clear();
  if (node->prefix) {
    out += node->prefix;
    out += '-';
  }
  out += orEmpty(node->name);
}

// Cleans the node's prefix and name as a side effect. The new string is not stored in the node; it
// belongs to the caller. Prefix "pfx", name "ball" and versions 3 and 1 give "pfx-ball.3-1".
char* SI_dbFormatFullName(SI_DbListNode* node) {
  std::free(node->fullName);
  node->fullName = nullptr;
  std::string full;
  SI_dbfilenameSetPrefix(full, node);
  full += '.';
  full += orEmpty(node->major);
  full += '-';
  full += orEmpty(node->minor);
  return dk_strdup(full.c_str());
}

char* SI_dbfilenameAddSuffix(const char* name, const char* suffix) {
  name = orEmpty(name);
  suffix = orEmpty(suffix);
  // A name that already ends in "." and the suffix (after at least one
  // character of its own) keeps it; so does any name when there is no
  // suffix to add.
  const std::string tail = std::string(".") + suffix;
  const std::size_t len = std::strlen(name);
  // The length must exceed the tail's: with suffix "pic", "ball.pic" is kept, but ".pic" has
  // nothing before the tail and becomes ".pic.pic".
  if (!*suffix || (len > tail.size() && tail.compare(0, std::string::npos, name + len - tail.size()) == 0))
    return dk_strdup(name);
  return dk_strdup((name + tail).c_str());
}

int si_dbNameIsPicture(const char* name) {
  return name && endsWith(name, ".pic") ? 1 : 0;
}

const char* SI_dbfilenameRemovePath(const char* path) {
  if (!path) return nullptr;
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

const char* SI_dbfileGetNameFromPath(const char* path, const char* fallback) {
  // The fallback serves only a path without "/"; a path ending in "/" gives an empty string.
  if (!path || !std::strchr(path, '/')) return fallback;
  return SI_dbfilenameRemovePath(path);
}

int SI_dbCheckVersionString(const char* text, int* major, int* minor) {
  if (!text) return 0;
  const char* end = text + std::strlen(text);
  // The first number may carry its own "-" sign, so the separator is the
  // first "-" after the first character.
  const char* sep = *text ? std::strchr(text + 1, '-') : nullptr;
  int a = 0, b = 0;
  if (!sep || !readInt(text, sep, a) || !readInt(sep + 1, end, b)) return 0;
  // Printing the numbers back and comparing refuses spellings such as "03-1" or "-0-1". Two ints
  // of up to 11 characters, the dash and the terminator need 24 bytes. The outputs are written
  // only on success.
  char back[32];
  std::snprintf(back, sizeof back, "%d-%d", a, b);
  if (std::strcmp(back, text) != 0) return 0;
  if (major) *major = a;
  if (minor) *minor = b;
  return 1;
}

void dbfilenameExpand(const char* fileName, SI_DbFileNameParts& parts) {
  std::string base = orEmpty(fileName);
  int major = 1, minor = 0;
  parts.suffix.clear();
  std::size_t last = base.rfind('.');
  if (last != std::string::npos) {
    // For "ball.3-1" the last field is the version and there is no suffix. For "pfx-ball.3-1.pic"
    // the last field "pic" fails the check, so the field before it is tried and "pic" becomes the
    // suffix.
    if (SI_dbCheckVersionString(base.c_str() + last + 1, &major, &minor)) {
      base.resize(last);
    } else {
      std::string tail = base.substr(last + 1);
      base.resize(last);
      std::size_t prev = base.rfind('.');
      if (prev != std::string::npos && SI_dbCheckVersionString(base.c_str() + prev + 1, &major, &minor)) {
        parts.suffix = tail;
      } else {
        major = 1;
        minor = 0;
      }
      // The field before the last is cut even when it is no version: "ball.a.b" ends as name
      // "ball" with version 1-0 and an empty suffix.
      if (prev != std::string::npos) base.resize(prev);
    }
  }
  parts.major = std::to_string(major);
  parts.minor = std::to_string(minor);
  std::size_t dash = base.find('-');
  // A dash at the very start would give an empty prefix, so the whole text stays the name.
  if (dash != std::string::npos && dash > 0 && base[dash - 1] != '.') {
    parts.prefix = base.substr(0, dash);
    parts.name = base.substr(dash + 1);
  } else {
    parts.prefix.clear();
    parts.name = base;
  }
}

int si_dbfilenameGetMajor(const char* fileName) {
  const char* dot = fileName ? std::strchr(fileName, '.') : nullptr;
  if (!dot) return 0;
  const char* first = dot + 1;
  // Stopping at "-" means the field cannot be negative: "ball.3-1" gives 3. Numbers too large for
  // an int, such as 3000000000, are held at INT_MAX.
  const char* last = first + std::strcspn(first, "-.");
  if (last == first) return 0;
  long long v = 0;
  auto r = std::from_chars(first, last, v);
  if (r.ec == std::errc::result_out_of_range) return INT_MAX;
  if (r.ec != std::errc()) return 0;
  return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

std::string si_dbfilenameBaseKey(const char* fileName) {
  const char* s = orEmpty(fileName);
  std::size_t n = std::strcspn(s, "-.");
  std::string key(s, n);
  // A dot that comes first ends the key, so the dash inside "ball.3-1" is not reached and the key
  // is "ball".
  if (s[n] == '-') {
    const char* rest = s + n + 1;
    key += '_';
    key.append(rest, std::strcspn(rest, "-."));
  }
  return key;
}

int si_dbSuffixFilter(const char* fileName, const char* suffix) {
  if (!suffix || std::strcmp(suffix, "all") == 0) return 1;
  if (!fileName) return 0;
  return endsWith(fileName, std::string(".") + suffix) ? 1 : 0;
}

int si_dbBaseNameFilter(const char* fileName, const char* baseName, const char* minor) {
  if (!fileName || !baseName) return 0;
  std::string name = fileName;
  if (endsWith(name, ".icn")) return 0;
  std::size_t n = std::strlen(baseName);
  // The dot must follow the base name directly, so "ball" does not take "ball2.3-1".
  if (name.compare(0, n, baseName) != 0 || name.size() <= n || name[n] != '.') return 0;
  if (!minor) return 1;
  std::size_t dash = name.find('-', n);
  if (dash == std::string::npos) return 1;
  std::size_t end = name.find('.', dash + 1);
  // Compares the whole text between the dash and the next dot, so minor "1" does not match
  // "ball.3-10.pic".
  return name.compare(dash + 1, end == std::string::npos ? std::string::npos : end - dash - 1, minor) == 0 ? 1 : 0;
}
