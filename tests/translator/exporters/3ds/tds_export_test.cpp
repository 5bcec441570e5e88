// The 3D Studio exporter in-process: the chunk tree and its lengths, read
// back by lib3ds; the output names; options; the split of large meshes;
// materials and texture-map names; lights and camera; and files that
// cannot be written or exports that are interrupted.
#include <gtest/gtest.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "tests/translator/exporters/3ds/tds_chunks.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_surface.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/3ds/tds_export.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::add_instance;
using exporter_test::define_object;
using exporter_test::Option;
using exporter_test::reported;
using tds_test::Chunk;

// A strip of 2 x columns vertices with columns - 1 quads; `extra` adds one
// triangle with a vertex of its own.
exporter_test::Mesh strip(int columns, bool extra = false) {
  // Column i adds a bottom vertex at y = 0 and a top vertex at y = 1. Polygons count vertices from
  // 1, so those two are numbers 2i + 1 and 2i + 2.
  exporter_test::Mesh m;
  for (int i = 0; i < columns; ++i) {
    m.vertices.push_back({static_cast<float>(i), 0, 0});
    m.vertices.push_back({static_cast<float>(i), 1, 0});
  }
  // For three columns the quads are {1, 3, 4, 2} and {3, 5, 6, 4}, so neighbours share an edge.
  // The condition i + 1 < columns leaves a strip of one column without polygons.
  for (int i = 0; i + 1 < columns; ++i) m.polygons.push_back({2 * i + 1, 2 * i + 3, 2 * i + 4, 2 * i + 2});
  if (extra) {
    m.vertices.push_back({-1, 0, 0});
    // The vertex has just been pushed, so the size is its number counted from 1. With 32750
    // columns the triangle is {65501, 1, 2}, which ties the last vertex of the mesh to the first
    // two.
    m.polygons.push_back({static_cast<std::int32_t>(m.vertices.size()), 1, 2});
  }
  return m;
}

// Owns the file that lib3ds loads, and frees it at the end of the scope, so mesh, material and
// light pointers taken from it must not outlive this object. A file that cannot be loaded leaves
// `file` null.
struct Lib3ds {
  Lib3dsFile* file;
  explicit Lib3ds(const std::string& path) : file(lib3ds_file_load(path.c_str())) {}
  ~Lib3ds() {
    if (file) lib3ds_file_free(file);
  }
  // Walks the linked list of meshes through `file` without testing it, so a test must assert that
  // `file` is not null before it calls this.
  int meshes() const {
    int n = 0;
    for (Lib3dsMesh* m = file->meshes; m; m = m->next) ++n;
    return n;
  }
};

// Each test builds a scene, runs the exporter in this process through export_3ds(), and then looks
// at the result in two ways: tree() for the raw chunks and Lib3ds for what an independent reader
// makes of them.
class TdsExport : public exporter_test::Exporter_Test {
 protected:
  // The interrupt handler is removed here as well as in the test that sets it, because an ASSERT
  // that fails leaves a test early and the handler would otherwise stay set for the next export.
  void TearDown() override {
    Lx_Reset_User_Interrupt_Handler();
    exporter_test::Exporter_Test::TearDown();
  }
  // Returns the exporter's status, which the tests expect to be 0 for a written file and 1 for a
  // failed or interrupted export. `stats` may stay null when a test does not need the counts.
  int export_3ds(const std::string& name, const std::vector<Option>& options = {}, Export_Stats* stats = nullptr) {
    return exporter_test::run_exporter(LX_Export_3D_Studio_File, file(name), options, stats);
  }
  // The file's chunk tree, checked for exact lengths.
  Chunk tree(const std::string& name) {
    // The raw text stays in the member because chunk offsets are positions in it. Each call
    // replaces it, so offsets from an earlier tree must not be used with the new bytes.
    bytes = read(name);
    Chunk root;
    std::string error;
    // This is an EXPECT, since ASSERT cannot be used in a function that returns a value. After a
    // bad read the test goes on with whatever part of the tree was filled in.
    EXPECT_TRUE(tds_test::read_file(bytes, root, error)) << error;
    return root;
  }
  std::string bytes;
};

TEST_F(TdsExport, EmptySceneIsACompleteFileInTheFixedOrder) {
  Export_Stats stats{};
  ASSERT_EQ(export_3ds("empty.3ds", {}, &stats), 0);
  const Chunk root = tree("empty.3ds");
  EXPECT_EQ(root.ids(), (std::vector<std::uint16_t>{0x0002, 0x3D3D, 0xB000}));
  // The outer length covers the file; the mesh data's length is at byte 18
  // and the key-frame section follows it to the end.
  EXPECT_EQ(tds_test::u32(bytes, 2), bytes.size());
  // A chunk starts with a two-byte id and a four-byte length. The outer header takes bytes 0 to 5
  // and the first child bytes 6 to 15, so the second child starts at 16 and its length at 18.
  EXPECT_EQ(tds_test::u32(bytes, 18), root.children[1].length);
  EXPECT_EQ(root.children[2].offset + root.children[2].length, bytes.size());
  const Chunk& data = root.children[1];
  // Comparing the whole list of ids checks the order as well as the presence of each chunk, and
  // fails on one chunk too many.
  EXPECT_EQ(data.ids(), (std::vector<std::uint16_t>{0x3D3E, 0xAFFF, 0x7001, 0x2100, 0x1200, 0x1201, 0x4000}));
  const Chunk* layout = data.find(0x7001);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->children.size(), 11u);
  // Nothing was added to the scene, so the one surface and one camera counted are its defaults.
  // Both are read back below as "default#1", which is allowed because names are unique per kind
  // only.
  EXPECT_EQ(stats.surfaces, 1);
  EXPECT_EQ(stats.cameras, 1);
  EXPECT_EQ(stats.objects, 0);

  Lib3ds read_back(file("empty.3ds"));
  ASSERT_NE(read_back.file, nullptr);
  ASSERT_NE(read_back.file->materials, nullptr);
  EXPECT_STREQ(read_back.file->materials->name, "default#1");
  EXPECT_EQ(read_back.file->materials->next, nullptr);
  EXPECT_EQ(read_back.meshes(), 0);
  ASSERT_NE(read_back.file->cameras, nullptr);
  EXPECT_STREQ(read_back.file->cameras->name, "default#1");
}

TEST_F(TdsExport, OutputNamesAreShortAndUniquePerKind) {
  // The names expected below depend on which ones were given out before, so the tables are set up
  // anew first.
  LX_3DS_Names_Init();
  EXPECT_EQ(lx_3ds_make_unique_name("abc", 10, TDS_KIND_INSTANCE), "abc");
  std::vector<std::string> names;
  // "abc" itself is taken by the call above, so these ten requests all need a number. It stands at
  // the right end of ten characters with underscores between: three letters, six underscores and
  // "1", or five underscores and "10".
  for (int i = 0; i < 10; ++i) names.push_back(lx_3ds_make_unique_name("abc", 10, TDS_KIND_INSTANCE));
  EXPECT_EQ(names[0], "abc______1");
  EXPECT_EQ(names[1], "abc______2");
  EXPECT_EQ(names[8], "abc______9");
  EXPECT_EQ(names[9], "abc_____10");
  // Names that agree in their first ten characters still differ.
  const std::string a = lx_3ds_make_unique_name("wheel_front_left", 10, TDS_KIND_INSTANCE);
  const std::string b = lx_3ds_make_unique_name("wheel_front_right", 10, TDS_KIND_INSTANCE);
  // Both sources cut to "wheel_fron". The first keeps it; for the second the number replaces the
  // last letter, which gives "wheel_fro1", still ten characters long.
  EXPECT_EQ(a, "wheel_fron");
  EXPECT_EQ(b, "wheel_fro1");
  // Another kind may share an output name; trailing blanks go.
  EXPECT_EQ(lx_3ds_make_unique_name("abc", 10, TDS_KIND_LIGHT), "abc");
  // Cutting comes before trimming: four letters and six blanks fill the ten characters, the x
  // falls off, and then the blanks are dropped.
  EXPECT_EQ(lx_3ds_make_unique_name("lamp      x", 10, TDS_KIND_LIGHT), "lamp");
  // A surface called "default" gets "#1" on its first request, with no clash needed, unlike the
  // numbered names above.
  EXPECT_EQ(lx_3ds_make_unique_name("default", 16, TDS_KIND_SURFACE), "default#1");
  EXPECT_STREQ(LX_3DS_Translate_Name(TDS_KIND_INSTANCE, "wheel_front_right"), "wheel_fro1");
  // "abc" was requested eleven times for instances, yet the lookup gives the first output name,
  // not the latest.
  EXPECT_STREQ(LX_3DS_Translate_Name(TDS_KIND_INSTANCE, "abc"), "abc");
  // No camera name was registered here, and a source name that is not found comes back unchanged.
  EXPECT_STREQ(LX_3DS_Translate_Name(TDS_KIND_CAMERA, "none"), "none");
}

// Where many names cut to the same ten letters, and many such groups are
// numbered alike (the null nodes of a long chain, "null - N0" on), each name
// is still the first free one counting from 1.
TEST_F(TdsExport, NumberedNamesAreTheFirstFreeOnesInALongChain) {
  LX_3DS_Names_Init();
  // Counting on from the number a cut name last reached skips only
  // numbers whose names were taken, and names stay taken.
  std::set<std::string> given;
  // Holds, for each cut name, the last number tried for it. Sources that cut to the same text
  // share one count, while the set of given names is common to all of them.
  std::map<std::string, unsigned> reached;
  // A plain model of the naming rule, kept apart from the exporter's code so that the two can be
  // compared name by name.
  auto first_free = [&](const std::string& source) {
    const std::string working = source.substr(0, 10);
    std::string output = working;
    // `n` refers into the map, so the count survives the call, and the body advances it. "null -
    // N100" cuts to "null - N10", which is taken; numbers 1 to 99 give "null - N11" and the like,
    // all taken by earlier nodes, so the result is "null - 100".
    for (unsigned& n = reached[working]; given.count(output);) {
      const std::string digits = std::to_string(++n);
      // The text is padded before it is cut to the space the digits leave, so both short and full
      // names end up ten characters long: "Pivot" with 1 becomes "Pivot____1" and "Scale Axis"
      // becomes "Scale Axi1".
      output = (working + std::string(20, '_')).substr(0, 10 - digits.size()) + digits;
    }
    given.insert(output);
    return output;
  };
  int compared = 0;
  for (int i = 0; i < 2000; ++i) {
    // Each round asks for one name from the long chain and one heavily repeated name; "Scale Axis"
    // comes up when i is a multiple of 7 and "Pivot" otherwise.
    for (const std::string source : {"null - N" + std::to_string(i), std::string(i % 7 ? "Pivot" : "Scale Axis")}) {
      ASSERT_EQ(lx_3ds_make_unique_name(source.c_str(), 10, TDS_KIND_INSTANCE), first_free(source)) << source;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 4000);
  // The set holds as many names as there were requests, so no output name was given twice.
  EXPECT_EQ(given.size(), 4000u);
}

TEST_F(TdsExport, FlagsTakeTheLowByteAndUnknownOptionsAreReported) {
  // 256 is 0x100, whose low byte is 0, so the option counts as off. The unknown option is reported
  // but does not fail the export, which still returns 0.
  ASSERT_EQ(export_3ds("off.3ds", {{"enable_viewprot_info", 256}, {"no_such_option", 1}}), 0);
  EXPECT_EQ(tree("off.3ds").children[1].find(0x7001), nullptr);
  EXPECT_TRUE(reported("ERR_GEOM_EXPORT_BAD_TOKEN"));
  // 257 is 0x101, whose low byte is 1, so the same option is on and the chunk is written.
  ASSERT_EQ(export_3ds("on.3ds", {{"enable_viewprot_info", 257}}), 0);
  EXPECT_NE(tree("on.3ds").children[1].find(0x7001), nullptr);
}

TEST_F(TdsExport, StripWithSmoothingGroupsAndFaceMaterials) {
  const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
  ASSERT_EQ(Lx_Surface("red", Lt_COLOR, Lt_RGB, red, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("blue", Lt_COLOR, Lt_RGB, blue, Lt_CMDEND), 0);
  exporter_test::Mesh m = strip(3);
  m.normals.assign(m.vertices.size(), LdVector{0, 0, 1});
  // One surface per polygon. The strip has two quads, and each becomes two triangles, so faces 0
  // and 1 are red and faces 2 and 3 are blue; the checks on faces 0 and 3 look at both ends.
  m.surfaces = {"red", "blue"};
  define_object("two", m);
  add_instance("two", "two");
  Export_Stats stats{};
  ASSERT_EQ(export_3ds("two.3ds", {}, &stats), 0);
  const Chunk root = tree("two.3ds");
  EXPECT_EQ(stats.objects, 1);
  EXPECT_EQ(stats.polygons, 4);

  Lib3ds read_back(file("two.3ds"));
  ASSERT_NE(read_back.file, nullptr);
  ASSERT_EQ(read_back.meshes(), 1);
  const Lib3dsMesh* mesh = read_back.file->meshes;
  EXPECT_STREQ(mesh->name, "two");
  EXPECT_EQ(mesh->points, 6u);
  ASSERT_EQ(mesh->faces, 4u);
  EXPECT_STREQ(mesh->faceL[0].material, "red");
  EXPECT_STREQ(mesh->faceL[3].material, "blue");
  for (unsigned f = 0; f < mesh->faces; ++f) EXPECT_NE(mesh->faceL[f].smoothing, 0u) << f;
  // (x, y, z) is written as (x, -z, y).
  for (unsigned p = 0; p < mesh->points; ++p) EXPECT_EQ(mesh->pointL[p].pos[1], 0.0f);
  int materials = 0;
  for (Lib3dsMaterial* mat = read_back.file->materials; mat; mat = mat->next) ++materials;
  EXPECT_EQ(materials, 3);  // default#1, red, blue
}

// `objects` is the number of meshes expected in the file, and a case has 2 x columns vertices,
// plus one when `extra` is set.
struct Split_Case {
  int columns;
  bool extra;
  int objects;
};

TEST_F(TdsExport, MeshesSplitBelowTheFormatsCounts) {
  // The vertex counts are 65500, 65501 and 100000. The first two stand on either side of the
  // limit: 65500 still fits in one mesh, and a single vertex more forces a split.
  const Split_Case cases[] = {{32750, false, 1}, {32750, true, 2}, {50000, false, 2}};
  for (const Split_Case& c : cases) {
    SCOPED_TRACE(c.columns * 2 + (c.extra ? 1 : 0));
    // Every case defines "grid" again, so the toolkit is restarted to begin with an empty scene.
    // The capture of reports is started again afterwards for the split message checked at the end
    // of the case.
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    vx_reports::start_capture(exporter_test::keep_report);
    const exporter_test::Mesh m = strip(c.columns, c.extra);
    define_object("grid", m);
    add_instance("grid", "grid");
    Export_Stats stats{};
    ASSERT_EQ(export_3ds("grid.3ds", {{"enable_smoothing", 0}}, &stats), 0);
    // The returned tree is not needed; the call is made for its check of the chunk lengths, which
    // matters most for files of this size.
    tree("grid.3ds");
    Lib3ds read_back(file("grid.3ds"));
    ASSERT_NE(read_back.file, nullptr);
    EXPECT_EQ(read_back.meshes(), c.objects);
    EXPECT_EQ(stats.objects, c.objects);
    long long faces = 0, points = 0;
    int piece = 0;
    for (Lib3dsMesh* mesh = read_back.file->meshes; mesh; mesh = mesh->next) {
      ++piece;
      // A mesh that was not split may hold exactly 65500 points, while each piece of a split mesh
      // must stay below that.
      EXPECT_LT(mesh->points, 65500u + (c.objects == 1 ? 1u : 0u));
      faces += mesh->faces;
      points += mesh->points;
      // A split numbers every piece, the first one too: "grid", five underscores and one digit
      // make the ten characters "grid_____1".
      if (c.objects > 1) EXPECT_EQ(mesh->name, "grid" + std::string(5, '_') + std::to_string(piece));
      // Face corners count from 0 within their own piece, so a corner still numbered as in the
      // whole mesh would point past the piece's last point.
      for (unsigned f = 0; f < mesh->faces; ++f)
        for (int k = 0; k < 3; ++k) ASSERT_LT(mesh->faceL[f].points[k], mesh->points);
    }
    // Two triangles per quad, and the extra one: 50000 columns give 99998 faces over all pieces.
    // Any face lost or written twice at a boundary changes the sum.
    EXPECT_EQ(faces, 2LL * (c.columns - 1) + (c.extra ? 1 : 0));
    // Vertices on a piece boundary are repeated in both pieces.
    EXPECT_GE(points, static_cast<long long>(m.vertices.size()));
    if (c.objects > 1) EXPECT_TRUE(reported("INFO_EXPORT_3DS_SPLIT"));
  }
}

TEST_F(TdsExport, MaterialsFromSurfaceSettings) {
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  ASSERT_EQ(Lx_Surface("chrome", Lt_COLOR, Lt_RGB, grey, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("matte", Lt_COLOR, Lt_RGB, grey, Lt_CMDEND), 0);
  // The settings go straight into the surface record, which allows values such as a NaN opacity to
  // reach the exporter.
  Surface_Type* chrome = lookup_surface("chrome");
  Surface_Type* matte = lookup_surface("matte");
  ASSERT_NE(chrome, nullptr);
  chrome->specular_model = LX_CODE_PHONG;
  chrome->phong_metal = 0.95f;
  chrome->diffuse = 0.8f;
  chrome->shininess = 20;
  chrome->face_opacity = std::numeric_limits<float>::quiet_NaN();
  matte->shading_override = LX_CODE_FLAT;
  matte->specular_model = LX_CODE_BLINN;
  exporter_test::Mesh m = strip(3);
  m.surfaces = {"chrome", "matte"};
  define_object("pair", m);
  add_instance("pair", "pair");
  ASSERT_EQ(export_3ds("mat.3ds"), 0);
  tree("mat.3ds");
  Lib3ds read_back(file("mat.3ds"));
  ASSERT_NE(read_back.file, nullptr);
  const Lib3dsMaterial* c = lib3ds_file_material_by_name(read_back.file, "chrome");
  const Lib3dsMaterial* f = lib3ds_file_material_by_name(read_back.file, "matte");
  ASSERT_NE(c, nullptr);
  ASSERT_NE(f, nullptr);
  // The Phong model with a phong_metal of 0.95 gives 4, the metal case. For "matte" the flat
  // shading override wins over its Blinn model and gives 1.
  EXPECT_EQ(c->shading, 4);
  EXPECT_EQ(f->shading, 1);
  // Metal: diffuse doubled, then cut so that no component passes 1.
  EXPECT_NEAR(c->diffuse[0], 0.8f, 0.01f);
  EXPECT_NEAR(f->diffuse[0], 0.5f * lookup_surface("matte")->diffuse, 0.01f);
  // A NaN opacity writes a transparency of 0.
  EXPECT_EQ(c->transparency, 0.0f);
}

TEST_F(TdsExport, SaturatingConversions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(lx_3ds_colour_byte(nan, 1), 0);
  EXPECT_EQ(lx_3ds_colour_byte(2.0f, 1), 255);
  EXPECT_EQ(lx_3ds_colour_byte(-1.0f, 1), 0);
  // 0.5 x 255 is 127.5, and the fraction is dropped rather than rounded up.
  EXPECT_EQ(lx_3ds_colour_byte(0.5f, 1), 127);
  EXPECT_EQ(lx_3ds_colour_byte(1.0f, 1e30f), 255);
  EXPECT_EQ(lx_3ds_percentage(nan), 0);
  EXPECT_EQ(lx_3ds_percentage(5.0f), 100);
  // The two ends differ: values above 1 stop at 100, but negative ones are kept, as -25 below
  // shows, down to the smallest 16-bit integer.
  EXPECT_EQ(lx_3ds_percentage(-1e9f), -32768);
  EXPECT_EQ(lx_3ds_percentage(-0.25f), -25);
  EXPECT_EQ(lx_3ds_percentage(0.5f), 50);
}

TEST_F(TdsExport, TextureFileNamesAreShortAndUnique) {
  // The texture list and the options in tds_out are global, so both are cleared before names are
  // asked for; an entry left in the list could change the expected name or count.
  lx_3ds_free_texture_list();
  tds_out = {};
  tds_out.auto_convert_bitmaps = 0;
  // The folder is dropped, letters become lower case, the blank becomes an underscore, and the
  // base name is cut to eight characters. With conversion off the .jpg ending stays, while the
  // .png below becomes .tif.
  EXPECT_EQ(lx_3ds_map_name("/maps/Brick Wall.JPG"), "brick_wa.jpg");
  EXPECT_EQ(lx_3ds_map_name("/maps/Brick Wall.JPG"), "brick_wa.jpg");  // registered once
  EXPECT_EQ(lx_3ds_texture_list().size(), 1u);
  EXPECT_EQ(lx_3ds_map_name("/maps/noise.png"), "noise.tif");

  lx_3ds_free_texture_list();
  tds_out.auto_convert_bitmaps = 1;
  tds_out.has_autoconvert_format = true;
  tds_out.autoconvert_bitmap_format_string = ".tga";
  EXPECT_EQ(lx_3ds_map_name("a/texture1.tga"), "texture1.tga");
  // The same base name from another folder is a different image, so it needs its own name. The
  // first clash replaces the last character with A.
  EXPECT_EQ(lx_3ds_map_name("b/texture1.gif"), "textureA.tga");  // written upper-cased
  // These 25 clashes use up the letters B to Z. The next clash is the 27th, and its number takes
  // the place of two characters: "textur27".
  for (int i = 2; i <= 26; ++i) lx_3ds_map_name(("c" + std::to_string(i) + "/texture1.gif").c_str());
  EXPECT_EQ(lx_3ds_map_name("z/texture1.gif"), "textur27.tga");
  // One plain name, 26 with letters and one with a number.
  ASSERT_EQ(lx_3ds_texture_list().size(), 28u);
  EXPECT_EQ(lx_3ds_texture_list()[1].source, "b/texture1.gif");
  EXPECT_EQ(lx_3ds_texture_list()[1].type, Lt_TARGA);
  lx_3ds_free_texture_list();
}

// A surface whose one image layer modulates colour, diffuse and bump.
void brick_surface(const char* image) {
  ASSERT_EQ(Lx_Texture("brick", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_JPEG, image, Lt_CMDEND), 0);
  const float white[3] = {1, 1, 1};
  ASSERT_EQ(Lx_Surface("brick", Lt_COLOR, Lt_RGB, white, Lt_CMDEND), 0);
  LdSurfTxtr layer{};
  // The defaults are filled in first, so that only the fields set below differ from an ordinary
  // layer.
  init_surftxtr_to_default(&layer);
  layer.modulate = 0x1 | 0x400 | 0x2;
  layer.blend[0] = 0.75f;
  layer.u_scale = 2;
  layer.v_scale = 4;
  layer.multiplier[LX_LS_BUMPU] = 2;
  layer.multiplier[LX_LS_DIFFUSE] = 1;
  // Success is 1 here, unlike the Lx calls above, which return 0.
  ASSERT_EQ(alloc_surftxtr("layer", "brick", lookup_surface("brick"), &layer, 0), 1);
}

TEST_F(TdsExport, TextureMapsOfALayerAreReadBack) {
  brick_surface("/maps/Brick Wall.JPG");
  exporter_test::Mesh m = strip(2);
  m.surfaces = {"brick"};
  define_object("wall", m);
  add_instance("wall", "wall");
  ASSERT_EQ(export_3ds("wall.3ds", {{"auto_convert_bitmaps", 0}}), 0);
  tree("wall.3ds");
  Lib3ds read_back(file("wall.3ds"));
  ASSERT_NE(read_back.file, nullptr);
  const Lib3dsMaterial* mat = lib3ds_file_material_by_name(read_back.file, "brick");
  ASSERT_NE(mat, nullptr);
  // Colour and diffuse of one layer: the first and the second texture map.
  EXPECT_STREQ(mat->texture1_map.name, "BRICK_WA.JPG");
  EXPECT_NEAR(mat->texture1_map.percent, 0.75f, 0.01f);
  EXPECT_STREQ(mat->texture2_map.name, "BRICK_WA.JPG");
  EXPECT_NEAR(mat->texture2_map.percent, 0.5f, 0.01f);
  EXPECT_STREQ(mat->bump_map.name, "BRICK_WA.JPG");
  EXPECT_NEAR(mat->bump_map.percent, 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(mat->texture1_map.scale[0], 2.0f);
  EXPECT_FLOAT_EQ(mat->texture1_map.scale[1], 4.0f);
  // The offset depends on the scale: with u_scale 2 it is 0.5 / 2 - 0.5 = -0.25.
  EXPECT_FLOAT_EQ(mat->texture1_map.offset[0], 0.5f / 2 - 0.5f);
}

// With a format asked for, the layer's image is converted into the
// export's folder under the very name the file gives it (a reader on a
// system that minds case looks for that name), and assimp finds the
// material's texture.
TEST_F(TdsExport, TextureImagesAreConverted) {
  std::filesystem::create_directories(dir / "src");
  // Conversion has to read real pixels, so a small image is made first. It lies in src and the
  // export goes to out, which lets the checks below tell the two folders apart.
  const auto made = exporter_test::run_tool("/usr/bin/convert", {"-size", "8x8", "xc:firebrick", "src/Brick.jpg"},
                                            dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  brick_surface(file("src/Brick.jpg").c_str());
  exporter_test::Mesh m = strip(2);
  m.surfaces = {"brick"};
  m.textures = std::vector<LdVector>(m.vertices.size(), LdVector{0.5f, 0.5f, 0});
  define_object("wall", m);
  add_instance("wall", "wall");
  std::filesystem::create_directories(dir / "out");
  ASSERT_EQ(export_3ds("out/wall.3ds", {{"auto_convert_bitmaps", 1}, {"autoconvert_bitmap_format_string", 0, ".tga"}}),
            0);
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "BRICK.TGA"));
  EXPECT_FALSE(std::filesystem::exists(dir / "src" / "BRICK.TGA"));
  const auto info = exporter_test::run_tool("/usr/bin/assimp", {"info", "out/wall.3ds"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  Lib3ds read_back(file("out/wall.3ds"));
  ASSERT_NE(read_back.file, nullptr);
  const Lib3dsMaterial* mat = lib3ds_file_material_by_name(read_back.file, "brick");
  ASSERT_NE(mat, nullptr);
  EXPECT_STREQ(mat->texture1_map.name, "BRICK.TGA");
  // This looks at the format of the image data, so a JPEG that was merely copied under the new
  // name would fail.
  const auto identify = exporter_test::run_tool("/usr/bin/identify", {"-format", "%m", "out/BRICK.TGA"}, dir.path);
  EXPECT_EQ(identify.out, "TGA");
}

// Adds a light with its own record to the current scene. The type is set after the defaults so
// that they cannot overwrite it. The node keeps the allocated record as its payload, and the tests
// do not free it.
Comm_Type* make_light(const char* name, LdToken type) {
  Comm_Type* node = add_light(name, 0);
  auto* l = static_cast<LX_Light_Struct*>(std::calloc(1, sizeof(LX_Light_Struct)));
  init_light_to_default(l);
  l->type = type;
  node->payload = l;
  return node;
}

TEST_F(TdsExport, LensFromFieldOfView) {
  // The lens is interpolated between two neighbouring entries, 46 degrees for 50 and 43.4 degrees
  // for 55. For 45 degrees that is 50 + 5 x (1 / 2.6), about 51.92.
  EXPECT_NEAR(lx_3ds_fov_to_lens(45.0f), 50 + 5 * (45.0f - 46) / (43.4f - 46), 1e-3);
  EXPECT_NEAR(lx_3ds_fov_to_lens(45.0f), 51.92f, 0.01f);
  EXPECT_EQ(lx_3ds_fov_to_lens(120.0f), 15.0f);
  EXPECT_EQ(lx_3ds_fov_to_lens(1.25f), 2000.0f);
  EXPECT_NEAR(lx_3ds_fov_to_lens(46.0f), 50.0f, 1e-4);
}

TEST_F(TdsExport, LightsAndCamera) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  LX_Light_Struct* spot = LX_Light_Of(make_light("spot", Lt_SPOT));
  ASSERT_EQ(Lx_Light("spot", Lt_SHADOWMAP, "default", Lt_ENABLED, Lt_ON, Lt_CMDEND), 0);
  // The record is looked up again by name because Lx_Light has worked on the light since the
  // pointer was taken.
  spot = LX_Light_Of(lookup_name(&curr_scene->lights, "spot"));
  spot->cutoff = 90;
  spot->delta = 10;
  spot->location = {0, 5, 0, 1};
  LX_Light_Struct* sun = LX_Light_Of(make_light("sun", Lt_DIRECTION));
  sun->location = {0, 1, 0, 1};
  // This third light must not reach the file: the count below is 2, and its name cut to ten
  // characters is not found.
  LX_Light_Of(make_light("LUMORA___temp", Lt_POINT));
  Camera_Type* camera = LX_Active_Camera();
  ASSERT_NE(camera, nullptr);
  camera->window_distance = 10;
  // A window of width 2 x 10 x tan(22.5 degrees), about 8.28, at distance 10 spans a field of view
  // of 45 degrees, which is the case worked out in LensFromFieldOfView.
  camera->window_width = static_cast<float>(2 * 10 * std::tan(22.5 * 3.14159265358979323846 / 180));
  Export_Stats stats{};
  ASSERT_EQ(export_3ds("lights.3ds", {}, &stats), 0);
  EXPECT_EQ(stats.lights, 2);
  EXPECT_EQ(stats.cameras, 1);
  EXPECT_TRUE(reported("INFO_EXPORT_3DS_DIR_LITE_REPLACE"));
  const Chunk root = tree("lights.3ds");
  float lens = 0;
  // The lens is read from the raw bytes, past the six-byte chunk header and 28 bytes of data. If
  // no camera chunk is found it stays 0 and the check fails.
  for (const Chunk& c : root.children[1].children)
    if (const Chunk* cam = c.id == 0x4000 ? c.find(0x4700) : nullptr) lens = tds_test::f32(bytes, cam->offset + 6 + 28);
  EXPECT_NEAR(lens, 51.92f, 0.01f);

  Lib3ds read_back(file("lights.3ds"));
  ASSERT_NE(read_back.file, nullptr);
  const Lib3dsLight* s = lib3ds_file_light_by_name(read_back.file, "spot");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->spot_light);
  // For a cutoff of 90 and a delta of 10 both angles come out as 160, so neither the 90 nor its
  // double reaches the file.
  EXPECT_EQ(s->fall_off, 160.0f);
  EXPECT_EQ(s->hot_spot, 160.0f);
  EXPECT_TRUE(s->shadowed);  // its "default" shadow map is on
  EXPECT_FLOAT_EQ(s->position[2], 5.0f);
  const Lib3dsLight* d = lib3ds_file_light_by_name(read_back.file, "sun");
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->spot_light);
  EXPECT_GT(d->position[2], 1.0f);  // above the triangle, along the light
  EXPECT_EQ(lib3ds_file_light_by_name(read_back.file, "LUMORA___t"), nullptr);
  ASSERT_NE(read_back.file->cameras, nullptr);
}

TEST_F(TdsExport, LoneDirectionalLightInAnEmptySceneIsNotWritten) {
  make_light("sun", Lt_DIRECTION);
  Export_Stats stats{};
  // A camera is also stored in a 0x4000 chunk, so cameras are turned off; the check that no such
  // chunk exists then speaks for the light alone.
  ASSERT_EQ(export_3ds("sun.3ds", {{"enable_cameras", 0}}, &stats), 0);
  EXPECT_EQ(stats.lights, 0);
  EXPECT_EQ(stats.cameras, 0);
  EXPECT_TRUE(reported("INFO_EXPORT_3DS_DIR_LITE"));
  const Chunk root = tree("sun.3ds");
  EXPECT_EQ(root.children[1].find(0x4000), nullptr);
}

TEST_F(TdsExport, HiddenAndShadowFlagsFollowTheFaceList) {
  define_object("tri", exporter_test::triangle());
  add_instance("shown", "tri");
  add_instance("gone", "tri");
  exporter_test::hide("gone");
  LX_Instance_Of(lookup_name(&curr_scene->instances, "shown"))->attributes->flags = 3;
  ASSERT_EQ(export_3ds("flags.3ds"), 0);
  const Chunk root = tree("flags.3ds");
  std::map<std::string, std::vector<std::uint16_t>> objects;
  // An object's name follows its six-byte header and ends with a zero byte, so it can be taken as
  // a C string straight from the bytes.
  for (const Chunk& c : root.children[1].children)
    if (c.id == 0x4000 && c.find(0x4100)) objects[bytes.c_str() + c.offset + 6] = c.ids();
  // Must hold before the lookups below, because operator[] on a map adds an empty entry for a name
  // that is missing.
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects["shown"], (std::vector<std::uint16_t>{0x4100}));
  EXPECT_EQ(objects["gone"], (std::vector<std::uint16_t>{0x4100, 0x4010}));
}

TEST_F(TdsExport, FogGradientBackgroundAndOrthographicView) {
  curr_scene->fog = 1;
  curr_scene->fog_background = 1;
  curr_scene->fog_near = 2;
  curr_scene->fog_far = 50;
  curr_scene->fog_far_blend = 0.75f;
  const float horizon = 0.25f, top[3] = {1, 0, 0}, bottom[3] = {0, 0, 1};
  ASSERT_EQ(Lx_Background(Lt_COLORSCHEME, Lt_GRADIENT, Lt_COLOR1, Lt_RGB, top, Lt_COLOR4, Lt_RGB, bottom,
                          Lt_HORIZPOS, &horizon, Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_Background(Lt_ENABLED, Lt_ON, Lt_CMDEND), 0);
  Camera_Type* camera = LX_Active_Camera();
  ASSERT_NE(camera, nullptr);
  camera->projection = 307;
  ASSERT_EQ(export_3ds("scene.3ds"), 0);
  const Chunk root = tree("scene.3ds");
  const Chunk& data = root.children[1];
  // Compared with the empty scene, 0x1300 and 0x1301 replace 0x1200 and 0x1201, 0x2200 and 0x2201
  // come in, and 0x3000 stands where the camera's 0x4000 was. The orthographic view is thus
  // written without a camera object, as the last check confirms.
  EXPECT_EQ(data.ids(), (std::vector<std::uint16_t>{0x3D3E, 0xAFFF, 0x7001, 0x2100, 0x1300, 0x1301, 0x2200,
                                                    0x2201, 0x3000}));
  ASSERT_NE(data.find(0x3000), nullptr);
  EXPECT_EQ(data.find(0x3000)->ids(), (std::vector<std::uint16_t>{0x3070}));

  Lib3ds read_back(file("scene.3ds"));
  ASSERT_NE(read_back.file, nullptr);
  const Lib3dsFog& fog = read_back.file->atmosphere.fog;
  EXPECT_TRUE(fog.use);
  EXPECT_TRUE(fog.fog_background);
  EXPECT_FLOAT_EQ(fog.near_plane, 2.0f);
  EXPECT_FLOAT_EQ(fog.far_plane, 50.0f);
  EXPECT_FLOAT_EQ(fog.far_density, 75.0f);  // percent in the file
  EXPECT_TRUE(read_back.file->background.gradient.use);
  EXPECT_FLOAT_EQ(read_back.file->background.gradient.percent, 0.25f);
  EXPECT_FLOAT_EQ(read_back.file->background.gradient.top[0], 1.0f);
  EXPECT_FLOAT_EQ(read_back.file->background.gradient.bottom[2], 1.0f);
  EXPECT_FALSE(read_back.file->background.solid.use);
  EXPECT_EQ(read_back.file->cameras, nullptr);
}

TEST_F(TdsExport, CamerasOffLeaveTheViewportNameBlank) {
  Export_Stats stats{};
  ASSERT_EQ(export_3ds("nocam.3ds", {{"enable_cameras", 0}}, &stats), 0);
  EXPECT_EQ(stats.cameras, 0);
  const Chunk root = tree("nocam.3ds");
  const Chunk* layout = root.children[1].find(0x7001);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(root.children[1].find(0x4000), nullptr);
  // The fourth record is the camera view: its name field is a blank.
  const Chunk& fourth = layout->children[4];
  // The field has eleven bytes, enough for a ten-character name and its closing zero. All of them
  // are compared, so leftover bytes after the blank would fail.
  EXPECT_EQ(bytes.substr(fourth.offset + 44, 11), std::string(" ") + std::string(10, '\0'));
  EXPECT_EQ(tds_test::f32(bytes, fourth.offset + 36), 0.0f);
}

TEST_F(TdsExport, MeshMatrixInTheFilesAxes) {
  LdMatrix m;
  make_identity(&m);
  m.m[0][0] = 1, m.m[1][1] = 2, m.m[2][2] = 3;
  m.m[3][0] = 4, m.m[3][1] = 5, m.m[3][2] = 6;
  LdMatrix converted;
  lx_3ds_convert_matrix(&m, &converted);
  // (x, y, z) becomes (x, -z, y): scales (1, 3, 2), translation (4, -6, 5).
  EXPECT_NEAR(converted.m[0][0], 1, 1e-5);
  EXPECT_NEAR(converted.m[1][1], 3, 1e-5);
  EXPECT_NEAR(converted.m[2][2], 2, 1e-5);
  EXPECT_NEAR(converted.m[3][0], 4, 1e-5);
  EXPECT_NEAR(converted.m[3][1], -6, 1e-5);
  EXPECT_NEAR(converted.m[3][2], 5, 1e-5);

  // A moved instance: its points are written where they are in the world,
  // and assimp, which applies the mesh matrix and turns z-up back to y-up,
  // finds the triangle where the scene has it.
  define_object("tri", exporter_test::triangle());
  add_instance("moved", "tri");
  Comm_Type* node = lookup_name(&curr_scene->instances, "moved");
  ASSERT_NE(node, nullptr);
  // An instance may have no matrix of its own yet, so one is allocated before it is filled in.
  if (!node->matrix) node->matrix = static_cast<LdMatrix*>(std::malloc(sizeof(LdMatrix)));
  make_identity(node->matrix);
  node->matrix->m[3][0] = 10;
  node->matrix->m[3][1] = 20;
  node->matrix->m[3][2] = 30;
  ASSERT_EQ(export_3ds("moved.3ds"), 0);
  Lib3ds read_back(file("moved.3ds"));
  ASSERT_NE(read_back.file, nullptr);
  ASSERT_EQ(read_back.meshes(), 1);
  const Lib3dsMesh* mesh = read_back.file->meshes;
  EXPECT_FLOAT_EQ(mesh->pointL[0].pos[0], 10.0f);
  EXPECT_FLOAT_EQ(mesh->pointL[0].pos[1], -30.0f);
  EXPECT_FLOAT_EQ(mesh->pointL[0].pos[2], 20.0f);
  // The points are already in world position, yet the mesh matrix carries the translation too:
  // (10, 20, 30) in the scene is (10, -30, 20) in the file's axes.
  EXPECT_FLOAT_EQ(mesh->matrix[3][1], -30.0f);
  auto info = exporter_test::run_tool("/usr/bin/assimp", {"info", "moved.3ds"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  // With a key-frame section assimp places each mesh by its node (the
  // inverse mesh matrix, then the node's position track) and keeps the
  // file's z-up axes: the triangle is where the file has it.
  EXPECT_NE(info.out.find("Minimum point      (10.000000 -30.000000 20.000000)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Maximum point      (11.000000 -29.000000 20.000000)"), std::string::npos) << info.out;
}

TEST_F(TdsExport, AFailingWriteLeavesNoFile) {
  // 10000 vertices of three floats take 120000 bytes, far more than the 4096 allowed below, so the
  // write fails partway through.
  define_object("grid", strip(5000));
  add_instance("grid", "grid");
  // Passing the file size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write returns an error that the exporter can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = export_3ds("full.3ds");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  // The limit and the signal belong to the whole process, so both are restored before any check
  // can fail or write output.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(reported("OUTERR_FILE_WRITE"));
  // The folder must be quite empty, which also rules out a partial file under another name.
  EXPECT_TRUE(fs::is_empty(dir.path)) << "a file was left behind";
}

// Asks for a stop at the very first call, so the export ends at the earliest point where it
// consults the handler.
void stop_at_once(LX_User_Interrupt_Struct*, int* answer) { *answer = 1; }

TEST_F(TdsExport, AnInterruptInTheMaterialPassEndsTheExport) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  Lx_Set_User_Interrupt_Handler(stop_at_once);
  EXPECT_EQ(export_3ds("stopped.3ds"), 1);
  Lx_Reset_User_Interrupt_Handler();
  EXPECT_TRUE(fs::is_empty(dir.path));
  EXPECT_TRUE(reported("OUTERR_FILE_INTERRUPTED"));
}

}  // namespace
