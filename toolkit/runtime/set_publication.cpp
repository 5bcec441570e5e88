// A set of finished files put in place whole or not at all
// (set_publication.h): its folders locked, every step that can fail
// looked at before the first file is replaced, what was replaced put back
// when a rename fails all the same, and the backups asked for
// (LX_Backup_When_Replaced), made only where their file was replaced.
#include "toolkit/runtime/set_publication.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/run_inputs.h"

namespace {

namespace fs = std::filesystem;

// A file renamed onto its target; the others are given to a descriptor
// or a stream.
bool renamed(const LX_Held_File& h) { return h.descriptor < 0 && !h.stream.Open(); }

std::string folder_named(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// The backups asked for while their objects live.
std::vector<const LX_Backup_When_Replaced*>& backup_wishes() {
  static std::vector<const LX_Backup_When_Replaced*> wishes;
  return wishes;
}

// The folders of a set's files, each locked while it lives: each once,
// known by what it is however its files spell it (a second lock on one
// folder would wait on the first for ever). Taken in the order of their
// identities, so two runs that lock the same folders never wait on each
// other crosswise; a folder that cannot be locked (a file system without
// locks) is passed over. A folder another program holds is said once,
// then waited for; an ending signal ends the wait: the signal guard
// removes the set's temporary files and the old files stay.
class Folder_Locks {
 public:
  explicit Folder_Locks(const std::vector<LX_Held_File>& files) {
    std::vector<std::string> names;
    for (const LX_Held_File& h : files)
      if (renamed(h)) names.push_back(folder_named(h.target));
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<Folder> folders;
    // Room made before the first folder is opened: a shortage once one is
    // locked would leave its lock held, and the next set would wait on it
    // for ever.
    folders.reserve(names.size());
    fds_.reserve(names.size());
    for (const std::string& name : names) {
      const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;
      LX_File_Identity folder;
      if (LX_Identify_Open_File(fd, &folder))
        folders.push_back({folder, fd, &name});
      else
        ::close(fd);
    }
    std::sort(folders.begin(), folders.end());
    try {
      lock(folders, files.front().caller);
    } catch (...) {
      // Short of memory for the word that a folder is held: none stays
      // locked, nor open.
      for (const int fd : fds_) ::close(fd);
      for (const Folder& folder : folders)
        if (folder.fd >= 0) ::close(folder.fd);
      throw;
    }
  }
  ~Folder_Locks() {
    for (const int fd : fds_) ::close(fd);  // closing lets the lock go
  }
  Folder_Locks(const Folder_Locks&) = delete;
  Folder_Locks& operator=(const Folder_Locks&) = delete;

 private:
  struct Folder {
    LX_File_Identity identity;
    int fd;
    const std::string* name;
    bool operator<(const Folder& other) const { return identity < other.identity; }
  };

  // Locks each folder once; the descriptors of the others are closed.
  // Each descriptor leaves `folders` as it is kept or closed.
  void lock(std::vector<Folder>& folders, const char* caller) {
    bool said = false;
    for (std::size_t i = 0; i < folders.size(); ++i) {
      const int fd = folders[i].fd;
      int locked = -1;
      if (i == 0 || folders[i].identity != folders[i - 1].identity) {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
        if (locked != 0 && errno == EWOULDBLOCK) {
          // A wait with no word looks like a run that hangs.
          if (!said)
            Lx_Report_Error(LX_INFO, "INFO_OUTPUT_FOLDER_HELD", caller, folders[i].name->c_str());
          said = true;
          do locked = ::flock(fd, LOCK_EX);
          while (locked != 0 && errno == EINTR);
        }
      }
      if (locked == 0)
        fds_.push_back(fd);  // room was made
      else
        ::close(fd);
      folders[i].fd = -1;
    }
  }

  std::vector<int> fds_;
};

// Whether this process may remove or replace other users' files in a
// sticky folder (CAP_FOWNER; root in most places).
bool overrides_sticky_folders() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// A sticky folder (/tmp, a shared drop folder) lets a file be replaced
// only by its owner or the folder's: renaming over another user's file
// fails, and so would removing a second name made for it.
bool sticky_folder_refuses(const std::string& target, const struct stat& file) {
  if (file.st_uid == ::geteuid()) return false;
  struct stat folder {};
  if (::stat(folder_named(target).c_str(), &folder) != 0 || !(folder.st_mode & S_ISVTX)) return false;
  return folder.st_uid != ::geteuid() && !overrides_sticky_folders();
}

// Links fail here where the file system has none, or refuses one for
// this file (fs.protected_hardlinks, too many links): the old file is
// then moved aside instead.
bool links_refused(int error) {
  return error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV;
}

// One file of the set on its way in.
struct Step {
  explicit Step(LX_Held_File* held) : file(held) {}
  LX_Held_File* file;
  bool replaces = false;  // something stands at the target
  std::string backup;     // where the old file stays, when asked
  std::string second;     // the old file's second name while the set goes in
  bool moved = false;     // the old file was moved there, not linked
  bool in_place = false;
  bool renamed = false;   // its temporary name is gone
};

// Why a step failed: the errno, whether it was said already, and what to
// say where the errno would not tell.
struct Failure {
  int error = 0;
  bool reported = false;
  const char* cause = nullptr;
};

// Takes the first free backup name for the step's file, one no other file
// of the set takes; false (reported) when none is free.
bool take_backup_name(Step& step, std::unordered_set<std::string>& taken) {
  step.backup = LX_Free_Backup_Name(step.file->target, step.file->caller, taken);
  if (step.backup.empty()) return false;
  taken.insert(LX_Whole_Name(step.backup));
  return true;
}

// What stands at a target before anything is replaced.
Failure look_at(Step& step, std::unordered_set<std::string>& taken) {
  const LX_Held_File& h = *step.file;
  if (!renamed(h)) return {};
  struct stat st {};
  if (::lstat(h.target.c_str(), &st) != 0) return {errno == ENOENT ? 0 : errno};
  if (S_ISDIR(st.st_mode)) return {EISDIR};
  // A pipe or device that came while the file was written: renaming over
  // it would put a file where a pipe or device was.
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return {EEXIST, false, "a pipe or device stands at that name"};
  step.replaces = true;
  if (sticky_folder_refuses(h.target, st))
    return {EPERM, false, "another user owns it, and its folder is sticky: only that user may replace it"};
  if (h.keep_old && S_ISREG(st.st_mode) && !take_backup_name(step, taken)) return {EEXIST, true};
  return {};
}

// Keeps the old file under its second name: linked there, or moved there
// where links are refused.
Failure keep_old_file(Step& step, std::unordered_set<std::string>& taken) {
  const LX_Held_File& h = *step.file;
  for (int attempt = 0;; ++attempt) {
    std::string second = step.backup.empty() ? LX_Replacement_Temporary_Name(h.target) : step.backup;
    if (::link(h.target.c_str(), second.c_str()) == 0) {
      step.second = std::move(second);  // takes no memory: the name is known from here on
      return {};
    }
    const int error = errno;
    if (error == EEXIST && attempt < 10) {
      // Taken since it was looked for: the next free one.
      if (!step.backup.empty() && !take_backup_name(step, taken)) return {EEXIST, true};
      continue;
    }
    if (!links_refused(error)) {
      if (!step.backup.empty())
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BACKUP_LINK", h.caller, h.target.c_str(), second.c_str(),
                        std::strerror(error));
      return {error, !step.backup.empty()};
    }
    if (::rename(h.target.c_str(), second.c_str()) != 0) {
      const int moved = errno;
      if (!step.backup.empty())
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BACKUP_RENAME", h.caller, h.target.c_str(), second.c_str(),
                        std::strerror(moved));
      return {moved, !step.backup.empty()};
    }
    step.second = std::move(second);
    step.moved = true;
    return {};
  }
}

Failure put_in(Step& step, std::unordered_set<std::string>& taken) {
  const LX_Held_File& h = *step.file;
  if (step.replaces)
    if (const Failure kept = keep_old_file(step, taken); kept.error) return kept;
  if (::rename(h.temporary.c_str(), h.target.c_str()) == 0) {
    step.in_place = step.renamed = true;
    return {};
  }
  const int error = errno;
  if (step.moved)
    ::rename(step.second.c_str(), h.target.c_str());
  else if (!step.second.empty())
    ::unlink(step.second.c_str());
  step.second.clear();
  return {error};
}

// The old file back under its own name (its second name, a backup too,
// gone with it), or the new file gone where none was.
void take_back(Step& step) {
  const LX_Held_File& h = *step.file;
  if (step.second.empty())
    ::unlink(h.target.c_str());
  else
    ::rename(step.second.c_str(), h.target.c_str());
  step.in_place = false;
  step.second.clear();
}

// Writes the whole temporary into the descriptor where it stands (a
// file: no write there waits on another program). A write that fails
// there (a size limit, a full disk) leaves the file as it was: cut back
// to its length, its place where it stood, so that a log keeps no part
// of the file after its lines.
int give_to_descriptor(const LX_Held_File& h) {
  struct stat before {};
  const bool file = ::fstat(h.descriptor, &before) == 0 && S_ISREG(before.st_mode);
  const off_t at = ::lseek(h.descriptor, 0, SEEK_CUR);
  const int error = LX_Copy_Into_Descriptor(h.temporary, h.descriptor);
  if (error && file) {
    struct stat after {};
    if (::fstat(h.descriptor, &after) == 0 && after.st_size > before.st_size) {
      const int cut = ::ftruncate(h.descriptor, before.st_size);
      static_cast<void>(cut);
    }
    if (at >= 0 && !(::fcntl(h.descriptor, F_GETFL) & O_APPEND)) ::lseek(h.descriptor, at, SEEK_SET);
  }
  return error;
}

// Gives each stream of the set its whole file, once the rest is in place
// and with no signal held: a pipe's reader may take its time, and Ctrl-C
// ends the wait. A stream that fails is said; the others still get
// theirs. False when one failed, errno set.
bool give_to_streams(std::vector<Step>& steps, const LX_Set_Options& options) {
  // What the run printed to standard output comes before a stream that
  // is standard output.
  std::fflush(stdout);
  int failed = 0;
  for (Step& step : steps) {
    LX_Held_File& h = *step.file;
    if (!h.stream.Open()) continue;
    int error = LX_Copy_Into_Descriptor(h.temporary, h.stream.Descriptor());
    const int closed = h.stream.Close();
    if (!error) error = closed;
    if (!error) continue;
    if (options.report_failure)
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_COMMIT", h.caller, h.shown.c_str(), std::strerror(error));
    failed = error;
  }
  errno = failed;
  return failed == 0;
}

void report(const LX_Set_Options& options, const LX_Held_File& h, const Failure& failure) {
  if (options.report_failure && !failure.reported)
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_COMMIT", h.caller, h.shown.c_str(),
                    failure.cause ? failure.cause : std::strerror(failure.error));
}

}  // namespace

bool LX_Publish_Set(std::vector<LX_Held_File>& files, const LX_Set_Options& options) {
  if (files.empty()) return true;
  // The locks first, with the ending signals free to end the wait.
  std::optional<Folder_Locks> locks;
  if (options.lock_folders) locks.emplace(files);

  // Files renamed first, those given to a descriptor next, streams last,
  // once the rest is in place. A file written twice goes in once, as
  // written last: the first is no old file to keep.
  std::vector<Step> steps;
  std::unordered_map<std::string_view, std::size_t> last;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (renamed(files[i])) last[files[i].whole_target] = i;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (renamed(files[i]) && last[files[i].whole_target] == i) steps.emplace_back(&files[i]);
  bool streams = false;
  for (LX_Held_File& h : files)
    if (h.descriptor >= 0 && !h.stream.Open()) steps.emplace_back(&h);
  for (LX_Held_File& h : files)
    if (h.stream.Open()) {
      steps.emplace_back(&h);
      streams = true;
    }
  // A backup takes no name another file of the set is to take.
  std::unordered_set<std::string> taken;
  for (const LX_Held_File& h : files) taken.insert(h.whole_target);
  // The run's record of each file made ready now: noting a file once the
  // set is in takes no memory, so no shortage can come after an old file
  // is replaced (one before leaves them all).
  // A stream is no file the run could meet again.
  std::vector<LX_Run_Output_Note> notes;
  notes.reserve(steps.size());
  for (const Step& step : steps)
    if (!step.file->stream.Open()) notes.emplace_back(step.file->target, step.file->made);

  Failure failed;
  Step* failing = nullptr;
  std::exception_ptr thrown;
  for (Step& step : steps)
    if (failed = look_at(step, taken); failed.error) {
      failing = &step;
      break;
    }
  if (!failing) {
    // What the run printed to standard output comes before a file given
    // to it (flushed here: a stream may wait, and no wait holds signals).
    for (const Step& step : steps)
      if (step.file->descriptor == STDOUT_FILENO) std::fflush(stdout);
    // No signal until the set is in place or every file is back.
    const LX_Ending_Signals_Held held;
    for (Step& step : steps) {
      if (step.file->stream.Open()) continue;  // once the signals are free
      try {
        failed = step.file->descriptor >= 0 ? Failure{give_to_descriptor(*step.file)} : put_in(step, taken);
      } catch (...) {
        // Memory short for a name, or for a report: the set comes out
        // as for any other failure, and the cause goes on to be said.
        thrown = std::current_exception();
        failed = {ENOMEM, true};
      }
      if (failed.error) {
        failing = &step;
        break;
      }
    }
    if (failing)
      for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (step->in_place) take_back(*step);
    for (Step& step : steps) {
      if (step.in_place && !step.second.empty() && step.backup.empty()) ::unlink(step.second.c_str());
      if (step.renamed) step.file->temporary.clear();
    }
  }
  bool given = true;
  if (!failing) {
    for (LX_Run_Output_Note& note : notes) note.Take();
    // The set is in place: the folders are free again before a stream's
    // reader, who may take its time (or be another run waiting on them).
    locks.reset();
    if (streams) given = give_to_streams(steps, options);
  }
  const int stream_error = errno;
  // A set that stays out closes its streams with nothing given.
  LX_Remove_Held_Files(files);
  if (thrown) std::rethrow_exception(thrown);
  if (failing) {
    report(options, *failing->file, failed);
    errno = failed.error;
    return false;
  }
  errno = stream_error;
  return given;
}

LX_Backup_When_Replaced::LX_Backup_When_Replaced() : every_(true) { backup_wishes().push_back(this); }

LX_Backup_When_Replaced::LX_Backup_When_Replaced(const std::string& path) {
  // Known where the replacement will put the file: through its links.
  std::string target;
  if (LX_Replacement_Target(path, &target) != 0) target = path;
  struct stat folder {};
  known_ = ::stat(folder_named(target).c_str(), &folder) == 0;
  folder_ = LX_Identity_Of(folder);
  name_ = fs::path(target).filename().string();
  backup_wishes().push_back(this);
}

LX_Backup_When_Replaced::~LX_Backup_When_Replaced() {
  std::vector<const LX_Backup_When_Replaced*>& wishes = backup_wishes();
  wishes.erase(std::remove(wishes.begin(), wishes.end(), this), wishes.end());
}

bool LX_Backup_When_Replaced::Wanted(const std::string& target, bool every) {
  const std::vector<const LX_Backup_When_Replaced*>& wishes = backup_wishes();
  if (wishes.empty()) return false;
  bool folder_known = false;
  LX_File_Identity folder;
  const std::string name = fs::path(target).filename().string();
  for (const LX_Backup_When_Replaced* wish : wishes) {
    if (wish->every_) {
      if (every) return true;
      continue;
    }
    if (!wish->known_ || wish->name_ != name) continue;
    if (!folder_known) {
      struct stat st {};
      if (::stat(folder_named(target).c_str(), &st) != 0) return false;
      folder = LX_Identity_Of(st);
      folder_known = true;
    }
    if (wish->folder_ == folder) return true;
  }
  return false;
}

int LX_Copy_Into_Descriptor(const std::string& from, int descriptor) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  char block[65536];
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t put = 0; put < got && !error;) {
      const ssize_t n = ::write(descriptor, block + put, static_cast<std::size_t>(got - put));
      if (n < 0 && errno != EINTR) error = errno;
      if (n > 0) put += n;
    }
    if (error) break;
  }
  ::close(in);
  return error;
}
