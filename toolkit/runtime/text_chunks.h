// Text files read in chunks of whole lines, so that a reader can turn the
// chunks into numbers on every worker (work_crew.h) and take what they
// hold in the file's order on the calling thread: the result is the one a
// single pass gives, line for line.
//
// A chunk ends just after a line end (LF, CR, or CR LF, never between the
// CR and the LF); only the file's last chunk may end inside a line. A
// reader whose statements run over several lines gives a rule that keeps
// each statement within one chunk. A line longer than a chunk makes its
// chunk longer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/work_crew.h"

// The bytes a chunk takes at least (its lines are whole, so it may take
// more), while no test has set its own.
std::size_t LX_Text_Chunk_Bytes();
// 0 puts back the default. Tests set a few bytes to make many chunks of a
// small file.
void LX_Set_Text_Chunk_Bytes(std::size_t bytes);

struct LX_Text_Chunk {
  std::unique_ptr<char[]> bytes;  // one byte more than `capacity`, for a NUL a reader may put
  std::size_t capacity = 0;
  std::size_t size = 0;       // the chunk's bytes
  std::uint64_t offset = 0;   // of its first byte from where the chunks began
  bool first = false;         // the first chunk of the file

  std::string_view Text() const { return {bytes.get(), size}; }
  char* Data() { return bytes.get(); }
};

// Whether a chunk of `text` may end at `cut` (just after a line end).
using LX_Text_Cut_Rule = bool (*)(std::string_view text, std::size_t cut, bool first);

class LX_Text_Chunk_Reader {
 public:
  LX_Text_Chunk_Reader(LX_File_Reader& file, std::size_t chunk_bytes, LX_Text_Cut_Rule rule = nullptr)
      : file_(file), chunk_bytes_(chunk_bytes ? chunk_bytes : 1), rule_(rule) {}
  // The next chunk, from where the file reader is; false at the end of the
  // file. After a read error only whole lines are handed out, then false
  // (the file reader tells the error).
  bool Next(LX_Text_Chunk& chunk);

 private:
  std::size_t find_cut(std::string_view text, bool first) const;

  LX_File_Reader& file_;
  std::size_t chunk_bytes_;
  LX_Text_Cut_Rule rule_;
  std::string carry_;  // the line begun after the last cut
  std::uint64_t offset_ = 0;
  bool first_ = true;
};

// The next line of a chunk from p on: the text up to its line end (LF, CR
// or CR LF), p moved past that end; false when p is at the end. A last
// line without a line end counts; an empty rest does not.
inline bool LX_Next_Chunk_Line(const char*& p, const char* end, std::string_view& line) {
  if (p >= end) return false;
  const char* s = p;
  const char* q = p;
  // Eight bytes at a time until a word holds a CR or an LF.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  while (end - q >= 8) {
    std::uint64_t word;
    std::memcpy(&word, q, 8);
    const std::uint64_t lf = word ^ (kOnes * '\n'), cr = word ^ (kOnes * '\r');
    if (((lf - kOnes) & ~lf & kHighs) | ((cr - kOnes) & ~cr & kHighs)) break;
    q += 8;
  }
  while (q < end && *q != '\n' && *q != '\r') ++q;
  line = std::string_view(s, static_cast<std::size_t>(q - s));
  if (q < end) {
    if (*q == '\r' && q + 1 < end && q[1] == '\n') ++q;
    ++q;
  }
  p = q;
  return true;
}

// Reads the rest of `file` in chunks: parse(chunk, result) on any worker,
// then take(chunk, result) on the calling thread, chunk after chunk in the
// file's order. Result is the caller's record of what one chunk holds; one
// is kept per slot and reused. A read that fails is no end of the file:
// the whole lines before it are taken, then LX_Read_Failed reports it
// (`kind` names the file's format).
template <class Result, class Parse, class Take>
void LX_Parse_Text_Chunks(LX_File_Reader& file, const char* kind, Parse&& parse, Take&& take,
                          LX_Text_Cut_Rule rule = nullptr) {
  LX_Text_Chunk_Reader reader(file, LX_Text_Chunk_Bytes(), rule);
  const std::size_t window = LX_Work_Window(LX_Work_Crew_Size());
  std::vector<LX_Text_Chunk> chunks(window);
  std::vector<Result> results(window);
  LX_Run_Ordered(
      window, [&](std::uint64_t, std::size_t slot) { return reader.Next(chunks[slot]); },
      [&](std::uint64_t, std::size_t slot) { parse(chunks[slot], results[slot]); },
      [&](std::uint64_t, std::size_t slot) { take(chunks[slot], results[slot]); });
  if (file.Error()) LX_Read_Failed(kind, file.Path().c_str(), file.Error_Number());
}
