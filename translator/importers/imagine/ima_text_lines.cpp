// The lexical layer of text Imagine files: physical lines of at most 511
// characters (a carriage return or a line feed ends one; the last line of
// a file counts without a line end), logical lines without their comments,
// tokens, numbers (an exponent applied in one step), vectors and colours
// with their optional letters, and the Begin/End frame of every block.
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/imagine/ima_text.h"

namespace {

// A longer line is split: 600 characters come out as 511 and then 89, and Read_Line counts each
// piece as a line.
constexpr std::size_t kPhysicalLine = 511;

}  // namespace

// Returns false only when the file ends before a single character was read. The line end, if there
// is one, stays in `out`.
bool Ima_Text::physical_line(std::string& out) {
  out.clear();
  while (out.size() < kPhysicalLine) {
    // The cursor is a member, so what is left of a block after one line serves the next call, and
    // the file is read again only when the block is used up.
    if (chunk_.At_End() && !file_.Read_Some(LX_File_Reader::kBlockSize, &chunk_)) return !out.empty();
    const char c = static_cast<char>(chunk_.U8());
    out.push_back(c);
    if (c == '\n' || c == '\r') break;
  }
  return true;
}

// Strips comments and reduces separators to spaces, so Token and the number readers only have to
// deal with spaces. Comments nest, and comment_depth_ outlives the call, so a comment may span
// many lines; a quoted string cannot, since in_string starts afresh with each physical line.
bool Ima_Text::Read_Line() {
  std::string raw;
  for (;;) {
    if (!physical_line(raw)) {
      if (comment_depth_ > 0) Warn("Unterminated comment.\n");
      line_.clear();
      pos_ = 0;
      return false;
    }
    // Counted before the scan, so that messages about this line carry its own number.
    ++world_.line;
    line_.clear();
    pos_ = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      const char n = i + 1 < raw.size() ? raw[i + 1] : '\0';
      if (comment_depth_ > 0) {
        // Comment text is never copied, so a closed comment leaves nothing.
        if (c == '/' && n == '*') {
          ++comment_depth_;
          ++i;
        } else if (c == '*' && n == '/') {
          --comment_depth_;
          ++i;
        }
        continue;
      }
      if (c == '\n') break;
      // Inside quotes, comment marks, percent signs, brackets and equals signs are plain text. The
      // quotes themselves are copied too, because Token needs them to find the string's ends.
      if (in_string) {
        if (c == '"') in_string = false;
        line_.push_back(c == '\t' ? ' ' : c);
        continue;
      }
      if (c == '/' && n == '*') {
        ++comment_depth_;
        ++i;
        continue;
      }
      if (c == '*' && n == '/') ima_fail("ERROR!  '*/' before '/*'\n*** ABORT ***\n");
      // A percent sign outside quotes makes the rest of the line a comment.
      if (c == '%') break;
      if (c == '"') in_string = true;
      // Brackets and equals signs are mere decoration: Point[3] = 1 2 3 is read as the word Point
      // and four numbers.
      line_.push_back(c == '\t' || c == '[' || c == ']' || c == '=' ? ' ' : c);
    }
    if (line_.find_first_not_of(' ') != std::string::npos) return true;
  }
}

// Quotes are removed and the spaces between them kept. Characters beyond the limit are consumed
// but not stored, so with limit 4 and `upper` set, Translate yields TRAN and the next read starts
// at the following word. An exhausted line yields an empty string.
std::string Ima_Text::Token(std::size_t limit, bool upper) {
  skip_spaces();
  std::string token;
  bool quoted = false;
  while (pos_ < line_.size()) {
    const char c = line_[pos_];
    if (!quoted && c == ' ') break;
    ++pos_;
    if (c == '"') {
      if (quoted) break;
      quoted = true;
      continue;
    }
    if (limit == 0 || token.size() < limit)
      token.push_back(upper && !quoted ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
  }
  while (pos_ < line_.size() && line_[pos_] != ' ') ++pos_;
  // Trailing spaces go as well, so Line_Empty() is true right after the last word.
  skip_spaces();
  return token;
}

// Reads an optional minus and digits, and stops at the first other character: 12.5 gives 12 and
// leaves .5 on the line. Once the value reaches 1000000000000, further digits are consumed but
// ignored, so it cannot overflow.
long long Ima_Text::Int() {
  skip_spaces();
  std::size_t at = pos_;
  const bool negative = at < line_.size() && line_[at] == '-';
  if (negative) ++at;
  if (at >= line_.size() || !std::isdigit(static_cast<unsigned char>(line_[at]))) {
    int_parsed_ = false;
    return 0;
  }
  long long value = 0;
  for (; at < line_.size() && std::isdigit(static_cast<unsigned char>(line_[at])); ++at)
    if (value < 1000000000000LL) value = value * 10 + (line_[at] - '0');
  pos_ = at;
  skip_spaces();
  int_parsed_ = true;
  return negative ? -value : value;
}

// Collects the digits without the sign and converts them in one go: -.5e1 becomes .5e1, then 5,
// and is negated at the end. A missing exponent is written as e0.
double Ima_Text::Float() {
  skip_spaces();
  const std::size_t start = pos_;
  std::size_t at = pos_;
  const bool negative = at < line_.size() && line_[at] == '-';
  if (negative) ++at;
  if (at >= line_.size() || !(std::isdigit(static_cast<unsigned char>(line_[at])) || line_[at] == '.')) {
    float_parsed_ = false;
    return 0;
  }
  auto digit = [&](std::size_t i) { return i < line_.size() && std::isdigit(static_cast<unsigned char>(line_[i])); };
  std::string mantissa;
  for (; digit(at); ++at) mantissa.push_back(line_[at]);
  if (at < line_.size() && line_[at] == '.') {
    mantissa.push_back('.');
    for (++at; digit(at); ++at) mantissa.push_back(line_[at]);
  }
  long exponent = 0;
  if (at < line_.size() && (line_[at] == 'e' || line_[at] == 'E')) {
    ++at;
    bool down = false;
    if (at < line_.size() && (line_[at] == '-' || line_[at] == '+')) down = line_[at++] == '-';
    // The exponent is applied once, however many digits it has.
    for (; digit(at); ++at)
      if (exponent < 100000) exponent = exponent * 10 + (line_[at] - '0');
    if (down) exponent = -exponent;
  }
  // Noted before the spaces are skipped, so the refusal below quotes just the number.
  const std::size_t end = at;
  pos_ = at;
  skip_spaces();
  float_parsed_ = true;
  double value = 0;
  // A lone point passes the test at the top but has no digits to convert; it counts as a number of
  // value 0.
  if (mantissa.find_first_of("0123456789") != std::string::npos) {
    const std::string text = mantissa + "e" + std::to_string(exponent);
    value = std::strtod(text.c_str(), nullptr);
    // A number the scene cannot hold refuses the file.
    if (!LX_Number_Held(value))
      LX_Refuse_Number("Imagine", file_.Path().c_str(), Line(), std::string_view(line_).substr(start, end - start));
  }
  return negative ? -value : value;
}

// Reads up to three components, by position or by letter. Z 5 sets only the third and leaves the
// others as they were; 1 2 gives 1, 2, 0; a single 5 without a letter gives 5, 5, 5. After a
// letter has set a value, numbers without a letter are no longer read.
template <typename Set>
void Ima_Text::lettered(double out[3], const char letters[3], Set set) {
  bool seen_letter = false;
  int found = 0;
  for (int round = 0; round < 3; ++round) {
    skip_spaces();
    const char c = pos_ < line_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(line_[pos_]))) : 0;
    const char* letter = c ? std::strchr(letters, c) : nullptr;
    if (letter && *letter) {
      // Blanked out so that the number reader skips it, which also lets X5 work without a space.
      line_[pos_] = ' ';
      const double v = set();
      if (float_parsed_ || int_parsed_) {
        out[letter - letters] = v;
        seen_letter = true;
      }
      continue;
    }
    if (seen_letter) continue;
    const double v = set();
    const bool parsed = float_parsed_ || int_parsed_;
    out[round] = parsed ? v : 0;
    if (parsed) ++found;
  }
  if (!seen_letter && found == 1) out[1] = out[2] = out[0];
}

void Ima_Text::Vector(TDDD_Vec3& v) {
  double xyz[3] = {v.x, v.y, v.z};
  lettered(xyz, "XYZ", [this] {
    // lettered() accepts either flag, so the one Float does not set must be cleared, or an earlier
    // Int would make a missing number look found.
    int_parsed_ = false;
    return Float();
  });
  v = {xyz[0], xyz[1], xyz[2]};
}

void Ima_Text::Rgb_Float(TDDD_Vec3& c) {
  double rgb[3] = {c.x, c.y, c.z};
  lettered(rgb, "RGB", [this] {
    int_parsed_ = false;
    return Float();
  });
  c = {rgb[0], rgb[1], rgb[2]};
}

void Ima_Text::Rgb_Byte(TDDD_RGB& c) {
  double rgb[3] = {double(c[0]), double(c[1]), double(c[2])};
  lettered(rgb, "RGB", [this] {
    float_parsed_ = false;
    return static_cast<double>(Int());
  });
  // Keeps the low 8 bits without clamping, so 256 becomes 0 and -1 becomes 255.
  for (int k = 0; k < 3; ++k) c[std::size_t(k)] = static_cast<std::uint8_t>(static_cast<long long>(rgb[k]) & 0xff);
}

// Text beyond the buffer is cut off. The finished text is passed on as an argument, so percent
// signs in it are not taken as a format.
void Ima_Text::Warn(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  char text[1024];
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  Import_IO_printf("WARNING: Line %d: %s", world_.line, text);
}

void Ima_Text::Error(const char* text) { ima_fail(LX_Format("ERROR: Line %d: %s", world_.line, text)); }

// A missing Begin only draws a warning. The word found in its place is used up all the same, and
// the next one is taken as the comment.
std::string Ima_Text::Open_Block(const char* keyword) {
  if (Token(0, true) != "BEGIN") Warn("Bad syntax.  Missing 'Begin' after '%s'\n", keyword);
  return Token(0, false);
}

// The keyword must be given in at most four upper-case letters, as the word after END is cut and
// raised to that form before the comparison. A mismatch in the word or the comment only warns, and
// the block ends anyway. The end of the file also returns false, so the caller's loop stops in
// both cases.
bool Ima_Text::Statement(const char* keyword, const std::string& comment, std::string* statement) {
  for (;;) {
    if (!Read_Line()) return false;
    *statement = Token(4, true);
    if (*statement != "END") return true;
    const std::string closing = Token(4, true);
    if (closing != keyword) Warn("Expected 'END %s' but got: 'END %s'\n", keyword, closing.c_str());
    if (Token(0, false) != comment)
      Warn("'%s Begin' and 'End %s' quoted comments do not match\n", keyword, keyword);
    return false;
  }
}
