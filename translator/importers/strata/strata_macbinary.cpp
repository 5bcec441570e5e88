// The MacBinary II header a Strata StudioPro file may begin with: read
// into a record for the debug listing only, and the header's CRC.
#include "toolkit/runtime/api/lx_math.h"
#include "translator/importers/strata/strata_import.h"

// Decodes the 128 bytes of a MacBinary II header from a cursor into a plain record, prints such a
// record field by field, and computes the checksum used by that format. The parser consumes the
// fields strictly in file order, and the printer takes whatever record it is given. The parser
// stores the checksum found in the header without comparing it.
MacBinary_Header macbin;

// Each read moves the cursor on, so swapping, adding or dropping one shifts every field after it.
// Numbers wider than a byte are big-endian.
void parse_macbin_header(LX_Byte_Cursor c, MacBinary_Header* h) {
  *h = MacBinary_Header{};
  h->old_version_num = c.U8();
  h->filename_length = c.U8();
  c.Copy(h->filename, 63);
  // The 63 name bytes may fill the field with no zero among them, and the printer's %s needs one
  // to stop at.
  h->filename[63] = '\0';
  h->file_type = c.I32_BE();
  h->file_creator = c.I32_BE();
  h->finder_flags1 = c.U8();
  h->pad1 = c.U8();
  h->vert_pos = static_cast<std::int16_t>(c.U16_BE());
  h->horiz_pos = static_cast<std::int16_t>(c.U16_BE());
  h->folder_id = static_cast<std::int16_t>(c.U16_BE());
  h->protect = c.U8();
  h->pad2 = c.U8();
  h->data_fork_length = c.I32_BE();
  h->resource_fork_length = c.I32_BE();
  h->creation_date = c.I32_BE();
  h->last_modified_date = c.I32_BE();
  h->info_length = static_cast<std::int16_t>(c.U16_BE());
  h->finder_flags2 = c.U8();
  c.Copy(h->pad3, 14);
  h->unpacked_length = c.I32_BE();
  h->secondary_header_length = static_cast<std::int16_t>(c.U16_BE());
  h->upload_ver = c.U8();
  h->min_required_ver = c.U8();
  h->crc = static_cast<std::int16_t>(c.U16_BE());
  h->os_id = static_cast<std::int16_t>(c.U16_BE());
}

// The highest byte comes first, so the text reads as it stood in the file: 0x54455854 gives 54,
// 45, 58, 54, which is "TEXT". The fifth char holds the terminator.
void long_to_string(std::int32_t value, char out[5]) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  out[4] = '\0';
}

void print_macbin_header(FILE* f, const MacBinary_Header* h) {
  char type[5], creator[5];
  long_to_string(h->file_type, type);
  long_to_string(h->file_creator, creator);
  std::fprintf(f, "old_version_num: %d\n", h->old_version_num);
  std::fprintf(f, "filename_length: %d\n", h->filename_length);
  std::fprintf(f, "filename: %s\n", h->filename);
  std::fprintf(f, "file_type: %s\n", type);
  std::fprintf(f, "file_creator: %s\n", creator);
  std::fprintf(f, "finder_flags1: %d\n", h->finder_flags1);
  std::fprintf(f, "pad1: %d\n", h->pad1);
  std::fprintf(f, "vert_pos: %d\n", h->vert_pos);
  std::fprintf(f, "horiz_pos: %d\n", h->horiz_pos);
  std::fprintf(f, "folder_id: %d\n", h->folder_id);
  std::fprintf(f, "protect: %d\n", h->protect);
  std::fprintf(f, "pad2: %d\n", h->pad2);
  std::fprintf(f, "data_fork_length: %d\n", h->data_fork_length);
  std::fprintf(f, "resource_fork_length: %d\n", h->resource_fork_length);
  std::fprintf(f, "creation_date: %d\n", h->creation_date);
  std::fprintf(f, "last_modified_date: %d\n", h->last_modified_date);
  std::fprintf(f, "info_length: %d\n", h->info_length);
  std::fprintf(f, "finder_flags2: %d\n", h->finder_flags2);
  std::fprintf(f, "pad3: ");
  // The bytes are printed as decimal numbers with nothing between them, so 0, 12, 3 appears as
  // 0123.
  for (std::uint8_t b : h->pad3) std::fprintf(f, "%d", b);
  std::fprintf(f, "\n");
  std::fprintf(f, "unpacked_length: %d\n", h->unpacked_length);
  std::fprintf(f, "secondary_header_length: %d\n", h->secondary_header_length);
  std::fprintf(f, "upload_ver: %d\n", h->upload_ver);
  std::fprintf(f, "min_required_ver: %d\n", h->min_required_ver);
  std::fprintf(f, "crc: %d\n", h->crc);
  std::fprintf(f, "os_id: %d\n", h->os_id);
}

// A count of zero or less gives 0 before the cast, which would turn -1 into a huge length.
std::uint16_t crc16(int n, const char* data) {
  return n > 0 ? lx_macbinary_crc16(data, static_cast<std::size_t>(n)) : 0;
}
