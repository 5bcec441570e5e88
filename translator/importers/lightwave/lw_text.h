// Words and lines of the LightWave text files (scenes and UView files),
// read through the bounded line reader: lines of any length, words
// separated by blanks, tabs and line ends, never spanning two lines.
#pragma once
#include <string>
#include <string_view>

#include "toolkit/runtime/byte_reader.h"

class LW_Text {
 public:
  explicit LW_Text(LX_File_Reader& file) : lines_(file, "LightWave") {}

  // Moves to the next line that holds more than its line end; false at the
  // end of the file. Lines read (empty ones not counted) are in Lines().
  bool Next_Line() {
    std::string_view line;
    while (lines_.Next(&line)) {
      if (line.empty()) continue;
      line_.assign(line);
      at_ = 0;
      ++lines_read_;
      return true;
    }
    ended_ = true;
    line_.clear();
    at_ = 0;
    return false;
  }
  // Skips blanks and tabs, moving on to the next line at a line end; false
  // at the end of the file.
  bool Skip_Blanks() {
    for (;;) {
      while (at_ < line_.size() && (line_[at_] == ' ' || line_[at_] == '\t')) ++at_;
      if (at_ < line_.size()) return true;
      if (!Next_Line()) return false;
    }
  }
  // The next word (crossing lines); false at the end of the file.
  bool Next_Word(std::string_view* word) {
    if (!Skip_Blanks()) return false;
    const std::size_t start = at_;
    while (at_ < line_.size() && line_[at_] != ' ' && line_[at_] != '\t') ++at_;
    *word = std::string_view(line_).substr(start, at_ - start);
    return true;
  }
  // The next word when the current line holds one, without moving on.
  bool Word_On_Line(std::string_view* word) {
    std::size_t at = at_;
    while (at < line_.size() && (line_[at] == ' ' || line_[at] == '\t')) ++at;
    if (at >= line_.size()) return false;
    std::size_t end = at;
    while (end < line_.size() && line_[end] != ' ' && line_[end] != '\t') ++end;
    *word = std::string_view(line_).substr(at, end - at);
    at_ = end;
    return true;
  }
  // The rest of the current line from the cursor, the cursor then at its end.
  std::string_view Rest_Of_Line() {
    std::string_view rest = std::string_view(line_).substr(at_ < line_.size() ? at_ : line_.size());
    at_ = line_.size();
    return rest;
  }
  bool Ended() const { return ended_; }
  long long Lines() const { return lines_read_; }
  // The file's line the cursor is on, empty ones counted, from 1.
  long long Line_Number() const { return lines_.Line_Number(); }

 private:
  LX_Line_Reader lines_;
  std::string line_;
  std::size_t at_ = 0;
  long long lines_read_ = 0;
  bool ended_ = false;
};
