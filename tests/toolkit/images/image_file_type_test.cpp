// What type an image file holds: every fixture is known by its bytes under
// any name (its own, another type's, none); bytes that say nothing leave
// it to the extension; a Targa header is taken for one only when it holds
// together; a mark that is only a mark (a FORM that is no picture, "BM" in
// text) is not taken for the type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/image_reference.h"
#include "toolkit/images/image_file_type.h"
#include "toolkit/images/image_types.h"
#include "toolkit/runtime/api/lx_tokens.h"

namespace {

// Hands whole files held in memory, with a file name beside them, to the type detection and checks
// what comes back. kind_of gives the same length as the span and as the separate size, so the
// bytes are always presented as a complete file. The tables then compare the type, whether the
// bytes decided it, and the name of a format that is recognised but not read. The last test looks
// extensions up on their own and gets a token rather than a type number.
LX_Image_File_Kind kind_of(const std::string& bytes, const std::string& name) {
  return LX_Image_Bytes_Type(
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
      bytes.size(), name);
}

TEST(ImageFileType, EveryFixtureIsKnownByItsBytesUnderAnyName) {
  const struct {
    const char* name;
    std::int16_t type;
  } fixtures[] = {
      {"rgb.tif", LX_IMAGE_TIFF},     {"rgb.tga", LX_IMAGE_TARGA},   {"rgba.tga", LX_IMAGE_TARGA},
      {"grey.tga", LX_IMAGE_TARGA},   {"rgb_rle.tga", LX_IMAGE_TARGA}, {"rgb.bmp", LX_IMAGE_BMP},
      {"rgb.gif", LX_IMAGE_GIF},      {"rgb.psd", LX_IMAGE_PSD},     {"rgb_rle.rgb", LX_IMAGE_SGIIMG},
      {"grey.rgb", LX_IMAGE_SGIIMG},  {"rgb.iff", LX_IMAGE_IFF},     {"cmap.iff", LX_IMAGE_IFF},
      {"rgb.jpg", LX_IMAGE_JPEG},     {"rgb.flc", LX_IMAGE_FLIC},    {"rgb.fli", LX_IMAGE_FLIC},
      {"rgb.pic", LX_IMAGE_SOFTPIC},
  };
  for (const auto& f : fixtures) {
    const std::vector<unsigned char> data = image_reference::read_file(image_reference::fixture(f.name));
    const std::string bytes(data.begin(), data.end());
    // A misleading name such as photo.jpg would give a TIFF the wrong type if the name were asked
    // first; the last two names offer no extension at all.
    for (const char* name : {f.name, "photo.jpg", "old.tga", "sky.rgba", "noextension", ""}) {
      SCOPED_TRACE(std::string(f.name) + " as " + name);
      const LX_Image_File_Kind k = kind_of(bytes, name);
      EXPECT_EQ(k.type, f.type);
      EXPECT_TRUE(k.by_bytes);
      EXPECT_EQ(k.unread, nullptr);
    }
  }
}

TEST(ImageFileType, BytesThatSayNothingLeaveItToTheName) {
  const std::string text = "just a line of text, no image in it at all\n";
  // The length 4 is passed because the literal starts with zero bytes, which would otherwise end
  // it at once. The size 0x20 is 32, the 4 bytes of LWOB plus 28 zeros, so the chunk is well
  // formed and just its form type tells it from a picture.
  std::string form_of_object = std::string("FORM") + std::string("\0\0\0\x20", 4) + "LWOB" + std::string(28, '\0');
  std::string targa_too_short(18, '\0');
  // The fields agree with each other: uncompressed true colour, 100 by 60, 24 bits. The pixels
  // would need 100 * 60 * 3 = 18000 bytes after the header, and the string ends at 18.
  targa_too_short[2] = 2, targa_too_short[12] = 100, targa_too_short[14] = 60, targa_too_short[16] = 24;
  std::string bm_text = "BMW cars\n" + text;
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
  const struct {
    const char* what;
    std::string bytes;
    const char* name;
    std::int16_t type;
    const char* unread;
    bool by_bytes;
  } cases[] = {
      {"text named .tga", text, "x.tga", LX_IMAGE_TARGA, nullptr, false},
      {"text named .TIFF", text, "x.TIFF", LX_IMAGE_TIFF, nullptr, false},
      {"text of no image name", text, "x.txt", 0, nullptr, false},
      {"text named .png", text, "x.png", 0, "PNG", false},
      {"a PNG named .tga", png, "x.tga", 0, "PNG", true},
      {"a LightWave object named .iff", form_of_object, "x.iff", LX_IMAGE_IFF, nullptr, false},
      {"a LightWave object", form_of_object, "x.lwo", 0, nullptr, false},
      {"\"BM\" in text", bm_text, "x.txt", 0, nullptr, false},
      {"a Targa header without its pixels", targa_too_short, "x.dat", 0, nullptr, false},
      {"nothing at all, named .sgi", "", "x.sgi", LX_IMAGE_SGIIMG, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LX_Image_File_Kind k = kind_of(c.bytes, c.name);
    EXPECT_EQ(k.type, c.type);
    // EXPECT_STREQ tells a null pointer from an empty string, so both sides map null to "" first.
    EXPECT_STREQ(k.unread ? k.unread : "", c.unread ? c.unread : "");
    EXPECT_EQ(k.by_bytes, c.by_bytes);
  }
}

TEST(ImageFileType, AnExtensionNamesItsTypeWithItsDotInAnyCase) {
  const struct {
    const char* extension;
    LdToken type;
  } cases[] = {
      {".tga", Lt_TARGA}, {".TIF", Lt_TIFF},   {".jpeg", Lt_JPEG}, {".jp", Lt_JPEG}, {".rgba", Lt_SGIIMG},
      {"tga", nullptr},   {".png", nullptr},   {"", nullptr},      {".", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(LX_Image_Extension_Token(c.extension), c.type);
  }
}

}  // namespace
