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

namespace fs = std::filesystem;

int SI_dbfileCopy(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec) return 1;
  DK_streamNoteSaveError(ec.value());
  return 0;
}

int SI_dbfileMove(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return 1;
  if (errno != EXDEV) {
    DK_streamNoteSaveError(errno);
    return 0;
  }
  if (!SI_dbfileCopy(from, to)) return 0;
  return SI_dbfileRemove(from);
}

int SI_dbfileRemove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 1 : 0; }

int SI_dbfileRemoveMatching(const std::string& directory, const std::string& prefix, const std::string& suffix) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.size() < prefix.size() + suffix.size() || n.compare(0, prefix.size(), prefix) != 0 ||
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::error_code rc;
    if (fs::remove(it->path(), rc) && !rc) ++removed;
  }
  return removed;
}

int SI_dbfileRemoveTree(const std::string& path) {
  std::error_code ec;
  // remove_all removes a link itself, never what it names.
  fs::remove_all(path, ec);
  struct stat st;
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT ? 1 : 0;
}

int SI_dbfileAtomicWrite(const std::string& path, const std::string& text) {
  std::string tmp;
  int fd = -1;
  for (int i = 0; i < 100 && fd < 0; ++i) {
    tmp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(i);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return 0;
  }
  if (fd < 0) return 0;
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) ok = false;
    else done += std::size_t(n);
  }
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return 1;
  ::unlink(tmp.c_str());
  return 0;
}

int SI_dbfileMakeDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 1 : 0; }
