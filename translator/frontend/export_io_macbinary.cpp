// MacBinary II header writing and patching over an Export_IO_File. Every
// failed write or seek leaves the file failed, so the exporter's Commit
// refuses it and no half-made file is put in place.
#include "translator/frontend/export_io_macbinary.h"

#include <cstring>

#include "toolkit/runtime/api/lx_math.h"

namespace {

// Lays out a 128-byte MacBinary header byte by byte, high byte first, so the result depends
// neither on struct padding nor on the machine's byte order. The header is written early with
// whatever lengths the record holds, and patch later overwrites single fields in the file. The
// record and the file must stay in step, because the CRC is computed from the record and not read
// back. Fork lengths therefore have to be set before the CRC.
void lx_macbinary_put_byte(unsigned char*& p, unsigned value) { *p++ = static_cast<unsigned char>(value & 0xFFu); }

void lx_macbinary_put_short(unsigned char*& p, unsigned value) {
  lx_macbinary_put_byte(p, value >> 8);
  lx_macbinary_put_byte(p, value);
}

void lx_macbinary_put_long(unsigned char*& p, std::uint32_t value) {
  lx_macbinary_put_short(p, value >> 16);
  lx_macbinary_put_short(p, value & 0xFFFFu);
}

void put_four(unsigned char*& p, const char (&text)[4]) {
  std::memcpy(p, text, 4);
  p += 4;
}

// Patches bytes at a fixed offset and returns to where the file was.
void patch(Export_IO_File& file, long long offset, const unsigned char* bytes, std::size_t size) {
  const long long back = file.Tell();
  // Tell gives -1 once the file has failed, so nothing is patched then. The offset counts from the
  // start of the stream, so the header must stand at position 0.
  if (back < 0 || !file.Seek(offset, SEEK_SET)) return;
  file.Put_Bytes(bytes, size);
  // Seeking back also flushes the patch, which until now was only in the buffer.
  file.Seek(back, SEEK_SET);
}

}  // namespace

void Export_IO_Serialise_MacBinary_Header(const Export_IO_MacBinary_Header& h, unsigned char out[kMacBinaryHeaderSize]) {
  // Clears the gaps that are skipped below, so they go out as zeros.
  std::memset(out, 0, kMacBinaryHeaderSize);
  unsigned char* p = out;
  lx_macbinary_put_byte(p, h.old_version);
  const std::size_t length = strnlen(h.name, kMacBinaryNameMax);
  lx_macbinary_put_byte(p, static_cast<unsigned>(length));
  std::memcpy(p, h.name, length);
  // Moves past the whole name field, however short the name, so that file_type lands at offset 65.
  p += kMacBinaryNameMax;
  put_four(p, h.file_type);
  put_four(p, h.creator);
  lx_macbinary_put_byte(p, h.finder_flags_high);
  lx_macbinary_put_byte(p, 0);
  lx_macbinary_put_short(p, h.vertical_position);
  lx_macbinary_put_short(p, h.horizontal_position);
  lx_macbinary_put_short(p, h.window_id);
  lx_macbinary_put_byte(p, h.protected_flag);
  lx_macbinary_put_byte(p, 0);
  lx_macbinary_put_long(p, h.data_fork_length);
  lx_macbinary_put_long(p, h.resource_fork_length);
  lx_macbinary_put_long(p, h.creation_date);
  lx_macbinary_put_long(p, h.modification_date);
  lx_macbinary_put_short(p, h.comment_length);
  lx_macbinary_put_byte(p, h.finder_flags_low);
  // Skips offsets 102 to 115, which puts the next field at 116.
  p += 14;
  lx_macbinary_put_long(p, h.unpacked_total_length);
  lx_macbinary_put_short(p, h.secondary_header_length);
  lx_macbinary_put_byte(p, h.version);
  lx_macbinary_put_byte(p, h.minimum_version);
  lx_macbinary_put_short(p, h.crc);
}

void Export_IO_Output_Macbinary_Header(Export_IO_File& file, Export_IO_MacBinary_Header* header) {
  // Ends the name within its array, so a longer one is cut to 63 bytes.
  header->name[kMacBinaryNameMax] = '\0';
  header->name_length = static_cast<std::uint8_t>(strnlen(header->name, kMacBinaryNameMax));
  header->finder_flags_high = 1;
  header->creation_date = header->modification_date = kMacBinaryDate;
  header->version = header->minimum_version = 129;
  unsigned char bytes[kMacBinaryHeaderSize];
  Export_IO_Serialise_MacBinary_Header(*header, bytes);
  file.Put_Bytes(bytes, sizeof bytes);
}

void Export_IO_Output_Empty_Resource_Fork(Export_IO_File&) {}

void Export_IO_Set_macBinary_Fork_Lengths(Export_IO_File& file, Export_IO_MacBinary_Header* header,
                                          std::uint32_t data_fork_length) {
  // Kept in the record too, because the CRC covers these bytes.
  header->data_fork_length = data_fork_length;
  header->resource_fork_length = 0;
  unsigned char bytes[8];
  unsigned char* p = bytes;
  lx_macbinary_put_long(p, data_fork_length);
  lx_macbinary_put_long(p, 0);
  patch(file, 83, bytes, sizeof bytes);
}

void Export_IO_Set_Header_CRC(Export_IO_File& file, Export_IO_MacBinary_Header* header) {
  unsigned char bytes[kMacBinaryHeaderSize];
  Export_IO_Serialise_MacBinary_Header(*header, bytes);
  // Covers bytes 0 to 123 only; the CRC's own field starts at 124, so its old value does not
  // matter.
  header->crc = lx_macbinary_crc16(bytes, 124);
  unsigned char crc[2];
  unsigned char* p = crc;
  lx_macbinary_put_short(p, header->crc);
  patch(file, 124, crc, sizeof crc);
}

void Export_IO_Pad_MacBinary(Export_IO_File& file) {
  const long long position = file.Tell();
  if (position < 0) return;
  static const unsigned char zeros[kMacBinaryHeaderSize] = {};
  // Position 300 gives 128 - 44 = 84 bytes; at 256 the outer remainder turns 128 into 0, so no
  // extra block is added.
  const long long rest = (kMacBinaryHeaderSize - position % kMacBinaryHeaderSize) % kMacBinaryHeaderSize;
  if (rest) file.Put_Bytes(zeros, static_cast<std::size_t>(rest));
}
