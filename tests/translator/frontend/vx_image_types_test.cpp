// An image is converted by what it holds: every converting writer, given
// sources of every type vx reads under their long and short extensions,
// and under a wrong one (a JPEG named .tga, a Targa named .jpg), writes
// each image it makes as the type its extension says, with the source's
// pixels (ImageMagick judges both); an image already of the type the
// format wants is named or copied as it is; a PNG, which vx does not
// decode, is named as it stands with one warning. Softimage pictures,
// which ImageMagick does not read, are read back by vx from the model.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/run_together.h"

namespace {

namespace fs = std::filesystem;
using vx_test_support::Read_File;
using vx_test_support::Run_Program;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

struct Source {
  const char* file;
  const char* made_as;  // ImageMagick's coder
};

// One letter each, so that a written image names its source.
const Source kSources[] = {
    {"a.jpg", "jpeg"}, {"b.jpeg", "jpeg"}, {"c.tif", "tiff"}, {"d.tiff", "tiff"}, {"e.tga", "tga"},
    {"f.targa", "tga"}, {"g.rgb", "sgi"},  {"h.rgba", "sgi"}, {"i.sgi", "sgi"},   {"j.bmp", "bmp3"},
    {"k.gif", "gif"},  {"l.png", "png"},   {"w.tga", "jpeg"}, {"v.jpg", "tga"},
};

struct Writer {
  const char* keyword;
  std::vector<std::string> options;
  const char* extension;  // of the images it makes, as written
  const char* type;       // identify's name of that type ("" for a Softimage picture)
  std::set<char> kept;    // sources already of that type, named where they are
};

const Writer kWriters[] = {
    {"wave", {"-out-wave-convert-texture-bitmaps=on"}, ".tif", "TIFF", {'c', 'd'}},
    {"3ds", {}, ".TIF", "TIFF", {}},
    {"xof", {"-out-xof-convert-texture-bitmaps=on", "-out-xof-texture-x-res=1", "-out-xof-texture-y-res=1"}, ".bmp",
     "BMP3", {'j'}},
    {"flt", {}, ".rgb", "SGI", {'g', 'h', 'i'}},
    {"lw", {"-out-lw-convert-texture-bitmaps=on", "-out-lw-autoconvert-bitmap-format=.tga"}, ".tga", "TGA",
     {'e', 'f', 'v'}},
    {"rw", {}, ".bmp", "BMP3", {'j'}},
    {"soft", {}, ".pic", "", {}},
};

// The source of a letter, as ImageMagick is to read it (by its coder: a
// Targa named .jpg is one).
std::string source_of(const fs::path& folder, char letter) {
  for (const Source& s : kSources)
    if (s.file[0] == letter) return std::string(s.made_as) + ":" + (folder / s.file).string();
  return std::string(1, letter);
}

bool model_file(const fs::path& p) {
  static const std::set<std::string> kModels = {".obj", ".mtl", ".3ds", ".x", ".flt", ".attr", ".lwo",
                                                ".lws", ".rwx", ".hrc", ".PNG"};
  return kModels.count(p.extension().string()) != 0;
}

// Pixels that differ between two images, each as ImageMagick sees it
// upright ("0" when none).
std::string differing_pixels(const std::string& a, const fs::path& b, const fs::path& folder) {
  const Run_Result r = Run_Program(
      "/bin/sh", {"-c", "convert '" + b.string() + "' -auto-orient b.ppm && convert '" + a +
                            "' -auto-orient ppm:- | compare -metric AE - b.ppm null: 2>&1; rm -f b.ppm"},
      folder);
  return r.out + r.err;
}

TEST(ImageTypes, EveryConvertingWriterWritesWhatItsExtensionSaysWithTheSourcesPixels) {
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  fs::create_directories(dir / "m");
  // Four blocks of colour: few enough for any palette, and upside down
  // when a row order is lost.
  Run_Result made = Run_Program("/usr/bin/convert",
                                {"-size", "4x2", "xc:red", "-size", "4x2", "xc:lime", "+append", "(", "-size", "4x2",
                                 "xc:blue", "-size", "4x2", "xc:yellow", "+append", ")", "-append", "-depth", "8",
                                 "m/src.ppm"},
                                dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  std::string mtl, obj = "mtllib s.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n";
  for (const Source& s : kSources) {
    made = Run_Program("/usr/bin/convert", {"m/src.ppm", "-depth", "8", std::string(s.made_as) + ":m/" + s.file},
                       dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
    const char letter = s.file[0];
    mtl += std::string("newmtl ") + letter + "\nKd 1 1 1\nmap_Kd " + s.file + "\n";
    obj += std::string("g ") + letter + "\nusemtl " + letter + "\nf 1/1 2/2 3/3\n";
  }
  Write_File(dir / "m" / "s.mtl", mtl);
  Write_File(dir / "m" / "s.obj", obj);

  const auto runs = vx_test::Run_Together(std::size(kWriters), [&](std::size_t i) {
    const Writer& w = kWriters[i];
    std::vector<std::string> arguments = {"-o=" + std::string(w.keyword), "-od=out_" + std::string(w.keyword)};
    arguments.insert(arguments.end(), w.options.begin(), w.options.end());
    arguments.push_back("m/s.obj");
    return vx_test_support::Run_Vx(arguments, dir.path);
  });
  for (std::size_t i = 0; i < std::size(kWriters); ++i) {
    const Writer& w = kWriters[i];
    SCOPED_TRACE(w.keyword);
    const Run_Result& r = runs[i];
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string said = r.out + r.err;
    // The reader calls only the PNG an image it does not read, and the
    // writer says once that it leaves it as it is.
    const std::size_t unread = said.find("of no type the texture code reads");
    EXPECT_NE(said.find("'l.png' is an image of no type the texture code reads"), std::string::npos) << said;
    EXPECT_EQ(said.find("of no type the texture code reads", unread + 1), std::string::npos) << said;
    const std::size_t png = said.find("'l.png' is a PNG image");
    EXPECT_NE(png, std::string::npos) << said;
    EXPECT_EQ(said.find("'l.png' is a PNG image", png + 1), std::string::npos) << said;
    const fs::path out = dir / ("out_" + std::string(w.keyword));
    std::set<char> written;
    for (const auto& e : fs::directory_iterator(out)) {
      const fs::path image = e.path();
      if (model_file(image) || !fs::is_regular_file(image)) continue;
      SCOPED_TRACE(image.filename().string());
      EXPECT_EQ(image.extension(), w.extension);
      const char letter = static_cast<char>(std::tolower(image.filename().string()[0]));
      written.insert(letter);
      if (!*w.type) continue;
      const Run_Result id = Run_Program("/usr/bin/identify", {"-format", "%m %wx%h", image.string()}, dir.path);
      EXPECT_EQ(id.out, std::string(w.type) + " 8x4") << id.err;
      const std::string source = source_of(dir / "m", letter);
      EXPECT_EQ(differing_pixels(source, image, dir.path), "0") << "from " << source;
    }
    // Every source it reads is made, but those already of the type.
    for (const Source& s : kSources) {
      const char letter = s.file[0];
      const bool wanted = letter != 'l' && !w.kept.count(letter);
      EXPECT_EQ(written.count(letter) == 1, wanted) << s.file;
    }
  }

  // The Softimage model read back: its pictures are found, and converted
  // again they hold the sources' pixels.
  const Run_Result back = vx_test_support::Run_Vx(
      {"-o=wave", "-od=back", "-out-wave-convert-texture-bitmaps=on", "out_soft/s.hrc"}, dir.path);
  ASSERT_EQ(back.status, 0) << back.out << back.err;
  EXPECT_EQ((back.out + back.err).find("not found"), std::string::npos) << back.out << back.err;
  for (const Source& s : kSources) {
    if (s.file[0] == 'l') continue;
    const fs::path image = dir / "back" / (std::string(1, s.file[0]) + ".tif");
    ASSERT_TRUE(fs::is_regular_file(image)) << s.file << "\n" << Read_File(dir / "back" / "s.mtl");
    EXPECT_EQ(differing_pixels(source_of(dir / "m", s.file[0]), image, dir.path), "0") << s.file;
  }
}

}  // namespace
