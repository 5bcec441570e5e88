// Permissions of database files, the database write lock and scene locks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "dbdk/database/si_dbfile_fs.h"
#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/dk_request.h"
#include "toolkit/runtime/remote_io.h"

// Tests and changes the permissions of database paths and keeps a database's write lock, a file in
// its root directory whose text names the holder. Taking the lock creates that file, so its
// presence is the lock. When it is already held, the holder's line goes into the shared
// SI_dBWorkFnameExt, and the path of the lock file into SI_dBWorkFname.
int SI_dbDatabaseCheckAccess(const SI_DbInfo* r, int mode) {
  return r && r->path && ::access(r->path, mode) == 0 ? 1 : 0;
}

int SI_dbChapterCheckAccess(const SI_DbInfo* r, int mode) {
  return r && r->currentChapterPath && ::access(r->currentChapterPath, mode) == 0 ? 1 : 0;
}

int SI_dbCheckFileExistence(const char* path) { return path && ::access(path, R_OK) == 0 ? 1 : 0; }

int SI_dbGetFileAccess(const char* path) {
  struct stat st;
  if (!path || ::stat(path, &st) != 0) return 0;
  return int(st.st_mode & 0xFFFF);
}

void SI_dbFileAccessDump(int mode) {
  std::printf(" File acces = %X  [", unsigned(mode));
  // Sixteen digits, highest bit first: mode 0100644 prints as 81A4 [1000000110100100].
  for (int bit = 15; bit >= 0; --bit) std::putchar((mode >> bit) & 1 ? '1' : '0');
  std::printf("]\n");
}

int SI_dbSetFileLock(const char* path, int lock) {
  struct stat st;
  // chmod follows links, so a link is refused here rather than changing the file it names.
  if (!path || ::lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // Locking clears the three write bits and unlocking sets all three, whichever were set before:
  // 0644 becomes 0444, then 0666.
  const mode_t mode = lock ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | 0222);
  return ::chmod(path, mode & 07777) == 0 ? 1 : 0;
}

namespace {

std::string lockLine() {
  char when[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm tmv{};
  if (::localtime_r(&now, &tmv)) std::strftime(when, sizeof when, "%y/%m/%d %H:%M", &tmv);
  // Nothing sets the user name in this system: the login name stands in.
  std::string user = SI_username;
  if (user.empty()) {
    const char* env = std::getenv("USER");
    user = env && *env ? env : "unknown";
  }
  return "Locked by user " + user + " on " + when + " ";
}

void readHolder(const std::string& file) {
  std::FILE* f = nullptr;
  // A link under the lock's name makes this open fail, which leads to the "not readable" text.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) f = LX_Open_Descriptor_Stream(fd, "r");
  if (!f) {
    SI_dBWorkFnameExt = "Lock in progress. (file not readable)";
    return;
  }
  char line[100] = "";
  if (!std::fgets(line, sizeof line, f)) line[0] = '\0';
  std::fclose(f);
  SI_dBWorkFnameExt = line;
  if (!SI_dBWorkFnameExt.empty() && SI_dBWorkFnameExt.back() == '\n') SI_dBWorkFnameExt.pop_back();
}

}  // namespace

int SI_dbSetDbWriteLock(SI_DbInfo* r, int mode) {
  if (!r || !r->path) return 0;
  SI_dBWorkFname = std::string(r->path) + "/" + SI_DB_LOCK_FILE;
  const std::string file = SI_dBWorkFname;
  struct stat st;
  // lstat also counts a link that points nowhere as a lock in place.
  const bool present = ::lstat(file.c_str(), &st) == 0;
  if (mode == 1) {
    if (present) {
      readHolder(file);
      return 0;
    }
    // Made exclusively: of two writers racing for the lock only one gets it,
    // and a link planted under the lock's name is never written through.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      // Another writer made the file after the lstat above, so its line is reported just as if it
      // had been there from the start.
      if (errno == EEXIST) readHolder(file);
      return 0;
    }
    const std::string line = lockLine();
    const bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    return ok ? 1 : 0;
  }
  // Mode 2 writes the lock whether or not one is present. The modes other than 1 and 2 release it,
  // with 0 when there was no lock file.
  if (mode == 2) return SI_dbfileAtomicWrite(file, lockLine());
  return present && ::unlink(file.c_str()) == 0 ? 1 : 0;
}
