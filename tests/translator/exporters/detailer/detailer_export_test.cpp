// The Detailer exporter through Lx_Export, read back by an independent
// struct reader (read_detailer.py): the fixed tables and their offsets, the
// scene size, lights, the object limit, map names and the 8.3 rule, the
// axes (z = 0 written -0.0), the MacBinary envelope as macutils reads it,
// and failures that leave no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/frontend/noise_targa.h"
#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/detailer/detailer_export.h"
#include "translator/frontend/export_converters.h"

namespace {

using exporter_test::add_instance;
using exporter_test::define_object;
using exporter_test::image_surface;

// The reader's "key value..." lines; key "error" when it refused the file.
std::multimap<std::string, std::string> read_back(const std::string& path) {
  return exporter_test::key_value_lines(VX_READER, path);
}

std::string one(const std::multimap<std::string, std::string>& lines, const std::string& key) {
  const auto found = lines.find(key);
  return found == lines.end() ? "<none>" : found->second;
}

exporter_test::Mesh box(float width) {
  const float w = width;
  return {{{0, 0, 0}, {w, 0, 0}, {w, w, 0}, {0, w, 0}, {0, 0, w}, {w, 0, w}, {w, w, w}, {0, w, w}},
          {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}},
          {},
          {},
          {}};
}

class DetailerExport : public exporter_test::Exporter_Test {
 protected:
  void SetUp() override {
    Exporter_Test::SetUp();
    Register_Export_Converters();  // as the program does at start-up
  }
  // Through the toolkit's export command, as a program reaches it.
  int export_detailer(const std::string& name, std::vector<std::pair<const char*, void*>> options = {}) {
    std::vector<const char*> names{"filename"};
    path_ = file(name);
    std::vector<void*> values{const_cast<char*>(path_.c_str())};
    for (auto& [n, v] : options) {
      names.push_back(n);
      values.push_back(v);
    }
    names.push_back(nullptr);
    values.push_back(nullptr);
    int status = -1;
    Lx_Export(&status, Lt_DETAILER, Lt_PARAMS, names.data(), values.data(), Lt_CMDEND);
    return status;
  }
  static void* on() { return reinterpret_cast<void*>(std::intptr_t{1}); }
  // A triangle named `colour` whose surface maps a 4 x 4 image of that
  // colour, made at `image`.
  void image_object(const std::string& image, const std::string& colour) {
    std::filesystem::create_directories((dir / image).parent_path());
    const auto made = exporter_test::run_tool("/usr/bin/convert", {"-size", "4x4", "xc:" + colour, image}, dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
    image_surface(colour.c_str(), colour.c_str(), file(image).c_str(), LX_MOD_COLOUR);
    exporter_test::Mesh m = exporter_test::triangle();
    m.surfaces = {colour.c_str()};
    define_object(colour.c_str(), m);
    add_instance(colour.c_str(), colour.c_str());
  }
  std::string path_;
};

TEST_F(DetailerExport, TablesSizesAndAxesReadBack) {
  define_object("box", box(0.5f));
  add_instance("box", "box");
  ASSERT_EQ(export_detailer("small.det"), 0) << vx_reports::key_list(vx_reports::Join::blank_after_each);
  auto lines = read_back(file("small.det"));
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  EXPECT_EQ(one(lines, "S"), "2.0");
  EXPECT_EQ(one(lines, "N"), "1");
  EXPECT_EQ(one(lines, "P"), "12 V 8 Nn 6 T 1");  // welded over the whole mesh
  EXPECT_EQ(one(lines, "triangles_per_object"), "1:12");
  // (x, -z, y): the box's z of 0..0.5 becomes -0.5..0, its zeros written -0.0.
  EXPECT_EQ(one(lines, "min"), "0 -0.5 0");
  EXPECT_EQ(one(lines, "max"), "0.5 -0 0.5");
  EXPECT_EQ(one(lines, "zero_z_bits"), "4");
  EXPECT_EQ(one(lines, "material0"), "0.4000000059604645 0.6000000238418579 1638");

  define_object("big", box(1000.0f));
  add_instance("big", "big");
  exporter_test::hide("box");
  ASSERT_EQ(export_detailer("big.det"), 0);
  lines = read_back(file("big.det"));
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  EXPECT_EQ(one(lines, "S"), "2000.0");
  EXPECT_EQ(one(lines, "view68"), "1.0");
  EXPECT_EQ(one(lines, "N"), "1");  // the hidden box takes no slot
}

TEST_F(DetailerExport, LightsTable) {
  define_object("box", box(1));
  add_instance("box", "box");
  struct Case {
    int point_lights;
    const char* count;
  };
  for (const Case& c : {Case{0, "1"}, Case{12, "10"}}) {
    for (int i = 0; i < c.point_lights; ++i) {
      const std::string name = "l" + std::to_string(i);
      ASSERT_EQ(Lx_Light(name.c_str(), Lt_MODEL, Lt_POINT, Lt_CMDEND), 0);
    }
    ASSERT_EQ(export_detailer("lights.det"), 0);
    const auto lines = read_back(file("lights.det"));
    ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
    EXPECT_EQ(one(lines, "L"), c.count);
    if (c.point_lights == 0)  // only the scene's ambient light: the default light
      EXPECT_EQ(one(lines, "light0"), "1.0 0.5773500204086304 -0.5773500204086304 0.5773500204086304");
  }
}

TEST_F(DetailerExport, AtMost239Objects) {
  define_object("tri", exporter_test::triangle());
  for (int i = 0; i < 250; ++i) add_instance(("t" + std::to_string(i)).c_str(), "tri");
  ASSERT_EQ(export_detailer("many.det"), 0);
  const auto lines = read_back(file("many.det"));
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  EXPECT_EQ(one(lines, "N"), "239");
  EXPECT_EQ(lines.count("object"), 239u);
  EXPECT_EQ(vx_reports::count("INFO_EXPORT_DETAILER_MAX_OBJ"), 1);
}

TEST_F(DetailerExport, MapNamesAndShortNames) {
  image_surface("oak", "oak", "/maps/OakPlank-01.TGA", LX_MOD_COLOUR | LX_MOD_BUMP);
  image_surface("pine", "pine", "/other/OakPlank-02.tga", LX_MOD_COLOUR);
  image_surface("wood", "wood", "My Wood.pict", LX_MOD_COLOUR);
  const char* surfaces[] = {"oak", "pine", "wood", "oak"};
  for (int i = 0; i < 4; ++i) {
    exporter_test::Mesh m = exporter_test::triangle();
    m.surfaces = {surfaces[i]};
    const std::string name = "o" + std::to_string(i);
    define_object(name.c_str(), m);
    add_instance(name.c_str(), name.c_str());
  }
  ASSERT_EQ(export_detailer("maps.det", {{"truncate_to_83", on()}}), 0);
  const auto lines = read_back(file("maps.det"));
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  std::vector<std::string> names;
  for (auto [it, end] = lines.equal_range("name"); it != end; ++it) names.push_back(it->second);
  // The colour and bump maps of one image are two entries under one name;
  // the second OakPlank gets a distinct name within 8 characters; a .pict
  // is renamed .tif; the fourth object shares the first's entries.
  EXPECT_EQ(names, (std::vector<std::string>{"oakplank.tga", "oakplank.tga", "oakplana.tga", "my_wood.tif"}));
  EXPECT_EQ(one(lines, "maps"), "4");
  std::vector<std::string> objects;
  for (auto [it, end] = lines.equal_range("object"); it != end; ++it) objects.push_back(it->second);
  ASSERT_EQ(objects.size(), 4u);
  // Colour, bump, specular, reflection, luminous.
  EXPECT_EQ(objects[0], "1 0 1 65535 65535 65535");
  EXPECT_EQ(objects[1], "2 2 65535 65535 65535 65535");
  EXPECT_EQ(objects[3], "4 0 1 65535 65535 65535");

  // Without bitmap references the tables are zeros; the objects keep their numbers.
  ASSERT_EQ(export_detailer("none.det", {{"enable_bitmap_references", nullptr}}), 0);
  const auto none = read_back(file("none.det"));
  EXPECT_EQ(one(none, "maps"), "0");
  EXPECT_EQ(none.count("name"), 0u);
  EXPECT_EQ(none.find("object")->second, "1 0 1 65535 65535 65535");
}

TEST_F(DetailerExport, MacBinaryEnvelopeAsMacutilsReadsIt) {
  image_surface("oak", "oak", "C:\\maps\\wood.tga", LX_MOD_COLOUR);
  exporter_test::Mesh m = box(1);
  m.surfaces.assign(6, "oak");
  define_object("box", m);
  add_instance("box", "box");
  ASSERT_EQ(export_detailer("plain.det"), 0);
  ASSERT_EQ(export_detailer("mac.det", {{"add_macbin_header", on()}}), 0);
  const auto lines = read_back(file("mac.det"));
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  EXPECT_EQ(one(lines, "macbinary"), "MODL FSVO");
  EXPECT_EQ(one(lines, "length_mod_128"), "0");
  EXPECT_EQ(one(lines, "name"), ":maps:wood.tga");
  const std::string plain = read("plain.det");
  EXPECT_EQ(one(lines, "data_fork"), std::to_string(plain.size()));

  const std::string crc = vx_test_support::Run_Program(
      "/usr/bin/python3",
      {"-c", "import binascii,sys; h=open(sys.argv[1],'rb').read(128); "
             "print(binascii.crc_hqx(h[:124],0)==int.from_bytes(h[124:126],'big'))",
       file("mac.det")},
      ".").out;
  EXPECT_EQ(crc, "True\n");
  const auto verbose = exporter_test::run_tool("/usr/bin/macunpack", {"-v", "-3", file("mac.det")}, dir.path);
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  const std::string said = verbose.out + verbose.err;
  EXPECT_NE(said.find("MODL"), std::string::npos) << said;
  EXPECT_NE(said.find("FSVO"), std::string::npos) << said;
  EXPECT_NE(said.find(std::to_string(plain.size())), std::string::npos) << said;
  bool found = false;
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    if (e.path().extension() == ".data") {
      found = true;
      // The unwrapped model, its map name in the Macintosh form.
      std::string data = vx_test_support::Read_File(e.path());
      EXPECT_EQ(data.size(), plain.size());
      EXPECT_EQ(data.substr(0, 28200), plain.substr(0, 28200));
    }
  EXPECT_TRUE(found);
}

TEST_F(DetailerExport, FailedWritesLeaveNoFile) {
  define_object("box", box(1));
  add_instance("box", "box");
  EXPECT_EQ(export_detailer("missing/dir/x.det"), 1);
  EXPECT_FALSE(std::filesystem::exists(file("missing/dir/x.det")));
  path_ = "/dev/full";
  const char* names[] = {"filename", nullptr};
  void* values[] = {const_cast<char*>(path_.c_str()), nullptr};
  int status = -1;
  Lx_Export(&status, Lt_DETAILER, Lt_PARAMS, names, values, Lt_CMDEND);
  EXPECT_EQ(status, 1);
  // An empty scene still writes a whole file, one unit wide.
  exporter_test::hide("box");
  ASSERT_EQ(export_detailer("empty.det"), 0);
  const auto lines = read_back(file("empty.det"));
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  EXPECT_EQ(one(lines, "S"), "2.0");
  EXPECT_EQ(one(lines, "N"), "0");
}

// Images are converted into the output file's folder only, whatever
// folder the texture names.
TEST_F(DetailerExport, ImagesConvertIntoTheOutputFolder) {
  std::filesystem::create_directories(dir / "src");
  std::filesystem::create_directories(dir / "out");
  const std::string image = file("src/x.tga");
  const auto made = exporter_test::run_tool("/usr/bin/convert", {"-size", "4x4", "xc:red", image}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  image_surface("red", "red", image.c_str(), LX_MOD_COLOUR);
  exporter_test::Mesh m = exporter_test::triangle();
  m.surfaces = {"red"};
  define_object("tri", m);
  add_instance("tri", "tri");
  ASSERT_EQ(export_detailer("out/m.det", {{"autoconvert_bitmap_format_string", const_cast<char*>(".bmp")}}), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "x.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "src" / "x.bmp"));
  // The map names the image made, not one beside the source.
  const auto lines = read_back(file("out/m.det"));
  EXPECT_EQ(one(lines, "name"), (dir / "out" / "x.bmp").string());
}

// With conversion asked for, an image of a type that is not read (a PNG)
// is named where it stands, as every writer does: nothing is made and the
// export succeeds.
TEST_F(DetailerExport, AnImageOfATypeNotReadIsNamedWhereItStands) {
  std::filesystem::create_directories(dir / "out");
  vx_test_support::Write_File(dir / "leaf.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, '\0'));
  image_surface("leaf", "leaf", file("leaf.png").c_str(), LX_MOD_COLOUR);
  exporter_test::Mesh m = exporter_test::triangle();
  m.surfaces = {"leaf"};
  define_object("tri", m);
  add_instance("tri", "tri");
  ASSERT_EQ(export_detailer("out/m.det", {{"autoconvert_bitmap_format_string", const_cast<char*>(".bmp")}}), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "leaf.bmp"));
  const auto lines = read_back(file("out/m.det"));
  const std::filesystem::path name = one(lines, "name");
  EXPECT_TRUE(std::filesystem::equivalent(name.is_absolute() ? name : dir / "out" / name, dir / "leaf.png")) << name;
}

// Two images of one file name in two folders are converted into the
// output folder under two names ("_1" for the second, or the 8.3 form's
// letter), each of its own colour, and the map table names each.
TEST_F(DetailerExport, TwoImagesOfOneNameAreConvertedUnderTwoNames) {
  std::filesystem::create_directories(dir / "out");
  const char* const images[][2] = {{"src/a/x.tga", "red"}, {"src/b/x.tga", "blue"}};
  for (const auto& [image, colour] : images) ASSERT_NO_FATAL_FAILURE(image_object(image, colour));
  for (const bool short_names : {false, true}) {
    const std::string folder = short_names ? "short" : "long";
    SCOPED_TRACE(folder);
    std::filesystem::create_directories(dir / folder);
    std::vector<std::pair<const char*, void*>> options{{"autoconvert_bitmap_format_string", const_cast<char*>(".bmp")}};
    if (short_names) options.push_back({"truncate_to_83", on()});
    ASSERT_EQ(export_detailer(folder + "/m.det", options), 0);
    std::set<std::string> made, colours;
    const auto lines = read_back(file(folder + "/m.det"));
    for (auto [it, end] = lines.equal_range("name"); it != end; ++it) {
      // The image made for the name: its file part in the output folder,
      // of the colour of the folder it came from where the name says it.
      const std::string part = std::filesystem::path(it->second).filename().string();
      made.insert(part);
      const std::string image = (dir / folder / part).string();
      const auto pixel = exporter_test::run_tool("/usr/bin/convert", {image, "-format", "%[hex:p{0,0}]", "info:"}, dir.path);
      colours.insert(pixel.out);
      // Each map names the image made for it, beside the model.
      if (!short_names) EXPECT_EQ(it->second, image);
    }
    EXPECT_EQ(made, (std::set<std::string>{"x.bmp", short_names ? "xa.bmp" : "x_1.bmp"}));
    EXPECT_EQ(colours, (std::set<std::string>{"FF0000", "0000FF"}));
  }
}

// Names of two dots are converted under the names the map table gives
// them, cut at their last dot: two images, each of its own colour.
TEST_F(DetailerExport, NamesOfTwoDotsAreConvertedUnderTheNamesWritten) {
  std::filesystem::create_directories(dir / "out");
  const char* const images[][2] = {{"src/foo.v1.tga", "red"}, {"src/foo.v2.tga", "blue"}};
  for (const auto& [image, colour] : images) ASSERT_NO_FATAL_FAILURE(image_object(image, colour));
  ASSERT_EQ(export_detailer("out/m.det", {{"autoconvert_bitmap_format_string", const_cast<char*>(".bmp")}}), 0);
  std::set<std::string> colours;
  const auto lines = read_back(file("out/m.det"));
  for (auto [it, end] = lines.equal_range("name"); it != end; ++it) {
    const std::string image = (dir / "out" / std::filesystem::path(it->second).filename()).string();
    const auto pixel = exporter_test::run_tool("/usr/bin/convert", {image, "-format", "%[hex:p{0,0}]", "info:"}, dir.path);
    EXPECT_EQ(pixel.status, 0) << it->second << pixel.err;
    colours.insert(pixel.out);
  }
  EXPECT_EQ(colours, (std::set<std::string>{"FF0000", "0000FF"}));
}

// A name record holds 255 characters: an image whose name is longer (a
// deep folder, a long file name) gets a short name of its own in the
// output folder, converted there or copied as it stands, and the map
// names that file; a long name that finds no image is said and counted as
// a refused output, never written cut.
TEST_F(DetailerExport, NamesTooLongForTheirRecordAreShortNamesOfTheirOwn) {
  const std::filesystem::path deep = std::filesystem::path("src") / std::string(100, 'd') / std::string(100, 'e');
  std::filesystem::create_directories(dir / deep);
  const std::string image = file((deep / (std::string(80, 'n') + ".v1.tga")).string());
  const auto made = exporter_test::run_tool("/usr/bin/convert", {"-size", "4x4", "xc:red", image}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  image_surface("red", "red", image.c_str(), LX_MOD_COLOUR);
  auto textured_object = [](const char* surface) {
    exporter_test::Mesh m = exporter_test::triangle();
    m.surfaces = {surface};
    define_object(surface, m);
    add_instance(surface, surface);
  };
  textured_object("red");
  for (const bool converting : {true, false}) {
    const std::string folder = converting ? "on" : "off";
    SCOPED_TRACE(folder);
    std::filesystem::create_directories(dir / folder);
    const int refused = LX_Refused_Outputs();
    std::vector<std::pair<const char*, void*>> options;
    if (converting) options.push_back({"autoconvert_bitmap_format_string", const_cast<char*>(".bmp")});
    else options.push_back({"auto_convert_bitmaps", nullptr});
    ASSERT_EQ(export_detailer(folder + "/m.det", options), 0);
    EXPECT_EQ(LX_Refused_Outputs(), refused);
    const auto lines = read_back(file(folder + "/m.det"));
    ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
    ASSERT_EQ(lines.count("name"), 1u);
    const std::string name = lines.find("name")->second;
    EXPECT_LE(name.size(), 255u);
    // Converted, the map names the image made in the output folder (whose
    // whole path fits); copied, a short name of its own there.
    const std::filesystem::path written = dir / folder / std::filesystem::path(name).filename();
    if (converting)
      EXPECT_EQ(name, written.string());
    else
      EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_EQ(std::filesystem::path(name).extension(), converting ? ".bmp" : ".tga");
    const auto pixel = exporter_test::run_tool(
        "/usr/bin/convert", {written.string(), "-format", "%[hex:p{0,0}]", "info:"}, dir.path);
    EXPECT_EQ(pixel.out, "FF0000") << name << pixel.err;
  }
  // No image to give a short name: said, and the export refused.
  image_surface("gone", "gone", (dir / deep / (std::string(90, 'g') + ".tga")).c_str(), LX_MOD_COLOUR);
  textured_object("gone");
  const int refused = LX_Refused_Outputs();
  EXPECT_EQ(export_detailer("gone.det"), 1);
  EXPECT_EQ(LX_Refused_Outputs(), refused + 1);
  EXPECT_FALSE(std::filesystem::exists(file("gone.det")));
}

// What a stream a MacBinary model goes into got, its reading end (a named
// pipe, or a pipe of ours) or the log itself; the pipe made room enough
// that no write into it waits for a reader.
struct Model_Stream {
  enum Kind { named_pipe, pipe_of_ours, log_of_ours } kind;
  int read_end = -1;
  int write_end = -1;  // ours, named through a link
  std::filesystem::path log;
  int pipe_size = -1;  // what the pipe was made to hold, or -1 and the error
  int pipe_error = 0;

  Model_Stream(Kind k, const std::filesystem::path& name, const std::string& log_before) : kind(k) {
    int ends[2] = {-1, -1};
    if (kind == named_pipe) {
      if (::mkfifo(name.c_str(), 0600) == 0) read_end = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } else if (kind == pipe_of_ours && ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      read_end = ends[0];
      write_end = ends[1];
      ::fcntl(write_end, F_SETFL, 0);  // vx writes into it as into standard output
    } else if (kind == log_of_ours) {
      log = name.parent_path() / "build.log";
      vx_test_support::Write_File(log, log_before);
      write_end = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (read_end >= 0 && (pipe_size = ::fcntl(read_end, F_SETPIPE_SZ, 1 << 20)) < 0) pipe_error = errno;
    if (write_end >= 0) std::filesystem::create_symlink("/dev/fd/" + std::to_string(write_end), name);
  }
  ~Model_Stream() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
  bool ready() const { return kind == log_of_ours ? write_end >= 0 : read_end >= 0; }
  // What it took, once the export has ended.
  std::string got() {
    if (kind == log_of_ours) return vx_test_support::Read_File(log);
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
    std::string taken;
    char block[65536];
    for (ssize_t n; (n = ::read(read_end, block, sizeof block)) > 0;) taken.append(block, static_cast<std::size_t>(n));
    return taken;
  }
};

// The MacBinary model (whose writer goes back to fill in the fork's
// length) with the image it converts, into a stream: a named pipe, and a
// pipe and a log of ours named through a link (/dev/fd/N, as /dev/stdout
// is). The stream takes the whole model once the set is in place, and
// nothing when the set fails: a folder at the image's name, every backup
// name of the image taken (backups asked for), a file size limit that the
// image meets (or, for the log, the model added to it): the log is then as
// it was, and the folder holds what it held.
TEST_F(DetailerExport, AStreamTakesTheMacBinaryModelOnlyOnceItsSetIsInPlace) {
  vx_test_support::Write_File(dir / "noise.tga", vx_test_support::Noise_Targa(300));
  image_surface("noise", "noise", file("noise.tga").c_str(), LX_MOD_COLOUR);
  exporter_test::Mesh m = exporter_test::triangle();
  m.surfaces = {"noise"};
  define_object("tri", m);
  add_instance("tri", "tri");
  std::vector<std::pair<const char*, void*>> options{{"add_macbin_header", on()},
                                                     {"autoconvert_bitmap_format_string", const_cast<char*>(".bmp")}};
  // The model a file of its own takes; a folder's name as long as each
  // case's, as the map names the image by its whole path.
  std::filesystem::create_directories(dir / "c-own");
  ASSERT_EQ(export_detailer("c-own/p.det", options), 0);
  const std::string own = read("c-own/p.det");
  ASSERT_GT(own.size(), 100000u);
  ASSERT_TRUE(std::filesystem::exists(dir / "c-own" / "noise.bmp"));
  // The image (264 KB) meets the first; the model (162 KB) does not.
  const rlim_t image_limit = 200 * 1024, log_limit = 320 * 1024;
  ASSERT_LT(own.size(), image_limit);

  enum class Failure { none, folder_at_image, backup_names_taken, file_limit };
  const char* const failure_names[] = {"none", "a folder at the image's name", "every backup name taken",
                                       "a file size limit"};
  const char* const kind_names[] = {"a named pipe", "a pipe of ours", "a log of ours"};
  int checked = 0;
  for (const auto kind : {Model_Stream::named_pipe, Model_Stream::pipe_of_ours, Model_Stream::log_of_ours})
    for (const Failure f : {Failure::none, Failure::folder_at_image, Failure::backup_names_taken, Failure::file_limit}) {
      SCOPED_TRACE(std::string(kind_names[kind]) + ", " + failure_names[static_cast<int>(f)]);
      const std::string folder = "c-" + std::to_string(kind) + "-" + std::to_string(static_cast<int>(f));
      std::filesystem::create_directories(dir / folder);
      if (f == Failure::folder_at_image) std::filesystem::create_directory(dir / folder / "noise.bmp");
      if (f == Failure::backup_names_taken) {
        vx_test_support::Write_File(dir / folder / "noise.bmp", "an earlier run's image\n");
        vx_test_support::Take_Backup_Names(dir / folder, "noise.bmp");
      }
      const bool limited = f == Failure::file_limit;
      const std::string log_before = limited ? std::string(log_limit - 64, 'l') : "earlier log\n";
      Model_Stream stream(kind, dir / folder / "p.det", log_before);
      ASSERT_TRUE(stream.ready()) << std::strerror(errno);
      if (kind != Model_Stream::log_of_ours) {
        // The export runs in this process: a pipe that cannot take the
        // whole model would hold its write for ever.
        if (stream.pipe_size < 0 && stream.pipe_error == EPERM)
          GTEST_SKIP() << "the system refuses a pipe of 1 MB (fs.pipe-max-size, or this user's pipe pages used up)";
        ASSERT_GE(stream.pipe_size, static_cast<long>(own.size())) << std::strerror(stream.pipe_error);
      }
      const std::map<std::string, std::string> before = vx_test_support::Held_In(dir / folder, {"build.log"});
      LX_Forget_Run_Inputs();  // each export a run of its own
      int status = -1;
      {
        std::optional<LX_Backup_When_Replaced> backups;
        if (f == Failure::backup_names_taken) backups.emplace();
        struct sigaction ignore {}, previous {};
        ignore.sa_handler = SIG_IGN;
        rlimit unlimited {};
        ::getrlimit(RLIMIT_FSIZE, &unlimited);
        rlimit limit = unlimited;
        limit.rlim_cur = kind == Model_Stream::log_of_ours ? log_limit : image_limit;
        if (limited) {
          ::sigaction(SIGXFSZ, &ignore, &previous);
          ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        status = export_detailer(folder + "/p.det", options);
        if (limited) {
          ::setrlimit(RLIMIT_FSIZE, &unlimited);
          ::sigaction(SIGXFSZ, &previous, nullptr);
        }
      }
      std::string got = stream.got();
      if (f == Failure::none) {
        EXPECT_EQ(status, 0);
        std::string expected = own;
        // The map's name, in the Macintosh form, names the folder.
        for (std::size_t at = 0; (at = expected.find(":c-own:", at)) != std::string::npos; at += 7)
          expected.replace(at + 1, 5, folder);
        if (kind == Model_Stream::log_of_ours) expected = log_before + expected;
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        ++checked;
        continue;
      }
      EXPECT_EQ(status, 1);
      EXPECT_EQ(got.size(), kind == Model_Stream::log_of_ours ? log_before.size() : 0u);
      EXPECT_TRUE(kind != Model_Stream::log_of_ours || got == log_before) << "the log changed";
      EXPECT_EQ(vx_test_support::Held_In(dir / folder, {"build.log"}), before);
      ++checked;
    }
  EXPECT_EQ(checked, 12);
}

TEST(DetailerShortNames, CutLowerCasedAndSafe) {
  struct Case {
    const char* source;
    const char* base;
    const char* extension;
  };
  for (const Case& c : {Case{"/maps/OakPlank-01.TGA", "oakplank", "tga"}, Case{"My Wood.pict", "my_wood", "pict"},
                        Case{"C:\\Maps\\A.B.C", "a", "b.c"}, Case{"noext", "noext", ""}}) {
    std::string extension;
    EXPECT_EQ(LX_Detailer_Short_Name(c.source, &extension), c.base) << c.source;
    EXPECT_EQ(extension, c.extension) << c.source;
  }
}

}  // namespace
