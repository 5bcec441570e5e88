// Writing and reading the header of binary scene files.
#include "toolkit/files/bdf_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

// The shorts of a header as they stand in the file, in machine order.
struct Fields {
  bool signature;
  std::int16_t magic, major, minor, order;
};

std::int16_t machine_short(const unsigned char* bytes) {
  std::int16_t v;
  std::memcpy(&v, bytes, 2);
  return v;
}

std::int16_t swapped(std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
}

// The header at `at` of the bytes, with the magic and version put in
// machine order as its byte-order code asks; false when the bytes end first.
bool parse(std::span<const unsigned char> bytes, std::size_t at, Fields* f) {
  if (bytes.size() < at + LX_BDF_HEADER_TEXT_SIZE + 8) return false;
  const unsigned char* h = bytes.data() + at;
  f->signature = std::memcmp(h, LX_BDF_SIGNATURE, sizeof LX_BDF_SIGNATURE - 1) == 0;
  const unsigned char* s = h + LX_BDF_HEADER_TEXT_SIZE;
  f->magic = machine_short(s);
  f->major = machine_short(s + 2);
  f->minor = machine_short(s + 4);
  f->order = machine_short(s + 6);
  if (f->order != Lv_Machine_EndianMode) {
    // Any code but the machine's own means the other order: the code as
    // read is itself in the writer's order.
    f->order = f->order != 0 ? LX_ENDIAN_BIG : LX_ENDIAN_LITTLE;
    if (f->order != Lv_Machine_EndianMode) {
      f->magic = swapped(f->magic);
      f->major = swapped(f->major);
      f->minor = swapped(f->minor);
    }
  }
  return true;
}

}  // namespace

int LX_BDF_Write_Header(LX_BDF_Writer* file) {
  char text[LX_BDF_HEADER_TEXT_SIZE] = {};
  const int length = std::snprintf(text, sizeof text - 2,
                                   "Binary Data File v%d.%d for the Lumora Rendering System.\n"
                                   "Written by vx; values in the byte order the header names.\n",
                                   LX_BDF_VERSION_MAJOR, LX_BDF_VERSION_MINOR);
  const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), sizeof text - 2);
  text[end] = 0x1A;
  text[end + 1] = '\0';
  const std::int16_t shorts[] = {LX_BDF_MAGIC, LX_BDF_VERSION_MAJOR, LX_BDF_VERSION_MINOR, file->Byte_Order(), 0, 1};
  return file->Put(text, sizeof text) || LX_FileWrite_Short(file, 6, shorts) ? 1 : 0;
}

int LX_BDF_Verify_Header(LX_BDF_Reader* file) {
  Fields f{};
  if (!parse(file->Peek(LX_BDF_HEADER_TEXT_SIZE + 8), 0, &f)) return 1;
  return f.signature && f.magic == LX_BDF_MAGIC ? 0 : 1;
}

int LX_BDF_Read_Header(LX_BDF_Reader* file, const char* path) {
  const std::span<const unsigned char> head = file->Peek(LX_BDF_PREFIX_SIZE + LX_BDF_HEADER_SIZE);
  file->Check_Read_Error();
  for (const std::size_t at : {std::size_t{0}, LX_BDF_PREFIX_SIZE}) {
    Fields f{};
    if (!parse(head, at, &f)) {
      // Too short for a header at the start: a cut file. Too short for one
      // behind a prefix, after a wrong magic number at the start: no
      // binary scene file at all.
      if (at != 0) break;
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PREEOF", "Lx_BDF_Read()", path);
      return file->Fail();
    }
    if (f.magic != LX_BDF_MAGIC) continue;
    if (!file->Take(at + LX_BDF_HEADER_SIZE)) return 1;
    file->byte_order = f.order;
    file->version_major = f.major;
    file->version_minor = f.minor;
    return 0;
  }
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_FRMT", "Lx_BDF_Read()", path);
  file->Fail();
  return LX_BDF_NOT_BDF;
}
