// The Export_IO text writers: line-ending choice, colours, vectors, names,
// matrices and tabs in the number formats the text exporters share.
#include <cmath>
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "translator/frontend/export_io.h"

namespace {

// Magnitudes below this are written as zero, so that rounding noise of the
// transforms does not show up as 1e-08 in the files.
constexpr float kZero = 1e-6f;

float flush_small(float v) { return std::fabs(v) < kZero ? 0.0f : v; }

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

char* direct_line(Export_IO_File& file, const char* prefix, std::size_t room) {
  if (line_ending_style != 1) return nullptr;
  const std::size_t length = prefix ? std::strlen(prefix) : 0;
  if (length > kLongestDirectPrefix) return nullptr;
  char* p = file.Room(length + room);
  if (length) std::memcpy(p, prefix, length);
  return p + length;
}

// "0.0 ", "1.0 ", "-1.0 " or the value as "%f" and a blank.
char* put_short_f(char* p, float v) {
  if (v == 0.0f) {
    std::memcpy(p, "0.0 ", 4);
    return p + 4;
  }
  if (v == 1.0f) {
    std::memcpy(p, "1.0 ", 4);
    return p + 4;
  }
  if (v == -1.0f) {
    std::memcpy(p, "-1.0 ", 5);
    return p + 5;
  }
  p = Export_Format_F(p, v);
  *p = ' ';
  return p + 1;
}

}  // namespace

void Export_IO_SetupLineEndingType(std::int16_t code) {
  line_ending_style = code < 0 ? 1 : static_cast<std::uint8_t>(code & 0xff);
}

std::int16_t Export_IO_Line_Ending_Code(std::string_view name) {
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
  const float scaled[3] = {color.r * scale, color.g * scale, color.b * scale};
  if (char* p = direct_line(file, prefix, 3 * (1 + kExportGRoom) + 1)) {
    for (float c : scaled) {
      *p++ = ' ';
      p = Export_Format_G(p, c);
    }
    if (newline) *p++ = '\n';
    file.Advance(p);
    return;
  }
  put_prefix(file, prefix);
  for (float c : scaled) {
    file.Put(' ');
    file.Put_G(c);
  }
  if (newline) file.Newline();
}

void Export_IO_Output_ASCII_Vector(Export_IO_File& file, const char* prefix, const LdVector& vector,
                                   std::int16_t newline) {
  if (char* p = direct_line(file, prefix, 3 * (1 + kExportGRoom) + 1)) {
    for (int i = 0; i < 3; ++i) {
      *p++ = ' ';
      p = Export_Format_G(p, flush_small(vector[i]));
    }
    if (newline) *p++ = '\n';
    file.Advance(p);
    return;
  }
  put_prefix(file, prefix);
  for (int i = 0; i < 3; ++i) {
    file.Put(' ');
    file.Put_G(flush_small(vector[i]));
  }
  if (newline) file.Newline();
}

void Export_IO_Output_ASCII_Vector_2(Export_IO_File& file, const char* prefix, const LdVector& vector,
                                     std::int16_t newline) {
  if (char* p = direct_line(file, prefix, 1 + 3 * (kExportNumberRoom + 1) + 1)) {
    *p++ = ' ';
    for (int i = 0; i < 3; ++i) p = put_short_f(p, flush_small(vector[i]));
    if (newline) *p++ = '\n';
    file.Advance(p);
    return;
  }
  put_prefix(file, prefix);
  file.Put(' ');
  char number[kExportNumberRoom + 1];
  for (int i = 0; i < 3; ++i) file.Put(std::string_view(number, put_short_f(number, flush_small(vector[i])) - number));
  if (newline) file.Newline();
}

std::string Export_IO_Legal_Name(std::string_view text) {
  std::string name(text);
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
      if (std::fabs(v) < kZero) {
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
  return 8 * static_cast<std::int64_t>(count < 0 ? 0 : count);
}
