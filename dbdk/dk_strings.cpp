// Sequence numbers and suffixes of element file names.
#include "dbdk/dk_strings.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_memory.h"

// Finds the last "." of a file name and drops, reads or cuts off what follows it; the functions
// share no state.
char* SI_strStripSuffix(const char* path) {
  if (!path) return nullptr;
  const char* dot = std::strrchr(path, '.');
  // In "shots.v2/cube" the last "." belongs to a folder, so the path is copied whole.
  if (!dot || std::strpbrk(dot + 1, "/-")) return dk_strdup(path);
  return dk_strndup(path, static_cast<std::size_t>(dot - path));
}

long SI_strGetSeqNum(const char* name) {
  if (!name) return -1;
  const char* dot = std::strrchr(name, '.');
  if (!dot || dot[1] == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  // Text after the digits is ignored: "cube.12b" gives 12.
  const long value = std::strtol(dot + 1, &end, 10);
  if (end == dot + 1) return -1;
  return value;
}

char* SI_strStripDigit(char* name) {
  if (!name) return name;
  char* dot = std::strrchr(name, '.');
  if (!dot) return name;
  const char* p = dot + 1;
  if (*p == '-') ++p;
  for (; *p; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p))) return name;
  *dot = '\0';
  return name;
}
