// The bounded stream of the kit: an in-memory buffer with a position.
#include "dbdk/dk_stream.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

DK_Stream::DK_Stream(const void* data, std::size_t size)
    : bytes(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size) {}

namespace {

// A regular file copied straight from its mapping: the bytes are touched
// once (no zero fill before a read into them). False when it can't be
// mapped, and the caller reads it the ordinary way.
bool dk_load_mapped(const char* path, DK_Stream* stream) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool done = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      madvise(map, size, MADV_SEQUENTIAL);
      const auto* p = static_cast<const unsigned char*>(map);
      stream->bytes.assign(p, p + size);
      munmap(map, size);
      done = true;
    }
  }
  close(fd);
  return done;
}

}  // namespace

DK_StreamMap::DK_StreamMap(const char* path) {
  if (!path) return;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      madvise(map, size, MADV_SEQUENTIAL);
      stream_.view = static_cast<const unsigned char*>(map);
      stream_.viewSize = size;
    }
  }
  close(fd);
}

DK_StreamMap::~DK_StreamMap() {
  if (stream_.view) munmap(const_cast<unsigned char*>(stream_.view), stream_.viewSize);
}

bool DK_streamLoad(const char* path, DK_Stream* stream) {
  if (!path || !stream) return false;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  stream->pos = 0;
  stream->hitEnd = stream->failed = false;
  if (dk_load_mapped(path, stream)) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One read of the whole file where its size is known; byte by byte
  // (a pipe, say) otherwise.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size >= 0 && in) {
    stream->bytes.resize(static_cast<std::size_t>(size));
    if (size > 0) in.read(reinterpret_cast<char*>(stream->bytes.data()), size);
    stream->bytes.resize(static_cast<std::size_t>(in.gcount() > 0 ? in.gcount() : 0));
  } else {
    in.clear();
    stream->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return !in.bad();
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

std::string DK_streamTemporaryName(const std::string& path) { return path + ".tmp" + std::to_string(getpid()); }

bool DK_streamSave(const DK_Stream& stream, const char* path) {
  if (!path) return false;
  const std::string temporary = DK_streamTemporaryName(path);
  errno = 0;
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) {
    save_error = failure_cause();
    return false;
  }
  errno = 0;
  const std::size_t size = stream.bytes.size();
  bool written = (size == 0 || std::fwrite(stream.bytes.data(), 1, size, out) == size) && std::fflush(out) == 0;
  int error = written ? 0 : failure_cause();
  errno = 0;
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = failure_cause();
  }
  std::error_code ec;
  if (written) std::filesystem::rename(temporary, path, ec);
  if (written && !ec) return true;
  std::remove(temporary.c_str());
  save_error = ec ? ec.value() : error;
  return false;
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
  path_ = path;
  temporary_ = DK_streamTemporaryName(path_);
  errno = 0;
  stream_.sink = std::fopen(temporary_.c_str(), "wb");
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
  std::remove(temporary_.c_str());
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
  std::error_code ec;
  if (written && closed) std::filesystem::rename(temporary_, path_, ec);
  if (ec) save_error = ec.value();
  if (!written || !closed || ec) {
    std::remove(temporary_.c_str());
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
