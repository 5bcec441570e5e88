// Texture references of every output format that writes them, as the
// programs reading those formats see them: assimp (Wavefront, DirectX),
// lib3ds's 3dsdump (3D Studio), osgconv (OpenFlight, VRML); the map bytes
// themselves where no Debian reader takes the map (LightWave's TIMG,
// RenderWare's Texture line) and vx's own reader for Softimage. The scene
// is a small OBJ (a red material mapped with tex.jpg, a green one without
// a map) translated from another folder into a relative output folder two
// levels down, with its image converted, kept as it is, or missing. The
// reference must name an image that exists, from the written file's folder
// or whole, and a name holding a control character is written on one line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/translator/importers/3ds/tds_test_files.h"

namespace {

namespace fs = std::filesystem;
using vx_test_support::Read_File;
using vx_test_support::Run_Program;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

constexpr char kObj[] =
    "mtllib q.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 3 0 0\nv 3 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "g red_part\nusemtl red\nf 1/1 2/2 3/3 4/4\ng green_part\nusemtl green\nf 5/1 6/2 7/3\n";
constexpr char kMtl[] =
    "newmtl red\nKd 1 0 0\nKa 0 0 0\nKs 0 0 0\nmap_Kd tex.jpg\nnewmtl green\nKd 0 1 0\nKs 0.3 0.3 0.3\n";

enum class Image_Case { Converted, Kept, Missing };

struct Format_Run {
  Image_Case image;
  std::vector<std::string> options;
};

struct Format_Case {
  const char* name;
  const char* keyword;
  std::vector<Format_Run> runs;  // the image cases this format has, with their options
  const char* written;           // the file holding the reference
  const char* converted_type;    // identify's name of the converted image ("" not checked)
};

void PrintTo(const Format_Case& f, std::ostream* out) { *out << f.name; }

std::string line_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return {};
  const std::size_t start = at + label.size();
  return text.substr(start, text.find_first_of("\r\n", start) - start);
}

class TextureReferences : public ::testing::TestWithParam<Format_Case> {
 protected:
  void SetUp() override {
    for (const char* folder : {"models", "elsewhere"}) fs::create_directories(dir / folder);
    Write_File(dir / "models" / "q.obj", kObj);
    Write_File(dir / "models" / "q.mtl", kMtl);
    std::string gone = kMtl;
    gone.replace(gone.find("tex.jpg"), 7, "gone.jpg");
    Write_File(dir / "models" / "g.obj", std::string(kObj).replace(7, 5, "g.mtl"));
    Write_File(dir / "models" / "g.mtl", gone);
    const Run_Result made =
        Run_Program("/usr/bin/convert", {"-size", "8x4", "xc:firebrick", "models/tex.jpg"}, dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
  }

  Run_Result vx(const Format_Case& f, const std::vector<std::string>& options, const char* input) {
    std::vector<std::string> arguments = {"-o=" + std::string(f.keyword), "-od=../out/deep"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(std::string("../models/") + input);
    return vx_test_support::Run_Vx(arguments, dir / "elsewhere");
  }

  fs::path out() const { return dir / "out" / "deep"; }

  // The map reference as the format's reader gives it (empty when it gives
  // none).
  std::string reference(const Format_Case& f) {
    const std::string name = f.name;
    const fs::path written = out() / f.written;
    if (name == "wave" || name == "xof") {
      const Run_Result back = Run_Program("/usr/bin/assimp", {"export", written.string(), "back.obj"}, out());
      EXPECT_EQ(back.status, 0) << back.err << back.out;
      return line_after(Read_File(out() / "back.mtl"), "map_Kd ");
    }
    if (name == "3ds") {
      const Run_Result dump = Run_Program("/usr/bin/3dsdump", {"-m", written.string()}, out());
      EXPECT_EQ(dump.status, 0) << dump.err;
      std::string map = line_after(dump.out.substr(dump.out.find("texture1_map:")), "name:");
      map.erase(0, map.find_first_not_of(" \t"));
      return map;
    }
    if (name == "flt") {
      const Run_Result back = Run_Program("/usr/bin/osgconv", {written.string(), "back.osgt"}, out());
      EXPECT_EQ(back.status, 0) << back.err << back.out;
      std::string file = line_after(Read_File(out() / "back.osgt"), "FileName \"");
      return file.substr(0, file.find('"'));
    }
    if (name == "vrml") {
      const Run_Result back = Run_Program("/usr/bin/osgconv", {written.string(), "back.obj"}, out());
      EXPECT_EQ(back.status, 0) << back.err << back.out;
      return line_after(Read_File(out() / "back.mtl"), "map_Kd ");
    }
    if (name == "lw") {
      // TIMG: the map's name, a zero-ended string after a 16-bit length.
      const std::string object = Read_File(written);
      const std::size_t at = object.find("TIMG");
      return at == std::string::npos ? std::string() : std::string(object.c_str() + at + 6);
    }
    if (name == "rw") {
      const std::string text = Read_File(written);
      std::string map = line_after(text, "Texture ");
      while (map == "NULL") map = line_after(text.substr(text.find("Texture NULL") + 12), "Texture ");
      return map;
    }
    // Softimage: vx reads the model back; its MTL file names the map from
    // its own folder.
    const Run_Result back = vx_test_support::Run_Vx({"-o=wave", "-od=back", written.string()}, out());
    EXPECT_EQ(back.status, 0) << back.err << back.out;
    const std::string map = line_after(Read_File(out() / "back" / "q.mtl"), "map_Kd ");
    return map.empty() || map[0] == '/' ? map : (fs::path("back") / map).string();
  }

  // The file a reference names from the written file's folder.
  fs::path named(const std::string& reference) const {
    return reference.empty() || reference[0] == '/' ? fs::path(reference) : out() / reference;
  }

  vx_test_support::Scratch_Dir dir;
};

TEST_P(TextureReferences, NameAnImageThatExists) {
  const Format_Case& f = GetParam();
  for (const Format_Run& run : f.runs) {
    const Image_Case c = run.image;
    SCOPED_TRACE(c == Image_Case::Converted ? "converted" : c == Image_Case::Kept ? "kept" : "missing");
    fs::remove_all(dir / "out");
    const Run_Result r = vx(f, run.options, c == Image_Case::Missing ? "g.obj" : "q.obj");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string said = r.out + r.err;
    if (c == Image_Case::Missing) {
      // One warning names the texture, the file written and what it names.
      const std::size_t at = said.find("the texture image 'gone.jpg' is not found");
      ASSERT_NE(at, std::string::npos) << said;
      EXPECT_EQ(said.find("the texture image 'gone.jpg' is not found", at + 1), std::string::npos) << said;
      EXPECT_NE(said.find("refers to it as", at), std::string::npos) << said;
      for (const auto& e : fs::directory_iterator(out()))
        EXPECT_EQ(e.path().filename().string().rfind("gone", 0), std::string::npos) << e.path();
      continue;
    }
    EXPECT_EQ(said.find("not found"), std::string::npos) << said;
    const std::string ref = reference(f);
    ASSERT_FALSE(ref.empty()) << "no map reference read";
    const fs::path image = named(ref);
    ASSERT_TRUE(fs::is_regular_file(image)) << ref;
    std::error_code ec;
    if (c == Image_Case::Kept) {
      EXPECT_TRUE(fs::equivalent(image, dir / "models" / "tex.jpg", ec)) << ref;
    } else {
      EXPECT_TRUE(fs::equivalent(image.parent_path(), out(), ec)) << ref << ": converted beside the file";
      if (*f.converted_type) {
        const Run_Result id = Run_Program("/usr/bin/identify", {"-format", "%m %wx%h", image.string()}, dir.path);
        EXPECT_EQ(id.out, std::string(f.converted_type) + " 8x4") << id.err;
      }
    }
  }
}

// A texture name read from a file may hold a control character: a line
// break in a 3D Studio map name, an escape or a ^A in an OBJ material
// library's map, first or later in the name. Each map is kept, and every
// text writer names the image with each of them written as '_', so that
// the name stays on its line, and an image converted for it is made under
// that name. What vx says of such names, and of an input whose own name
// begins with an escape, reaches the terminal and the error log with no
// control character but line feeds and tabs.
TEST(TextureNames, AControlCharacterInATextureNameIsWrittenAsAnUnderscore) {
  using namespace tds_test_files;
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  Write_File(dir / "a.3ds",
             scene(material("m3", map(0xA200, 100, "AB\nDE.TIF")) +
                   named_object("quad", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                                             uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
                                             faces({{0, 1, 2}, {0, 2, 3}}, face_material("m3", {0, 1}))))));
  const std::string b_obj = "\x1b[7mb.obj";
  Write_File(dir / b_obj,
             "mtllib b.mtl\nv 2 0 0\nv 3 0 0\nv 3 1 0\nv 4 0 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
             "usemtl esc\nf 1/1 2/2 3/3\nusemtl found\nf 2/1 4/2 3/3\n"
             "usemtl lead\nf 1/1 3/2 4/3\nusemtl colour\nf 1/1 4/2 3/3\n");
  Write_File(dir / "b.mtl",
             "newmtl esc\nKd 1 0 0\nmap_Kd e\x1bsc.tga\nnewmtl found\nKd 0 1 0\nmap_Kd t\x01x.jpg\n"
             "newmtl lead\nKd 0 0 1\nmap_Kd \x01lead.tga\nnewmtl colour\nKd 1 1 0\nmap_Kd \x1b[31mred.tga\n");
  const Run_Result made = Run_Program("/usr/bin/convert", {"-size", "8x4", "xc:firebrick", "t.jpg"}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  fs::rename(dir / "t.jpg", dir / "t\x01x.jpg");
  const struct {
    const char* keyword;
    std::vector<std::string> options;
    const char* written;    // the file naming the images
    const char* converted;  // the image made for t^Ax.jpg ("" none)
  } cases[] = {
      {"wave", {"-out-wave-convert-texture-bitmaps=on"}, "out.mtl", "t_x.tif"},
      {"xof", {"-out-xof-binary-output=off", "-out-xof-convert-texture-bitmaps=on"}, "out.x", "t_x.bmp"},
      {"rw", {}, "out.rwx", "t_x.bmp"},
      {"vrml", {"-out-vrml-output-texture-data=on"}, "out.wrl", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    fs::remove_all(dir / "out");
    std::vector<std::string> arguments{"-o=" + std::string(c.keyword), "-od=out", "-of=out"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"a.3ds", b_obj});
    const Run_Result r = vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string text = Read_File(dir / "out" / c.written);
    for (const char* name : {"AB_DE", "e_sc", "t_x", "_lead", "_[31mred"})
      EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
    for (const std::string& said : {r.out, r.err, Read_File(dir / "errors.log")}) {
      const std::size_t raw = said.find_first_of(std::string("\x01\x02\x03\x1b\x7f\r\v\f\b\0", 10));
      EXPECT_EQ(raw, std::string::npos) << said.substr(raw == std::string::npos ? 0 : raw, 80);
    }
    EXPECT_NE((r.out + r.err).find("^[[31mred"), std::string::npos) << r.out << r.err;
    for (const char* raw : {"AB\nDE", "\x1b", "\x01"}) EXPECT_EQ(text.find(raw), std::string::npos) << text;
    if (*c.converted) EXPECT_TRUE(fs::is_regular_file(dir / "out" / c.converted));
    for (const auto& e : fs::directory_iterator(dir / "out")) {
      const std::string file = e.path().filename().string();
      EXPECT_EQ(file.find_first_of("\n\x01\x1b"), std::string::npos) << file;
    }
  }
}

using enum Image_Case;
const Format_Case kFormats[] = {
    {"wave",
     "wave",
     {{Converted, {"-out-wave-convert-texture-bitmaps=on"}}, {Kept, {}}, {Missing, {"-out-wave-convert-texture-bitmaps=on"}}},
     "q.obj",
     "TIFF"},
    {"3ds", "3ds", {{Converted, {}}, {Missing, {}}}, "q.3ds", "TIFF"},
    {"xof",
     "xof",
     {{Converted, {"-out-xof-convert-texture-bitmaps=on", "-out-xof-texture-x-res=1", "-out-xof-texture-y-res=1"}},
      {Kept, {}},
      {Missing, {}}},
     "q.x",
     "BMP3"},
    {"flt", "flt", {{Converted, {}}, {Kept, {"-out-flt-convert-texture-images=off"}}, {Missing, {}}}, "q.flt", "SGI"},
    {"lw",
     "lw",
     {{Converted, {"-out-lw-convert-texture-bitmaps=on", "-out-lw-autoconvert-bitmap-format=.tga"}},
      {Kept, {}},
      {Missing, {"-out-lw-convert-texture-bitmaps=on", "-out-lw-autoconvert-bitmap-format=.tga"}}},
     "red_part.lwo",
     "TGA"},
    {"rw", "rw", {{Converted, {}}, {Missing, {}}}, "q.rwx", "BMP3"},
    {"vrml",
     "vrml",
     {{Kept, {"-out-vrml-output-texture-data=on"}}, {Missing, {"-out-vrml-output-texture-data=on"}}},
     "q.wrl",
     ""},
    {"soft", "soft", {{Converted, {}}, {Kept, {"-out-soft-convert-texture-images=off"}}, {Missing, {}}}, "q.hrc", ""},
};

INSTANTIATE_TEST_SUITE_P(EveryFormat, TextureReferences, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format_Case>& info) { return info.param.name; });

}  // namespace
