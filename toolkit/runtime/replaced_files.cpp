// Files that replace others (replaced_files.h): the target through links,
// the checks opening it for writing would make, a device written into, the
// temporary name within the folder's limit, the old file's mode, the
// batches that hold files until their set is put in place
// (set_publication.cpp), and the wishes for backups.
#include "toolkit/runtime/replaced_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/set_publication.h"
#include "toolkit/runtime/write_fence.h"

long lx_output_names_made_whole = 0;

namespace {

long files_into_standard_output = 0;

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
  return LX_Whole_Name(path);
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
      // One of our descriptors is written into, not replaced by name:
      // /dev/stdout sent to a log with ">>" is a link to the log.
      if (LX_Own_Descriptor_Link(at) >= 0) break;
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
  temporary_folder_.clear();
  fenced_ = !LX_Write_Fence_Allows(path, through_links);
  if (fenced_) return EACCES;
  std::string target;
  if (const int error = LX_Replacement_Target(path, &target, through_links)) return error;
  struct stat st {};
  descriptor_ = through_links ? LX_Own_Descriptor_Named(target) : -1;
  // A device or pipe (/dev/null, a named pipe) is written into: a file
  // renamed over it would take the device's place. So is a descriptor of
  // ours that is not a file; one that is takes the whole file at the end.
  const int found = descriptor_ >= 0 ? ::fstat(descriptor_, &st)
                    : through_links  ? ::stat(target.c_str(), &st)
                                     : ::lstat(target.c_str(), &st);
  if (found != 0 && descriptor_ >= 0) return errno;
  direct_ = found == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode);
  asked_ = path;
  target_ = target;
  return 0;
}

int LX_Replacement::make_stream_temporary() {
  // Never renamed, so it may be made anywhere: beside the name asked for,
  // where the output was asked to go, when that is a file (standard output
  // sent to a log); in the temporary folder when it is a stream, whose
  // folder (/dev, a pipe's) is no place for files, or when the folder
  // beside takes no new file.
  std::string folders[2];
  int count = 0;
  if (!stream_.Open()) folders[count++] = folder_of(asked_);
  std::string spare = LX_Temporary_Folder();
  if (spare.empty() || spare.back() != '/') spare += '/';
  folders[count++] = std::move(spare);
  const std::string name = name_of(asked_);
  int error = 0;
  for (int f = 0; f < count; ++f) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temporary = LX_Replacement_Temporary_Name(folders[f] + name);
      // Private: it is read only to be copied.
      const int fd = create_guarded(temporary, 0600, &guard_);
      if (fd >= 0) {
        temporary_ = std::move(temporary);  // takes no memory: a shortage here would lose the name
        return fd;
      }
      error = errno;
      if (error != EEXIST) break;
    }
  }
  temporary_folder_ = folders[count - 1].empty() ? "." : folders[count - 1];
  errno = error;
  return -1;
}

int LX_Replacement::make_temporary() {
  if (descriptor_ >= 0 || stream_.Open()) return make_stream_temporary();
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
  temporary_ = std::move(temporary);  // takes no memory: a shortage here would lose the name
  return fd;
}

int LX_Replacement::open_file() {
  if (!direct_) return make_temporary();
  // Our own descriptor is shared, not opened afresh: the output goes in
  // where the stream stands (after what a log holds).
  const int fd = descriptor_ >= 0 ? ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0)
                                  : ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    direct_ = false;
    errno = error;
    return fd;
  }
  // What the run printed to standard output comes before the file.
  if (descriptor_ == STDOUT_FILENO) std::fflush(stdout);
  if (!seeks_ || ::lseek(fd, 0, SEEK_CUR) >= 0) return fd;
  // A pipe would take the file up to the first seek back and no further:
  // it is made whole first, and its reader waits on the open stream.
  stream_ = LX_Waiting_Stream(fd);
  direct_ = false;
  const int temporary = make_temporary();
  if (temporary < 0) {
    const int error = errno;
    stream_.Close();
    errno = error;
  }
  return temporary;
}

int LX_Replacement::opened(int fd) {
  if (fd >= 0 && descriptor_ == STDOUT_FILENO) ++files_into_standard_output;
  return fd;
}

int LX_Replacement::Create(const std::string& path, bool through_links, bool seeks) {
  if (const int error = prepare(path, through_links)) {
    errno = error;
    return -1;
  }
  seeks_ = seeks;
  return opened(open_file());
}

FILE* LX_Replacement::Create_Stream(const std::string& path, bool through_links, bool seeks) {
  if (const int error = prepare(path, through_links)) {
    errno = error;
    return nullptr;
  }
  seeks_ = seeks;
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
    stream = LX_Open_Descriptor_Stream(fd, "wb");
  }
  if (!stream) {
    const int error = errno;
    Discard();
    errno = error;
  } else {
    opened(0);
  }
  return stream;
}

LX_Held_File LX_Replacement::held(const char* caller, const std::string& shown, bool every_backup) {
  // Every copy made before the temporary and its guard move: a shortage
  // on the way leaves the file this replacement's, to be removed.
  std::string whole_asked = whole_name(asked_), whole_target = whole_name(target_);
  const bool keep_old =
      descriptor_ < 0 && !stream_.Open() && LX_Backup_When_Replaced::Wanted(target_, every_backup);
  std::string asked = asked_, target = target_, shown_as = shown;
  LX_Held_File file{std::move(temporary_),  std::move(asked),       std::move(target),
                    std::move(guard_),      caller ? caller : "LX_Replacement()",
                    std::move(shown_as),    std::move(whole_asked), std::move(whole_target),
                    keep_old,               descriptor_,            std::move(stream_)};
  temporary_.clear();
  return file;
}

bool LX_Replacement::Place(const char* caller, const std::string& shown) {
  if (!innermost || direct_) return place_now(caller ? caller : "LX_Replacement()", shown, true);
  if (temporary_.empty()) {
    errno = EBADF;
    return false;
  }
  LX_Room_For_One_More(innermost->held_);  // the push below then takes no memory
  innermost->held_.push_back(held(caller, shown, true));
  return true;
}

bool LX_Replacement::Close_And_Place(FILE*& stream, const char* caller, const std::string& shown, bool layered) {
  if (stream) {
    errno = 0;
    const bool flushed = layered ? REMOTE_FFLUSH(stream) == 0 && REMOTE_FERROR(stream) == 0
                                 : std::fflush(stream) == 0 && !std::ferror(stream);
    int error = errno;
    errno = 0;
    const bool closed = (layered ? REMOTE_FCLOSE(stream) : std::fclose(stream)) == 0;
    if (!error) error = errno;
    stream = nullptr;
    if (!flushed || !closed) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", caller, shown.c_str(), std::strerror(error ? error : EIO));
      Discard();
      return false;
    }
  }
  if (!Place(caller, shown)) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_COMMIT", caller, shown.c_str(), std::strerror(errno));
    Discard();
    return false;
  }
  return true;
}

bool LX_Replacement::Place_Now() { return place_now("LX_Replacement()", asked_, false); }

bool LX_Replacement::place_now(const char* caller, const std::string& shown, bool every_backup) {
  if (direct_) {
    direct_ = false;  // written into where it is
    return true;
  }
  if (temporary_.empty()) {
    errno = EBADF;
    return false;
  }
  // A set of one, put in place at once; the caller reports a failure.
  std::vector<LX_Held_File> one;
  one.reserve(1);
  one.push_back(held(caller, shown, every_backup));
  try {
    return LX_Publish_Set(one, LX_Set_Options{.lock_folders = false, .report_failure = false});
  } catch (...) {
    LX_Remove_Held_Files(one);
    throw;
  }
}

void LX_Replacement::Discard() {
  remove_quietly(temporary_);
  temporary_.clear();
  // A stream given nothing: its reader sees its end with no byte of the file.
  stream_.Close();
  direct_ = false;
  descriptor_ = -1;
  guard_.Forget();
}

void LX_Replacement::Report_Failure(const char* caller, const std::string& shown, int error) const {
  if (!error) error = EIO;
  if (fenced_)
    LX_Report_Fenced_Write(caller, shown);
  else if (!temporary_folder_.empty())
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_STREAM_TEMPORARY", caller, shown.c_str(), temporary_folder_.c_str(),
                    std::strerror(error));
  else if (!refused_folder_.empty())
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_FOLDER_REFUSES", caller, shown.c_str(), refused_folder_.c_str(),
                    std::strerror(error));
  else
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", caller, shown.c_str(), std::strerror(error));
}

void LX_Remove_Held_Files(std::vector<LX_Held_File>& files) {
  for (LX_Held_File& h : files) {
    remove_quietly(h.temporary);
    h.temporary.clear();
    h.guard.Forget();
    h.stream.Close();
  }
}

LX_Waiting_Stream& LX_Waiting_Stream::operator=(LX_Waiting_Stream&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int LX_Waiting_Stream::Close() {
  if (fd_ < 0) return 0;
  const int closed = ::close(fd_);
  fd_ = -1;
  // A close that a signal cut short has closed all the same.
  return closed == 0 || errno == EINTR ? 0 : errno;
}

long LX_Files_Into_Standard_Output() { return files_into_standard_output; }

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
  const bool placed = LX_Publish_Set(held_, LX_Set_Options{.lock_folders = true, .report_failure = true});
  held_.clear();
  return placed;
}

void LX_Output_Batch::Drop() {
  LX_Remove_Held_Files(held_);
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

void LX_Note_Output_Made_As(const std::string& target, const std::string& made) {
  LX_Output_Batch* owner = nullptr;
  if (LX_Output_Batch::Held* held = LX_Output_Batch::find(target, &owner))
    held->made = made;
  else
    LX_Note_Run_Output_Made_As(target, made);
}
