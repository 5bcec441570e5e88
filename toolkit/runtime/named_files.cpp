// Opening the files an input names (material libraries, texture images,
// included scripts, referenced objects): only regular files are read. A
// device never ends (/dev/zero, /dev/urandom) and a named pipe waits for a
// writer in the open itself, so neither is opened at all, and the open
// that follows the test cannot wait on a pipe put there since.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

bool refuse(const struct stat& st, std::string* why) {
  if (S_ISREG(st.st_mode)) return false;
  errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (why)
    *why = errno == EISDIR ? std::strerror(EISDIR) : std::string("it is ") + kind_of(st.st_mode) + ", not a regular file";
  return true;
}

bool failed(std::string* why) {
  if (why) *why = std::strerror(errno);
  return false;
}

}  // namespace

bool LX_Is_Regular_File(const char* path, std::string* why) {
  if (!path || !*path) {
    errno = ENOENT;
    return failed(why);
  }
  struct stat st {};
  if (::stat(path, &st) != 0) return failed(why);
  return !refuse(st, why);
}

FILE* LX_Open_Named_File(const char* path, const char* mode, std::string* why) {
  if (why) why->clear();
  // A client's remote services decide for themselves what they open.
  if (Lv_Remote_Services_Handler) return path && *path ? REMOTE_FOPEN(path, mode) : nullptr;
  if (!LX_Is_Regular_File(path, why)) return nullptr;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failed(why);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 ? !failed(why) : refuse(st, why)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  // Reads of a regular file never wait; the flag goes for tidiness.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* stream = ::fdopen(fd, mode && *mode ? mode : "r");
  if (!stream) {
    const int error = errno;
    ::close(fd);
    errno = error;
    failed(why);
  }
  return stream;
}
