// The DXF group-code reader. ASCII DXF is read line by line from large
// blocks (a line ends at CR, LF, CR LF or LF CR; the last line counts also
// without a line break; lines of any length stay whole). Binary DXF is read
// byte by byte through the bounded file reader: the group code is one byte
// (255 announcing a 16-bit extended code) or two bytes, and its value is
// decoded by the group code types of the DXF reference; a code the
// reference does not document cannot be stepped over and ends the parse.
#include "translator/importers/dxf/dxf_reader.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/dxf/dxf_import.h"

long dxfLine = 0;
std::int16_t expecting_group_code = 1;
std::int32_t last_group_code = 0;

namespace {

constexpr DXF_Keyword kKeywords[] = {
    {"EOF", DXF_T_EOF},          {"EOFILE", DXF_T_EOF},       {"8", DXF_GC_8},
    {"11", DXF_GC_11},           {"50", DXF_GC_50},           {"51", DXF_GC_51},
    {"40", DXF_GC_40},           {"41", DXF_GC_41},           {"42", DXF_GC_42},
    {"43", DXF_GC_43},           {"44", DXF_GC_44},           {"45", DXF_GC_45},
    {"49", DXF_GC_49},           {"4", DXF_GC_4},             {"9", DXF_GC_9},
    {"1", DXF_GC_1},             {"7", DXF_GC_7},             {"70", DXF_GC_70},
    {"71", DXF_GC_71},           {"72", DXF_GC_72},           {"73", DXF_GC_73},
    {"6", DXF_GC_6},             {"62", DXF_GC_62},           {"66", DXF_GC_66},
    {"10", DXF_GC_10},           {"12", DXF_GC_12},           {"20", DXF_GC_20},
    {"21", DXF_GC_21},           {"22", DXF_GC_22},           {"23", DXF_GC_23},
    {"2", DXF_GC_2},             {"13", DXF_GC_13},           {"31", DXF_GC_31},
    {"3", DXF_GC_3},             {"210", DXF_GC_210},         {"220", DXF_GC_220},
    {"230", DXF_GC_230},         {"30", DXF_GC_30},           {"32", DXF_GC_32},
    {"33", DXF_GC_33},           {"38", DXF_GC_38},           {"39", DXF_GC_39},
    {"74", DXF_GC_74},           {"75", DXF_GC_75},           {"5", DXF_GC_5},
    {"52", DXF_GC_52},           {"0", DXF_GC_0},             {"100", DXF_GC_100},
    {"67", DXF_GC_67},
    {"ARC", DXF_KW_ARC},         {"ATTDEF", DXF_KW_ATTDEF},   {"ATTRIB", DXF_KW_ATTRIB},
    {"BLOCK", DXF_KW_BLOCK},     {"BLOCKS", DXF_KW_BLOCKS},   {"CIRCLE", DXF_KW_CIRCLE},
    {"ENDBLK", DXF_KW_ENDBLK},   {"ENDSEC", DXF_KW_ENDSEC},   {"SEQEND", DXF_KW_SEQEND},
    {"ENDTAB", DXF_KW_ENDTAB},   {"ENTITIES", DXF_KW_ENTITIES}, {"HEADER", DXF_KW_HEADER},
    {"INSERT", DXF_KW_INSERT},   {"LAYER", DXF_KW_LAYER},     {"LINE", DXF_KW_LINE},
    {"LTYPE", DXF_KW_LTYPE},     {"POINT", DXF_KW_POINT},     {"POLYLINE", DXF_KW_POLYLINE},
    {"SECTION", DXF_KW_SECTION}, {"SHAPE", DXF_KW_SHAPE},     {"SOLID", DXF_KW_SOLID},
    {"STYLE", DXF_KW_STYLE},     {"TABLE", DXF_KW_TABLE},     {"TABLES", DXF_KW_TABLES},
    {"TEXT", DXF_KW_TEXT},       {"TRACE", DXF_KW_TRACE},     {"VERTEX", DXF_KW_VERTEX},
    {"VIEW", DXF_KW_VIEW},       {"DIMENSION", DXF_KW_DIMENSION}, {"3DFACE", DXF_KW_3DFACE},
    {"3DLINE", DXF_KW_3DLINE},   {"$LTSCALE", DXF_KW_LTSCALE}, {"3DSOLID", DXF_KW_3DSOLID},
    {"ELLIPSE", DXF_KW_ELLIPSE}, {"999", DXF_GC_999},
};

// The keyword table: entries of each bucket, newest first.
struct Keyword_Entry {
  std::string_view text;
  std::int16_t token;
};
struct Keyword_Table {
  bool built = false;
  std::array<std::vector<Keyword_Entry>, 32> buckets;
  std::array<std::int16_t, 1000> by_code{};  // the tokens of the group codes (numeric keywords)
};
Keyword_Table keyword_table;

void build_table() {
  for (auto& bucket : keyword_table.buckets) bucket.clear();
  for (const DXF_Keyword& keyword : kKeywords) {
    const std::string_view text(keyword.text);
    std::vector<Keyword_Entry>& bucket = keyword_table.buckets[static_cast<std::size_t>(DXF_Keyword_Bucket(text))];
    bool present = false;
    for (const Keyword_Entry& e : bucket) present = present || e.text == text;
    if (!present) bucket.insert(bucket.begin(), {text, keyword.token});
  }
  keyword_table.by_code.fill(DXF_NO_TOKEN);
  for (const auto& bucket : keyword_table.buckets)
    for (const Keyword_Entry& e : bucket) {
      if (e.text.empty() || e.text.size() > 3) continue;
      int code = 0;
      bool number = true;
      for (char c : e.text) number = number && c >= '0' && c <= '9', code = number ? code * 10 + (c - '0') : 0;
      if (number) keyword_table.by_code[static_cast<std::size_t>(code)] = e.token;
    }
  keyword_table.built = true;
}

// The file being read and where in it the reader stands.
struct Reader {
  LX_File_Reader* file = nullptr;
  LX_Byte_Cursor chunk;
  bool binary = false;
  bool two_byte = false;
  bool buffer = false;
  bool at_end = false;
  int tag_counter = 0;
  std::string tag_str;
  std::string_view last_text;  // the last ASCII tag DXF_Next_Token read, until the next read
  std::string line;
  bool pending_lf = false;  // a CR ended the last chunk: a following LF belongs to it
  bool pending_cr = false;  // the same for LF then CR
};
Reader reader;

constexpr std::size_t kChunk = LX_File_Reader::kBlockSize;

// The next block of the file; false at its end. A read that fails is no
// end of the data.
bool refill() {
  if (!reader.file || !reader.file->Read_Some(kChunk, &reader.chunk)) {
    if (reader.file && reader.file->Error())
      LX_Read_Failed("DXF", reader.file->Path().c_str(), reader.file->Error_Number());
    reader.at_end = true;
    return false;
  }
  return true;
}

// The next byte, or -1 at the end of the data.
int next_byte() {
  if (reader.chunk.At_End() && !refill()) return -1;
  ++dxfLine;
  return reader.chunk.U8();
}

// n bytes into out; false at the end of the data (out then holds zeros).
bool next_bytes(unsigned char* out, std::size_t n) {
  if (reader.chunk.Remaining() >= n) {
    reader.chunk.Copy(out, n);
    dxfLine += static_cast<long>(n);
    return true;
  }
  for (std::size_t i = 0; i < n; ++i) {
    int b = next_byte();
    if (b < 0) {
      std::memset(out, 0, n);
      return false;
    }
    out[i] = static_cast<unsigned char>(b);
  }
  return true;
}

// The first CR or LF in [p, end), or end. Eight bytes at a time while
// eight are left: a byte equal to CR or LF is a zero byte of the word
// xored with it, and the lowest zero byte is found exactly.
const unsigned char* line_break(const unsigned char* p, const unsigned char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t lf = word ^ (kOnes * '\n'), cr = word ^ (kOnes * '\r');
    const std::uint64_t hits = ((lf - kOnes) & ~lf & kHighs) | ((cr - kOnes) & ~cr & kHighs);
    if (hits) {
      if constexpr (std::endian::native == std::endian::little) return p + (__builtin_ctzll(hits) >> 3);
      break;
    }
    p += 8;
  }
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

// next_line for a line that ends at or beyond the end of the block.
[[gnu::noinline]] bool next_line_across(std::string_view* out) {
  std::string& whole = reader.line;
  whole.clear();
  bool pieces = false;
  for (;;) {
    if (reader.chunk.At_End()) {
      if (!refill()) {
        if (!pieces) return false;
        ++dxfLine;  // a last line that nothing follows still counts
        *out = whole;
        return true;
      }
      // A line break split across two blocks.
      const unsigned char first = *reader.chunk.Here();
      if ((reader.pending_lf && first == '\n') || (reader.pending_cr && first == '\r')) reader.chunk.Skip(1);
      reader.pending_lf = reader.pending_cr = false;
      continue;
    }
    const unsigned char* base = reader.chunk.Here();
    const std::size_t left = reader.chunk.Remaining();
    std::size_t length = 0;
    while (length < left && base[length] != '\n' && base[length] != '\r') ++length;
    if (length == left) {
      whole.append(reinterpret_cast<const char*>(base), left);
      reader.chunk.Skip(left);
      pieces = true;
      continue;
    }
    const unsigned char terminator = base[length];
    const unsigned char partner = terminator == '\r' ? '\n' : '\r';
    reader.chunk.Skip(length + 1);
    if (reader.chunk.At_End())
      (terminator == '\r' ? reader.pending_lf : reader.pending_cr) = true;
    else if (*reader.chunk.Here() == partner)
      reader.chunk.Skip(1);
    ++dxfLine;
    if (pieces) {
      whole.append(reinterpret_cast<const char*>(base), length);
      *out = whole;
    } else {
      *out = std::string_view(reinterpret_cast<const char*>(base), length);
    }
    return true;
  }
}

// ASCII: the next line without its line break; false at the end of the file.
inline bool next_line(std::string_view* out) {
  // The common case: the line and the byte after its break are in this block.
  const unsigned char* base = reader.chunk.Here();
  const unsigned char* end = base + reader.chunk.Remaining();
  const unsigned char* p = line_break(base, end);
  if (end - p < 2) return next_line_across(out);
  const std::size_t length = static_cast<std::size_t>(p - base);
  const unsigned char partner = *p == '\r' ? '\n' : '\r';
  reader.chunk.Skip(length + (p[1] == partner ? 2 : 1));
  ++dxfLine;
  *out = std::string_view(reinterpret_cast<const char*>(base), length);
  return true;
}

// The data end before the drawing's EOF group: the file is cut short.
[[noreturn]] void premature_end() { throw DXF_File_Cut{}; }

// The next ASCII line; the end of the file is a cut.
[[gnu::noinline, gnu::cold]] void line_too_long(std::size_t limit) {
  DXF_Report(LX_RECOVERABLE, LX_Format("Warning error: Line length exceeded %d byte maximum length at line %ld.",
                                       static_cast<int>(limit + 3), dxfLine));
}

inline std::string_view ascii_line(std::size_t limit) {
  std::string_view text;
  if (!next_line(&text)) premature_end();
  if (text.size() > limit) line_too_long(limit);
  return text;
}

// Sets of blanks, a bit for each character code up to the space.
constexpr std::uint64_t blank_set(std::string_view blanks) {
  std::uint64_t set = 0;
  for (char c : blanks) set |= std::uint64_t{1} << static_cast<unsigned char>(c);
  return set;
}
constexpr std::uint64_t kSpaceTab = blank_set(" \t");
constexpr std::uint64_t kLineBlanks = blank_set(" \t\r\n");
constexpr std::uint64_t kAllBlanks = blank_set(" \t\r\n\v\f");

std::string_view strip_leading(std::string_view text, std::uint64_t blanks) {
  std::size_t first = 0;
  while (first < text.size()) {
    const auto c = static_cast<unsigned char>(text[first]);
    if (c > ' ' || !((blanks >> c) & 1)) break;
    ++first;
  }
  return text.substr(first);
}

// --- binary values ----------------------------------------------------------------------

struct Binary_Value {
  DXF_Value_Type type = DXF_Value_Type::None;
  std::string text;  // strings and chunks
  double number = 0;
  long long integer = 0;
  bool ended = false;  // the data ended inside the value
  long start = 0;      // the file offset of its first byte
};

// Reads the value of last_group_code into value; flips to a group code.
void read_binary_value(Binary_Value* value) {
  value->start = dxfLine - 1;
  expecting_group_code = 1;
  value->type = DXF_Binary_Value_Type(last_group_code);
  value->ended = false;
  value->text.clear();
  unsigned char bytes[8];
  switch (value->type) {
    case DXF_Value_Type::String: {
      int b;
      while ((b = next_byte()) > 0) value->text.push_back(static_cast<char>(b));
      value->ended = b < 0;  // no zero byte ends it
      break;
    }
    case DXF_Value_Type::Chunk: {
      int length = next_byte();
      if (length < 0) {
        value->ended = true;
        break;
      }
      static const char kHex[] = "0123456789ABCDEF";
      for (int i = 0; i < length; ++i) {
        int b = next_byte();
        if (b < 0) {
          value->ended = true;
          break;
        }
        value->text.push_back(kHex[b >> 4]);
        value->text.push_back(kHex[b & 15]);
      }
      break;
    }
    case DXF_Value_Type::Double: {
      value->ended = !next_bytes(bytes, 8);
      std::uint64_t bits = 0;
      for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
      std::memcpy(&value->number, &bits, sizeof bits);
      break;
    }
    case DXF_Value_Type::Int16:
      value->ended = !next_bytes(bytes, 2);
      value->integer = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
      break;
    case DXF_Value_Type::Int32:
      value->ended = !next_bytes(bytes, 4);
      value->integer = static_cast<std::int32_t>(std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                                                 (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24));
      break;
    case DXF_Value_Type::Int64: {
      value->ended = !next_bytes(bytes, 8);
      std::uint64_t bits = 0;
      for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
      value->integer = static_cast<long long>(bits);
      break;
    }
    case DXF_Value_Type::Bool: {
      int b = next_byte();
      value->ended = b < 0;
      value->integer = b < 0 ? 0 : b;
      break;
    }
    case DXF_Value_Type::None:
      break;
  }
  if (value->ended) premature_end();
}

// Reads a binary group code; the end of the data is a cut.
void read_binary_code() {
  int code;
  if (reader.two_byte) {
    unsigned char b[2];
    if (!next_bytes(b, 2)) premature_end();
    code = static_cast<std::int16_t>(b[0] | (b[1] << 8));
    if (code < 0 || DXF_Binary_Value_Type(code) == DXF_Value_Type::None) {
      DXF_Report(LX_FATAL, LX_Format("Fatal error: Unknown binary group code '%lx' found at file offset %lx. This is "
                                     "probably an undocumented AutoDesk DXF group code. Cannot continue.",
                                     static_cast<unsigned long>(static_cast<std::uint16_t>(code)),
                                     static_cast<unsigned long>(dxfLine)));
    }
  } else {
    int b = next_byte();
    if (b < 0) premature_end();
    if (b == 255) {
      unsigned char e[2];
      if (!next_bytes(e, 2)) premature_end();
      code = e[0] | (e[1] << 8);
      if (code < 999 || DXF_Binary_Value_Type(code) == DXF_Value_Type::None) {
        DXF_Report(LX_FATAL,
                   LX_Format("Fatal error: Unknown binary extended group code '%lx' found at file offset %lx. This is "
                             "probably an undocumented AutoDesk DXF group code. Cannot continue.",
                             static_cast<unsigned long>(code), static_cast<unsigned long>(dxfLine)));
      }
    } else {
      code = b;
      if (DXF_Binary_Value_Type(code) == DXF_Value_Type::None) {
        DXF_Report(LX_FATAL, LX_Format("Fatal error: Unknown binary group code '%lx' found at file offset %lx. This "
                                       "is probably an undocumented AutoDesk DXF group code. Cannot continue.",
                                       static_cast<unsigned long>(code), static_cast<unsigned long>(dxfLine)));
      }
    }
  }
  last_group_code = code;
  expecting_group_code = 0;
}

Binary_Value binary_value;

// The text of a decoded binary value, as get_tag shows it.
void value_text(const Binary_Value& v, std::string* out) {
  switch (v.type) {
    case DXF_Value_Type::String:
    case DXF_Value_Type::Chunk:
      *out = v.text;
      break;
    case DXF_Value_Type::Double:
      *out = LX_Format("%lf", v.number);
      break;
    case DXF_Value_Type::Int16:
      *out = std::to_string(static_cast<std::uint16_t>(v.integer));
      break;
    default:
      *out = std::to_string(v.integer);
      break;
  }
}

// A number read from a file as the program goes on with it: no NaN, and a
// value beyond the double range is the largest double.
double finite_number(double value) {
  if (std::isnan(value)) return 0.0;
  if (std::isinf(value)) return value > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
  return value;
}

// The common number of a drawing, digits with a point and no exponent,
// when it fits the exact case: at most 19 digits whose integer is below
// 2^53 and at most 22 of them after the point. Both the integer and the
// power of ten are exact doubles, so the one division rounds as
// from_chars does. False for anything else; *used (when asked) says how
// much of the text it took.
bool plain_decimal(std::string_view text, double* out, std::size_t* used = nullptr) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::uint64_t mantissa = 0;
  std::size_t i = 0, digits = 0, fraction = 0;
  const std::size_t n = text.size();
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) mantissa = mantissa * 10 + (text[i] - '0');
  if (i < n && text[i] == '.') {
    for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits, ++fraction)
      mantissa = mantissa * 10 + (text[i] - '0');
  }
  if (digits == 0 || digits > 19 || fraction > 22 || mantissa > (std::uint64_t{1} << 53)) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) return false;
  *out = static_cast<double>(mantissa) / kPowers[fraction];
  if (used) *used = i;
  return true;
}

// atof: leading white space, an optional sign, then as much of a number as
// there is; 0 without one. An infinity or NaN as written.
double read_double(std::string_view text) {
  text = strip_leading(text, kAllBlanks);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) return 0.0;
  }
  double value = 0.0;
  if (plain_decimal(text, &value)) return negative ? -value : value;
  // Too large (an infinity) or too small (0).
  if (LX_Read_Real(text.data(), text.data() + text.size(), value).ec != std::errc()) value = 0.0;
  return negative ? -value : value;
}

// The value of an ASCII real group: its first word read whole by the
// number rule (the common plain decimal by the exact path). A number the
// scene cannot hold, or a word that begins as a number and is none (1e,
// 0x1p3, 1.2.3), refuses the drawing; a word that is no number at all
// reads as atof reads it.
double text_real(std::string_view text) {
  const std::string_view word = LX_First_Word(text);
  std::string_view digits = word;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  double value = 0.0;
  std::size_t used = 0;
  if (plain_decimal(digits, &value, &used) && used == digits.size()) return negative ? -value : value;
  const char* path = reader.file ? reader.file->Path().c_str() : "";
  switch (LX_Read_Number_Word(word, &value)) {
    case LX_Number_Word::Number: return value;
    case LX_Number_Word::Not_Held: LX_Refuse_Number("DXF", path, dxfLine, word);
    case LX_Number_Word::Malformed: LX_Refuse_Malformed_Number("DXF", path, dxfLine, word);
    case LX_Number_Word::None: break;
  }
  return read_double(text);
}

// atoi cut to 16 bits.
std::int16_t parse_int16(std::string_view text) {
  text = strip_leading(text, kAllBlanks);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > (1LL << 40)) break;
  }
  if (negative) value = -value;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFF));
}

void count_tag() {
  if (reader.tag_counter > 500) {
    reader.tag_counter = 0;
    const DxfModel* model = dxfGetModel();
    DXF_Check_For_Abort(DXF_File_Position(), DXF_File_Length(), -1, model ? model->polygon_count : 0);
  }
  ++reader.tag_counter;
}

}  // namespace

std::span<const DXF_Keyword> DXF_Keywords() { return kKeywords; }

int DXF_Keyword_Bucket(std::string_view text) {
  if (text.empty()) return 0;
  unsigned bucket = (static_cast<unsigned char>(text[0]) * 4u) % 32u;
  for (std::size_t i = 1; i < text.size(); ++i) bucket = (bucket + static_cast<unsigned char>(text[i])) % 32u;
  return static_cast<int>(bucket);
}

DXF_Value_Type DXF_Binary_Value_Type(int c) {
  using T = DXF_Value_Type;
  if (c < 0) return T::None;
  if (c <= 9) return T::String;
  if (c <= 59) return T::Double;
  if (c <= 79) return T::Int16;
  if (c >= 90 && c <= 99) return T::Int32;
  if (c == 100 || c == 102 || c == 105) return T::String;
  if (c >= 110 && c <= 149) return T::Double;
  if (c >= 160 && c <= 169) return T::Int64;
  if (c >= 170 && c <= 179) return T::Int16;
  if (c >= 210 && c <= 239) return T::Double;
  if (c >= 270 && c <= 289) return T::Int16;
  if (c >= 290 && c <= 299) return T::Bool;
  if (c >= 300 && c <= 309) return T::String;
  if (c >= 310 && c <= 319) return T::Chunk;
  if (c >= 320 && c <= 369) return T::String;
  if (c >= 370 && c <= 389) return T::Int16;
  if (c >= 390 && c <= 399) return T::String;
  if (c >= 400 && c <= 409) return T::Int16;
  if (c >= 410 && c <= 419) return T::String;
  if (c >= 420 && c <= 429) return T::Int32;
  if (c >= 430 && c <= 439) return T::String;
  if (c >= 440 && c <= 459) return T::Int32;
  if (c >= 460 && c <= 469) return T::Double;
  if (c >= 470 && c <= 481) return T::String;
  if (c == 999) return T::String;
  if (c == 1004) return T::Chunk;
  if (c >= 1000 && c <= 1009) return T::String;
  if (c >= 1010 && c <= 1059) return T::Double;
  if (c >= 1060 && c <= 1070) return T::Int16;
  if (c == 1071) return T::Int32;
  return T::None;
}

void DXF_Reader_Attach(LX_File_Reader* file, bool binary, bool two_byte_codes) {
  reader.file = file;
  reader.chunk = LX_Byte_Cursor();
  reader.binary = binary;
  reader.two_byte = two_byte_codes;
  reader.at_end = false;
  reader.tag_counter = 0;
  reader.pending_lf = reader.pending_cr = false;
  expecting_group_code = 1;
  last_group_code = 0;
  // dxfLine is the file offset of the next byte + 1 in binary files.
  dxfLine = binary ? static_cast<long>(file ? file->Position() : 0) + 1 : 0;
}

void DXF_Reader_Detach() {
  reader.file = nullptr;
  reader.chunk = LX_Byte_Cursor();
}

int DXF_Alloc_File_Read_Buffer() {
  reader.buffer = true;
  reader.at_end = false;
  return 1;
}

void DXF_Free_File_Read_Buffer() {
  reader.buffer = false;
  reader.at_end = false;
}

bool DXF_Buffered_feof() {
  if (!reader.chunk.At_End()) return false;
  return reader.at_end || !reader.file || reader.file->At_End();
}

long long DXF_File_Position() {
  return reader.file ? static_cast<long long>(reader.file->Position() - reader.chunk.Remaining()) : 0;
}

long long DXF_File_Length() { return reader.file ? static_cast<long long>(reader.file->Size()) : 0; }

namespace {

// The token of a tag's text. Group codes are looked up by number: a
// keyword that is a number is written without leading zeros.
int token_of(std::string_view t) {
  if (t.empty()) return DXF_NO_TOKEN;
  if (!keyword_table.built) build_table();
  if (t.size() <= 3) {
    int code = 0;
    bool number = true;
    for (char c : t) number = number && c >= '0' && c <= '9', code = number ? code * 10 + (c - '0') : 0;
    if (number) return t[0] == '0' && t.size() > 1 ? static_cast<int>(DXF_NO_TOKEN) : keyword_table.by_code[static_cast<std::size_t>(code)];
  }
  for (const Keyword_Entry& e : keyword_table.buckets[static_cast<std::size_t>(DXF_Keyword_Bucket(t))])
    if (t == e.text) return e.token;
  return DXF_NO_TOKEN;
}

// The next ASCII tag, as get_tag gives it, valid until the next read
// (the tag counted already).
std::string_view read_ascii_tag() {
  std::string_view text = ascii_line(508);
  // A byte-order mark before the first group code (a UTF-8 drawing).
  if (dxfLine == 1) text.remove_prefix(LX_Byte_Order_Mark_Length(text));
  text = strip_leading(text, kSpaceTab);
  // Trailing blanks are no part of a code or keyword.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view next_ascii_tag() {
  count_tag();
  return read_ascii_tag();
}

// The token of the next ASCII tag when it is the common one, a group code
// of one to three digits without a leading zero, blanks around it allowed,
// whose line and the byte after its break lie in this block: read in one
// pass. -1, and nothing read, for anything else.
int quick_group_code() {
  const unsigned char* p = reader.chunk.Here();
  const unsigned char* end = p + reader.chunk.Remaining();
  if (dxfLine == 0) return -1;  // the first line may begin with a byte-order mark
  const unsigned char* q = p;
  while (q < end && (*q == ' ' || *q == '\t')) ++q;
  const unsigned char* digits = q;
  int code = 0;
  while (q < end && q - digits < 4 && *q >= '0' && *q <= '9') code = code * 10 + (*q++ - '0');
  const std::ptrdiff_t count = q - digits;
  if (count == 0 || count > 3 || (count > 1 && *digits == '0')) return -1;
  while (q < end && (*q == ' ' || *q == '\t')) ++q;
  if (end - q < 2 || (*q != '\n' && *q != '\r') || q - p > 508) return -1;
  const unsigned char partner = *q == '\r' ? '\n' : '\r';
  reader.chunk.Skip(static_cast<std::size_t>(q - p) + (q[1] == partner ? 2 : 1));
  ++dxfLine;
  if (!keyword_table.built) build_table();
  return keyword_table.by_code[static_cast<std::size_t>(code)];
}

}  // namespace

const char* get_tag() {
  if (!reader.binary) {
    reader.tag_str.assign(next_ascii_tag());
    return reader.tag_str.c_str();
  }
  count_tag();
  if (expecting_group_code) {
    read_binary_code();
    reader.tag_str = std::to_string(last_group_code);
    return reader.tag_str.c_str();
  }
  read_binary_value(&binary_value);
  value_text(binary_value, &reader.tag_str);
  return reader.tag_str.c_str();
}

int get_tag_token(const char* text) {
  if (!text) return DXF_T_EOF;
  return token_of(text);
}

int DXF_Next_Token() {
  if (reader.binary) return get_tag_token(get_tag());
  count_tag();
  const int quick = quick_group_code();
  if (quick >= 0) {
    reader.last_text = {};
    return quick;
  }
  reader.last_text = read_ascii_tag();
  return token_of(reader.last_text);
}

std::string_view DXF_Last_Tag() { return reader.binary ? std::string_view(reader.tag_str) : reader.last_text; }

std::string_view DXF_Token_Text(int token) {
  for (const DXF_Keyword& k : kKeywords)
    if (k.token == token) return k.text;
  return {};
}

void destroyHashTable() {
  for (auto& bucket : keyword_table.buckets) {
    bucket.clear();
    bucket.shrink_to_fit();
  }
  keyword_table.built = false;
}

void skip_next_entry() {
  if (expecting_group_code)
    read_binary_code();
  else
    read_binary_value(&binary_value);
}

void DXF_Skip_Value() {
  if (reader.binary)
    skip_next_entry();
  else
    get_string(nullptr);
}

void get_string(std::string* out) {
  std::string_view text;
  std::string holder;
  if (reader.binary) {
    read_binary_value(&binary_value);
    value_text(binary_value, &holder);
    text = holder;
  } else {
    text = ascii_line(4092);
  }
  text = strip_leading(text, kLineBlanks);
  if (out) out->assign(text);
}

double get_double() {
  if (reader.binary) {
    read_binary_value(&binary_value);
    double value = 0.0;
    switch (binary_value.type) {
      case DXF_Value_Type::Double:
        value = binary_value.number;
        break;
      case DXF_Value_Type::String:
      case DXF_Value_Type::Chunk:
        value = read_double(binary_value.text);
        break;
      default:
        return static_cast<double>(binary_value.integer);
    }
    // A number the scene cannot hold refuses the drawing, by its byte.
    if (!LX_Number_Held(value)) [[unlikely]]
      LX_Refuse_Number_At_Byte("DXF", reader.file ? reader.file->Path().c_str() : "",
                               static_cast<std::uint64_t>(binary_value.start), value);
    return value;
  }
  count_tag();
  return text_real(ascii_line(508));
}

std::int16_t get_int() {
  if (reader.binary) {
    read_binary_value(&binary_value);
    switch (binary_value.type) {
      case DXF_Value_Type::Double: {
        const double v = finite_number(binary_value.number);
        const double clamped = v < -32768.0 ? -32768.0 : (v > 32767.0 ? 32767.0 : v);
        return static_cast<std::int16_t>(clamped);
      }
      case DXF_Value_Type::String:
      case DXF_Value_Type::Chunk:
        return parse_int16(binary_value.text);
      default:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(binary_value.integer)));
    }
  }
  return parse_int16(ascii_line(508));
}

void get_color_num(std::string* out) {
  int value = get_int();
  if (value < 0) value = 0;
  if (value > 256) value = 256;
  if (out) *out = std::to_string(value);
}
