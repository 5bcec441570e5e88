// Expanding and simplifying the paths of database lists.
#include "dbdk/database/si_paths.h"

#include <pwd.h>

#include <cstdlib>
#include <cstring>

// Each name runs from the "$" to the next "/" or the end of the text, so "$A.x/b" looks up "A.x".
// A null path gives an empty result.
int SI_dbPathExpandEnvVars(const char* path, std::string& result) {
  result = path ? path : "";
  int replaced = 0;
  std::size_t pos = result.find('$');
  // A value may hold "$" in turn; the length bound ends a variable that
  // names itself.
  while (pos != std::string::npos && result.size() <= SI_DBPATH_MAX) {
    std::size_t end = result.find('/', pos + 1);
    if (end == std::string::npos) end = result.size();
    std::size_t len = end - pos - 1;
    const char* value = nullptr;
    if (len > 0 && len <= SI_DBVAR_MAX) value = std::getenv(result.substr(pos + 1, len).c_str());
    if (value) {
      result.replace(pos, len + 1, value);
      replaced = 1;
    }
    // Stepping past pos leaves an unset variable in the text as written and keeps the search from
    // finding the same "$" again.
    pos = result.find('$', pos + 1);
  }
  return replaced;
}

int SI_dbPathExpandUserString(const char* path, std::string& result) {
  if (!path || path[0] != '~') return 0;
  if (path[1] == '\0' || path[1] == '/') {
    const char* home = std::getenv("HOME");
    if (!home) return 0;
    // Only the "~" is dropped, so the slash after it stays: "~/a" with HOME "/u" gives "/u/a".
    result = std::string(home) + (path + 1);
    return 1;
  }
  const char* slash = std::strchr(path, '/');
  std::string user = slash ? std::string(path + 1, slash) : std::string(path + 1);
  std::string home;
  bool found = false;
  setpwent();
  if (const passwd* pw = getpwnam(user.c_str()); pw && pw->pw_dir) {
    // Copied before endpwent because getpwnam returns static storage that later password calls may
    // overwrite.
    home = pw->pw_dir;
    found = true;
  }
  endpwent();
  if (!found) return 0;
  result = home;
  if (slash && slash[1] != '\0') {
    result += '/';
    result += slash + 1;
  }
  return 1;
}

// Each pass cuts one directory with its "..": in "/a/b/../c" the dots are at 5 and the directory
// starts at 3, so five characters go and "/a/c" is left.
void SI_dbPathSimplify(std::string& path) {
  std::size_t dots = path.find("..");
  if (dots == std::string::npos) return;
  while (dots != std::string::npos && dots != 0) {
    // The ".." must follow a "/" that has a directory before it.
    if (path[dots - 1] != '/' || dots < 2) return;
    std::size_t dirStart = path.rfind('/', dots - 2);
    dirStart = dirStart == std::string::npos ? 0 : dirStart + 1;
    std::size_t after = dots + 2;
    if (after < path.size() && path[after] == '/') ++after;
    path.erase(dirStart, after - dirStart);
    dots = path.find("..");
  }
  if (!path.empty() && path.back() == '/') path.pop_back();
}

void SI_dbPathExpandShortCuts(const char* path, std::string& result) {
  SI_dbPathExpandEnvVars(path, result);
  // A separate output is needed, since result.c_str() is the input and must not change while it is
  // read.
  std::string expanded;
  if (SI_dbPathExpandUserString(result.c_str(), expanded)) result = expanded;
  SI_dbPathSimplify(result);
}
