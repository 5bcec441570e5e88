// The Export_IO text writers: line-ending choice, colours, vectors, names,
// matrices and tabs in the number formats the text exporters share.
#include <cmath>
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "translator/frontend/export_io.h"

namespace {

// Writes the small pieces of text that exporters share, each to the Export_IO_File it is given.
// Colour and vector lines have two routes: direct_line formats straight into the file's buffer
// when line feeds stay as they are, and otherwise the pieces go through Put and Newline, which
// convert. Both routes must give the same text. The line ending is one setting shared by all
// files, so it should be chosen before writing starts.
bool is_legal_name_char(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void put_prefix(Export_IO_File& file, const char* prefix) {
  if (prefix) file.Put(prefix);
}

// A line is formatted straight into the file's buffer when nothing in it
// needs converting (line feeds kept) and its prefix is of sensible length;
// `room` is what it may take besides the prefix.
constexpr std::size_t kLongestDirectPrefix = 256;

// Copies the prefix and returns the place after it, or null with nothing written, so the caller
// can start over on the slower route. The bytes count only once the caller calls Advance.
char* direct_line(Export_IO_File& file, const char* prefix, std::size_t room) {
  if (line_ending_style != 1) return nullptr;
  const std::size_t length = prefix ? std::strlen(prefix) : 0;
  // Keeps the request well below the quarter of the buffer that Room allows.
  if (length > kLongestDirectPrefix) return nullptr;
  char* p = file.Room(length + room);
  if (length) std::memcpy(p, prefix, length);
  return p + length;
}

}  // namespace

void Export_IO_SetupLineEndingType(std::int16_t code) {
  // A negative code, such as the -1 for an unknown name, means LF. Otherwise the low byte counts:
  // 258 becomes 2, CR LF.
  line_ending_style = code < 0 ? 1 : static_cast<std::uint8_t>(code & 0xff);
}

std::int16_t Export_IO_Line_Ending_Code(std::string_view name) {
  // Only `name` is lowered, so the words compared with must be in lower case.
  auto same = [&](std::string_view word) {
    if (name.size() != word.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      char c = name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (same("cr")) return 0;
  if (same("lf")) return 1;
  if (same("crlf")) return 2;
  return -1;
}

void Export_IO_Output_ASCII_Color(Export_IO_File& file, const char* prefix, const LdColor& color, float scale,
                                  std::int16_t newline) {
  // The extra byte is for the line feed.
  if (char* p = direct_line(file, prefix, kExportVectorGRoom + 1)) {
    p = Export_Format_G3(p, color.r * scale, color.g * scale, color.b * scale);
    if (newline) *p++ = '\n';
    file.Advance(p);
    return;
  }
  put_prefix(file, prefix);
  char text[kExportVectorGRoom];
  // The text has no closing zero; its length is the returned end minus the start.
  file.Put(std::string_view(text, Export_Format_G3(text, color.r * scale, color.g * scale, color.b * scale) - text));
  if (newline) file.Newline();
}

void Export_IO_Output_ASCII_Vector(Export_IO_File& file, const char* prefix, const LdVector& vector,
                                   std::int16_t newline) {
  if (char* p = direct_line(file, prefix, kExportVectorGRoom + 1)) {
    p = Export_Format_Vector_G(p, vector);
    if (newline) *p++ = '\n';
    file.Advance(p);
    return;
  }
  put_prefix(file, prefix);
  char text[kExportVectorGRoom];
  file.Put(std::string_view(text, Export_Format_Vector_G(text, vector) - text));
  if (newline) file.Newline();
}

void Export_IO_Output_ASCII_Vector_2(Export_IO_File& file, const char* prefix, const LdVector& vector,
                                     std::int16_t newline) {
  // One byte for the leading space and one for the line feed, besides the vector.
  if (char* p = direct_line(file, prefix, 1 + kExportVectorFRoom + 1)) {
    *p++ = ' ';
    p = Export_Format_Vector_Short_F(p, vector);
    if (newline) *p++ = '\n';
    file.Advance(p);
    return;
  }
  put_prefix(file, prefix);
  file.Put(' ');
  char text[kExportVectorFRoom];
  file.Put(std::string_view(text, Export_Format_Vector_Short_F(text, vector) - text));
  if (newline) file.Newline();
}

std::string Export_IO_Legal_Name(std::string_view text) {
  std::string name(text);
  // Works on bytes: "Cube 1.b" becomes "Cube_1_b", and a two-byte UTF-8 letter becomes two
  // underscores. Different names can end up the same, as "a b" and "a-b" do.
  for (char& c : name)
    if (!is_legal_name_char(static_cast<unsigned char>(c))) c = '_';
  return name;
}

void Export_IO_Output_ASCII_String(Export_IO_File& file, const char* text, std::int16_t newline,
                                   std::int16_t quote) {
  if (quote) file.Put('"');
  file.Put(Export_IO_Legal_Name(text ? text : ""));
  if (quote) file.Put('"');
  if (newline) file.Newline();
}

void Export_IO_ShowMatrixToFile(Export_IO_File& file, const LdMatrix& matrix, std::int16_t tabs) {
  for (int row = 0; row < 4; ++row) {
    Export_IO_Put_Tabs(file, tabs);
    for (int column = 0; column < 4; ++column) {
      const float v = matrix[row][column];
      // Tiny values of either sign are written as plain zero, not as "-0" or with an exponent.
      if (std::fabs(v) < kExportZero) {
        file.Put("0.0 ");
      } else {
        file.Put_G(v);
        file.Put(' ');
      }
    }
    file.Newline();
  }
}

std::int64_t Export_IO_Put_Tabs(Export_IO_File& file, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) file.Put('\t');
  // The width in columns at 8 per tab: 3 tabs give 24, a negative count 0. Widened first, so a
  // large count cannot overflow.
  return 8 * static_cast<std::int64_t>(count < 0 ? 0 : count);
}
