// The Targa run-length coder: rows code and decode back, packets stay
// within their row and hold at most 128 pixels, a packet spanning rows is
// followed, and ImageMagick reads our coded rows as a grey Targa.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/image_reference.h"
#include "toolkit/images/targa_rle.h"

namespace {

std::vector<unsigned char> encode(const std::vector<unsigned char>& row, int bpp = 1) {
  const int count = static_cast<int>(row.size()) / bpp;
  std::vector<unsigned char> out(LX_RLE_Max_Coded(count, bpp));
  out.resize(RLE_Encode_Scanline(row.data(), out.data(), count, bpp));
  return out;
}

// Packet sizes of a coded 1-byte row, checking each packet's shape.
std::vector<int> packets(const std::vector<unsigned char>& coded) {
  std::vector<int> sizes;
  for (std::size_t at = 0; at < coded.size();) {
    const int n = (coded[at] & 0x7f) + 1;
    at += (coded[at] & 0x80) ? 2 : 1 + static_cast<std::size_t>(n);
    sizes.push_back(n);
  }
  return sizes;
}

TEST(TargaRle, RowsRoundTripInPacketsOfAtMost128Pixels) {
  std::mt19937 rnd(5);
  std::vector<std::vector<unsigned char>> rows = {
      std::vector<unsigned char>(300, 9),  // runs of 128, 128, 44
      {1},
      {1, 2},
      {3, 3},
      {1, 2, 3, 3, 4, 5, 5, 5, 6},
  };
  std::vector<unsigned char> noisy(1000);
  for (auto& v : noisy) v = static_cast<unsigned char>(rnd() % 3);
  rows.push_back(noisy);
  std::vector<unsigned char> distinct(260);
  for (std::size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<unsigned char>(i);
  rows.push_back(distinct);
  for (const auto& row : rows) {
    const std::vector<unsigned char> coded = encode(row);
    int total = 0;
    for (int n : packets(coded)) {
      EXPECT_LE(n, 128);
      total += n;
    }
    EXPECT_EQ(total, static_cast<int>(row.size()));  // nothing spills into the next row
    LX_Memory_Source source(coded);
    LX_Targa_RLE_Decoder decoder;
    decoder.Start(1);
    std::vector<unsigned char> back(row.size());
    ASSERT_TRUE(decoder.Read_Row(source, back.data(), static_cast<int>(back.size())));
    EXPECT_EQ(back, row);
  }
  EXPECT_EQ(encode(std::vector<unsigned char>(300, 9)).size(), 6u);
  // Three-byte pixels: runs compare whole pixels.
  const std::vector<unsigned char> rgb = {1, 2, 3, 1, 2, 3, 1, 2, 4};
  EXPECT_EQ(encode(rgb, 3), (std::vector<unsigned char>{0x81, 1, 2, 3, 0x00, 1, 2, 4}));
}

TEST(TargaRle, APacketSpanningRowsIsFollowedAndTheDataEndIsAFailure) {
  // One run of 6 read as two rows of 4 and 2 (Targa writers may do this).
  const std::vector<unsigned char> coded = {0x85, 7, 0x01, 1, 2};
  LX_Memory_Source source(coded);
  LX_Targa_RLE_Decoder decoder;
  decoder.Start(1);
  std::vector<unsigned char> row(4);
  ASSERT_TRUE(decoder.Read_Row(source, row.data(), 4));
  EXPECT_EQ(row, (std::vector<unsigned char>{7, 7, 7, 7}));
  ASSERT_TRUE(decoder.Read_Row(source, row.data(), 4));
  EXPECT_EQ(row, (std::vector<unsigned char>{7, 7, 1, 2}));
  EXPECT_FALSE(decoder.Read_Row(source, row.data(), 1));
  // End_Plane drops what is left of a packet.
  const std::vector<unsigned char> two = {0x83, 5, 0x00, 9};
  LX_Memory_Source again(two);
  decoder.Start(1);
  ASSERT_TRUE(decoder.Read_Row(again, row.data(), 2));
  decoder.End_Plane();
  ASSERT_TRUE(decoder.Read_Row(again, row.data(), 1));
  EXPECT_EQ(row[0], 9);
}

TEST(TargaRle, ImageMagickReadsCodedRowsBehindAGreyRleTargaHeader) {
  const int w = 64, h = 32;
  std::vector<unsigned char> plane(static_cast<std::size_t>(w) * h);
  std::mt19937 rnd(11);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) plane[y * w + x] = static_cast<unsigned char>(x < 20 ? y * 7 : (rnd() % 4) * 60);
  // Type 11 (grey, run-length), 8 bits, rows in file order (origin top left).
  std::vector<unsigned char> file = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, h, 0, 8, 0x20};
  ASSERT_EQ(file.size(), 18u);
  for (int y = 0; y < h; ++y) {
    const std::vector<unsigned char> row(plane.begin() + y * w, plane.begin() + (y + 1) * w);
    const std::vector<unsigned char> coded = encode(row);
    file.insert(file.end(), coded.begin(), coded.end());
  }
  char name[] = "/tmp/vx_rle_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  ::close(fd);
  const std::vector<unsigned char> decoded =
      image_reference::command_output(std::string("/usr/bin/convert tga:") + name + " -depth 8 gray:-");
  std::remove(name);
  ASSERT_EQ(decoded.size(), plane.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(decoded[y * w + x], plane[y * w + x]) << x << "," << y;
}

}  // namespace
