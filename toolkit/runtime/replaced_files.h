// Files that replace others. An output is written under a temporary name
// in its target's folder and renamed onto the target once it is whole, so
// a failed or interrupted write leaves the old file as it was. The
// replacement is what writing into the old file would have given: a link
// is written through to the file it names, a file this user may not write
// is refused, a device or pipe is written into (a file renamed over it
// would replace the device), as is one of the process's own descriptors
// named through a link (/dev/stdout), and the new file keeps the old one's
// mode (and owner and group where this user may give them). A file whose
// folder takes no new file is refused, naming the folder: writing into it
// instead would lose the old content to a failed write or a signal.
// Another link to the old file keeps the old content. Files that belong
// together (a scene and its material library, its objects, its converted
// images) are held by an LX_Output_Batch and put in place as one set
// (set_publication.h): all of them, or none.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/unfinished_files.h"

// Where a file written for `path` goes: `path`, or the file a link there
// names, through every link (a link that ends at a device or pipe stays
// the target: it is opened through; so does one that is a descriptor of
// this process, as /dev/stdout leads to: LX_Own_Descriptor_Link). 0, or
// the errno with which opening `path` for
// writing would fail: EACCES for an existing file this user may not write
// (root may), EISDIR for a folder, ENAMETOOLONG for a name longer than its
// folder allows, ELOOP for a loop of links. Without `through_links` a link
// at `path` is replaced itself (a name that must stay where it is, as one
// a scene file gives).
int LX_Replacement_Target(const std::string& path, std::string* target, bool through_links = true);

// A fresh temporary name beside `target`: hidden, unique by process and
// count, and within the folder's name limit (the target's own name is
// shortened in it when the whole would not fit).
std::string LX_Replacement_Temporary_Name(const std::string& target);

// A stream that cannot seek (a pipe, a terminal), open for writing, that
// takes a finished file once the file's set is in place: closed when it
// goes, so that the reader of a set that stays out gets nothing.
class LX_Waiting_Stream {
 public:
  LX_Waiting_Stream() = default;
  explicit LX_Waiting_Stream(int fd) : fd_(fd) {}
  LX_Waiting_Stream(LX_Waiting_Stream&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  LX_Waiting_Stream& operator=(LX_Waiting_Stream&& other) noexcept;
  LX_Waiting_Stream(const LX_Waiting_Stream&) = delete;
  LX_Waiting_Stream& operator=(const LX_Waiting_Stream&) = delete;
  ~LX_Waiting_Stream() { Close(); }

  bool Open() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // 0, or the errno of a close that failed.
  int Close();

 private:
  int fd_ = -1;
};

// A finished file waiting under its temporary name for its set to be put
// in place.
struct LX_Held_File {
  std::string temporary;
  std::string asked;
  std::string target;
  LX_Unfinished_File guard;
  const char* caller;
  std::string shown;
  // asked and target made whole and normal once, when the file is held
  // (a lookup compares them with every file held).
  std::string whole_asked;
  std::string whole_target;
  bool keep_old;   // kept under a backup name when replaced (LX_Backup_When_Replaced)
  int descriptor;  // >= 0: given to this descriptor of ours instead of renamed
  // Open: given to this stream once the rest of the set is in place (and
  // `descriptor`, when it is one of ours, names where the stream came from).
  LX_Waiting_Stream stream;
  std::string made = std::string();  // what it is made from and how (LX_Note_Output_Made_As)
};

// Removes the temporaries of files held (what a failed set, a shortage or
// a dropped batch leaves); their targets stay as they were.
void LX_Remove_Held_Files(std::vector<LX_Held_File>& files);

// One file being replaced (or made).
class LX_Replacement {
 public:
  LX_Replacement() = default;
  LX_Replacement(const LX_Replacement&) = delete;
  LX_Replacement& operator=(const LX_Replacement&) = delete;
  LX_Replacement(LX_Replacement&& other) noexcept { take(other); }
  LX_Replacement& operator=(LX_Replacement&& other) noexcept {
    if (this != &other) {
      Discard();
      take(other);
    }
    return *this;
  }
  ~LX_Replacement() { Discard(); }

  // Checks `path` (LX_Replacement_Target, and while a script runs the
  // folder it writes below, write_fence.h) and creates the temporary file
  // beside its target, known to the signal guard: with the mode of the file
  // it replaces, and its owner and group where this user may give them; a
  // new file takes its mode from the umask. An existing device or pipe is
  // opened as it is instead, and a descriptor of this process that is not
  // a file is written into. One that is a file (standard output sent to a
  // file, named as /dev/stdout) takes the whole output at its place once it
  // is put in place, from a private temporary beside the name asked for
  // (in the temporary folder, LX_Temporary_Folder, where that folder takes
  // no new file). The
  // descriptor, open for writing (the caller closes it), or -1 with errno
  // set (Report_Failure says why). A writer that `seeks` (back to fill in
  // a size or an offset) writes a stream that cannot seek (a pipe, a
  // terminal, standard output sent to one) whole first, into a private
  // temporary in the temporary folder, which the stream takes once the
  // file's set is in place: its reader gets the whole file or, after a
  // failure, nothing.
  int Create(const std::string& path, bool through_links = true, bool seeks = false);
  // Create, with the file opened as a stream of the stream layer
  // (remote_io.h: REMOTE_FWRITE and the rest, closed with REMOTE_FCLOSE).
  // Null with errno set.
  FILE* Create_Stream(const std::string& path, bool through_links = true, bool seeks = false);

  // Puts the closed temporary file in place: now, or, while a batch is
  // open, when the batch is put in place (a stream written whole first is
  // given its copy once the rest of its set is in place, and nothing when
  // the set stays out). False, with errno set and the
  // temporary removed, when the rename now fails (for the caller to
  // report); a held file that cannot be put in place later is reported by
  // the batch, naming `caller` and `shown`. Either way the file is then
  // noted as one of the run's outputs.
  bool Place(const char* caller, const std::string& shown);
  // Puts the closed temporary file in place now, batch or not (a file that
  // what writes it reads back, as a database does). False, with errno set
  // and the temporary removed, when the rename fails.
  bool Place_Now();
  // Closes `stream`, the file written for this replacement (a stream of
  // the stream layer, remote_io.h, when `layered`; none when null), its
  // buffer flushed first so that a write that fails says why, then puts
  // the file in place (Place). False, with the temporary removed, after a
  // report naming `caller` and `shown`: OUTERR_FILE_WRITE with the cause
  // (a full disk, a size limit) when a write, the flush or the close
  // failed, OUTERR_FILE_COMMIT when the rename did. `stream` is null after.
  bool Close_And_Place(FILE*& stream, const char* caller, const std::string& shown, bool layered);

  // Removes the temporary file, if any.
  void Discard();

  // Reports, naming `caller` and `shown`, that Create failed with `error`:
  // OUTERR_FILE_OPEN_WRITE, OUTERR_FILE_FOLDER_REFUSES where the file
  // may be written but its folder takes no new file beside it,
  // OUTERR_STREAM_TEMPORARY where a stream's temporary could not be made,
  // or ERR_SCRIPT_PATH where it lies outside the folder a script writes below.
  void Report_Failure(const char* caller, const std::string& shown, int error) const;

  const std::string& Target() const { return target_; }
  const std::string& Temporary() const { return temporary_; }
  // True while a file is being written: a temporary, or a device.
  bool Writing() const { return direct_ || !temporary_.empty(); }
  // The file the bytes go into: the temporary, or the device itself.
  const std::string& Written() const { return direct_ ? target_ : temporary_; }

 private:
  void take(LX_Replacement& other) {
    asked_ = std::move(other.asked_);
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    other.temporary_.clear();
    refused_folder_ = std::move(other.refused_folder_);
    temporary_folder_ = std::move(other.temporary_folder_);
    fenced_ = other.fenced_;
    direct_ = other.direct_;
    other.direct_ = false;
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
    stream_ = std::move(other.stream_);
    seeks_ = other.seeks_;
    guard_ = std::move(other.guard_);
  }
  // Resolves `path` into target_ and says whether it is written into.
  int prepare(const std::string& path, bool through_links);
  int make_temporary();
  // The temporary of a file a descriptor or stream takes at the end.
  int make_stream_temporary();
  int open_file();  // the temporary, or the device itself
  // `fd`, counted when it leads into our standard output.
  int opened(int fd);
  // A set of one, put in place now; `every_backup` when a backup wish
  // without a path counts for it.
  bool place_now(const char* caller, const std::string& shown, bool every_backup);
  // The file, as a set holds it; the temporary is then the set's.
  LX_Held_File held(const char* caller, const std::string& shown, bool every_backup);
  std::string asked_;  // the path given to Create
  std::string target_;
  std::string temporary_;
  std::string refused_folder_;  // set when only the folder refused the temporary
  std::string temporary_folder_;  // set when a stream's temporary could be made nowhere: the last folder tried
  bool fenced_ = false;         // refused: it lies outside the folder a script writes below
  bool direct_ = false;         // a device or pipe, written into
  int descriptor_ = -1;         // a descriptor of ours the target is (written into, or given the file at the end)
  LX_Waiting_Stream stream_;    // a stream that cannot seek, given the temporary when its set is in place
  bool seeks_ = false;          // the writer seeks: a stream that cannot is written whole first
  LX_Unfinished_File guard_;
};

// Holds every file placed while it is the innermost open batch; batches
// nest.
class LX_Output_Batch {
 public:
  LX_Output_Batch();
  LX_Output_Batch(const LX_Output_Batch&) = delete;
  LX_Output_Batch& operator=(const LX_Output_Batch&) = delete;
  ~LX_Output_Batch();  // drops what was not put in place

  // Hands the files held to the enclosing batch, or puts them in place as
  // one set (LX_Publish_Set): every file, or, after a report, none. False
  // when the set stayed out; every temporary is gone either way.
  bool Publish();
  // Removes every file held; their targets stay as they were.
  void Drop();

  using Held = LX_Held_File;

 private:
  friend class LX_Replacement;
  friend std::string LX_Output_Content(const std::string& target);
  friend void LX_Note_Output_Made_As(const std::string& target, const std::string& made);
  // The file of the open batches held for `path`, the latest first.
  static Held* find(const std::string& path, LX_Output_Batch** owner);
  std::vector<Held> held_;
  LX_Output_Batch* outer_;
};

// While it lives, a file written for `path` (known by its folder's device
// and inode and its name there, through links as the replacement goes)
// keeps the existing file it replaces under the first free backup name
// beside it (LX_Free_Backup_Name: ".bak", ".bk1" ...), linked there in the
// step that puts the new file in place (when its set is put in place): a
// run that fails, or writes nothing at `path`, leaves the file under its
// own name and makes no backup. A file made new, and a device written
// into, have none. Made without a path, it asks the same for every file
// placed while it lives (Place; not Place_Now, whose writer keeps its own).
// A backup that cannot be made is reported, and the set then stays out.
class LX_Backup_When_Replaced {
 public:
  LX_Backup_When_Replaced();
  explicit LX_Backup_When_Replaced(const std::string& path);
  ~LX_Backup_When_Replaced();
  LX_Backup_When_Replaced(const LX_Backup_When_Replaced&) = delete;
  LX_Backup_When_Replaced& operator=(const LX_Backup_When_Replaced&) = delete;

  // Whether a file placed at `target` keeps the file it replaces; `every`
  // when a wish without a path counts.
  static bool Wanted(const std::string& target, bool every);

 private:
  bool every_ = false;
  bool known_ = false;  // the folder of `path` was found
  LX_File_Identity folder_;
  std::string name_;
};

// How many files the run has opened into its own standard output (named
// as /dev/stdout, or through a link to it): a run that compares the count
// at its end with the one at its start writes nothing after such a file.
long LX_Files_Into_Standard_Output();

// Where the new content of `target` is until it is put in place: its
// temporary file while a batch holds it, else `target` itself.
std::string LX_Output_Content(const std::string& target);

// The file just placed for `target` (held for its set, or in place) was
// made as `made` says (LX_Made_From of run_inputs.h): once in place, a
// later export that would make the same file there takes it as it stands
// (LX_Is_Run_Output_Made_As), with no copy and no backup.
void LX_Note_Output_Made_As(const std::string& target, const std::string& made);

// How many names of files held or looked up have been made whole (each asks
// the system for the current folder); read by the tests of a lookup's cost.
extern long lx_output_names_made_whole;
