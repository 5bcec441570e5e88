// The output file of a text (or binary) exporter: a large write buffer in
// front of the output stream, the chosen line endings, fast number
// formatting, and a sticky error state that the commit step checks, so an
// exporter cannot end with status 0 after a failed write, seek or close.
//
//   Export_IO_File out;
//   if (!out.Open(path, "LX_Export_OBJ_File()")) return 1;
//   Export_IO_OutputFileHeader(out, "#", "Wavefront OBJ", name);
//   out.Put("v "); out.Put_G(x); ...; out.Newline();
//   return out.Commit() ? 0 : 1;
//
// Every '\n' of the text handed to Put and Printf becomes the line ending of
// `line_ending_style` (0 CR, 1 LF, 2 CR LF, other codes drop it), read at
// the time of the write, just as Export_IO_fprintf does for a bare stream.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/export/output_file.h"
#include "toolkit/runtime/remote_io.h"
#include "translator/frontend/export_number_format.h"

class Export_IO_File {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 16;

  Export_IO_File();
  ~Export_IO_File();  // discards an output file that was not committed
  Export_IO_File(const Export_IO_File&) = delete;
  Export_IO_File& operator=(const Export_IO_File&) = delete;

  // Opens `path` for writing under a temporary name (LX_Output_File). False
  // after a report naming `caller`. Reports name the file `shown` when it
  // is given (the file asked for, which `path` stands in for). A writer
  // that `seeks` (Seek) gives a pipe the whole file once it is made.
  bool Open(const std::string& path, const char* caller, const std::string& shown = std::string(),
            bool seeks = false);
  // Writes to a stream the caller opened and closes (standard output, a
  // test's stream); `name` is used in reports. Finish ends such a file.
  void Attach(FILE* stream, const std::string& name, const char* caller);

  // Text; each '\n' becomes the chosen line ending. The common case (line
  // feeds kept, room in the buffer) is a copy, inline.
  void Put(std::string_view text) {
    if (line_ending_style == 1 && text.size() <= kBufferSize - used_) {
      if (error_) return;
      std::memcpy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
      return;
    }
    put_converted(text);
  }
  void Put(char c) {
    if (c == '\n') {
      Newline();
      return;
    }
    if (error_) return;
    *reserve(1) = c;
    ++used_;
  }
  void Newline() {
    if (line_ending_style == 1 && used_ < kBufferSize && !error_) {
      buffer_[used_++] = '\n';
      return;
    }
    newline_converted();
  }
  // printf-style text of any length, line feeds converted.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void VPrintf(const char* format, va_list ap);
  // Numbers exactly as printf's "%g", "%f" (six decimals) and "%lld",
  // formatted straight into the buffer (export_number_format.h).
  void Put_G(double value) {
    if (error_) return;
    used_ = static_cast<std::size_t>(Export_Format_G(reserve(kExportGRoom), value) - buffer_.get());
  }
  void Put_F(double value) {
    if (error_) return;
    used_ = static_cast<std::size_t>(Export_Format_F(reserve(kExportNumberRoom), value) - buffer_.get());
  }
  void Put_Int(long long value) {
    if (error_) return;
    used_ = static_cast<std::size_t>(Export_Format_Int(reserve(kExportIntRoom), value) - buffer_.get());
  }
  // Writing straight into the buffer, for writers that format a whole line
  // at once: Room(n) is where up to n bytes (n at most kBufferSize / 4)
  // may go, Advance(end) keeps what was written up to `end`. Nothing is
  // converted, so only for text without line feeds, or when
  // line_ending_style is 1. After a failure the bytes are dropped.
  char* Room(std::size_t n) { return reserve(n); }
  void Advance(const char* end) {
    if (!error_) used_ = static_cast<std::size_t>(end - buffer_.get());
  }
  // Bytes as they are (binary files): no line-ending conversion.
  void Put_Bytes(const void* data, std::size_t size);
  // Byte position of the next write; -1 once the file has failed.
  long long Tell() const;
  // Moves the write position (pending bytes are written first). False, and
  // the file failed, when the seek does not succeed.
  bool Seek(long long offset, int whence);

  // True once any write, flush or seek has failed; later writes are dropped.
  bool Failed() const { return error_ != 0; }

  // Writes what is pending, closes the stream and puts the file in place
  // (Finish for an attached stream). False after an OUTERR_ report when
  // anything failed; the target is then as it was before the export.
  bool Commit();
  // For an attached stream: writes what is pending and flushes the stream.
  // False after an OUTERR_FILE_WRITE report when anything failed.
  bool Finish();
  // Ends the file: puts it in place when `complete` (as Commit does);
  // else drops it, a failed write still reported naming the file and the
  // cause. True when the file is in place.
  bool Close(bool complete);
  // Drops the file without a report (nothing is put in place).
  void Discard();
  // Discards after a user interrupt, with the output file's notice.
  void Interrupted();

  // The name reports give the file, and the file written.
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }

 private:
  void flush_buffer();
  void fail(int error);
  // Room for n more bytes in the buffer (flushing first when needed).
  char* reserve(std::size_t n) {
    if (kBufferSize - used_ < n) flush_buffer();
    return buffer_.get() + used_;
  }
  void put_converted(std::string_view text);
  void newline_converted();
  bool report_failure();

  LX_Output_File output_;
  FILE* stream_ = nullptr;
  std::string name_;
  std::string path_;
  const char* caller_ = "Export_IO_File()";
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  long long flushed_ = 0;  // file position of buffer_[0]
  int error_ = 0;          // errno of the first failure, 0 while good
  bool owned_ = false;     // opened here (committed by rename) rather than attached
};

// Export_IO_fprintf for an Export_IO_File: the same text, through its buffer.
void Export_IO_fprintf(Export_IO_File& file, const char* format, ...) __attribute__((format(printf, 2, 3)));
