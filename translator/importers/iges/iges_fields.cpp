// Line input and field readers of the IGES reader: physical lines out of
// the file's blocks, 80-column lines (joined when cut short, checked for
// length, a Terminate line supplied when the file ends without one), the
// characters of the current section, and the fixed-column and free-format
// fields. Every failure here is fatal and ends the import.
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/importers/iges/iges_import.h"

namespace {

constexpr char kMissingTerminate[] =
    "\nError: No terminator 'T' section found at end of IGES file. IGES file may be corrupt or badly formatted. "
    "Attempting to load in IGES file regardless of missing Terminator section by inserting a new Terminator "
    "section.\n";
constexpr char kEndOfFile[] = "Error: Unexpected End of file\n";

// Longest number field and Hollerith count, without the terminator.
constexpr std::size_t kNumberText = 31;
constexpr std::size_t kCountText = 11;

// Looks at the next byte without taking it, reading the next block once the current one is used
// up, so a caller can look across a block edge. At the end of the file it gives false and leaves c
// alone.
bool peek_byte(iges_file_info* f, unsigned char* c) {
  if (f->chunk.At_End() && !f->reader->Read_Some(LX_File_Reader::kBlockSize, &f->chunk)) return false;
  *c = *f->chunk.Here();
  return true;
}

bool is_line_end(unsigned char c) { return c == '\r' || c == '\n'; }

// One physical line: at most size - 1 bytes, a CR or LF (and every CR and
// LF after it) stored as one line feed. False when the file ends before a
// line end: the bytes of a last line without one are dropped. Blank lines
// are passed over.
bool read_physical_line(iges_file_info* f, char* destination, int size, std::int32_t* length) {
  std::size_t n = 0;
  // One place is kept for the terminator. The line feed needs no extra place: it is stored only
  // when a line end turned up before the limit.
  const std::size_t most = static_cast<std::size_t>(size) - 1;
  for (;;) {
    if (f->chunk.At_End() && !f->reader->Read_Some(LX_File_Reader::kBlockSize, &f->chunk)) return false;
    const unsigned char* base = f->chunk.Here();
    std::size_t left = f->chunk.Remaining();
    // Leading line ends are dropped only while nothing is stored. Once n is above 0, a line end at
    // the front of a new block closes the line begun in the block before.
    if (n == 0) {
      std::size_t blank = 0;
      while (blank < left && is_line_end(base[blank])) ++blank;
      f->chunk.Skip(blank);
      if (blank == left) continue;
      base += blank;
      left -= blank;
    }
    const std::size_t take = left < most - n ? left : most - n;
    const void* lf = std::memchr(base, '\n', take);
    std::size_t k = lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - base) : take;
    // The second search covers only the bytes before the line feed, so the earlier of the two ends
    // the line. For "AB\r\n" the LF gives k = 3, then the CR gives k = 2.
    if (const void* cr = std::memchr(base, '\r', k)) k = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - base);
    std::memcpy(destination + n, base, k);
    n += k;
    f->chunk.Skip(k);
    // k falls short of take only when a line end was found. Peeking rather than scanning the block
    // also drops an LF whose CR was the last byte of the previous block.
    if (k < take) {
      unsigned char c;
      while (peek_byte(f, &c) && is_line_end(c)) f->chunk.Skip(1);
      destination[n++] = '\n';
      destination[n] = '\0';
      *length = static_cast<std::int32_t>(n);
      return true;
    }
    // A full buffer is handed back without a line feed, and the rest of the line stays in the
    // chunk. Otherwise the block ran out, and the loop goes on with the next one.
    if (n == most) {
      destination[n] = '\0';
      *length = static_cast<std::int32_t>(n);
      return true;
    }
  }
}

// Builds the line in the shape a read one has: 80 columns and a line feed, 81 bytes, with the
// section letter at index 72. The length keeps iges_get_line from trying to join another line to
// it.
void supply_terminate_line(iges_file_info* f) {
  std::memset(f->line, ' ', 80);
  std::string counts =
      LX_Format("S%7dG%7dD%7dP%7d", f->start_lines, f->global_lines, f->directory_lines, f->parameter_lines);
  // Copied without a terminator, so the blanks after the four counts stay in place up to the
  // section letter.
  std::memcpy(f->line, counts.data(), counts.size() < 72 ? counts.size() : 72);
  f->line[72] = 'T';
  f->line[79] = '1';
  f->line[80] = '\n';
  f->line[81] = '\0';
  f->line_length = 81;
}

[[noreturn]] void wrong_length(const iges_file_info* f) {
  iges_fatal(LX_Format("Input line incorrect length at line number %d.\n", f->line_number));
}

// The bytes the file can still deliver, the current line's rest included.
std::int64_t data_left() {
  const iges_file_info* f = curr_file_info;
  if (!f || !f->reader) return 0;
  // The whole line buffer is counted instead of the unread part of the line, so the answer errs on
  // the high side. It serves as an upper limit for counts, not as an exact size.
  return static_cast<std::int64_t>(f->reader->Remaining() + f->chunk.Remaining()) + kIgesLineSize;
}

}  // namespace

// The C library's text-to-integer reading (blanks, a sign, digits), held
// to 32 bits.
std::int32_t iges_text_to_integer(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Holding the value at 2147483648 after each digit keeps the next multiplication far inside 64
    // bits, however many digits follow.
    if (value > 0x80000000LL) value = 0x80000000LL;
  }
  // The sign is applied before the upper limit, so -2147483648 can be reached while +2147483648
  // becomes 2147483647.
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<std::int32_t>(value);
}

namespace {

// The C library's text-to-double reading of the characters a real field
// may hold: the longest number at the front, 0 when there is none.
double text_to_double(const char* text, std::size_t length) {
  const char* first = text;
  const char* last = text + length;
  bool negative = false;
  // One sign is taken off here and put back at the end. A second one means there is no number, so
  // "+-5" gives 0.
  if (first < last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
    if (first < last && (*first == '+' || *first == '-')) return 0.0;
  }
  // Overflow gives a huge value, underflow zero, as strtod does.
  double value = 0.0;
  if (LX_Read_Real(first, last, value).ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

bool is_delimiter(int c) { return c == iges_parameter_delimiter || c == iges_record_delimiter; }

// Gives 1 when the delimiter closed the record and 0 when more fields follow. The flag is only set
// here, not cleared, so later readers such as get_vertex can still see that the record is over.
int end_of_field(int c) {
  if (c == iges_record_delimiter) {
    iges_record_ended = true;
    return 1;
  }
  return 0;
}

}  // namespace

void iges_fatal(const std::string& text) {
  Import_IO_Report_Error(LX_FATAL, text);
  throw Import_IO_Abort("", text);  // the report has left the import already
}

// Adds the current line to the message, or an empty text when no file is being read.
void iges_syntax_error(const char* message) {
  const char* line = curr_file_info ? curr_file_info->line : "";
  iges_fatal(LX_Format("\nError: %s:\n%s", message, line));
}

// Only one call in 100 builds a record and asks about an abort, so a user's abort may wait up to
// 100 calls.
void iges_progress_step(std::int64_t position, std::int64_t total) {
  if (++iges_progress_count < 100) return;
  iges_progress_count = 0;
  Import_Progress_Record record{20, static_cast<std::int32_t>(position), static_cast<std::int32_t>(total), -1, -1};
  if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
}

void iges_get_line() {
  iges_file_info* f = curr_file_info;
  iges_progress_step(static_cast<std::int64_t>(f->reader->Position()), f->file_length);
  if (!read_physical_line(f, f->line, kIgesLineSize, &f->line_length)) {
    // Without any parameter line there is nothing to convert, so the missing line is fatal. After
    // at least one, the import goes on with a supplied Terminate line.
    if (f->parameter_lines == 0) iges_fatal(kEndOfFile);
    Import_IO_Report_Error(LX_RECOVERABLE, kMissingTerminate);
    supply_terminate_line(f);
  }
  ++f->line_number;
  // The length includes the line feed: 79 columns pass as 80 bytes, while 78 columns are joined
  // with the next line. Each piece brings at least one character besides its line feed, so the
  // loop always gains ground.
  while (f->line_length < 80) {
    char next[kIgesLineSize];
    std::int32_t length = 0;
    if (!read_physical_line(f, next, kIgesLineSize, &length)) iges_fatal(kEndOfFile);
    // Tested before the first piece loses its line feed: two pieces of 40 columns count 41 + 41 =
    // 82 and pass, ending as 81 bytes. The test also keeps the copy below inside the line buffer.
    if (f->line_length + length >= 83) wrong_length(f);
    for (int i = 0; i < 2 && f->line_length > 0; ++i) {
      const char last = f->line[f->line_length - 1];
      if (last != '\r' && last != '\n') break;
      f->line[--f->line_length] = '\0';
    }
    std::memcpy(f->line + f->line_length, next, static_cast<std::size_t>(length) + 1);
    f->line_length += length;
    ++f->line_number;
  }
  if (f->line_length > 82) wrong_length(f);
  // The character readers step forward before they read, so -1 makes index 0 the next character.
  f->column = -1;
  // Index 72 is column 73, the section letter. These counts fill a supplied Terminate line, and
  // parameter_lines decides whether one may be supplied.
  switch (f->line[72]) {
    case 'S': ++f->start_lines; break;
    case 'G': ++f->global_lines; break;
    case 'D': ++f->directory_lines; break;
    case 'P':
      ++f->parameter_lines;
      ++f->record_lines;
      break;
    default: break;
  }
}

int iges_get_char() {
  iges_file_info* f = curr_file_info;
  // In the Parameter section the data end at column 64; columns 65 to 72 hold the directory
  // pointer and must not run into a field.
  const int last_column = f->section == 'P' ? 64 : 72;
  if (f->column >= last_column - 1) {
    iges_get_line();
    // The section is compared only after a new line is fetched, so a field or string may run on to
    // the next line but not into another section.
    if (f->line[72] != f->section) iges_syntax_error("Section changes while reading past end of line");
  }
  const int c = static_cast<unsigned char>(f->line[++f->column]);
  f->last_char = c;
  if (iges_debug_fp) std::fputc(c, iges_debug_fp);
  return c;
}

// Unlike iges_get_char, this takes every column up to the line end, sequence columns included, and
// does not check the section when it moves to a new line.
int iges_get_raw_char() {
  iges_file_info* f = curr_file_info;
  int c = f->column + 1 < f->line_length ? static_cast<unsigned char>(f->line[++f->column]) : '\0';
  if (c == '\0' || c == '\n' || c == '\r') {
    iges_get_line();
    f->column = 0;
    c = static_cast<unsigned char>(f->line[0]);
  }
  if (iges_debug_fp) std::fputc(c, iges_debug_fp);
  f->last_char = c;
  return c;
}

void get_fl_string(char* destination) {
  iges_file_info* f = curr_file_info;
  const int start = f->column + 1;
  bool within_line = start + 8 <= f->line_length;
  // The length counts the line end, so the bytes are checked too. On a line of 79 columns a field
  // starting at index 72 passes the length test, yet its eighth byte is the line feed.
  for (int i = 0; within_line && i < 8; ++i) {
    const char c = f->line[start + i];
    within_line = c != '\0' && c != '\n' && c != '\r';
  }
  if (within_line) {
    // The usual case: the eight columns are on the current line.
    std::memcpy(destination, f->line + start, 8);
    // Leaves column and last_char as eight calls of iges_get_raw_char would, so both paths can be
    // mixed freely.
    f->column = start + 7;
    f->last_char = static_cast<unsigned char>(destination[7]);
    if (iges_debug_fp) std::fwrite(destination, 1, 8, iges_debug_fp);
  } else {
    for (int i = 0; i < 8; ++i) destination[i] = static_cast<char>(iges_get_raw_char());
  }
  destination[8] = '\0';
  if (iges_debug_fp) iges_debug_text(" Fixed length string: %s\n", destination);
}

// A blank field gives 0, and reading stops at the first character after the digits, so a blank
// inside a number cuts it short.
void get_fl_integer(std::int32_t* destination) {
  char text[9];
  get_fl_string(text);
  *destination = iges_text_to_integer(text);
  if (iges_debug_fp) iges_debug_text(" Fixed length integer: %d\n", *destination);
}

int get_ff_integer(std::int32_t* destination) {
  char text[kNumberText + 1];
  std::size_t n = 0;
  bool dropping = false;
  int c;
  while (!is_delimiter(c = iges_get_char())) {
    // Blanks are dropped wherever they stand, so "1 2" reads as 12. After a decimal point
    // everything up to the delimiter is passed over unchecked.
    if (dropping || c == ' ') continue;
    if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
      if (n == kNumberText) iges_syntax_error("Syntax error while parsing an integer");
      text[n++] = static_cast<char>(c);
    } else if (c == '.') {
      dropping = true;  // 3.75 reads as 3
    } else {
      iges_syntax_error("Syntax error while parsing an integer");
    }
  }
  text[n] = '\0';
  *destination = n ? iges_text_to_integer(text) : 0;
  if (iges_debug_fp) iges_debug_text(" Integer: %d\n", *destination);
  return end_of_field(c);
}

int get_ff_real(double* destination) { return get_ff_real_or(destination, 0.0); }

// The fallback is used only for a field that is empty or blank; a written 0 stays 0.
int get_ff_real_or(double* destination, double fallback) {
  char text[kNumberText + 1];
  std::size_t n = 0;
  int c;
  while (!is_delimiter(c = iges_get_char())) {
    if (c == ' ') continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e' || c == 'D') {
      if (n == kNumberText) iges_syntax_error("Syntax error while parsing a floating point real.");
      // D is the Fortran double-precision exponent letter: 1.5D3 is kept as 1.5E3 and reads as
      // 1500.
      text[n++] = static_cast<char>(c == 'D' ? 'E' : c);
    } else {
      iges_syntax_error("Syntax error while parsing a floating point real.");
    }
  }
  text[n] = '\0';
  // A field that begins as a number and is none (1E, 1.0E+, 1.2.3).
  double whole = 0.0;
  // Checked before the conversion, because text_to_double would settle for the number at the front
  // and take 1.2.3 as 1.2.
  if (n && LX_Read_Number_Word(std::string_view(text, n), &whole) == LX_Number_Word::Malformed)
    iges_syntax_error("Syntax error while parsing a floating point real.");
  *destination = n ? text_to_double(text, n) : fallback;
  // A number the scene cannot hold refuses the file.
  if (!LX_Number_Held(*destination)) [[unlikely]]
    LX_Refuse_Number("IGES", curr_file_info->file_name.c_str(), curr_file_info->line_number, text);
  if (iges_debug_fp) iges_debug_text(" Real: %g, ascii = %s\n", *destination, text);
  return end_of_field(c);
}

// Reads a Hollerith string: a count, an H, then that many characters, as in 5HHello. An empty
// field leaves the destination empty.
int get_ff_string(std::string* destination) {
  char count[kCountText + 1];
  std::size_t n = 0;
  destination->clear();
  for (;;) {
    const int c = iges_get_char();
    if (is_delimiter(c)) return end_of_field(c);
    if (c == ' ') continue;
    if (c == 'H') break;
    if (n == kCountText) iges_syntax_error("Syntax error while parsing a string count");
    count[n++] = static_cast<char>(c);
  }
  count[n] = '\0';
  if (n) {
    const std::int32_t length = iges_text_to_integer(count);
    // The count is checked before anything is kept for it.
    if (length > data_left()) iges_syntax_error("String runs past the end of the file");
    // The count alone decides where the string ends, so blanks and parameter delimiters inside it
    // are kept as text.
    for (std::int32_t i = 0; i < length; ++i) {
      const int c = iges_get_char();
      if (c == iges_record_delimiter) iges_syntax_error("Record delimiter reached while parsing a string");
      destination->push_back(static_cast<char>(c));
    }
  }
  if (iges_debug_fp) iges_debug_text(" String: %s\n", destination->c_str());
  // The end of a record is noted in iges_record_ended here; the result is 0 either way after a
  // counted string.
  iges_eat_delimiter();
  return 0;
}

// Passes over blanks and takes the delimiter that must follow a string. It returns the delimiter
// itself, not the 1 or 0 of the field readers.
int iges_eat_delimiter() {
  int c;
  while ((c = iges_get_char()) == ' ') {
  }
  if (!is_delimiter(c)) iges_syntax_error("Parameter or record delimiter expected");
  end_of_field(c);
  return c;
}

int get_vertex(double* x, double* y, double* z) {
  *x = *y = *z = 0.0;
  // Reading on after the record's end would take characters of the next record. With "10,20;" the
  // vertex is (10, 20, 0) and the result is 1.
  if (iges_record_ended) return 1;
  if (get_ff_real(x)) return 1;
  if (get_ff_real(y)) return 1;
  return get_ff_real(z);
}

// value_size matters only for the byte figure in the negative-count message; the upper limit
// compares the number of values with the bytes left.
std::size_t iges_checked_count(std::int64_t count, std::size_t value_size) {
  if (count == 0) iges_fatal("Internal error: Tried to allocate 0 bytes.\n");
  if (count < 0) {
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(count, static_cast<std::int64_t>(value_size), &bytes)) bytes = INT64_MIN;
    iges_fatal(LX_Format("Out of memory while allocating %ld bytes\n", static_cast<long>(bytes)));
  }
  // Every value takes at least its delimiter: a longer list cannot be in
  // the file, and nothing is allocated for it.
  if (count > data_left()) iges_syntax_error("List longer than the parameter data left in the file");
  return static_cast<std::size_t>(count);
}

// Does nothing when no listing file is open, so callers need not test for one.
void iges_listing(const char* format, ...) {
  if (!iges_verbose_fp) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(iges_verbose_fp, format, args);
  va_end(args);
}

void iges_debug_text(const char* format, ...) {
  if (!iges_debug_fp) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(iges_debug_fp, format, args);
  va_end(args);
}

void iges_print_tuple(double x, double y, double z, int end) {
  iges_listing("(%g,%g,%g)", x, y, z);
  if (end) iges_listing(".\n");
}

// Prints 16 floats stored row after row: element (3, 0) is matrix[12], the start of the last line.
void iges_show_matrix(const float* matrix) {
  for (int r = 0; r < 4; ++r) {
    iges_listing("\t\t");
    for (int c = 0; c < 4; ++c) iges_listing("%-9.6g ", static_cast<double>(matrix[r * 4 + c]));
    iges_listing("\n");
  }
}
