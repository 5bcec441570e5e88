// An image is converted by what it holds: every converting writer, given
// sources of every type vx reads under their long and short extensions,
// and under a wrong one (a JPEG named .tga, a Targa named .jpg), writes
// each image it makes as the type its extension says, with the source's
// pixels (ImageMagick judges both); an image already of the type the
// format wants is named or copied as it is; a PNG, which vx does not
// decode, is named as it stands with one warning. Softimage pictures,
// which ImageMagick does not read, are read back by vx from the model.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/run_together.h"
#include "tests/translator/importers/3ds/tds_test_files.h"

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
  const char* name;  // of the run
  const char* keyword;
  std::vector<std::string> options;
  const char* extension;  // of the images it makes, as written
  const char* type;       // identify's name of that type, or netpbm's reader ("" for a Softimage picture)
  std::set<char> kept;    // sources already of that type, named where they are
};

// ImageMagick reads no IFF ILBM picture; netpbm does.
constexpr char kIlbm[] = "ilbmtoppm";

const Writer kWriters[] = {
    {"wave", "wave", {"-out-wave-convert-texture-bitmaps=on"}, ".tif", "TIFF", {'c', 'd'}},
    {"3ds", "3ds", {}, ".TIF", "TIFF", {}},
    {"xof", "xof", {"-out-xof-convert-texture-bitmaps=on", "-out-xof-texture-x-res=1", "-out-xof-texture-y-res=1"}, ".bmp",
     "BMP3", {'j'}},
    {"flt", "flt", {}, ".rgb", "SGI", {'g', 'h', 'i'}},
    {"lw", "lw", {"-out-lw-convert-texture-bitmaps=on", "-out-lw-autoconvert-bitmap-format=.tga"}, ".tga", "TGA",
     {'e', 'f', 'v'}},
    {"lw-default", "lw", {"-out-lw-convert-texture-bitmaps=on"}, ".iff", kIlbm, {}},
    {"rw", "rw", {}, ".bmp", "BMP3", {'j'}},
    {"soft", "soft", {}, ".pic", "", {}},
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

  // Each writer's run, and ImageMagick's (or netpbm's) word on every image
  // it wrote, in a job of its own.
  struct Judged {
    fs::path image;
    std::string type;  // as identify names it, with its size; "" when not asked
    std::string differing;
  };
  struct Outcome {
    Run_Result run;
    std::vector<Judged> images;
    Run_Result back;  // Softimage: the model read back
    std::vector<Judged> back_images;
  };
  const auto outcomes = vx_test::Run_Together(std::size(kWriters), [&](std::size_t i) {
    const Writer& w = kWriters[i];
    const std::string name = w.name;
    Outcome o;
    std::vector<std::string> arguments = {"-o=" + std::string(w.keyword), "-od=out_" + name};
    arguments.insert(arguments.end(), w.options.begin(), w.options.end());
    arguments.push_back("m/s.obj");
    o.run = vx_test_support::Run_Vx(arguments, dir.path);
    const fs::path judging = dir / ("judging_" + name);
    fs::create_directories(judging);
    auto judge = [&](const fs::path& image, const char* type) {
      Judged j{image, {}, {}};
      fs::path pixels = image;
      if (type == std::string(kIlbm)) {
        pixels = judging / "ilbm.ppm";
        const Run_Result read = Run_Program("/bin/sh", {"-c", "ilbmtoppm < '" + image.string() + "' > ilbm.ppm"}, judging);
        j.type = read.status == 0 ? std::string(kIlbm) : read.err;
      } else if (*type) {
        j.type = Run_Program("/usr/bin/identify", {"-format", "%m %wx%h", image.string()}, judging).out;
      }
      const char letter = static_cast<char>(std::tolower(image.filename().string()[0]));
      j.differing = differing_pixels(source_of(dir / "m", letter), pixels, judging);
      return j;
    };
    if (o.run.status != 0) return o;
    for (const auto& e : fs::directory_iterator(dir / ("out_" + name)))
      if (!model_file(e.path()) && fs::is_regular_file(e.path()))
        o.images.push_back(*w.type ? judge(e.path(), w.type) : Judged{e.path(), {}, {}});
    if (name == "soft") {
      // Its pictures, which ImageMagick does not read, found again by vx
      // reading the model and converted for an MTL file.
      o.back = vx_test_support::Run_Vx(
          {"-o=wave", "-od=back", "-out-wave-convert-texture-bitmaps=on", "out_soft/s.hrc"}, dir.path);
      for (const Source& s : kSources)
        if (s.file[0] != 'l') o.back_images.push_back(judge(dir / "back" / (std::string(1, s.file[0]) + ".tif"), "TIFF"));
    }
    return o;
  });
  for (std::size_t i = 0; i < std::size(kWriters); ++i) {
    const Writer& w = kWriters[i];
    SCOPED_TRACE(w.name);
    const Outcome& o = outcomes[i];
    ASSERT_EQ(o.run.status, 0) << o.run.out << o.run.err;
    const std::string said = o.run.out + o.run.err;
    // The reader calls only the PNG an image it does not read, and the
    // writer says once that it leaves it as it is.
    const std::size_t unread = said.find("of no type the texture code reads");
    EXPECT_NE(said.find("'l.png' is an image of no type the texture code reads"), std::string::npos) << said;
    EXPECT_EQ(said.find("of no type the texture code reads", unread + 1), std::string::npos) << said;
    const std::size_t png = said.find("'l.png' is a PNG image");
    EXPECT_NE(png, std::string::npos) << said;
    EXPECT_EQ(said.find("'l.png' is a PNG image", png + 1), std::string::npos) << said;
    std::set<char> written;
    for (const Judged& j : o.images) {
      SCOPED_TRACE(j.image.filename().string());
      EXPECT_EQ(j.image.extension(), w.extension);
      written.insert(static_cast<char>(std::tolower(j.image.filename().string()[0])));
      if (!*w.type) continue;
      EXPECT_EQ(j.type, w.type == std::string(kIlbm) ? std::string(kIlbm) : std::string(w.type) + " 8x4");
      EXPECT_EQ(j.differing, "0");
    }
    // Every source it reads is made, but those already of the type.
    for (const Source& s : kSources) {
      const char letter = s.file[0];
      const bool wanted = letter != 'l' && !w.kept.count(letter);
      EXPECT_EQ(written.count(letter) == 1, wanted) << s.file;
    }
    if (std::string(w.name) != "soft") continue;
    ASSERT_EQ(o.back.status, 0) << o.back.out << o.back.err;
    EXPECT_EQ((o.back.out + o.back.err).find("not found"), std::string::npos) << o.back.out << o.back.err;
    for (const Judged& j : o.back_images) {
      SCOPED_TRACE(j.image.filename().string());
      EXPECT_EQ(j.type, "TIFF 8x4");
      EXPECT_EQ(j.differing, "0");
    }
  }
}

}  // namespace

namespace {

// The text of a URL reference with each %XX as its byte.
std::string percent_decoded(const std::string& url) {
  std::string out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += url[i];
    }
  }
  return out;
}

std::string quoted_after(const std::string& text, const std::string& label, std::size_t from = 0) {
  const std::size_t at = text.find(label, from);
  if (at == std::string::npos) return {};
  const std::size_t start = at + label.size();
  return text.substr(start, text.find('"', start) - start);
}

// Every "map_Kd" name of an MTL file.
std::vector<std::string> map_names(const std::string& mtl) {
  std::vector<std::string> names;
  for (std::size_t at = mtl.find("map_Kd "); at != std::string::npos; at = mtl.find("map_Kd ", at + 1))
    names.push_back(mtl.substr(at + 7, mtl.find_first_of("\r\n", at) - at - 7));
  return names;
}

// Names with a comment sign, blanks, a percent sign and a letter past
// ASCII, as a 3D Studio file gives them: the MTL file names each image by a
// name that holds no '#' or blank (the image made or copied under it), and
// vx and assimp reading it back find every image; a VRML url escapes them
// as a URL does, and what it names is the image.
TEST(MadeImageNames, CommentSignsBlanksAndPercentSignsReachTheirImages) {
  using namespace tds_test_files;
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  const std::string names[] = {"A#1 b%\xc3\xa9.tga", "my pic #2.jpg"};
  for (const std::string& name : names) {
    const Run_Result made =
        Run_Program("/usr/bin/convert", {"-size", "8x4", "xc:firebrick", "x" + fs::path(name).extension().string()},
                    dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
    fs::rename(dir / ("x" + fs::path(name).extension().string()), dir / name);
  }
  auto quad = [](const std::string& object, const std::string& material_name, float x) {
    return named_object(object, mesh(vertices({{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}}) +
                                     uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
                                     faces({{0, 1, 2}, {0, 2, 3}}, face_material(material_name, {0, 1}))));
  };
  Write_File(dir / "a.3ds", scene(material("m1", map(0xA200, 100, names[0])) + material("m2", map(0xA200, 100, names[1])) +
                                  quad("q1", "m1", 0) + quad("q2", "m2", 2)));
  const struct {
    const char* folder;
    std::vector<std::string> options;
  } mtl_runs[] = {{"made", {"-out-wave-convert-texture-bitmaps=on"}}, {"kept", {}}};
  // VRML names the images where they are, as URLs (version 2's url, and
  // version 1's filename).
  const char* const vrml_versions[] = {"1", "2"};
  // Each MTL file vx makes or keeps, read back by vx and by assimp, and
  // each VRML version, read by tovrmlx3d: chains of their own, started
  // together.
  struct Chain {
    Run_Result written;  // vx writing a.3ds out
    Run_Result back;     // vx reading the MTL file back
    Run_Result other;    // assimp, or tovrmlx3d, reading what vx wrote
  };
  const auto chains = vx_test::Run_Together(std::size(mtl_runs) + std::size(vrml_versions), [&](std::size_t i) {
    Chain c;
    if (i < std::size(mtl_runs)) {
      const auto& run = mtl_runs[i];
      std::vector<std::string> arguments = {"-o=wave", "-od=" + std::string(run.folder)};
      arguments.insert(arguments.end(), run.options.begin(), run.options.end());
      arguments.push_back("a.3ds");
      c.written = vx_test_support::Run_Vx(arguments, dir.path);
      if (c.written.status != 0) return c;
      const fs::path out = dir / run.folder;
      c.back = vx_test_support::Run_Vx({"-o=wave", "-od=back", "-out-wave-convert-texture-bitmaps=on",
                                        "-out-wave-autoconvert-bitmap-format=.bmp", "a.obj"},
                                       out);
      c.other = Run_Program("/usr/bin/assimp", {"export", "a.obj", "assimp.obj"}, out);
    } else {
      const std::string version = vrml_versions[i - std::size(mtl_runs)];
      c.written = vx_test_support::Run_Vx({"-o=vrml", "-od=vrml" + version, "-out-vrml-output-texture-data=on",
                                           "-out-vrml-file-version=" + version, "a.3ds"},
                                          dir.path);
      if (c.written.status == 0) c.other = Run_Program("/usr/bin/tovrmlx3d", {"vrml" + version + "/a.wrl"}, dir.path);
    }
    return c;
  });
  for (std::size_t i = 0; i < std::size(mtl_runs); ++i) {
    const auto& run = mtl_runs[i];
    SCOPED_TRACE(run.folder);
    const Run_Result& r = chains[i].written;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path out = dir / run.folder;
    const std::vector<std::string> maps = map_names(Read_File(out / "a.mtl"));
    ASSERT_EQ(maps.size(), 2u) << Read_File(out / "a.mtl");
    for (const std::string& map : maps) {
      EXPECT_EQ(map.find_first_of("# \t"), std::string::npos) << map;
      EXPECT_TRUE(fs::is_regular_file(out / map)) << map;
    }
    // vx reads the MTL file back and finds both images: it converts them.
    const Run_Result& back = chains[i].back;
    ASSERT_EQ(back.status, 0) << back.out << back.err;
    EXPECT_EQ((back.out + back.err).find("not found"), std::string::npos) << back.out << back.err;
    std::size_t converted = 0;
    for (const auto& e : fs::directory_iterator(out / "back")) converted += e.path().extension() == ".bmp";
    EXPECT_EQ(converted, 2u);
    // assimp reads the names as written.
    const Run_Result& assimp = chains[i].other;
    ASSERT_EQ(assimp.status, 0) << assimp.err << assimp.out;
    const std::vector<std::string> read = map_names(Read_File(out / "assimp.mtl"));
    ASSERT_EQ(read.size(), 2u);
    for (const std::string& map : read) EXPECT_TRUE(fs::is_regular_file(out / map)) << map;
  }
  for (std::size_t v = 0; v < std::size(vrml_versions); ++v) {
    const std::string version = vrml_versions[v];
    SCOPED_TRACE(version);
    const Chain& c = chains[std::size(mtl_runs) + v];
    const char* label = version == "1" ? "filename \"" : "url \"";
    const Run_Result& r = c.written;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path folder = dir / ("vrml" + version);
    const std::string wrl = Read_File(folder / "a.wrl");
    std::size_t urls = 0;
    for (std::size_t at = wrl.find(label); at != std::string::npos; at = wrl.find(label, at + 1), ++urls) {
      const std::string url = quoted_after(wrl, label, at);
      EXPECT_EQ(url.find_first_of("# \""), std::string::npos) << url;
      for (std::size_t p = url.find('%'); p != std::string::npos; p = url.find('%', p + 1))
        EXPECT_TRUE(p + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[p + 1])) &&
                    std::isxdigit(static_cast<unsigned char>(url[p + 2])))
            << url;
      const std::string file = percent_decoded(url);
      EXPECT_TRUE(fs::is_regular_file(file[0] == '/' ? fs::path(file) : folder / file)) << url;
    }
    EXPECT_EQ(urls, 2u) << wrl;
    const Run_Result& parsed = c.other;
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.err.find("arning"), std::string::npos) << parsed.err;
  }
}

}  // namespace
