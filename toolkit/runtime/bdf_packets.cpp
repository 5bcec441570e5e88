// The binary scene file's bounded reader and checked writer, packet headers,
// skipping, and the typed reads and writes of plain payloads.
#include "toolkit/runtime/bdf_packets.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/number_rule.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"

namespace {

// Stands in for a path in reports about a reader opened on memory, which has no file name of its
// own.
constexpr const char* kMemoryName = "(memory)";
// The writer hands its output on in pieces of this size.
constexpr std::size_t kWriteBlock = std::size_t{1} << 16;

// Reverses the bytes of each value separately, so the order of the values stays the same: with
// width 2, the bytes 01 02 03 04 become 02 01 04 03.
void swap_in_place(unsigned char* bytes, std::size_t count, std::size_t width) {
  for (std::size_t i = 0; i < count; ++i, bytes += width) std::reverse(bytes, bytes + width);
}

const char* name_or(const char* path, const std::string& fallback) { return path ? path : fallback.c_str(); }

// Reads count values of width bytes into out, swapped as the file needs.
int read_values(LX_BDF_Reader* file, std::int32_t count, std::size_t width, void* out) {
  if (count < 0) return file->Fail();
  // Returns before Take and memcpy, so out may be null when nothing is to be read. A negative
  // count has already failed the reader above.
  if (count == 0) return 0;
  std::uint64_t bytes = 0;
  if (!LX_Checked_Bytes(static_cast<std::uint64_t>(count), width, std::numeric_limits<std::size_t>::max(), &bytes))
    return file->Fail();
  const unsigned char* data = file->Take(static_cast<std::size_t>(bytes));
  if (!data) return 1;
  // The values are copied out first and swapped in the caller's array, because the bytes Take
  // hands back are read-only and need not be aligned for the value type.
  std::memcpy(out, data, static_cast<std::size_t>(bytes));
  if (file->Swapping()) swap_in_place(static_cast<unsigned char*>(out), static_cast<std::size_t>(count), width);
  return 0;
}

// For trace lines only: the offset is narrowed to unsigned to suit %x. The typed reads call it
// after reading, so the number printed is the position just past the values.
unsigned trace_offset(const LX_BDF_Reader* file) { return static_cast<unsigned>(file->Offset()); }

// The count floats or doubles just read, which end at the reader's
// offset: one the scene cannot hold refuses the file, naming its byte.
template <class Real>
void check_held(const LX_BDF_Reader* file, const Real* values, std::size_t count) {
  // Counts back from the reader's offset, so it must run before anything else is read. With three
  // floats ending at offset 112, the second (i = 1) is reported at 112 - 2 * 4 = 104.
  for (std::size_t i = 0; i < count; ++i)
    if (!LX_Number_Held(values[i])) [[unlikely]]
      LX_BDF_Refuse_Number(file, file->Offset() - (count - i) * sizeof(Real), values[i]);
}

}  // namespace

// --- reader -----------------------------------------------------------------

LX_BDF_Reader::LX_BDF_Reader() : byte_order(Lv_Machine_EndianMode) {}

LX_BDF_Reader::~LX_BDF_Reader() { Close(); }

// Closes whatever was open before trying the new path, so after a failure the reader is closed and
// the earlier source is gone. Closing also resets byte_order and the version fields; values set
// for a file must therefore be set after opening it.
bool LX_BDF_Reader::Open_File(const char* path) {
  Close();
  if (!path || !file_.Open(path)) return false;
  in_memory_ = false;
  open_ = true;
  size_ = file_.Size();
  // Outside a data packet the limit is the end of the file; Start_Packet narrows it for each data
  // packet.
  limit_ = size_;
  path_ = path;
  return true;
}

void LX_BDF_Reader::Open_Memory(const void* data, std::size_t size) {
  Close();
  memory_ = LX_Byte_Cursor(data, size);
  in_memory_ = true;
  open_ = true;
  size_ = size;
  limit_ = size_;
  path_ = kMemoryName;
}

// Returns the reader to its starting state, including the sticky failure flag, the open block
// stack and the byte order, which goes back to the machine's own so that nothing is swapped until
// a caller says otherwise. Both open methods rely on this to carry nothing over from an earlier
// file.
void LX_BDF_Reader::Close() {
  file_.Close();
  memory_ = LX_Byte_Cursor();
  open_ = false;
  failed_ = false;
  size_ = offset_ = limit_ = 0;
  packet_bytes = 0;
  packet_opcode_ = 0;
  last_block_opcode = 0;
  byte_order = Lv_Machine_EndianMode;
  version_major = 1;
  version_minor = 22;
  open_blocks_.clear();
}

bool LX_BDF_Reader::Swapping() const { return byte_order != Lv_Machine_EndianMode; }

// Failure is sticky: Peek, Take and Skip refuse to work until Close clears the flag. It returns 1
// so that callers can fail and report it in a single return statement.
int LX_BDF_Reader::Fail() {
  failed_ = true;
  return 1;
}

// Tells a real I/O error apart from a file that merely ended too soon. Memory input is left out
// because file_ plays no part in it.
void LX_BDF_Reader::Check_Read_Error() const {
  if (!in_memory_ && file_.Error()) LX_Read_Failed("binary scene", path_.c_str(), file_.Error_Number());
}

// Looks ahead without moving the offset or counting towards packet_bytes. The packet limit is not
// applied here, and the span may be shorter than n near the end of the input, so callers must
// check its size.
std::span<const unsigned char> LX_BDF_Reader::Peek(std::size_t n) {
  if (!open_ || failed_) return {};
  if (in_memory_) {
    const std::size_t have = std::min(n, memory_.Remaining());
    return {memory_.Here(), have};
  }
  return file_.Peek(n);
}

// All payload and header bytes pass through here or through Skip, which keep offset_, packet_bytes
// and the packet limit in step. The request is granted whole or not at all; a refusal fails the
// reader. The callers copy or decode the returned bytes before they read on.
const unsigned char* LX_BDF_Reader::Take(std::size_t n) {
  if (!open_ || failed_) return nullptr;
  // Written as a subtraction so that a huge n cannot overflow a sum. It relies on offset_ never
  // passing limit_, which holds because the offset advances only after this test or the one in
  // Skip.
  if (n > limit_ - offset_) {
    // A limit below the file size means a data packet is too short for the request. When the
    // packet ends exactly at the end of the file the two limits are equal, and the same overrun is
    // reported as a premature end of file.
    if (limit_ < size_)
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PASTEND", "LX_BDF_Reader()", static_cast<long long>(n),
                      static_cast<int>(packet_opcode_), static_cast<long long>(limit_ - offset_), path_.c_str());
    else
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PREEOF", "LX_BDF_Reader()", path_.c_str());
    Fail();
    return nullptr;
  }
  const unsigned char* data = nullptr;
  if (in_memory_) {
    data = memory_.Here();
    memory_.Skip(n);
  } else {
    LX_Byte_Cursor piece;
    if (!file_.Read(n, &piece)) {
      Check_Read_Error();
      // The file is shorter than when it was opened.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PREEOF", "LX_BDF_Reader()", path_.c_str());
      Fail();
      return nullptr;
    }
    data = piece.Here();
  }
  offset_ += n;
  // The count is 32 bits wide like a packet's length, so a larger request is clamped before it is
  // added.
  packet_bytes += static_cast<std::int32_t>(std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max()));
  return data;
}

bool LX_BDF_Reader::Skip(std::uint64_t n) {
  if (!open_ || failed_) return false;
  if (n > limit_ - offset_) {
    // This Take is bound to fail for the same reason; it is called for its error report and to set
    // the failure flag, and no bytes are consumed.
    Take(static_cast<std::size_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::size_t>::max())));
    return false;
  }
  std::uint64_t left = n;
  while (left > 0) {
    // Large skips go block by block, so a long unwanted packet does not need to be held in memory
    // at once.
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, LX_File_Reader::kBlockSize));
    if (in_memory_) {
      memory_.Skip(piece);
    } else {
      LX_Byte_Cursor got;
      if (!file_.Read_Some(piece, &got)) {
        Check_Read_Error();
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PREEOF", "LX_BDF_Reader()", path_.c_str());
        Fail();
        return false;
      }
      // Read_Some may return fewer bytes than asked for, so the file branch advances by what it
      // got and loops for the rest instead of assuming a full piece.
      left -= got.Size();
      offset_ += got.Size();
      packet_bytes += static_cast<std::int32_t>(got.Size());
      continue;
    }
    left -= piece;
    offset_ += piece;
    packet_bytes += static_cast<std::int32_t>(piece);
  }
  return true;
}

// Called once the six header bytes have been read, so offset_ stands at the first payload byte and
// offset_ - 6 in the reports is where the header began. It sets the limit Take and Skip obey and
// maintains the stack of open blocks.
int LX_BDF_Reader::Start_Packet(const char* path, std::uint16_t opcode, std::int32_t length) {
  packet_opcode_ = opcode;
  // Refuses lengths below the block marker and lengths that run past the end of the file. The max
  // keeps a negative length from turning into a huge number when it is cast to unsigned.
  if (length < LX_BDF_BLOCK_LENGTH || static_cast<std::uint64_t>(std::max(length, 0)) > size_ - offset_) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADLEN", "LX_Read_BDF_PacketHeader()", static_cast<int>(opcode),
                    static_cast<long long>(offset_ - 6), name_or(path, path_), static_cast<long>(length),
                    static_cast<long long>(size_ - offset_));
    return Fail();
  }
  if (length == LX_BDF_BLOCK_LENGTH) {
    // A block header carries no byte length, so only the end of the file bounds what follows until
    // the next data packet.
    limit_ = size_;
    // A block ends with its own opcode plus one, matching LX_FileWrite_BlockEnd: with 40
    // innermost, 41 closes it and any other block opcode opens a new level. An opcode one above
    // the innermost is therefore read as an end, never as a nested block. The cast makes 65535
    // pair with 0, as it does when writing.
    if (!open_blocks_.empty() && opcode == static_cast<std::uint16_t>(open_blocks_.back() + 1)) {
      open_blocks_.pop_back();
    } else {
      // Only opening a level is limited; a block at the greatest depth can still be closed, since
      // the end was handled above.
      if (static_cast<int>(open_blocks_.size()) >= LX_BDF_MAX_DEPTH) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_DEPTH", "LX_Read_BDF_PacketHeader()", name_or(path, path_),
                        LX_BDF_MAX_DEPTH, static_cast<long long>(offset_ - 6));
        return Fail();
      }
      open_blocks_.push_back(opcode);
    }
  } else {
    // For a header at byte 100 with length 20, the offset is now 106 and reads may go up to byte
    // 126.
    limit_ = offset_ + static_cast<std::uint64_t>(length);
  }
  return 0;
}

// --- writer -----------------------------------------------------------------

LX_BDF_Writer::LX_BDF_Writer(FILE* stream, std::int16_t byte_order)
    : stream_(stream), byte_order_(byte_order < 0 ? Lv_Machine_EndianMode : byte_order) {
  // A writer without a destination starts out failed, so every later Put returns 1 before the null
  // stream is touched.
  if (!stream_) failed_ = true;
  buffer_.reserve(kWriteBlock);
}

LX_BDF_Writer::LX_BDF_Writer(std::vector<unsigned char>* memory, std::int16_t byte_order)
    : memory_(memory), byte_order_(byte_order < 0 ? Lv_Machine_EndianMode : byte_order) {
  if (!memory_) failed_ = true;
}

// Hands on what is still buffered, but the result is lost here. A caller that needs to know
// whether the last bytes were written must call Flush itself first. The stream is not closed.
LX_BDF_Writer::~LX_BDF_Writer() { Flush(); }

bool LX_BDF_Writer::Swapping() const { return byte_order_ != Lv_Machine_EndianMode; }

int LX_BDF_Writer::Fail() {
  failed_ = true;
  // Drops the pending bytes: after a failure nothing more is sent, and Flush returns false from
  // then on.
  buffer_.clear();
  return 1;
}

int LX_BDF_Writer::stream_failed() {
  // errno is cleared before each write, so a nonzero value belongs to that write. Some failures
  // leave it at zero, and EIO then keeps the recorded error from looking like success.
  write_error_ = errno ? errno : EIO;
  return Fail();
}

// Passes the buffer to the stream; it does not flush the stream's own buffering. Memory output is
// appended directly by Put, so there is nothing to do for it.
bool LX_BDF_Writer::Flush() {
  if (failed_) return false;
  if (stream_ && !buffer_.empty()) {
    errno = 0;
    const std::size_t put = REMOTE_FWRITE(buffer_.data(), 1, buffer_.size(), stream_);
    // stream_failed returns 1, so this yields false.
    if (put != buffer_.size() || REMOTE_FERROR(stream_)) return stream_failed() == 0;
    buffer_.clear();
  }
  return true;
}

int LX_BDF_Writer::Put(const void* bytes, std::size_t n) {
  if (failed_) return 1;
  // Comes before the pointer is used, so an empty payload may have a null address, as a null
  // string in LX_FileWritePacket_String does.
  if (n == 0) return 0;
  const auto* p = static_cast<const unsigned char*>(bytes);
  // Counts bytes accepted, not bytes that have reached the stream: they may still sit in the
  // buffer, or the write below may fail.
  written_ += n;
  if (memory_) {
    memory_->insert(memory_->end(), p, p + n);
    return 0;
  }
  // The buffer is emptied before a piece that would overfill it. This also keeps the order right
  // for the direct write below: whenever n is at least a whole block and anything is pending, the
  // sum exceeds the block and the older bytes go out first.
  if (buffer_.size() + n > kWriteBlock && !Flush()) return 1;
  if (n >= kWriteBlock) {
    errno = 0;
    if (REMOTE_FWRITE(p, 1, n, stream_) != n || REMOTE_FERROR(stream_)) return stream_failed();
    return 0;
  }
  buffer_.insert(buffer_.end(), p, p + n);
  return 0;
}

int LX_BDF_Writer::Put_Values(const void* values, std::size_t count, std::size_t width) {
  if (failed_) return 1;
  if (!Swapping() || width == 1) return Put(values, count * width);
  // Swapped through a small stack block, so that a large array costs no
  // allocation and the caller's values stay as they are.
  unsigned char block[4096];
  // The block holds whole values only: 2048 shorts, 1024 floats or 512 doubles.
  const std::size_t per_block = sizeof block / width;
  const auto* p = static_cast<const unsigned char*>(values);
  while (count > 0) {
    const std::size_t n = std::min(count, per_block);
    std::memcpy(block, p, n * width);
    swap_in_place(block, n, width);
    if (Put(block, n * width)) return 1;
    p += n * width;
    count -= n;
  }
  return 0;
}

// --- headers and skipping -----------------------------------------------------

int LX_Read_BDF_PacketHeader(LX_BDF_Reader* file, const char* path, std::uint16_t* opcode, std::int32_t* length) {
  if (file->Failed()) return 1;
  if (file->trace) more_printf("\t=============================================================\n");
  // A header is never part of the packet before it.
  file->Leave_Packet();
  // With the packet limit lifted, nothing remaining means the end of the file. Reaching it is an
  // error here because a caller asking for a header expects one; the block stack is not consulted.
  if (file->Remaining() == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PREEOF", "LX_Read_BDF_PacketHeader()", path ? path : "");
    return file->Fail();
  }
  // The opcode is read through the signed short reader and cast back to unsigned below, so opcodes
  // above 32767 keep their value.
  std::int16_t op = 0;
  std::int32_t len = 0;
  if (LX_FileRead_Short(file, 1, &op) || LX_FileRead_Long(file, 1, &len)) return 1;
  *opcode = static_cast<std::uint16_t>(op);
  *length = len;
  if (file->Start_Packet(path, *opcode, len)) return 1;
  // Set by block ends as well as block beginnings. It gives LX_Read_BDF_SkipPacket the
  // surroundings to name when it reports an unknown data packet.
  if (len == LX_BDF_BLOCK_LENGTH) file->last_block_opcode = *opcode;
  // Reading the header itself added six bytes to the count. Starting again from zero leaves
  // payload bytes only, which is what LX_BDF_Check_Packet_Count compares with the length.
  file->packet_bytes = 0;
  if (file->trace) {
    if (len == LX_BDF_BLOCK_LENGTH)
      more_printf("Offset %x: Packet BLOCK header : opcode = %d\n", trace_offset(file), static_cast<int>(*opcode));
    else
      more_printf("\tOffset %x: Packet DATA header : opcode = %d, length = %ld\n", trace_offset(file),
                  static_cast<int>(*opcode), static_cast<long>(len));
  }
  return 0;
}

// Expects the header of the packet or block to have been read just before. With warn set, the
// opcode is reported as unknown first, except for the silent one; skipping itself goes ahead
// either way.
int LX_Read_BDF_SkipPacket(LX_BDF_Reader* file, const char* path, std::uint16_t opcode, std::int32_t length,
                           int warn) {
  if (file->Failed()) return 1;
  if (warn && opcode != LX_BDF_SILENT_OPCODE) {
    if (length == LX_BDF_BLOCK_LENGTH)
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADBLKOPCODE", "LX_Read_BDF_SkipPacket()", static_cast<int>(opcode),
                      path ? path : "");
    else
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADOPCODE", "LX_Read_BDF_SkipPacket()", static_cast<int>(opcode),
                      static_cast<long>(length), path ? path : "", static_cast<int>(file->last_block_opcode));
  }
  // Skips what is left, not the full length, so a caller may already have read part of the
  // payload.
  if (length != LX_BDF_BLOCK_LENGTH) return file->Skip(file->Packet_Remaining()) ? 0 : 1;
  // The block's own header is open: read on, one header at a time, until
  // the nesting is back where it was before it. No recursion, so the depth
  // of a file never reaches the stack.
  const int outside = file->Depth() - 1;
  while (file->Depth() > outside) {
    std::uint16_t op = 0;
    std::int32_t len = 0;
    if (LX_Read_BDF_PacketHeader(file, path, &op, &len)) return 1;
    if (len != LX_BDF_BLOCK_LENGTH && !file->Skip(static_cast<std::uint64_t>(len))) return 1;
  }
  return 0;
}

// Consumes the header even when the opcode is the wrong one, and then fails the reader. The length
// is not passed on, but the reader keeps it as its packet limit.
int LX_Check_For_Opcode(LX_BDF_Reader* file, const char* path, std::uint16_t expected) {
  std::uint16_t opcode = 0;
  std::int32_t length = 0;
  if (LX_Read_BDF_PacketHeader(file, path, &opcode, &length)) return 1;
  if (opcode != expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADOP", "LX_Check_For_Opcode()", path ? path : "",
                    static_cast<int>(opcode), static_cast<int>(expected));
    return file->Fail();
  }
  return 0;
}

// To be called after a block reader has handled a packet and before the next header resets the
// count. Take already prevents reading too much, so what this catches is mainly a payload longer
// than its reader consumed. Block headers have no length to compare.
int LX_BDF_Check_Packet_Count(LX_BDF_Reader* file, const char* caller, std::uint16_t opcode, std::int32_t length) {
  if (length == LX_BDF_BLOCK_LENGTH || length == file->packet_bytes) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADCNT", caller, static_cast<long>(file->packet_bytes),
                  static_cast<int>(opcode), static_cast<long>(length));
  return file->Fail();
}

// --- typed reads ---------------------------------------------------------------

int LX_FileRead_Short(LX_BDF_Reader* file, std::int32_t count, std::int16_t* out) {
  if (read_values(file, count, 2, out)) return 1;
  // Only the first value of an array is traced; the count test keeps an empty read from looking at
  // out[0].
  if (file->trace && count > 0) more_printf("\tOffset %x, Short: %d\n", trace_offset(file), out[0]);
  return 0;
}

int LX_FileRead_Long(LX_BDF_Reader* file, std::int32_t count, std::int32_t* out) {
  if (read_values(file, count, 4, out)) return 1;
  if (file->trace && count > 0) more_printf("\tOffset %x, Long: %ld\n", trace_offset(file), static_cast<long>(out[0]));
  return 0;
}

void LX_BDF_Refuse_Number(const LX_BDF_Reader* file, std::uint64_t offset, double value) {
  LX_Refuse_Number_At_Byte("binary scene", file->Path(), offset, value);
}

int LX_FileRead_Float(LX_BDF_Reader* file, std::int32_t count, float* out) {
  if (read_values(file, count, 4, out)) return 1;
  check_held(file, out, static_cast<std::size_t>(count));
  if (file->trace && count > 0) more_printf("\tOffset %x, Float: %g\n", trace_offset(file), out[0]);
  return 0;
}

int LX_FileRead_Double(LX_BDF_Reader* file, std::int32_t count, double* out) {
  if (read_values(file, count, 8, out)) return 1;
  check_held(file, out, static_cast<std::size_t>(count));
  if (file->trace && count > 0) more_printf("\tOffset %x, Double: %g\n", trace_offset(file), out[0]);
  return 0;
}

// Records of four doubles or floats are read as arrays of their values.
int LX_FileRead_Quaternion(LX_BDF_Reader* file, std::int32_t count, LdQuaternion* out) {
  static_assert(sizeof(LdQuaternion) == 4 * sizeof(double));
  // The count is multiplied by four below, so it is bounded first to keep the product within 32
  // bits.
  if (count < 0 || count > std::numeric_limits<std::int32_t>::max() / 4) return file->Fail();
  if (read_values(file, 4 * count, 8, out)) return 1;
  check_held(file, reinterpret_cast<const double*>(out), 4 * static_cast<std::size_t>(count));
  if (file->trace && count > 0) more_printf("\tOffset %x, Double: %g\n", trace_offset(file), out[0].x);
  return 0;
}

int LX_FileRead_Color(LX_BDF_Reader* file, std::int32_t count, LX_RGBA* out) {
  static_assert(sizeof(LX_RGBA) == 4 * sizeof(float));
  if (count < 0 || count > std::numeric_limits<std::int32_t>::max() / 4) return file->Fail();
  if (read_values(file, 4 * count, 4, out)) return 1;
  check_held(file, reinterpret_cast<const float*>(out), 4 * static_cast<std::size_t>(count));
  if (file->trace && count > 0) more_printf("\tOffset %x, Float: %g\n", trace_offset(file), out[0].r);
  return 0;
}

namespace {

// The character count of a string payload, checked against the packet.
int read_string_count(LX_BDF_Reader* file, std::size_t* count) {
  // Stored as a signed short but meant as 0..65535: a length of 40000 reads as -25536 and the
  // unsigned cast restores it.
  std::int16_t raw = 0;
  if (LX_FileRead_Short(file, 1, &raw)) return 1;
  *count = static_cast<std::uint16_t>(raw);
  // Checked before either string reader takes or stores anything, so the report can give both the
  // claimed count and the bytes the packet really has.
  if (*count > file->Packet_Remaining()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADCOUNT", "LX_FileRead_String()",
                    static_cast<int>(file->Packet_Opcode()), static_cast<long long>(*count), "characters",
                    static_cast<long long>(file->Packet_Remaining()));
    return file->Fail();
  }
  return 0;
}

}  // namespace

int LX_FileRead_String(LX_BDF_Reader* file, char* buffer, std::size_t capacity) {
  std::size_t count = 0;
  if (read_string_count(file, &count)) return 1;
  // One byte is kept for the terminator, so a capacity of 32 accepts at most 31 characters. A
  // longer string fails the reader instead of being cut short, and the buffer is left untouched.
  if (count + 1 > capacity) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_LONGSTR", "LX_FileRead_String()", static_cast<long long>(count),
                    static_cast<int>(file->Packet_Opcode()), static_cast<long long>(capacity ? capacity - 1 : 0));
    return file->Fail();
  }
  const unsigned char* data = file->Take(count);
  if (!data && count) return 1;
  if (count) std::memcpy(buffer, data, count);
  buffer[count] = '\0';
  if (file->trace) more_printf("\tOffset %x, String: '%s'\n", trace_offset(file), buffer);
  return 0;
}

int LX_FileRead_String(LX_BDF_Reader* file, std::string* out) {
  std::size_t count = 0;
  if (read_string_count(file, &count)) return 1;
  const unsigned char* data = file->Take(count);
  if (!data && count) return 1;
  out->assign(reinterpret_cast<const char*>(data), count);
  if (file->trace) more_printf("\tOffset %x, String: '%s'\n", trace_offset(file), out->c_str());
  return 0;
}

int LX_FileRead_Raw(LX_BDF_Reader* file, std::vector<unsigned char>* out) {
  std::int32_t raw = 0;
  if (LX_FileRead_Long(file, 1, &raw)) return 1;
  const std::uint32_t count = static_cast<std::uint32_t>(raw);
  // The sign is tested separately because a negative count, seen as unsigned, would only be a
  // large number. Checking against the packet first also means the output vector never grows to a
  // size the file merely claims.
  if (raw < 0 || count > file->Packet_Remaining()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADCOUNT", "LX_FileRead_Raw()", static_cast<int>(file->Packet_Opcode()),
                    static_cast<long long>(raw), "bytes", static_cast<long long>(file->Packet_Remaining()));
    return file->Fail();
  }
  const unsigned char* data = file->Take(count);
  if (!data && count) return 1;
  out->assign(data, data + count);
  if (file->trace) more_printf("\tOffset %x, Raw data packet\n", trace_offset(file));
  return 0;
}

namespace {

// count values stored as floats, or as doubles for any other precision code.
int read_coordinates(LX_BDF_Reader* file, std::int16_t precision, std::int32_t count, float* out) {
  if (precision == LX_BDF_PRECISION_FLOAT) return LX_FileRead_Float(file, count, out);
  // Needed because the loop below would treat a negative count as finished and report success. The
  // float path gets the same check in read_values.
  if (count < 0) return file->Fail();
  // Doubles in pieces, so that no temporary array grows with the count.
  double block[256];
  while (count > 0) {
    // A count of 600 is read as 256, 256 and 88. Each piece is checked by LX_FileRead_Double
    // before it is narrowed to float, so a refused number is named with its own byte offset.
    const std::int32_t n = std::min<std::int32_t>(count, 256);
    if (LX_FileRead_Double(file, n, block)) return 1;
    for (std::int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(block[i]);
    out += n;
    count -= n;
  }
  return 0;
}

}  // namespace

// The precision code comes once, ahead of all the coordinates. out must have room for 3 * count
// floats, stored x, y, z for each vertex whatever the precision in the file.
int LX_FileRead_Vertex(LX_BDF_Reader* file, std::int32_t count, float* out) {
  std::int16_t precision = 0;
  if (LX_FileRead_Short(file, 1, &precision)) return 1;
  if (count < 0 || count > std::numeric_limits<std::int32_t>::max() / 3) return file->Fail();
  return read_coordinates(file, precision, 3 * count, out);
}

int LX_FileRead_Matrix(LX_BDF_Reader* file, LdMatrix* out) {
  std::int16_t precision = 0;
  if (LX_FileRead_Short(file, 1, &precision)) return 1;
  // Read into a local array first, so the caller's matrix is unchanged if the read fails.
  float values[16];
  if (read_coordinates(file, precision, 16, values)) return 1;
  std::memcpy(out->m, values, sizeof values);
  return 0;
}

// Both corners are read before *box is touched, each with its own precision code. A null *box
// receives a new allocation that stays with the caller; otherwise it must already hold eight
// floats, which are overwritten.
int LX_FileRead_BBox(LX_BDF_Reader* file, float** box) {
  float corners[6];
  if (LX_FileRead_Vertex(file, 1, corners) || LX_FileRead_Vertex(file, 1, corners + 3)) return 1;
  if (!*box) {
    *box = static_cast<float*>(LX_Alloc_Mem("LX_FileRead_BBox()", 1, 0, 8 * sizeof(float)));
    if (!*box) return file->Fail();
  }
  float* b = *box;
  // Each corner is stored with a fourth component of 1, which the file does not contain;
  // LX_FileWritePacket_BBox steps over it with box + 4.
  b[0] = corners[0], b[1] = corners[1], b[2] = corners[2], b[3] = 1.0f;
  b[4] = corners[3], b[5] = corners[4], b[6] = corners[5], b[7] = 1.0f;
  return 0;
}

// --- plain writes ----------------------------------------------------------------

namespace {

int write_values(LX_BDF_Writer* file, std::int32_t count, const void* data, std::size_t width) {
  if (count < 0) return file->Fail();
  return file->Put_Values(data, static_cast<std::size_t>(count), width);
}

// The header of a packet of count elements of width bytes each, plus
// `extra` bytes; a length beyond 32 bits fails with ERR_BDF_PACKETSIZE.
int write_sized_header(LX_BDF_Writer* file, std::uint16_t opcode, std::int64_t count, std::int64_t width,
                       std::int64_t extra) {
  if (count < 0) return file->Fail();
  const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
  // Dividing the limit avoids an overflowing product. For doubles (width 8, no extra) the largest
  // count is 268435455; for raw data (width 1, extra 4) it is 2147483643. Failing here, before the
  // header, means no packet is begun that cannot be finished.
  if (width != 0 && count > (limit - extra) / width) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PACKETSIZE", "LX_FileWritePacket()",
                    static_cast<long long>(count) * width + extra, static_cast<int>(opcode));
    return file->Fail();
  }
  return LX_FileWrite_PacketHeader(file, opcode, static_cast<std::int32_t>(count * width + extra));
}

}  // namespace

int LX_FileWrite_Short(LX_BDF_Writer* file, std::int32_t count, const std::int16_t* data) {
  return write_values(file, count, data, 2);
}
int LX_FileWrite_Long(LX_BDF_Writer* file, std::int32_t count, const std::int32_t* data) {
  return write_values(file, count, data, 4);
}
int LX_FileWrite_Float(LX_BDF_Writer* file, std::int32_t count, const float* data) {
  return write_values(file, count, data, 4);
}
int LX_FileWrite_Double(LX_BDF_Writer* file, std::int32_t count, const double* data) {
  return write_values(file, count, data, 8);
}

// Six bytes: the opcode as two and the length as four, both in the writer's byte order like the
// payload. The reader's offset_ - 6 depends on this size.
int LX_FileWrite_PacketHeader(LX_BDF_Writer* file, std::uint16_t opcode, std::int32_t length) {
  const std::int16_t op = static_cast<std::int16_t>(opcode);
  return LX_FileWrite_Short(file, 1, &op) || LX_FileWrite_Long(file, 1, &length) ? 1 : 0;
}

int LX_FileWrite_BlockBegin(LX_BDF_Writer* file, std::uint16_t opcode) {
  return LX_FileWrite_PacketHeader(file, opcode, LX_BDF_BLOCK_LENGTH);
}

// Takes the opcode the block was begun with, not the end opcode; the one added here is what
// Start_Packet looks for.
int LX_FileWrite_BlockEnd(LX_BDF_Writer* file, std::uint16_t opcode) {
  return LX_FileWrite_PacketHeader(file, static_cast<std::uint16_t>(opcode + 1), LX_BDF_BLOCK_LENGTH);
}

// Runs in two passes: with measure set it only reports the payload size for the header, and
// without it writes the payload and sets the size to 0. Both passes must get the same count, or
// the header and payload disagree.
int LX_FileWrite_Vertex(LX_BDF_Writer* file, std::int32_t count, const float* data, int measure,
                        std::int32_t* size) {
  // Each vertex takes 12 bytes after the 2-byte precision code, so this bound, 178956970 vertices,
  // keeps the size computed below within 32 bits.
  if (count < 0 || count > (std::numeric_limits<std::int32_t>::max() - 2) / 12) return file->Fail();
  if (measure) {
    *size = 12 * count + 2;
    return 0;
  }
  *size = 0;
  const std::int16_t precision = LX_BDF_PRECISION_FLOAT;
  return LX_FileWrite_Short(file, 1, &precision) || LX_FileWrite_Float(file, 3 * count, data) ? 1 : 0;
}

// --- packets ------------------------------------------------------------------------

int LX_FileWritePacket_Short(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode,
                             const std::int16_t* data) {
  return write_sized_header(file, opcode, count, 2, 0) || LX_FileWrite_Short(file, count, data) ? 1 : 0;
}

int LX_FileWritePacket_Long(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode,
                            const std::int32_t* data) {
  return write_sized_header(file, opcode, count, 4, 0) || LX_FileWrite_Long(file, count, data) ? 1 : 0;
}

int LX_FileWritePacket_Float(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode, const float* data) {
  return write_sized_header(file, opcode, count, 4, 0) || LX_FileWrite_Float(file, count, data) ? 1 : 0;
}

int LX_FileWritePacket_Double(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode, const double* data) {
  return write_sized_header(file, opcode, count, 8, 0) || LX_FileWrite_Double(file, count, data) ? 1 : 0;
}

int LX_FileWritePacket_Quaternion(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode,
                                  const LdQuaternion* data) {
  // 32 bytes are four doubles. The header check bounds the count well below the point where 4 *
  // count would overflow, so it must come first.
  if (write_sized_header(file, opcode, count, 32, 0)) return 1;
  return write_values(file, 4 * count, data, 8);
}

int LX_FileWritePacket_Color(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode, const LX_RGBA* data) {
  if (write_sized_header(file, opcode, count, 16, 0)) return 1;
  return write_values(file, 4 * count, data, 4);
}

int LX_FileWritePacket_Vertex(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode, const float* data) {
  std::int32_t size = 0;
  if (LX_FileWrite_Vertex(file, count, data, 1, &size)) return 1;
  return LX_FileWrite_PacketHeader(file, opcode, size) || LX_FileWrite_Vertex(file, count, data, 0, &size) ? 1 : 0;
}

int LX_FileWritePacket_Raw(LX_BDF_Writer* file, std::int32_t bytes, std::uint16_t opcode, const void* data) {
  // The extra four bytes are the byte count that leads the payload and that LX_FileRead_Raw reads
  // back.
  if (write_sized_header(file, opcode, bytes, 1, 4)) return 1;
  return LX_FileWrite_Long(file, 1, &bytes) || file->Put(data, static_cast<std::size_t>(bytes)) ? 1 : 0;
}

int LX_FileWritePacket_String(LX_BDF_Writer* file, std::uint16_t opcode, const char* text) {
  // A null text is written as an empty string, so reading it back cannot tell the two apart.
  const std::size_t length = text ? std::strlen(text) : 0;
  if (length > std::numeric_limits<std::uint16_t>::max()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PACKETSIZE", "LX_FileWritePacket_String()",
                    static_cast<long long>(length + 2), static_cast<int>(opcode));
    return file->Fail();
  }
  // Lengths above 32767 are stored with the sign bit set; read_string_count undoes this. The
  // packet length is two more than the text because of this count, and no terminator is written.
  const std::int16_t count = static_cast<std::int16_t>(static_cast<std::uint16_t>(length));
  if (LX_FileWrite_PacketHeader(file, opcode, static_cast<std::int32_t>(length + 2)) ||
      LX_FileWrite_Short(file, 1, &count))
    return 1;
  return file->Put(text, length);
}

int LX_FileWritePacket_Matrix(LX_BDF_Writer* file, std::uint16_t opcode, const LdMatrix* matrix) {
  const std::int16_t precision = LX_BDF_PRECISION_FLOAT;
  // 66 is the 2-byte precision code plus 16 floats of 4 bytes.
  if (LX_FileWrite_PacketHeader(file, opcode, 66) || LX_FileWrite_Short(file, 1, &precision)) return 1;
  return write_values(file, 16, matrix->m, 4);
}

int LX_FileWritePacket_BBox(LX_BDF_Writer* file, const float* box) {
  // No box means no packet, and that counts as success, so callers need not test for it.
  if (!box) return 0;
  std::int32_t size = 0;
  // 28 is two single-vertex payloads, each a 2-byte precision code and 12 bytes of coordinates.
  if (LX_FileWrite_PacketHeader(file, LX_BDF_BBOX_OPCODE, 28)) return 1;
  return LX_FileWrite_Vertex(file, 1, box, 0, &size) || LX_FileWrite_Vertex(file, 1, box + 4, 0, &size) ? 1 : 0;
}
