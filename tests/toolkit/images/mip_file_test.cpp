// The ".mip" file format: header and levels written and read back, raw and
// run-length coded, in either byte order; short files and headers that
// cannot describe a pyramid are told apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/image_reference.h"
#include "toolkit/images/image_types.h"
#include "toolkit/images/mip_file.h"

namespace {

// A pyramid of one block per level above the block level and one block for the rest.
struct Pyramid {
  // Level l is a square with a side of 1 << l, so it takes channels << (2 * l) bytes: 3 * 64 = 192
  // for level 3 with three channels. Levels above the block level get a vector each; the others
  // lie one after another in a shared vector, from the block level down to level 0.
  explicit Pyramid(int top, int channels) {
    levels.top_level = top;
    levels.channels = channels;
    const int block = LX_Block_Level(top);
    // The seed is the top level, so two pyramids of the same shape hold the same bytes. The noise
    // goes into every third stretch of 37 bytes of a block, such as 0 to 36 and 111 to 147; the
    // stretches between hold one constant value.
    std::mt19937 rnd(static_cast<unsigned>(top));
    for (int l = top; l > block; --l) {
      blocks.emplace_back(static_cast<std::size_t>(channels) << (2 * l));
      // The pointer stays valid when blocks grows, because moving a vector keeps its buffer.
      levels.level[l] = blocks.back().data();
    }
    blocks.emplace_back(static_cast<std::size_t>(channels) * static_cast<std::size_t>(LX_Pyramid_Total(block)));
    unsigned char* at = blocks.back().data();
    for (int l = block; l >= 0; --l) {
      levels.level[l] = at;
      at += static_cast<std::size_t>(channels) << (2 * l);
    }
    // Runs and noise, so that both packet kinds occur.
    for (auto& b : blocks)
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>((i / 37) % 3 ? i / 37 : rnd());
  }
  // These pointers lead into blocks, so a copied Pyramid would still point at the buffers of the
  // one it was copied from.
  LX_Mip_Levels levels;
  std::vector<std::vector<unsigned char>> blocks;
};

class Scratch {
 public:
  // mkstemp creates the file and writes the final name into the array. The descriptor is closed at
  // once because the tests open the file again by its path.
  Scratch() {
    char name[] = "/tmp/vx_mip_XXXXXX";
    const int fd = ::mkstemp(name);
    ::close(fd);
    path = name;
  }
  ~Scratch() { std::remove(path.c_str()); }
  // Opening with "wb" empties the file first, so a shorter cut fully replaces a longer one.
  void write(const std::vector<unsigned char>& bytes) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string path;
};

// Describes a picture as wide as the pyramid's side and half as high, which is why the scales are
// 1 and 0.5. The checks of the header size depend on the length of the name.
LX_Mip_Header header_for(int top, int channels, int compressed, const std::string& name = "wood.tif") {
  LX_Mip_Header h;
  h.image_type = LX_IMAGE_TIFF;
  h.name = name;
  h.side = 1 << top;
  h.top_level = top;
  h.width = h.side;
  h.height = h.side / 2;
  h.channels = channels;
  h.u_scale = 1.0f;
  h.v_scale = 0.5f;
  h.compressed = compressed;
  return h;
}

TEST(MipFile, PyramidsRoundTripRawAndCoded) {
  for (int compressed : {0, 1}) {
    for (int top : {1, 3, 8, 9}) {
      SCOPED_TRACE(std::to_string(top) + (compressed ? " coded" : " raw"));
      Pyramid source(top, 3);
      Scratch file;
      FILE* f = std::fopen(file.path.c_str(), "wb");
      // 300 characters are more than a one-byte length could count.
      const std::string long_name(300, 'n');
      ASSERT_TRUE(LX_Write_Mip_File(f, header_for(top, 3, compressed, long_name), source.levels));
      // Closing flushes the buffered bytes, which must be in the file before the reader opens it.
      std::fclose(f);
      LX_File_Reader in;
      ASSERT_TRUE(in.Open(file.path.c_str()));
      if (!compressed) {
        // 34 header bytes and the name, then every pixel of the pyramid once.
        EXPECT_EQ(in.Size(), 34 + long_name.size() + 3 * static_cast<std::uint64_t>(LX_Pyramid_Total(top)));
      }
      LX_Mip_Header h;
      ASSERT_EQ(LX_Read_Mip_Header(in, &h), LX_Mip_Status::Ok);
      EXPECT_EQ(h.name, long_name);
      EXPECT_EQ(h.image_type, LX_IMAGE_TIFF);
      EXPECT_EQ(h.compressed, compressed);
      EXPECT_TRUE(LX_Mip_Header_Is_Sane(h));
      Pyramid back(top, 3);
      // The new pyramid starts with the same bytes as the source, so without clearing it the
      // comparison would pass even if nothing were read.
      for (auto& b : back.blocks) std::fill(b.begin(), b.end(), 0);
      int complete = -1;
      ASSERT_EQ(LX_Read_Mip_Levels(in, back.levels, compressed != 0, &complete), LX_Mip_Status::Ok);
      EXPECT_EQ(complete, 0);
      EXPECT_EQ(back.blocks, source.blocks);
    }
  }
}

TEST(MipFile, EitherByteOrderIsReadFromTheMagic) {
  for (const char* seed : {"12_raw_le.mip", "12_raw_be.mip", "12_rle_le.mip", "12_rle_be.mip"}) {
    SCOPED_TRACE(seed);
    std::vector<unsigned char> bytes =
        image_reference::read_file(std::string(VX_FUZZ_CORPUS_DIR) + "/images/" + seed);
    bytes.erase(bytes.begin());  // the harness's selector byte
    Scratch file;
    file.write(bytes);
    LX_File_Reader in;
    ASSERT_TRUE(in.Open(file.path.c_str()));
    LX_Mip_Header h;
    ASSERT_EQ(LX_Read_Mip_Header(in, &h), LX_Mip_Status::Ok);
    EXPECT_EQ(h.name, "seed.tif");
    EXPECT_EQ(h.width, 8);
    EXPECT_EQ(h.channels, 3);
    EXPECT_EQ(h.top_level, 3);
    EXPECT_FLOAT_EQ(h.u_scale, 1.0f);
    Pyramid p(3, 3);
    int complete = -1;
    ASSERT_EQ(LX_Read_Mip_Levels(in, p.levels, h.compressed != 0, &complete), LX_Mip_Status::Ok);
    // The same first pixel values are expected from all four seeds, so neither the byte order nor
    // the coding may change the pixels.
    EXPECT_EQ(p.levels.level[3][0], 0);
    EXPECT_EQ(p.levels.level[3][1], 32);
  }
}

TEST(MipFile, ShortFilesBadMagicsAndImpossibleHeaders) {
  Pyramid source(4, 2);
  Scratch file;
  FILE* f = std::fopen(file.path.c_str(), "wb");
  ASSERT_TRUE(LX_Write_Mip_File(f, header_for(4, 2, 1), source.levels));
  std::fclose(f);
  const std::vector<unsigned char> whole = image_reference::read_file(file.path);
  // The fixed part is 34 bytes and "wood.tif" adds 8, so the cuts at 1, 20 and 41 end inside the
  // header and the other two after it.
  const std::size_t header_size = 34 + 8;
  for (std::size_t cut : {std::size_t{1}, std::size_t{20}, header_size - 1, header_size + 5, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    file.write({whole.begin(), whole.begin() + static_cast<long>(cut)});
    LX_File_Reader in;
    ASSERT_TRUE(in.Open(file.path.c_str()));
    LX_Mip_Header h;
    const LX_Mip_Status status = LX_Read_Mip_Header(in, &h);
    if (cut < header_size) {
      EXPECT_EQ(status, LX_Mip_Status::Short);
      continue;
    }
    ASSERT_EQ(status, LX_Mip_Status::Ok);
    Pyramid back(4, 2);
    int complete = -1;
    EXPECT_NE(LX_Read_Mip_Levels(in, back.levels, true, &complete), LX_Mip_Status::Ok);
    // complete is the lowest level that arrived whole, or the top level plus one when none did.
    // One byte short of the end leaves 4; five bytes after the header leave 5.
    EXPECT_EQ(complete, cut == whole.size() - 1 ? 4 : 5);  // the top level whole or not even that
  }
  file.write({0x12, 0x34, 0, 0});
  LX_File_Reader in;
  ASSERT_TRUE(in.Open(file.path.c_str()));
  LX_Mip_Header h;
  EXPECT_EQ(LX_Read_Mip_Header(in, &h), LX_Mip_Status::Bad_Magic);

  struct Case {
    int channels, width, height, side, top;
    float u;
    bool sane;
  };
  // The first case is valid, with 0.78 close to 100 / 128; the others are refused. Side 100 is no
  // power of two and width 129 exceeds the side. Side 8192 does match level 13, as side 1 matches
  // level 0, so agreement between side and level is not enough.
  for (const Case& c : {Case{3, 100, 60, 128, 7, 0.78f, true}, Case{0, 100, 60, 128, 7, 0.78f, false},
                        Case{5, 100, 60, 128, 7, 0.78f, false}, Case{3, 0, 60, 128, 7, 0.78f, false},
                        Case{3, 129, 60, 128, 7, 0.78f, false}, Case{3, 100, 60, 100, 7, 0.78f, false},
                        Case{3, 100, 60, 8192, 13, 0.78f, false}, Case{3, 100, 60, 128, 7, 1.5f, false},
                        Case{3, 1, 1, 1, 0, 1.0f, false}}) {
    LX_Mip_Header x = header_for(7, c.channels, 0);
    x.width = c.width;
    x.height = c.height;
    x.side = c.side;
    x.top_level = c.top;
    x.u_scale = c.u;
    EXPECT_EQ(LX_Mip_Header_Is_Sane(x), c.sane) << c.channels << " " << c.width << " " << c.side << " " << c.u;
  }
}

}  // namespace
