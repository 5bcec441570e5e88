// The RenderWare exporter in-process: a nested scene against its golden
// file, clumps that each close once (an object with children, an empty
// object), repeated corners, texture coordinates, the scale, options,
// texture names and line endings.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/support/scene_images.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/renderware/rw_export.h"

namespace {

using exporter_test::add_instance;
using exporter_test::define_object;
using exporter_test::Option;
using exporter_test::reported;
using vx_test_support::As_Read;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Moves on by one character after each hit. The parts searched for here cannot overlap themselves,
// so each occurrence counts once.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The header lines that change from run to run: the path and the date.
std::string masked(const std::string& text) {
  // The pattern stops at a carriage return as well as a line feed, so the line's ending is left in
  // place for the comparison.
  std::string s = std::regex_replace(text, std::regex("# Renderware ASCII RWX file: [^\r\n]*"),
                                     "# Renderware ASCII RWX file: PATH");
  return std::regex_replace(s, std::regex("# Date/time of export: [^\r\n]*"), "# Date/time of export: DATE");
}

// ClumpBegin and ClumpEnd pair up like brackets.
bool clumps_balance(const std::string& text) {
  int depth = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // On an empty line or one of tabs only, the search finds nothing and the whole line is erased.
    line.erase(0, line.find_first_not_of('\t'));
    // Only lines that start with the keyword after their tabs count, so a comment that mentions a
    // clump changes nothing. Lines are split at line feeds; text with bare carriage returns has to
    // be converted first.
    if (line.rfind("ClumpBegin", 0) == 0) ++depth;
    // The depth goes down only on a ClumpEnd line. Falling below zero means an end came before its
    // begin, which equal totals alone would not show.
    if (line.rfind("ClumpEnd", 0) == 0 && --depth < 0) return false;
    at = end + 1;
  }
  return depth == 0;
}

// Runs the RenderWare exporter on scenes built in memory; nested_scene gives the two larger tests
// the same tree.
class RwExport : public exporter_test::Exporter_Test {
 protected:
  int export_rw(const std::string& name, const std::vector<Option>& options = {}, Export_Stats* stats = nullptr) {
    return exporter_test::run_exporter(LX_Export_Renderware_File, file(name), options, stats);
  }
  // world: group { leaf, sub { inner } }, parent (an object holding kid),
  // hollow (an empty object without children).
  void nested_scene() {
    define_object("tri", exporter_test::triangle());
    // Both objects stay empty. "holder" later gets a child through its instance, while "nothing"
    // never does, which are the two cases an exporter has to tell apart.
    for (const char* name : {"nothing", "holder"}) {
      ASSERT_NE(add_object(name), nullptr);
      curr_scene->curr_object = nullptr;
      curr_scene->curr_prim = nullptr;
    }
    for (const char* name : {"group", "sub"}) ASSERT_NE(create_null_instance(name), nullptr);
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "group", Lt_INSTANCE, "world", Lt_CMDEND), 0);
    add_instance("leaf", "tri", "group");
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "sub", Lt_INSTANCE, "group", Lt_CMDEND), 0);
    add_instance("inner", "tri", "sub");
    ASSERT_NE(::add_instance("holder", "parent"), nullptr);
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "parent", Lt_INSTANCE, "world", Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Add_Instance(Lt_INSTANCE, "kid", Lt_OBJECT, "tri", Lt_CMDEND), 0);
    // kid is attached to the object and not to an instance, so it is exported below "parent", the
    // instance of that object.
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "kid", Lt_OBJECT, "holder", Lt_CMDEND), 0);
    ASSERT_NE(::add_instance("nothing", "hollow"), nullptr);
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "hollow", Lt_INSTANCE, "world", Lt_CMDEND), 0);
    // Turns each report made while the scene was built into a failure that shows its key, so that
    // a broken setup is not mistaken for an exporter error.
    for (const auto& r : exporter_test::reports()) ADD_FAILURE() << r.key;
    // Gives one clump a translation, so the golden file also covers a transform that is not the
    // identity.
    const float move[3] = {2, 0, 0};
    ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "leaf", Lt_POSTMULTIPLY, Lt_TRANSLATE, move, Lt_CMDEND), 0);
  }
};

TEST_F(RwExport, NestedSceneMatchesItsGoldenFile) {
  nested_scene();
  Export_Stats stats{};
  // The line ending is set explicitly because the golden file is compared byte by byte.
  ASSERT_EQ(export_rw("nested.rwx", {{"line_ending_type", 0, "lf"}}, &stats), 0);
  const std::string rwx = masked(read("nested.rwx"));
  const std::string golden = vx_test_support::Read_File(std::filesystem::path(VX_FIXTURES) / "nested.rwx");
  EXPECT_EQ(rwx, golden);
  EXPECT_TRUE(clumps_balance(rwx));
  // The same file with each other line ending, every line converted.
  struct Ending {
    const char* name;
    const char* text;
  };
  for (const Ending& e : {Ending{"cr", "\r"}, Ending{"crlf", "\r\n"}}) {
    const std::string name = std::string("nested_") + e.name + ".rwx";
    ASSERT_EQ(export_rw(name, {{"line_ending_type", 0, e.name}}), 0);
    // Converted back to line feeds, the file must equal the golden one. This way one golden file
    // serves all three endings.
    std::string converted = read(name);
    std::string back;
    const std::string ending = e.text;
    // The loop has no step of its own: the position moves by the whole ending or by one character,
    // depending on the branch.
    for (std::size_t at = 0; at < converted.size();) {
      if (converted.compare(at, ending.size(), ending) == 0) {
        back += '\n';
        at += ending.size();
      } else {
        // Any line feed that reaches this branch was not part of the expected ending, so a line
        // was missed in the conversion.
        EXPECT_NE(converted[at], '\n') << e.name << " has a bare line feed at " << at;
        back += converted[at++];
      }
    }
    EXPECT_EQ(masked(back), golden) << e.name;
  }
  // The counts are those of the first export, as the later ones pass no stats.
  EXPECT_EQ(stats.polygons, 3);  // leaf, inner, kid
  // The object with a child holds the child's clump inside its own.
  const std::size_t parent_end = rwx.find("ClumpEnd # End of 'parent' (folder node)");
  ASSERT_NE(parent_end, std::string::npos) << rwx;
  // If kid were missing, find would return npos, the largest value, and this check would fail as
  // well.
  EXPECT_LT(rwx.find("# Start of 'kid'"), parent_end);
  EXPECT_FALSE(contains(rwx, "hollow"));
}

TEST_F(RwExport, PlainFormsWithoutComments) {
  nested_scene();
  ASSERT_EQ(export_rw("plain.rwx", {{"output_comments", 0}}), 0);
  const std::string rwx = read("plain.rwx");
  EXPECT_TRUE(contains(rwx, "# Renderware ASCII RWX file")) << "the header stays";
  EXPECT_FALSE(contains(rwx, "\t#"));
  EXPECT_FALSE(contains(rwx, "Start of"));
  // Without comments nothing follows the keyword, so counting it together with the line feed also
  // proves that the trailing remarks are gone.
  EXPECT_EQ(count_of(rwx, "ClumpBegin\n"), count_of(rwx, "ClumpEnd\n"));
  EXPECT_EQ(count_of(rwx, "ClumpBegin\n"), 8u);  // outer, world, group, leaf, sub, inner, parent, kid
  ASSERT_EQ(export_rw("bin.rwx", {{"binary_output", 1}}), 0);
  // In this form no comment header comes first: the file starts directly with ModelBegin.
  EXPECT_EQ(read("bin.rwx").rfind("ModelBegin\n", 0), 0u);
}

TEST_F(RwExport, RepeatedCornersAndReversedOrder) {
  // Three faces on one square: a quad whose last corner repeats the first, one with only two
  // different corners, and a proper quad.
  exporter_test::Mesh m{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3, 1}, {1, 2, 2, 1}, {1, 2, 3, 4}}, {}, {}, {}};
  define_object("q", m);
  add_instance("q", "q");
  ASSERT_EQ(export_rw("q.rwx", {{"output_comments", 0}}), 0);
  const std::string rwx = read("q.rwx");
  // The first corner repeats the last: the three kept start after it.
  EXPECT_TRUE(contains(rwx, "\tTriangle 2 3 1 \n")) << rwx;
  EXPECT_TRUE(contains(rwx, "\tQuad 1 2 3 4 \n")) << rwx;
  EXPECT_EQ(count_of(rwx, "Triangle "), 1u) << "two distinct corners make no face";
  // Both faces written share one material, so the texture line appears once and not once per face.
  EXPECT_EQ(count_of(rwx, "Texture NULL"), 1u);
  ASSERT_EQ(export_rw("r.rwx", {{"output_comments", 0}, {"reverse_poly_orientation", 1}}), 0);
  // The same triangle, 2 3 1, read backwards.
  EXPECT_TRUE(contains(read("r.rwx"), "\tTriangle 1 3 2 \n"));
}

TEST_F(RwExport, TextureCoordinatesAreFlippedAndShiftedUp) {
  exporter_test::Mesh m = exporter_test::triangle();
  // The second coordinate is written as 1 - v: 1.0 becomes 0, 0.5 stays, and 0 would become 1 but
  // is held just below it at 0.999999.
  m.textures = {{0.25f, 1.0f, 0}, {0.5f, 0.5f, 0}, {0, 0, 0}};
  define_object("uv", m);
  add_instance("uv", "uv");
  // With normals off, the UV part follows the position directly, as the strings below expect.
  ASSERT_EQ(export_rw("uv.rwx", {{"output_comments", 0}, {"enable_normals", 0}}), 0);
  const std::string rwx = read("uv.rwx");
  EXPECT_TRUE(contains(rwx, "VertexExt 0 0 0 UV 0.250000 0.000000\n")) << rwx;
  EXPECT_TRUE(contains(rwx, " UV 0.500000 0.500000\n")) << rwx;
  EXPECT_TRUE(contains(rwx, " UV 0.000000 0.999999\n")) << rwx;
}

TEST_F(RwExport, ScaleOptionShrinksOnlyScenesThatDoNotFit) {
  // The triangle is 10 units wide and is also moved by 10, so the test sees whether corners and
  // translations shrink by the same factor.
  exporter_test::Mesh big{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{1, 2, 3}}, {}, {}, {}};
  define_object("big", big);
  add_instance("big", "big");
  const float move[3] = {10, 0, 0};
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "big", Lt_POSTMULTIPLY, Lt_TRANSLATE, move, Lt_CMDEND), 0);
  ASSERT_EQ(export_rw("s.rwx", {{"output_comments", 0}, {"scale_option", 1}, {"enable_normals", 0},
                                {"enable_texture_coords", 0}}),
            0);
  const std::string rwx = read("s.rwx");
  // A factor of 0.1 brings the corner from 10 to 1, and the translation on the next line from 10
  // to 1.0.
  EXPECT_TRUE(contains(rwx, "Vertex  1 0 0\n")) << rwx;
  EXPECT_TRUE(contains(rwx, "Translate  1.0 0.0 0.0 \n")) << rwx;
  ASSERT_EQ(export_rw("n.rwx", {{"output_comments", 0}, {"enable_normals", 0}, {"enable_texture_coords", 0}}), 0);
  EXPECT_TRUE(contains(read("n.rwx"), "Vertex  10 0 0\n"));
}

TEST_F(RwExport, UnknownOptionIsReportedAndTheExportGoesOn) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  ASSERT_EQ(export_rw("o.rwx", {{"no_such_option", 1}}), 0);
  EXPECT_TRUE(reported("ERR_GEOM_EXPORT_BAD_TOKEN"));
  // A folder that does not exist is an error, unlike the unknown option above, which is only
  // reported.
  EXPECT_EQ(export_rw("missing/dir/o.rwx"), 1);
}

TEST_F(RwExport, LineEndingsCoverEveryLine) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  ASSERT_EQ(export_rw("crlf.rwx", {{"line_ending_type", 0, "crlf"}}), 0);
  const std::string crlf = read("crlf.rwx");
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 1))
    ASSERT_EQ(crlf[at - 1], '\r') << at;
  ASSERT_EQ(export_rw("cr.rwx", {{"line_ending_type", 0, "cr"}}), 0);
  const std::string cr = read("cr.rwx");
  // In this mode the carriage return stands alone, so a single line feed anywhere means a line was
  // written past the conversion.
  EXPECT_FALSE(contains(cr, "\n"));
  EXPECT_TRUE(contains(cr, "ModelBegin\r"));
}

// The material names the image made beside the file under a name a viewer
// accepts: here a TIFF converted into a BMP.
TEST_F(RwExport, MaterialsNameTheirTextureImages) {
  std::filesystem::create_directories(dir / "Maps");
  // Needs ImageMagick's convert under this path; it makes a plain picture of 4 by 2 pixels.
  const auto made = exporter_test::run_tool("/usr/bin/convert", {"-size", "4x2", "xc:peru", "Maps/Wood.TIF"}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  // The texture is named by a relative path, so the test works from the folder that holds Maps.
  vx_test_support::Current_Directory here(dir.path);
  // The backslash and the capitals are deliberate: the name has to be resolved to the real file
  // and still come out in lower case.
  ASSERT_EQ(Lx_Texture("wood", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "Maps\\Wood.TIF", Lt_CMDEND), 0);
  const float white[3] = {1, 1, 1};
  ASSERT_EQ(Lx_Surface("oak", Lt_COLOR, Lt_RGB, white, Lt_CMDEND), 0);
  LdSurfTxtr layer{};
  init_surftxtr_to_default(&layer);
  // This call returns 1 on success, unlike the Lx_ functions, which return 0.
  ASSERT_EQ(alloc_surftxtr("layer", "wood", lookup_surface("oak"), &layer, 0), 1);
  exporter_test::Mesh m = exporter_test::triangle();
  m.surfaces = {"oak"};
  define_object("tri", m);
  add_instance("tri", "tri");
  ASSERT_EQ(export_rw("t.rwx", {{"output_comments", 0}}), 0);
  const std::string rwx = read("t.rwx");
  EXPECT_TRUE(contains(rwx, "\tTexture wood.bmp\n")) << rwx;
  // Asks for the format and size of the result, which shows that the picture was really converted
  // and not just renamed.
  EXPECT_EQ(exporter_test::run_tool("/usr/bin/identify", {"-format", "%m %wx%h", "wood.bmp"}, dir.path).out,
            "BMP3 4x2");
  ASSERT_EQ(export_rw("n.rwx", {{"output_comments", 0}, {"enable_bitmap_refs", 0}}), 0);
  EXPECT_TRUE(contains(read("n.rwx"), "\tTexture NULL\n"));
}

// An image name as a scene gives it, the number used to tell equal names apart, whether folders
// are dropped, and the name expected.
struct Texture_Name_Case {
  const char* image;
  int number;
  std::uint8_t strip;
  const char* name;
};

TEST(RwTextureNames, NamesAreSafeAndNumbered) {
  // Number 1 adds nothing and 2 gives "wood2". Letters go to lower case, a blank becomes an
  // underscore and a double slash a single one. TIFF, GIF and TGA names change to .bmp, while .ras
  // keeps its ending.
  const Texture_Name_Case cases[] = {
      {"Maps\\Wood.TIF", 1, 0, "maps/wood.bmp"},  {"other\\wood.gif", 1, 1, "wood.bmp"},
      {"Maps\\Wood.GIF", 2, 0, "maps/wood2.bmp"}, {"Sky Map.ras", 1, 0, "sky_map.ras"},
      {"../../x.tga", 1, 0, "../../x.bmp"},       {"/abs//dir/y.bmp", 1, 0, "/abs/dir/y.bmp"},
  };
  for (const Texture_Name_Case& c : cases) {
    // `rw` is the exporter's shared state, so the options are reset before each case and once more
    // after the loop.
    rw.options = {};
    rw.options.strip_filepaths = c.strip;
    EXPECT_EQ(LX_RW_Make_Txtr_File_Name(c.image, c.number), c.name) << c.image;
  }
  rw.options = {};
}

// A chain of nulls through the real program, each holding a box: the file
// grows with the levels, not with their square, as the indentation stops
// growing at a fixed depth, and every clump still closes.
TEST(RwProgram, DeepChainGrowsLinearly) {
  vx_test_support::Scratch_Dir dir;
  std::vector<std::size_t> sizes;
  // Four times the levels: linear growth gives about four times the size, growth with the square
  // about sixteen times. The limit of 4.5 below lies between them.
  for (const int levels : {50, 200}) {
    std::string script =
        "define object cube {\n  box (centervertex = (0.5, 0.5, 0.5), length = 1, width = 1, height = 1);\n}\n";
    // Each turn adds a null and a box hanging from it. The null hangs from the one before it,
    // except the first, which names no parent.
    for (int i = 0; i < levels; ++i) {
      const std::string n = "n" + std::to_string(i), b = "b" + std::to_string(i);
      script += "nullnode (instance = " + n + ");\nattach (childinstance = " + n +
                (i ? ", parentinstance = n" + std::to_string(i - 1) : std::string()) + ");\n";
      script += "add instance (" + b + ", cube);\nattach (childinstance = " + b + ", parentinstance = " + n + ");\n";
    }
    const std::string name = "chain" + std::to_string(levels);
    vx_test_support::Write_File(dir / (name + ".scr"), script);
    const auto r = exporter_test::run_vx_in(dir, {"-i=lm_scr", "-o=rw", "-od=out", name + ".scr"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string rwx = vx_test_support::Read_File(dir / "out" / (name + ".rwx"));
    EXPECT_TRUE(clumps_balance(rwx)) << name;
    // The outer clump, the world's, and one for each null and each box.
    EXPECT_EQ(count_of(rwx, "ClumpBegin"), 2u + 2u * levels) << name;
    sizes.push_back(rwx.size());
  }
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_LT(static_cast<double>(sizes[1]), 4.5 * static_cast<double>(sizes[0]))
      << "50 levels: " << sizes[0] << " bytes, 200 levels: " << sizes[1];
}

// Two images whose names come out alike are made under distinct names in
// the output folder; an image whose own name is the one made is named
// where it is, and a missing one as the scene names it.
TEST_F(RwExport, ImagesAreMadeUnderDistinctNamesBesideTheFile) {
  for (const char* folder : {"Maps", "other", "out"}) std::filesystem::create_directories(dir / folder);
  // The prefix before the colon sets the format convert writes, whatever the file's extension.
  for (const char* made : {"tiff:Maps/Wood.TIF", "gif:other/wood.gif", "bmp3:Maps/Sky Map.bmp", "bmp3:Maps/sky.bmp"}) {
    const auto r = exporter_test::run_tool("/usr/bin/convert", {"-size", "4x2", "xc:peru", made}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  vx_test_support::Current_Directory here(dir.path);
  // The list functions are called here without an export around them, so the test sets what they
  // read: default options, the output path that decides the folder, and an empty list, since names
  // left in it would change the numbering.
  rw.options = {};
  rw.full_path = "out/t.rwx";
  LX_RW_Free_Txtr_List();
  // Each name as the scene hands it: an image node's, resolved where it was read.
  EXPECT_EQ(RW_AddNewTxtrFileNameNode(As_Read("Maps\\Wood.TIF").c_str()).target, "wood.bmp");
  // "wood.bmp" is already taken by another image, so this one gets number 2.
  EXPECT_EQ(RW_AddNewTxtrFileNameNode(As_Read("other\\wood.gif").c_str()).target, "wood2.bmp");
  // The same file in other letters must give back its first entry and not become a third "wood".
  EXPECT_EQ(RW_AddNewTxtrFileNameNode(As_Read("MAPS\\WOOD.TIF").c_str()).target, "wood.bmp") << "found again";
  // The blank makes the name change, so a copy is made even though the image is a BMP already.
  EXPECT_EQ(RW_AddNewTxtrFileNameNode(As_Read("Maps/Sky Map.bmp").c_str()).target, "sky_map.bmp");
  // Nothing in this name has to change, so the material points at the original, by a path that
  // starts from the output folder.
  EXPECT_EQ(RW_AddNewTxtrFileNameNode(As_Read("Maps/sky.bmp").c_str()).target, "../Maps/sky.bmp");
  EXPECT_EQ(RW_AddNewTxtrFileNameNode(As_Read("gone/Lost.tga").c_str()).target, "gone/Lost.tga");
  EXPECT_TRUE(reported("WARN_EXPORT_TEXTURE_MISSING"));
  // Six names were added and one was found again, which leaves five entries; the missing image
  // keeps its entry too.
  EXPECT_EQ(rw.textures.size(), 5u);
  // Up to here names were only handed out; this call writes the images.
  LX_RW_Convert_Bitmaps();
  for (const char* name : {"out/wood.bmp", "out/wood2.bmp", "out/sky_map.bmp"})
    EXPECT_EQ(exporter_test::run_tool("/usr/bin/identify", {"-format", "%m", name}, dir.path).out, "BMP3") << name;
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "sky.bmp"));
  LX_RW_Free_Txtr_List();
  // Leaves the shared state empty for the tests that run after this one in the same process.
  rw = {};
}

}  // namespace
