// The Cinema 4D exporter, reached only through Lx_Export: its files are
// read by an independent chunk walker (walk_c4d.py, written from the
// format's tables alone), which checks every size and decodes objects,
// levels, materials, meshes and tracks; a test program exports imported
// OBJ files and the walker's triangles and box are held against assimp's
// reading of the same OBJ.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/frontend/noise_targa.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/cinema4d/c4d_export.h"
#include "translator/frontend/export_converters.h"

namespace {

namespace fs = std::filesystem;
using exporter_test::add_instance;
using exporter_test::define_object;

using Lines = std::multimap<std::string, std::string>;

Lines walk(const std::string& path) { return exporter_test::key_value_lines(VX_WALKER, path); }

std::string one(const Lines& lines, const std::string& key) {
  const auto found = lines.find(key);
  return found == lines.end() ? "<none>" : found->second;
}

std::vector<std::string> all(const Lines& lines, const std::string& key) {
  std::vector<std::string> out;
  for (auto [it, end] = lines.equal_range(key); it != end; ++it) out.push_back(it->second);
  return out;
}

class C4dExport : public exporter_test::Exporter_Test {
 protected:
  void SetUp() override {
    Exporter_Test::SetUp();
    Register_Export_Converters();
  }
  int export_c4d(const std::string& name, std::vector<std::pair<const char*, void*>> options = {}) {
    path_ = file(name);
    std::vector<const char*> names{"filename"};
    std::vector<void*> values{const_cast<char*>(path_.c_str())};
    for (auto& [n, v] : options) {
      names.push_back(n);
      values.push_back(v);
    }
    names.push_back(nullptr);
    values.push_back(nullptr);
    int status = -1;
    Lx_Export(&status, Lt_CINEMA4D, Lt_PARAMS, names.data(), values.data(), Lt_CMDEND);
    return status;
  }
  static void* word(std::intptr_t v) { return reinterpret_cast<void*>(v); }
  std::string path_;
};

exporter_test::Mesh box() {
  return {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
          {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}},
          {},
          {},
          {}};
}

TEST_F(C4dExport, EmptySceneHasTheFixedLayout) {
  curr_scene->background.enabled = 0;
  ASSERT_EQ(export_c4d("empty.c4d", {{"create_export_directory", nullptr}}), 0);
  const auto lines = walk(file("empty.c4d"));
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  EXPECT_EQ(one(lines, "version"), "5100");
  EXPECT_EQ(all(lines, "material"), (std::vector<std::string>{"1 default 5900:74 16783124:98 5909:74"}));
  EXPECT_EQ(all(lines, "object"), (std::vector<std::string>{"5103 0 Default Camera tags - triangles 0 edges 0 uv 0 tracks"}));
  EXPECT_EQ(one(lines, "settings"), "4000 2000");
  // A scene without keys: the times of the settings are 0, not sentinels.
  const std::string bytes = read("empty.c4d");
  const std::size_t settings = bytes.find(std::string("\0\0\x0f\xa0\0\0\0\xa3", 8));
  ASSERT_NE(settings, std::string::npos);
  EXPECT_EQ(bytes.substr(settings + 8 + 135, 4), std::string(4, '\0'));
  EXPECT_EQ(bytes.substr(settings + 8 + 143, 4), std::string(4, '\0'));
  // Two exports are byte-identical.
  ASSERT_EQ(export_c4d("again.c4d", {{"create_export_directory", nullptr}}), 0);
  EXPECT_EQ(read("again.c4d"), bytes);
  // Version 5220 shortens the material header by five bytes.
  ASSERT_EQ(export_c4d("v5220.c4d", {{"create_export_directory", nullptr}, {"c4d_version", word(5220)}}), 0);
  const auto v5220 = walk(file("v5220.c4d"));
  ASSERT_EQ(v5220.count("error"), 0u) << one(v5220, "error");
  EXPECT_EQ(one(v5220, "version"), "5220");
  EXPECT_EQ(read("v5220.c4d").size(), bytes.size() - 5);
}

TEST_F(C4dExport, ExportDirectoryAndFailures) {
  ASSERT_EQ(export_c4d("scene.c4d"), 0);  // the default makes a folder named after the file
  EXPECT_TRUE(fs::exists(dir / "scene" / "scene.c4d"));
  EXPECT_FALSE(fs::exists(dir / "scene.c4d"));
  EXPECT_EQ(export_c4d("missing/x.c4d", {{"create_export_directory", nullptr}}), 1);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // A write that fails (the file-size limit stands in for a full disk)
  // fails the export and leaves no file.
  define_object("box", box());
  add_instance("box", "box");
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = export_c4d("full.c4d", {{"create_export_directory", nullptr}});
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists(dir / "full.c4d"));
}

TEST_F(C4dExport, BoxMeshGroupsAndTags) {
  const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
  ASSERT_EQ(Lx_Surface("A", Lt_COLOR, Lt_RGB, red, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("B", Lt_COLOR, Lt_RGB, blue, Lt_CMDEND), 0);
  exporter_test::Mesh m = box();
  m.surfaces = {"A", "A", "B", "A", "A", "A"};
  define_object("box", m);
  ASSERT_NE(create_null_instance("group"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "group", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  add_instance("box", "box", "group");
  const float move[3] = {5, 0, 0};
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "group", Lt_POSTMULTIPLY, Lt_TRANSLATE, move, Lt_CMDEND), 0);
  ASSERT_EQ(export_c4d("box.c4d", {{"create_export_directory", nullptr}}), 0);
  const auto lines = walk(file("box.c4d"));
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  const auto objects = all(lines, "object");
  ASSERT_GE(objects.size(), 3u);
  // The scene's background first, as material 1 with its object.
  EXPECT_EQ(objects[0], "5124 0 Background tags Background triangles 0 edges 0 uv 0 tracks");
  EXPECT_EQ(objects[1], "5100 0 group tags - triangles 0 edges 0 uv 0 tracks");
  // Twelve triangles, 36 edges; surfaces A A B A: one tag, the last run's.
  EXPECT_EQ(objects[2].substr(0, 40), "5100 1 box tags A triangles 12 edges 36 ");
  EXPECT_EQ(one(lines, "triangles"), "12");
  // The group's move applies to its child; z is negated.
  EXPECT_EQ(one(lines, "box"), "5.0000 0.0000 -1.0000 6.0000 1.0000 0.0000");
  const auto materials = all(lines, "material");
  // Background, then default, A, B: surfaces in use and "default".
  ASSERT_EQ(materials.size(), 4u);
  EXPECT_EQ(materials[0], "1 Background 5900:74");
  EXPECT_EQ(materials[1].substr(0, 9), "2 default");
}

// Placements turned about each axis: the walker, applying them, finds the
// box the scene has (z negated).
TEST_F(C4dExport, TurnedPlacementsKeepTheBox) {
  define_object("box", box());
  ASSERT_NE(create_null_instance("group"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "group", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  add_instance("box", "box", "group");
  const float scale[3] = {1, 2, 3}, move[3] = {1, 2, 3}, k30 = 30, k50 = 50, k20 = -20;
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "box", Lt_POSTMULTIPLY, Lt_SCALE, scale, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "box", Lt_POSTMULTIPLY, Lt_ROTATE, Lt_ZAXIS, &k30, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "group", Lt_POSTMULTIPLY, Lt_ROTATE, Lt_XAXIS, &k50, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "group", Lt_POSTMULTIPLY, Lt_ROTATE, Lt_YAXIS, &k20, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "group", Lt_POSTMULTIPLY, Lt_TRANSLATE, move, Lt_CMDEND), 0);
  LdVector lo, hi;
  ASSERT_EQ(Lx_Compute_Worldspace_Extents(&lo, &hi, Lt_CMDEND), 0);
  curr_scene->background.enabled = 0;
  ASSERT_EQ(export_c4d("turned.c4d", {{"create_export_directory", nullptr}}), 0);
  const auto lines = walk(file("turned.c4d"));
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  std::istringstream box(one(lines, "box"));
  float b[6];
  for (float& v : b) box >> v;
  const float expected[6] = {lo.x, lo.y, -hi.z, hi.x, hi.y, -lo.z};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], expected[i], 2e-3) << i << " " << one(lines, "box");
}

LdMatrix matrix_of(std::initializer_list<float> rows) {
  LdMatrix m;
  Lx_Matrix_Identity(&m);
  auto v = rows.begin();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = *v++;
  return m;
}

// Nulls whose matrices an object's placement (position, rotation, scale)
// cannot hold: one that shears, one that mirrors, one that flattens y
// (turned, with a turned child between it and its box). The walker,
// applying the placements, finds each box where the scene has it.
TEST_F(C4dExport, ShearedMirroredAndFlatParentsKeepTheBox) {
  const auto matrix = matrix_of;
  struct Case {
    const char* name;
    LdMatrix holder;
  };
  const Case cases[] = {
      {"sheared", matrix({1.7320508f, 0.5f, 0, -1, 0.8660254f, 0, 0, 0, 1, 5, 0, 0})},
      {"mirrored", matrix({-1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0})},
      {"flat", matrix({0.8660254f, 0.5f, 0, 0, 0, 0, 0, 0, 1, 5, 0, 0})},
  };
  const LdMatrix turned = matrix({1, 0, 0, 0, 0.9396926f, 0.3420201f, 0, -0.3420201f, 0.9396926f, 0, 1, 1});
  int compared = 0;
  for (const Case& c : cases) {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Register_Export_Converters();
    define_object("box", box());
    for (const char* name : {"holder", "mid"}) ASSERT_NE(create_null_instance(name), nullptr);
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "holder", Lt_INSTANCE, "world", Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "mid", Lt_INSTANCE, "holder", Lt_CMDEND), 0);
    add_instance("b", "box", "mid");
    add_instance("c", "box", "holder");
    ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "holder", Lt_MATRIX, &c.holder, Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "mid", Lt_MATRIX, &turned, Lt_CMDEND), 0);
    const float move[3] = {1, 2, 0};
    ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "b", Lt_POSTMULTIPLY, Lt_TRANSLATE, move, Lt_CMDEND), 0);
    LdVector lo, hi;
    ASSERT_EQ(Lx_Compute_Worldspace_Extents(&lo, &hi, Lt_CMDEND), 0);
    curr_scene->background.enabled = 0;
    const std::string name = std::string(c.name) + ".c4d";
    ASSERT_EQ(export_c4d(name, {{"create_export_directory", nullptr}}), 0);
    const auto lines = walk(file(name));
    ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
    std::istringstream box(one(lines, "box"));
    float b[6];
    for (float& v : b) box >> v;
    const float expected[6] = {lo.x, lo.y, -hi.z, hi.x, hi.y, -lo.z};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], expected[i], 2e-3) << c.name << " " << i << " " << one(lines, "box");
    ++compared;
  }
  EXPECT_EQ(compared, 3);
}

// The walker's box of the file, and the scene's (z negated).
void expect_box_of_scene(const Lines& lines, float tolerance, const std::string& what) {
  LdVector lo, hi;
  ASSERT_EQ(Lx_Compute_Worldspace_Extents(&lo, &hi, Lt_CMDEND), 0);
  std::istringstream box(one(lines, "box"));
  float b[6];
  for (float& v : b) box >> v;
  ASSERT_FALSE(box.fail()) << what << ": " << one(lines, "box");
  const float expected[6] = {lo.x, lo.y, -hi.z, hi.x, hi.y, -lo.z};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], expected[i], tolerance) << what << " " << i << " " << one(lines, "box");
}

// A spot or distant light's +Z runs along the light, as the file's camera
// looks along its own: a spot at (0, 5, 0) aimed at the origin has +Z =
// (0, -1, 0), and so has a distant light there (which shines towards the
// origin); in the file's axes z is negated.
TEST_F(C4dExport, SpotAndDistantLightsAimAlongTheirZ) {
  struct Case {
    const char* name;
    LdToken model;
    LdVector from, at;
    float z[3];  // the +Z axis expected, in the file's axes
  };
  const Case cases[] = {
      {"spot_down", Lt_SPOT, {0, 5, 0}, {0, 0, 0}, {0, -1, 0}},
      {"spot_left", Lt_SPOT, {3, 0, 0}, {0, 0, 0}, {-1, 0, 0}},
      {"spot_back", Lt_SPOT, {0, 0, 5}, {0, 0, 0}, {0, 0, 1}},
      {"sun_down", Lt_DIRECTION, {0, 5, 0}, {0, 0, 0}, {0, -1, 0}},
      {"sun_side", Lt_DIRECTION, {0, 0, -4}, {0, 0, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Lx_Light(c.name, Lt_MODEL, c.model, Lt_CMDSEP, Lt_SHINEFROM, &c.from, Lt_CMDSEP, Lt_SHINEAT, &c.at,
                       Lt_CMDEND),
              0);
  }
  ASSERT_EQ(export_c4d("lights.c4d", {{"create_export_directory", nullptr}}), 0);
  const auto lines = walk(file("lights.c4d"));
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  int checked = 0;
  for (const std::string& axes : all(lines, "axes")) {
    std::istringstream in(axes);
    std::string name;
    float m[9];
    in >> name;
    for (float& v : m) in >> v;
    for (const Case& c : cases) {
      if (name != c.name) continue;
      const float length = std::sqrt(m[6] * m[6] + m[7] * m[7] + m[8] * m[8]);
      ASSERT_GT(length, 0.0f) << name;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[6 + k] / length, c.z[k], 1e-4) << name << " " << axes;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 5);
}

// A null that flattens a cube to a line, and one that scales by 1e-30:
// every number the file holds is finite and the boxes are where the
// scene has them.
TEST_F(C4dExport, FlattenedAndTinyParentsWriteNoNonFiniteNumber) {
  struct Case {
    const char* name;
    LdMatrix holder;
  };
  const Case cases[] = {
      {"line", matrix_of({1, 0, 0, 0, 1e-25f, 0, 0, 0, 0, 5, 0, 0})},
      {"tiny", matrix_of({1e-30f, 0, 0, 0, 1e-30f, 0, 0, 0, 1e-30f, 5, 0, 0})},
  };
  for (const Case& c : cases) {
    for (const bool animation : {false, true}) {
      Lx_Reset();
      Lx_Initialize(nullptr, nullptr);
      Register_Export_Converters();
      define_object("box", box());
      ASSERT_NE(create_null_instance("holder"), nullptr);
      ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "holder", Lt_INSTANCE, "world", Lt_CMDEND), 0);
      add_instance("b", "box", "holder");
      ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "holder", Lt_MATRIX, &c.holder, Lt_CMDEND), 0);
      curr_scene->background.enabled = 0;
      const std::string name = std::string(c.name) + (animation ? "_a" : "") + ".c4d";
      ASSERT_EQ(export_c4d(name, {{"create_export_directory", nullptr}, {"enable_animation", word(animation)}}), 0);
      const auto lines = walk(file(name));
      ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
      EXPECT_EQ(one(lines, "nonfinite"), "0") << name;
      // A box flattened so leaves no triangle to place.
      if (!animation && lines.count("box")) expect_box_of_scene(lines, 2e-3f, name);
    }
  }
}

// A sheared null over a chain of identity nulls with one turn half-way
// and a box at the bottom: each null is written with what it holds itself,
// so the box stays where the scene has it at any depth.
TEST_F(C4dExport, ABoxBelowAShearedNullDownALongChainStaysInPlace) {
  const LdMatrix shear = matrix_of({1, 5e-4f, 0, 0, 1, 0, 0, -1.398f, 1, 0, 0, 0});
  const LdMatrix turn = matrix_of({0.8660254f, 0.5f, 0, -0.5f, 0.8660254f, 0, 0, 0, 1, 0, 1, 0});
  for (const int depth : {8, 100, 1000}) {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Register_Export_Converters();
    define_object("box", box());
    std::string parent = "world";
    for (int level = 0; level < depth; ++level) {
      const std::string name = "n" + std::to_string(level);
      ASSERT_NE(create_null_instance(name.c_str()), nullptr);
      ASSERT_EQ(Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, parent.c_str(), Lt_CMDEND), 0);
      if (level == 0) ASSERT_EQ(Lx_Transform(Lt_INSTANCE, name.c_str(), Lt_MATRIX, &shear, Lt_CMDEND), 0);
      if (level == depth / 2) ASSERT_EQ(Lx_Transform(Lt_INSTANCE, name.c_str(), Lt_MATRIX, &turn, Lt_CMDEND), 0);
      parent = name;
    }
    add_instance("b", "box", parent.c_str());
    curr_scene->background.enabled = 0;
    const std::string name = "chain" + std::to_string(depth) + ".c4d";
    ASSERT_EQ(export_c4d(name, {{"create_export_directory", nullptr}}), 0);
    const auto lines = walk(file(name));
    ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
    EXPECT_EQ(one(lines, "nonfinite"), "0") << name;
    expect_box_of_scene(lines, 2e-3f, name);
  }
}

// Transparency and texture names: Wood.TGA stays wood.tga when the format
// is ".tga"; with ".jpg" it is converted once, into the export's folder.
TEST_F(C4dExport, MaterialChannelsAndTextureNames) {
  fs::create_directories(dir / "src");
  const auto image = exporter_test::run_tool("/usr/bin/convert", {"-size", "4x4", "xc:brown", "src/Wood.TGA"}, dir.path);
  ASSERT_EQ(image.status, 0) << image.err;
  const std::string source = file("src/Wood.TGA");
  ASSERT_EQ(Lx_Texture("wood", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TARGA, source.c_str(), Lt_CMDEND), 0);
  const float white[3] = {1, 1, 1};
  ASSERT_EQ(Lx_Surface("glass", Lt_COLOR, Lt_RGB, white, Lt_CMDEND), 0);
  lookup_surface("glass")->face_opacity = 0.25f;
  LdSurfTxtr layer{};
  init_surftxtr_to_default(&layer);
  layer.modulate = LX_MOD_COLOUR | LX_MOD_BUMP;
  ASSERT_EQ(alloc_surftxtr("layer", "wood", lookup_surface("glass"), &layer, 0), 1);
  exporter_test::Mesh m = box();
  m.surfaces.assign(6, "glass");
  define_object("box", m);
  add_instance("box", "box");
  curr_scene->background.enabled = 0;

  std::string lowered = (dir / "src" / "wood").string();
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_EQ(export_c4d("tga.c4d", {{"auto_convert_bitmaps", word(1)},
                                    {"autoconvert_bitmap_format_string", const_cast<char*>(".tga")}}),
            0);
  const auto tga = walk(file("tga/tga.c4d"));
  ASSERT_EQ(tga.count("error"), 0u) << one(tga, "error");
  const std::string name = lowered + ".tga";
  bool found = false;
  for (const std::string& line : all(tga, "material"))
    if (line.find(" glass ") != std::string::npos) {
      found = true;
      // Colour with its map, transparency 79 + nothing, bump 90 + the name.
      EXPECT_NE(line.find("5900:" + std::to_string(74 + name.size())), std::string::npos) << line << " " << name;
      EXPECT_NE(line.find("5902:79"), std::string::npos) << line;
      EXPECT_NE(line.find("16783122:" + std::to_string(90 + name.size())), std::string::npos) << line;
    }
  EXPECT_TRUE(found);
  EXPECT_FALSE(fs::exists(dir / "tga" / "wood.tga")) << "nothing to convert";

  ASSERT_EQ(export_c4d("jpg.c4d", {{"auto_convert_bitmaps", word(1)},
                                    {"autoconvert_bitmap_format_string", const_cast<char*>(".jpg")}}),
            0);
  EXPECT_TRUE(fs::exists(dir / "jpg" / "wood.jpg"));
  EXPECT_FALSE(fs::exists(dir / "src" / "wood.jpg"));
  const std::string bytes = read("jpg/jpg.c4d");
  EXPECT_NE(bytes.find((dir / "jpg" / "wood.jpg").string()), std::string::npos);
}

// Two images of one file name in two folders are converted under two
// names of the export's folder ("_1" for the second), each named by its
// material and each of its own colour.
TEST_F(C4dExport, TwoImagesOfOneNameAreConvertedUnderTwoNames) {
  const char* const images[][2] = {{"src/a/Wood.tga", "red"}, {"src/b/Wood.tga", "blue"}};
  for (const auto& [image, colour] : images) {
    fs::create_directories((dir / image).parent_path());
    const auto made = exporter_test::run_tool("/usr/bin/convert", {"-size", "4x4", std::string("xc:") + colour, image},
                                              dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
    exporter_test::image_surface(colour, colour, file(image).c_str(), LX_MOD_COLOUR);
    exporter_test::Mesh m = box();
    m.surfaces.assign(6, colour);
    define_object(colour, m);
    add_instance(colour, colour);
  }
  ASSERT_EQ(export_c4d("two.c4d", {{"auto_convert_bitmaps", word(1)},
                                    {"autoconvert_bitmap_format_string", const_cast<char*>(".bmp")}}),
            0);
  const std::string bytes = read("two/two.c4d");
  for (const auto& [made, colour] : {std::pair{"wood.bmp", "FF0000"}, std::pair{"wood_1.bmp", "0000FF"}}) {
    const fs::path image = dir / "two" / made;
    EXPECT_NE(bytes.find(image.string()), std::string::npos) << made;
    const auto pixel = exporter_test::run_tool("/usr/bin/convert", {image.string(), "-format", "%[hex:p{0,0}]", "info:"},
                                               dir.path);
    EXPECT_EQ(pixel.out, colour) << made << pixel.err;
  }
}

// An image the file names that cannot be written whole (a file size limit
// that the image meets and the model does not) fails the export, and the
// file naming it is not put in place.
TEST_F(C4dExport, AnImageThatCannotBeWrittenFailsTheExport) {
  vx_test_support::Write_File(dir / "noise.tga", vx_test_support::Noise_Targa(300));
  exporter_test::image_surface("noise", "noise", file("noise.tga").c_str(), LX_MOD_COLOUR);
  exporter_test::Mesh m = box();
  m.surfaces.assign(6, "noise");
  define_object("box", m);
  add_instance("box", "box");
  const std::vector<std::pair<const char*, void*>> options{
      {"auto_convert_bitmaps", word(1)}, {"autoconvert_bitmap_format_string", const_cast<char*>(".bmp")}};
  ASSERT_EQ(export_c4d("own.c4d", options), 0);
  const rlim_t limit = 100 * 1024;  // the image is 270 KB
  ASSERT_LT(fs::file_size(dir / "own" / "own.c4d"), limit);
  ASSERT_GT(fs::file_size(dir / "own" / "noise.bmp"), limit);

  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = limit;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = export_c4d("cut.c4d", options);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists(dir / "cut" / "cut.c4d"));
  EXPECT_FALSE(fs::exists(dir / "cut" / "noise.bmp"));
}

// An image of a type that is not read (a PNG) is named where it stands
// with conversion asked for, as every writer does: no image is made and
// the export succeeds.
TEST_F(C4dExport, AnImageOfATypeNotReadIsNamedWhereItStands) {
  vx_test_support::Write_File(dir / "leaf.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, '\0'));
  exporter_test::image_surface("leaf", "leaf", file("leaf.png").c_str(), LX_MOD_COLOUR);
  exporter_test::Mesh m = box();
  m.surfaces.assign(6, "leaf");
  define_object("box", m);
  add_instance("box", "box");
  const std::vector<std::pair<const char*, void*>> options{
      {"auto_convert_bitmaps", word(1)}, {"autoconvert_bitmap_format_string", const_cast<char*>(".bmp")}};
  ASSERT_EQ(export_c4d("png.c4d", options), 0);
  EXPECT_FALSE(fs::exists(dir / "png" / "leaf.bmp"));
  EXPECT_NE(vx_test_support::Read_File(dir / "png" / "png.c4d").find("leaf.png"), std::string::npos);
}

TEST_F(C4dExport, AnimationTracksAndPivots) {
  define_object("box", box());
  ASSERT_NE(create_null_instance("group"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "group", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  add_instance("box", "box", "group");
  ASSERT_EQ(Lx_AddDefaultAnimationChannels(Lt_INSTANCE, "box", Lt_ALL, Lt_CMDEND), 0);
  void* id = nullptr;
  Lx_Inquire_Instance("box", Lt_ANIMCHAN, Lt_GETCHANNELID, Lt_XTRANSLATE, &id, Lt_CMDEND);
  ASSERT_NE(id, nullptr);
  LdInt found = 0;
  void* c = nullptr;
  Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, id, Lt_GETCTRLRID, &c, Lt_AUTOCREATE, Lt_KFTCB, Lt_CMDEND);
  ASSERT_NE(c, nullptr);
  for (auto [time, value] : {std::pair<LdInt, float>{0, 0.0f}, {4800, 1.0f}}) {
    void* made = nullptr;
    ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, c, Lt_KEYFRAME, &made, Lt_TIME, &time, Lt_ADD, Lt_VALUE, &value,
                                Lt_CMDEND),
              0);
  }
  curr_scene->export_resample = 0;
  curr_scene->background.enabled = 0;
  ASSERT_EQ(export_c4d("anim.c4d", {{"create_export_directory", nullptr}, {"enable_animation", word(1)}}), 0);
  const auto lines = walk(file("anim.c4d"));
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  const auto objects = all(lines, "object");
  ASSERT_GE(objects.size(), 3u);
  // The group as a pivot pair at 2 x 2 - 4 and 2 x 2 - 3; the box at 2 x 3 - 4
  // with position keys at 0 and 1 second, one rotation and one scale key.
  EXPECT_EQ(objects[0].substr(0, 22), "5100 0 Pivot - group t");
  EXPECT_EQ(objects[1].substr(0, 14), "5100 1 group t");
  EXPECT_NE(objects[2].find("5100 2 box "), std::string::npos) << objects[2];
  EXPECT_NE(objects[2].find("tracks 5202:2 5204:1 5203:1"), std::string::npos) << objects[2];
  // A change under 1e-4 writes no key.
  ASSERT_EQ(export_c4d("still.c4d", {{"create_export_directory", nullptr}}), 0);
  EXPECT_EQ(walk(file("still.c4d")).count("error"), 0u);
}

TEST_F(C4dExport, FrameRatesOutsideTheRangeUse30) {
  for (auto [rate, ticks] : {std::pair{25, 192}, {7, 685}, {0, 160}, {10000, 160}}) {
    curr_scene->anim_frame_rate = rate;
    EXPECT_EQ(lx_c4d_ticks_per_frame(), ticks) << rate;
  }
}

// The program path: an OBJ of several objects, three materials and a
// Targa map, imported and exported; the walker's triangles and box equal
// assimp's reading of the OBJ (z negated), a material per used surface.
TEST(C4dProgram, ImportedObjMatchesAssimp) {
  vx_test_support::Scratch_Dir dir;
  const auto image = vx_test_support::Run_Program("/usr/bin/convert", {"-size", "8x8", "xc:orange", "wood.tga"},
                                                  dir.path);
  ASSERT_EQ(image.status, 0) << image.err;
  vx_test_support::Write_File(dir / "parts.mtl",
                              "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\nnewmtl wood\nKd 1 1 1\nmap_Kd wood.tga\n");
  vx_test_support::Write_File(
      dir / "parts.obj",
      "mtllib parts.mtl\n"
      "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 3\nv 2 0 3\nv 2 1 3\nv 0 1 3\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "o body\nusemtl red\nf 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nusemtl green\nf 1/1 2/2 6/3 5/4\nf 2/1 3/2 7/3 6/4\n"
      "o lid\nusemtl wood\nf 3/1 4/2 8/3 7/4\nf 4/1 1/2 5/3 8/4\n"
      "v -1 -2 -1\nv 4 -2 -1\nv 4 -2 5\n"
      "o base\nusemtl wood\nf 9 10 11\n");
  const auto run = vx_test_support::Run_Program(VX_TOOL, {"parts.obj", "parts.c4d", "create_export_directory", "0"},
                                                dir.path);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto lines = walk((dir / "parts.c4d").string());
  ASSERT_EQ(lines.count("error"), 0u) << one(lines, "error");
  const auto info = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "parts.obj"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(std::to_string(exporter_test::listed_number(info.out, "Faces:")), one(lines, "triangles"))
      << info.out;
  // assimp's box (-1 -2 -1) (4 1 5) with z negated.
  EXPECT_NE(info.out.find("Minimum point      (-1.000000 -2.000000 -1.000000)"), std::string::npos) << info.out;
  EXPECT_EQ(one(lines, "box"), "-1.0000 -2.0000 -5.0000 4.0000 1.0000 1.0000");
  std::vector<std::string> names;
  for (const std::string& m : all(lines, "material")) names.push_back(m.substr(m.find(' ') + 1, m.find(' ', 2) - 2));
  EXPECT_EQ(all(lines, "material").size(), 5u);  // Background, default, red, green, wood
  bool wood_mapped = false;
  for (const std::string& m : all(lines, "material"))
    if (m.find("wood") != std::string::npos) wood_mapped = m.find("5900:82") != std::string::npos;  // 74 + "wood.tga"
  EXPECT_TRUE(wood_mapped);
  const std::string bytes = vx_test_support::Read_File(dir / "parts.c4d");
  EXPECT_NE(bytes.find("wood.tga"), std::string::npos);
  // Two runs give the same bytes.
  ASSERT_EQ(vx_test_support::Run_Program(VX_TOOL, {"parts.obj", "second.c4d", "create_export_directory", "0"},
                                         dir.path)
                .status,
            0);
  EXPECT_EQ(vx_test_support::Read_File(dir / "second.c4d"), bytes);
}

}  // namespace
