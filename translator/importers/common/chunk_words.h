// Whitespace-separated words of a text file read in chunks of whole lines
// on every worker (toolkit/runtime/text_chunks.h): a worker splits its
// chunk into words and turns each into the numbers a reader may ask of
// it; the calling thread then takes the words in the file's order, as
// Import_Word_Reader hands them out, for readers whose words never cross a
// line (no partial takes).
//
// A record of such a reader may run over lines, and so over chunks: the
// source runs the reader's records while words are at hand, and a record
// that asks for a word not read yet is undone (it must have done nothing
// yet) and run again, from its first word, once the next chunk is in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/runtime/text_chunks.h"

// 16 bytes a word: a chunk's words are written on one core and read on
// another, and most of a file's bytes are words.
struct Import_Word {
  static constexpr std::uint8_t kFinite = 1;  // a finite float ("%f")
  static constexpr std::uint8_t kWhole = 2;   // a whole number ("%d")
  static constexpr std::uint8_t kLarge = 4;   // whole, beyond 2^24: in the chunk's `large`
  // A number the scene cannot hold (LX_Number_Held: infinite, NaN, beyond
  // a float), kept as written in the chunk's `not_held`.
  static constexpr std::uint8_t kNotHeld = 8;

  float number;        // when kFinite; a whole number up to 2^24 is exact here
  std::uint32_t end;   // the byte just past the word, from the chunk's start
  std::uint32_t line;  // of the chunk's lines, from 0
  char first, second;  // the word's first two bytes, '\0' past its end
  std::uint8_t forms;
};

// What one chunk holds: its words, in order, and its lines.
struct Import_Chunk_Words {
  std::vector<Import_Word> words;
  std::vector<std::pair<std::size_t, std::int64_t>> large;  // word, its whole number
  std::vector<std::pair<std::size_t, std::string>> not_held;  // word, as written
  // A chunk of 4 GiB or more (one huge line) has each word's end and line
  // here instead.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> wide;
  long long lines = 0;
};

// On any worker: the words of the chunk, with their numbers.
void Import_Split_Chunk_Words(const LX_Text_Chunk& chunk, Import_Chunk_Words& out);

class Import_Word_Source {
 public:
  // `start`: where the chunks begin in the file (past a byte-order mark);
  // `size`: the file's size.
  Import_Word_Source(std::uint64_t start, std::uint64_t size) : start_(start), size_(size) {}

  // The words of the next chunk, taken over (`words` gets an empty list).
  void Add(const LX_Text_Chunk& chunk, Import_Chunk_Words& words);
  // No chunk comes after those added.
  void Finish() { finished_ = true; }

  // Runs record() while words are at hand; each call reads one record
  // from its first word on. A record that met the end of the words at
  // hand before the file's end (Waiting) is undone and the run stops, to
  // be run again with the next chunk.
  template <class Record>
  void Read_Records(Record&& record) {
    for (;;) {
      release_read();
      if (!At_Hand()) return;
      const Place mark = here_, last = last_;
      record();
      if (waiting_) {
        here_ = mark;
        last_ = last;
        waiting_ = false;
        return;
      }
    }
  }

  // The next word; nullptr at the end of the file, or at the end of the
  // words at hand (Waiting). Valid while the record is read.
  const Import_Word* Next() {
    if (here_.segment < segments_.size()) {
      const std::vector<Import_Word>& words = segments_[here_.segment].words;
      if (here_.word < words.size()) {
        last_ = here_;
        return &words[here_.word++];
      }
    }
    return next_segment();
  }
  // The next n (1 or more) words side by side, when the words at hand hold
  // them so, without taking them; else nullptr.
  const Import_Word* Peek(std::size_t n) {
    if (here_.segment < segments_.size() && here_.word == segments_[here_.segment].words.size() &&
        here_.segment + 1 < segments_.size()) {
      ++here_.segment;
      here_.word = 0;
    }
    if (here_.segment == segments_.size() || segments_[here_.segment].words.size() - here_.word < n) return nullptr;
    return &segments_[here_.segment].words[here_.word];
  }
  // Takes the n words Peek gave, as n calls of Next would.
  void Skip(std::size_t n) {
    here_.word += n;
    last_ = {here_.segment, here_.word - 1};
  }
  // The whole number of the last word returned (kWhole).
  std::int64_t Whole() const;
  // The last word returned as written, when it is kNotHeld.
  std::string_view Not_Held() const;
  // The last word returned comes again with the next call.
  void Unread() { here_ = last_; }
  // Passes over the rest of the last word's line.
  void Skip_Line();
  // False (Waiting) when fewer than n words are at hand while the file
  // holds more; the record then returns without doing anything.
  bool Need(std::size_t n);
  // The record ran out of the words at hand: it is read again later.
  bool Waiting() const { return waiting_; }

  // Line of the last word returned, from 1.
  long long Line() const;
  // Bytes of the file scanned: up to the end of the last word returned.
  std::uint64_t Position() const;
  // Bytes of the file after the last word returned.
  std::uint64_t Remaining() const { return size_ > Position() ? size_ - Position() : 0; }
  // Where the chunks begin in the file.
  std::uint64_t Start() const { return start_; }
  // Number of the last word returned in the file, from 0.
  std::uint64_t Index() const { return segments_[last_.segment].first_word + last_.word; }

 private:
  struct Segment {
    std::vector<Import_Word> words;
    std::vector<std::pair<std::size_t, std::int64_t>> large;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> wide;
    std::vector<std::pair<std::size_t, std::string>> not_held;
    long long first_line;  // of its line 0
    std::uint64_t offset;  // of its byte 0 in the file
    std::uint64_t first_word;
  };
  struct Place {
    std::size_t segment = 0;
    std::size_t word = 0;
  };

  bool At_Hand();
  const Import_Word* next_segment();
  static std::uint64_t line_of(const Segment& segment, std::size_t word);
  // Lets go of the chunks read to their end.
  void release_read();
  const Import_Word& last() const { return segments_[last_.segment].words[last_.word]; }

  std::deque<Segment> segments_;
  std::vector<std::vector<Import_Word>> spare_;  // emptied lists, for their room
  Place here_, last_;
  std::uint64_t start_, size_;
  long long next_line_ = 1;
  std::uint64_t next_word_ = 0;
  bool finished_ = false;
  bool waiting_ = false;
};

// Reads the rest of `file` (from `start`; `kind` names the format in a
// read failure) in chunks on every worker and runs record() over its
// words on the calling thread, in the file's order, as Read_Records runs
// it, the last time with the file's end known. ahead(chunk) runs on the
// chunk's worker first: a reader may ready there the memory the chunk's
// records will fill.
template <class Record, class Ahead>
void Import_Read_Chunk_Words(LX_File_Reader& file, const char* kind, Import_Word_Source& source, Record&& record,
                             Ahead&& ahead) {
  LX_Parse_Text_Chunks<Import_Chunk_Words>(
      file, kind,
      [&](const LX_Text_Chunk& chunk, Import_Chunk_Words& out) {
        ahead(chunk);
        Import_Split_Chunk_Words(chunk, out);
      },
      [&](const LX_Text_Chunk& chunk, Import_Chunk_Words& words) {
        source.Add(chunk, words);
        source.Read_Records(record);
      });
  source.Finish();
  source.Read_Records(record);
}
