// VRML texture nodes: reference names and URL prefixes, the texture
// transform, which layer counts, and images embedded as pixels (made by
// ImageMagick's convert): tokens, line lengths, row order, and images that
// cannot be embedded falling back to a clean reference node.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/support/scene_images.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/vrml/vrml_export.h"

namespace {

using exporter_test::Exporter_Test;
using exporter_test::reported;
using exporter_test::reports;

bool has_text(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Holds one image, one texture and one layer joined by pointers, so a test changes a field and
// asks for the node again. The toolkit structures only borrow these members; nothing here is
// allocated or freed.
class VRMLTextures : public Exporter_Test {
 protected:
  void SetUp() override {
    Exporter_Test::SetUp();
    image.file_name = nullptr;
    texture.kind = LX_TEXTURE_IMAGE;
    texture.enabled = 1;
    // wrap_v stays 0, so the nodes repeat along S and clamp along T, which shows if the two are
    // swapped.
    texture.image_info.wrap_u = 1;
    texture.image_info.image = &image;
    layer.enabled = 1;
    layer.texture = &texture;
    layer.modulate = LX_MOD_COLOUR;
    layer.u_scale = layer.v_scale = 1;
  }
  // The texture node the layer gets, for the image file given.
  std::string node(std::int16_t version, const std::string& image_file, bool embed = false) {
    // The image keeps a bare pointer into this string, so the text lives in a member and not in a
    // temporary; the pointer is cleared again before the function returns.
    name = image_file;
    image.file_name = name.data();
    context.version = version;
    context.embed_texture_images = embed;
    context.output_path = nullptr;
    Export_IO_File out;
    EXPECT_TRUE(out.Open(file("node.wrl"), "test"));
    // The writer takes its output and version from these globals as well as from the context, so
    // both are set before the call. The output pointer is cleared afterwards because out is a
    // local.
    vrml_out = &out;
    vrml_version = version;
    LX_VRML_Write_Texture_Node(context, &layer);
    vrml_out = nullptr;
    // The file is committed before it is read back below.
    EXPECT_TRUE(out.Commit());
    image.file_name = nullptr;
    return read("node.wrl");
  }
  // An image written by convert from raw bytes ("rgb", "rgba", "gray").
  std::string make_image(const std::string& target, const std::string& raw_format, int width, int height,
                         const std::string& bytes, const std::vector<std::string>& extra = {}) {
    vx_test_support::Write_File(dir / "px.raw", bytes);
    // Raw pixels carry no header, so convert has to be told the size and the depth of 8 bits a
    // channel ahead of the input.
    std::vector<std::string> args = {"-size", std::to_string(width) + "x" + std::to_string(height), "-depth", "8",
                                     raw_format + ":px.raw"};
    // Extra arguments go after the input and before the target, so they act on the image already
    // loaded.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(target);
    const auto r = exporter_test::run_tool("/usr/bin/convert", args, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    return file(target);
  }

  std::string name;
  LX_Image_Node image{};
  LdTexture texture{};
  LdSurfTxtr layer{};
  LX_VRML_Context context;
};

// A reference names the image as the file reaches it (a missing one as the
// scene names it, with a warning), or its file name after a URL prefix.
TEST_F(VRMLTextures, ReferenceNamesReachTheImageOrFollowTheURLPrefix) {
  make_image("wood.tga", "rgb", 1, 1, std::string(3, '\x40'));
  std::filesystem::create_directories(dir / "out");
  // The context holds only a pointer to this path, so the string must outlive the calls below.
  const std::string output = file("out/scene.wrl");
  context.output_path = output.c_str();
  // The relative wood.tga is looked up from this folder while the output lies in out, hence the
  // expected ../wood.tga.
  vx_test_support::Current_Directory here(dir.path);
  struct Case {
    const char* file;
    const char* url;
    const char* name;
  };
  const std::string wood = file("wood.tga");
  // A null url turns the prefix off; an empty one leaves it on but keeps the full path. Otherwise
  // the folder of the image is dropped and the prefix put before the file name, with a slash added
  // if it lacks one: maps and /tex/brick.rgb give maps/brick.rgb. Backslashes in a prefix become
  // slashes.
  const Case cases[] = {
      {"wood.tga", nullptr, "../wood.tga"},           {wood.c_str(), "", wood.c_str()},
      {"c:\\maps\\sky.jpg", nullptr, "c:\\maps\\sky.jpg"}, {"wood.tga", "http://x/", "http://x/wood.tga"},
      {"/tex/brick.rgb", "maps", "maps/brick.rgb"},   {"c:\\maps\\sky.jpg", "c:\\maps\\", "c:/maps/sky.jpg"},
  };
  for (const Case& c : cases) {
    // Each an export of a scene of its own: one export keeps one reference
    // per file, and a scene the first name it gives a file.
    context.references.clear();
    remove_image_nodes();
    context.add_url_prefix = c.url != nullptr;
    context.url_string = c.url;
    EXPECT_EQ(LX_VRML_Texture_Reference_Name(vx_test_support::As_Read(c.file).c_str(), context), c.name) << c.file;
  }
  EXPECT_TRUE(reported("WARN_EXPORT_TEXTURE_MISSING"));
}

TEST_F(VRMLTextures, ReferenceNodesAndTheTextureTransform) {
  layer.u_scale = 0.5f;  // a layer scale of 2
  layer.u_offset = 0.5f;
  // The scale is written as the layer holds it, 0.5, and the translation is the offset times the
  // scale with its sign turned: -(0.5 * 0.5) = -0.25. V keeps scale 1 and offset 0.
  EXPECT_EQ(node(10, "wood.tga"),
            "\tTexture2 {\n\t\twrapS REPEAT\n\t\twrapT CLAMP\n\t\tfilename \"wood.tga\"\n\t}\n"
            "\tTexture2Transform {\n\t\t center 0 0\n\t\t scaleFactor 0.5 1\n\t\t translation -0.25 0\n\t}\n");
  EXPECT_EQ(node(20, "sky.jpg"),
            "\t\t\t\ttexture ImageTexture {\n\t\t\t\t\trepeatS TRUE\n\t\t\t\t\trepeatT FALSE\n"
            "\t\t\t\t\turl \"sky.jpg\"\n\t\t\t\t}\n"
            "\t\t\t\ttextureTransform TextureTransform {\n\t\t\t\t\t center 0 0\n\t\t\t\t\t rotation 0\n"
            "\t\t\t\t\t scale 0.5 1\n\t\t\t\t\t translation -0.25 0\n\t\t\t\t}\n");
}

// Each condition is broken alone and put back before the next, so a null result points to one
// cause.
TEST_F(VRMLTextures, OnlyAnEnabledColourLayerOfAnEnabledImageCounts) {
  Surface_Type surface{};
  surface.layers = &layer;
  std::string file_name = "wood.tga";
  image.file_name = file_name.data();
  EXPECT_EQ(LX_VRML_Usable_Layer(&surface), &layer);
  layer.modulate = LX_MOD_BUMP;
  EXPECT_EQ(LX_VRML_Usable_Layer(&surface), nullptr);
  layer.modulate = LX_MOD_COLOUR;
  texture.enabled = 0;
  EXPECT_EQ(LX_VRML_Usable_Layer(&surface), nullptr);
  texture.enabled = 1;
  layer.enabled = 0;
  EXPECT_EQ(LX_VRML_Usable_Layer(&surface), nullptr);
  // file_name is a local string, so the image must not keep pointing at it.
  image.file_name = nullptr;
}

TEST_F(VRMLTextures, EmbeddedPixelTokens) {
  // The length is given because these bytes are not text. They join into one token in the order
  // red, green, blue, alpha, and the leading zero stays: 0x01020304.
  std::string text = node(20, make_image("one.tga", "rgba", 1, 1, std::string("\x01\x02\x03\x04", 4)), true);
  EXPECT_TRUE(has_text(text, "\t\t\t\ttexture PixelTexture {\n\t\t\t\t\trepeatS TRUE\n\t\t\t\t\trepeatT FALSE\n"
                             "\t\t\t\t\timage 1 1 4 \n0x01020304 \n\t\t\t\t}\n\t\t\t\ttextureTransform"))
      << text;
  EXPECT_TRUE(reported("INFO_EXPORT_VRML_EMBED"));
  text = node(10, make_image("zero.tga", "rgb", 1, 1, std::string(3, '\0')), true);
  EXPECT_TRUE(has_text(text, "\tTexture2 {\n\t\twrapS REPEAT\n\t\twrapT CLAMP\n\t\timage 1 1 ")) << text;
  // A pixel whose bytes are all zero is written as a plain 0, not as 0x000000.
  EXPECT_TRUE(has_text(text, " \n0 \n\t}\n")) << text;
}

// A token with its space takes 9 characters, so 8 fill 72 and a ninth would reach 81. The 100
// pixels therefore make 12 lines of 8 and a last one of 4, 13 lines in all.
TEST_F(VRMLTextures, EmbeddedRowsWrapAtEightyCharacters) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += std::string("\x10\x20\x30", 3);
  const std::string text = node(10, make_image("row.tga", "rgb", 100, 1, bytes), true);
  // Adding 2 steps over the space and line feed that end the size line, so counting starts at the
  // first row of pixels.
  const std::size_t start = text.find(" \n", text.find("image 100 1 3")) + 2;
  const std::size_t end = text.find("\t}", start);
  std::size_t full = 0, lines = 0;
  for (std::size_t at = start; at < end;) {
    const std::size_t eol = text.find('\n', at);
    const std::string line = text.substr(at, eol - at);
    ++lines;
    std::size_t tokens = 0;
    for (std::size_t p = line.find("0x102030 "); p != std::string::npos; p = line.find("0x102030 ", p + 9)) ++tokens;
    EXPECT_LE(line.size(), 80u);
    if (tokens == 8)
      ++full;
    else
      EXPECT_EQ(tokens, 4u) << line;
    at = eol + 1;
  }
  EXPECT_EQ(full, 12u);
  EXPECT_EQ(lines, 13u);
}

TEST_F(VRMLTextures, RowsAreWrittenBottomFirstWhateverTheFileOrder) {
  // Red on top, blue below: VRML starts with the bottom row. The TIFF
  // holds its top row first; the Targa, made here, its bottom row first.
  const std::string tiff = make_image("two.tif", "rgb", 1, 2, std::string("\xff\x00\x00\x00\x00\xff", 6));
  std::string targa(18, '\0');
  targa[2] = 2;
  // Width 1 and height 2, each the low byte of a two-byte number, matching the 1 2 in the expected
  // image line.
  targa[12] = 1;
  targa[14] = 2;
  targa[16] = 24;
  targa += std::string("\xff\x00\x00\x00\x00\xff", 6);  // blue, then red, as B G R
  vx_test_support::Write_File(dir / "two.tga", targa);
  for (const std::string& image_file : {tiff, file("two.tga")}) {
    // Both files must give the same text, blue before red, whichever row they store first.
    const std::string text = node(10, image_file, true);
    EXPECT_TRUE(has_text(text, "image 1 2 3 \n0x0000ff \n0xff0000 \n")) << image_file << "\n" << text;
  }
}

TEST_F(VRMLTextures, GreyAndGreyAlphaImages) {
  // One component makes a token of one byte: 0x00 shrinks to 0 and 0x7f stays as it is.
  std::string text = node(10, make_image("grey.tif", "gray", 2, 1, std::string("\x00\x7f", 2)), true);
  EXPECT_TRUE(has_text(text, "image 2 1 1 \n0 0x7f \n")) << text;
  // The type option makes convert store grey with alpha instead of four channels, so grey 0x40 and
  // alpha 0x80 join into 0x4080.
  text = node(10, make_image("ga.tif", "rgba", 1, 1, std::string("\x40\x40\x40\x80", 4), {"-type", "GrayscaleAlpha"}),
              true);
  EXPECT_TRUE(has_text(text, "image 1 1 2 \n0x4080 \n")) << text;
}

TEST_F(VRMLTextures, ImagesThatCannotBeEmbeddedBecomeOneCleanReference) {
  const std::string good = make_image("big.tga", "rgb", 64, 64, std::string(64 * 64 * 3, '\x55'));
  std::string data = vx_test_support::Read_File(good);
  // The header still promises 64 by 64 pixels, so the shortage shows only when the pixel data is
  // read.
  vx_test_support::Write_File(dir / "cut.tga", data.substr(0, data.size() / 2));  // as head -c leaves it
  std::string huge(18, '\0');
  huge[2] = 2;
  // At 3 bytes a pixel this size claims about 12.9 GB, while only 64 bytes follow the header.
  huge[12] = huge[13] = huge[14] = huge[15] = '\xff';  // 65535 x 65535
  huge[16] = 24;
  vx_test_support::Write_File(dir / "huge.tga", huge + std::string(64, '\x11'));
  for (const char* target : {"missing.tga", "cut.tga", "huge.tga", "unknown.xyz"}) {
    // Cleared so that the count below belongs to this image alone.
    reports().clear();
    const std::string text = node(20, file(target), true);
    // A pixel node begun and then given up would leave its name in the text, so the fallback has
    // to be the only texture node.
    EXPECT_FALSE(has_text(text, "PixelTexture")) << target << "\n" << text;
    EXPECT_TRUE(has_text(text, "\t\t\t\ttexture ImageTexture {\n")) << target;
    std::size_t errors = 0;
    std::string listed;
    for (const auto& r : reports())
      if (r.type >= LX_WARNING) ++errors, listed += r.key + " ";
    EXPECT_EQ(errors, 1u) << target << ": " << listed;
  }
}

}  // namespace
