// The Wavefront material library reader: statements into materials,
// materials into surfaces (colours split into colour and coefficient),
// texture map options, and how library and image paths are found.
#include <set>
#include <string>

#include "tests/translator/importers/wavefront/wave_test_support.h"
#include "translator/importers/wavefront/wave_materials.h"

namespace wave_test {
namespace {

class Wave_Materials : public Wave_Test {};

const char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";

Surface_Type* surface(const char* name) { return lookup_surface(name); }

TEST_F(Wave_Materials, DiffuseColourIsSplitIntoColourAndCoefficient) {
  write_file(file("m.mtl"),
             "newmtl half\nKd 0.5 0.25 0\n"
             "newmtl dark\nKA 0 0 0\nkd 0.2 0.2 0.2\n"
             "newmtl odd\nKd spectral file.rfl 1\nKs xyz 1 1 1\nNs 96.078431\nd 0.5\nillum 1\n"
             "newmtl\ttabbed\nKd\t0.5 0.5 0.5\nNs\t\t20\nd\t0.25\nillum\t1\n");
  ASSERT_EQ(import("m.obj",
                   std::string("mtllib m.mtl\n") + kTriangle +
                       "usemtl half\nf 1 2 3\nusemtl dark\nf 1 2 3\nusemtl odd\nf 1 2 3\nusemtl tabbed\nf 1 2 3\n",
                   {{"splitting_method", "dont_split"}}),
            0);
  Surface_Type* half = surface("half");
  ASSERT_NE(half, nullptr);
  EXPECT_FLOAT_EQ(half->colour.r, 1.0f);
  EXPECT_FLOAT_EQ(half->colour.g, 0.5f);
  EXPECT_FLOAT_EQ(half->colour.b, 0.0f);
  EXPECT_FLOAT_EQ(half->diffuse, 0.5f);

  Surface_Type* dark = surface("dark");
  ASSERT_NE(dark, nullptr);
  EXPECT_FLOAT_EQ(dark->ambient_colour.r, 0.0f);
  EXPECT_FLOAT_EQ(dark->ambient, 0.0f);  // black stays black where only the coefficient is written
  EXPECT_FLOAT_EQ(dark->colour.g, 1.0f);
  EXPECT_FLOAT_EQ(dark->diffuse, 0.2f);

  const WAVE_Material* odd = WAVE_Find_Material("odd");
  EXPECT_EQ(odd, nullptr);  // the list is freed with the import
  Surface_Type* o = surface("odd");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->shininess, 96);
  EXPECT_FLOAT_EQ(o->face_opacity, 0.5f);
  EXPECT_FLOAT_EQ(o->specular, 0.0f);  // illum 1

  // A tab ends a keyword as a blank does.
  Surface_Type* tabbed = surface("tabbed");
  ASSERT_NE(tabbed, nullptr);
  EXPECT_FLOAT_EQ(tabbed->colour.r, 1.0f);
  EXPECT_FLOAT_EQ(tabbed->diffuse, 0.5f);
  EXPECT_EQ(tabbed->shininess, 20);
  EXPECT_FLOAT_EQ(tabbed->face_opacity, 0.25f);
  EXPECT_FLOAT_EQ(tabbed->specular, 0.0f);  // illum 1
}

TEST_F(Wave_Materials, ScaleFactorsScaleTheColourNotTheCoefficient) {
  write_file(file("s.mtl"), "newmtl half\nKd 0.5 0.25 0\n");
  ASSERT_EQ(import("s.obj", std::string("mtllib s.mtl\n") + kTriangle + "usemtl half\nf 1 2 3\n",
                   {{"splitting_method", "dont_split"}}),
            0);
  obj_mat_diffuse_scale = 2.0f;
  ASSERT_EQ(import_existing(file("s.obj").string()), 0);
  Surface_Type* scaled = surface("half #2");
  ASSERT_NE(scaled, nullptr);
  EXPECT_FLOAT_EQ(scaled->colour.r, 1.0f);
  EXPECT_FLOAT_EQ(scaled->colour.g, 1.0f);
  EXPECT_FLOAT_EQ(scaled->colour.b, 0.0f);
  EXPECT_FLOAT_EQ(scaled->diffuse, 0.5f);
}

TEST_F(Wave_Materials, TextureMapOptionsGiveLayerPlacement) {
  struct Case {
    const char* words;
    const char* file;
    float u_scale, v_scale, u_offset;
    float gain;
  } cases[] = {
      {"-s 2 2 1 -o 0.5 0 0 wood.tif", "wood.tif", 0.5f, 0.5f, 0.5f, 1.0f},
      {"-clamp on wood.tif", "wood.tif", 1.0f, 1.0f, 0.0f, 1.0f},
      {"-mm 0.1 0.8 -s 0.001 4 -type sphere Wood Grain.TGA # note", "Wood Grain.TGA", 1.0f, 0.25f, 0.0f, 0.8f},
      {"-bm 2 -s -4 1 1 bump.tif", "bump.tif", -0.25f, 1.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    WAVE_Material m;
    Parse_Material_Texture_Map(c.words, m, WAVE_MAP_KD);
    const WAVE_Texture_Map& map = m.maps[WAVE_MAP_KD];
    EXPECT_EQ(map.file, c.file) << c.words;
    const WAVE_Layer_Placement p = WAVE_Texture_Layer_Placement(map);
    EXPECT_FLOAT_EQ(p.u_scale, c.u_scale) << c.words;
    EXPECT_FLOAT_EQ(p.v_scale, c.v_scale) << c.words;
    EXPECT_FLOAT_EQ(p.u_offset, c.u_offset) << c.words;
    EXPECT_FLOAT_EQ(map.gain[2], c.gain) << c.words;
  }
}

TEST_F(Wave_Materials, ImageTexturesAreNamedFromTheFileAndFoundBesideTheLibrary) {
  write_file(file("maps/Wood.TIF"), "not really an image");
  write_file(file("maps/lib.mtl"),
             "newmtl grain\nKd 1 1 1\nmap_Kd -s 2 2 1 -o 0.5 0 0 Wood.TIF\n"
             "newmtl digits\nmap_Kd 3dtex.rgb\n");
  ASSERT_EQ(import("t.obj",
                   std::string("mtllib maps/lib.mtl\n") + kTriangle + "usemtl grain\nf 1 2 3\nusemtl digits\nf 1 2 3\n",
                   {{"splitting_method", "dont_split"}}),
            0);
  int exists = 0;
  Lx_Handle_Name_Exists("Wood", &exists, Lt_TEXTURE, Lt_CMDEND);
  EXPECT_TRUE(exists);
  Lx_Handle_Name_Exists("a_3dtex", &exists, Lt_TEXTURE, Lt_CMDEND);
  EXPECT_TRUE(exists);
}

TEST_F(Wave_Materials, DiffuseMapsMakeATextureAndALinkedLayer) {
  write_file(file("maps/wood.tif"), "not really an image");
  write_file(file("maps/lib.mtl"),
             "newmtl grain\nmap_Kd wood.tif\nnewmtl photo\nmap_Kd photo.png\nnewmtl gone\nmap_Kd gone.tif\n");
  ASSERT_EQ(import("t.obj",
                   std::string("mtllib maps/lib.mtl\n") + kTriangle +
                       "usemtl grain\nf 1 2 3\nusemtl photo\nf 1 2 3\nusemtl gone\nf 1 2 3\n",
                   {{"splitting_method", "dont_split"}}),
            0);
  struct Case {
    const char* surface;
    const char* texture;
    const char* file;
    const char* warning;
  };
  const Case cases[] = {
      {"grain", "wood", "wood.tif", nullptr},
      {"photo", "photo", "photo.png", "WARN_TXTR_IMAGE_TYPE"},
      {"gone", "gone", "gone.tif", "WARN_TXTR_IMAGE_MISSING"},
  };
  for (const Case& c : cases) {
    Surface_Type* s = surface(c.surface);
    ASSERT_NE(s, nullptr) << c.surface;
    EXPECT_EQ(s->flags & LX_SURF_HAS_IMAGE_TEXTURE, LX_SURF_HAS_IMAGE_TEXTURE) << c.surface;
    const char* link = nullptr;
    EXPECT_EQ(Lx_Inquire_Surface(c.surface, Lt_TEXTURE, "layer 0", Lt_TEXTURELINK, &link, Lt_CMDEND), 0);
    EXPECT_STREQ(link, c.texture);
    LdToken kind = nullptr, type = nullptr;
    const char* image = nullptr;
    std::int32_t users = 0;
    ASSERT_EQ(Lx_Inquire_Texture(c.texture, &kind, Lt_TEXTUREIMAGE, &type, &image, Lt_CMDSEP, Lt_REFERENCECOUNT,
                                 &users, Lt_CMDEND),
              0)
        << c.texture;
    EXPECT_EQ(kind, Lt_IMAGE);
    EXPECT_EQ(type, Lt_TIFF);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(std::string(image).find(c.file), std::string::npos) << image;
    EXPECT_EQ(users, 1) << c.texture;
    if (c.warning) {
      EXPECT_EQ(vx_reports::count(c.warning), 1) << c.warning;
    }
  }
}

// A map whose file name begins with a character no name may begin with (a
// control character, an escape sequence, a letter beyond ASCII), or holds
// a double quote, keeps its map: the texture is named by the rule of every
// handle name, its file stays as written, and the toolkit refuses nothing.
// Files whose names clean to one name are textures of their own.
TEST_F(Wave_Materials, MapsOfFilesThatCannotNameATextureAsTheyStandAreKept) {
  const struct {
    const char* material;
    const char* file;
  } maps[] = {{"ctrl", "\x01.tga"},   {"ctrl2", "\x02.tga"},  {"plain", "A.tga"},
              {"escape", "\x1b[31mred.tga"}, {"del", "a\x7f.tga"}, {"quote", "a\"b.tga"},
              {"accent", "\xc3\xa9t\xc3\xa9.tga"}};
  std::string mtl, obj = std::string("mtllib m.mtl\n") + kTriangle;
  for (const auto& m : maps) {
    mtl += std::string("newmtl ") + m.material + "\nKd 1 1 1\nmap_Kd " + m.file + "\n";
    obj += std::string("usemtl ") + m.material + "\nf 1 2 3\n";
  }
  write_file(file("m.mtl"), mtl);
  ASSERT_EQ(import("m.obj", obj, {{"splitting_method", "dont_split"}}), 0);
  std::set<std::string> textures;
  for (const auto& m : maps) {
    SCOPED_TRACE(m.material);
    const char* link = nullptr;
    ASSERT_EQ(Lx_Inquire_Surface(m.material, Lt_TEXTURE, "layer 0", Lt_TEXTURELINK, &link, Lt_CMDEND), 0);
    ASSERT_NE(link, nullptr);
    textures.insert(link);
    LdToken kind = nullptr, type = nullptr;
    const char* image = nullptr;
    ASSERT_EQ(Lx_Inquire_Texture(link, &kind, Lt_TEXTUREIMAGE, &type, &image, Lt_CMDEND), 0) << link;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::string(image), m.file);
  }
  EXPECT_EQ(textures.size(), std::size(maps));
  EXPECT_EQ(vx_reports::count("ERR_BAD_NAME2") + vx_reports::count("ERR_BAD_NAME3"), 0);
}

TEST_F(Wave_Materials, DefinedTexturesRecordTheirFileAsWritten) {
  write_file(file("maps/Wood.TIF"), "x");
  WAVE_Free_Material_List();
  Import_IO_Initialize(file("x.obj").c_str(), nullptr);
  const std::string folder = file("maps").string() + "/";
  EXPECT_EQ(WAVE_Define_Image_Texture("Wood.TIF", folder, true), "Wood");
  ASSERT_NE(WAVE_Texture_File("Wood"), nullptr);
  EXPECT_EQ(*WAVE_Texture_File("Wood"), folder + "Wood.TIF");
  // The same file again is the same texture; another file makes a new one.
  EXPECT_EQ(WAVE_Define_Image_Texture("Wood.TIF", folder, true), "Wood");
  EXPECT_EQ(WAVE_Define_Image_Texture("other/Wood.TIF", folder, true), "Wood #2");
  // Not beside the library: kept as written, case and all.
  EXPECT_EQ(WAVE_Define_Image_Texture("Missing.Jpg", folder, true), "Missing");
  EXPECT_EQ(*WAVE_Texture_File("Missing"), "Missing.Jpg");
  WAVE_Free_Material_List();
}

TEST_F(Wave_Materials, LibrariesAreFoundFromTheObjFolderWithTheirNameAsWritten) {
  write_file(file("models/Mats.MTL"), "newmtl red\nKd 1 0 0\n");
  write_file(file("models/other.mtl"), "newmtl green\nKd 0 1 0\n");
  const std::string obj = std::string("mtllib Mats.MTL,missing.mtl\nmtllib sub/x/other.mtl\n") + kTriangle +
                          "usemtl red\nf 1 2 3\nusemtl green\nf 1 2 3\n";
  write_file(file("models/car.obj"), obj);
  // Run from another folder: nothing may depend on the current one.
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  const int status = import_existing(file("models/car.obj").string(), {{"splitting_method", "dont_split"}});
  std::filesystem::current_path(here);
  ASSERT_EQ(status, 0);
  ASSERT_NE(surface("red"), nullptr);
  EXPECT_FLOAT_EQ(surface("red")->colour.g, 0.0f);
  // Not found as written: its base name with ".mtl" in the OBJ's folder.
  ASSERT_NE(surface("green"), nullptr);
  EXPECT_FLOAT_EQ(surface("green")->colour.r, 0.0f);
  EXPECT_FLOAT_EQ(surface("green")->colour.g, 1.0f);
  // The missing library is reported and the import goes on.
  int missing = 0;
  for (const auto& r : toolkit_reports())
    if (r.key == "ERR_FILE_OPEN_READ" && r.text.find("missing.mtl") != std::string::npos) ++missing;
  EXPECT_EQ(missing, 1);
  ASSERT_NE(mesh_of("car"), nullptr);
  EXPECT_EQ(mesh_of("car")->polygons, 2);
}

// A material's name is trimmed by one rule where the library defines it
// and where the faces use it: no blank (space, tab, vertical tab, form
// feed) at either end is part of it, inner blanks are; the same holds for
// library and map file names.
TEST_F(Wave_Materials, NamesAreTrimmedAlikeInTheLibraryAndTheFaces) {
  struct Case {
    const char* what;
    const char* defined;  // after "newmtl "
    const char* used;     // after "usemtl "
    const char* name;     // the surface's
  } cases[] = {
      {"form feed in the library", "red\f", "red", "red"},
      {"vertical tab in the library", "red\v", "red", "red"},
      {"vertical tab in the faces", "red", "red\v", "red"},
      {"blanks on both sides", " \tred \f\v", "\fred\t \v", "red"},
      {"inner blanks kept", "Hard Plastic\f", "Hard Plastic \v", "Hard Plastic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.name;
    write_file(file("t.mtl"), std::string("newmtl ") + c.defined + "\nKd 0 1 0\nmap_Kd wood.tga \f\n");
    ASSERT_EQ(import("t.obj", std::string("mtllib t.mtl\f\n") + kTriangle + "usemtl " + c.used + "\nf 1 2 3\n",
                     {{"splitting_method", "dont_split"}}),
              0);
    ASSERT_NE(surface(name.c_str()), nullptr);
    EXPECT_FLOAT_EQ(surface(name.c_str())->colour.r, 0.0f);
    EXPECT_FLOAT_EQ(surface(name.c_str())->colour.g, 1.0f);
    EXPECT_EQ(count_in(all_messages(), "no material library defines"), 0) << all_messages();
  }
}

// A byte-order mark before the first line of the OBJ or of the library is
// no part of its first statement.
TEST_F(Wave_Materials, AByteOrderMarkStartsNoStatement) {
  write_file(file("m.mtl"), "\xEF\xBB\xBFnewmtl red\nKd 1 0 0\n");
  ASSERT_EQ(import("m.obj", std::string("\xEF\xBB\xBFmtllib m.mtl\n") + kTriangle + "usemtl red\nf 1 2 3\n",
                   {{"splitting_method", "dont_split"}}),
            0);
  ASSERT_NE(surface("red"), nullptr);
  EXPECT_FLOAT_EQ(surface("red")->colour.g, 0.0f);
  ASSERT_EQ(import("v.obj", "\xEF\xBB\xBFv 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"), 0);
  ASSERT_NE(mesh_of("v"), nullptr);
  EXPECT_EQ(mesh_of("v")->polygons, 1);
  EXPECT_EQ(mesh_of("v")->vertices.count, 3);
}

TEST_F(Wave_Materials, LaterLibrariesKeepTheMaterialsOfEarlierOnes) {
  write_file(file("a.mtl"), "newmtl red\nKd 1 0 0\n");
  write_file(file("b.mtl"), "newmtl blue\nKd 0 0 1\nnewmtl red\nKd 0 1 0\n");
  ASSERT_EQ(import("ab.obj",
                   std::string("mtllib a.mtl\n") + kTriangle + "usemtl red\nf 1 2 3\nmtllib b.mtl\nusemtl blue\nf 1 2 3\n",
                   {{"splitting_method", "dont_split"}}),
            0);
  ASSERT_NE(surface("red"), nullptr);
  EXPECT_FLOAT_EQ(surface("red")->colour.r, 1.0f);  // the first definition wins
  EXPECT_FLOAT_EQ(surface("red")->colour.g, 0.0f);
  ASSERT_NE(surface("blue"), nullptr);
  EXPECT_FLOAT_EQ(surface("blue")->colour.b, 1.0f);
}

TEST_F(Wave_Materials, WithoutALibraryTheOneNamedLikeTheFileIsTriedOnce) {
  write_file(file("Model.mtl"), "newmtl red\nKd 1 0 0\n");
  ASSERT_EQ(import("Model.OBJ", std::string(kTriangle) + "usemtl red\nf 1 2 3\n", {{"splitting_method", "dont_split"}}),
            0);
  ASSERT_NE(surface("red"), nullptr);
  EXPECT_FLOAT_EQ(surface("red")->colour.g, 0.0f);

  toolkit_reports().clear();
  ASSERT_EQ(import("lonely.obj", std::string(kTriangle) + "usemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\nusemtl c\nf 1 2 3\n"),
            0);
  int reports = 0;
  for (const auto& r : toolkit_reports()) reports += r.key == "ERR_FILE_OPEN_READ";
  EXPECT_EQ(reports, 1);

  toolkit_reports().clear();
  ASSERT_EQ(import("model.wav", std::string(kTriangle) + "usemtl red\nf 1 2 3\n"), 0);
  EXPECT_TRUE(toolkit_reports().empty());
}

// A value that does not parse keeps its default and is said by its line
// and library, as the OBJ's own lines are; the rest of the library reads.
TEST_F(Wave_Materials, ValuesThatDoNotParseAreSaidByTheirLine) {
  write_file(file("p.mtl"),
             "newmtl p\nKd 1e 0.25 0.75\nKa 0x1p3 0 0\nKs 1 1\nNs x\nillum -\nd .\nd -halo z\n"
             "newmtl q\nKd 0.5 0.25 0\n");
  ASSERT_EQ(import("p.obj", std::string("mtllib p.mtl\n") + kTriangle + "usemtl p\nf 1 2 3\nusemtl q\nf 1 2 3\n",
                   {{"splitting_method", "dont_split"}}),
            0);
  const std::string said = all_messages();
  for (const char* line : {"on line 2 of '", "on line 3 of '", "on line 4 of '", "on line 5 of '", "on line 6 of '",
                           "on line 7 of '", "on line 8 of '"})
    EXPECT_NE(said.find(std::string("Parse error ") + line), std::string::npos) << line << said;
  EXPECT_NE(said.find("p.mtl': Diffuse colour ('Kd') requires 3 values"), std::string::npos) << said;
  ASSERT_NE(surface("p"), nullptr);
  EXPECT_FLOAT_EQ(surface("p")->colour.r, 1.0f);  // the default
  ASSERT_NE(surface("q"), nullptr);
  EXPECT_FLOAT_EQ(surface("q")->colour.g, 0.5f);
}

TEST_F(Wave_Materials, IllumZeroWarnsOncePerLibrary) {
  write_file(file("z.mtl"), "newmtl a\nillum 0\nnewmtl b\nillum 0\n");
  ASSERT_EQ(import("z.obj", std::string("mtllib z.mtl\n") + kTriangle + "usemtl a\nf 1 2 3\n"), 0);
  EXPECT_EQ(count_in(all_messages(), "uses 'illum 0'"), 1);
  ASSERT_NE(surface("a"), nullptr);
  EXPECT_EQ(surface("a")->shading_override, LX_CODE_OFF);
}

}  // namespace
}  // namespace wave_test
