// The bounded readers: a cursor never reads past its bytes, counts are
// checked against what is left without overflow, the file reader hands out
// whole requests or nothing, and lines of any length and any line ending
// come out whole, also across block boundaries and without a last break.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/runtime/byte_reader.h"

namespace {

std::string write_temp(const std::string& content) {
  static int serial = 0;
  const auto path = std::filesystem::temp_directory_path() /
                    ("vx-byte-reader-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

TEST(ByteCursor, ReadsInBothByteOrdersAndStopsAtTheEnd) {
  const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x80, 0x3f, 0xAA};
  LX_Byte_Cursor c(bytes, sizeof bytes);
  EXPECT_EQ(c.U16_LE(), 0x0201u);
  EXPECT_EQ(c.U16_BE(), 0x0304u);
  EXPECT_EQ(c.F32_LE(), 1.0f);
  EXPECT_FALSE(c.Failed());
  EXPECT_EQ(c.Remaining(), 1u);
  EXPECT_EQ(c.U32_LE(), 0u);  // three bytes short: nothing read
  EXPECT_TRUE(c.Failed());
  EXPECT_TRUE(c.At_End());
  EXPECT_EQ(c.U8(), 0u);
  EXPECT_TRUE(c.Take(1).empty());

  LX_Byte_Cursor d(bytes, sizeof bytes);
  float f[3] = {7, 7, 7};
  EXPECT_FALSE(d.F32_LE_Array(f, 3));  // 12 bytes asked, 9 there
  EXPECT_EQ(f[0], 7.0f);
  EXPECT_TRUE(d.Failed());
  LX_Byte_Cursor e(bytes + 4, 4);
  EXPECT_TRUE(e.F32_LE_Array(f, 1));
  EXPECT_EQ(f[0], 1.0f);
  LX_Byte_Cursor g(bytes, sizeof bytes);
  EXPECT_EQ(g.I32_BE(), 0x01020304);
  EXPECT_FALSE(g.Skip(6));
}

TEST(ByteCursor, CountsAreCheckedWithoutOverflow) {
  EXPECT_TRUE(LX_Count_Fits(2, 50, 100));
  EXPECT_FALSE(LX_Count_Fits(3, 50, 100));
  EXPECT_FALSE(LX_Count_Fits(UINT64_MAX / 2, 50, 1000));  // count * size would wrap
  EXPECT_FALSE(LX_Count_Fits(0x80000000u, 0x80000000u, 1u << 20));
  std::uint64_t bytes = 0;
  EXPECT_TRUE(LX_Checked_Bytes(1000, 12, 1u << 20, &bytes));
  EXPECT_EQ(bytes, 12000u);
  EXPECT_FALSE(LX_Checked_Bytes(UINT64_MAX / 4, 8, UINT64_MAX, &bytes));
}

TEST(FileReader, HandsOutWholeRequestsOrNothing) {
  std::string content(3 * LX_File_Reader::kBlockSize + 17, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const std::string path = write_temp(content);
  LX_File_Reader file;
  ASSERT_TRUE(file.Open(path.c_str()));
  EXPECT_EQ(file.Size(), content.size());
  EXPECT_EQ(file.Peek(4).size(), 4u);
  LX_Byte_Cursor c;
  // Requests that straddle the blocks come out whole and in order.
  std::size_t at = 0;
  const std::size_t step = LX_File_Reader::kBlockSize / 3 + 5;
  while (file.Remaining() >= step) {
    ASSERT_TRUE(file.Read(step, &c));
    ASSERT_EQ(c.Size(), step);
    EXPECT_EQ(static_cast<char>(c.U8()), content[at]);
    at += step;
  }
  const std::uint64_t left = file.Remaining();
  EXPECT_FALSE(file.Read(static_cast<std::size_t>(left) + 1, &c));
  EXPECT_EQ(file.Remaining(), left);  // nothing consumed
  ASSERT_TRUE(file.Read(static_cast<std::size_t>(left), &c));
  EXPECT_TRUE(file.At_End());
  EXPECT_FALSE(file.Error());
  std::remove(path.c_str());
  EXPECT_FALSE(file.Open("/nonexistent/vx/file"));
}

// A small file gets a buffer of its own size; bytes added after it was
// opened are still read, and a request beyond them still fails whole.
TEST(FileReader, ReadsAFileThatGrewAfterItWasOpened) {
  const std::string path = write_temp("0123456789");
  LX_File_Reader file;
  ASSERT_TRUE(file.Open(path.c_str()));
  EXPECT_EQ(file.Size(), 10u);
  LX_Byte_Cursor c;
  ASSERT_TRUE(file.Read(4, &c));
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(5000, 'x') << "end";
  std::string rest;
  while (file.Read_Some(100, &c)) {
    const auto bytes = c.Take(c.Size());
    rest.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  EXPECT_EQ(rest, "456789" + std::string(5000, 'x') + "end");
  EXPECT_TRUE(file.At_End());
  EXPECT_FALSE(file.Read(1, &c));
  EXPECT_FALSE(file.Error());
  std::remove(path.c_str());
}

TEST(FileReader, SmallAndGrowingFilesAreReadWhole) {
  const std::string path = write_temp("small file");
  LX_File_Reader file;
  ASSERT_TRUE(file.Open(path.c_str()));
  // Bytes written after the file was opened still come.
  FILE* more = std::fopen(path.c_str(), "ab");
  ASSERT_NE(more, nullptr);
  std::fputs(" and more", more);
  std::fclose(more);
  std::string got;
  LX_Byte_Cursor c;
  while (file.Read_Some(4, &c)) got.append(reinterpret_cast<const char*>(c.Take(c.Size()).data()), c.Size());
  EXPECT_EQ(got, "small file and more");
  EXPECT_FALSE(file.Error());
  std::remove(path.c_str());
}

std::vector<std::string> lines_of(const std::string& content) {
  const std::string path = write_temp(content);
  LX_File_Reader file;
  EXPECT_TRUE(file.Open(path.c_str()));
  LX_Line_Reader reader(file);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(&line)) lines.emplace_back(line);
  EXPECT_EQ(reader.Line_Number(), static_cast<long long>(lines.size()));
  std::remove(path.c_str());
  return lines;
}

TEST(LineReader, EveryLineEndingAndALastLineWithoutOne) {
  using V = std::vector<std::string>;
  EXPECT_EQ(lines_of("a\nb\r\nc\rd"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(lines_of("a\n\nb\n"), (V{"a", "", "b"}));
  EXPECT_EQ(lines_of(""), V{});
  EXPECT_EQ(lines_of("\r\n\r\n"), (V{"", ""}));
}

TEST(LineReader, LongLinesAndBreaksAcrossBlocks) {
  const std::size_t block = LX_File_Reader::kBlockSize;
  // A CR LF split by the block boundary is one break.
  std::string split(block - 1, 'x');
  split += "\r\nnext";
  auto lines = lines_of(split);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), block - 1);
  EXPECT_EQ(lines[1], "next");
  // A line longer than two blocks comes out whole.
  std::string long_line(2 * block + 100, 'y');
  lines = lines_of("short\n" + long_line + "\nend");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], long_line);
  EXPECT_EQ(lines[2], "end");
}

}  // namespace
