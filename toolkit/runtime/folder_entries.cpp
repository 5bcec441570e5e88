// Folder listings by readdir (folder_entries.h).
#include "toolkit/runtime/folder_entries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

// Lists one folder with opendir and readdir, typing entries from d_type and asking lstat only
// where the file system leaves the type unknown; the unique_ptr closes the directory even when an
// allocation throws.
std::vector<LX_Folder_Entry> LX_Folder_Entries(const std::string& folder) {
  std::vector<LX_Folder_Entry> entries;
  const std::string path = folder.empty() ? "." : folder;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return entries;
  while (const dirent* e = ::readdir(dir.get())) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    LX_Folder_Entry entry{e->d_name};
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      // lstat reports a link as a link, where stat would follow it; when it fails, both flags stay
      // false.
      if (::lstat((path + "/" + e->d_name).c_str(), &st) == 0)
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    entry.folder = type == DT_DIR;
    entry.link = type == DT_LNK;
    entries.push_back(std::move(entry));
  }
  return entries;
}
