// The image readers on the fixtures: each reads whole, and each cut short
// (in its header, in the middle, by one byte) fails with a message; header
// checks come before any decoding; the type table's codes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/image_reference.h"
#include "tests/support/report_capture.h"
#include "tests/support/scratch_folder.h"
#include "toolkit/images/image_reader.h"
#include "toolkit/images/image_types.h"

namespace {

// Runs the image readers end to end, mostly through read_all, which opens bytes in memory, parses
// the header, pulls the rows and turns the outcome into a step number. The tests feed it whole
// fixtures, truncated copies, patched headers and made-up bytes, then compare the step with the
// messages gathered in the shared vx_reports list. Messages pile up in that list within a test, so
// it is cleared between reads. Two tests call the open, header, row and close functions directly,
// because they need an input opened from a path.
struct Fixture {
  const char* name;
  std::int16_t type;
  int channels;
};

// The channel count is what the reader must report: grey.bmp is expected as 3, while grey.tif and
// grey.tga stay at 1. A new entry must be a 100 by 60 picture of more than 100 bytes, since the
// test that walks this table checks both.
const Fixture kFixtures[] = {
    {"rgb.tif", LX_IMAGE_TIFF, 3},       {"rgba.tif", LX_IMAGE_TIFF, 4},     {"grey.tif", LX_IMAGE_TIFF, 1},
    {"rgb_lzw.tif", LX_IMAGE_TIFF, 3},   {"rgba_tiled.tif", LX_IMAGE_TIFF, 4}, {"rgb.tga", LX_IMAGE_TARGA, 3},
    {"rgba.tga", LX_IMAGE_TARGA, 4},     {"grey.tga", LX_IMAGE_TARGA, 1},    {"rgb_rle.tga", LX_IMAGE_TARGA, 3},
    {"rgb.bmp", LX_IMAGE_BMP, 3},        {"grey.bmp", LX_IMAGE_BMP, 3},      {"rgb.gif", LX_IMAGE_GIF, 3},
    {"rgb.psd", LX_IMAGE_PSD, 3},        {"rgba.psd", LX_IMAGE_PSD, 4},      {"grey.psd", LX_IMAGE_PSD, 1},
    {"rgb_rle.rgb", LX_IMAGE_SGIIMG, 3}, {"grey.rgb", LX_IMAGE_SGIIMG, 1},   {"rgba.rgb", LX_IMAGE_SGIIMG, 4},
    {"rgb.iff", LX_IMAGE_IFF, 3},        {"cmap.iff", LX_IMAGE_IFF, 3},      {"rgb.jpg", LX_IMAGE_JPEG, 3},
    {"grey.jpg", LX_IMAGE_JPEG, 1},      {"rgb.flc", LX_IMAGE_FLIC, 3},      {"rgb.fli", LX_IMAGE_FLIC, 3},
    {"rgb.pic", LX_IMAGE_SOFTPIC, 3},    {"rgba.pic", LX_IMAGE_SOFTPIC, 4},
};

// Reads the image whole from memory: 0 when it read, else the number of
// the step that failed (1 header, 2 rows).
int read_all(const std::vector<unsigned char>& bytes, std::int16_t type, LX_Image_Header* header = nullptr) {
  LX_Image_Input in;
  LX_Open_Image_Memory(bytes, type, "fixture", &in);
  int w = 0, h = 0, c = 0, flip = 0;
  if (ReadImageHeader(in, type, "fixture", &w, &h, &c, &flip, "fixture")) return 1;
  // The caller's header is filled only once the header step has succeeded, so after a return of 1
  // it still holds what it held before.
  if (header) *header = {w, h, c, flip};
  // One buffer serves as four planes, each w bytes long: for w = 100 they start at 0, 100, 200 and
  // 300. It has room for four channels whatever c says, and it is sized only after the header was
  // accepted, so a refused width never reaches this allocation.
  std::vector<unsigned char> rows(static_cast<std::size_t>(w) * 4);
  LX_Image_Rows r{rows.data(), rows.data() + w, rows.data() + 2 * w, rows.data() + 3 * w};
  int result = 0;
  // Each row overwrites the one before, since only success matters here. The first failing row
  // ends the loop, and the input is closed either way.
  for (int y = 0; y < h && result == 0; ++y)
    if (ReadImageScanline(in, type, "fixture", r)) result = 2;
  CloseImageInputDriver(in, type);
  return result;
}

class Readers : public vx_reports::Toolkit_Test {
 protected:
  Readers() : Toolkit_Test(vx_reports::record) {}
};

TEST_F(Readers, EveryFixtureReadsWholeAndFailsWhenCutShort) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const std::vector<unsigned char> bytes = image_reference::read_file(image_reference::fixture(f.name));
    // ASSERT leaves the whole test, not just this fixture. It makes sure the cut at 16 bytes is
    // really shorter than the file and differs from the cut at half.
    ASSERT_GT(bytes.size(), 100u);
    LX_Image_Header h;
    vx_reports::reports().clear();
    EXPECT_EQ(read_all(bytes, f.type, &h), 0);
    // A whole file must read in silence: any message at all fails here, even if the rows came out.
    EXPECT_EQ(vx_reports::key_list(vx_reports::Join::blank_between), "");
    EXPECT_EQ(h.width, 100);
    EXPECT_EQ(h.height, 60);
    EXPECT_EQ(h.channels, f.channels);
    // For a file of 1000 bytes the cuts keep 16, 500 and 999 bytes. The last one shows that a
    // reader notices even a single missing byte at the end.
    for (std::size_t cut : {std::size_t{16}, bytes.size() / 2, bytes.size() - 1}) {
      SCOPED_TRACE(cut);
      vx_reports::reports().clear();
      const std::vector<unsigned char> shorter(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      const int step = read_all(shorter, f.type);
      EXPECT_NE(step, 0);
      // Either step may fail, depending on where a format keeps its header data, so the expected
      // message follows from the step: the decode message for the header, the file-read message
      // for a row.
      EXPECT_TRUE(vx_reports::reported(step == 1 ? "ERR_TXTR_FILE_DECODE" : "ERR_FILE_READ"));
    }
  }
}

TEST_F(Readers, TiffFromItsPathReadsLikeTiffFromMemory) {
  const std::string path = image_reference::fixture("rgba_tiled.tif");
  LX_Image_Input by_path, in_memory;
  const std::vector<unsigned char> bytes = image_reference::read_file(path);
  ASSERT_TRUE(LX_Open_Image_File(path.c_str(), LX_IMAGE_TIFF, &by_path));
  // If this flag were not set, both inputs might take the same route and the comparison below
  // would prove little.
  EXPECT_TRUE(by_path.by_path);
  LX_Open_Image_Memory(bytes, LX_IMAGE_TIFF, "memory", &in_memory);
  int w, h, c, flip;
  ASSERT_EQ(ReadImageHeader(by_path, LX_IMAGE_TIFF, "a", &w, &h, &c, &flip, path.c_str()), 0);
  ASSERT_EQ(ReadImageHeader(in_memory, LX_IMAGE_TIFF, "b", &w, &h, &c, &flip, "b"), 0);
  // Four planes of 100 bytes, matching the fixture's width. The plane pointers below use the same
  // stride, so a fixture of another width needs both changed.
  std::vector<unsigned char> a(4 * 100), b(4 * 100);
  for (int y = 0; y < h; ++y) {
    // No row number is passed: each call delivers the next row of its input, so the two inputs
    // must be advanced in step for the comparison to hold.
    ASSERT_EQ(ReadImageScanline(by_path, LX_IMAGE_TIFF, "a", {&a[0], &a[100], &a[200], &a[300]}), 0);
    ASSERT_EQ(ReadImageScanline(in_memory, LX_IMAGE_TIFF, "b", {&b[0], &b[100], &b[200], &b[300]}), 0);
    ASSERT_EQ(a, b) << "row " << y;
  }
  // One row more than the header announced is refused.
  EXPECT_EQ(ReadImageScanline(by_path, LX_IMAGE_TIFF, "a", {&a[0], &a[100], &a[200], &a[300]}), 1);
  EXPECT_TRUE(vx_reports::reported("ERR_FILE_READ"));
  CloseImageInputDriver(by_path, LX_IMAGE_TIFF);
  CloseImageInputDriver(in_memory, LX_IMAGE_TIFF);
}

// An SGI header with the given sizes and a plain body of the right size.
std::vector<unsigned char> sgi(unsigned w, unsigned h, unsigned z) {
  // The SGI header takes 512 bytes and the body one byte per sample: 4 by 4 by 3 gives 512 + 48 =
  // 560 bytes. A zero size leaves the header alone.
  std::vector<unsigned char> b(512 + static_cast<std::size_t>(w) * h * z, 0);
  // SGI fields are big-endian, so the magic number 474 (0x01DA) is stored as 0x01, 0xDA.
  auto put16 = [&](std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
  };
  put16(0, 474);
  // One byte per sample. Byte 2, the storage kind, keeps its zero and so means uncompressed.
  b[3] = 1;
  put16(4, 3);
  put16(6, w);
  put16(8, h);
  put16(10, z);
  return b;
}

TEST_F(Readers, HeaderSizesAndChannelCountsAreCheckedBeforeDecoding) {
  struct Case {
    unsigned w, h, z;
    bool ok;
  };
  // The body always matches the stated sizes, so a refusal comes from the header values and not
  // from missing data. The two good cases show that the check does not refuse everything.
  for (const Case& c : {Case{0, 4, 3, false}, Case{4, 0, 3, false}, Case{4, 4, 5, false}, Case{4, 4, 3, true},
                        Case{4, 4, 1, true}}) {
    vx_reports::reports().clear();
    EXPECT_EQ(read_all(sgi(c.w, c.h, c.z), LX_IMAGE_SGIIMG) == 0, c.ok) << c.w << "x" << c.h << "x" << c.z;
    EXPECT_EQ(vx_reports::reported("ERR_TXTR_FILE_DECODE"), !c.ok);
  }
  // A TIFF that claims 70000 columns fails at its header, before a row is allocated.
  std::vector<unsigned char> tiff = image_reference::read_file(image_reference::fixture("grey.tif"));
  // Reads little-endian values, so the patching relies on the fixture being a little-endian TIFF.
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(tiff[at] | tiff[at + 1] << 8); };
  const std::size_t ifd = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | static_cast<std::size_t>(tiff[7]) << 24;
  bool patched = false;
  for (unsigned i = 0; i < u16(ifd); ++i) {
    // A directory is a 2-byte entry count followed by 12-byte entries: tag at 0, type at 2, count
    // at 4, value at 8.
    const std::size_t entry = ifd + 2 + 12 * i;
    // Tag 256 is the image width.
    if (u16(entry) != 256) continue;
    // A 16-bit field ends at 65535 and cannot hold 70000, so the entry is retyped to 32 bits
    // before its value is replaced.
    tiff[entry + 2] = 4;  // LONG
    tiff[entry + 3] = 0;
    const unsigned width = 70000;
    // 70000 is 0x00011170, written low byte first as 70 11 01 00.
    for (int k = 0; k < 4; ++k) tiff[entry + 8 + k] = static_cast<unsigned char>(width >> (8 * k));
    patched = true;
  }
  ASSERT_TRUE(patched);
  vx_reports::reports().clear();
  EXPECT_EQ(read_all(tiff, LX_IMAGE_TIFF), 1);
  EXPECT_TRUE(vx_reports::reported("ERR_TXTR_FILE_DECODE"));
}

// The offset of the first marker `code` after the start of image.
std::size_t marker(const std::vector<unsigned char>& jpeg, unsigned char code) {
  // The search starts behind the two bytes of the start-of-image marker, so 0 can never be a real
  // hit and serves as "not found". Callers check for it before they patch at an offset.
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
  return 0;
}

TEST_F(Readers, LibjpegErrorsEndInAMessageWhereverTheyArise) {
  const std::vector<unsigned char> good = image_reference::read_file(image_reference::fixture("rgb.jpg"));
  // In the header: a frame of width 0.
  std::vector<unsigned char> bytes = good;
  const std::size_t sof = marker(bytes, 0xC0);
  ASSERT_NE(sof, 0u);
  // After the marker come length (2 bytes), precision (1) and height (2), which puts the width at
  // offsets 7 and 8.
  bytes[sof + 7] = bytes[sof + 8] = 0;
  EXPECT_EQ(read_all(bytes, LX_IMAGE_JPEG), 1);
  EXPECT_TRUE(vx_reports::reported("ERR_TXTR_FILE_DECODE"));
  // A scan naming a component the frame lacks.
  vx_reports::reports().clear();
  bytes = good;
  const std::size_t sos = marker(bytes, 0xDA);
  ASSERT_NE(sos, 0u);
  // Offset 4 of the scan header is its component count and offset 5 the first component's id.
  bytes[sos + 5] = 0x77;
  EXPECT_EQ(read_all(bytes, LX_IMAGE_JPEG), 1);
  EXPECT_TRUE(vx_reports::reported("ERR_TXTR_FILE_DECODE"));
  // While rows are decoded: the data ends (libjpeg only warns; we stop).
  vx_reports::reports().clear();
  // The cut lies halfway between the scan header and the end, so all headers stay intact and only
  // row decoding can fail. With the scan at 600 and 2600 bytes in all, 1600 are kept.
  bytes.assign(good.begin(), good.begin() + static_cast<long>(sos + (good.size() - sos) / 2));
  EXPECT_EQ(read_all(bytes, LX_IMAGE_JPEG), 2);
  EXPECT_TRUE(vx_reports::reported("ERR_FILE_READ"));
  // Not a JPEG at all.
  vx_reports::reports().clear();
  EXPECT_EQ(read_all(std::vector<unsigned char>(64, 0x42), LX_IMAGE_JPEG), 1);
}

TEST_F(Readers, TypesWithoutALayoutFailAtTheHeaderWithTheirName) {
  const std::vector<unsigned char> bytes(200, 7);
  for (std::int16_t type : {LX_IMAGE_DGPRLE, LX_IMAGE_UNNAMED_820, LX_IMAGE_EIIMG, std::int16_t{999}}) {
    vx_reports::reports().clear();
    EXPECT_EQ(read_all(bytes, type), 1);
    ASSERT_TRUE(vx_reports::reported("ERR_TXTR_FILE_DECODE"));
    const std::string text = vx_reports::find("ERR_TXTR_FILE_DECODE")->text;
    // Only LX_IMAGE_EIIMG expects a name of its own; the other three types, 999 included, must
    // have RLE in their text.
    EXPECT_NE(text.find(type == LX_IMAGE_EIIMG ? "Electric Image .img" : "RLE"), std::string::npos) << text;
  }
}

// A type's file code is its position in this list: 421 is 0 and 842 is 13. Inserting a type in the
// middle would shift the codes after it.
TEST(ImageTypes, FileCodesRoundTripInTheirOrder) {
  const std::int16_t order[] = {421, 424, 445, 543, 544, 644, 791, 792, 809, 820, 821, 840, 841, 842};
  for (std::int16_t i = 0; i < 14; ++i) {
    EXPECT_EQ(Convert_ImageFileType_From_BDF_Token(i), order[i]);
    EXPECT_EQ(Convert_ImageFileType_To_BDF_Token(order[i]), i);
  }
  EXPECT_EQ(Convert_ImageFileType_From_BDF_Token(14), -1);
  EXPECT_STREQ(LX_Image_Type_Of(LX_IMAGE_FLIC).texture_text, "CEL/FLI/FLC texture image");
}

// An image of a type no reader takes, handed on as another type (an
// importer that cannot tell the type from the name passes TIFF): the
// message names the type that is not read and the file, known by its first
// bytes or else by its extension; other files that fail still "cannot
// decode".
TEST_F(Readers, ImagesOfTypesNotReadAreNamedSo) {
  static const vx_test::Scratch_Folder folder("vx_unread_types_");
  // The length is given because the bytes contain zeros, at which a plain C string would end. They
  // are the signature and an IHDR chunk without its checksum: enough to recognise, not to decode.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x04\0\0\0\x04\x08\x02\0\0\0", 29);
  const struct {
    const char* file;
    std::string bytes;
    std::int16_t type;
    const char* key;
    const char* text;
  } cases[] = {
      {"test.png", png, LX_IMAGE_TIFF, "ERR_TXTR_TYPE_NOT_READ", "'test.png' is a PNG image, a type that is not read"},
      {"test2.png", png, LX_IMAGE_TARGA, "ERR_TXTR_TYPE_NOT_READ", "'test2.png' is a PNG image"},
      {"named.tif", png, LX_IMAGE_TIFF, "ERR_TXTR_TYPE_NOT_READ", "'named.tif' is a PNG image"},
      {"cut.png", "not an image at all", LX_IMAGE_TIFF, "ERR_TXTR_TYPE_NOT_READ", "'cut.png' is a PNG image"},
      {"sky.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", LX_IMAGE_TIFF, "ERR_TXTR_TYPE_NOT_READ",
       "'sky.hdr' is a Radiance HDR image"},
      {"broken.tif", "not an image at all", LX_IMAGE_TIFF, "ERR_TXTR_FILE_DECODE",
       "cannot decode the TIFF image 'broken.tif'"},
      {"broken.tga", "not an image at all", LX_IMAGE_TARGA, "ERR_TXTR_FILE_DECODE", "'broken.tga'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = (folder.path / c.file).string();
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is opened below. Binary mode keeps the line-end bytes of the PNG signature as they are.
    std::ofstream(path, std::ios::binary) << c.bytes;
    vx_reports::reports().clear();
    LX_Image_Input in;
    // Opening succeeds even when the contents do not fit the type; the mismatch shows only when
    // the header is read.
    ASSERT_TRUE(LX_Open_Image_File(path.c_str(), c.type, &in));
    int w = 0, h = 0, channels = 0, flip = 0;
    EXPECT_EQ(ReadImageHeader(in, c.type, c.file, &w, &h, &channels, &flip, path.c_str()), 1);
    CloseImageInputDriver(in, c.type);
    // The list must hold exactly this one key, so a type that is not read does not also produce
    // the decode message. It also guarantees the element that the next line indexes.
    ASSERT_EQ(vx_reports::key_list(vx_reports::Join::blank_between), c.key);
    EXPECT_NE(vx_reports::reports()[0].text.find(c.text), std::string::npos) << vx_reports::reports()[0].text;
  }
}

}  // namespace
