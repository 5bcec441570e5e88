// The elevation readers' input layer and token readers.
#include "translator/importers/dem/dem_input.h"

#include <cstdlib>

#include "translator/frontend/converter_setting_values.h"

namespace {

// Cuts the character stream of a DEM_Input into lines, words and numbers. The free-format readers
// take characters until one does not belong and push it back, so the next reader starts exactly
// there. Only one character can be held back at a time. Load_Head keeps the start of the file in
// memory, where Seek_Head can go back over it, while refill fetches further blocks.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

// Read_Some may deliver less than asked, hence the loop. A file shorter than `bytes` simply leaves
// a shorter head.
void DEM_Input::Load_Head(std::size_t bytes) {
  head_.clear();
  head_pos_ = 0;
  while (head_.size() < bytes) {
    LX_Byte_Cursor piece;
    if (!file_.Read_Some(bytes - head_.size(), &piece)) break;
    head_.append(reinterpret_cast<const char*>(piece.Here()), piece.Size());
  }
}

bool DEM_Input::Seek_Head(std::size_t offset) {
  // A pushed-back character belongs to the old place and must not turn up at the new one.
  pushed_ = -1;
  if (offset > head_.size()) {
    head_pos_ = head_.size();
    ended_ = true;
    return false;
  }
  head_pos_ = offset;
  ended_ = false;
  return true;
}

bool DEM_Input::refill() {
  if (!file_.Read_Some(LX_File_Reader::kBlockSize, &chunk_)) {
    ended_ = true;
    return false;
  }
  return true;
}

// Bytes fetched but not yet handed out are taken off again. With a head of 1024 bytes read up to
// 100 and no chunk left, this is 1024 - 924 = 100, or 99 with a character pushed back.
std::uint64_t DEM_Input::Position() const {
  std::uint64_t taken = file_.Position() - chunk_.Remaining();
  if (head_pos_ < head_.size()) taken -= head_.size() - head_pos_;
  if (pushed_ >= 0 && taken > 0) --taken;
  return taken;
}

bool DEM_Read_Line(DEM_Input& in, std::size_t size, std::string* text) {
  text->clear();
  // `size` counts a terminator, as for a C buffer, so at most size - 1 characters are taken. The
  // line end stays in the text; of a "\r\n" pair, the "\n" is left for the next read.
  while (text->size() + 1 < size) {
    const int c = in.Get();
    if (c < 0) break;
    text->push_back(static_cast<char>(c));
    if (c == '\r' || c == '\n') break;
  }
  return !text->empty();
}

bool DEM_Read_Integer(DEM_Input& in, long* value) {
  int c = in.Get();
  while (c >= 0 && is_space(c)) c = in.Get();
  if (c < 0) return false;
  std::string token;
  for (;;) {
    token.push_back(static_cast<char>(c));
    c = in.Get();
    if (c < 0) break;
    // A minus also ends the number, so columns that touch, such as "12-34", read as 12 and then
    // -34.
    if (is_space(c) || c == '-') {
      in.Push(c);
      break;
    }
  }
  *value = Leading_Integer(token);
  return true;
}

double DEM_Text_To_Real(std::string text) {
  for (char& ch : text)
    if (ch == 'D' || ch == 'd') ch = 'E';
  return std::strtod(text.c_str(), nullptr);
}

namespace {

// A fixed-width field whose exponent letter sits at `letter` (0-based),
// its sign right after it.
bool fixed_field(DEM_Input& in, std::size_t width, std::size_t letter, double* value) {
  std::string text;
  if (!DEM_Read_Line(in, width + 1, &text)) return false;
  if (text.size() > letter && text[letter] != ' ') text[letter] = 'E';
  // A blank exponent sign would make strtod stop before the exponent: "  0.1250D 02" must become "
  // 0.1250E+02" to give 12.5 and not 0.125.
  if (text.size() > letter + 1 && text[letter + 1] == ' ') text[letter + 1] = '+';
  *value = DEM_Text_To_Real(text);
  return true;
}

}  // namespace

bool DEM_Read_Fixed_Real(DEM_Input& in, double* value) { return fixed_field(in, 24, 20, value); }
bool DEM_Read_Short_Real(DEM_Input& in, double* value) { return fixed_field(in, 12, 8, value); }

void DEM_Skip_Space(DEM_Input& in) {
  int c = in.Get();
  while (c >= 0 && is_space(c)) c = in.Get();
  if (c >= 0) in.Push(c);
}

void DEM_Skip_Number_Space(DEM_Input& in) {
  int c = in.Get();
  while (c >= 0 && (is_space(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) c = in.Get();
  if (c >= 0) in.Push(c);
}

void DEM_Skip_Token(DEM_Input& in) {
  DEM_Skip_Number_Space(in);
  int c = in.Get();
  while (c >= 0 && !is_space(c)) c = in.Get();
  if (c >= 0) in.Push(c);
}

void DEM_Skip_To_New_Line(DEM_Input& in) {
  int c = in.Get();
  while (c >= 0 && c != '\n' && c != '\r') c = in.Get();
  if (c >= 0) in.Push(c);
}

// Digits, signs and points ahead of the word are dropped, which clears leftovers of a previous
// value. False means the input ended before a word began.
bool DEM_Read_Word(DEM_Input& in, std::string* word) {
  word->clear();
  DEM_Skip_Number_Space(in);
  int c = in.Get();
  if (c < 0) return false;
  while (c > 0 && !is_space(c)) {
    word->push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    c = in.Get();
  }
  if (c >= 0) in.Push(c);
  return true;
}

// Fails only at the end of the input. If the first character fits no number, it is pushed back and
// the value is 0.
bool DEM_Read_Real(DEM_Input& in, double* value) {
  DEM_Skip_Space(in);
  std::string text;
  bool point = false, exponent = false;
  int c = in.Get();
  if (c < 0) return false;
  for (; c >= 0; c = in.Get()) {
    if (is_digit(c)) {
      text.push_back(static_cast<char>(c));
    } else if (c == '-' && text.empty()) {
      text.push_back('-');
    } else if (c == '.' && !point && !exponent) {
      point = true;
      text.push_back('.');
    } else if ((c == 'D' || c == 'E' || c == 'd' || c == 'e') && !exponent) {
      exponent = true;
      text.push_back('E');
      // The sign is taken here because the loop accepts a minus only as the first character. A
      // blank counts as plus, so "1.5D 3" gives 1500.
      const int sign = in.Get();
      if (sign == '+' || sign == '-' || sign == ' ')
        text.push_back(sign == '-' ? '-' : '+');
      else if (sign >= 0)
        in.Push(sign);
    } else {
      break;
    }
  }
  if (c >= 0) in.Push(c);
  *value = std::atof(text.c_str());
  return true;
}
