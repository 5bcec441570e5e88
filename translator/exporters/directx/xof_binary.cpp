// The token writer of the binary ".x" form: every value little-endian,
// straight into the output file's buffer without line-ending conversion,
// and the file start (header, binary templates, Header object).
#include <cstring>

#include "translator/exporters/directx/xof_export.h"

namespace {

// Builds the binary token stream on xof.out, which must be set before any of these calls. Values
// are split into bytes by shifting, so the output does not depend on the machine's byte order; a
// writer asks for room, fills it and advances to the pointer the helper returns. Names, lists and
// objects are put together from the token and 32-bit writers. Nesting is not tracked, so each
// opened object needs its own LX_XOF_Bin_Close.
char* put_u16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
  return p + 2;
}

char* put_u32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return p + 4;
}

std::uint32_t float_bits(float v) {
  std::uint32_t bits;
  // Copies the bit pattern without converting the number: 1.0f becomes 0x3F800000 and reaches the
  // file as 00 00 80 3F.
  std::memcpy(&bits, &v, 4);
  return bits;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Any other character counts as 0 and is not reported.
  return 0;
}

}  // namespace

XOF_Guid LX_XOF_Parse_Guid(std::string_view text) {
  std::uint8_t bytes[16] = {};
  int n = 0;
  // Reads two digits at a time and steps over dashes. Text that is too short leaves the remaining
  // bytes at 0, and anything after 16 bytes is ignored.
  for (std::size_t i = 0; i + 1 < text.size() && n < 16;) {
    if (text[i] == '-') {
      ++i;
      continue;
    }
    bytes[n++] = static_cast<std::uint8_t>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1]));
    i += 2;
  }
  XOF_Guid g{};
  // The first three fields are numbers with the leading digits highest, so "3D82AB43" becomes
  // 0x3D82AB43 and is written as 43 AB 82 3D. The last eight bytes keep the order of the text.
  g.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
            bytes[3];
  g.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(g.data4, bytes + 8, 8);
  return g;
}

void LX_XOF_Bin_Token(XOF_Token code) {
  Export_IO_File& out = *xof.out;
  out.Advance(put_u16(out.Room(2), code));
}

void LX_XOF_Bin_Dword(std::uint32_t value) {
  Export_IO_File& out = *xof.out;
  out.Advance(put_u32(out.Room(4), value));
}

void LX_XOF_Bin_Float(float value) { LX_XOF_Bin_Dword(float_bits(value)); }

void LX_XOF_Bin_Write_Bytes(std::size_t count, const void* bytes) { xof.out->Put_Bytes(bytes, count); }

void LX_XOF_Bin_Integer(std::uint32_t value) {
  LX_XOF_Bin_Token(XOF_TOKEN_INTEGER);
  LX_XOF_Bin_Dword(value);
}

void LX_XOF_Bin_List_Head(XOF_Token code, std::int64_t count) {
  LX_XOF_Bin_Token(code);
  LX_XOF_Bin_Dword(static_cast<std::uint32_t>(count));
}

void LX_XOF_Bin_Integer_List(std::int64_t count, const std::uint32_t* values) {
  // An empty list leaves out its token as well, so a caller that needs a count of 0 in the file
  // must use LX_XOF_Bin_List_Head.
  if (count <= 0) return;
  LX_XOF_Bin_List_Head(XOF_TOKEN_INTEGER_LIST, count);
  for (std::int64_t i = 0; i < count; ++i) LX_XOF_Bin_Dword(values[i]);
}

void LX_XOF_Bin_Float_List(std::int64_t count, const float* values) {
  if (count <= 0) return;
  LX_XOF_Bin_List_Head(XOF_TOKEN_FLOAT_LIST, count);
  for (std::int64_t i = 0; i < count; ++i) LX_XOF_Bin_Float(values[i]);
}

void LX_XOF_Bin_Name(const char* text) {
  if (!text) return;
  const std::size_t n = std::strlen(text);
  LX_XOF_Bin_Token(XOF_TOKEN_NAME);
  // The length does not include the terminating zero, which is not written either.
  LX_XOF_Bin_Dword(static_cast<std::uint32_t>(n));
  LX_XOF_Bin_Write_Bytes(n, text);
}

void LX_XOF_Bin_String(const char* text) {
  // Unlike a null name, which writes nothing, a null string still gives a complete STRING token of
  // length 0.
  const std::size_t n = text ? std::strlen(text) : 0;
  LX_XOF_Bin_Token(XOF_TOKEN_STRING);
  LX_XOF_Bin_Dword(static_cast<std::uint32_t>(n));
  if (n) LX_XOF_Bin_Write_Bytes(n, text);
  LX_XOF_Bin_Token(XOF_TOKEN_SEMICOLON);
}

void LX_XOF_Bin_Guid(const XOF_Guid& guid) {
  LX_XOF_Bin_Token(XOF_TOKEN_GUID);
  LX_XOF_Bin_Dword(guid.data1);
  Export_IO_File& out = *xof.out;
  // Both 16-bit fields share one request for four bytes; `p` carries the position from the first
  // to the second.
  char* p = put_u16(out.Room(4), guid.data2);
  out.Advance(put_u16(p, guid.data3));
  LX_XOF_Bin_Write_Bytes(8, guid.data4);
}

void LX_XOF_Bin_Open_Object(const char* type, const char* name) {
  LX_XOF_Bin_Name(type);
  // Only the instance name is made legal; the type is written as given.
  if (name) LX_XOF_Bin_Name(LX_XOF_Make_Legal_Name(name).c_str());
  LX_XOF_Bin_Token(XOF_TOKEN_OBRACE);
}

void LX_XOF_Bin_Close() { LX_XOF_Bin_Token(XOF_TOKEN_CBRACE); }

void LX_XOF_Bin_File_Start() {
  // Four 32-bit words, low byte first: the bytes read "xof 0302bin 0032".
  static constexpr char kMagic[] = "xof 0302bin 0032";
  for (int w = 0; w < 4; ++w) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
      word |= std::uint32_t{static_cast<unsigned char>(kMagic[w * 4 + i])} << (8 * i);
    LX_XOF_Bin_Dword(word);
  }
  if (xof.options.include_templates) LX_XOF_Write_Templates();
  LX_XOF_Bin_Open_Object("Header", nullptr);
  const std::uint32_t values[3] = {1, 0, 0};
  LX_XOF_Bin_Integer_List(3, values);
  LX_XOF_Bin_Close();
}
