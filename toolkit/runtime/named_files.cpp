// Opening the files an input names (material libraries, texture images,
// included scripts, referenced objects): only regular files are read. A
// device never ends (/dev/zero, /dev/urandom) and a named pipe waits for a
// writer in the open itself, so neither is opened at all, and the open
// that follows the test cannot wait on a pipe put there since. The kernel's
// own files (/proc, /sys) say they are regular and may never end: they are
// refused as devices are. Where a reader gives a bound, a file larger than
// any real one of its kind is refused, and reads past it fail (EFBIG), for
// a file system that reports sizes it does not hold.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"

namespace {

struct Kernel_File_System {
  unsigned long magic;
  const char* name;
};

// The file systems of the kernel's own files, mounted under /proc and /sys
// (configfs's number is not in <linux/magic.h>).
constexpr Kernel_File_System kKernelFileSystems[] = {
    {PROC_SUPER_MAGIC, "proc"},      {SYSFS_MAGIC, "sysfs"},         {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"},      {SECURITYFS_MAGIC, "securityfs"}, {CGROUP_SUPER_MAGIC, "cgroup"},
    {CGROUP2_SUPER_MAGIC, "cgroup2"}, {EFIVARFS_MAGIC, "efivarfs"},  {PSTOREFS_MAGIC, "pstore"},
    {BPF_FS_MAGIC, "bpf"},           {0x62656570UL, "configfs"},
};

const char* kernel_file_system(const struct statfs& fs) {
  for (const Kernel_File_System& k : kKernelFileSystems)
    if (static_cast<unsigned long>(fs.f_type) == k.magic) return k.name;
  return nullptr;
}

bool refuse_kernel_file(const char* kernel, std::string* why) {
  errno = EINVAL;
  if (why) *why = std::string("it is a file of the kernel (") + kernel + "), not a regular file";
  return true;
}

bool refuse_larger(unsigned long long size, std::uint64_t bound, std::string* why) {
  if (bound == 0 || size <= bound) return false;
  errno = EFBIG;
  if (why) *why = LX_Format("it holds %llu bytes, more than any file of its kind", size);
  return true;
}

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

// What is no regular file, or a file of the kernel's (`fs`, when known,
// tells), is refused: true, with errno and *why set.
bool refuse_file(const struct stat& st, const struct statfs* fs, std::string* why) {
  if (refuse(st, why)) return true;
  const char* kernel = fs ? kernel_file_system(*fs) : nullptr;
  return kernel && refuse_kernel_file(kernel, why);
}

bool failed(std::string* why) {
  if (why) *why = std::strerror(errno);
  return false;
}

// A stream over a file descriptor whose reads fail (EFBIG) once they would
// go past `bound` bytes from the start of the file.
struct Bounded_File {
  int fd;
  std::uint64_t bound;
  std::uint64_t at = 0;
};

ssize_t bounded_read(void* cookie, char* buffer, std::size_t size) {
  auto* f = static_cast<Bounded_File*>(cookie);
  const std::uint64_t left = f->at < f->bound ? f->bound - f->at : 0;
  // One byte more than may be read tells a file that ends at the bound
  // from one that goes on.
  const std::size_t ask = left < size ? static_cast<std::size_t>(left) + 1 : size;
  const ssize_t got = ::read(f->fd, buffer, ask);
  if (got < 0) return -1;
  if (static_cast<std::uint64_t>(got) > left) {
    errno = EFBIG;
    return -1;
  }
  f->at += static_cast<std::uint64_t>(got);
  return got;
}

int bounded_seek(void* cookie, off64_t* offset, int whence) {
  auto* f = static_cast<Bounded_File*>(cookie);
  const off64_t at = ::lseek64(f->fd, *offset, whence);
  if (at < 0) return -1;
  f->at = static_cast<std::uint64_t>(at);
  *offset = at;
  return 0;
}

int bounded_close(void* cookie) {
  std::unique_ptr<Bounded_File> f(static_cast<Bounded_File*>(cookie));
  return ::close(f->fd);
}

FILE* bounded_stream(int fd, std::uint64_t bound, const char* mode) {
  auto* f = new Bounded_File{fd, bound};
  const cookie_io_functions_t functions{bounded_read, nullptr, bounded_seek, bounded_close};
  FILE* stream = ::fopencookie(f, mode, functions);
  if (!stream) delete f;
  return stream;
}

}  // namespace

bool LX_Is_Regular_File(const char* path, std::string* why) {
  if (!path || !*path) {
    errno = ENOENT;
    return failed(why);
  }
  struct stat st {};
  if (::stat(path, &st) != 0) return failed(why);
  struct statfs fs {};
  return !refuse_file(st, ::statfs(path, &fs) == 0 ? &fs : nullptr, why);
}

FILE* LX_Open_Named_File(const char* path, const char* mode, std::string* why, std::uint64_t bound) {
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
  struct statfs fs {};
  const bool refused = ::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0
                           ? !failed(why)
                           : refuse_file(st, &fs, why) ||
                                 refuse_larger(static_cast<unsigned long long>(st.st_size), bound, why);
  if (refused) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  // Reads of a regular file never wait; the flag goes for tidiness.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const char* how = mode && *mode ? mode : "r";
  FILE* stream = nullptr;
  try {
    stream = bound ? bounded_stream(fd, bound, how) : ::fdopen(fd, how);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (!stream) {
    const int error = errno;
    ::close(fd);
    errno = error;
    LX_Stream_Or_Shortage(stream);  // no stream for want of memory: a shortage
    failed(why);
  }
  return stream;
}
