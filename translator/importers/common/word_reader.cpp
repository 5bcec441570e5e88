// The word reader of word_reader.h. Words inside one block are handed out
// as views of the block; a word that runs into the next block is gathered
// in a string of its own, since reading the next block reuses the buffer.
#include "translator/importers/common/word_reader.h"

namespace {

constexpr std::size_t kBlock = LX_File_Reader::kBlockSize;

}  // namespace

void Import_Word_Reader::count_break(unsigned char c) {
  if (c == '\n') {
    if (!after_cr_) ++line_;
    after_cr_ = false;
  } else if (c == '\r') {
    ++line_;
    after_cr_ = true;
  } else {
    after_cr_ = false;
  }
}

bool Import_Word_Reader::peek(unsigned char* c) {
  if (chunk_.At_End() && !file_.Read_Some(kBlock, &chunk_)) return false;
  *c = *chunk_.Here();
  return true;
}

bool Import_Word_Reader::Next(std::string_view* word, std::size_t most) {
  std::string_view w;
  if (unread_) {
    unread_ = false;
    // The part handed out and its rest lie side by side in one buffer.
    w = has_rest_ ? std::string_view(last_.data(), last_.size() + rest_.size()) : last_;
    has_rest_ = false;
  } else if (has_rest_) {
    w = rest_;
    has_rest_ = false;
  } else {
    // Blanks up to the word.
    for (;;) {
      unsigned char c;
      if (!peek(&c)) return false;
      if (!Import_Is_Space(c)) break;
      const unsigned char* p = chunk_.Here();
      const std::size_t n = chunk_.Remaining();
      std::size_t i = 0;
      while (i < n && Import_Is_Space(p[i])) count_break(p[i++]);
      chunk_.Skip(i);
    }
    word_line_ = line_;
    after_cr_ = false;
    long_word_.clear();
    bool pieces = false;
    for (;;) {
      const unsigned char* p = chunk_.Here();
      const std::size_t n = chunk_.Remaining();
      std::size_t i = 0;
      while (i < n && !Import_Is_Space(p[i])) ++i;
      const char* text = reinterpret_cast<const char*>(p);
      if (i < n) {
        chunk_.Skip(i);
        if (pieces) {
          long_word_.append(text, i);
          w = long_word_;
        } else {
          w = std::string_view(text, i);
        }
        break;
      }
      long_word_.append(text, n);
      chunk_.Skip(n);
      pieces = true;
      if (!file_.Read_Some(kBlock, &chunk_)) {
        w = long_word_;
        break;
      }
    }
  }
  if (w.size() > most) {
    rest_ = w.substr(most);
    has_rest_ = true;
    w = w.substr(0, most);
  }
  last_ = w;
  *word = w;
  return true;
}

void Import_Word_Reader::Skip_Line() {
  has_rest_ = false;
  unread_ = false;
  for (;;) {
    if (chunk_.At_End() && !file_.Read_Some(kBlock, &chunk_)) return;
    const unsigned char* p = chunk_.Here();
    const std::size_t n = chunk_.Remaining();
    std::size_t i = 0;
    while (i < n && p[i] != '\n' && p[i] != '\r') ++i;
    if (i > 0) after_cr_ = false;
    if (i < n) {
      chunk_.Skip(i + 1);
      count_break(p[i]);
      return;
    }
    chunk_.Skip(n);
  }
}
