// The Wavefront readers' line source: large block reads into one buffer
// that grows for a long line, so lines of any length come whole and none
// is copied. LF, CR and CR LF all end a line; empty lines are passed over.
// OBJ statements continued over several lines are joined on request.
// A read that fails is no end of the file (LX_Read_Failed).
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class Wave_Line_Reader {
 public:
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Fuzz builds read a few bytes at a time, so that the small inputs of a
  // fuzzer have lines that cross reads as in a large file.
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kSmallBlock = 16;
#else
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  // For files that are usually small (material libraries).
  static constexpr std::size_t kSmallBlock = std::size_t{1} << 16;
#endif

  // `kind` and `name` say which file a failed read was of ("Wavefront
  // material", "lib.mtl").
  explicit Wave_Line_Reader(FILE* file, std::size_t block = kBlock, const char* kind = "Wavefront",
                            const char* name = "")
      : file_(file), block_(block ? block : 1), kind_(kind), name_(name) {}
  Wave_Line_Reader(const Wave_Line_Reader&) = delete;
  Wave_Line_Reader& operator=(const Wave_Line_Reader&) = delete;

  // From now on the lines of `text` (a chunk of whole lines read from the
  // file, with one writable byte after it for the NUL) in place of the
  // file's; its bytes count as read.
  void Read_Text(char* text, std::size_t size);

  // Up to n of the file's first bytes, before any line is taken (a form
  // test looks at the bytes: a first line may be one character).
  std::string_view Head(std::size_t n);

  // The next line that is not empty, without its line end and ended by a
  // NUL, writable until the next call; null at the end of the file.
  char* Next_Line();
  // The same with the lines a trailing backslash continues joined to it
  // (the OBJ form of a long statement): the backslash and the blanks
  // around the join become one blank. A comment line is not continued.
  char* Next_Joined_Line();
  // How many lines the last Next_Joined_Line joined to its first.
  int Continued_Lines() const { return continued_; }
  // The NUL that ends the line Next_Line or Next_Joined_Line gave last.
  char* Line_End() const { return line_end_; }
  // Set once the file has no more lines.
  bool At_End() const { return ended_; }
  // Bytes taken from the file so far (moves a block at a time).
  long long Bytes_Read() const { return bytes_read_; }

 private:
  bool refill();

  FILE* file_;
  std::size_t block_;
  const char* kind_;
  const char* name_;
  std::unique_ptr<char[]> buffer_;
  char* data_ = nullptr;      // buffer_, or the text given to Read_Text
  std::size_t capacity_ = 0;  // usable bytes; one more is kept for the final NUL
  std::size_t begin_ = 0;     // first byte not yet handed out
  std::size_t end_ = 0;       // end of the data read
  std::size_t scan_ = 0;      // where the search for the line end goes on
  char* line_end_ = nullptr;
  std::string joined_;  // a continued line, built only when one comes
  int continued_ = 0;
  bool file_done_ = false;
  bool ended_ = false;
  long long bytes_read_ = 0;
};
