// Files known by device and inode (file_identity.h).
#include "toolkit/runtime/file_identity.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

LX_File_Identity LX_Identity_Of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

bool LX_Identify_File(const std::string& path, LX_File_Identity* identity, struct stat* st) {
  struct stat own {};
  if (!st) st = &own;
  if (path.empty() || ::stat(path.c_str(), st) != 0) return false;
  *identity = LX_Identity_Of(*st);
  return true;
}

bool LX_Identify_Open_File(int fd, LX_File_Identity* identity) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *identity = LX_Identity_Of(st);
  return true;
}

bool LX_Same_File(const std::string& a, const std::string& b) {
  LX_File_Identity first, second;
  return LX_Identify_File(a, &first) && LX_Identify_File(b, &second) && first == second;
}

int LX_Own_Descriptor_Link(const std::string& link) {
  const std::size_t slash = link.rfind('/');
  if (slash == std::string::npos) return -1;
  const std::string digits = link.substr(slash + 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  struct stat st {};
  if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
  char resolved[PATH_MAX];
  if (!::realpath(slash == 0 ? "/" : link.substr(0, slash).c_str(), resolved)) return -1;
  const std::string folder = resolved;
  const std::string own = "/proc/" + std::to_string(::getpid());
  const std::string task = own + "/task/";
  const bool ours = folder == own + "/fd" ||
                    (folder.starts_with(task) && folder.ends_with("/fd") &&
                     folder.find_first_not_of("0123456789", task.size()) == folder.size() - 3);
  return ours ? std::atoi(digits.c_str()) : -1;
}

int LX_Own_Descriptor_Named(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    if (const int descriptor = LX_Own_Descriptor_Link(at); descriptor >= 0) return descriptor;
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
    if (ec) return -1;
    at = next.is_absolute() ? next.string() : at.substr(0, at.rfind('/') + 1) + next.string();
  }
  return -1;
}
