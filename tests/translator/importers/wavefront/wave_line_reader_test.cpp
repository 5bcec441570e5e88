// The Wavefront line reader: line ends of every kind, empty lines, a last
// line without its end, lines far longer than a block, and lines that
// straddle block boundaries.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "translator/importers/wavefront/wave_line_reader.h"

namespace {

// Collects what the reader yields for the text at the given block size. Each line is copied into a
// string at once, so later reads cannot disturb it.
std::vector<std::string> read_all(const std::string& text, std::size_t block) {
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  // POSIX lets fmemopen refuse a size of zero, so empty text is read from an empty temporary file.
  if (text.empty()) f = std::tmpfile();
  std::vector<std::string> lines;
  {
    // The inner scope destroys the reader before the stream it reads from is closed.
    Wave_Line_Reader reader(f, block);
    while (char* line = reader.Next_Line()) lines.emplace_back(line);
    EXPECT_TRUE(reader.At_End());
    // The end must be lasting: another call after the first null gives null again.
    EXPECT_EQ(reader.Next_Line(), nullptr);
  }
  std::fclose(f);
  return lines;
}

// What the reader should give: non-empty pieces between CR or LF bytes.
std::vector<std::string> reference(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (char c : text) {
    // CR LF needs no case of its own: the empty piece between the two bytes is dropped, so
    // "a\r\n\nb" gives "a" and "b".
    if (c == '\r' || c == '\n') {
      if (!current.empty()) lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

TEST(Wave_Line_Reader, EveryLineEndGivesTheSameLines) {
  const std::vector<std::string> want = {"v 1 2 3", "f 1 2 3", "# end"};
  for (const char* end : {"\n", "\r", "\r\n"}) {
    std::string text;
    for (const auto& l : want) text += l + end;
    EXPECT_EQ(read_all(text, 1 << 20), want) << "line end " << static_cast<int>(end[0]);
  }
}

TEST(Wave_Line_Reader, EmptyLinesAreDroppedAndTheLastLineNeedsNoEnd) {
  EXPECT_EQ(read_all("\n\na\r\n\r\n\rb\n\nc", 1 << 20), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(read_all("", 1 << 20).empty());
  EXPECT_TRUE(read_all("\r\n\n\r", 1 << 20).empty());
}

TEST(Wave_Line_Reader, LongLinesComeWhole) {
  const std::string long_line(100000, 'x');
  const std::string text = "a\n" + long_line + "\nb";
  // At 64 bytes a block, the long line spans over 1500 blocks.
  EXPECT_EQ(read_all(text, 64), (std::vector<std::string>{"a", long_line, "b"}));
  EXPECT_EQ(read_all(long_line, 64), (std::vector<std::string>{long_line}));
}

TEST(Wave_Line_Reader, BlockBoundariesFallAnywhere) {
  std::mt19937 random(7);
  const char alphabet[] = "ab \t\r\n\\#";
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 300);
    // The subtracted 1 keeps out the terminating NUL, which would cut a line short when copied
    // from a char pointer.
    for (int i = 0; i < length; ++i) text += alphabet[random() % (sizeof alphabet - 1)];
    for (std::size_t block : {1u, 2u, 3u, 7u, 64u}) EXPECT_EQ(read_all(text, block), reference(text)) << text;
  }
}

}  // namespace
