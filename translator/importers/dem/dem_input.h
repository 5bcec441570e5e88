// The input layer of the elevation readers: bytes of a file read in large
// blocks through the bounded file reader, one character of push-back, the
// head of the file kept in memory so that the fixed fields of a USGS
// record A can be reached by their offsets, and the token readers of the
// text formats (integers, fixed-width reals, words, real tokens). Tokens
// may be of any length. Every reader tells when the data ended before it
// found anything, so that a caller never takes a made-up value.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_rules.h"

class DEM_Input {
 public:
  bool Open(const char* path) {
    pushed_ = -1;
    ended_ = false;
    head_.clear();
    head_pos_ = 0;
    chunk_ = {};
    return file_.Open(path);
  }
  // Opens a text file (a USGS DEM, a side file of GTOPO30): its data start
  // after a byte-order mark, so that the fixed fields keep their offsets.
  // False when it cannot be opened, or when it is UTF-16 text, which is
  // said (`kind` names the file) and then Was_UTF16.
  bool Open_Text(const char* path, const char* kind) {
    utf16_ = false;
    if (!Open(path)) return false;
    if (LX_Start_Named_Text(file_, "DEM_Input::Open_Text()", kind, path)) return true;
    utf16_ = true;
    Close();
    return false;
  }
  bool Was_UTF16() const { return utf16_; }
  void Close() { file_.Close(); }
  std::uint64_t Size() const { return file_.Size(); }
  const std::string& Path() const { return file_.Path(); }
  bool Read_Error() const { return file_.Error(); }

  // Keeps the first `bytes` of the file (fewer when the file is shorter)
  // in memory; Seek_Head then reaches any of them.
  void Load_Head(std::size_t bytes);
  // Positions the input at that offset of the head; false (and the end
  // reached) when the head is shorter.
  bool Seek_Head(std::size_t offset);

  // The next byte (0 to 255), or -1 at the end of data.
  int Get() {
    if (pushed_ >= 0) {
      const int c = pushed_;
      pushed_ = -1;
      return c;
    }
    if (head_pos_ < head_.size()) return head_[head_pos_++];
    if (chunk_.At_End() && !refill()) return -1;
    const int c = *chunk_.Here();
    chunk_.Skip(1);
    return c;
  }
  void Push(int c) { pushed_ = c; }
  bool Ended() const { return ended_; }
  // Bytes of the file taken so far.
  std::uint64_t Position() const;

 private:
  bool refill();

  LX_File_Reader file_;
  std::string head_;
  std::size_t head_pos_ = 0;
  LX_Byte_Cursor chunk_;
  int pushed_ = -1;
  bool ended_ = false;
  bool utf16_ = false;
};

// A line of at most size - 1 characters, ending early after a CR or LF,
// which stays in the text. False when the data ended before a character.
bool DEM_Read_Line(DEM_Input& in, std::size_t size, std::string* text);

// An integer token: blanks, tabs and line ends skipped, then characters up
// to a blank, tab, line end or '-' (a '-' in front belongs to the number),
// read as atol reads them. False when the data ended first.
bool DEM_Read_Integer(DEM_Input& in, long* value);

// A fixed-width real of the D24.15 layout (24 characters, fewer when a
// line end comes first): the exponent letter 'D' counts as 'E' and a blank
// exponent sign as '+'. False when the data ended first.
bool DEM_Read_Fixed_Real(DEM_Input& in, double* value);
// A real of the E12.6 layout (12 characters) the same way.
bool DEM_Read_Short_Real(DEM_Input& in, double* value);

// Token readers of the side files; each pushes back the character that
// ends it.
void DEM_Skip_Space(DEM_Input& in);
void DEM_Skip_Number_Space(DEM_Input& in);
void DEM_Skip_Token(DEM_Input& in);
void DEM_Skip_To_New_Line(DEM_Input& in);
// A word, upper-cased (numbers and blanks before it skipped). False at the
// end of data.
bool DEM_Read_Word(DEM_Input& in, std::string* word);
// A real token: digits, a leading '-', one '.', one exponent letter (D, E,
// d, e) with an optional sign or blank after it. False when the data
// ended before a character of it.
bool DEM_Read_Real(DEM_Input& in, double* value);

// atof of a text whose exponent letter may be D or d.
double DEM_Text_To_Real(std::string text);
