// File layer of the database on std::filesystem and POSIX calls.
#include "dbdk/database/si_dbfile_fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "dbdk/dk_stream.h"
#include "toolkit/runtime/folder_entries.h"

namespace fs = std::filesystem;

// Copies, moves, removes and writes database files through direct system calls, answering success
// as 1 and failure as 0. A move tries a rename first and turns to the copy and the removal only
// when the two names lie on different file systems. Copies and text writes both end in
// DK_fileSave, so they replace a target in the same way.
int SI_dbfileCopy(const std::string& from, const std::string& to) {
  // Copied from the source's mapping where it has one.
  DK_StreamMap mapped(from.c_str());
  DK_Stream loaded;
  const DK_Stream* source = mapped.stream();
  if (!mapped.mapped()) {
    // Cleared so that a load failing without setting errno is noted as ENOENT, not as an earlier
    // call's error.
    errno = 0;
    if (!DK_streamLoad(from.c_str(), &loaded)) {
      DK_streamNoteSaveError(errno ? errno : ENOENT);
      return 0;
    }
    source = &loaded;
  }
  return DK_fileSave(dk_data(source), dk_size(source), to.c_str()) ? 1 : 0;
}

int SI_dbfileMove(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return 1;
  if (errno != EXDEV) {
    DK_streamNoteSaveError(errno);
    return 0;
  }
  if (!SI_dbfileCopy(from, to)) return 0;
  // The source goes only after the copy succeeded; if this removal fails, the answer is 0 with
  // both files present.
  return SI_dbfileRemove(from);
}

int SI_dbfileRemove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 1 : 0; }

int SI_dbfileRemoveMatching(const std::string& directory, const std::string& prefix, const std::string& suffix) {
  int removed = 0;
  for (const LX_Folder_Entry& e : LX_Folder_Entries(directory)) {
    const std::string& n = e.name;
    // The size test keeps the subtraction below from wrapping and stops prefix and suffix from
    // sharing characters: "ab" and "bc" don't match "abc".
    if (n.size() < prefix.size() + suffix.size() || n.compare(0, prefix.size(), prefix) != 0 ||
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::error_code rc;
    if (fs::remove(fs::path(directory) / n, rc) && !rc) ++removed;
  }
  return removed;
}

int SI_dbfileRemoveTree(const std::string& path) {
  std::error_code ec;
  // remove_all removes a link itself, never what it names.
  fs::remove_all(path, ec);
  struct stat st;
  // Judged by looking again: a path that never existed also gives 1.
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT ? 1 : 0;
}

int SI_dbfileAtomicWrite(const std::string& path, const std::string& text) {
  return DK_fileSave(text.data(), text.size(), path.c_str()) ? 1 : 0;
}

int SI_dbfileMakeDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 1 : 0; }
