// Files known by device and inode (file_identity.h).
#include "toolkit/runtime/file_identity.h"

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
