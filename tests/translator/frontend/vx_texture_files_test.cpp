// A texture is the file its name finds where it is read, and each image a
// run writes is made once for that file: every writer that converts or
// names maps, with conversion on and off, over scenes that tell files
// apart only by folder, by input, by a second dot, by one image spelt five
// ways, by a Windows path, and by images already standing at the names the
// writer makes. Each image has a colour of its own (made by ImageMagick),
// so a reference that names the wrong file shows as a wrong or missing
// colour; every reference must open an image, the colours named must be
// the scene's, and each source is written once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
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

struct Writer {
  const char* name;
  const char* keyword;
  bool converts;                   // has a run with conversion on
  std::vector<std::string> on;     // the options of that run
  bool keeps;                      // has a run naming the sources as they stand
  std::vector<std::string> off;    // the options of that run
  const char* standing;            // the name it makes for "a.tga" (case as made), "" not tried
  bool stems = true;               // names what it makes by the source's stem (no 8.3 or numbered form)
};

void PrintTo(const Writer& w, std::ostream* out) { *out << w.name; }

struct Scene_Case {
  const char* name;
  std::vector<std::string> inputs;  // from the fixture root
  std::set<std::string> colours;    // the colours the references must name, each once at least
  int sources;                      // the distinct image files of the scene
};

const Scene_Case kCases[] = {
    {"beside_and_sub", {"beside/s.obj"}, {"red", "blue"}, 2},
    {"gathered", {"-of=all", "gather/a/s.obj", "gather/b/t.obj"}, {"red", "blue"}, 2},
    {"absolute", {"absolute/s.obj"}, {"red", "green"}, 2},
    {"two_dots", {"dots/s.obj"}, {"red", "blue"}, 2},
    {"five_spellings", {"spellings/s.obj"}, {"red"}, 1},
    {"windows", {"windows/s.obj"}, {"red", "blue"}, 2},
};

// A scene whose material library lies away from its OBJ (one folder
// across, two folders down another tree), naming its maps in another case
// and as Windows paths; beside the OBJ's folder stand decoys of the same
// names (blue). Each name must find the image meant from the library's own
// folder (red, green), whichever folder vx runs from.
struct Folder_Case {
  const char* name;
  const char* obj;  // from the fixture root
};

const Folder_Case kFolderCases[] = {
    {"one_away", "one/scene/s.obj"},
    {"two_away", "two/scene/s.obj"},
};

// Where vx runs from: the scene's own folder, its parent, the root.
// Where vx runs: the scene's folder, its parent, or a folder of no part in
// the scene (not the root, where each run would remove and write the
// machine's errors.log).
enum class Place { Scene, Parent, Elsewhere };
constexpr Place kPlaces[] = {Place::Scene, Place::Parent, Place::Elsewhere};

std::string obj_with_materials(const std::string& mtl, int materials) {
  std::string obj = "mtllib " + mtl + "\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n";
  for (int i = 0; i < materials; ++i)
    obj += "g part" + std::to_string(i) + "\nusemtl m" + std::to_string(i) + "\nf 1/1 2/2 3/3\n";
  return obj;
}

std::string mtl_of(const std::vector<std::string>& maps) {
  std::string mtl;
  for (std::size_t i = 0; i < maps.size(); ++i)
    mtl += "newmtl m" + std::to_string(i) + "\nKd 0.5 0.5 0.5\nmap_Kd " + maps[i] + "\n";
  return mtl;
}

void library_scene(const fs::path& folder, const std::string& mtllib, const fs::path& library,
                   const std::vector<std::string>& maps) {
  fs::create_directories(folder);
  fs::create_directories(library.parent_path());
  Write_File(folder / "s.obj", obj_with_materials(mtllib, static_cast<int>(maps.size())));
  Write_File(library, mtl_of(maps));
}

void scene(const fs::path& folder, const std::string& stem, const std::vector<std::string>& maps) {
  fs::create_directories(folder);
  Write_File(folder / (stem + ".obj"), obj_with_materials(stem + ".mtl", static_cast<int>(maps.size())));
  Write_File(folder / (stem + ".mtl"), mtl_of(maps));
}

void image(const fs::path& root, const fs::path& path, const char* colour) {
  fs::create_directories((root / path).parent_path());
  // ImageMagick writes SGI only when asked by that name.
  const std::string as = (path.extension() == ".rgb" ? "sgi:" : "") + path.string();
  const Run_Result made = Run_Program("/usr/bin/convert", {"-size", "4x4", std::string("xc:") + colour, as}, root);
  ASSERT_EQ(made.status, 0) << made.err;
}

bool image_file(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".tga" || ext == ".tif" || ext == ".bmp" || ext == ".rgb" || ext == ".pic" || ext == ".jpg";
}

// The first pixel of a Softimage picture, which no Debian program reads:
// the 104-byte header, the channel packets (chained, size, type, channel
// bits), then the first row's first packet, raw (type 0) or run-length
// coded (1: count, pixel; 2: a count below 128 is that many plus one raw
// pixels, 128 a 16-bit count, above a repeat). False when it is none.
bool pic_first_pixel(const fs::path& path, int* r, int* g, int* b) {
  const std::string d = Read_File(path);
  if (d.size() < 112 || d.compare(88, 4, "PICT") != 0) return false;
  std::size_t at = 104;
  int type = -1, channels = 0;
  for (bool chained = true; chained && at + 4 <= d.size(); at += 4) {
    chained = d[at] != 0;
    if (type < 0) type = static_cast<unsigned char>(d[at + 2]), channels = static_cast<unsigned char>(d[at + 3]);
  }
  if ((channels & 0xE0) != 0xE0 || type < 0 || type > 2) return false;
  if (type == 1) at += 1;
  if (type == 2) at += static_cast<unsigned char>(d[at]) == 128 ? 3 : 1;
  if (at + 3 > d.size()) return false;
  *r = static_cast<unsigned char>(d[at]);
  *g = static_cast<unsigned char>(d[at + 1]);
  *b = static_cast<unsigned char>(d[at + 2]);
  return true;
}

// The colour at the image's first pixel (ImageMagick's reading, ours for a
// Softimage picture), by name.
std::map<std::string, std::string> colours_of(const std::vector<fs::path>& images, const fs::path& where) {
  std::map<std::string, std::string> named;
  if (images.empty()) return named;
  std::vector<std::string> arguments = {"-format", "%[fx:int(255*p{0,0}.r)] %[fx:int(255*p{0,0}.g)] "
                                                   "%[fx:int(255*p{0,0}.b)]\n"};
  int r = 0, g = 0, b = 0;
  for (const fs::path& p : images)
    if (!pic_first_pixel(p, &r, &g, &b)) arguments.push_back(p.string());
  const Run_Result id = arguments.size() > 2 ? Run_Program("/usr/bin/identify", arguments, where) : Run_Result{};
  std::istringstream lines(id.out);
  for (const fs::path& p : images) {
    if (!pic_first_pixel(p, &r, &g, &b)) lines >> r >> g >> b;
    named[p.string()] = r > 200 && g > 200 && b < 60 ? "yellow"
                        : r > 200 && g < 60 && b < 60 ? "red"
                        : r < 60 && g > 200 && b < 60 ? "green"
                        : r < 60 && g < 60 && b > 200 ? "blue"
                                                      : "other(" + std::to_string(r) + "," + std::to_string(g) +
                                                            "," + std::to_string(b) + ")";
  }
  return named;
}

// The images the files in `out` name: every run of name characters in a
// written file (not an image) that ends in an image extension, or (the
// Softimage model) a whole path to a picture without its extension. Each
// as the file found from the folder of the file naming it.
std::vector<fs::path> references_in(const fs::path& out, std::vector<std::string>* unresolved) {
  std::vector<fs::path> named;
  static const std::regex token(R"([A-Za-z0-9_./:\\-]+)");
  static const std::regex imaged(R"(.*\.(tga|tif|bmp|rgb|pic|jpg))", std::regex::icase);
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file() || image_file(e.path()) || e.path().extension() == ".attr") continue;
    const std::string text = Read_File(e.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
      std::string ref = it->str();
      while (!ref.empty() && ref.back() == '.') ref.pop_back();
      // In a binary file the length byte before an absolute path can read
      // as a character of it ("2/tmp/..."): the path is where its '/' begins.
      if (!ref.empty() && ref[0] != '/' && !fs::exists(e.path().parent_path() / ref))
        for (std::size_t k = 1; k < ref.size(); ++k)
          if (ref[k] == '/' && (fs::exists(ref.substr(k)) || fs::exists(ref.substr(k) + ".pic"))) {
            ref.erase(0, k);
            break;
          }
      const bool has_extension = std::regex_match(ref, imaged);
      const fs::path file = ref[0] == '/' ? fs::path(ref) : e.path().parent_path() / ref;
      if (!has_extension) {
        if (ref[0] == '/' && fs::is_regular_file(ref + ".pic"))
          named.push_back(ref + ".pic");
        else if (ref.rfind(out.string() + "/", 0) == 0 && !fs::exists(ref))
          unresolved->push_back(ref + " in " + e.path().filename().string());
        continue;
      }
      if (fs::is_regular_file(file))
        named.push_back(file);
      else
        unresolved->push_back(ref + " in " + e.path().filename().string());
    }
  }
  return named;
}

// Every reference the files in `out` hold opens an image, and the images
// named are of `colours`.
void expect_named_colours(const fs::path& out, const std::set<std::string>& colours) {
  std::vector<std::string> unresolved;
  const std::vector<fs::path> refs = references_in(out, &unresolved);
  EXPECT_TRUE(unresolved.empty()) << "names no file: " << unresolved.front();
  std::set<std::string> seen;
  for (const auto& [path, colour] : colours_of(refs, out)) seen.insert(colour);
  EXPECT_EQ(seen, colours);
}

class TextureFiles : public ::testing::TestWithParam<Writer> {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<vx_test_support::Scratch_Dir>();
    const fs::path root = dir_->path;
    vx_test_support::Write_Empty_Option_Files(root);
    // A map beside the scene and one of the same name in a subfolder.
    scene(root / "beside", "s", {"a.tga", "sub/a.tga"});
    image(root, "beside/a.tga", "red");
    image(root, "beside/sub/a.tga", "blue");
    // Two inputs gathered in one output, each with its own map of one name.
    scene(root / "gather/a", "s", {"tex.tga"});
    scene(root / "gather/b", "t", {"tex.tga"});
    image(root, "gather/a/tex.tga", "red");
    image(root, "gather/b/tex.tga", "blue");
    // An absolute path to a file of the same name as one beside the input.
    scene(root / "absolute", "s", {"a.tga", (root / "elsewhere/a.tga").string()});
    image(root, "absolute/a.tga", "red");
    image(root, "elsewhere/a.tga", "lime");
    // Names with two dots.
    scene(root / "dots", "s", {"foo.v1.tga", "foo.v2.tga"});
    image(root, "dots/foo.v1.tga", "red");
    image(root, "dots/foo.v2.tga", "blue");
    // One image under five spellings.
    scene(root / "spellings", "s",
          {"x.tga", "./x.tga", (root / "spellings/x.tga").string(), "sub/../x.tga", "link.tga"});
    image(root, "spellings/x.tga", "red");
    fs::create_directories(root / "spellings/sub");
    fs::create_symlink("x.tga", root / "spellings/link.tga");
    // Paths of Windows: a drive path to a file of the scene's folder, and a
    // UNC path to another.
    scene(root / "windows", "s", {"C:\\tex\\a.tga", "a.tga", "\\\\host\\share\\b.tga"});
    image(root, "windows/a.tga", "red");
    image(root, "windows/b.tga", "blue");
    // A library one folder across: a name in capitals, a Windows path found
    // by its last part from the library's folder; decoys in the OBJ's.
    library_scene(root / "one/scene", "../mats/s.mtl", root / "one/mats/s.mtl", {"TEX.TGA", "C:\\work\\maps\\Wood.tga"});
    image(root, "one/mats/tex.tga", "red");
    image(root, "one/mats/wood.tga", "lime");
    image(root, "one/scene/tex.tga", "blue");
    image(root, "one/scene/wood.tga", "blue");
    // Two folders down another tree: a climb in capitals and a relative
    // Windows path; decoys where the names lead from the OBJ's folder.
    library_scene(root / "two/scene", "../lib/mats/x.mtl", root / "two/lib/mats/x.mtl",
                  {"../tex/WOOD.TGA", "sub\\Leaf.TGA"});
    image(root, "two/lib/tex/wood.tga", "red");
    image(root, "two/lib/mats/sub/leaf.tga", "lime");
    image(root, "two/tex/wood.tga", "blue");
    image(root, "two/scene/sub/leaf.tga", "blue");
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static fs::path root() { return dir_->path; }

  // One run of `w` over `inputs` into `out`, from the folder `from`.
  static Run_Result run(const Writer& w, const std::vector<std::string>& options,
                        const std::vector<std::string>& inputs, const fs::path& out, const fs::path& from) {
    std::vector<std::string> arguments = {"-o=" + std::string(w.keyword), "-od=" + out.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    return vx_test_support::Run_Vx(arguments, from);
  }

  // One run of `w` over `inputs` into `out`; checks what it names.
  void check_run(const Writer& w, const std::vector<std::string>& options, const std::vector<std::string>& inputs,
                 const fs::path& out, const std::set<std::string>& colours, int written_images) {
    check_output(run(w, options, inputs, out, root()), out, colours, written_images);
  }

  // What the run `r` wrote into `out`: every reference opens an image, the
  // colours named are `colours`, each source is named by one file and
  // `written_images` images were made.
  void check_output(const Run_Result& r, const fs::path& out, const std::set<std::string>& colours,
                    int written_images) {
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> unresolved;
    const std::vector<fs::path> refs = references_in(out, &unresolved);
    EXPECT_TRUE(unresolved.empty()) << "names no file: " << unresolved.front();
    ASSERT_FALSE(refs.empty()) << "no reference read";
    std::set<std::string> seen;
    for (const auto& [path, colour] : colours_of(refs, out)) seen.insert(colour);
    EXPECT_EQ(seen, colours) << r.out << r.err;
    std::set<fs::path> distinct;
    for (const fs::path& p : refs) distinct.insert(fs::canonical(p));
    EXPECT_EQ(distinct.size(), colours.size()) << "each source is named by one file";
    int images = 0;
    for (const auto& e : fs::recursive_directory_iterator(out))
      if (e.is_regular_file() && image_file(e.path())) ++images;
    EXPECT_EQ(images, written_images) << "each source written once";
  }

  static std::unique_ptr<vx_test_support::Scratch_Dir> dir_;
};

std::unique_ptr<vx_test_support::Scratch_Dir> TextureFiles::dir_;

TEST_P(TextureFiles, EveryReferenceNamesItsOwnImageWrittenOnce) {
  const Writer& w = GetParam();
  for (const Scene_Case& c : kCases) {
    for (const bool converting : {true, false}) {
      if (converting ? !w.converts : !w.keeps) continue;
      SCOPED_TRACE(std::string(c.name) + (converting ? ", converted" : ", as they stand"));
      const fs::path out = root() / "out" / w.name / c.name / (converting ? "on" : "off");
      check_run(w, converting ? w.on : w.off, c.inputs, out, c.colours, converting ? c.sources : 0);
      // One rule names what is made: the name up to its last dot.
      if (converting && w.stems && std::string(c.name) == "two_dots") {
        std::set<std::string> stems;
        for (const auto& e : fs::directory_iterator(out))
          if (image_file(e.path())) stems.insert(e.path().stem().string());
        EXPECT_EQ(stems, (std::set<std::string>{"foo.v1", "foo.v2"}));
      }
    }
  }
}

// A name read from a material library is found from the library's own
// folder, whichever folder vx runs from (the scene's, its parent, another
// folder), converted or named as it stands: never a decoy beside the OBJ.
TEST_P(TextureFiles, EveryNameIsFoundFromTheFileNamingItWhereverVxRuns) {
  const Writer& w = GetParam();
  struct Job {
    const Folder_Case* scene;
    Place place;
    bool converting;
    fs::path out;
  };
  std::vector<Job> jobs;
  fs::create_directories(root() / "away");
  for (const Folder_Case& c : kFolderCases)
    for (const Place place : kPlaces)
      for (const bool converting : {true, false}) {
        if (converting ? !w.converts : !w.keeps) continue;
        const char* where = place == Place::Scene ? "scene" : place == Place::Parent ? "parent" : "elsewhere";
        jobs.push_back({&c, place, converting, root() / "from" / w.name / c.name / where / (converting ? "on" : "off")});
      }
  const auto results = vx_test::Run_Together(jobs.size(), [&](std::size_t i) {
    const Job& j = jobs[i];
    const fs::path obj = root() / j.scene->obj;
    const fs::path from = j.place == Place::Scene ? obj.parent_path() : j.place == Place::Parent
                                                                            ? obj.parent_path().parent_path()
                                                                            : root() / "away";
    const std::string input = j.place == Place::Elsewhere ? obj.string() : obj.lexically_relative(from).string();
    return run(w, j.converting ? w.on : w.off, {input}, j.out, from);
  });
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job& j = jobs[i];
    SCOPED_TRACE(std::string(j.scene->name) + " from " + j.out.parent_path().filename().string() +
                 (j.converting ? ", converted" : ", as they stand"));
    EXPECT_EQ((results[i].out + results[i].err).find("not found"), std::string::npos) << results[i].out << results[i].err;
    check_output(results[i], j.out, {"red", "green"}, j.converting ? 2 : 0);
  }
}

// At the name the writer makes for a.tga stands another image of the run
// (blue, in the form wanted, which the scene names and which is taken as
// it stands); at the name it makes for c.tga an image no input names (an
// earlier run's, green), replaced as an output is.
TEST_P(TextureFiles, ImagesStandingAtTheNamesMadeAreTakenPassedOrReplaced) {
  const Writer& w = GetParam();
  if (!w.converts || !*w.standing) GTEST_SKIP() << "converts nothing it can be given";
  const fs::path folder = root() / "standing" / w.name;
  const std::string made = w.standing;
  std::string c_made = made;
  c_made[0] = made[0] == 'A' ? 'C' : 'c';
  scene(folder, "s", {"a.tga", "out/" + made, "c.tga"});
  image(folder, "a.tga", "red");
  image(folder, "c.tga", "yellow");
  if (fs::path(made).extension() == ".pic") {
    // Softimage pictures, which ImageMagick does not write, made by an
    // earlier run of the writer itself.
    scene(folder / "earlier", "e", {"a.tga", "c.tga"});
    image(folder, "earlier/a.tga", "blue");
    image(folder, "earlier/c.tga", "lime");
    const Run_Result earlier = vx_test_support::Run_Vx(
        {"-o=" + std::string(w.keyword), "-od=" + (folder / "out").string(), (folder / "earlier/e.obj").string()},
        root());
    ASSERT_EQ(earlier.status, 0) << earlier.out << earlier.err;
    fs::remove(folder / "out/e.hrc");
  } else {
    image(folder, "out/" + made, "blue");
    image(folder, "out/" + c_made, "lime");
  }
  std::vector<std::string> options = w.on;
  options.push_back("-backupfiles=on");
  check_run(w, options, {"standing/" + std::string(w.name) + "/s.obj"}, folder / "out", {"red", "blue", "yellow"}, 3);
  EXPECT_EQ(colours_of({folder / "out" / made}, folder).begin()->second, "blue") << "the image of the run is kept";
  // The earlier image replaced is kept under its backup name.
  std::vector<fs::path> backups;
  for (const auto& e : fs::directory_iterator(folder / "out"))
    if (e.path().extension() == ".bak") backups.push_back(e.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].stem().string().substr(0, 1), c_made.substr(0, 1)) << backups[0];
  EXPECT_EQ(colours_of(backups, folder).begin()->second, "green") << backups[0];
}

// An OpenFlight palette entry holds 199 characters: a name longer than
// that (a deep folder, a long file name; converted or named as it stands)
// gets a short name of its own, written, never a cut one.
TEST(TextureFileNames, AnOpenFlightPaletteNameTooLongForItsFieldIsAShortNameOfItsOwn) {
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  const fs::path deep = fs::path("long") / std::string(120, 'd') / std::string(60, 'e');
  const std::string long_name = std::string(190, 'n') + ".tga";
  scene(dir / deep, "s", {"m.tga", long_name});
  image(dir.path, deep / "m.tga", "red");
  image(dir.path, deep / long_name, "blue");
  for (const bool converting : {true, false}) {
    SCOPED_TRACE(converting ? "converted" : "as they stand");
    const fs::path out = dir / (converting ? "on" : "off");
    std::vector<std::string> arguments = {"-o=flt", "-od=" + out.string(), (deep / "s.obj").string()};
    if (!converting) arguments.insert(arguments.begin() + 1, "-out-flt-convert-texture-images=off");
    const Run_Result r = vx_test_support::Run_Vx(arguments, dir.path);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expect_named_colours(out, {"red", "blue"});
  }
}

// A binary scene file written into another folder (-od) names its maps
// from where it stands: read back from yet another folder, it
// keeps every map, each the image meant.
TEST(TextureFileNames, ABinarySceneFileWrittenElsewhereKeepsItsMapsReadBackFromAnotherFolder) {
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  library_scene(dir / "two/scene", "../lib/mats/x.mtl", dir / "two/lib/mats/x.mtl", {"../tex/WOOD.TGA", "sub\\Leaf.TGA"});
  image(dir.path, "two/lib/tex/wood.tga", "red");
  image(dir.path, "two/lib/mats/sub/leaf.tga", "lime");
  image(dir.path, "two/tex/wood.tga", "blue");
  const Run_Result written = vx_test_support::Run_Vx({"-o=lm_bdf", "-od=bdfs", "scene/s.obj"}, dir / "two");
  ASSERT_EQ(written.status, 0) << written.out << written.err;
  const fs::path back = dir / "back";
  fs::create_directories(dir / "elsewhere");
  const Run_Result read = vx_test_support::Run_Vx(
      {"-o=wave", "-od=" + back.string(), (dir / "two/bdfs/s.bdf").string()}, dir / "elsewhere");
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  EXPECT_EQ((read.out + read.err).find("not found"), std::string::npos) << read.out << read.err;
  expect_named_colours(back, {"red", "green"});
}

// A script names files from its own folder, whichever folder vx runs
// from: the script it reads, the binary scene file it imports (whose maps
// are named from that file's folder) and the images of its textures, with
// decoys of each where vx runs, and its background's colour map.
TEST(TextureFileNames, AScriptFindsWhatItNamesFromItsOwnFolderWhereverVxRuns) {
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  library_scene(dir / "D", "leaf.mtl", dir / "D/leaf.mtl", {"LEAF.TIF"});
  image(dir.path, "D/leaf.tif", "lime");
  const Run_Result part = vx_test_support::Run_Vx({"-o=lm_bdf", "-of=part", "-od=D", "D/s.obj"}, dir.path);
  ASSERT_EQ(part.status, 0) << part.out << part.err;
  image(dir.path, "D/quad.tif", "red");
  for (const char* decoy : {"quad.tif", "leaf.tif"}) image(dir.path, decoy, "blue");
  Write_File(dir / "inc.scr", "texture quad (image, textureimage = (tiff, \"leaf.tif\"));\n");
  Write_File(dir / "part.bdf", "");
  Write_File(dir / "D/inc.scr", "texture quad (image, textureimage = (tiff, \"quad.tif\"));\n");
  Write_File(dir / "D/ramp.cmp", "cmaplength 2\nentry 0 0 0\nentry 255 255 255\n");
  Write_File(dir / "D/r.scr",
             "read \"inc.scr\";\nimport (bdf, filename = \"part.bdf\");\n"
             "background (colourmap (filename = \"ramp\"));\n"
             "surface s (colour = (1, 1, 1), texturelayer t (texturelink = quad, modulate(colour = on)));\n"
             "define object b {\n  surface = s;\n  box();\n}\nadd instance(b1, b);\nattach(childinstance = b1);\n");
  const fs::path from[] = {dir.path, dir / "elsewhere"};
  fs::create_directories(from[1]);
  const auto runs = vx_test::Run_Together(std::size(from), [&](std::size_t i) {
    const fs::path out = dir / ("out" + std::to_string(i));
    const std::string script = i == 0 ? std::string("D/r.scr") : (dir / "D/r.scr").string();
    return vx_test_support::Run_Vx({"-i=lm_scr", "-o=wave", "-od=" + out.string(), script}, from[i]);
  });
  for (std::size_t i = 0; i < std::size(from); ++i) {
    SCOPED_TRACE("from " + from[i].string());
    const Run_Result& r = runs[i];
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("not found"), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("annot open"), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("annot find"), std::string::npos) << r.out << r.err;
    expect_named_colours(dir / ("out" + std::to_string(i)), {"red", "green"});
  }
}

// Two inputs of one base name into one LightWave folder: the second would
// write the first's scene again and is refused, naming the scene written
// (LightWave names its files itself), not the name the run asked for.
TEST(TextureFileNames, ASecondLightWaveSceneOfOneNameIsRefusedNamingTheSceneWritten) {
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  scene(dir / "a", "scene", {"m.tga"});
  scene(dir / "b", "scene", {"m.tga"});
  const Run_Result r = vx_test_support::Run_Vx({"-o=lw", "-od=lw", "a/scene.obj", "b/scene.obj"}, dir.path);
  const std::string said = r.out + r.err;
  EXPECT_NE(said.find("the output file 'lw/scene.lws' for input 'b/scene.obj' was written earlier"), std::string::npos)
      << said;
  EXPECT_EQ(said.find("scene.c'"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_regular_file(dir / "lw" / "scene.lws"));
}

const Writer kWriters[] = {
    {"wave", "wave", true, {"-out-wave-convert-texture-bitmaps=on"}, true, {}, "a.tif"},
    {"3ds", "3ds", true, {}, false, {}, "A.TIF", false},
    {"xof",
     "xof",
     true,
     {"-out-xof-binary-output=off", "-out-xof-convert-texture-bitmaps=on", "-out-xof-texture-x-res=1",
      "-out-xof-texture-y-res=1"},
     true,
     {"-out-xof-binary-output=off"},
     "a.bmp"},
    {"flt", "flt", true, {}, true, {"-out-flt-convert-texture-images=off"}, "a.rgb"},
    {"lw",
     "lw",
     true,
     {"-out-lw-convert-texture-bitmaps=on", "-out-lw-autoconvert-bitmap-format=.tif"},
     true,
     {},
     "a.tif"},
    {"rw", "rw", true, {}, false, {}, "a.bmp", false},
    {"vrml", "vrml", false, {}, true, {"-out-vrml-output-texture-data=on"}, ""},
    {"soft", "soft", true, {}, true, {"-out-soft-convert-texture-images=off"}, "a.pic"},
    {"bdf", "lm_bdf", false, {}, true, {}, ""},
};

INSTANTIATE_TEST_SUITE_P(EveryWriter, TextureFiles, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) { return info.param.name; });

}  // namespace
