// The bounded stream of the kit: an in-memory buffer with a position.
#include "dbdk/dk_stream.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_rules.h"

DK_Stream::DK_Stream(const void* data, std::size_t size)
    : bytes(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size) {}

namespace {

// A mapped file that is shortened while it is read (another program
// writing it anew) faults on every page past its new end: SIGBUS. While a
// mapping of ours is read, a fault inside it puts zero pages in place of
// the rest of the mapping and marks it cut; the reader reads zeros to its
// end, and its caller learns that the file changed under it. A fault
// anywhere else goes on as it would have.
constexpr int kGuardedMaps = 16;

struct Guarded_Range {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> cut{false};
};

Guarded_Range guarded_ranges[kGuardedMaps];
std::uintptr_t guarded_page_size = 0;
struct sigaction bus_error_before {};

extern "C" void on_bus_error(int signal_number, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (info->si_code > 0) {
    for (Guarded_Range& range : guarded_ranges) {
      const std::uintptr_t begin = range.begin.load(), end = range.end.load();
      if (begin == 0 || at < begin || at >= end) continue;
      const std::uintptr_t page = at & ~(guarded_page_size - 1);
      if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
               0) == MAP_FAILED)
        break;
      range.cut.store(true);
      return;  // the read is made again, of a zero page
    }
  }
  if ((bus_error_before.sa_flags & SA_SIGINFO) && bus_error_before.sa_sigaction) {
    bus_error_before.sa_sigaction(signal_number, info, context);
    return;
  }
  if (!(bus_error_before.sa_flags & SA_SIGINFO) && bus_error_before.sa_handler != SIG_DFL &&
      bus_error_before.sa_handler != SIG_IGN) {
    bus_error_before.sa_handler(signal_number);
    return;
  }
  // The default action: a fault recurs once this returns, a sent signal is
  // sent again.
  signal(signal_number, SIG_DFL);
  if (info->si_code <= 0) raise(signal_number);
}

bool install_bus_error_guard() {
  static const bool installed = [] {
    guarded_page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    return sigaction(SIGBUS, &action, &bus_error_before) == 0;
  }();
  return installed;
}

// What a file was when it was mapped: a later difference means it changed.
struct File_Stamp {
  long long size = 0;
  long long modified_s = 0, modified_ns = 0;
  bool operator==(const File_Stamp&) const = default;
};

File_Stamp stamp_of(const struct stat& st) {
  return {static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
          static_cast<long long>(st.st_mtim.tv_nsec)};
}

bool changed_since(int fd, const File_Stamp& then) {
  struct stat st {};
  return fstat(fd, &st) != 0 || !(stamp_of(st) == then);
}

// A mapping of a whole regular file, guarded as above; data() is null when
// the file can't be mapped (a pipe, an empty file, no guard left).
class Guarded_Map {
 public:
  explicit Guarded_Map(int fd) : fd_(fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || !install_bus_error_guard()) return;
    stamp_ = stamp_of(st);
    size_ = static_cast<std::size_t>(st.st_size);
    for (int i = 0; i < kGuardedMaps && slot_ < 0; ++i) {
      std::uintptr_t free = 0;
      if (guarded_ranges[i].begin.compare_exchange_strong(free, 1)) slot_ = i;  // taken, not yet valid
    }
    if (slot_ < 0) return;
    void* map = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      guarded_ranges[slot_].begin.store(0);
      slot_ = -1;
      return;
    }
    data_ = static_cast<const unsigned char*>(map);
    const auto begin = reinterpret_cast<std::uintptr_t>(map);
    Guarded_Range& range = guarded_ranges[slot_];
    range.cut.store(false);
    range.end.store((begin + size_ + guarded_page_size - 1) & ~(guarded_page_size - 1));
    range.begin.store(begin);
  }
  ~Guarded_Map() {
    if (!data_) return;
    // Let go of the range before the addresses can be another mapping's.
    guarded_ranges[slot_].end.store(0);
    guarded_ranges[slot_].begin.store(0);
    munmap(const_cast<unsigned char*>(data_), size_);
  }
  Guarded_Map(const Guarded_Map&) = delete;
  Guarded_Map& operator=(const Guarded_Map&) = delete;

  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // The file was shortened, or written, since it was mapped.
  bool changed() const { return data_ && (guarded_ranges[slot_].cut.load() || changed_since(fd_, stamp_)); }

 private:
  int fd_;
  int slot_ = -1;
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  File_Stamp stamp_;
};

// Whether the last file loaded or mapped changed while it was read, and
// why the last file read gave no usable data, when that is known.
bool last_read_changed = false;
std::string last_read_failure;
std::string last_cut_inside;

void note_changed() {
  last_read_changed = true;
  last_read_failure = "it changed while it was read";
}

enum class Mapped_Load { not_mapped, loaded, changed };

// A regular file copied straight from its mapping: the bytes are touched
// once (no zero fill before a read into them). Not mapped for what can't
// be, and the caller reads it the ordinary way.
Mapped_Load dk_load_mapped(const char* path, DK_Stream* stream) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Mapped_Load::not_mapped;
  Mapped_Load result = Mapped_Load::not_mapped;
  {
    Guarded_Map map(fd);
    if (map.data()) {
      madvise(const_cast<unsigned char*>(map.data()), map.size(), MADV_SEQUENTIAL);
      stream->bytes.assign(map.data(), map.data() + map.size());
      result = map.changed() ? Mapped_Load::changed : Mapped_Load::loaded;
    }
  }
  close(fd);
  return result;
}

}  // namespace

namespace {

// A text file may begin with a byte-order mark: its stream starts after
// it, so that every offset a reader takes counts from the text. (A binary
// file begins with its magic number.)
std::size_t dk_byte_order_mark(const unsigned char* data, std::size_t size) {
  return LX_Byte_Order_Mark_Length(std::span<const unsigned char>(data, size));
}

bool dk_loaded(DK_Stream* stream, bool ok) {
  const std::size_t mark = dk_byte_order_mark(stream->bytes.data(), stream->bytes.size());
  stream->bytes.erase(stream->bytes.begin(), stream->bytes.begin() + static_cast<std::ptrdiff_t>(mark));
  return ok;
}

}  // namespace

struct DK_StreamMap::Mapping {
  explicit Mapping(int descriptor) : fd(descriptor), map(descriptor) {}
  ~Mapping() { close(fd); }
  int fd;
  Guarded_Map map;
};

DK_StreamMap::DK_StreamMap(const char* path) {
  last_read_changed = false;
  last_read_failure.clear();
  last_cut_inside.clear();
  if (!path) return;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  mapping_ = std::make_unique<Mapping>(fd);
  if (!mapping_->map.data()) {
    mapping_.reset();
    return;
  }
  if (dk_byte_order_mark(mapping_->map.data(), mapping_->map.size())) {
    // Loaded instead (DK_streamLoad), without the mark: a view that began
    // after it could not hand its pages back.
    mapping_.reset();
    return;
  }
  madvise(const_cast<unsigned char*>(mapping_->map.data()), mapping_->map.size(), MADV_SEQUENTIAL);
  stream_.view = mapping_->map.data();
  stream_.viewSize = mapping_->map.size();
}

DK_StreamMap::~DK_StreamMap() = default;

bool DK_StreamMap::changed() const {
  const bool changed = mapping_ && mapping_->map.changed();
  if (changed) note_changed();
  return changed;
}

bool DK_streamChangedWhileRead() { return last_read_changed; }

const std::string& DK_streamReadFailure() { return last_read_failure; }

void DK_streamNoteReadFailure(const char* why) {
  last_read_failure = why ? why : "";
  last_cut_inside.clear();
}

void DK_streamNoteCut(const char* inside) {
  last_read_failure = kDK_CutShort;
  last_cut_inside = inside ? inside : "";
}

const std::string& DK_streamCutInside() { return last_cut_inside; }

namespace {
bool number_not_held = false;
}  // namespace

void DK_streamNoteNumberNotHeld(const char* word) {
  if (number_not_held) return;
  number_not_held = true;
  last_read_failure = LX_Number_Not_Held_Cause(0, word ? word : "");
}

void DK_streamNoteNumberNotHeldAt(std::size_t offset, double value) {
  if (number_not_held) return;
  number_not_held = true;
  last_read_failure = LX_Number_Not_Held_At_Byte_Cause(offset, value);
}

bool DK_streamTakeNumberNotHeld() {
  const bool noted = number_not_held;
  number_not_held = false;
  return noted;
}

namespace {

// Reads the whole of an open file of `size` bytes (one that can't be
// mapped); false, with the cause noted, when a read fails or the file holds
// more than its size says (a file of the kernel's, which may never end).
bool dk_read_whole(int fd, std::size_t size, DK_Stream* stream) {
  stream->bytes.resize(size + 1);
  std::size_t have = 0;
  while (have <= size) {
    const ssize_t got = read(fd, stream->bytes.data() + have, size + 1 - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      last_read_failure = std::strerror(errno);
      stream->bytes.clear();
      return false;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  if (have > size) {
    last_read_failure = "it holds more than its size says; it is not a regular file";
    stream->bytes.clear();
    return false;
  }
  stream->bytes.resize(have);
  return true;
}

}  // namespace

bool DK_streamLoad(const char* path, DK_Stream* stream) {
  if (!path || !stream) return false;
  last_read_changed = false;
  last_read_failure.clear();
  last_cut_inside.clear();
  // Element and database files that a scene names are read only when they
  // are regular files: a device would never end, a named pipe never open.
  struct stat st {};
  if (stat(path, &st) != 0) {
    last_read_failure = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    last_read_failure = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "it is not a regular file";
    return false;
  }
  stream->pos = 0;
  stream->hitEnd = stream->failed = false;
  switch (dk_load_mapped(path, stream)) {
    case Mapped_Load::loaded:
      return dk_loaded(stream, true);
    case Mapped_Load::changed:
      stream->bytes.clear();
      note_changed();
      return false;
    case Mapped_Load::not_mapped:
      break;
  }
  // What can't be mapped (an empty file, no mapping left) is read; a read
  // that fails is no end of the file.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    last_read_failure = std::strerror(errno);
    return false;
  }
  const bool read = dk_read_whole(fd, static_cast<std::size_t>(st.st_size), stream);
  close(fd);
  return dk_loaded(stream, read);
}

namespace {

// Why the last save failed (an errno value).
int save_error = 0;

// errno after a failed call, or EIO when the call set none.
int failure_cause() { return errno ? errno : EIO; }

}  // namespace

int DK_streamSaveError() { return save_error; }
void DK_streamClearSaveError() { save_error = 0; }
void DK_streamNoteSaveError(int error) { save_error = error ? error : EIO; }

bool DK_fileSave(const void* data, std::size_t size, const char* path) {
  if (!path) return false;
  LX_Replacement file;
  const int fd = file.Create(path, false);
  if (fd < 0) {
    save_error = failure_cause();
    return false;
  }
  const auto* at = static_cast<const unsigned char*>(data);
  int error = 0;
  for (std::size_t done = 0; done < size && !error;) {
    const ssize_t n = ::write(fd, at + done, size - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n == 0)
      error = EIO;
    else if (errno != EINTR)
      error = failure_cause();
  }
  errno = 0;
  if (::close(fd) != 0 && !error) error = failure_cause();
  if (!error && !file.Place_Now()) error = failure_cause();
  if (!error) return true;
  file.Discard();
  save_error = error;
  return false;
}

bool DK_streamSave(const DK_Stream& stream, const char* path) {
  return DK_fileSave(stream.bytes.data(), stream.bytes.size(), path);
}

namespace {

// What a file-backed stream keeps in memory before handing it on.
constexpr std::size_t kStreamWindow = std::size_t{1} << 20;

// Hands the written bytes on to the file when the position is at their
// end (nothing waits to be filled in behind it).
void dk_flush_window(DK_Stream* s) {
  if (!s->sink || s->pos != s->bytes.size() || s->bytes.size() < kStreamWindow) return;
  errno = 0;
  if (std::fwrite(s->bytes.data(), 1, s->bytes.size(), s->sink) != s->bytes.size()) {
    s->lost = true;
    save_error = failure_cause();
  }
  s->flushed += s->bytes.size();
  s->bytes.clear();
  s->pos = 0;
}

}  // namespace

DK_StreamFile::DK_StreamFile(const char* path) {
  if (!path) return;
  errno = 0;
  const int fd = file_.Create(path, false);
  if (fd >= 0) {
    stream_.sink = LX_Open_Descriptor_Stream(fd, "wb");
    if (!stream_.sink) {
      const int error = errno;
      file_.Discard();
      errno = error;
    }
  }
  if (stream_.sink)
    stream_.bytes.reserve(kStreamWindow + 4096);
  else
    save_error = failure_cause();
}

DK_StreamFile::DK_StreamFile(std::FILE* sink) : own_(false) {
  stream_.sink = sink;
  if (sink) stream_.bytes.reserve(kStreamWindow + 4096);
}

DK_StreamFile::~DK_StreamFile() { discard(); }

void DK_StreamFile::discard() {
  if (!stream_.sink) return;
  if (!own_) {
    stream_.sink = nullptr;  // the host's to close
    return;
  }
  std::fclose(stream_.sink);
  stream_.sink = nullptr;
  file_.Discard();
}

bool DK_StreamFile::commit() {
  DK_Stream& s = stream_;
  if (!s.sink) return false;
  errno = 0;
  // A window lost earlier has its cause recorded already.
  const bool written = !s.lost &&
                       std::fwrite(s.bytes.data(), 1, s.bytes.size(), s.sink) == s.bytes.size() &&
                       std::fflush(s.sink) == 0 && !std::ferror(s.sink);
  if (!written && !s.lost) save_error = failure_cause();
  if (!own_) {
    s.sink = nullptr;
    return written;
  }
  errno = 0;
  const bool closed = std::fclose(s.sink) == 0;
  if (written && !closed) save_error = failure_cause();
  s.sink = nullptr;
  const bool placed = written && closed && file_.Place_Now();
  if (written && closed && !placed) save_error = failure_cause();
  if (!placed) {
    file_.Discard();
    return false;
  }
  return true;
}

namespace {

// A mapped file's pages stay counted against the process while mapped:
// those the reader has left this far behind are handed back, so a large
// file and what is read from it are not held whole at once.
constexpr std::size_t kViewKeep = std::size_t{2} << 20;

inline void dk_release_behind(DK_Stream* s) {
  if (!s->view || s->pos < s->viewReleased + 2 * kViewKeep) return;
  const std::size_t upto = (s->pos - kViewKeep) / kViewKeep * kViewKeep;
  if (upto <= s->viewReleased) return;
  madvise(const_cast<unsigned char*>(s->view) + s->viewReleased, upto - s->viewReleased, MADV_DONTNEED);
  s->viewReleased = upto;
}

}  // namespace

std::size_t dk_left(const DK_Stream* s) {
  const std::size_t size = dk_size(s);
  if (s->failed || s->pos >= size) return 0;
  return size - s->pos;
}

bool dk_fits(const DK_Stream* s, long long count, std::size_t each) {
  if (count <= 0) return true;
  if (each == 0) each = 1;
  return static_cast<unsigned long long>(count) <= dk_left(s) / each;
}

std::size_t dk_read(DK_Stream* s, void* buffer, std::size_t n) {
  const std::size_t have = dk_left(s);
  const std::size_t got = n < have ? n : have;
  if (got) std::memcpy(buffer, dk_data(s) + s->pos, got);
  s->pos += got;
  if (got < n) s->hitEnd = true;
  dk_release_behind(s);
  return got;
}

const unsigned char* dk_take(DK_Stream* s, std::size_t n) {
  if (dk_ended(s) || dk_left(s) < n) return nullptr;
  const unsigned char* at = dk_data(s) + s->pos;
  s->pos += n;
  dk_release_behind(s);
  return at;
}

int dk_getc(DK_Stream* s) {
  if (dk_left(s) == 0) {
    s->hitEnd = true;
    return -1;
  }
  return dk_data(s)[s->pos++];
}

bool dk_readWord(DK_Stream* s, std::string* word) {
  word->clear();
  int c;
  while ((c = dk_getc(s)) != -1 && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
  }
  if (c == -1) return false;
  do word->push_back(static_cast<char>(c));
  while ((c = dk_getc(s)) != -1 && c != ' ' && c != '\t' && c != '\n' && c != '\r');
  return true;
}

void dk_ungetc(DK_Stream* s) {
  if (s->pos > 0) --s->pos;
}

std::size_t dk_skip(DK_Stream* s, std::size_t n) {
  const std::size_t have = dk_left(s);
  const std::size_t step = n < have ? n : have;
  s->pos += step;
  if (step < n) s->hitEnd = true;
  dk_release_behind(s);
  return step;
}

std::size_t dk_write(DK_Stream* s, const void* buffer, std::size_t n) {
  if (s->view) return 0;  // bytes it does not own
  const std::size_t at = s->flushed + s->pos;
  std::size_t room = at < s->writeLimit ? s->writeLimit - at : 0;
  const std::size_t put = n < room ? n : room;
  const auto* p = static_cast<const unsigned char*>(buffer);
  if (s->pos == s->bytes.size()) {
    s->bytes.insert(s->bytes.end(), p, p + put);  // the usual case: appending
  } else {
    if (s->pos + put > s->bytes.size()) s->bytes.resize(s->pos + put);
    if (put) std::memcpy(s->bytes.data() + s->pos, p, put);
  }
  s->pos += put;
  dk_flush_window(s);
  return put;
}

int dk_printf(DK_Stream* s, const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return n;
  if (static_cast<std::size_t>(n) < sizeof small) return static_cast<int>(dk_write(s, small, static_cast<std::size_t>(n)));
  std::string large(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(large.data(), large.size(), format, args);
  va_end(args);
  return static_cast<int>(dk_write(s, large.data(), static_cast<std::size_t>(n)));
}

std::size_t dk_tell(const DK_Stream* s) { return s->flushed + s->pos; }

void dk_seek(DK_Stream* s, std::size_t offset) {
  if (offset < s->flushed) {
    s->lost = true;  // handed on to the file already: the file can't be right
    return;
  }
  s->pos = offset - s->flushed;
  s->hitEnd = false;
}
