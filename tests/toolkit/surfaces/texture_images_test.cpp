// Texture images: every fixture type loads into its power-of-two square
// with the pixels the independent tools see, bottom row first and tiled;
// raster sizes; MIP levels against ImageMagick's box halving; alpha
// synthesis; the ".mip" cache (size, raw and coded, stale, foreign, serving
// a deleted image, safe writing); a non-recursive host mutex.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/current_folder.h"
#include "tests/support/image_reference.h"
#include "toolkit/images/image_types.h"
#include "toolkit/runtime/threads.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mipmaps.h"
#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/scene/texture_image_info.h"
#include "toolkit/surfaces/texture_images.h"

namespace {

namespace fs = std::filesystem;
using image_reference::fixture;

class TextureImages : public surf_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    char dir[] = "/tmp/vx_maps_XXXXXX";
    maps_ = ::mkdtemp(dir);
    fs::create_directory(maps_ / "textures");
    Lx_Set_Environment("LM_SEARCHPATH_MAPS", maps_.c_str());
    Lx_Set_Environment("LM_SEARCHPATH_TEXTURES", ((maps_ / "textures").string() + ";" + fixture("")).c_str());
    curr_scene->quiet = 1;
  }
  void TearDown() override {
    for (auto& info : infos_) Update_Image_Assignment(nullptr, std::string(), 0, info.get());
    fs::remove_all(maps_);
    SceneTest::TearDown();
  }
  // An image record bound to the node of (name, type, alpha source), the
  // name read from a file in `folder` ("" the current one).
  LdTextureImageInfo* bind(const std::string& name, std::int16_t type, LdToken alpha = Lt_TYPE1,
                           const std::string& folder = std::string()) {
    infos_.push_back(std::make_unique<LdTextureImageInfo>());
    LdTextureImageInfo* info = infos_.back().get();
    init_texture_image_info(info);
    info->alpha_source = alpha;
    Update_Image_Assignment(name.c_str(), folder, type, info);
    return info;
  }
  fs::path maps_;
  std::vector<std::unique_ptr<LdTextureImageInfo>> infos_;
};

std::vector<unsigned char> level_pixels(const LX_Image_Node* n, int level) {
  const std::size_t side = std::size_t{1} << level;
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < side * side; ++i)
    for (int c = 0; c < n->channels; ++c) out.push_back(n->level[level][c][i]);
  return out;
}

struct Case {
  const char* name;
  std::int16_t type;
  int channels;
  const char* tool;
};

const Case kCases[] = {
    // ImageMagick keeps a Targa's rows in file order and only notes the
    // origin; stb_image and we put the origin's row where it belongs.
    {"rgb.tif", LX_IMAGE_TIFF, 3, "convert"},        {"rgba.tif", LX_IMAGE_TIFF, 4, "convert"},
    {"grey.tif", LX_IMAGE_TIFF, 1, "convert"},       {"rgb_lzw.tif", LX_IMAGE_TIFF, 3, "convert"},
    {"rgba_tiled.tif", LX_IMAGE_TIFF, 4, "convert"}, {"rgb.tga", LX_IMAGE_TARGA, 3, "convert-oriented"},
    {"rgba.tga", LX_IMAGE_TARGA, 4, "convert-oriented"},      {"grey.tga", LX_IMAGE_TARGA, 1, "convert-oriented"},
    {"rgb_rle.tga", LX_IMAGE_TARGA, 3, "convert-oriented"},   {"rgb.bmp", LX_IMAGE_BMP, 3, "convert"},
    {"grey.bmp", LX_IMAGE_BMP, 3, "convert"},        {"rgb.gif", LX_IMAGE_GIF, 3, "convert"},
    {"rgb.psd", LX_IMAGE_PSD, 3, "convert"},         {"rgba.psd", LX_IMAGE_PSD, 4, "convert"},
    {"grey.psd", LX_IMAGE_PSD, 1, "convert"},        {"rgb_rle.rgb", LX_IMAGE_SGIIMG, 3, "convert"},
    {"grey.rgb", LX_IMAGE_SGIIMG, 1, "convert"},     {"rgba.rgb", LX_IMAGE_SGIIMG, 4, "convert"},
    {"rgb.iff", LX_IMAGE_IFF, 3, "ilbmtoppm"},       {"cmap.iff", LX_IMAGE_IFF, 3, "ilbmtoppm"},
    {"rgb.jpg", LX_IMAGE_JPEG, 3, "djpeg"},          {"grey.jpg", LX_IMAGE_JPEG, 1, "djpeg"},
    {"rgb.flc", LX_IMAGE_FLIC, 3, "file:rgb_flc.ppm"}, {"rgb.fli", LX_IMAGE_FLIC, 3, "file:rgb_fli.ppm"},
    {"rgb.pic", LX_IMAGE_SOFTPIC, 3, "file:src_rgb.ppm"}, {"rgba.pic", LX_IMAGE_SOFTPIC, 4, "file:src_rgba.pam"},
};

TEST_F(TextureImages, EveryTypeLoadsIntoATiledSquareBottomRowFirst) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LdTextureImageInfo* info = bind(c.name, c.type);
    ASSERT_EQ(Load_Texture_Image(info, 0), 1) << surf_test::keys();
    const LX_Image_Node* n = info->image;
    EXPECT_EQ(n->width, 100);
    EXPECT_EQ(n->height, 60);
    EXPECT_EQ(n->side, 128);
    EXPECT_EQ(n->top_level, 7);
    EXPECT_FLOAT_EQ(n->u_scale, 0.78125f);
    EXPECT_FLOAT_EQ(n->v_scale, 0.46875f);
    ASSERT_EQ(n->channels, c.channels);
    const std::vector<unsigned char> ref = image_reference::reference(c.name, c.tool, c.channels);
    ASSERT_EQ(ref.size(), 100u * 60u * static_cast<unsigned>(c.channels));
    int wrong = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x)
        for (int k = 0; k < c.channels; ++k) {
          const std::size_t at = static_cast<std::size_t>(y * 100 + x) * c.channels;
          // stb_image takes a PSD's merged colours as matted against white
          // where alpha is partial (as Photoshop writes them); ImageMagick
          // writes and reads them unmatted. Only those colours may differ.
          if (c.type == LX_IMAGE_PSD && c.channels == 4 && k < 3 && ref[at + 3] != 0 && ref[at + 3] != 255) continue;
          wrong += n->level[7][k][(59 - y) * 128 + x] != ref[at + k];
        }
    EXPECT_EQ(wrong, 0);
    // Columns 100..127 repeat 0..27; rows 60..127 repeat rows from 0 on.
    for (int k = 0; k < c.channels; ++k) {
      const unsigned char* p = n->level[7][k];
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
          ASSERT_EQ(p[y * 128 + x], p[(y % 60) * 128 + x % 100]) << x << "," << y;
    }
  }
}

TEST_F(TextureImages, RasterSizesComeFromTheFileSize) {
  LdTextureImageInfo* rgb = bind("rgb64.raw", LX_IMAGE_RASTER);
  ASSERT_EQ(Load_Texture_Image(rgb, 0), 1);
  EXPECT_EQ(rgb->image->channels, 3);
  EXPECT_EQ(rgb->image->side, 64);
  EXPECT_FLOAT_EQ(rgb->image->u_scale, 1.0f);
  const std::vector<unsigned char> raw = image_reference::read_file(fixture("rgb64.raw"));
  EXPECT_EQ(rgb->image->level[6][1][64 * 3 + 5], raw[(64 * 3 + 5) * 3 + 1]);
  LdTextureImageInfo* grey = bind("grey64.raw", LX_IMAGE_RASTER);
  ASSERT_EQ(Load_Texture_Image(grey, 0), 1);
  EXPECT_EQ(grey->image->channels, 1);
  std::ofstream(maps_ / "textures" / "odd.raw", std::ios::binary) << std::string(5000, 'x');
  std::ofstream(maps_ / "textures" / "side48.raw", std::ios::binary) << std::string(48 * 48, 'x');
  vx_reports::reports().clear();
  EXPECT_EQ(Load_Texture_Image(bind("odd.raw", LX_IMAGE_RASTER), 0), 0);
  EXPECT_EQ(Load_Texture_Image(bind("side48.raw", LX_IMAGE_RASTER), 0), 0);
  EXPECT_EQ(Load_Texture_Image(bind("missing.tif", LX_IMAGE_TIFF), 0), 0);
  EXPECT_EQ(surf_test::keys(), "ERR_TXTR_SQ_POW2 ERR_TXTR_POW2 ERR_FILE_OPEN_READ");
  EXPECT_EQ(infos_.back()->image->error, 1);
}

// The pixels and the postage stamp come from the file a name was found at
// from the folder of the file naming it, and from nothing else: a name
// that found nothing there is not looked for again from the current
// folder, where an image of that name stands.
TEST_F(TextureImages, ImagesAreReadOnlyFromTheFileTheirNameFound) {
  fs::create_directories(maps_ / "own");
  fs::copy_file(fixture("rgb.tga"), maps_ / "own" / "near.tga");
  fs::copy_file(fixture("rgb.tga"), maps_ / "decoy.tga");
  const vx_test_support::Current_Directory here(maps_);
  LdTextureImageInfo* near = bind("near.tga", LX_IMAGE_TARGA, Lt_TYPE1, (maps_ / "own").string());
  ASSERT_EQ(Load_Texture_Image(near, 0), 1) << surf_test::keys();
  vx_reports::reports().clear();
  LdTextureImageInfo* decoy = bind("decoy.tga", LX_IMAGE_TARGA, Lt_TYPE1, (maps_ / "own").string());
  EXPECT_EQ(decoy->image->found_path, nullptr);
  EXPECT_EQ(Load_Texture_Image(decoy, 0), 0);
  EXPECT_EQ(surf_test::keys(), "ERR_FILE_OPEN_READ");
  EXPECT_EQ(Create_PostageStamp_Image(decoy->image), 1);
  ASSERT_NE(decoy->image->postage_stamp, nullptr);
  EXPECT_EQ(decoy->image->postage_stamp->failed, 1);
}

// An uncompressed 24-bit Targa of `width` x `height` black pixels.
std::string black_targa(int width, int height) {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = static_cast<char>(width & 0xFF);
  t[13] = static_cast<char>(width >> 8);
  t[14] = static_cast<char>(height & 0xFF);
  t[15] = static_cast<char>(height >> 8);
  t[16] = 24;
  return t + std::string(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, '\0');
}

// An image with a side over 4096 pixels is refused, naming that side and
// the limit, however narrow the other side is.
TEST_F(TextureImages, AnImageTooLargeIsRefusedNamingTheSideOverTheLimit) {
  struct Too_Large {
    int width, height;
    const char* key;
    const char* said;
  };
  const Too_Large cases[] = {
      {21845, 1, "ERR_TXTR_TOO_WIDE", "is 21845 pixels wide; the limit is 4096."},
      {8192, 8, "ERR_TXTR_TOO_WIDE", "is 8192 pixels wide; the limit is 4096."},
      {4097, 2, "ERR_TXTR_TOO_WIDE", "is 4097 pixels wide; the limit is 4096."},
      {8, 8192, "ERR_TXTR_TOO_HIGH", "is 8192 pixels high; the limit is 4096."},
  };
  for (const Too_Large& c : cases) {
    const std::string name = "wide" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".tga";
    SCOPED_TRACE(name);
    std::ofstream(maps_ / "textures" / name, std::ios::binary) << black_targa(c.width, c.height);
    vx_reports::reports().clear();
    EXPECT_EQ(Load_Texture_Image(bind(name, LX_IMAGE_TARGA), 0), 0);
    EXPECT_EQ(surf_test::keys(), c.key);
    const vx_reports::Report* r = vx_reports::find(c.key);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->text.find(name + "' " + c.said), std::string::npos) << r->text;
  }
  // A raster image is a square: a sparse file of 8192 x 8192 grey bytes.
  {
    std::ofstream(maps_ / "textures" / "big.raw", std::ios::binary).put('x');
    fs::resize_file(maps_ / "textures" / "big.raw", std::uintmax_t{8192} * 8192);
    vx_reports::reports().clear();
    EXPECT_EQ(Load_Texture_Image(bind("big.raw", LX_IMAGE_RASTER), 0), 0);
    EXPECT_EQ(surf_test::keys(), "ERR_TXTR_TOO_WIDE");
    const vx_reports::Report* r = vx_reports::find("ERR_TXTR_TOO_WIDE");
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->text.find("big.raw' is 8192 pixels wide; the limit is 4096."), std::string::npos) << r->text;
  }
}

TEST_F(TextureImages, EachMipLevelIsImageMagicksBoxHalvingOfTheLevelAbove) {
  LdTextureImageInfo* info = bind("mip256.tif", LX_IMAGE_TIFF);
  ASSERT_EQ(Load_Texture_Image(info, 0), 1);
  LX_Image_Node* n = info->image;
  ASSERT_EQ(n->top_level, 8);
  ASSERT_EQ(Compute_MIPmap(n, 0), 1);
  EXPECT_EQ(n->lowest_level, 0);
  const std::string above = (maps_ / "above.rgb").string();
  for (int level = 7; level >= 0; --level) {
    SCOPED_TRACE(level);
    const std::vector<unsigned char> upper = level_pixels(n, level + 1);
    std::ofstream(above, std::ios::binary).write(reinterpret_cast<const char*>(upper.data()),
                                                 static_cast<std::streamsize>(upper.size()));
    const int side = 2 << level;
    const std::vector<unsigned char> theirs = image_reference::command_output(
        "/usr/bin/convert -size " + std::to_string(side) + "x" + std::to_string(side) + " -depth 8 rgb:" + above +
        " -filter box -resize 50% -depth 8 rgb:-");
    const std::vector<unsigned char> ours = level_pixels(n, level);
    ASSERT_EQ(theirs.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
      ASSERT_TRUE(theirs[i] == ours[i] || theirs[i] == ours[i] + 1) << i << ": " << int(ours[i]) << " " << int(theirs[i]);
  }
}

TEST_F(TextureImages, ALevelIsBuiltOnlyDownToWhatIsAsked) {
  std::ofstream(maps_ / "textures" / "big.raw", std::ios::binary) << std::string(1024 * 1024, '\x40');
  LdTextureImageInfo* info = bind("big.raw", LX_IMAGE_RASTER);
  ASSERT_EQ(Load_Texture_Image(info, 0), 1);
  LX_Image_Node* n = info->image;
  ASSERT_EQ(n->top_level, 10);
  EXPECT_EQ(n->block_level, 7);
  EXPECT_EQ(Compute_MIPmap(n, 8), 1);
  EXPECT_EQ(n->level[7][0], nullptr);  // the block of levels 7..0 comes when level 7 is needed
  EXPECT_EQ(Compute_MIPmap(n, 3), 1);
  EXPECT_EQ(n->lowest_level, 3);
  for (int l = 3; l <= 9; ++l) EXPECT_EQ(n->level[l][0][0], 0x40) << l;
  EXPECT_EQ(n->level[3][0] + 64, n->level[2][0]);  // the smaller levels share the block
  Free_MIPmap_Memory(n);
  EXPECT_EQ(n->lowest_level, 10);
  EXPECT_EQ(n->level[9][0], nullptr);
  EXPECT_NE(n->level[10][0], nullptr);
  // A 1 x 1 image has nothing to build.
  std::ofstream(maps_ / "textures" / "dot.raw", std::ios::binary) << std::string(3, '\x10');
  LdTextureImageInfo* dot = bind("dot.raw", LX_IMAGE_RASTER);
  ASSERT_EQ(Load_Texture_Image(dot, 0), 1);
  EXPECT_EQ(dot->image->top_level, 0);
  EXPECT_EQ(Compute_MIPmap(dot->image, 0), 1);
}

TEST_F(TextureImages, AlphaSourcesAsOneTable) {
  // One 2 x 2 RGB picture: white, the key (10, 20, 30), a near miss, red.
  struct Row {
    LdToken source;
    int invert;
    int tolerance;
    unsigned char expected[4];
  };
  const Row rows[] = {
      {Lt_OFF, 0, 0, {255, 255, 255, 255}},   {Lt_TYPE2, 0, 0, {255, 0, 255, 255}},
      {Lt_TYPE2, 0, 5, {255, 0, 0, 255}},     {Lt_TYPE2, 1, 5, {0, 255, 255, 0}},
      {Lt_TYPE3, 0, 0, {255, 255, 0, 255}},   {Lt_TYPE4, 0, 0, {0, 255, 255, 255}},
      {Lt_TYPE5, 0, 0, {248, 17, 21, 70}},    {Lt_TYPE6, 0, 0, {255, 30, 34, 255}},
      {Lt_TYPE7, 0, 0, {255, 10, 14, 0}},     {Lt_TYPE8, 0, 0, {255, 10, 14, 255}},
      {Lt_TYPE9, 0, 0, {255, 20, 24, 0}},     {Lt_TYPE10, 1, 0, {0, 225, 221, 255}},
  };
  const unsigned char r[4] = {255, 10, 14, 255}, g[4] = {255, 20, 24, 0}, b[4] = {255, 30, 34, 0};
  for (const Row& row : rows) {
    LX_Image_Node n;
    init_image_node_to_default(&n);
    n.side = 2;
    n.width = n.height = 2;
    n.top_level = 1;
    n.channels = 4;
    unsigned char planes[4][4];
    for (int i = 0; i < 4; ++i) {
      planes[0][i] = r[i];
      planes[1][i] = g[i];
      planes[2][i] = b[i];
      n.level[1][i] = planes[i];
    }
    LdTextureImageInfo info;
    init_texture_image_info(&info);
    info.image = &n;
    info.alpha_source = row.source;
    info.invert = static_cast<std::int16_t>(row.invert);
    info.chroma_key = {10 / 255.0f + 1e-4f, 20 / 255.0f + 1e-4f, 30 / 255.0f + 1e-4f, 1};
    for (auto& t : info.chroma_tolerance) t = static_cast<std::int16_t>(row.tolerance);
    compute_alpha_channel(&info, 3, 4);
    info.image = nullptr;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(planes[3][i], row.expected[i]) << "row " << &row - rows << " pixel " << i;
  }
  // A grey image takes alpha = grey for the types 5 to 10 and keeps one
  // channel with alpha off; an RGBA one is opaque with alpha off.
  LdTextureImageInfo* grey = bind("grey.tga", LX_IMAGE_TARGA, Lt_TYPE5);
  ASSERT_EQ(Load_Texture_Image(grey, 0), 1);
  ASSERT_EQ(grey->image->channels, 2);
  EXPECT_EQ(0, std::memcmp(grey->image->level[7][0], grey->image->level[7][1], 128 * 128));
  LdTextureImageInfo* off = bind("grey.tga", LX_IMAGE_TARGA, Lt_OFF);
  ASSERT_EQ(Load_Texture_Image(off, 0), 1);
  EXPECT_EQ(off->image->channels, 1);
  LdTextureImageInfo* rgba = bind("rgba.tga", LX_IMAGE_TARGA, Lt_OFF);
  ASSERT_EQ(Load_Texture_Image(rgba, 0), 1);
  EXPECT_EQ(rgba->image->level[7][3][0], 255);
  EXPECT_EQ(rgba->image->level[7][3][127 * 128 + 99], 255);
}

TEST_F(TextureImages, TheMipCacheIsWrittenSafelyAndServesLaterLoads) {
  fs::copy_file(fixture("mip256.tif"), maps_ / "textures" / "wood.tif");
  curr_scene->save_mipmaps = 1;
  LdTextureImageInfo* info = bind("wood.tif", LX_IMAGE_TIFF, Lt_TYPE6);
  ASSERT_EQ(Load_Texture_Image(info, 0), 1);
  EXPECT_EQ(info->image->channels, 4);
  // With a synthesised alpha channel: written, but never used (below).
  ASSERT_EQ(Compute_MIPmap(info->image, 5), 1);
  Update_Image_Assignment(nullptr, std::string(), 0, info);
  info = bind("wood.tif", LX_IMAGE_TIFF);
  ASSERT_EQ(Load_Texture_Image(info, 0), 1);
  ASSERT_EQ(Compute_MIPmap(info->image, 5), 1);  // saving builds the whole pyramid
  EXPECT_EQ(info->image->lowest_level, 0);
  const fs::path cache = maps_ / "wood.tif.mip";
  ASSERT_TRUE(fs::exists(cache)) << surf_test::keys() << vx_reports::reports().back().text;
  EXPECT_EQ(fs::file_size(cache), 34u + 8u + 3u * 65536u + 3u * 21845u);
  std::vector<std::vector<unsigned char>> computed;
  for (int l = 0; l <= 8; ++l) computed.push_back(level_pixels(info->image, l));
  for (const auto& entry : fs::directory_iterator(maps_)) EXPECT_EQ(entry.path().filename().string()[0] == '.', false);

  for (int compressed : {0, 1}) {
    SCOPED_TRACE(compressed);
    curr_scene->compress_mipmaps = static_cast<std::int16_t>(compressed);
    if (compressed) {
      // Rewrite the cache coded: a new node loads the image and builds again.
      fs::remove(cache);
      Update_Image_Assignment(nullptr, std::string(), 0, info);
      LdTextureImageInfo* coded = bind("wood.tif", LX_IMAGE_TIFF, Lt_TYPE1);
      ASSERT_EQ(Load_Texture_Image(coded, 0), 1);
      ASSERT_EQ(Compute_MIPmap(coded->image, 0), 1);
      ASSERT_TRUE(fs::exists(cache));
      EXPECT_LT(fs::file_size(cache), 34u + 8u + 3u * 65536u + 3u * 21845u);
    }
    // A fresh node reads the whole pyramid from the cache.
    curr_scene->save_mipmaps = 0;
    curr_scene->quiet = 0;
    vx_reports::reports().clear();
    LdTextureImageInfo* again = bind("wood.tif", LX_IMAGE_TIFF, Lt_OFF);
    ASSERT_EQ(Load_Texture_Image(again, 0), 1);
    curr_scene->quiet = 1;
    EXPECT_TRUE(vx_reports::reported("INFO_TXTR_LOAD_MIPMAP")) << surf_test::keys();
    EXPECT_FALSE(vx_reports::reported("INFO_TXTR_LD_IMG"));
    EXPECT_EQ(again->image->lowest_level, 0);
    for (int l = 0; l <= 8; ++l) EXPECT_EQ(level_pixels(again->image, l), computed[static_cast<std::size_t>(l)]) << l;
    Update_Image_Assignment(nullptr, std::string(), 0, again);
    curr_scene->save_mipmaps = 1;
  }

  // The image gone: the cache serves, with its sizes.
  curr_scene->save_mipmaps = 0;
  fs::remove(maps_ / "textures" / "wood.tif");
  LdTextureImageInfo* gone = bind("wood.tif", LX_IMAGE_TIFF, Lt_TYPE2);  // a new node, no synthesised alpha needed?
  EXPECT_EQ(Load_Texture_Image(gone, 0), 0);  // type2 would synthesise alpha: the cache cannot stand in
  LdTextureImageInfo* served = bind("wood.tif", LX_IMAGE_TIFF, Lt_TYPE1);
  ASSERT_EQ(Load_Texture_Image(served, 0), 1) << surf_test::keys();
  EXPECT_EQ(served->image->width, 256);
  EXPECT_EQ(level_pixels(served->image, 8), computed[8]);
  // A cache whose top level is cut short fails the load instead of serving garbage.
  fs::resize_file(cache, 1000);
  LX_Flush_Images_And_MIPmaps(nullptr);
  LdTextureImageInfo* cut = bind("wood.tif", LX_IMAGE_TIFF, Lt_OFF);
  vx_reports::reports().clear();
  EXPECT_EQ(Load_Texture_Image(cut, 0), 0);
  EXPECT_TRUE(vx_reports::reported("ERR_FILE_READ"));
}

TEST_F(TextureImages, StaleAndForeignCachesAreIgnoredWithTheirKeys) {
  fs::copy_file(fixture("rgb.tif"), maps_ / "textures" / "brick.tif");
  std::ofstream(maps_ / "brick.tif.mip", std::ios::binary) << "not a cache at all";
  vx_reports::reports().clear();
  LdTextureImageInfo* info = bind("brick.tif", LX_IMAGE_TIFF);
  ASSERT_EQ(Load_Texture_Image(info, 0), 1);
  EXPECT_TRUE(vx_reports::reported("ERR_MIP_MAGIC"));
  EXPECT_EQ(vx_reports::severity_of("ERR_MIP_MAGIC"), LX_WARNING);

  // A cache of another image: written for "stone.tif", copied to the brick's name.
  fs::copy_file(fixture("rgb.tif"), maps_ / "textures" / "stone.tif");
  curr_scene->save_mipmaps = 1;
  LdTextureImageInfo* stone = bind("stone.tif", LX_IMAGE_TIFF);
  ASSERT_EQ(Load_Texture_Image(stone, 0), 1);
  ASSERT_EQ(Compute_MIPmap(stone->image, 0), 1);
  curr_scene->save_mipmaps = 0;
  fs::copy_file(maps_ / "stone.tif.mip", maps_ / "brick.tif.mip", fs::copy_options::overwrite_existing);
  vx_reports::reports().clear();
  LdTextureImageInfo* brick = bind("brick.tif", LX_IMAGE_TIFF, Lt_OFF);
  ASSERT_EQ(Load_Texture_Image(brick, 0), 1);
  EXPECT_TRUE(vx_reports::reported("ERR_MIP_ORIG"));

  // A cache older than its image is not used (and says nothing).
  vx_reports::reports().clear();
  fs::last_write_time(maps_ / "textures" / "stone.tif", fs::last_write_time(maps_ / "stone.tif.mip") + std::chrono::seconds(5));
  curr_scene->quiet = 0;
  LdTextureImageInfo* newer = bind("stone.tif", LX_IMAGE_TIFF, Lt_OFF);
  ASSERT_EQ(Load_Texture_Image(newer, 0), 1);
  curr_scene->quiet = 1;
  EXPECT_TRUE(vx_reports::reported("INFO_TXTR_LD_IMG"));
  EXPECT_FALSE(vx_reports::reported("INFO_TXTR_LOAD_MIPMAP"));
}

TEST_F(TextureImages, CachesAreWrittenOnlyIntoTheFirstMapsFolderUnderAPlainName) {
  // The maps path names two folders: only the first is written.
  const fs::path second = maps_ / "second";
  fs::create_directory(second);
  Lx_Set_Environment("LM_SEARCHPATH_MAPS", (maps_.string() + ";" + second.string()).c_str());
  fs::copy_file(fixture("rgb.tif"), maps_ / "textures" / "a.tif");
  curr_scene->save_mipmaps = 1;
  LdTextureImageInfo* info = bind("a.tif", LX_IMAGE_TIFF);
  ASSERT_EQ(Load_Texture_Image(info, 0), 1);
  ASSERT_EQ(Compute_MIPmap(info->image, 0), 1);
  EXPECT_TRUE(fs::exists(maps_ / "a.tif.mip"));
  EXPECT_TRUE(fs::is_empty(second));
  // A name whose last part is no plain file name is refused.
  fs::create_directories(maps_ / "textures" / "sub");
  fs::copy_file(fixture("rgb.tif"), maps_ / "textures" / "sub" / "b.tif");
  for (const char* name : {"sub/..", "sub\\b.tif"}) {
    vx_reports::reports().clear();
    LdTextureImageInfo* odd = bind(name, LX_IMAGE_TIFF);
    Load_Texture_Image(odd, 0);
    if (odd->image->loaded) {
      Compute_MIPmap(odd->image, 0);
      EXPECT_TRUE(vx_reports::reported("OUTERR_FILE_OPEN_WRITE")) << name;
    }
  }
  for (const auto& entry : fs::directory_iterator(maps_))
    EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "a.tif.mip") << entry.path();
}

// The host's mutex is not recursive: a second lock by the same thread is
// noted instead of blocking, and must never happen.
std::mutex g_host_mutex;
bool g_relocked = false;
void host_services(LX_T_Services_Request* r) {
  switch (r->operation) {
    case LX_T_OP_NUM_PROCESSORS: r->arg1 = 4; break;
    case LX_T_OP_CREATE_MUTEX: r->arg1 = reinterpret_cast<std::intptr_t>(&g_host_mutex); break;
    case LX_T_OP_LOCK_MUTEX:
      if (!g_host_mutex.try_lock()) g_relocked = true;
      break;
    case LX_T_OP_UNLOCK_MUTEX: g_host_mutex.unlock(); break;
    case LX_T_OP_TRY_MUTEX: r->arg1 = g_host_mutex.try_lock() ? 1 : 0; break;
    default: break;
  }
}

TEST_F(TextureImages, LoadingWithItsNestedBuildTakesANonRecursiveLockOnce) {
  curr_scene->thread_services = {host_services, 0, 0};
  LX_T_Init_Locks();
  ASSERT_TRUE(LX_T_Active());
  curr_scene->preload_textures = 1;  // the load builds the pyramid inside itself
  LdTextureImageInfo* info = bind("rgb.tif", LX_IMAGE_TIFF);
  EXPECT_EQ(Load_Texture_Image(info, 0), 1);
  EXPECT_EQ(info->image->lowest_level, 0);
  EXPECT_FALSE(g_relocked);
  EXPECT_TRUE(g_host_mutex.try_lock());  // released at the end
  g_host_mutex.unlock();
  Lv_Multithreading_Enabled = 0;
  Lv_Global_Locks.active = 0;
  for (std::intptr_t& m : Lv_Global_Locks.mutex) m = 0;
  curr_scene->thread_services = {nullptr, 0, 0};
}

// The node whose name found a file is looked up by that file, and the
// answer follows the list as nodes come and go.
TEST_F(TextureImages, ANodeIsFoundByItsFileAsTheListChanges) {
  const std::string file = (maps_ / "textures" / "found.tga").string();
  fs::copy_file(fixture("rgb.tga"), file);
  EXPECT_EQ(LX_Image_Node_Found_At(file), nullptr);
  LdTextureImageInfo* first = bind("found.tga", LX_IMAGE_TARGA);
  ASSERT_NE(first->image, nullptr);
  ASSERT_STREQ(LX_Image_Source(first->image), file.c_str());
  EXPECT_EQ(LX_Image_Node_Found_At(file), first->image);
  // A second node of that file (another alpha source): the first still answers.
  LdTextureImageInfo* second = bind(file, LX_IMAGE_TARGA, Lt_TYPE2);
  ASSERT_NE(second->image, first->image);
  EXPECT_EQ(LX_Image_Node_Found_At(file), first->image);
  Update_Image_Assignment(nullptr, std::string(), 0, first);
  EXPECT_EQ(LX_Image_Node_Found_At(file), second->image);
  Update_Image_Assignment(nullptr, std::string(), 0, second);
  EXPECT_EQ(LX_Image_Node_Found_At(file), nullptr);
  EXPECT_EQ(LX_Image_Node_Found_At("rgb.tga"), nullptr) << "a name is no file";
}

TEST_F(TextureImages, HeaderOnlyLoadsAndFlushes) {
  LdTextureImageInfo* info = bind("rgb.jpg", LX_IMAGE_JPEG);
  EXPECT_EQ(Load_Texture_Image(info, 1), 0);
  EXPECT_EQ(info->image->header_read, 1);
  EXPECT_EQ(info->image->width, 100);
  EXPECT_EQ(info->image->level[7][0], nullptr);
  EXPECT_EQ(info->image->error, 0);
  // A failed image is tried again after a flush.
  LdTextureImageInfo* bad = bind("grey64.raw", LX_IMAGE_DGPRLE);
  EXPECT_EQ(Load_Texture_Image(bad, 0), 0);
  EXPECT_EQ(bad->image->error, 1);
  LX_Flush_Images_And_MIPmaps(nullptr);  // no textures name it: nothing happens to it
  EXPECT_EQ(bad->image->error, 1);
  // Two textures with 4097-pixel and 4096-pixel sides.
  std::ofstream(maps_ / "textures" / "huge.raw", std::ios::binary) << std::string(4097u * 4097u, '\0');
  vx_reports::reports().clear();
  EXPECT_EQ(Load_Texture_Image(bind("huge.raw", LX_IMAGE_RASTER), 1), 0);
  EXPECT_TRUE(vx_reports::reported("ERR_TXTR_POW2"));
}

}  // namespace
