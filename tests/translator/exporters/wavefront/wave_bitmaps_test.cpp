// Texture images of the Wavefront exporter: the names written for them
// under the bitmap options, the map statements of a material, and the
// conversion of the listed images (checked with ImageMagick).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/support/scene_images.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/surfaces/image_nodes.h"
#include "translator/exporters/wavefront/wave_export.h"

namespace {

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

using exporter_test::reported;
using vx_test_support::As_Read;

class WaveBitmaps : public exporter_test::Exporter_Test {
 protected:
  void SetUp() override {
    Exporter_Test::SetUp();
    wave_out = Wavefront_Options{};
    LX_Wavefront_Free_Bitmap_List();
    LX_Wavefront_Set_OBJ_Directory(file("scene.obj"));
  }
  void TearDown() override {
    LX_Wavefront_Free_Bitmap_List();
    wave_out = Wavefront_Options{};
    Exporter_Test::TearDown();
  }
  std::string written(const std::vector<Wavefront_Map_Layer>& layers) {
    Export_IO_File mtl;
    EXPECT_TRUE(mtl.Open(file("m.mtl"), "test()"));
    LX_Wavefront_Write_Map_Statements(mtl, layers);
    EXPECT_TRUE(mtl.Commit());
    return read("m.mtl");
  }
};

// The images of these tests, made by ImageMagick.
void make_images(const vx_test_support::Scratch_Dir& dir) {
  for (const char* folder : {"maps", "a/b"}) std::filesystem::create_directories(dir / folder);
  for (const char* made : {"tiff:maps/Brick.TIF", "tga:maps/wood.TGA", "tga:maps/stone.tga", "a/b/leaf.jpg",
                           "a/b/bark.jpg"}) {
    const auto r = exporter_test::run_tool("/usr/bin/convert", {"-size", "4x2", "xc:peru", made}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
  }
}

// The MTL file names the image as it reaches it from its folder: the source
// where it is, or the image converted into the OBJ file's folder when a
// specific extension is asked for; then the path options. A missing image
// keeps the scene's name, with a warning.
TEST_F(WaveBitmaps, NamesFollowTheBitmapOptions) {
  make_images(dir);
  vx_test_support::Current_Directory here(dir.path);
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("maps/Brick.TIF").c_str()), "maps/Brick.TIF");
  EXPECT_FALSE(reported("WARN_EXPORT_TEXTURE_MISSING"));
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("gone/Lost.tif").c_str()), "gone/Lost.tif");
  EXPECT_TRUE(reported("WARN_EXPORT_TEXTURE_MISSING"));
  EXPECT_EQ(LX_Wavefront_Bitmap_Count(), 0u);
  LX_Wavefront_Free_Bitmap_List();
  wave_out.convert_bitmap_file_xtns = 1;
  wave_out.convert_file_extension_string = ".tga";
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("maps/Brick.TIF").c_str()), "Brick.tga");
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("maps/wood.TGA").c_str()), "maps/wood.TGA") << "already a Targa image";
  EXPECT_EQ(LX_Wavefront_Bitmap_Count(), 1u);
  LX_Wavefront_Free_Bitmap_List();
  wave_out.convert_bitmap_file_xtns = 0;
  wave_out.strip_filepaths = 1;
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("maps/Brick.TIF").c_str()), "Brick.TIF");
  LX_Wavefront_Free_Bitmap_List();
  wave_out.prepend_filenames_with_specific_path_string = "textures";
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("maps/Brick.TIF").c_str()), "textures/Brick.TIF");
  LX_Wavefront_Free_Bitmap_List();
  wave_out.convert_to_unix_paths = 1;
  wave_out.strip_filepaths = 0;
  wave_out.prepend_filenames_with_specific_path_string = nullptr;
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("maps\\Brick.TIF").c_str()), "maps/Brick.TIF");
  EXPECT_EQ(LX_Wavefront_Bitmap_Count(), 0u);
}

TEST_F(WaveBitmaps, AutoConversionListsEachImageOnceUnderItsNewName) {
  make_images(dir);
  vx_test_support::Current_Directory here(dir.path);
  wave_out.auto_convert_bitmaps = 1;
  wave_out.autoconvert_bitmap_format_string = ".tga";
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("maps/Brick.TIF").c_str()), "Brick.tga");
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("MAPS/BRICK.TIF").c_str()), "Brick.tga");
  EXPECT_EQ(LX_Wavefront_Bitmap_Count(), 1u);
  // Already of the format, same size and depth: named where it is, not listed.
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("maps/wood.TGA").c_str()), "maps/wood.TGA");
  EXPECT_EQ(LX_Wavefront_Bitmap_Count(), 1u);
  // A size or depth to change converts it all the same.
  wave_out.texture_x_res = 0;
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("maps/stone.tga").c_str()), "stone.tga");
  EXPECT_EQ(LX_Wavefront_Bitmap_Count(), 2u);
  // A directory of its own, made when missing.
  wave_out.save_to_directory_type = 1;
  const std::string maps = dir.path.string() + "/converted";
  wave_out.save_to_directory_specific_string = maps.c_str();
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("a/b/leaf.jpg").c_str()), "converted/leaf.tga");
  EXPECT_TRUE(std::filesystem::is_directory(maps));
  // Other directory types put it beside the image.
  wave_out.save_to_directory_type = 2;
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read("a/b/bark.jpg").c_str()), "a/b/bark.tga");
  EXPECT_EQ(LX_Wavefront_Bitmap_Count(), 4u);
  LX_Wavefront_Convert_Bitmaps();
  for (const char* name : {"Brick.tga", "stone.tga", "converted/leaf.tga", "a/b/bark.tga"})
    EXPECT_EQ(exporter_test::run_tool("/usr/bin/identify", {"-format", "%m", name}, dir.path).out, "TGA") << name;
}

TEST_F(WaveBitmaps, MapStatementsComeOncePerKindFromTheFirstLayer) {
  Wavefront_Map_Layer first;
  first.counts = true;
  first.colour = first.bump = true;
  first.bump_multiplier = 2;
  first.u_offset = 0.5f;
  first.image_file = "brick.tif";
  Wavefront_Map_Layer off = first;
  off.counts = false;
  off.specular = true;
  off.image_file = "never.tif";
  Wavefront_Map_Layer second;
  second.counts = true;
  second.colour = second.specular = second.opacity = true;
  second.u_scale = 2;
  second.v_scale = 3;
  second.image_file = "mask.tif";
  EXPECT_EQ(written({off, first, second}),
            "\tmap_Kd -o 0.5 0 brick.tif\n"
            "\tmap_bump -bm 0.5 -o 0.5 0 brick.tif\n"
            "\tmap_Ks -s 2 3 1 mask.tif\n"
            "\tmap_d -s 2 3 1 mask.tif\n");
  EXPECT_EQ(written({}), "");
}

TEST_F(WaveBitmaps, ListedImagesAreConvertedAtTheAskedSize) {
  const std::string source = file("brick.tif");
  ASSERT_EQ(std::system(("convert -size 300x200 gradient:red-blue '" + source + "'").c_str()), 0);
  wave_out.auto_convert_bitmaps = 1;
  wave_out.autoconvert_bitmap_format_string = ".tga";
  wave_out.texture_x_res = 0;
  wave_out.texture_y_yres = 0;
  const std::string out_dir = file("out");
  LX_Wavefront_Set_OBJ_Directory(out_dir + "/scene.obj");
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read(source.c_str()).c_str()), "brick.tga");
  LX_Wavefront_Convert_Bitmaps();
  EXPECT_EQ(output_of("identify -format '%m %wx%h' '" + out_dir + "/brick.tga'"), "TGA 512x256");
  // Depths of 1 to 8 ask for a colour map of at most 2^depth colours.
  wave_out.autoconvert_bitmap_format_string = ".bmp";
  wave_out.texture_bitmap_depth = 4;
  LX_Wavefront_Free_Bitmap_List();
  EXPECT_EQ(LX_Wavefront_Texture_File_Name(As_Read(source.c_str()).c_str()), "brick.bmp");
  LX_Wavefront_Convert_Bitmaps();
  const int colours = std::atoi(output_of("identify -format '%k' '" + out_dir + "/brick.bmp'").c_str());
  EXPECT_GE(colours, 2);
  EXPECT_LE(colours, 16);
}

}  // namespace
