// Snapshot images: the record operations, and postage stamps made from the
// image files of image nodes (which rows and columns are sampled, the
// orientation, small and grey images, failures).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/images/image_types.h"
#include "toolkit/runtime/api/lx_texture.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/textures.h"

namespace snapshot_test {

namespace fs = std::filesystem;
using surf_test::keys;
using RGB = std::array<unsigned char, 3>;

// An uncompressed true-colour (or grey) Targa file, top row first.
void write_targa(const fs::path& path, int width, int height, const std::function<RGB(int x, int y)>& pixel,
                 bool grey = false) {
  // The 18-byte header starts as zeros, so the fields not set below (identifier length, colour
  // map, origin offsets) say "none". Byte 2 is the image type: 2 for uncompressed colour, 3 for
  // uncompressed grey.
  std::vector<unsigned char> bytes(18, 0);
  bytes[2] = grey ? 3 : 2;
  // Sizes are two bytes, low byte first: a width of 256 is stored as 0 then 1, a width of 80 as 80
  // then 0.
  bytes[12] = static_cast<unsigned char>(width & 0xff);
  bytes[13] = static_cast<unsigned char>(width >> 8);
  bytes[14] = static_cast<unsigned char>(height & 0xff);
  bytes[15] = static_cast<unsigned char>(height >> 8);
  bytes[16] = grey ? 8 : 24;
  // Without this bit the format counts rows from the bottom, and every test that tells rows apart
  // would see its image upside down.
  bytes[17] = 0x20;  // top-left origin
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RGB c = pixel(x, y);
      // A grey file has one byte per pixel, so only the first channel of the callback's colour
      // counts.
      if (grey) {
        bytes.push_back(c[0]);
      } else {
        // Targa stores a pixel as blue, green, red, the reverse of RGB.
        bytes.push_back(c[2]);
        bytes.push_back(c[1]);
        bytes.push_back(c[0]);
      }
    }
  // The stream is a temporary, so it is flushed and closed when the statement ends and the file is
  // complete before a stamp is made from it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

constexpr RGB kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};

// Each test gets its own temporary directory, which the texture search path points to, so tests
// name their files without a directory. The usual order is write_targa into dir_, stamp() to make
// the node and its thumbnail, then at() to read pixels back.
class Stamps : public surf_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/vx_stamps_XXXXXX";
    dir_ = ::mkdtemp(dir);
    Lx_Set_Environment("LM_SEARCHPATH_TEXTURES", dir_.c_str());
    // FailuresLeaveAnEmptyStampAndTheErrorFlag checks later that making stamps leaves this value
    // as it was.
    curr_scene->quiet = 1;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    SceneTest::TearDown();
  }
  // A node for the file, its stamp made.
  LX_Image_Node* stamp(const char* file, std::int16_t type = LX_IMAGE_TARGA, int expected = 0) {
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The node comes back even when the result is not the expected one.
    LX_Image_Node* n = add_image_node(file, std::string(), type, Lt_TYPE1);
    EXPECT_EQ(Create_PostageStamp_Image(n), expected) << keys();
    return n;
  }
  // The colour of thumbnail pixel (column, row); rows count from the bottom.
  static RGB at(const LX_Image_Node* n, int column, int row) {
    // Block 2 holds one palette index per pixel, 64 to a row, and block 1 holds the palette as RGB
    // triples. Column 5 of row 2 is index byte 133; if that byte is 7, the colour is palette bytes
    // 21 to 23. Both blocks must exist, so this cannot be called on a failed stamp, whose blocks
    // are null.
    const LdSnapShotImage* s = n->postage_stamp;
    const unsigned char* c = s->block[1] + 3 * s->block[2][row * 64 + column];
    return {c[0], c[1], c[2]};
  }
  fs::path dir_;
};

// One step of difference per channel is allowed. The casts to int let the difference go negative
// before its absolute value is taken.
bool near(const RGB& a, const RGB& b) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 1) return false;
  return true;
}

std::string text(const RGB& c) {
  return "(" + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + ")";
}

TEST_F(Stamps, ASquareImageTakesEveryFourthRowAndItsColumnsByTheStep) {
  // White exactly where the thumbnail should sample, black elsewhere: any
  // other row or column taken shows as black.
  std::vector<bool> row(256), column(256);
  // 256 rows over 64 thumbnail rows is a step of exactly 4, giving rows 0, 4, 8 up to 252.
  for (int k = 0; k < 64; ++k) row[4 * k] = true;
  // The column step is 255/64, just under 4: i = 1 gives 3, i = 2 gives 7 (510/64) and i = 63
  // gives 251. Columns therefore drift off the multiples of 4 that the rows keep to.
  for (int i = 0; i < 64; ++i) column[i * 255 / 64] = true;  // the integer parts of i x 255/64
  // Checks the expected pattern itself against columns worked out by hand, before it is used to
  // judge the thumbnail.
  ASSERT_TRUE(column[0] && column[3] && column[7] && column[11] && column[251]);
  write_targa(dir_ / "grid.tga", 256, 256, [&](int x, int y) { return row[y] && column[x] ? kWhite : kBlack; });
  LX_Image_Node* n = stamp("grid.tga");
  const LdSnapShotImage* s = n->postage_stamp;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->complete, 1);
  EXPECT_EQ(s->valid, 1);
  EXPECT_EQ(s->failed, 0);
  EXPECT_EQ(s->thumb_width, 64);
  EXPECT_EQ(s->thumb_height, 64);
  EXPECT_EQ(s->source_width, 256);
  EXPECT_EQ(s->source_height, 256);
  EXPECT_EQ(s->bits_per_channel, 8);
  // The first block stays unused. The other sizes are 256 palette entries of 3 bytes (768) and 64
  // x 64 indices (4096).
  EXPECT_EQ(s->block[0], nullptr);
  EXPECT_EQ(s->size[1], 768);
  EXPECT_EQ(s->size[2], 4096);
  EXPECT_EQ(n->error, 0);
  // ASSERT stops at the first wrong pixel; a shifted row or column would otherwise report
  // thousands.
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) ASSERT_TRUE(near(at(n, c, r), kWhite)) << c << ", " << r << ": " << text(at(n, c, r));
}

TEST_F(Stamps, AnImageOf100RowsTakesSixtyFourByASteppedSum) {
  std::vector<bool> row(100);
  // The step is 100/64 = 1.5625, and these are the integer parts of its first eleven multiples: 2
  // x 1.5625 = 3.125 gives 3, 10 x 1.5625 = 15.625 gives 15.
  const int first[] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 14, 15};
  for (int y : first) row[y] = true;
  // 25/16 is 1.5625 exactly, so integer division gives the rows without rounding: k = 11 gives 17
  // and k = 63 gives 98.
  for (int k = 11; k < 64; ++k) row[k * 25 / 16] = true;  // the integer parts of k x 1.5625
  int taken = 0;
  for (bool b : row) taken += b;
  // The step is larger than 1, so no row repeats and the 64 samples must mark 64 different rows.
  ASSERT_EQ(taken, 64);
  write_targa(dir_ / "rows.tga", 80, 100, [&](int, int y) { return row[y] ? kWhite : kBlack; });
  LX_Image_Node* n = stamp("rows.tga");
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) ASSERT_TRUE(near(at(n, c, r), kWhite)) << c << ", " << r;
}

TEST_F(Stamps, TheFirstRowReadIsTheTopRowOfTheThumbnail) {
  // At 64 x 64 each image row has one thumbnail row, so a single red row shows which end the first
  // row lands on.
  write_targa(dir_ / "top.tga", 64, 64, [](int, int y) { return y == 0 ? kRed : kBlue; });
  LX_Image_Node* n = stamp("top.tga");
  for (int c = 0; c < 64; ++c) {
    EXPECT_TRUE(near(at(n, c, 63), kRed)) << text(at(n, c, 63));
    EXPECT_TRUE(near(at(n, c, 0), kBlue));
  }
  // A raster file's first row is its bottom row.
  std::vector<unsigned char> raster(64 * 64, 10);
  // Only the first 64 bytes, one row at this width, are bright. The file has no header, just one
  // grey byte per pixel.
  std::memset(raster.data(), 250, 64);
  std::ofstream(dir_ / "bottom.raw", std::ios::binary).write(reinterpret_cast<const char*>(raster.data()), 4096);
  LX_Image_Node* r = stamp("bottom.raw", LX_IMAGE_RASTER);
  // Row 0 is the bottom of the thumbnail. Row 1 must already be dark, which shows that one row and
  // no more is bright.
  EXPECT_TRUE(near(at(r, 5, 0), RGB{250, 250, 250})) << text(at(r, 5, 0));
  EXPECT_TRUE(near(at(r, 5, 1), RGB{10, 10, 10}));
}

TEST_F(Stamps, ASmallImageRepeatsItsLastColumnAndRow) {
  // 10 x 5: red on the left, blue on the right, the bottom row yellow on
  // the left. The thumbnail's rows 63..59 hold the image's rows 0..4.
  auto colour = [](int x, int y) { return x < 5 ? (y == 4 ? kYellow : kRed) : kBlue; };
  write_targa(dir_ / "small.tga", 10, 5, colour);
  LX_Image_Node* n = stamp("small.tga");
  EXPECT_EQ(n->postage_stamp->source_width, 10);
  EXPECT_EQ(n->postage_stamp->source_height, 5);
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) {
      // Columns past 9 repeat column 9, and rows under 59 repeat image row 4: thumbnail pixel (30,
      // 63) reads image pixel (9, 0), and (2, 20) reads (2, 4), which is yellow.
      const RGB want = colour(c < 10 ? c : 9, r >= 59 ? 63 - r : 4);
      ASSERT_TRUE(near(at(n, c, r), want)) << c << ", " << r << ": " << text(at(n, c, r));
    }
}

TEST_F(Stamps, AGreyImageGivesGreyPaletteEntries) {
  write_targa(dir_ / "grey.tga", 90, 70, [](int x, int y) {
    // The mask wraps the ramp into a byte: the far corner (89, 69) gives 267 + 138 = 405, stored
    // as 149.
    const auto v = static_cast<unsigned char>((x * 3 + y * 2) & 0xff);
    return RGB{v, v, v};
  }, true);
  LX_Image_Node* n = stamp("grey.tga");
  const unsigned char* p = n->postage_stamp->block[1];
  bool varied = false;
  // All 256 entries are checked, so palette entries that no pixel uses must be grey as well.
  for (int j = 0; j < 256; ++j) {
    EXPECT_EQ(p[3 * j], p[3 * j + 1]) << j;
    EXPECT_EQ(p[3 * j], p[3 * j + 2]) << j;
    varied |= p[3 * j] > 100;
  }
  // Equal channels alone would also hold for an all-black palette; at least one entry has to be
  // brighter than 100.
  EXPECT_TRUE(varied);
}

TEST_F(Stamps, FailuresLeaveAnEmptyStampAndTheErrorFlag) {
  write_targa(dir_ / "ok.tga", 8, 8, [](int, int) { return kRed; });
  std::ofstream(dir_ / "bad.tga") << "not an image";
  struct Case {
    const char* file;
    std::int16_t type;
  };
  // Three ways to fail: no such file, a file whose content is no image, and a good Targa file
  // declared as a raster.
  for (const Case& c : {Case{"missing.tga", LX_IMAGE_TARGA}, Case{"bad.tga", LX_IMAGE_TARGA},
                        Case{"ok.tga", LX_IMAGE_RASTER}}) {
    SCOPED_TRACE(c.file);
    LX_Image_Node* n = add_image_node(c.file, std::string(), c.type, Lt_TYPE1);
    // A stamp made before is replaced by the empty one.
    n->postage_stamp = nullptr;
    // The pointer has to be null here, since Init_SnapShotImage_Info resets an existing record
    // instead of making one.
    Init_SnapShotImage_Info(&n->postage_stamp);
    // Set by hand, so that finding 0 afterwards proves the old state is gone.
    n->postage_stamp->complete = 1;
    EXPECT_EQ(Create_PostageStamp_Image(n), 1);
    const LdSnapShotImage* s = n->postage_stamp;
    // A failure still leaves a record, so a non-null stamp does not mean a usable one; failed and
    // complete tell them apart.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->failed, 1);
    EXPECT_EQ(s->complete, 0);
    EXPECT_EQ(s->valid, 0);
    EXPECT_EQ(s->block[1], nullptr);
    EXPECT_EQ(s->block[2], nullptr);
    EXPECT_EQ(n->error, 1);
  }
  EXPECT_EQ(curr_scene->quiet, 1);
  // Success clears the flag, and the quiet option is as it was.
  curr_scene->quiet = 0;
  LX_Image_Node* n = add_image_node("ok.tga", std::string(), LX_IMAGE_TARGA, Lt_TYPE1);
  // A flag left from an earlier failure, which the successful call has to clear.
  n->error = 1;
  EXPECT_EQ(Create_PostageStamp_Image(n), 0);
  EXPECT_EQ(n->error, 0);
  EXPECT_EQ(curr_scene->quiet, 0);
}

// A texture definition gives its image a stamp, made when first asked for
// (not on every load that never looks at it); once removed it stays away
// until it is made again.
TEST_F(Stamps, TextureDefinitionsMakeAndRemoveStamps) {
  write_targa(dir_ / "t.tga", 30, 20, [](int x, int) { return x < 15 ? kRed : kBlue; });
  ASSERT_EQ(Lx_Texture("t", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TARGA, "t.tga", Lt_CMDEND), 0) << keys();
  LX_Image_Node* n = lookup_texture("t")->image_info.image;
  ASSERT_NE(n, nullptr);
  // Defining the texture binds the image but makes no stamp yet.
  EXPECT_EQ(n->postage_stamp, nullptr);
  // The result starts as null, so an inquiry that hands back nothing reads as null.
  auto asked = [] {
    LdToken kind = nullptr;
    LdSnapShotImage* stamp = nullptr;
    EXPECT_EQ(Lx_Inquire_Texture("t", &kind, Lt_POSTAGESTAMP, &stamp, Lt_CMDEND), 0) << keys();
    return stamp;
  };
  const LdSnapShotImage* made = asked();
  ASSERT_NE(made, nullptr);
  // The inquiry hands out the node's own record and not a copy.
  EXPECT_EQ(made, n->postage_stamp);
  EXPECT_EQ(made->complete, 1);
  EXPECT_TRUE(near(at(n, 0, 0), kRed));
  EXPECT_EQ(asked(), made);  // made once
  ASSERT_EQ(Lx_Texture("t", Lt_IMAGE, Lt_POSTAGESTAMP, Lt_REMOVE, Lt_CMDEND), 0) << keys();
  EXPECT_EQ(n->postage_stamp, nullptr);
  // The pointer is null both before the first request and after a removal, but only in the first
  // case does asking make a stamp.
  EXPECT_EQ(asked(), nullptr);
  // Unlike the definition, an explicit create makes the stamp at once, without an inquiry.
  ASSERT_EQ(Lx_Texture("t", Lt_IMAGE, Lt_POSTAGESTAMP, Lt_CREATE, Lt_CMDEND), 0) << keys();
  ASSERT_NE(n->postage_stamp, nullptr);
  EXPECT_TRUE(near(at(n, 0, 0), kRed));
  // The image is 30 columns wide, so thumbnail column 63 repeats the last one, which is blue.
  EXPECT_TRUE(near(at(n, 63, 63), kBlue));
  // An image that cannot be read gets its empty, failed stamp when asked.
  ASSERT_EQ(Lx_Texture("gone", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TARGA, "gone.tga", Lt_CMDEND), 0) << keys();
  LX_Image_Node* gone = lookup_texture("gone")->image_info.image;
  // Defining a texture with a missing file succeeds and sets no error; the file is first missed
  // when the stamp is asked for.
  EXPECT_EQ(gone->error, 0);
  ASSERT_NE(LX_Postage_Stamp_Of(gone), nullptr);
  EXPECT_EQ(gone->postage_stamp->failed, 1);
  EXPECT_EQ(gone->error, 1);
}

// ---- record operations ----

LdSnapShotImage* filled() {
  // A record with both thumbnail blocks allocated, for the caller to release with
  // Free_SnapShotImage_Info. Nothing writes to the blocks here, so the equality check on two such
  // records counts on the allocator giving them the same contents.
  LdSnapShotImage* s = nullptr;
  Init_SnapShotImage_Info(&s);
  s->valid = s->complete = 1;
  for (int i = 1; i < 3; ++i) {
    s->size[i] = i == 1 ? 768 : 4096;
    s->block[i] = static_cast<unsigned char*>(LX_Alloc_Mem("test", 1, 0, s->size[i]));
  }
  return s;
}

TEST_F(Stamps, RecordsCompareAndCopy) {
  LdSnapShotImage* a = nullptr;
  LdSnapShotImage* b = nullptr;
  // The return value tells a new record from a reset one: null on the second call means "already
  // there" and is no failure.
  EXPECT_NE(Init_SnapShotImage_Info(&a), nullptr);
  EXPECT_EQ(Init_SnapShotImage_Info(&a), nullptr);  // an existing record is reset, not replaced
  Init_SnapShotImage_Info(&b);
  EXPECT_EQ(LX_Compare_SnapShotImage_Info(a, b), 1);
  EXPECT_EQ(LX_Compare_SnapShotImage_Info(a, nullptr), 0);
  // Two missing records count as equal, while a missing one differs from an existing one.
  EXPECT_EQ(LX_Compare_SnapShotImage_Info(nullptr, nullptr), 1);
  Free_SnapShotImage_Info(&a);
  Free_SnapShotImage_Info(&b);
  // Freeing takes the pointer's address and sets the pointer to null.
  EXPECT_EQ(a, nullptr);

  LdSnapShotImage* x = filled();
  LdSnapShotImage* y = filled();
  EXPECT_EQ(LX_Compare_SnapShotImage_Info(x, y), 1);
  // The last byte of the last block, so the comparison has to run through all 4096 bytes to notice
  // it.
  y->block[2][4095] = 1;
  EXPECT_EQ(LX_Compare_SnapShotImage_Info(x, y), 0);

  LdSnapShotImage* copy = nullptr;
  Copy_SnapShotImage_Info(y, &copy);
  // The copy has blocks of its own: it must survive the release of its source below with the
  // changed byte intact.
  EXPECT_NE(copy->block[2], y->block[2]);
  EXPECT_EQ(LX_Compare_SnapShotImage_Info(copy, y), 1);
  Free_SnapShotImage_Info(&y);
  EXPECT_EQ(copy->block[2][4095], 1);
  EXPECT_EQ(copy->block[0], nullptr);
  Free_SnapShotImage_Info(&copy);
  Free_SnapShotImage_Info(&x);
}

}  // namespace snapshot_test
