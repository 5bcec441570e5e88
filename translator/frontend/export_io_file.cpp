// The buffered export output file: one large buffer flushed with single
// REMOTE_FWRITE calls, every write, seek, flush and close checked, and the
// first failure kept for the commit. The common writes are inline in the
// header; here are the rest.
#include "translator/frontend/export_io_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"

// Gathers an exporter's output in a 64 KB buffer and passes it to a stream that is either opened
// here (Open) or lent by the caller (Attach). Text goes through put_converted for its line ends
// and on to Put_Bytes, which fills the buffer; flush_buffer empties it. A failed write or seek
// sets error_ through fail, and later writes then do nothing. A file must be ended by Commit,
// Finish or Close, because the destructor drops pending bytes instead of writing them.
Export_IO_File::Export_IO_File() : buffer_(new char[kBufferSize]) {}

Export_IO_File::~Export_IO_File() { Discard(); }

bool Export_IO_File::Open(const std::string& path, const char* caller, const std::string& shown, bool seeks) {
  Discard();
  // Only the pointer is kept, so the text must live until the last report; a string literal does.
  caller_ = caller ? caller : "Export_IO_File()";
  name_ = shown.empty() ? path : shown;
  path_ = path;
  error_ = 0;
  flushed_ = 0;
  // Set before the open: after a failed one, stream_ is null while owned_ is true, and Commit
  // returns false without a second report.
  owned_ = true;
  if (!output_.Open(path, caller_, name_, seeks)) return false;
  stream_ = output_.Stream();
  return true;
}

void Export_IO_File::Attach(FILE* stream, const std::string& name, const char* caller) {
  Discard();
  caller_ = caller ? caller : "Export_IO_File()";
  name_ = path_ = name;
  error_ = 0;
  owned_ = false;
  stream_ = stream;
  const long position = stream ? REMOTE_FTELL(stream) : -1;
  flushed_ = position > 0 ? position : 0;  // a pipe has no position; count from 0
}

void Export_IO_File::fail(int error) {
  // The first cause is kept. An errno of 0 becomes EIO, since an error_ of 0 means the file is
  // good.
  if (!error_) error_ = error ? error : EIO;
}

void Export_IO_File::flush_buffer() {
  const std::size_t n = used_;
  // Emptied even when the write fails, so that reserve still finds room and its callers cannot run
  // past the buffer.
  used_ = 0;
  if (n == 0 || error_) return;
  if (!stream_) {
    fail(EBADF);
    return;
  }
  errno = 0;
  const std::size_t written = REMOTE_FWRITE(buffer_.get(), 1, n, stream_);
  if (written != n) {
    fail(errno);
    return;
  }
  flushed_ += static_cast<long long>(n);
}

void Export_IO_File::Put_Bytes(const void* data, std::size_t size) {
  if (error_) return;
  const char* p = static_cast<const char*>(data);
  // Pending bytes are flushed first, or the large block would land ahead of them.
  if (size >= kBufferSize) {
    // Large blocks go straight to the stream.
    flush_buffer();
    if (error_) return;
    if (!stream_) {
      fail(EBADF);
      return;
    }
    errno = 0;
    if (REMOTE_FWRITE(p, 1, size, stream_) != size) {
      fail(errno);
      return;
    }
    flushed_ += static_cast<long long>(size);
    return;
  }
  while (size > 0) {
    if (used_ == kBufferSize) {
      flush_buffer();
      if (error_) return;
    }
    // With 65000 bytes used, a write of 1000 copies 536, flushes the full buffer and then copies
    // the other 464.
    const std::size_t chunk = std::min(size, kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, p, chunk);
    used_ += chunk;
    p += chunk;
    size -= chunk;
  }
}

void Export_IO_File::put_converted(std::string_view text) {
  const std::uint8_t style = line_ending_style;
  if (style == 1) {
    Put_Bytes(text.data(), text.size());
    return;
  }
  // In style 2 the text "a", line feed, "b" goes out as "a", CR LF, "b"; a style above 2 gives
  // "ab".
  while (!text.empty()) {
    const void* found = std::memchr(text.data(), '\n', text.size());
    const std::size_t line =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
    Put_Bytes(text.data(), line);
    if (!found) return;
    if (style == 0) Put_Bytes("\r", 1);
    else if (style == 2) Put_Bytes("\r\n", 2);
    text.remove_prefix(line + 1);
  }
}

void Export_IO_File::newline_converted() {
  switch (line_ending_style) {
    case 0: Put_Bytes("\r", 1); break;
    case 1: Put_Bytes("\n", 1); break;
    case 2: Put_Bytes("\r\n", 2); break;
    default: break;  // other codes drop line ends, as Export_IO_fprintf does
  }
}

void Export_IO_File::Printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  VPrintf(format, ap);
  va_end(ap);
}

void Export_IO_File::VPrintf(const char* format, va_list ap) {
  if (error_) return;
  // Most lines are short: format them on the stack, the rest into a string.
  char small[512];
  va_list measure;
  // Measuring uses up the copy, so ap is still unread when LX_VFormat needs it. 511 characters fit
  // the stack buffer; 512 do not, because of the closing zero.
  va_copy(measure, ap);
  const int n = std::vsnprintf(small, sizeof small, format, measure);
  va_end(measure);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof small)
    put_converted(std::string_view(small, static_cast<std::size_t>(n)));
  else if (n > 0)
    put_converted(LX_VFormat(format, ap));
}

long long Export_IO_File::Tell() const { return error_ ? -1 : flushed_ + static_cast<long long>(used_); }

bool Export_IO_File::Seek(long long offset, int whence) {
  // Pending bytes belong at the old position, so they must go out before the stream moves.
  flush_buffer();
  if (error_) return false;
  if (!stream_) {
    fail(EBADF);
    return false;
  }
  errno = 0;
  if (REMOTE_FSEEK(stream_, static_cast<long>(offset), whence) != 0) {
    fail(errno);
    return false;
  }
  errno = 0;
  const long position = REMOTE_FTELL(stream_);
  if (position < 0) {
    fail(errno);
    return false;
  }
  // Taken from the stream, since an offset relative to the current position or the end does not
  // give the new position by itself.
  flushed_ = position;
  return true;
}

bool Export_IO_File::report_failure() {
  Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", caller_, name_.c_str(), std::strerror(error_));
  return false;
}

bool Export_IO_File::Commit() {
  if (!owned_) return Finish();
  if (!stream_) return false;  // the open failed and was reported
  flush_buffer();
  if (error_) {
    report_failure();
    Discard();
    return false;
  }
  // Let go before output_.Commit, so that the destructor does not discard output_ afterwards and a
  // second Commit just returns false.
  stream_ = nullptr;
  owned_ = false;
  return output_.Commit();  // flush, close and rename, each checked and reported
}

bool Export_IO_File::Finish() {
  if (owned_) return Commit();
  if (!stream_) return false;
  flush_buffer();
  if (!error_) {
    errno = 0;
    if (REMOTE_FFLUSH(stream_) != 0 || REMOTE_FERROR(stream_) != 0) fail(errno);
  }
  stream_ = nullptr;
  if (error_) return report_failure();
  return true;
}

bool Export_IO_File::Close(bool complete) {
  // An incomplete file that has already failed goes on to Commit, which reports the cause and
  // cannot succeed.
  if (!complete && !Failed()) {
    Discard();
    return false;
  }
  return Commit() && complete;
}

void Export_IO_File::Discard() {
  used_ = 0;
  if (owned_) output_.Discard();
  owned_ = false;
  stream_ = nullptr;
}

void Export_IO_File::Interrupted() {
  used_ = 0;
  if (owned_) output_.Interrupted();
  owned_ = false;
  stream_ = nullptr;
}

void Export_IO_fprintf(Export_IO_File& file, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  file.VPrintf(format, ap);
  va_end(ap);
}
