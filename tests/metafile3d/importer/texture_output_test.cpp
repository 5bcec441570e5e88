// Texture shaders: the pixmap's pixels written as a TIFF file beside the
// input (read back by libtiff's tiffinfo and ImageMagick's compare), the
// texture defined on it, and pixmaps that are refused.
#include <filesystem>
#include <fstream>
#include <regex>

#include "metafile3d/reader/shading_records.h"
#include "tests/metafile3d/importer/output_test_support.h"

namespace {

using namespace qd3d_test;

// Gives each test an input path inside its own scratch folder. The importer writes its TIFF files
// beside the input, so images() finds them by listing that folder.
class Texture_Output : public Output_Test {
 protected:
  void SetUp() override {
    // The inherited input path is assigned before the base set-up runs, so the base already sees
    // the path in the scratch folder.
    input = (dir / "chair.3dmf").string();
    Output_Test::SetUp();
    // The importer's global gets its own allocated copy of the path, which TearDown has to free.
    Import_IO_Copy_String(&qd3d_curr_input_filename, input.c_str());
    qd3d_texture_directory_dst = 1;
    qd3d_import_select_flag = 210;
  }
  void TearDown() override {
    // The global is cleared after the free so that nothing run later reads a dangling pointer.
    Lx_Free_Memory(qd3d_curr_input_filename);
    qd3d_curr_input_filename = nullptr;
    Output_Test::TearDown();
  }
  // The TIFF files written so far.
  std::vector<std::filesystem::path> images() const {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
      if (e.path().extension() == ".tif") found.push_back(e.path());
    return found;
  }
  vx_test_support::Scratch_Dir dir;
};

// A 3 x 2 pixmap whose pixels are distinct.
struct Pixmap {
  std::vector<unsigned char> bytes;
  MF3DPixmapTextureObj record{};
  Pixmap(std::int32_t type, std::uint32_t pixel_bytes, std::int32_t byte_order = 0) {
    // The two extra bytes make rowBytes differ from width times pixel size: 3-byte pixels give
    // rows of 3 * 3 + 2 = 11 bytes, 22 in all. A writer that ignored rowBytes would read the
    // second row from the wrong offset.
    const std::uint32_t w = 3, h = 2, row = w * pixel_bytes + 2;  // rows padded
    // The factor 17 is odd, so the values modulo 256 do not repeat within these few bytes, and a
    // swapped channel or shifted pixel shows up in the comparison.
    for (std::uint32_t i = 0; i < row * h; ++i) bytes.push_back(static_cast<unsigned char>(17 * i + 3));
    record.header.objectType = MF3D_Tag("txpm");
    record.width = w;
    record.height = h;
    record.rowBytes = row;
    record.pixelSize = 8 * pixel_bytes;
    record.pixelType = type;
    record.byteOrder = byte_order;
    // The record points into this object's own vector, so a copied Pixmap would still refer to the
    // bytes of the one it was copied from.
    record.image = bytes.data();
  }
  // The RGB of pixel (x, y) as the TIFF must hold it.
  std::array<int, 3> rgb(std::uint32_t x, std::uint32_t y) const {
    // Type 2 holds three bytes per pixel with red first; the four-byte types have a leading byte
    // that is skipped. With type 2, pixel (2, 1) starts at 11 + 6 = 17, so its red is (17 * 17 +
    // 3) % 256 = 36.
    const unsigned char* p = bytes.data() + y * record.rowBytes;
    if (record.pixelType == 2) return {p[3 * x], p[3 * x + 1], p[3 * x + 2]};
    return {p[4 * x + 1], p[4 * x + 2], p[4 * x + 3]};
  }
  void write_ppm(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary);
    // The header is fixed to the 3 x 2 size of the constructor, and the pixels follow without the
    // row padding, as PPM has none.
    out << "P6\n3 2\n255\n";
    for (std::uint32_t y = 0; y < 2; ++y)
      for (std::uint32_t x = 0; x < 3; ++x)
        for (int c : rgb(x, y)) out.put(static_cast<char>(c));
  }
};

TEST_F(Texture_Output, PixelsReachATiffBesideTheInput) {
  struct {
    std::int32_t type;
    std::uint32_t bytes;
    const char* samples;
  } cases[] = {{2, 3, "Samples/Pixel: 3"}, {3, 4, "Samples/Pixel: 4"}, {0, 4, "Samples/Pixel: 4"}};
  for (const auto& c : cases) {
    Pixmap p(c.type, c.bytes);
    const auto before = images().size();
    ASSERT_EQ(QD3D_OutputTextureShaderToRenderer(&p.record), 1);
    const auto written = images();
    ASSERT_EQ(written.size(), before + 1) << c.type;
    std::filesystem::path tif;
    // Files of earlier cases stay in the folder and directory order is unspecified, so the newest
    // match by write time is taken. The pattern expects the first four letters of "chair" followed
    // by digits.
    for (const auto& w : written)
      if (std::regex_match(w.filename().string(), std::regex("chai[0-9]+\\.tif")) &&
          (tif.empty() || std::filesystem::last_write_time(w) >= std::filesystem::last_write_time(tif)))
        tif = w;
    ASSERT_FALSE(tif.empty());
    const auto info = vx_test_support::Run_Program("/usr/bin/tiffinfo", {tif.string()}, dir.path);
    EXPECT_NE(info.out.find(c.samples), std::string::npos) << info.out;
    p.write_ppm(dir / "expected.ppm");
    // The AE metric counts differing pixels and is printed on the error stream, so a leading 0
    // means an exact match. Alpha is turned off because the PPM has none, and "[0]" picks the
    // first image in the TIFF.
    const auto same = vx_test_support::Run_Program(
        "/usr/bin/compare", {"-alpha", "off", "-metric", "AE", tif.string() + "[0]", (dir / "expected.ppm").string(), "null:"}, dir.path);
    EXPECT_EQ(same.err.substr(0, 1), "0") << same.err;
    const std::string texture = QD3D_GetStackTop()->texture_name;
    EXPECT_NE(texture, "");
    int exists = 0;
    Lx_Handle_Name_Exists(texture.c_str(), &exists, Lt_TEXTURE, Lt_CMDEND);
    EXPECT_TRUE(exists) << texture;
  }
}

TEST_F(Texture_Output, WithoutTheSelectBitTheFileButNoTexture) {
  // The flag governs only the texture definition: the pixels are still written, but the level on
  // top of the stack gets no texture name.
  qd3d_import_select_flag = 0;
  Pixmap p(2, 3);
  ASSERT_EQ(QD3D_OutputTextureShaderToRenderer(&p.record), 1);
  EXPECT_EQ(images().size(), 1u);
  EXPECT_STREQ(QD3D_GetStackTop()->texture_name, "");
}

TEST_F(Texture_Output, AnUnknownPixelTypeAbandonsTheImportBeforeAnyFile) {
  Pixmap p(4, 4);
  EXPECT_THROW(QD3D_OutputTextureShaderToRenderer(&p.record), LX_Abort);
  EXPECT_TRUE(messages_contain("Bad file format (TImageMap)"));
  EXPECT_TRUE(images().empty());
  // The temporary driver is gone and the next texture is written.
  Pixmap q(2, 3);
  ASSERT_EQ(QD3D_OutputTextureShaderToRenderer(&q.record), 1);
  EXPECT_EQ(images().size(), 1u);
}

TEST_F(Texture_Output, ShortRowsAndBadSizesAreRefusedWithAWarning) {
  Pixmap short_rows(3, 4);
  // Three pixels of four bytes need 12 bytes, so 11 is one too few.
  short_rows.record.rowBytes = 11;
  Pixmap too_narrow(2, 3);
  // The 11-byte rows are long enough for one pixel, so here it is the width itself that is
  // refused. Both refusals return 1, which lets the import go on without the texture.
  too_narrow.record.width = 1;
  for (Pixmap* p : {&short_rows, &too_narrow}) {
    ASSERT_EQ(QD3D_OutputTextureShaderToRenderer(&p->record), 1);
    EXPECT_STREQ(QD3D_GetStackTop()->texture_name, "");
  }
  EXPECT_TRUE(images().empty());
  EXPECT_TRUE(messages_contain("is not converted"));
}

TEST_F(Texture_Output, SixteenBitPixelsAreScaledToFullRange) {
  Pixmap p(1, 2);
  // Each pixel becomes 0x7FFF, high byte first: three five-bit channels of 31 below an unused top
  // bit. Scaling to full range turns 31 into 255, whereas a plain shift by three would give 248
  // and fail the comparison with white.
  for (std::size_t i = 0; i + 1 < p.bytes.size(); i += 2) p.bytes[i] = 0x7F, p.bytes[i + 1] = 0xFF;
  ASSERT_EQ(QD3D_OutputTextureShaderToRenderer(&p.record), 1);
  ASSERT_EQ(images().size(), 1u);
  const auto mean = vx_test_support::Run_Program(
      "/usr/bin/compare", {"-alpha", "off", "-metric", "AE", images()[0].string() + "[0]", "-size", "3x2", "xc:white", "null:"}, dir.path);
  EXPECT_EQ(mean.err.substr(0, 1), "0") << mean.err;
}

TEST_F(Texture_Output, APlayedBackReferenceSetsTheRecordedTexture) {
  // Playback needs just the recorded name: no pixmap is passed, no file is written, and the name
  // goes straight to the top of the stack.
  MF3DCustomData data{};
  std::strcpy(data.objectName, "pixmap texture #4");
  ASSERT_EQ(QD3D_OutputTextureShaderReferenceToRenderer(&data, 0, nullptr), 1);
  EXPECT_STREQ(QD3D_GetStackTop()->texture_name, "pixmap texture #4");
  EXPECT_TRUE(images().empty());
}

}  // namespace
