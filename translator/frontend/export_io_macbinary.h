// MacBinary II output: the 128-byte header that keeps a file's Macintosh
// type and creator, written in front of the data fork, and the patches of
// its fork lengths and CRC once the data is written. An exporter runs:
//
//   Export_IO_MacBinary_Header header{};      // cleared, then filled
//   header.name = ...; header.file_type = ...; header.creator = ...;
//   Export_IO_Output_Macbinary_Header(out, &header);
//   ... data fork ...
//   long long length = out.Tell() - 128;
//   Export_IO_Pad_MacBinary(out);
//   Export_IO_Output_Empty_Resource_Fork(out);
//   Export_IO_Set_macBinary_Fork_Lengths(out, &header, length);
//   Export_IO_Set_Header_CRC(out, &header);
//   Export_IO_Pad_MacBinary(out);
//   return out.Commit() ? 0 : 1;     // a failed write or seek fails here
#pragma once
#include <cstdint>

#include "translator/frontend/export_io_file.h"

inline constexpr int kMacBinaryHeaderSize = 128;
inline constexpr int kMacBinaryNameMax = 63;

struct Export_IO_MacBinary_Header {
  std::uint8_t old_version;
  std::uint8_t name_length;  // set from name by the header writer
  char name[kMacBinaryNameMax + 1];
  char file_type[4];
  char creator[4];
  std::uint8_t finder_flags_high;
  std::uint8_t zero1;
  std::uint16_t vertical_position;
  std::uint16_t horizontal_position;
  std::uint16_t window_id;
  std::uint8_t protected_flag;
  std::uint8_t zero2;
  std::uint32_t data_fork_length;
  std::uint32_t resource_fork_length;
  std::uint32_t creation_date;
  std::uint32_t modification_date;
  std::uint16_t comment_length;
  std::uint8_t finder_flags_low;
  std::uint32_t unpacked_total_length;
  std::uint16_t secondary_header_length;
  std::uint8_t version;
  std::uint8_t minimum_version;
  std::uint16_t crc;
};

// 17 September 1996, 19:54:39, in seconds after 1 January 1904.
inline constexpr std::uint32_t kMacBinaryDate = 0xAE64B27Fu;

// Sets the fixed fields (Finder flags, dates, versions) and writes the
// header at the current position. A name longer than 63 bytes is cut.
void Export_IO_Output_Macbinary_Header(Export_IO_File& file, Export_IO_MacBinary_Header* header);
// MacBinary II files written here have no resource fork: nothing is written.
void Export_IO_Output_Empty_Resource_Fork(Export_IO_File& file);
// Writes the data fork length at offset 83 and 0 at offset 87, returns to
// the position before, and keeps both lengths in the header.
void Export_IO_Set_macBinary_Fork_Lengths(Export_IO_File& file, Export_IO_MacBinary_Header* header,
                                          std::uint32_t data_fork_length);
// Writes the CRC of header bytes 0..123 at offset 124 and returns to the
// position before.
void Export_IO_Set_Header_CRC(Export_IO_File& file, Export_IO_MacBinary_Header* header);
// Zero bytes up to the next multiple of 128 of the file position.
void Export_IO_Pad_MacBinary(Export_IO_File& file);

// The 128 header bytes of a record as they stand in the file.
void Export_IO_Serialise_MacBinary_Header(const Export_IO_MacBinary_Header& header,
                                          unsigned char out[kMacBinaryHeaderSize]);
