// Files that replace others (replaced_files.h): the target through links,
// the checks opening it for writing would make, a device written into, the
// temporary name within the folder's limit, the old file's mode, and the
// batches of files put in place together.
#include "toolkit/runtime/replaced_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"

long lx_output_names_made_whole = 0;

namespace {

namespace fs = std::filesystem;

// As the kernel follows links.
constexpr int kMostLinks = 40;

LX_Output_Batch* innermost = nullptr;

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The longest name the folder takes; the last folder asked is remembered,
// as an export writes its files into one or two.
std::size_t name_limit(const std::string& folder) {
  static std::mutex lock;
  static std::string remembered_folder;
  static std::size_t remembered = 0;
  const std::lock_guard<std::mutex> hold(lock);
  if (remembered && folder == remembered_folder) return remembered;
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  remembered = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  remembered_folder = folder;
  return remembered;
}

// A link the kernel does not follow when opening it for writing (Debian's
// default, fs.protected_symlinks): one in a sticky folder that anyone may
// write, owned neither by this user nor by the folder's owner. Refused
// here whatever the setting, so that nobody's link in /tmp sends an
// output elsewhere.
bool guarded_link(const std::string& link, const struct stat& link_stat) {
  if (link_stat.st_uid == ::geteuid()) return false;
  const std::string folder = folder_of(link);
  struct stat folder_stat {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &folder_stat) != 0) return false;
  return (folder_stat.st_mode & S_ISVTX) && (folder_stat.st_mode & S_IWOTH) && link_stat.st_uid != folder_stat.st_uid;
}

void remove_quietly(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

// The folders of a batch's files, each locked while it lives: each once,
// known by what it is however its files spell it (a second lock on one
// folder would wait on the first for ever). Taken in the order of their
// identities, so two runs that lock the same folders never wait on each
// other crosswise; a folder that cannot be locked (a file system without
// locks) is passed over. The wait for a lock another program holds is one
// an ending signal ends: the signal guard removes the batch's temporary
// files and the old files stay.
class Folder_Locks {
 public:
  explicit Folder_Locks(const std::vector<LX_Output_Batch::Held>& files) {
    std::vector<std::string> names;
    for (const LX_Output_Batch::Held& h : files) {
      const std::string folder = folder_of(h.target);
      names.push_back(folder.empty() ? "." : folder);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::pair<LX_File_Identity, int>> folders;
    for (const std::string& name : names) {
      const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;
      LX_File_Identity folder;
      if (LX_Identify_Open_File(fd, &folder))
        folders.emplace_back(folder, fd);
      else
        ::close(fd);
    }
    std::sort(folders.begin(), folders.end());
    for (std::size_t i = 0; i < folders.size(); ++i) {
      const int fd = folders[i].second;
      int locked = -1;
      if (i == 0 || folders[i].first != folders[i - 1].first) {
        do locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
      }
      if (locked == 0)
        fds_.push_back(fd);
      else
        ::close(fd);
    }
  }
  ~Folder_Locks() {
    for (const int fd : fds_) ::close(fd);  // closing lets the lock go
  }
  Folder_Locks(const Folder_Locks&) = delete;
  Folder_Locks& operator=(const Folder_Locks&) = delete;

 private:
  std::vector<int> fds_;
};

// Creates `name`, a file that did not exist, and makes it known to the
// signal guard only once it is ours: a name that was taken is another
// program's file, which a signal must not remove. No signal comes between
// the two, so none leaves the file behind.
int create_guarded(const std::string& name, mode_t mode, LX_Unfinished_File* guard) {
  const LX_Ending_Signals_Held held;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  try {
    *guard = LX_Unfinished_File(name);
  } catch (...) {
    ::close(fd);
    ::unlink(name.c_str());
    throw;
  }
  return fd;
}

// A name however it is spelt, relative or whole, with "." or "..": whole
// and normal.
std::string whole_name(const std::string& path) {
  ++lx_output_names_made_whole;
  std::error_code ec;
  const fs::path whole = fs::absolute(path, ec);
  return ec ? path : whole.lexically_normal().string();
}

// The files to keep under a backup name when they are replaced
// (LX_Backup_When_Replaced), whole and normal.
std::vector<std::string>& backups_wanted() {
  static std::vector<std::string> names;
  return names;
}

bool backup_wanted(const std::string& whole_asked, const std::string& whole_target) {
  for (const std::string& name : backups_wanted())
    if (name == whole_asked || name == whole_target) return true;
  return false;
}

// Renames `temporary` onto `target`. With `keep_old`, an existing file
// there is kept under its backup name by the same step: linked there
// first, so that the rename replacing it leaves it under that name alone
// (moved there where the file system has no links, and back when the
// rename then fails). 0 or the errno of the failure; *backup_failed is set
// when the backup could not be made (reported, naming `caller`), and the
// target is then as it was.
int put_in_place(const std::string& temporary, const std::string& target, bool keep_old, const char* caller,
                 bool* backup_failed) {
  *backup_failed = false;
  struct stat old {};
  if (!keep_old || ::lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
  for (int attempt = 0;; ++attempt) {
    const std::string backup = LX_Free_Backup_Name(target, caller);
    if (backup.empty()) {
      *backup_failed = true;
      return EEXIST;
    }
    if (::link(target.c_str(), backup.c_str()) == 0) {
      if (::rename(temporary.c_str(), target.c_str()) == 0) return 0;
      const int error = errno;
      ::unlink(backup.c_str());
      return error;
    }
    const int link_error = errno;
    if (link_error == EEXIST && attempt < 10) continue;  // taken since it was looked for
    // A file system without links: moved aside, then replaced.
    const bool moved = link_error != EEXIST && ::rename(target.c_str(), backup.c_str()) == 0;
    if (!moved) {
      const int error = link_error == EEXIST ? EEXIST : errno;
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BACKUP_RENAME", caller, target.c_str(), backup.c_str(),
                      std::strerror(error));
      *backup_failed = true;
      return error;
    }
    if (::rename(temporary.c_str(), target.c_str()) == 0) return 0;
    const int error = errno;
    ::rename(backup.c_str(), target.c_str());
    return error;
  }
}

}  // namespace

int LX_Replacement_Target(const std::string& path, std::string* target, bool through_links) {
  std::string at = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      break;  // a new file: its folder answers when the temporary is made
    }
    if (S_ISLNK(st.st_mode) && !through_links) break;  // the link goes
    if (S_ISLNK(st.st_mode)) {
      if (hops == kMostLinks) return ELOOP;
      if (guarded_link(at, st)) return EACCES;
      // A link that ends at a device or pipe is opened through, as the
      // kernel follows it: /dev/stdout names a pipe no path names.
      struct stat end {};
      if (::stat(at.c_str(), &end) == 0 && !S_ISREG(end.st_mode) && !S_ISDIR(end.st_mode)) break;
      std::error_code ec;
      const fs::path link = fs::read_symlink(at, ec);
      if (ec) return ec.value();
      at = link.is_absolute() ? link.string() : folder_of(at) + link.string();
      continue;
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // Root may write a file that is not writable; anyone else may not.
    if (::faccessat(AT_FDCWD, at.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    break;
  }
  if (name_of(at).size() > name_limit(folder_of(at))) return ENAMETOOLONG;
  *target = at;
  return 0;
}

std::string LX_Replacement_Temporary_Name(const std::string& target) {
  static std::atomic<unsigned> serial{0};
  const std::string folder = folder_of(target);
  std::string name = name_of(target);
  const std::string tail = ".vxtmp-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  const std::size_t limit = name_limit(folder);
  // The count keeps it unique; the name, cut as far as need be, says whose.
  if (1 + name.size() + tail.size() > limit) {
    std::size_t keep = limit > tail.size() + 1 ? limit - tail.size() - 1 : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;  // not inside a character
    name.resize(keep);
  }
  return folder + "." + name + tail;
}

int LX_Replacement::prepare(const std::string& path, bool through_links) {
  Discard();
  refused_folder_.clear();
  std::string target;
  if (const int error = LX_Replacement_Target(path, &target, through_links)) return error;
  struct stat st {};
  // A device or pipe (/dev/null, a named pipe) is written into: a file
  // renamed over it would take the device's place.
  const int found = through_links ? ::stat(target.c_str(), &st) : ::lstat(target.c_str(), &st);
  direct_ = found == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode);
  asked_ = path;
  target_ = target;
  return 0;
}

int LX_Replacement::make_temporary() {
  struct stat old {};
  const bool replacing = ::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  int fd = -1;
  std::string temporary;
  // Made new, never an existing file or link; private until its mode is
  // set, so a private file's replacement is never readable by others.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = LX_Replacement_Temporary_Name(target_);
    if ((fd = create_guarded(temporary, replacing ? 0600 : 0666, &guard_)) >= 0) break;
    const int error = errno;
    if (replacing && (error == EACCES || error == EPERM)) {
      // The file may be written (LX_Replacement_Target asked); its folder
      // takes no new file.
      const std::string folder = folder_of(target_);
      refused_folder_ = folder.empty() ? "." : folder;
    }
    errno = error;
    if (error != EEXIST) return -1;
  }
  if (fd < 0) return -1;
  if (replacing) {
    bool owned = old.st_uid == ::geteuid() && old.st_gid == ::getegid();
    if (!owned) owned = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    // Not ours to give: the group at least, when we are in it.
    if (!owned) {
      const int group_kept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
      static_cast<void>(group_kept);
    }
    mode_t mode = old.st_mode & 07777;
    if (!owned) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    ::fchmod(fd, mode);
  }
  temporary_ = temporary;
  return fd;
}

int LX_Replacement::open_file() {
  if (!direct_) return make_temporary();
  const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    direct_ = false;
    errno = error;
  }
  return fd;
}

int LX_Replacement::Create(const std::string& path, bool through_links) {
  if (const int error = prepare(path, through_links)) {
    errno = error;
    return -1;
  }
  return open_file();
}

FILE* LX_Replacement::Create_Stream(const std::string& path, bool through_links) {
  if (const int error = prepare(path, through_links)) {
    errno = error;
    return nullptr;
  }
  FILE* stream = nullptr;
  if (Lv_Remote_Services_Handler) {
    // A host's streams open by name: a temporary is made first, so "wb"
    // only opens it.
    if (!direct_) {
      const int fd = make_temporary();
      if (fd < 0) return nullptr;
      ::close(fd);
    }
    stream = REMOTE_FOPEN(Written().c_str(), "wb");
  } else {
    const int fd = open_file();
    if (fd < 0) return nullptr;
    stream = ::fdopen(fd, "wb");
    if (!stream) {
      const int error = errno;
      ::close(fd);
      errno = error;
    }
  }
  if (!stream) {
    const int error = errno;
    Discard();
    errno = error;
  }
  return stream;
}

bool LX_Replacement::Place(const char* caller, const std::string& shown) {
  if (!innermost || direct_) return place_now(caller ? caller : "LX_Replacement()");
  if (temporary_.empty()) {
    errno = EBADF;
    return false;
  }
  std::string whole_asked = whole_name(asked_), whole_target = whole_name(target_);
  const bool keep_old = backup_wanted(whole_asked, whole_target);
  innermost->held_.push_back({std::move(temporary_), asked_, target_, std::move(guard_),
                              caller ? caller : "LX_Replacement()", shown, std::move(whole_asked),
                              std::move(whole_target), keep_old});
  temporary_.clear();
  return true;
}

bool LX_Replacement::Place_Now() { return place_now("LX_Replacement()"); }

bool LX_Replacement::place_now(const char* caller) {
  if (direct_) {
    direct_ = false;  // written into where it is
    return true;
  }
  if (temporary_.empty()) {
    errno = EBADF;
    return false;
  }
  const bool keep_old = !backups_wanted().empty() && backup_wanted(whole_name(asked_), whole_name(target_));
  bool backup_failed = false;
  if (const int error = put_in_place(temporary_, target_, keep_old, caller, &backup_failed)) {
    Discard();
    errno = error;
    return false;
  }
  guard_.Forget();
  temporary_.clear();
  LX_Note_Run_Output(target_);
  return true;
}

void LX_Replacement::Discard() {
  remove_quietly(temporary_);
  temporary_.clear();
  direct_ = false;
  guard_.Forget();
}

void LX_Replacement::Report_Failure(const char* caller, const std::string& shown, int error) const {
  if (!error) error = EIO;
  if (!refused_folder_.empty())
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_FOLDER_REFUSES", caller, shown.c_str(), refused_folder_.c_str(),
                    std::strerror(error));
  else
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", caller, shown.c_str(), std::strerror(error));
}

LX_Output_Batch::LX_Output_Batch() : outer_(innermost) { innermost = this; }

LX_Output_Batch::~LX_Output_Batch() {
  Drop();
  // Batches end in the order they began; one ended out of turn still
  // leaves the chain whole.
  for (LX_Output_Batch** at = &innermost; *at; at = &(*at)->outer_)
    if (*at == this) {
      *at = outer_;
      break;
    }
}

bool LX_Output_Batch::Publish() {
  if (outer_) {
    for (Held& h : held_) outer_->held_.push_back(std::move(h));
    held_.clear();
    return true;
  }
  // The locks first, with the ending signals free to end the wait; then
  // the renames, with them held until the last file is in place.
  const Folder_Locks locks(held_);
  const LX_Ending_Signals_Held held;
  bool all = true;
  for (Held& h : held_) {
    bool backup_failed = false;
    if (const int error = put_in_place(h.temporary, h.target, h.keep_old, h.caller, &backup_failed)) {
      remove_quietly(h.temporary);
      if (!backup_failed)
        Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_COMMIT", h.caller, h.shown.c_str(), std::strerror(error));
      all = false;
    } else {
      LX_Note_Run_Output(h.target);
    }
    h.guard.Forget();
  }
  held_.clear();
  return all;
}

void LX_Output_Batch::Drop() {
  for (Held& h : held_) {
    remove_quietly(h.temporary);
    h.guard.Forget();
  }
  held_.clear();
}

LX_Output_Batch::Held* LX_Output_Batch::find(const std::string& path, LX_Output_Batch** owner) {
  const std::string wanted = whole_name(path);
  for (LX_Output_Batch* batch = innermost; batch; batch = batch->outer_) {
    for (auto h = batch->held_.rbegin(); h != batch->held_.rend(); ++h)
      if (h->asked == path || h->target == path || h->whole_asked == wanted || h->whole_target == wanted) {
        *owner = batch;
        return &*h;
      }
  }
  return nullptr;
}

std::string LX_Output_Content(const std::string& target) {
  LX_Output_Batch* owner = nullptr;
  const LX_Output_Batch::Held* held = LX_Output_Batch::find(target, &owner);
  return held ? held->temporary : target;
}

LX_Backup_When_Replaced::LX_Backup_When_Replaced(const std::string& path) : whole_(whole_name(path)) {
  backups_wanted().push_back(whole_);
}

LX_Backup_When_Replaced::~LX_Backup_When_Replaced() {
  std::vector<std::string>& names = backups_wanted();
  const auto at = std::find(names.begin(), names.end(), whole_);
  if (at != names.end()) names.erase(at);
}
