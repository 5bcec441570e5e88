// The packets of the binary scene file (".bdf") and the typed reads and
// writes every block codec goes through, so that byte order, byte counts,
// bounds and tracing are handled in one place.
//
// A packet is a 6-byte header, an unsigned 16-bit opcode and a signed
// 32-bit length, in the writer's byte order. A length of 0 or more is a
// data packet of that many payload bytes; -1 opens a block, which ends with
// the header (opcode + 1, -1); the top level ends with (0, 0).
//
// Reading goes through LX_BDF_Reader, a bounded reader over a file (read in
// large blocks) or over bytes in memory. It never reads past the end of the
// file, never lets a typed read run past the end of the data packet whose
// header it read last, checks every count against the bytes the packet has
// before anything is allocated for it, and caps the nesting of blocks. The
// first failure is sticky: every later operation of the reader fails too,
// so a codec that goes on after a failed read cannot read garbage.
//
// Writing goes through LX_BDF_Writer, a checked writer over a stream (or a
// byte vector) that gathers its output into large blocks and remembers the
// first failure.
//
// Every operation returns 0 on success and 1 on failure. A block reader
// reads its packets with LX_BDF_Read_Block, which keeps the discipline
// all readers share (end on the end header, skip unknown packets with a
// warning, check each handled packet's byte count).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/runtime/byte_reader.h"

inline constexpr std::uint16_t LX_BDF_END_OPCODE = 0;
inline constexpr std::int32_t LX_BDF_BLOCK_LENGTH = -1;
// The precision code of float payloads; any other code means doubles.
inline constexpr std::int16_t LX_BDF_PRECISION_FLOAT = 4;
// The opcode of the bounding-box packet.
inline constexpr std::uint16_t LX_BDF_BBOX_OPCODE = 2;
// Opcode 1 is skipped without a warning.
inline constexpr std::uint16_t LX_BDF_SILENT_OPCODE = 1;
// Deepest nesting of blocks a reader follows. Writers nest a handful of
// levels (an object, its primitives, their parts, animation channels); a
// deeper file is refused rather than followed into unbounded recursion.
inline constexpr int LX_BDF_MAX_DEPTH = 256;

class LX_BDF_Reader {
 public:
  LX_BDF_Reader();
  ~LX_BDF_Reader();
  LX_BDF_Reader(const LX_BDF_Reader&) = delete;
  LX_BDF_Reader& operator=(const LX_BDF_Reader&) = delete;

  // Reads the file of that path; false when it cannot be opened.
  bool Open_File(const char* path);
  // Reads size bytes at data, which must outlive the reading.
  void Open_Memory(const void* data, std::size_t size);
  void Close();

  // The file's byte-order code (1 most significant byte first); values
  // are swapped while it differs from the machine's.
  std::int16_t byte_order;
  // The version numbers of the file header (block readers of older
  // layouts look at them).
  std::int16_t version_major = 1;
  std::int16_t version_minor = 22;
  // Payload bytes read since the last packet header.
  std::int32_t packet_bytes = 0;
  // Opcode of the last header whose length was -1.
  std::uint16_t last_block_opcode = 0;
  // When set, every header and typed read is listed through more_printf.
  bool trace = false;

  std::uint64_t Size() const { return size_; }
  // Bytes consumed since the reader was opened.
  std::uint64_t Offset() const { return offset_; }
  std::uint64_t Remaining() const { return size_ - offset_; }
  // Bytes left in the data packet whose header was read last; the bytes
  // left in the file outside a data packet.
  std::uint64_t Packet_Remaining() const { return limit_ - offset_; }
  // The opcode of the last header read.
  std::uint16_t Packet_Opcode() const { return packet_opcode_; }
  // True once any operation has failed.
  bool Failed() const { return failed_; }
  // Blocks open at this point: headers (opcode, -1) not yet closed.
  int Depth() const { return static_cast<int>(open_blocks_.size()); }
  // Forgets the open blocks (a container calls it at its top level).
  void Reset_Nesting() { open_blocks_.clear(); }
  bool Swapping() const;

  // The first n unread bytes without consuming them (fewer at the end).
  std::span<const unsigned char> Peek(std::size_t n);
  // The next n bytes of the current packet, counted; null after a report
  // when they pass the packet's or the file's end.
  const unsigned char* Take(std::size_t n);
  // Drops n bytes of the current packet in pieces, without buffering them.
  bool Skip(std::uint64_t n);
  // Marks the reader failed (sticky) and returns 1.
  int Fail();
  // A read of the file that failed (not its end) is said, naming the file
  // and the cause, and leaves the reading (LX_Read_Failed).
  void Check_Read_Error() const;

  // Used by the header read: ends the current data packet, so that the
  // header is read outside it, then starts the packet the header opens
  // (checking its length and the nesting of blocks).
  void Leave_Packet() { limit_ = size_; }
  int Start_Packet(const char* path, std::uint16_t opcode, std::int32_t length);
  // The file's name in messages.
  const char* Path() const { return path_.c_str(); }

 private:
  LX_File_Reader file_;
  LX_Byte_Cursor memory_;
  bool in_memory_ = false;
  bool open_ = false;
  bool failed_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;
  std::uint64_t limit_ = 0;  // where the current data packet ends, or size_
  std::uint16_t packet_opcode_ = 0;
  std::vector<std::uint16_t> open_blocks_;
  std::string path_;
};

class LX_BDF_Writer {
 public:
  // Writes to the stream, or appends to the vector; values in the given
  // byte order (the machine's by default, as every file is written).
  explicit LX_BDF_Writer(FILE* stream, std::int16_t byte_order = -1);
  explicit LX_BDF_Writer(std::vector<unsigned char>* memory, std::int16_t byte_order = -1);
  // Flushes what is gathered; a failure then only shows in the stream.
  ~LX_BDF_Writer();
  LX_BDF_Writer(const LX_BDF_Writer&) = delete;
  LX_BDF_Writer& operator=(const LX_BDF_Writer&) = delete;

  std::int16_t Byte_Order() const { return byte_order_; }
  bool Swapping() const;
  // False once a write has failed.
  bool Good() const { return !failed_; }
  // The cause of a write to the stream that failed (a full disk ...); 0
  // when none did.
  int Write_Error() const { return write_error_; }
  // Bytes written so far.
  std::uint64_t Written() const { return written_; }
  // Hands the gathered bytes to the stream; false after a failure.
  bool Flush();
  // Appends bytes as they are; 1 after a failure.
  int Put(const void* bytes, std::size_t n);
  // Appends count values of `width` bytes each, swapped when needed.
  int Put_Values(const void* values, std::size_t count, std::size_t width);
  int Fail();

 private:
  int stream_failed();  // Fail, keeping errno as the cause

  FILE* stream_ = nullptr;
  std::vector<unsigned char>* memory_ = nullptr;
  std::vector<unsigned char> buffer_;
  std::int16_t byte_order_;
  bool failed_ = false;
  int write_error_ = 0;
  std::uint64_t written_ = 0;
};

// --- Reading ---------------------------------------------------------------

// One header: the opcode and the length. A length below -1 or beyond the
// bytes left fails the read at once (ERR_BDF_BADLEN), as does a block
// nested deeper than LX_BDF_MAX_DEPTH (ERR_BDF_DEPTH); a file that ends
// first reports ERR_BDF_PREEOF.
int LX_Read_BDF_PacketHeader(LX_BDF_Reader* file, const char* path, std::uint16_t* opcode, std::int32_t* length);
// Skips the payload of the data packet just read, or the rest of the block
// just opened (length -1) with every block nested in it. With warn set and
// an opcode other than 1 it first reports ERR_BDF_BADBLKOPCODE (a block)
// or ERR_BDF_BADOPCODE (a data packet); the skip goes on.
int LX_Read_BDF_SkipPacket(LX_BDF_Reader* file, const char* path, std::uint16_t opcode, std::int32_t length,
                           int warn);
// Reads a header and fails, after ERR_BDF_BADOP, unless it has that opcode.
int LX_Check_For_Opcode(LX_BDF_Reader* file, const char* path, std::uint16_t expected);

int LX_FileRead_Short(LX_BDF_Reader* file, std::int32_t count, std::int16_t* out);
int LX_FileRead_Long(LX_BDF_Reader* file, std::int32_t count, std::int32_t* out);
// Every typed read of floats and doubles (these, the vertices, matrices,
// colours, quaternions and packed arrays) refuses the file for a value the
// scene cannot hold, naming its byte (LX_BDF_Refuse_Number).
int LX_FileRead_Float(LX_BDF_Reader* file, std::int32_t count, float* out);
int LX_FileRead_Double(LX_BDF_Reader* file, std::int32_t count, double* out);
int LX_FileRead_Quaternion(LX_BDF_Reader* file, std::int32_t count, LdQuaternion* out);
int LX_FileRead_Color(LX_BDF_Reader* file, std::int32_t count, LX_RGBA* out);
// A string payload into a buffer of `capacity` bytes, NUL-terminated. A
// text that does not fit is refused (ERR_BDF_LONGSTR), never cut.
int LX_FileRead_String(LX_BDF_Reader* file, char* buffer, std::size_t capacity);
int LX_FileRead_String(LX_BDF_Reader* file, std::string* out);
// A raw payload (32-bit byte count, then the bytes).
int LX_FileRead_Raw(LX_BDF_Reader* file, std::vector<unsigned char>* out);
// count vertices into 3 * count floats (x, y, z); doubles in the file
// (a precision code other than 4) are converted.
int LX_FileRead_Vertex(LX_BDF_Reader* file, std::int32_t count, float* out);
int LX_FileRead_Matrix(LX_BDF_Reader* file, LdMatrix* out);
// The two corners of a box into 8 floats (minimum x, y, z, w, maximum
// x, y, z, w; both w 1.0), allocated with LX_Alloc_Mem when *box is null.
int LX_FileRead_BBox(LX_BDF_Reader* file, float** box);
// Packed arrays: the values (3 floats per vertex) and their count. The
// count in the file is checked against what the packet can hold before
// anything is allocated; a run that passes the count is dropped beyond it
// (ERR_BDF_UNCSHORT) or, for vertices, fails the read (ERR_BDF_UNCVERTEX2).
int LX_FileRead_CompressedShortArray(LX_BDF_Reader* file, std::vector<std::int16_t>* out, std::int32_t* count);
int LX_FileRead_CompressedVertexArray(LX_BDF_Reader* file, std::vector<float>* out, std::int32_t* count);
// Refuses the file for a value at byte `offset` that the scene cannot hold:
// said as a read that fails, and the reading left (LX_Refuse_Number_At_Byte).
[[noreturn]] void LX_BDF_Refuse_Number(const LX_BDF_Reader* file, std::uint64_t offset, double value);

// Results of a block reader's packet handler.
inline constexpr int LX_BDF_PACKET_READ = 0;      // read; its byte count is checked
inline constexpr int LX_BDF_PACKET_FAILED = 1;    // the block read fails
inline constexpr int LX_BDF_PACKET_UNKNOWN = -1;  // skipped with a warning

// The packets of a block whose opening header was just read, up to its end
// header (opcode + 1, -1): handler(opcode, length) reads each packet it
// knows (a nested block through its own reader) and answers one of the
// results above. A data packet a handler read other than whole reports
// ERR_BDF_BADCNT and fails the block. 0 at the end header, 1 on failure.
template <typename Handler>
int LX_BDF_Read_Block(LX_BDF_Reader* file, const char* path, std::uint16_t block_opcode, Handler&& handler);

// --- Writing ---------------------------------------------------------------

int LX_FileWrite_Short(LX_BDF_Writer* file, std::int32_t count, const std::int16_t* data);
int LX_FileWrite_Long(LX_BDF_Writer* file, std::int32_t count, const std::int32_t* data);
int LX_FileWrite_Float(LX_BDF_Writer* file, std::int32_t count, const float* data);
int LX_FileWrite_Double(LX_BDF_Writer* file, std::int32_t count, const double* data);
// Block headers: (opcode, -1) opens, (opcode + 1, -1) closes the block
// opened with opcode.
int LX_FileWrite_BlockBegin(LX_BDF_Writer* file, std::uint16_t opcode);
int LX_FileWrite_BlockEnd(LX_BDF_Writer* file, std::uint16_t opcode);
// A packet header (opcode, length) alone.
int LX_FileWrite_PacketHeader(LX_BDF_Writer* file, std::uint16_t opcode, std::int32_t length);
// With measure set these only store in *size the bytes they would write;
// otherwise they write and set *size to 0.
int LX_FileWrite_Vertex(LX_BDF_Writer* file, std::int32_t count, const float* data, int measure,
                        std::int32_t* size);
int LX_FileWrite_CompressedShortArray(LX_BDF_Writer* file, std::int32_t count, const std::int16_t* data,
                                      int measure, std::int32_t* size);
int LX_FileWrite_CompressedVertexArray(LX_BDF_Writer* file, std::int32_t count, const float* data, int measure,
                                       std::int32_t* size);

// Whole packets, header and payload.
int LX_FileWritePacket_Short(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode,
                             const std::int16_t* data);
int LX_FileWritePacket_Long(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode,
                            const std::int32_t* data);
int LX_FileWritePacket_Float(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode, const float* data);
int LX_FileWritePacket_Double(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode, const double* data);
int LX_FileWritePacket_Quaternion(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode,
                                  const LdQuaternion* data);
int LX_FileWritePacket_Color(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode, const LX_RGBA* data);
// count vertices of 3 floats each.
int LX_FileWritePacket_Vertex(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode, const float* data);
int LX_FileWritePacket_Raw(LX_BDF_Writer* file, std::int32_t bytes, std::uint16_t opcode, const void* data);
// A null text is written as the empty string.
int LX_FileWritePacket_String(LX_BDF_Writer* file, std::uint16_t opcode, const char* text);
int LX_FileWritePacket_Matrix(LX_BDF_Writer* file, std::uint16_t opcode, const LdMatrix* matrix);
// Packet 2 with the box's two corners (8 floats as LX_FileRead_BBox
// reads them); a null box writes nothing.
int LX_FileWritePacket_BBox(LX_BDF_Writer* file, const float* box);
// A packed array as one packet: measured, header, then the encoding.
int LX_FileWritePacket_CompressedShortArray(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode,
                                            const std::int16_t* data);
int LX_FileWritePacket_CompressedVertexArray(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode,
                                             const float* data);

// --- Block reading (template body) ------------------------------------------

// Reports ERR_BDF_BADCNT and fails when a handled data packet was not read whole.
int LX_BDF_Check_Packet_Count(LX_BDF_Reader* file, const char* caller, std::uint16_t opcode, std::int32_t length);

template <typename Handler>
int LX_BDF_Read_Block(LX_BDF_Reader* file, const char* path, std::uint16_t block_opcode, Handler&& handler) {
  const std::uint16_t end_opcode = static_cast<std::uint16_t>(block_opcode + 1);
  for (;;) {
    std::uint16_t opcode = 0;
    std::int32_t length = 0;
    if (LX_Read_BDF_PacketHeader(file, path, &opcode, &length)) return 1;
    if (opcode == end_opcode && length == LX_BDF_BLOCK_LENGTH) return 0;
    const int result = handler(opcode, length);
    if (result == LX_BDF_PACKET_FAILED) return 1;
    if (result == LX_BDF_PACKET_UNKNOWN) {
      if (LX_Read_BDF_SkipPacket(file, path, opcode, length, 1)) return 1;
      continue;
    }
    if (LX_BDF_Check_Packet_Count(file, "LX_BDF_Read_Block()", opcode, length)) return 1;
  }
}
