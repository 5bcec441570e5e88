// Image output: each writer's file read back by an independent program
// (tiffinfo and ImageMagick, djpeg, giftopnm, sgitopnm, ilbmtoppm, netpbm), the checks
// of Lx_Image_Save, the output-driver registry as the scene API sees it,
// colour-mapped output and scaling.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/image_reference.h"
#include "tests/support/report_capture.h"
#include "toolkit/images/image_reader.h"
#include "toolkit/images/image_types.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/images/output_drivers.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/lumora.h"

using image_reference::command_output;
using image_reference::parse_netpbm;
using image_reference::Pixels;
using vx_reports::count;

namespace image_output_test {

// Writes images through the Lx_Image_Save sequence and compares the decoded files with their
// source pixels. pattern makes RGBA data, save sends it as header, rows and close to whichever
// output drivers are enabled, and the test then reads the file back with an outside command or the
// toolkit's own reader. The drivers are shared state that save does not take as an argument, so a
// driver must be defined before save is called, and loops remove or redefine theirs for the next
// round. Tests that write files do so in a directory that is deleted with its contents when the
// test ends.
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string of its own
    // and not a temporary or a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "vx_images_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Scratch() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// A test image: colour gradients with an alpha ramp, `levels` values a
// channel (few levels keep GIF output exact).
std::vector<unsigned char> pattern(int w, int h, int levels = 256) {
  std::vector<unsigned char> p(static_cast<std::size_t>(w) * h * 4);
  // Reduces a value to evenly spaced steps. With 6 levels the step is 255 / 5 = 51, and 128
  // becomes 128 * 6 / 256 = 3, then 153. levels must be at least 2, or the step divides by zero.
  auto q = [levels](int v) { return static_cast<unsigned char>(levels >= 256 ? v : (v * levels / 256) * (255 / (levels - 1))); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* o = &p[(static_cast<std::size_t>(y) * w + x) * 4];
      // The ramps run from 0 to 255 across the full width and height. Dividing by w - 1 and h - 1
      // means that both sides must be at least 2.
      o[0] = q(x * 255 / (w - 1));
      o[1] = q(y * 255 / (h - 1));
      o[2] = q(((x + y) * 7) % 256);
      // Alpha falls from 255 at the left edge to 55 at the right and is not reduced to levels, so
      // few levels limit the colours but not the alpha.
      o[3] = static_cast<unsigned char>(255 - x * 200 / (w - 1));
    }
  return p;
}

// Saves rgba (top row first) through the drivers now enabled; with
// `interleaved` the rows go in as they are (LX_Image_Save_RGBA_Row).
int save(int w, int h, int channels, const std::vector<unsigned char>& rgba, int orientation = 0,
         bool interleaved = false) {
  // The record starts zeroed, so its row pointers are null until the header call has been made;
  // the rows below may be filled only after that call succeeds.
  LdImage image{};
  image.width = w;
  image.height = h;
  image.channels = static_cast<std::int16_t>(channels);
  image.orientation = static_cast<std::int16_t>(orientation);
  int status = 0;
  Lx_Image_Save(&image, &status, Lt_WRITEHEADER, Lt_CMDEND);
  if (status) return status;
  for (int n = 0; n < h; ++n) {
    // A non-zero orientation sends the bottom row first: with h = 9 the first row sent is y = 8.
    // The record carries the same orientation, so the writer can put the rows back in order.
    const int y = orientation == 0 ? n : h - 1 - n;
    if (interleaved) {
      // The row passed here has four bytes a pixel whatever the channel count, which is why the
      // offset is y * w * 4 even for a three-channel image.
      status = LX_Image_Save_RGBA_Row(&image, &rgba[static_cast<std::size_t>(y) * w * 4]);
      if (status) return status;
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      image.red[x] = p[0];
      image.green[x] = p[1];
      image.blue[x] = p[2];
      image.alpha[x] = p[3];
    }
    Lx_Image_Save(&image, &status, Lt_WRITESCANLINE, Lt_CMDEND);
    if (status) return status;
  }
  // The status of the close is the result of the whole save, so a file that fails only at the end
  // still counts as a failure.
  Lx_Image_Save(&image, &status, Lt_CLOSE, Lt_CMDEND);
  return status;
}

std::vector<unsigned char> rgb_of(const std::vector<unsigned char>& rgba) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < rgba.size(); i += 4) out.insert(out.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  return out;
}

// ImageMagick's reading of the file as 8-bit RGB.
Pixels magick_rgb(const std::string& path) {
  // The depth is fixed at 8 so that a sample is one byte and the data can be compared directly
  // with rgb_of.
  return parse_netpbm(command_output("convert '" + path + "' -depth 8 ppm:- 2>/dev/null"));
}

double mean_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  // Different sizes or no data give a huge difference rather than zero, so a reader that printed
  // nothing fails the tolerance check instead of passing it.
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / a.size();
}

class Image_Output_Test : public vx_reports::Toolkit_Test {};

TEST_F(Image_Output_Test, EachWriterWritesThePixelsAnIndependentReaderFinds) {
  Scratch dir;
  const int w = 37, h = 23;
  // A tolerance of 0 asks for identical bytes; JPEG is lossy and gets a mean difference below 6.
  // GIF uses 6 levels because 6 * 6 * 6 = 216 colours fit its palette of 256, which lets it be
  // compared exactly.
  struct Case {
    LdToken* type;
    const char* name;
    const char* reader;  // a command whose standard output is a netpbm image
    int levels;
    double tolerance;
  } cases[] = {
      {&Lt_TIFF, "t.tif", "tifftopnm", 256, 0},      {&Lt_JPEG, "t.jpg", "djpeg -pnm", 256, 6},
      {&Lt_GIF, "t.gif", "giftopnm", 6, 0},          {&Lt_SGIIMG, "t.rgb", "sgitopnm", 256, 0},
      {&Lt_PPM, "t.ppm", "cat", 256, 0},             {&Lt_TARGA, "t.tga", "convert tga:- ppm:-", 256, 0},
      {&Lt_BMP, "t.bmp", "bmptopnm", 256, 0},         {&Lt_IFF, "t.iff", "ilbmtoppm", 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    ASSERT_EQ(Lx_Output_Driver("d", Lt_FILE, *c.type, Lt_CMDSEP, Lt_FILENAME, path.c_str(), Lt_CMDEND), 0);
    const auto rgba = pattern(w, h, c.levels);
    ASSERT_EQ(save(w, h, 3, rgba), 0);
    // The reader gets the file on standard input and cannot go by its extension, so the
    // ImageMagick command names the Targa format itself.
    const Pixels got = parse_netpbm(command_output(std::string(c.reader) + " < '" + path + "' 2>/dev/null"));
    EXPECT_EQ(got.width, w);
    EXPECT_EQ(got.height, h);
    const auto want = rgb_of(rgba);
    if (c.tolerance == 0)
      EXPECT_EQ(got.data, want);
    else
      EXPECT_LT(mean_difference(got.data, want), c.tolerance);
    // No temporary file is left beside the target.
    int files = 0;
    // Counts just the names that begin with a dot, since the finished files of earlier rounds stay
    // in the same directory.
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) files += e.path().filename().string()[0] == '.';
    EXPECT_EQ(files, 0);
    // Removing the driver makes the next round define a fresh one instead of changing the type of
    // this one.
    Lx_Remove(Lt_OUTPUTDRIVER, "d", Lt_CMDEND);
  }
  // tiffinfo reads the TIFF's own description.
  const auto info = command_output("tiffinfo '" + (dir / "t.tif") + "' 2>&1");
  // The first round's t.tif is still in the directory, because removing a driver does not delete
  // the file it wrote.
  const std::string text(info.begin(), info.end());
  EXPECT_NE(text.find("Image Width: 37 Image Length: 23"), std::string::npos) << text;
}

TEST_F(Image_Output_Test, AlphaAndRowOrderReachTheFile) {
  Scratch dir;
  const int w = 16, h = 9;
  const auto rgba = pattern(w, h);
  for (bool interleaved : {false, true})
    for (int orientation : {0, 1}) {
      for (LdToken type : {Lt_TIFF, Lt_TARGA, Lt_SGIIMG}) {
        const std::string path =
            dir / ("a" + std::to_string(orientation) + std::to_string(interleaved) + LX_Token_Text(type));
        // ImageMagick is given the path in this test, so the extension has to match the type that
        // was written.
        const std::string typed = path + (type == Lt_TIFF ? ".tif" : type == Lt_TARGA ? ".tga" : ".sgi");
        ASSERT_EQ(Lx_Output_Driver("d", Lt_FILE, type, Lt_CMDSEP, Lt_FILENAME, typed.c_str(), Lt_CMDSEP, Lt_MODE,
                                   Lt_RGBA, Lt_CMDEND),
                  0);
        ASSERT_EQ(save(w, h, 4, rgba, orientation, interleaved), 0);
        // PAM is asked for because PPM has no place for alpha.
        const Pixels got = parse_netpbm(command_output("convert '" + typed + "' -depth 8 pam:- 2>/dev/null"));
        EXPECT_EQ(got.channels, 4) << typed;
        // The expected data is the same top-first picture for both orientations. Green and blue
        // change with y, so rows left in the wrong order would show up.
        EXPECT_EQ(got.data, rgba) << typed;
      }
    }
}

TEST_F(Image_Output_Test, InterleavedRowsWriteTheSameFileAsTheRecordsRows) {
  Scratch dir;
  const int w = 21, h = 13;
  const auto rgba = pattern(w, h);
  // (channels, RGB or RGBA file): three channels take the row's r, g, b.
  const struct {
    // The middle case has alpha in the record but an RGB file, so the alpha must be dropped in the
    // same way on both paths.
    int channels;
    LdToken mode;
  } cases[] = {{4, Lt_RGBA}, {4, Lt_RGB}, {3, Lt_RGB}};
  for (const auto& c : cases)
    for (int orientation : {0, 1}) {
      std::string bytes[2];
      for (int interleaved : {0, 1}) {
        // The name depends on the path taken and not on the orientation or mode, so later rounds
        // overwrite the file; its bytes are read into memory before that happens.
        const std::string path = dir / ("b" + std::to_string(interleaved) + ".tif");
        ASSERT_EQ(Lx_Output_Driver("d", Lt_FILE, Lt_TIFF, Lt_CMDSEP, Lt_FILENAME, path.c_str(), Lt_CMDSEP, Lt_MODE,
                                   c.mode, Lt_CMDEND),
                  0);
        ASSERT_EQ(save(w, h, c.channels, rgba, orientation, interleaved != 0), 0);
        std::ifstream in(path, std::ios::binary);
        bytes[interleaved].assign(std::istreambuf_iterator<char>(in), {});
      }
      // Two files that could not be read would both be empty and compare equal, so emptiness is
      // checked first.
      EXPECT_FALSE(bytes[0].empty());
      EXPECT_EQ(bytes[0], bytes[1]) << c.channels << " channels, orientation " << orientation;
    }
}

// A Softimage picture as stb_image (Debian's libstb, behind our reader)
// decodes it, top row first, four bytes a pixel.
std::vector<unsigned char> stb_pic_pixels(const std::string& path, int* w, int* h, int* channels) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  LX_Image_Input input;
  LX_Open_Image_Memory(bytes, LX_IMAGE_SOFTPIC, "pic", &input);
  int flip = 0;
  // A failed header gives an empty result, which then fails the caller's comparison with the
  // expected pixels. The size is known only after this call, so the row buffer is made afterwards.
  if (ReadImageHeader(input, LX_IMAGE_SOFTPIC, "pic", w, h, channels, &flip, "pic")) return {};
  std::vector<unsigned char> rows(static_cast<std::size_t>(*w) * 4), out;
  // One buffer serves as four planes of w bytes: at a width of 300 they begin at 0, 300, 600 and
  // 900.
  const LX_Image_Rows r{rows.data(), rows.data() + *w, rows.data() + 2 * *w, rows.data() + 3 * *w};
  for (int y = 0; y < *h; ++y) {
    if (ReadImageScanline(input, LX_IMAGE_SOFTPIC, "pic", r)) break;
    // Without a fourth channel the alpha is set to 255 and not taken from the buffer.
    for (int x = 0; x < *w; ++x) out.insert(out.end(), {r.r[x], r.g[x], r.b[x], static_cast<unsigned char>(*channels == 4 ? r.a[x] : 255)});
  }
  CloseImageInputDriver(input, LX_IMAGE_SOFTPIC);
  if (flip) {
    std::vector<unsigned char> top(out.size());
    const std::size_t row = static_cast<std::size_t>(*w) * 4;
    // When the reader reports a flip, its rows came bottom first, so output row 0 is copied from
    // decoded row h - 1.
    for (int y = 0; y < *h; ++y) std::copy_n(&out[(*h - 1 - y) * row], row, &top[y * row]);
    out.swap(top);
  }
  return out;
}

TEST_F(Image_Output_Test, SoftimagePicturesReadBackThroughStbImage) {
  Scratch dir;
  // Gradients (no two neighbours alike), flat rows longer than one
  // run-length count (300 pixels) and single odd pixels between repeats.
  const int w = 300, h = 7;
  std::vector<unsigned char> rgba = pattern(w, h);
  for (int x = 0; x < w; ++x) {
    // Row 2 holds 300 equal pixels, so one run has to be split over several counts.
    unsigned char* flat = &rgba[(2 * w + x) * 4];
    flat[0] = 10, flat[1] = 20, flat[2] = 30, flat[3] = 40;
    unsigned char* mixed = &rgba[(4 * w + x) * 4];
    // In row 4 pixels 0, 5, 10 and so on differ in red and alpha, which leaves runs of four equal
    // pixels between single ones. Green and blue stay constant.
    const bool odd = x % 5 == 0;
    mixed[0] = odd ? 200 : 1, mixed[1] = 2, mixed[2] = 3, mixed[3] = odd ? 0 : 255;
  }
  for (const char* compression : {"compression = on", "compression = off"})
    for (LdToken mode : {Lt_RGB, Lt_RGBA}) {
      // "compression = " has 14 characters, so the rest is "on" or "off". With the "a" for RGBA
      // the names are on.pic, ona.pic, off.pic and offa.pic; the size comparison at the end uses
      // the two RGB files.
      const std::string path = dir / (std::string(compression).substr(14) + (mode == Lt_RGBA ? "a" : "") + ".pic");
      SCOPED_TRACE(path);
      ASSERT_EQ(Lx_Output_Driver("d", Lt_FILE, Lt_SOFTPIC, Lt_CMDSEP, Lt_FILENAME, path.c_str(), Lt_CMDSEP, Lt_MODE,
                                 mode, Lt_CMDSEP, Lt_OPTIONSTRING, compression, Lt_CMDEND),
                0);
      ASSERT_EQ(save(w, h, 4, rgba), 0);
      int rw = 0, rh = 0, channels = 0;
      std::vector<unsigned char> got = stb_pic_pixels(path, &rw, &rh, &channels);
      EXPECT_EQ(rw, w);
      EXPECT_EQ(rh, h);
      EXPECT_EQ(channels, mode == Lt_RGBA ? 4 : 3);
      // The save passes four channels in both modes. An RGB file loses the alpha, and
      // stb_pic_pixels fills in 255, so the expected data gets 255 as well.
      std::vector<unsigned char> want = rgba;
      if (mode == Lt_RGB)
        for (std::size_t i = 3; i < want.size(); i += 4) want[i] = 255;
      EXPECT_EQ(got, want);
      Lx_Remove(Lt_OUTPUTDRIVER, "d", Lt_CMDEND);
    }
  // The run-length form is the smaller one for this picture.
  EXPECT_LT(std::filesystem::file_size(dir / "on.pic"), std::filesystem::file_size(dir / "off.pic"));
}

TEST_F(Image_Output_Test, SaveChecksItsImageAndLeavesNoFileForAnUnfinishedOne) {
  Scratch dir;
  const std::string path = dir / "x.ppm";
  ASSERT_EQ(Lx_Output_Driver("d", Lt_FILE, Lt_PPM, Lt_CMDSEP, Lt_FILENAME, path.c_str(), Lt_CMDEND), 0);
  LdImage image{};
  // All three values are out of range. Each is reported and replaced in the caller's record by the
  // smallest allowed value, not the nearest: 9000 becomes 2. The header call still succeeds.
  image.width = 9000;
  image.height = 1;
  image.channels = 7;
  int status = 0;
  Lx_Image_Save(&image, &status, Lt_WRITEHEADER, Lt_CMDEND);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.channels, 1);
  EXPECT_EQ(count("ERR_IMGSAV_BADX") + count("ERR_IMGSAV_BADY") + count("ERR_IMGSAV_BADZ"), 3);
  // The corrected image has two rows and gets one, so the error comes from the close. The empty
  // directory shows that no temporary file stays behind either.
  Lx_Image_Save(&image, &status, Lt_WRITESCANLINE, Lt_CMDEND);
  EXPECT_EQ(status, 0);
  Lx_Image_Save(&image, &status, Lt_CLOSE, Lt_CMDEND);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(count("ERR_IMGSAV_INCOMPLETE"), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  // A row too many, a row of an image never opened, a foreign operation.
  image = LdImage{};
  image.width = image.height = 2;
  image.channels = 3;
  Lx_Image_Save(&image, &status, Lt_WRITEHEADER, Lt_CMDEND);
  // The third row of a two-row image is refused, but the two good rows still count: the close that
  // follows resets the status to 0 and the file exists.
  for (int i = 0; i < 3; ++i) Lx_Image_Save(&image, &status, Lt_WRITESCANLINE, Lt_CMDEND);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(count("ERR_IMGSAV_ROW_RANGE"), 1);
  Lx_Image_Save(&image, &status, Lt_CLOSE, Lt_CMDEND);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::filesystem::exists(path));
  // The close has ended this image, so another row finds nothing open even though the record still
  // has its size.
  Lx_Image_Save(&image, &status, Lt_WRITESCANLINE, Lt_CMDEND);
  EXPECT_EQ(count("ERR_IMGSAV_NOT_OPEN"), 1);
  Lx_Image_Save(&image, &status, Lt_READHEADER, Lt_CMDEND);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(count("ERR_BAD_TOKEN"), 1);
  // Nothing enabled: nothing to write to.
  Lx_Output_Driver("d", Lt_ENABLED, Lt_OFF, Lt_CMDEND);
  Lx_Image_Save(&image, &status, Lt_WRITEHEADER, Lt_CMDEND);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(count("ERR_OD_NONE_ENABLED"), 1);
  // A header call that fails leaves no saving state attached to the record, so there is nothing to
  // close.
  EXPECT_EQ(image.internal, nullptr);
}

TEST_F(Image_Output_Test, AFileThatCannotBeWrittenFailsTheSave) {
  // Defining the driver succeeds because the path is not opened yet; the failure appears during
  // the save, and save stops at the first non-zero status.
  ASSERT_EQ(Lx_Output_Driver("d", Lt_FILE, Lt_TARGA, Lt_CMDSEP, Lt_FILENAME, "/nonexistent-dir/x.tga", Lt_CMDEND), 0);
  EXPECT_EQ(save(4, 4, 3, pattern(4, 4)), 1);
  EXPECT_EQ(count("OUTERR_FILE_OPEN_WRITE"), 1);
}

TEST_F(Image_Output_Test, DriversAreSeenByTheSceneCalls) {
  ASSERT_EQ(Lx_Output_Driver("one", Lt_FILE, Lt_TIFF, Lt_CMDSEP, Lt_FILENAME, "a.tif", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Output_Driver("two", Lt_FILE, Lt_JPEG, Lt_CMDSEP, Lt_ENABLED, Lt_OFF, Lt_CMDEND), 0);
  LdToken kind = nullptr, enabled = nullptr;
  char* description = nullptr;
  EXPECT_EQ(Lx_Inquire_Output_Driver("two", &kind, &description, Lt_ENABLED, &enabled, Lt_CMDEND), 0);
  EXPECT_EQ(kind, Lt_FILE);
  EXPECT_EQ(enabled, Lt_OFF);
  ASSERT_NE(description, nullptr);
  EXPECT_NE(std::string(description).find("jpeg"), std::string::npos);
  int n = 0;
  // With no callback the enumeration just counts, and the disabled driver "two" is included in the
  // 2.
  EXPECT_EQ(Lx_Enumerate(&n, "*", 0, 0, nullptr, nullptr, Lt_OUTPUTDRIVER, Lt_CMDEND), 0);
  EXPECT_EQ(n, 2);
  int exists = 0;
  Lx_Handle_Name_Exists("one", &exists, Lt_OUTPUTDRIVER, Lt_CMDEND);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(Lx_Rename(Lt_OUTPUTDRIVER, "one", "uno", Lt_CMDEND), 0);
  EXPECT_NE(LX_Find_Output_Driver("uno"), nullptr);
  EXPECT_EQ(Lx_Remove(Lt_OUTPUTDRIVER, "uno", Lt_CMDEND), 0);
  EXPECT_EQ(LX_Find_Output_Driver("uno"), nullptr);
  EXPECT_EQ(Lx_Inquire_Output_Driver("uno", &kind, &description, Lt_CMDEND), 1);
  EXPECT_EQ(count("ERR_FIND_OUTPUT_DRIVER"), 1);
  // Types without a writer here are refused and change nothing.
  EXPECT_EQ(Lx_Output_Driver("two", Lt_FILE, Lt_PSD, Lt_CMDEND), 1);
  EXPECT_EQ(count("ERR_NOT_IN_BUILD"), 1);
  // The refused call named a driver that exists, so its old type must still be in place.
  EXPECT_EQ(LX_Find_Output_Driver("two")->type_token, Lt_JPEG);
  // The enable callback saves, switches off, and gives back.
  Lx_Enumerate(&n, "*", 0, 1, nullptr, LX_OutputDriverEnables_Callback, Lt_OUTPUTDRIVER, Lt_CMDEND);
  EXPECT_FALSE(LX_Find_Output_Driver("two")->enabled);
  // "three" is created between the saving pass, whose fourth argument is 1, and the restoring
  // pass, where it is 0. It has no saved state and must stay enabled, while "two" was off before
  // the saving and goes back to off.
  Lx_Output_Driver("three", Lt_FILE, Lt_GIF, Lt_CMDEND);
  Lx_Enumerate(&n, "*", 0, 0, nullptr, LX_OutputDriverEnables_Callback, Lt_OUTPUTDRIVER, Lt_CMDEND);
  EXPECT_FALSE(LX_Find_Output_Driver("two")->enabled);
  EXPECT_TRUE(LX_Find_Output_Driver("three")->enabled);
  // A scene reset forgets every driver.
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  // The list is examined after the new Lx_Initialize, so this also shows that initialising brings
  // no driver of its own.
  EXPECT_TRUE(LX_Output_Drivers().empty());
}

TEST_F(Image_Output_Test, ColourMappedBmpHasAtMostItsColours) {
  Scratch dir;
  for (int bits : {1, 4, 8}) {
    const std::string path = dir / ("m" + std::to_string(bits) + ".bmp");
    // The length is given in bits, so the limits are 2, 16 and 256 colours.
    const std::string options = "colormaplength = " + std::to_string(bits);
    ASSERT_EQ(Lx_Output_Driver("m", Lt_FILE, Lt_BMP, Lt_CMDSEP, Lt_FILENAME, path.c_str(), Lt_CMDSEP, Lt_OPTIONSTRING,
                               options.c_str(), Lt_CMDSEP, Lt_IMAGEQUANTIZE, Lt_ENABLED, Lt_ON, Lt_CMDEND),
              0);
    // At 64 by 48 with full levels each pixel has its own pair of red and green, 3072 colours in
    // all, so even 8 bits force a reduction.
    ASSERT_EQ(save(64, 48, 3, pattern(64, 48)), 0);
    const auto colours = command_output("identify -format '%k' '" + path + "' 2>/dev/null");
    // atoi gives 0 when identify prints nothing, and the lower limit of 2 then catches the missing
    // answer.
    const int k = std::atoi(std::string(colours.begin(), colours.end()).c_str());
    EXPECT_GE(k, 2);
    EXPECT_LE(k, 1 << bits) << bits;
  }
  // An image with few colours keeps them exactly.
  const std::string path = dir / "few.bmp";
  // Only the name and the options change; type, quantizing and the enabled state remain from the
  // loop. Five levels give at most 125 colours, which fit in 256.
  Lx_Output_Driver("m", Lt_FILENAME, path.c_str(), Lt_CMDSEP, Lt_OPTIONSTRING, "colormaplength = 8", Lt_CMDEND);
  const auto few = pattern(20, 10, 5);
  ASSERT_EQ(save(20, 10, 3, few), 0);
  EXPECT_EQ(magick_rgb(path).data, rgb_of(few));
}

TEST(Image_Scale, CopiesAtTheSameSizeAndAveragesWhenShrinking) {
  // This test has no fixture, so it starts the toolkit and the report capture itself and resets
  // the toolkit at the end.
  Lx_Initialize(nullptr, nullptr);
  vx_reports::start_capture();
  std::vector<unsigned char> p(5 * 3 * 2);
  // Multiples of 37 modulo 256 do not repeat within these 30 bytes, so a swapped pixel or channel
  // would be noticed.
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<unsigned char>(i * 37);
  // A null target makes the function allocate the result, which the caller releases with free.
  // When a buffer is passed, as for the checkerboard, that same pointer is returned.
  unsigned char* same = Lx_Image_Scale(p.data(), 5, 3, 2, nullptr, 5, 3);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(same, same + p.size()), p);
  std::free(same);
  // A checkerboard halved is grey; a flat image stays flat at any size.
  std::vector<unsigned char> checker(8 * 8);
  // Each 2 by 2 block holds two 255s and two 0s, so its average is 127.5. Picking single pixels
  // instead of averaging would give 0 or 255.
  for (int i = 0; i < 64; ++i) checker[i] = ((i % 8 + i / 8) % 2) ? 255 : 0;
  std::vector<unsigned char> half(4 * 4);
  ASSERT_EQ(Lx_Image_Scale(checker.data(), 8, 8, 1, half.data(), 4, 4), half.data());
  for (unsigned char v : half) EXPECT_NEAR(v, 128, 4);
  std::vector<unsigned char> flat(7 * 5 * 3, 77);
  unsigned char* big = Lx_Image_Scale(flat.data(), 7, 5, 3, nullptr, 64, 33);
  for (int i = 0; i < 64 * 33 * 3; ++i) ASSERT_EQ(big[i], 77);
  std::free(big);
  // A zero width gives null and one report instead of an empty image.
  EXPECT_EQ(Lx_Image_Scale(flat.data(), 7, 5, 3, nullptr, 0, 4), nullptr);
  EXPECT_EQ(count("ERR_IMG_SCALE_SIZE"), 1);
  Lx_Reset();
}

}  // namespace image_output_test
