// Files known by device and inode (file_identity.h).
#include "toolkit/runtime/file_identity.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>

LX_File_Identity LX_Identity_Of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

namespace {

// The descriptors every record holds together, and the most they may.
std::atomic<std::size_t> files_held{0};

// The soft limit is read once, on the first call, so a later change to it goes unnoticed. A limit
// of 1024 gives a budget of 256, which is also the figure when the limit is unlimited or can't be
// read.
std::size_t hold_budget() {
  static const std::size_t budget = [] {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::size_t{256};
    return static_cast<std::size_t>(r.rlim_cur / 4);
  }();
  return budget;
}

}  // namespace

LX_File_Holds::Room LX_File_Holds::Make_Room() {
  // A map allocates its node on insertion, so one is built in a throwaway map and extracted. The
  // zero identity and -1 only fill it until Hold writes the real key and descriptor.
  std::map<LX_File_Identity, int> one;
  one.emplace(LX_File_Identity{}, -1);
  return one.extract(one.begin());
}

bool LX_File_Holds::Hold(const std::string& path, struct stat* st, Room* room) {
  if (path.empty()) return false;
  // Opened first and described through the descriptor, so that what is
  // held is what *st describes.
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  // A file that can't be opened, for instance when descriptors have run out, may still be
  // described by name. It then counts as found but isn't held.
  if (fd < 0) return ::stat(path.c_str(), st) == 0;
  if (::fstat(fd, st) != 0) {
    ::close(fd);
    return false;
  }
  const LX_File_Identity id = LX_Identity_Of(*st);
  // *st is already filled, so both cases still return true. An unused room stays with the caller.
  if (held_.contains(id) || files_held.load() >= hold_budget()) {
    ::close(fd);
    return true;
  }
  // A node outside its map lets its key be changed, and putting it back allocates nothing. The
  // insertion can't meet a duplicate, because held_ was searched for id just above.
  if (room && !room->empty()) {
    room->key() = id;
    room->mapped() = fd;
    held_.insert(std::move(*room));
  } else {
    held_.emplace(id, fd);
  }
  files_held.fetch_add(1);
  return true;
}

void LX_File_Holds::Release() {
  for (const auto& [id, fd] : held_) ::close(fd);
  // The shared count drops by the size of the map, so this has to come before the clear.
  files_held.fetch_sub(held_.size());
  held_.clear();
}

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
  // Nine digits at most keep atoi within int: 999999999 fits.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  struct stat st {};
  if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
  char resolved[PATH_MAX];
  // Only the folder is resolved. Resolving the link itself would lead on to the open file and lose
  // the number.
  if (!::realpath(slash == 0 ? "/" : link.substr(0, slash).c_str(), resolved)) return -1;
  const std::string folder = resolved;
  const std::string own = "/proc/" + std::to_string(::getpid());
  const std::string task = own + "/task/";
  // A thread's folder counts too, with nothing but digits between "/task/" and "/fd". In
  // "/proc/12/task/15/fd" the search starts at 14 and stops at 16, which is the length 19 less 3.
  const bool ours = folder == own + "/fd" ||
                    (folder.starts_with(task) && folder.ends_with("/fd") &&
                     folder.find_first_not_of("0123456789", task.size()) == folder.size() - 3);
  return ours ? std::atoi(digits.c_str()) : -1;
}

int LX_Own_Descriptor_Named(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    // Each name is tested before its link is followed, since one hop past /proc/self/fd/1 the
    // descriptor number is gone. The limit of 40 hops ends a ring of links.
    if (const int descriptor = LX_Own_Descriptor_Link(at); descriptor >= 0) return descriptor;
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
    if (ec) return -1;
    // A relative target replaces the last component: "/dev/x" leading to "fd/1" becomes
    // "/dev/fd/1". Without a slash, rfind's npos plus 1 wraps to 0 and the target stands alone.
    at = next.is_absolute() ? next.string() : at.substr(0, at.rfind('/') + 1) + next.string();
  }
  return -1;
}
