// The one stream every element reader and writer of the kit goes through.
// A stream holds its bytes in memory: readers know at any point how many
// bytes are left, so a count read from a file is checked against them
// before anything is allocated for it. Writers write into the same buffer
// (at the current position, so that a length placeholder can be filled in
// later) and the caller saves it to a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/runtime/replaced_files.h"

struct DK_Stream {
  std::vector<unsigned char> bytes;
  std::size_t pos = 0;
  // Writes beyond this many bytes fail, as a full disk would make them.
  std::size_t writeLimit = SIZE_MAX;
  // A read came up short: every tag, token and record loop ends.
  bool hitEnd = false;
  // A reader met data it cannot step over (an unknown field whose length
  // can't be known, a count the bytes left can't hold): it stopped, and
  // the file-level reader answers null rather than go on out of step.
  bool failed = false;
  // A stream writing a file as it goes (DK_StreamFile): the written bytes
  // before `flushed` are in the file already and `bytes` holds the rest,
  // `pos` counting from there. A seek back into the file sets `lost`.
  std::FILE* sink = nullptr;
  std::size_t flushed = 0;
  bool lost = false;
  // A stream reading bytes it does not own (DK_StreamMap: a file's
  // mapping): reads come from `view`, `bytes` stays empty, writes fail.
  const unsigned char* view = nullptr;
  std::size_t viewSize = 0;
  // The mapped pages below this have been handed back (the reader moved
  // on); a read there brings them in from the file again.
  std::size_t viewReleased = 0;

  DK_Stream() = default;
  DK_Stream(const void* data, std::size_t size);
  explicit DK_Stream(const std::string& text) : DK_Stream(text.data(), text.size()) {}
};

// Loads a whole file into a stream for reading; false when it can't be read.
bool DK_streamLoad(const char* path, DK_Stream* stream);
// Saves what was written as the file `path`, as every output file is
// written (LX_Replacement, toolkit/runtime/replaced_files.h: a temporary
// beside it that a signal removes, put in place at once, the old mode
// kept, a device written into). A database's files stay in the database:
// a link at `path` is replaced itself, never written through.
bool DK_streamSave(const DK_Stream& stream, const char* path);
// The same for `size` bytes at `data`.
bool DK_fileSave(const void* data, std::size_t size, const char* path);
// Why the last failed save or stream file failed (an errno value, so that
// a message can name the cause), 0 when none failed since it was cleared.
int DK_streamSaveError();
void DK_streamClearSaveError();
// Records why a file write outside the stream layer failed (a copy or a
// move of the database's file layer), for DK_streamSaveError.
void DK_streamNoteSaveError(int error);

// A file written through a stream as it is filled, so that a large file
// never sits whole in memory: bytes go to a temporary beside `path`
// (LX_Replacement, as DK_streamSave), put in place by commit(). Without a commit (a writer that gave up,
// a failed write, a seek back past what was handed on) the temporary is
// removed and `path` is left as it was.
// A host that puts its files in place itself hands in a stream it opened
// (and closes): commit() then hands on what is left and flushes it.
class DK_StreamFile {
 public:
  explicit DK_StreamFile(const char* path);
  explicit DK_StreamFile(std::FILE* sink);
  ~DK_StreamFile();
  DK_StreamFile(const DK_StreamFile&) = delete;
  DK_StreamFile& operator=(const DK_StreamFile&) = delete;
  // False when the temporary file could not be made.
  bool opened() const { return stream_.sink != nullptr; }
  DK_Stream* stream() { return &stream_; }
  bool commit();

 private:
  void discard();
  LX_Replacement file_;
  DK_Stream stream_;
  bool own_ = true;  // the file is made, closed and renamed here
};

// A regular file read in place through its mapping: nothing is copied,
// and pages come in as the reader reaches them. mapped() is false for what
// can't be mapped (a pipe, an empty file, a folder): load it with
// DK_streamLoad then. The stream reads from the mapping, so it must not
// outlive this object. A file shortened while it is read gives zeros past
// its new end instead of a bus error, and changed() says so.
class DK_StreamMap {
 public:
  explicit DK_StreamMap(const char* path);
  ~DK_StreamMap();
  DK_StreamMap(const DK_StreamMap&) = delete;
  DK_StreamMap& operator=(const DK_StreamMap&) = delete;
  bool mapped() const { return stream_.view != nullptr; }
  DK_Stream* stream() { return &stream_; }
  // True when the file was shortened or written since it was mapped: what
  // was read from it is not the file. Noted for DK_streamChangedWhileRead.
  bool changed() const;

 private:
  struct Mapping;
  std::unique_ptr<Mapping> mapping_;
  DK_Stream stream_;
};

// True when the last DK_streamLoad or DK_StreamMap failed because its file
// changed while it was read.
bool DK_streamChangedWhileRead();
// Why the last file loaded or mapped gave no data that can be used (the
// system's reason for a read that failed, "it changed while it was read",
// or what a reader noted); empty when nothing is known.
const std::string& DK_streamReadFailure();
// Notes why the file being read gives no usable data (a reader that found
// it cut short: kDK_CutShort).
void DK_streamNoteReadFailure(const char* why);
inline constexpr char kDK_CutShort[] = "it ends before the data it declares";
// Notes the file being read as cut short (kDK_CutShort) inside the part
// `inside` names ("its header"), for a message that says where.
void DK_streamNoteCut(const char* inside);
// That part, or empty when none was noted since the last load.
const std::string& DK_streamCutInside();
// Notes the first number (as written) of the file being read that the
// scene cannot hold (LX_Number_Held): the file gives no usable data.
void DK_streamNoteNumberNotHeld(const char* word);
// The same for a float or double of a binary file, at its byte `offset`.
void DK_streamNoteNumberNotHeldAt(std::size_t offset, double value);
// True, once, when such a number was noted since the last call.
bool DK_streamTakeNumberNotHeld();

// The stream's bytes, wherever they are held, and how many there are.
inline const unsigned char* dk_data(const DK_Stream* s) { return s->view ? s->view : s->bytes.data(); }
inline std::size_t dk_size(const DK_Stream* s) { return s->view ? s->viewSize : s->bytes.size(); }

// Bytes between the position and the end; 0 once the stream has failed.
std::size_t dk_left(const DK_Stream* s);
// True when count records of at least `each` bytes (1 when less) can still
// be in the stream; a count of 0 or below always fits.
bool dk_fits(const DK_Stream* s, long long count, std::size_t each);
// Reads up to n bytes; the number read. A short read sets hitEnd.
std::size_t dk_read(DK_Stream* s, void* buffer, std::size_t n);
// The next byte, or -1 at the end (which sets hitEnd).
int dk_getc(DK_Stream* s);
// The next blank-separated word, of any length (blanks: space, tab, CR,
// LF); false at the end of the stream.
bool dk_readWord(DK_Stream* s, std::string* word);
// Steps back over the byte dk_getc just gave.
void dk_ungetc(DK_Stream* s);
// The next n bytes where they lie, the position moved past them; null,
// with nothing read, when fewer are left or the stream has ended.
const unsigned char* dk_take(DK_Stream* s, std::size_t n);
// Moves on by up to n bytes; the number passed over.
std::size_t dk_skip(DK_Stream* s, std::size_t n);
// Writes n bytes at the position; the number written (short at the limit).
std::size_t dk_write(DK_Stream* s, const void* buffer, std::size_t n);
int dk_printf(DK_Stream* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::size_t dk_tell(const DK_Stream* s);
void dk_seek(DK_Stream* s, std::size_t offset);
// True when no further read can succeed.
inline bool dk_ended(const DK_Stream* s) { return s->hitEnd || s->failed; }
// Stops all further reading: the data can't be followed in step.
inline void dk_fail(DK_Stream* s) { s->failed = true; }
// The written bytes as text (tests and diagnostics).
inline std::string dk_text(const DK_Stream& s) {
  return std::string(reinterpret_cast<const char*>(dk_data(&s)), dk_size(&s));
}
