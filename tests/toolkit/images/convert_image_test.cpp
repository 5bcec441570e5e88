// Texture image conversion: sources made by ImageMagick, targets read back
// by it; sizes, rewriting, grey and colour-mapped output, the drivers'
// states around a conversion, and sources that are absent, cut short, of
// no known type, or the target itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/image_reference.h"
#include "tests/support/report_capture.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/images/output_drivers.h"
#include "toolkit/images/texture_files.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lumora.h"

using image_reference::command_output;
using image_reference::parse_netpbm;
using image_reference::Pixels;
using vx_reports::count;

namespace convert_image_test {

// A folder of its own for each test, removed with everything in it when the fixture goes, also
// after a failed assertion.
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vx_convert_XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs the string's own writable
    // buffer.
    path = ::mkdtemp(pattern.data());
  }
  ~Scratch() { std::filesystem::remove_all(path); }
  // Gives a plain string, so paths can be joined straight into shell commands; the slash binds
  // tighter than the plus signs around it.
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// True only when the shell reports exit status 0. Error text is dropped, so a failure shows only
// through the caller's ASSERT_TRUE.
bool make(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// A 300 x 200 colour picture: red across, green down, a pattern in blue.
bool make_picture(const std::string& path, int w = 300, int h = 200) {
  // The three channels vary in different ways, so a copy that is flipped, mirrored or has its
  // channels swapped does not compare equal to the source.
  return make("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
              " xc: -channel R -fx 'i/w' -channel G -fx 'j/h' -channel B -fx '((i*7+j*3)%32)/31' +channel -depth 8 "
              "-compress none '" + path + "'");
}

std::string text_of(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }
std::string size_of(const std::string& path) { return text_of(command_output("identify -format '%wx%h' '" + path + "' 2>/dev/null")); }
// Going through PPM gives three bytes for each pixel even when the file holds grey or
// colour-mapped data, so callers can step through the result in threes.
Pixels rgb(const std::string& path) { return parse_netpbm(command_output("convert '" + path + "' -depth 8 ppm:- 2>/dev/null")); }

double mean_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  // Different sizes or no data, as after a failed command, give a huge difference. The caller's
  // upper limit then fails instead of passing, and the division below never meets a zero size.
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / a.size();
}

class Convert_Image_Test : public vx_reports::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
    // source being there.
    ASSERT_TRUE(make_picture(dir / "src.tif"));
    out = dir / "out";
    std::filesystem::create_directory(out);
  }
  // Converts into the out folder. A width or height of 0 rounds that side of the source up to a
  // power of two, 1 keeps it, and another value is used as it is. Without a base the target takes
  // its name from the source. Success is 1 and failure 0, the reverse of the Lx_ calls that return
  // 0 when all is well.
  int convert(const std::string& source, LdToken type, const char* extension, int rewrite, int w, int h,
              int quantize = 0, const char* options = nullptr, const char* base = nullptr) {
    return LX_Convert_Image_File_Format(source.c_str(), base, out.c_str(), type, extension, options,
                                        static_cast<std::int16_t>(rewrite), static_cast<std::int16_t>(w),
                                        static_cast<std::int16_t>(h), static_cast<std::int16_t>(quantize));
  }
  Scratch dir;
  // Kept apart from the source's folder, so a target of the same name and type cannot meet its own
  // source.
  std::string out;
};

TEST_F(Convert_Image_Test, PowerOfTwoSizesScaleTheSource) {
  ASSERT_EQ(convert(dir / "src.tif", Lt_TARGA, ".tga", 1, 0, 0), 1);
  const std::string target = out + "/src.tga";
  // 300 goes up to 512 and 200 to 256, each side by itself, so the proportions change.
  EXPECT_EQ(size_of(target), "512x256");
  // Close to ImageMagick's own resize of the source.
  const Pixels want = parse_netpbm(command_output("convert '" + dir / "src.tif" + "' -filter Triangle -resize 512x256! -depth 8 ppm:-"));
  // Two scalers round differently, so a mean difference of up to 4 levels out of 255 is accepted.
  EXPECT_LT(mean_difference(rgb(target).data, want.data), 4.0);
  EXPECT_EQ(count("INFO_TXTR_LD_IMG"), 1);
  // Given sizes are used as they are, each side on its own.
  ASSERT_EQ(convert(dir / "src.tif", Lt_PPM, ".ppm", 1, 64, 1), 1);
  // Width 64 is taken as given, while height 1 keeps the source's 200 rows.
  EXPECT_EQ(size_of(out + "/src.ppm"), "64x200");
}

TEST_F(Convert_Image_Test, SizesOneCopyThePixelsExactly) {
  ASSERT_EQ(convert(dir / "src.tif", Lt_TARGA, ".tga", 1, 1, 1), 1);
  const std::string target = out + "/src.tga";
  EXPECT_EQ(size_of(target), "300x200");
  // The metric AE counts the pixels that differ. ImageMagick prints it to the error stream, hence
  // the redirection, and "0" means an exact copy.
  EXPECT_EQ(text_of(command_output("compare -metric AE '" + dir / "src.tif" + "' '" + target + "' null: 2>&1")), "0");
  // A bottom-up source (BMP) comes out the right way up.
  ASSERT_TRUE(make("convert '" + dir / "src.tif" + "' -type TrueColor '" + dir / "up.bmp" + "'"));
  ASSERT_EQ(convert(dir / "up.bmp", Lt_TIFF, ".tif", 1, 1, 1), 1);
  EXPECT_EQ(text_of(command_output("compare -metric AE '" + dir / "src.tif" + "' '" + out + "/up.tif' null: 2>&1")), "0");
}

TEST_F(Convert_Image_Test, WithoutRewriteAnExistingTargetStaysAndAMissingOneIsCopied) {
  const std::string target = out + "/src.tga";
  { std::ofstream(target) << "keep"; }
  // The target's name comes from the base "src.tif", so the existing src.tga is found and counts
  // as success although the source itself does not exist.
  EXPECT_EQ(convert(dir / "absent.tif", Lt_TARGA, ".tga", 0, 0, 0, 0, nullptr, "src.tif"), 1);
  EXPECT_EQ(convert(dir / "src.tif", Lt_TARGA, ".tga", 0, 0, 0), 1);
  std::ifstream in(target);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  // No image was loaded in either call, so the existing target was accepted without reading a
  // source.
  EXPECT_EQ(count("INFO_TXTR_LD_IMG"), 0);
  std::filesystem::remove(target);
  EXPECT_EQ(convert(dir / "src.tif", Lt_TARGA, ".tga", 0, 0, 0), 1);
  // The sizes were 0 and 0, which would give 512x256 with rewriting; without it the picture keeps
  // its own size.
  EXPECT_EQ(size_of(target), "300x200");
}

TEST_F(Convert_Image_Test, GreySourcesGiveEqualRedGreenAndBlue) {
  ASSERT_TRUE(make("convert -size 40x30 gradient: -colorspace Gray -type Grayscale -depth 8 '" + dir / "grey.tif" + "'"));
  ASSERT_EQ(convert(dir / "grey.tif", Lt_TARGA, ".tga", 1, 1, 1), 1);
  // The second target is scaled from 40x30 to 64x32, so the scaling path is checked for grey as
  // well as the plain copy.
  ASSERT_EQ(convert(dir / "grey.tif", Lt_SGIIMG, ".rgb", 1, 64, 32), 1);
  for (const char* name : {"/grey.tga", "/grey.rgb"}) {
    const Pixels p = rgb(out + name);
    ASSERT_FALSE(p.data.empty()) << name;
    for (std::size_t i = 0; i < p.data.size(); i += 3) {
      ASSERT_EQ(p.data[i], p.data[i + 1]) << name;
      ASSERT_EQ(p.data[i], p.data[i + 2]) << name;
    }
  }
  const Pixels source = parse_netpbm(command_output("convert '" + dir / "grey.tif" + "' -depth 8 pgm:-"));
  const Pixels copy = rgb(out + "/grey.tga");
  // The source is read as PGM with one byte for each pixel and the copy with three, so pixel i of
  // the source is compared with byte 3 * i of the copy.
  for (std::size_t i = 0; i < source.data.size(); ++i) ASSERT_EQ(copy.data[i * 3], source.data[i]);
}

TEST_F(Convert_Image_Test, QuantisedDepthEightBmpHasAtMost256Colours) {
  // The quantize flag is on and the colour map length is 8 bits, which allows 2^8 = 256 colours.
  ASSERT_EQ(convert(dir / "src.tif", Lt_BMP, ".bmp", 1, 1, 1, 1, "colormaplength = 8"), 1);
  const int colours = std::atoi(text_of(command_output("identify -format '%k' '" + out + "/src.bmp'")).c_str());
  // Also catches a failed command, whose empty output atoi turns into 0, and a picture flattened
  // to one colour.
  EXPECT_GT(colours, 1);
  EXPECT_LE(colours, 256);
  EXPECT_NE(text_of(command_output("identify -format '%[type]' '" + out + "/src.bmp'")).find("Palette"), std::string::npos);
}

TEST_F(Convert_Image_Test, DriversKeepTheirStatesAndTheTemporaryDriverGoes) {
  const std::string on_file = dir / "on.tif";
  ASSERT_EQ(Lx_Output_Driver("on", Lt_FILE, Lt_TIFF, Lt_CMDSEP, Lt_FILENAME, on_file.c_str(), Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Output_Driver("off", Lt_FILE, Lt_TIFF, Lt_CMDSEP, Lt_ENABLED, Lt_OFF, Lt_CMDEND), 0);
  // Runs once with a source and once without, because the drivers must be put back after a failure
  // too.
  for (int source_present : {1, 0}) {
    const int result = convert(source_present ? dir / "src.tif" : dir / "none.tif", Lt_GIF, ".gif", 1, 0, 0);
    EXPECT_EQ(result, source_present);
    EXPECT_TRUE(LX_Find_Output_Driver("on")->enabled);
    EXPECT_FALSE(LX_Find_Output_Driver("off")->enabled);
    // Only the two drivers defined above may remain; the one that the conversion makes for itself
    // must be gone.
    EXPECT_EQ(LX_Output_Drivers().size(), 2u);
  }
  EXPECT_FALSE(std::filesystem::exists(on_file));  // switched off while converting
  // The missing source is named with the folders it was looked for in.
  const vx_reports::Report* r = vx_reports::find("ERR_IMG_CONVERT_NOT_FOUND");
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->text.find("texture image"), std::string::npos);
  EXPECT_NE(r->text.find("none.tif"), std::string::npos);
  // The full path in quotes shows that the report lists where it looked, beyond the file name
  // checked before.
  EXPECT_NE(r->text.find("'" + dir / "none.tif" + "'"), std::string::npos) << r->text;
}

TEST_F(Convert_Image_Test, WindowsNamesFindTheirImageAndAMissingOneSaysWhereItWasSought) {
  // ".\\src.tif" as a material written on Windows names it, from the
  // source's folder.
  const std::filesystem::path start = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back before the first fatal
  // check below; a return in between would leave later tests in a folder that gets deleted.
  std::filesystem::current_path(dir.path);
  // On this platform a backslash is an ordinary character in a file name, so the name only finds
  // its file if the toolkit reads it as a separator.
  const int made = convert(".\\src.tif", Lt_TARGA, ".tga", 1, 1, 1);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(std::filesystem::exists(out + "/src.tga"));
  EXPECT_EQ(count("ERR_IMG_CONVERT_NAME"), 0);
  EXPECT_EQ(convert(".\\gone.tif", Lt_TARGA, ".tga", 1, 1, 1), 0);
  std::filesystem::current_path(start);
  const vx_reports::Report* r = vx_reports::find("ERR_IMG_CONVERT_NOT_FOUND");
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->text.find("'.\\gone.tif' is not found"), std::string::npos) << r->text;
  EXPECT_NE(r->text.find(dir.path.string()), std::string::npos) << r->text;
  EXPECT_FALSE(std::filesystem::exists(out + "/gone.tga"));
}

// A texture name is the file it names as written (from the current
// folder, the folder of the file read); only a name that names nothing is
// sought along the texture path, then by its last part; a Windows or UNC
// path is sought by its last part alone. Any spelling of one file is that
// file, by its identity.
TEST_F(Convert_Image_Test, ATextureNameIsTheFileItNamesAsWrittenThenSought) {
  namespace fs = std::filesystem;
  fs::create_directories(dir.path / "path");
  fs::create_directories(dir.path / "sub");
  // One src.tif lies in the current folder and another on the texture path, so the cases can tell
  // which one wins; only.tif exists on the path alone.
  for (const char* made : {"path/src.tif", "path/only.tif"}) ASSERT_TRUE(make_picture(dir / made, 4, 4));
  // The link's target is relative, so it is resolved from the folder of the link, not from the
  // current folder at this moment.
  fs::create_symlink("src.tif", dir.path / "link.tif");
  const fs::path start = fs::current_path();
  fs::current_path(dir.path);
  Lx_Set_Environment("LM_SEARCHPATH_TEXTURES", (dir / "path").c_str());
  LX_File_Identity src;
  // The identity of the real file, taken once, is what the different spellings are compared with
  // below.
  ASSERT_TRUE(LX_Identify_File(dir / "src.tif", &src));
  struct Case {
    std::string name;
    std::string found;  // "" none
  };
  // The first six names exist as written and must not fall through to the path, while the
  // following ones name nothing here and are found by their last part, as "C:\maps\only.tif" is by
  // only.tif. "PATH/Only.TIF" shows that letter case is ignored in that search.
  const Case cases[] = {
      {"src.tif", dir / "src.tif"},
      {"./src.tif", dir / "src.tif"},
      {"sub/../src.tif", dir / "src.tif"},
      {dir / "src.tif", dir / "src.tif"},
      {"link.tif", dir / "link.tif"},
      {dir / "path/src.tif", dir / "path/src.tif"},
      {"PATH/Only.TIF", dir / "path/only.tif"},
      {"only.tif", dir / "path/only.tif"},
      {"nowhere/only.tif", dir / "path/only.tif"},
      {"C:\\maps\\only.tif", dir / "path/only.tif"},
      {"\\\\host\\share\\only.tif", dir / "path/only.tif"},
      {"gone.tif", ""},
  };
  for (const Case& c : cases) {
    const LX_Texture_File file = LX_Resolve_Texture_File(c.name.c_str(), std::string());
    EXPECT_EQ(file.path, c.found) << c.name;
    // The link keeps its own path in the result but has the identity of the file behind it, so
    // comparing paths alone would treat one image as two.
    if (c.found == dir / "src.tif" || c.name == "link.tif") EXPECT_TRUE(file.identity == src) << c.name;
  }
  // The search path and the current folder outlive the fixture, so both are reset for the tests
  // that follow. The checks in the loop are not fatal, so these lines are still reached when a
  // case fails.
  Lx_Set_Environment("LM_SEARCHPATH_TEXTURES", "");
  fs::current_path(start);
}

TEST_F(Convert_Image_Test, BadSourcesAndTargetsAreReportedAndLeaveNoFile) {
  // Cut short: the header reads, the rows do not, at either size.
  ASSERT_TRUE(make("convert '" + dir / "src.tif" + "' -quality 90 '" + dir / "whole.jpg" + "'"));
  // The first 4000 bytes keep the JPEG header but not the whole picture, so the failure comes only
  // after the target has been started.
  ASSERT_TRUE(make("head -c 4000 '" + dir / "whole.jpg" + "' > '" + dir / "cut.jpg" + "'"));
  // Size 1 copies the rows and size 0 scales them. Both ways must return 0 and remove the
  // half-written target, with one row report each.
  for (int size : {1, 0}) {
    EXPECT_EQ(convert(dir / "cut.jpg", Lt_TARGA, ".tga", 1, size, size), 0);
    EXPECT_FALSE(std::filesystem::exists(out + "/cut.tga"));
  }
  EXPECT_EQ(count("ERR_IMG_CONVERT_ROW"), 2);
  // Bytes and an extension of no image type; a TIFF of such a name is
  // read for what it holds.
  std::ofstream(dir / "text.xyz") << "no image in here, by its bytes or its name\n";
  EXPECT_EQ(convert(dir / "text.xyz", Lt_TARGA, ".tga", 1, 1, 1), 0);
  EXPECT_EQ(count("ERR_BAD_FILETYPE"), 1);
  std::filesystem::copy_file(dir / "src.tif", dir / "src.xyz");
  // The unknown extension does not matter when the content is a TIFF; the type is taken from the
  // bytes.
  EXPECT_EQ(convert(dir / "src.xyz", Lt_TARGA, ".tga", 1, 1, 1), 1);
  EXPECT_EQ(size_of(out + "/src.tga"), "300x200");
  // This success leaves a file, and the check at the end of the test wants the folder empty.
  std::filesystem::remove(out + "/src.tga");
  // The target would be the source.
  EXPECT_EQ(LX_Convert_Image_File_Format((dir / "src.tif").c_str(), nullptr, dir.path.c_str(), Lt_TIFF, ".tif",
                                         nullptr, 1, 1, 1, 0),
            0);
  EXPECT_EQ(count("ERR_IMG_CONVERT_SAME"), 1);
  EXPECT_EQ(size_of(dir / "src.tif"), "300x200");
  // No usable name.
  EXPECT_EQ(convert(dir / "src.tif", Lt_TARGA, ".tga", 1, 1, 1, 0, nullptr, "a/.."), 0);
  EXPECT_EQ(count("ERR_IMG_CONVERT_NAME"), 1);
  // Wider than any output: 20000 rounds up to 32768, which is refused
  // rather than wrapped.
  {
    // A verbatim SGI image of 20000 x 2 red pixels.
    std::vector<unsigned char> sgi(512 + 20000 * 2 * 3, 0);
    const unsigned char head[] = {0x01, 0xDA, 0, 1, 0, 3, 0x4E, 0x20, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 255};
    std::copy(std::begin(head), std::end(head), sgi.begin());
    std::fill(sgi.begin() + 512, sgi.begin() + 512 + 40000, 255);
    std::ofstream(dir / "wide.rgb", std::ios::binary).write(reinterpret_cast<const char*>(sgi.data()), sgi.size());
  }
  // Width 0 asks for rounding up, and 32768 is one more than a signed 16-bit size can hold.
  // Wrapped, it would turn negative.
  EXPECT_EQ(convert(dir / "wide.rgb", Lt_TARGA, ".tga", 1, 0, 1), 0);
  EXPECT_EQ(count("ERR_IMG_CONVERT_TOO_LARGE"), 1);
  EXPECT_FALSE(std::filesystem::exists(out + "/wide.tga"));
  // An entry left in the folder fails the test by name, which covers the targets of all the
  // refused conversions above at once.
  for (const auto& e : std::filesystem::directory_iterator(out)) ADD_FAILURE() << "left: " << e.path();
  // The refused conversions must take their temporary drivers with them, so none is left behind.
  EXPECT_TRUE(LX_Output_Drivers().empty());
}

TEST_F(Convert_Image_Test, TheApiCallWantsItsEnd) {
  const std::string source = dir / "src.tif";
  // The public call takes a closing token after its fixed arguments. With Lt_CMDSEP in that place
  // it returns 0 and reports the error, although the other arguments are the same as in the
  // successful call below.
  EXPECT_EQ(Lx_Convert_Image_File_Format(source.c_str(), nullptr, out.c_str(), Lt_TARGA, ".tga", nullptr, 1, 1, 1, 0,
                                         Lt_CMDSEP),
            0);
  EXPECT_EQ(count("ERR_CMDEND_EXPECTED2"), 1);
  EXPECT_EQ(Lx_Convert_Image_File_Format(source.c_str(), nullptr, out.c_str(), Lt_TARGA, ".tga", nullptr, 1, 1, 1, 0,
                                         Lt_CMDEND),
            1);
  EXPECT_EQ(size_of(out + "/src.tga"), "300x200");
}

}  // namespace convert_image_test
