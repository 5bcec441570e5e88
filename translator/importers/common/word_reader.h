// Words of a text file separated by white space, as the C scanner's "%s"
// reads them, over the bounded file reader: read in large blocks, words of
// any length, the line of every word kept for messages. A word may also be
// taken only in part (as "%2s" does); its rest is the next word.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/runtime/byte_reader.h"

class Import_Word_Reader {
 public:
  explicit Import_Word_Reader(LX_File_Reader& file) : file_(file) {}

  // The next word, at most `most` bytes of it (the rest stays for the next
  // call); false at the end of the file. The view stays valid until the
  // next call of a reading function.
  bool Next(std::string_view* word, std::size_t most = SIZE_MAX);
  // The last word (or part) returned comes again with the next call.
  void Unread() { unread_ = true; }
  // Passes over everything up to and including the next line break (a line
  // feed, a carriage return, or both), from where the last word ended.
  void Skip_Line();

  // Line of the last word returned, from 1.
  long long Line() const { return word_line_; }
  // Bytes of the file not yet scanned.
  std::uint64_t Remaining() const { return file_.Remaining() + chunk_.Remaining(); }
  // Bytes of the file scanned so far.
  std::uint64_t Position() const { return file_.Position() - chunk_.Remaining(); }

 private:
  // The next byte without consuming it; false at the end of the file.
  bool peek(unsigned char* c);
  void count_break(unsigned char c);

  LX_File_Reader& file_;
  LX_Byte_Cursor chunk_;
  std::string long_word_;  // a word that runs across blocks
  std::string_view last_;
  std::string_view rest_;  // what a partial take left of a word
  bool has_rest_ = false;
  bool unread_ = false;
  bool after_cr_ = false;
  long long line_ = 1;
  long long word_line_ = 0;
};

// White space as the C locale's isspace() knows it.
inline bool Import_Is_Space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
