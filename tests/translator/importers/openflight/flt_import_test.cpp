// The OpenFlight importer through its entry, on databases written from the
// published record layouts by tests/fixtures/openflight/make_flt_records.py:
// the node chain and the change of axes, replication, instancing, special
// nodes, subfaces, surfaces, lights, the entry's options and option file,
// and damaged databases that must end with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/translator/importers/importer_test_support.h"
#include "toolkit/runtime/api/lx_texture.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"

namespace {

using namespace importer_test;
using vx_test_support::Read_File;

class Flt_Import : public Import_IO_Test {
 protected:
  static void SetUpTestSuite() {
    folder = new vx_test_support::Scratch_Dir;
    const auto r = vx_test_support::Run_Program("/usr/bin/python3", {FLT_RECORDS_SCRIPT, folder->path.string()},
                                                folder->path);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  static std::string flt(const std::string& name) { return (folder->path / name).string(); }

  // The switches keep the values of the last call: every import names
  // them all, at their defaults unless given.
  int import(const std::string& name, const std::vector<Option>& given = {}) {
    std::vector<Option> options = {{"tag_special_nodes", 1}, {"import_polymesh", 1}, {"import_lights", 1},
                                   {"import_surfaces", 1},   {"import_textures", 1}, {"report_stats", 0},
                                   {"write_debug", 0},       {"strip_filepaths", 0},
                                   {"set_textured_objects_fully_diffuse", 1}};
    for (const Option& g : given) {
      bool replaced = false;
      for (Option& o : options)
        if (std::string(o.name) == g.name) o = g, replaced = true;
      if (!replaced) options.push_back(g);
    }
    testing::internal::CaptureStdout();
    const int status = run_entry(ImportConverter_OpenFlight, flt(name), options);
    out = testing::internal::GetCapturedStdout();
    return status;
  }
  bool said(const std::string& part) const { return import_io_test::said(part, {out}); }
  // The debug listing of an import with "write_debug" on.
  std::string listing(const std::string& name, int* status = nullptr) {
    const int s = import(name, {{"write_debug", 1}});
    if (status) *status = s;
    const std::filesystem::path path = working_dir() / "debugflt.txt";
    const std::string text = Read_File(path);
    std::filesystem::remove(path);
    return text;
  }
  // Where the importer writes its listing.
  static std::filesystem::path working_dir() {
    const char* where = nullptr;
    Lx_Inquire_Environment("LM_WORKING_DIR", &where);
    return where && *where ? where : ".";
  }

 public:
  static vx_test_support::Scratch_Dir* folder;
  std::string out;
  vx_test_support::Scratch_Dir dir;
};

vx_test_support::Scratch_Dir* Flt_Import::folder = nullptr;

LdMatrix matrix_of(const char* instance_name) {
  LdMatrix m{};
  Lx_Inquire_Instance(instance_name, Lt_MATRIX, &m, Lt_CMDEND);
  return m;
}

void expect_vector(const LdVector& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-5) << what;
  EXPECT_NEAR(v.y, y, 1e-5) << what;
  EXPECT_NEAR(v.z, z, 1e-5) << what;
}

TEST_F(Flt_Import, HeaderGroupObjectChainInYUpAxes) {
  ASSERT_EQ(import("chain.flt"), 0) << out;
  EXPECT_EQ(parent_of("db"), "world");
  EXPECT_EQ(parent_of("grp"), "db");
  EXPECT_EQ(parent_of("thing"), "grp");
  const LX_IndexedPolygons_Struct* mesh = mesh_of("thing");
  ASSERT_NE(mesh, nullptr);
  expect_vector(mesh->vertices.values[0], 1, 3, -2, "vertex (1, 2, 3)");
  ASSERT_GT(mesh->normals.count, 0);
  expect_vector(mesh->normals.values[0], 0, 1, 0, "normal (0, 0, 1)");
  // The group's matrix moves by (0, 0, 5) in the file's axes.
  const LdMatrix g = matrix_of("grp");
  expect_vector({g.m[3][0], g.m[3][1], g.m[3][2]}, 0, 5, 0, "group translation");
  // A polygon's own matrix moves its vertices, and turns but never moves
  // its normals.
  const LX_IndexedPolygons_Struct* moved = mesh_of("moved");
  ASSERT_NE(moved, nullptr);
  expect_vector(moved->vertices.values[0], 0, 1, 0, "moved vertex (0, 0, 0)");
  expect_vector(moved->normals.values[0], 0, 1, 0, "moved normal");
}

// Push levels nest as deep as the file holds them.
TEST_F(Flt_Import, AChainOfTenThousandLevelsIsReadWhole) {
  ASSERT_EQ(import("deep.flt"), 0) << out;
  ASSERT_NE(mesh_of("leaf"), nullptr);
  EXPECT_EQ(parent_of("leaf"), "g9999");
  EXPECT_EQ(parent_of("g5000"), "g4999");
  EXPECT_EQ(parent_of("g0"), "db");
}

TEST_F(Flt_Import, PolygonsRightUnderTheHeaderMakeAMeshThere) {
  ASSERT_EQ(import("osg_like.flt"), 0) << out;
  const auto polygons = polygons_of("db");
  ASSERT_EQ(polygons.size(), 1u);
  expect_vector(polygons[0][0], 1, 3, -2, "vertex");
  EXPECT_EQ(parent_of("db #2"), "db");
}

TEST_F(Flt_Import, AGroupReplicatedTwiceIsPresentThreeTimes) {
  ASSERT_EQ(import("replicated.flt"), 0) << out;
  ASSERT_NE(object("row copies"), nullptr);
  EXPECT_EQ(parent_of("row"), "row copies");
  for (int k = 1; k <= 3; ++k) {
    const std::string copy = "row copy" + std::to_string(k);
    Comm_Type* i = instance(copy.c_str());
    ASSERT_NE(i, nullptr) << copy;
    EXPECT_EQ(LX_Instance_Of(i)->master, object("row copies"));
    EXPECT_EQ(parent_of(copy.c_str()), "db");
    const LdMatrix m = matrix_of(copy.c_str());
    expect_vector({m.m[3][0], m.m[3][1], m.m[3][2]}, static_cast<float>(k - 1), 0, 0, copy.c_str());
  }
  EXPECT_EQ(parent_of("box"), "row");
}

TEST_F(Flt_Import, TwoReferencesShareOneObjectHoldingTheMasterOnce) {
  ASSERT_EQ(import("instanced.flt"), 0) << out;
  Comm_Type* shared = object("master instance");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(object("master instance #2"), nullptr);
  int instances_of_shared = 0;
  for (const std::string& name : names_of(curr_scene->instances)) {
    if (LX_Instance_Of(instance(name.c_str()))->master != shared) continue;
    ++instances_of_shared;
    const std::string parent = parent_of(name.c_str());
    EXPECT_TRUE(parent == "left" || parent == "right") << name << " under " << parent;
  }
  EXPECT_EQ(instances_of_shared, 2);
  // The master's mesh exists once and its instance sits in the shared object.
  ASSERT_NE(mesh_of("master"), nullptr);
  EXPECT_EQ(object("master #2"), nullptr);
  EXPECT_NE(search_child_nodes(shared, instance("master")), nullptr);
}

TEST_F(Flt_Import, SpecialNodesAreTaggedAndFoundByNode) {
  int status = 1;
  const std::string text = listing("special.flt", &status);
  ASSERT_EQ(status, 0) << out;
  const char* lod = "near (LOD 100.000000 0.000000)";
  ASSERT_NE(instance(lod), nullptr);
  EXPECT_EQ(parent_of("leaf"), lod);
  EXPECT_NE(instance("sw (Switch)"), nullptr);
  // Two groups of one name keep their own children.
  EXPECT_EQ(parent_of("one"), "twin");
  EXPECT_EQ(parent_of("two"), "twin #2");
  // The child of an unsupported node goes to the nearest instance above.
  EXPECT_EQ(parent_of("heard"), "db");
  for (const char* line : {"\tLOD: Additive\n", "\tLOD: Switch in = 100.000000, Switch out = 0.000000\n",
                           "\tLOD: Center Point (1.000000, 2.000000, 3.000000)\n",
                           "\tSwitch: This switch has 2 masks.\n", "\tSwitch: Mask #0 = 101\n",
                           "\tSwitch: Mask #1 = 010\n", "Encountered unknown/unsupported record sound (91).\n",
                           "Traversing Object \"leaf\" (child of \"near (LOD 100.000000 0.000000)\").\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(Flt_Import, SubfacesFollowTheirPolygonAndTwoCornerPolygonsAreDropped) {
  ASSERT_EQ(import("subfaces.flt"), 0) << out;
  const LX_IndexedPolygons_Struct* mesh = mesh_of("plate");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->polygons, 4);
  const int corners[] = {4, 4, 3, 4};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(mesh->vertices_per_polygon[p], corners[p]) << p;
  const auto polygons = polygons_of("plate");
  expect_vector(polygons[0][2], 4, 0, -4, "the outer polygon first");
  expect_vector(polygons[3][0], 0, 2, 0, "the polygon after the dropped one");
}

TEST_F(Flt_Import, SurfacesFromMaterialsColoursTexturesAndTransparency) {
  ASSERT_EQ(import("surfaces.flt"), 0) << out;
  // The Import I/O layer takes a '#' and a number at the end of a name for
  // a uniqueness number: the wanted name "steel_col5#1.000000_wood#0"
  // becomes the surface below.
  const auto full = polygon_surfaces("full");
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[0], "steel_col5#1.000000_wood");
  EXPECT_EQ(full[1], full[0]);  // one surface for both
  // Transparency 65535 adds no "#" part (the intensity stays in the name)
  // and makes the face clear.
  EXPECT_EQ(polygon_surfaces("clear"), std::vector<std::string>{"col5#1.000000"});
  EXPECT_FLOAT_EQ(find_surface_ptr("col5#1.000000")->face_opacity, 0.0f);
  EXPECT_EQ(polygon_surfaces("named"), std::vector<std::string>{"sky#1.000000"});
  EXPECT_EQ(polygon_surfaces("none"), std::vector<std::string>{""});

  // A material without a colour: ambient (0.5, 0.25, 0) is (1, 0.5, 0)
  // at 0.5, shininess 128 is 200.
  const Surface_Type* metal = find_surface_ptr(polygon_surfaces("metal")[0].c_str());
  ASSERT_NE(metal, nullptr);
  EXPECT_FLOAT_EQ(metal->ambient_colour.r, 1.0f);
  EXPECT_FLOAT_EQ(metal->ambient_colour.g, 0.5f);
  EXPECT_FLOAT_EQ(metal->ambient_colour.b, 0.0f);
  EXPECT_FLOAT_EQ(metal->ambient, 0.5f);
  EXPECT_EQ(metal->shininess, 200);
  // An unnamed material with colour 2 (red) keeps the red channel only.
  const Surface_Type* plain = find_surface_ptr("mat1_col2#1.000000");
  ASSERT_NE(plain, nullptr);
  EXPECT_FLOAT_EQ(plain->colour.g, 0.0f);
  EXPECT_FLOAT_EQ(plain->colour.b, 0.0f);
  EXPECT_GT(plain->colour.r, 0.0f);

  // Textures: "int" is an SGI intensity image scaling the diffuse
  // coefficient; "INT" is an SGI image too, but the layer compares the
  // extension as written and modulates the colour. An unknown extension
  // is ignored.
  EXPECT_NE(find_texture("wood"), nullptr);
  EXPECT_NE(find_texture("grey"), nullptr);
  EXPECT_NE(find_texture("dim"), nullptr);
  EXPECT_EQ(find_texture("odd"), nullptr);
  const struct {
    const char* surface;
    LdToken colour, diffuse;
  } layers[] = {{"dim", Lt_OFF, Lt_ON}, {"grey", Lt_ON, Lt_OFF}};
  for (const auto& layer : layers) {
    SCOPED_TRACE(layer.surface);
    LdToken colour_on = nullptr, diffuse_on = nullptr;
    EXPECT_EQ(Lx_Inquire_Surface(layer.surface, Lt_TEXTURE, "layer 1", Lt_MODULATE, Lt_COLOR, Lt_ENABLED, &colour_on,
                                 Lt_CMDSEP, Lt_TEXTURE, "layer 1", Lt_MODULATE, Lt_DIFFUSE, Lt_ENABLED, &diffuse_on,
                                 Lt_CMDEND),
              0);
    EXPECT_EQ(colour_on, layer.colour);
    EXPECT_EQ(diffuse_on, layer.diffuse);
  }
  EXPECT_FLOAT_EQ(find_surface_ptr("steel_col5#1.000000_wood")->diffuse, 1.0f);  // textured: fully diffuse

  // Coordinates that all lie on the u axis are dropped; others are kept.
  EXPECT_EQ(mesh_of("flat")->textures.count, 0);
  EXPECT_GT(mesh_of("full")->textures.count, 0);
}

TEST_F(Flt_Import, AnImageWithAlphaDrivesTheFaceOpacity) {
  ASSERT_EQ(import("alpha.flt"), 0) << out;
  LdToken opacity_on = nullptr;
  EXPECT_EQ(Lx_Inquire_Surface("alpha", Lt_TEXTURE, "layer 1", Lt_MODULATE, Lt_FACEOPACITY, Lt_ENABLED, &opacity_on,
                               Lt_CMDEND),
            0);
  EXPECT_EQ(opacity_on, Lt_ON);
}

TEST_F(Flt_Import, LightsFromThePaletteInYUpAxes) {
  ASSERT_EQ(import("lights.flt"), 0) << out;
  LdVector dir{}, from{}, at{};
  ASSERT_EQ(Lx_Inquire_Light("sun", Lt_SHINEDIR, &dir, Lt_CMDEND), 0);
  expect_vector(dir, 0, 0, 1, "infinite yaw 0 pitch 0");
  ASSERT_EQ(Lx_Inquire_Light("spot", Lt_SHINEFROM, &from, Lt_CMDSEP, Lt_SHINEAT, &at, Lt_CMDEND), 0);
  expect_vector(from, 1, 3, -2, "spot from");
  expect_vector(at, 1, 3, -3, "spot at");
  ASSERT_EQ(Lx_Inquire_Light("bulb", Lt_SHINEFROM, &from, Lt_CMDEND), 0);
  expect_vector(from, 1, 3, -2, "local light");
  LdToken on = nullptr, off = nullptr;
  ASSERT_EQ(Lx_Inquire_Light("bulb", Lt_ENABLED, &on, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Inquire_Light("off", Lt_ENABLED, &off, Lt_CMDEND), 0);
  EXPECT_EQ(on, Lt_ON);
  EXPECT_EQ(off, Lt_OFF);
  // A palette index the database lacks: skipped, with a warning.
  EXPECT_EQ(lookup_name(&curr_scene->lights, "lost"), nullptr);
  EXPECT_TRUE(said("light palette entry 9"));
}

TEST_F(Flt_Import, ProbeMissingAndUnreadableFiles) {
  EXPECT_EQ(probe(ImportConverter_OpenFlight, flt("chain.flt")), 0);
  std::filesystem::remove(working_dir() / "debugflt.txt");
  EXPECT_EQ(import("no_such.flt", {{"write_debug", 1}}), 1);
  EXPECT_TRUE(said("ERR_FILE_OPEN_READ"));
  EXPECT_FALSE(std::filesystem::exists(working_dir() / "debugflt.txt"));
  EXPECT_EQ(import("not_flt.flt", {{"bogus_option", 1}}), 1);
  EXPECT_TRUE(said("Error reading file " + flt("not_flt.flt") + "."));
  EXPECT_TRUE(said("ERR_GEOM_IMPORT_BAD_TOKEN"));
}

TEST_F(Flt_Import, TheDebugListingIsNeverWrittenThroughALink) {
  const std::filesystem::path link = working_dir() / "debugflt.txt";
  std::filesystem::remove(link);
  std::filesystem::create_symlink(dir / "elsewhere.txt", link);
  EXPECT_EQ(import("chain.flt", {{"write_debug", 1}}), 0);
  std::filesystem::remove(link);
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.txt"));
  EXPECT_TRUE(said("Could not open output debug file"));
}

TEST_F(Flt_Import, WithoutPolymeshOnlySurfacesAndOneWarning) {
  ASSERT_EQ(import("surfaces.flt", {{"import_polymesh", 0}}), 0) << out;
  EXPECT_EQ(instances(), 0);
  EXPECT_EQ(objects(), 0);
  EXPECT_GT(surfaces(), 0);
  EXPECT_TRUE(said("\"import_polymesh\" is off"));
}

TEST_F(Flt_Import, TheOptionFileKeepsTheShortKey) {
  std::string path = (dir / "flt.ini").string();
  ASSERT_EQ(run_entry(ImportConverter_OpenFlight, flt("chain.flt"),
                      {{"report_stats", 0}, {"set_textured_objects_fully_diffuse", 0}}),
            0);
  ASSERT_EQ(SaveImportConvertOptions_OpenFlight(path, nullptr), 0);
  const std::string text = Read_File(path);
  EXPECT_NE(text.find("set_txtrd_fully_diffuse = 0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("set_textured_objects"), std::string::npos);
  vx_test_support::Write_File(path, "[Preferences]\nset_textured_objects_fully_diffuse = 1\nwrite_debug = 1\n");
  ASSERT_EQ(RestoreImportConvertOptions_OpenFlight(path, nullptr), 0);
  ASSERT_EQ(SaveImportConvertOptions_OpenFlight(path, nullptr), 0);
  const std::string again = Read_File(path);
  EXPECT_NE(again.find("set_txtrd_fully_diffuse = 0\n"), std::string::npos);
  EXPECT_NE(again.find("write_debug = 1\n"), std::string::npos);
  vx_test_support::Write_File(path, "write_debug = 0\nreport_stats = 1\n");
  RestoreImportConvertOptions_OpenFlight(path, nullptr);
}

struct Damaged {
  const char* file;
  int status;
  const char* message;
};

class Flt_Damaged : public Flt_Import, public testing::WithParamInterface<Damaged> {};

TEST_P(Flt_Damaged, EndsWithItsMessage) {
  const int before = objects();
  EXPECT_EQ(import(GetParam().file), GetParam().status);
  EXPECT_TRUE(said(GetParam().message)) << out;
  if (GetParam().status) {
    EXPECT_EQ(objects(), before);
  } else {
    EXPECT_GT(objects(), before);
  }
}

// A file cut short keeps its whole records and says where it was cut; one
// with nothing whole before the cut fails.
INSTANTIATE_TEST_SUITE_P(
    Files, Flt_Damaged,
    testing::Values(Damaged{"truncated.flt", 0, "truncated.flt' is cut short: it ends at byte 1182, inside the record at "
                                                "byte 1180; the records before it are read."},
                    Damaged{"cut_pop.flt", 0, "cut_pop.flt' is cut short: it ends at byte 1188, inside 1 push level, "
                                              "without its pop record; the records before it are read."},
                    Damaged{"cut_pops.flt", 0, "cut_pops.flt' is cut short: it ends at byte 1184, inside 2 push levels, "
                                               "without their pop records;"},
                    Damaged{"zero_length.flt", 1, "the record at byte 324 is 0 bytes long, shorter than its 4-byte "
                                                  "header"},
                    Damaged{"long_length.flt", 1, "it ends at byte 368, inside the record at byte 324; nothing before it "
                                                  "is whole"},
                    // The header says where the vertex palette ends; the
                    // polygons come after it.
                    Damaged{"cut_palette.flt", 1, "cut_palette.flt' is cut short: it ends at byte 652, inside its vertex "
                                                  "palette, which the palette record at byte 324 says runs to byte 1868; "
                                                  "nothing before it is whole"},
                    Damaged{"replicate_65535.flt", 0, "is cut from 65536 to 1024 copies"}));

// A pop with no push level open is said, and what follows it is read.
TEST_F(Flt_Import, AStrayPopIsSaidAndPassedOver) {
  ASSERT_EQ(import("stray_pop.flt"), 0) << out;
  EXPECT_NE(mesh_of("kept"), nullptr);
  EXPECT_NE(mesh_of("lost"), nullptr);
  const vx_reports::Report* said = vx_reports::find("ERR_FILE_RECORD_PASSED_OVER");
  ASSERT_NE(said, nullptr);
  EXPECT_NE(said->text.find("stray_pop.flt' holds a pop record with no push level open at byte 996; it is passed "
                            "over, and what follows is read."),
            std::string::npos)
      << said->text;
}

// A record of an unknown opcode among the vertices of the palette is
// passed over by its length: the palette goes on after it, and every face
// keeps its corners.
TEST_F(Flt_Import, AnUnknownRecordInTheVertexPaletteIsPassedOver) {
  ASSERT_EQ(import("unknown_in_palette.flt"), 0) << out;
  const LX_IndexedPolygons_Struct* mesh = mesh_of("cube");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons, 6);
  const vx_reports::Report* said = vx_reports::find("ERR_FILE_RECORD_PASSED_OVER");
  ASSERT_NE(said, nullptr);
  EXPECT_NE(said->text.find("holds a record of the unknown opcode 0, 56 bytes long at byte 588;"), std::string::npos)
      << said->text;
}

TEST_F(Flt_Import, SelfReferencesAreSkippedAndBadVerticesDropped) {
  ASSERT_EQ(import("self_reference.flt"), 0) << out;
  // The master of definition 1 holds no instance of its own shared object.
  Comm_Type* shared = object("self instance");
  ASSERT_NE(shared, nullptr);
  for (const std::string& name : names_of(curr_scene->instances)) {
    Comm_Type* i = instance(name.c_str());
    if (LX_Instance_Of(i)->master == shared) {
      EXPECT_NE(parent_of(name.c_str()), "self") << name;
    }
  }
  // ping and pong refer to each other: the reference of the later
  // definition is skipped, so each shared object has one instance.
  Comm_Type* ping = object("ping instance");
  Comm_Type* pong = object("pong instance");
  ASSERT_NE(ping, nullptr);
  ASSERT_NE(pong, nullptr);
  int pings = 0, pongs = 0;
  for (const std::string& name : names_of(curr_scene->instances)) {
    Comm_Type* master = LX_Instance_Of(instance(name.c_str()))->master;
    pings += master == ping;
    pongs += master == pong;
  }
  EXPECT_EQ(pings, 1);
  EXPECT_EQ(pongs, 1);
  // Offsets outside the vertex palette drop their vertices.
  ASSERT_NE(mesh_of("badv"), nullptr);
  EXPECT_EQ(mesh_of("badv")->vertices_per_polygon[0], 3);
}

// A position the scene cannot hold refuses the file, naming its byte (the
// infinity of the vertex palette's first entry).
TEST_F(Flt_Import, APositionThatIsNoNumberRefusesTheFile) {
  EXPECT_EQ(import("nonfinite.flt"), 1) << out;
  const std::string bytes = Read_File(flt("nonfinite.flt"));
  const std::size_t at = bytes.find(std::string("\x7F\xF0\0\0\0\0\0\0", 8));
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(said("nonfinite.flt' failed: byte " + std::to_string(at) + " holds the number 'inf'")) << out;
  EXPECT_EQ(mesh_of("nan"), nullptr);
}

// The records of a database: offset, opcode, length.
struct Flt_Record {
  std::size_t at;
  int op;
  std::size_t length;
};
std::vector<Flt_Record> records_of(const std::string& bytes) {
  std::vector<Flt_Record> out;
  for (std::size_t at = 0; at + 4 <= bytes.size();) {
    const auto u16 = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]); };
    const std::size_t length = static_cast<std::size_t>(u16(at + 2));
    if (length < 4) break;
    out.push_back({at, u16(at), length});
    at += length;
  }
  return out;
}

// The polygons of every mesh of the scene.
int polygons_in_scene() {
  int n = 0;
  for (const std::string& name : names_of(curr_scene->objects))
    if (const LX_IndexedPolygons_Struct* mesh = mesh_of(name.c_str())) n += mesh->polygons;
  return n;
}

// A cube of twelve triangles as osgconv writes it: the faces right under
// the header, each with its vertex list, after a vertex palette of eight.
class Flt_Osgconv_Cube : public Flt_Import {
 protected:
  void SetUp() override {
    Flt_Import::SetUp();
    vx_test_support::Write_File(dir / "cube.obj",
                                "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
    const auto made = vx_test_support::Run_Program("/usr/bin/osgconv", {"cube.obj", "cube.flt"}, dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(osgconv("cube.flt", "back.obj"), 12);
    bytes = Read_File(dir / "cube.flt");
    records = records_of(bytes);
    for (const Flt_Record& r : records)
      if (r.op == 67) palette = r;
    ASSERT_NE(palette.op, 0);
  }
  // osgconv's reading of a database: the faces of the OBJ it writes.
  int osgconv(const std::string& from, const std::string& to) {
    const auto r = vx_test_support::Run_Program("/usr/bin/osgconv", {from, to}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream text(Read_File(dir / to));
    int faces = 0;
    for (std::string line; std::getline(text, line);) faces += line.rfind("f ", 0) == 0;
    return faces;
  }
  int import_bytes(const std::string& data) {
    vx_test_support::Write_File(dir / "damaged.flt", data);
    return import_damaged();
  }
  // The first `length` bytes of the cube, cut in place from a longer cut:
  // lengths go down.
  int import_cut(std::size_t length) {
    if (!std::filesystem::exists(dir / "damaged.flt") || std::filesystem::file_size(dir / "damaged.flt") < length)
      vx_test_support::Write_File(dir / "damaged.flt", bytes);
    std::filesystem::resize_file(dir / "damaged.flt", length);
    return import_damaged();
  }
  int import_damaged() {
    // A failed import leaves the scene as it found it.
    if (kept_) {
      Lx_Reset();
      Lx_Initialize(nullptr, nullptr);
      Lv_Error_Handler = keep_toolkit_report;
    }
    vx_reports::reports().clear();
    messages().clear();
    testing::internal::CaptureStdout();
    const int status = run_entry(ImportConverter_OpenFlight, (dir / "damaged.flt").string(), {{"report_stats", 0}});
    out = testing::internal::GetCapturedStdout();
    kept_ = status == 0;
    return status;
  }
  bool kept_ = true;
  std::string bytes;
  std::vector<Flt_Record> records;
  Flt_Record palette{};
};

// Every cut: one inside a record, inside the vertex palette the palette
// record declares, or inside a push level is said with the byte it ends
// at; the polygons whose vertex lists are whole are kept, and a cut
// before the first whole polygon fails; so does a cut right after the vertex
// palette, whose vertices no hierarchy uses. Only a cut between whole
// records before the vertex palette holds nothing to tell it by.
TEST_F(Flt_Osgconv_Cube, EveryCutIsSaidAndKeepsThePolygonsReadWhole) {
  std::size_t palette_end = 0, first_face_end = 0;
  for (const Flt_Record& r : records) {
    if (r.op == 67) palette_end = r.at + 8 + 8 * 56;
    if (r.op == 5 && !first_face_end) first_face_end = r.at + r.length;
  }
  for (std::size_t length = bytes.size() + 1; length-- > 0;) {
    const int status = import_cut(length);
    const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
    int whole_lists = 0;
    bool boundary = length == 0;
    for (const Flt_Record& r : records) {
      whole_lists += r.op == 72 && r.at + r.length <= length;
      boundary = boundary || r.at + r.length == length;
    }
    // Between whole records before the vertex palette nothing is open to
    // tell the cut by.
    if (length == bytes.size() || (boundary && length <= palette.at) || length < 2) {
      EXPECT_EQ(cut, nullptr) << "cut at " << length << ": " << cut->text;
    } else {
      ASSERT_NE(cut, nullptr) << "cut at " << length;
      EXPECT_NE(cut->text.find("it ends at byte " + std::to_string(length) + ", "), std::string::npos) << cut->text;
      // A cut that keeps no polygon (right after a face, before its
      // vertex list, too) fails the file.
      EXPECT_EQ(status, whole_lists == 0 ? 1 : 0) << cut->text;
      if (length == first_face_end) EXPECT_EQ(status, 1) << cut->text;
      if (length >= palette.at + 8 && length < palette_end) {
        EXPECT_NE(cut->text.find("inside its vertex palette"), std::string::npos) << cut->text;
      }
      if (length == palette_end) EXPECT_NE(cut->text.find("after its vertex palette, before any push"), std::string::npos);
    }
    EXPECT_EQ(polygons_in_scene(), status ? 0 : whole_lists) << "cut at " << length;
  }
}

// A record of an unknown kind at every record boundary after the header,
// inside the vertex palette too, is passed over by its length and said
// with its byte; every face is kept, as osgconv keeps them.
TEST_F(Flt_Osgconv_Cube, AnUnknownRecordAtEveryBoundaryIsPassedOver) {
  const std::string unknown = std::string("\0\0\0\x38", 4) + std::string(52, '\x7f');
  for (std::size_t k = 1; k <= records.size(); ++k) {
    const std::size_t b = k < records.size() ? records[k].at : bytes.size();
    std::string data = bytes.substr(0, b) + unknown + bytes.substr(b);
    // Within the palette the vertices after the record move: the palette
    // record's length and the vertex lists' offsets follow them.
    const std::size_t in_palette = b - palette.at;
    if (b > palette.at && b <= palette.at + 8 + 8 * 56) {
      auto u32 = [&](std::size_t i) {
        std::uint32_t v = 0;
        for (int j = 0; j < 4; ++j) v = v << 8 | static_cast<unsigned char>(data[i + j]);
        return v;
      };
      auto put = [&](std::size_t i, std::uint32_t v) {
        for (int j = 0; j < 4; ++j) data[i + j] = static_cast<char>(v >> (24 - 8 * j));
      };
      put(palette.at + 4, u32(palette.at + 4) + 56);
      for (const Flt_Record& r : records_of(data))
        if (r.op == 72)
          for (std::size_t i = r.at + 4; i + 4 <= r.at + r.length; i += 4)
            if (u32(i) >= in_palette) put(i, u32(i) + 56);
      // osgconv reads one such file, the record amid the vertices.
      if (in_palette == 8 + 4 * 56) {
        vx_test_support::Write_File(dir / "palette_unknown.flt", data);
        EXPECT_EQ(osgconv("palette_unknown.flt", "palette_unknown.obj"), 12);
      }
    }
    SCOPED_TRACE("at byte " + std::to_string(b));
    EXPECT_EQ(import_bytes(data), 0) << out;
    EXPECT_EQ(polygons_in_scene(), 12);
    const vx_reports::Report* said = vx_reports::find("ERR_FILE_RECORD_PASSED_OVER");
    ASSERT_NE(said, nullptr);
    EXPECT_NE(said->text.find("holds a record of the unknown opcode 0, 56 bytes long at byte " + std::to_string(b) + ";"),
              std::string::npos)
        << said->text;
    EXPECT_EQ(vx_reports::find("ERR_FILE_CUT_SHORT"), nullptr);
  }
}

TEST_F(Flt_Import, EveryCutOfADatabaseIsRefusedOrReadWithoutHarm) {
  std::ifstream in(flt("surfaces.flt"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t cut = 0; cut < bytes.size(); cut += 23) {
    vx_test_support::Write_File(dir / "cut.flt", bytes.substr(0, cut));
    testing::internal::CaptureStdout();
    const int status = run_entry(ImportConverter_OpenFlight, (dir / "cut.flt").string(), {{"report_stats", 0}});
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(status == 0 || status == 1) << cut;
  }
}

}  // namespace
