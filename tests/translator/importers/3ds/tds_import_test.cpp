// The 3D Studio importer in-process: the probe, meshes with their surfaces
// and texture coordinates, the faults of damaged files (reported, nothing
// left behind, never a read past the bytes there are), materials turned
// into surfaces, bump tangents, and the cameras, lights and fog read from
// the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/translator/frontend/frontend_test_support.h"
#include "tests/translator/frontend/import_io_test_support.h"
#include "tests/translator/importers/3ds/tds_test_files.h"
#include "toolkit/runtime/api/lx_environment.h"
#include "toolkit/scene/surface_record.h"
#include "translator/importers/3ds/tds_import.h"

namespace {

using import_io_test::mesh_of;
using import_io_test::messages_contain;
using import_io_test::reports_contain;
using vx_test_support::Write_File;
using namespace tds_test_files;

class TdsImport : public import_io_test::Import_IO_Test {
 protected:
  // Imports the bytes as a file, with the options the front end passes
  // (select_flags 0x1F2) and warnings printed.
  int import(const std::string& bytes, std::int32_t select = 0x1F2, int debug = 0) {
    path = (dir / "in.3ds").string();
    Write_File(path, bytes);
    return import_path(path, select, debug);
  }
  int import_path(const std::string& file, std::int32_t select = 0x1F2, int debug = 0) {
    const char* names[] = {"filename",          "do_normal_smoothing", "print_statistics", "print_warnings",
                           "output_debug_info", "select_flags",        "import_keyframe0_only", nullptr};
    const void* values[] = {file.c_str(),
                            reinterpret_cast<const void*>(std::intptr_t{1}),
                            reinterpret_cast<const void*>(std::intptr_t{1}),
                            reinterpret_cast<const void*>(std::intptr_t{1}),
                            reinterpret_cast<const void*>(std::intptr_t{debug}),
                            reinterpret_cast<const void*>(std::intptr_t{select}),
                            reinterpret_cast<const void*>(std::intptr_t{0}),
                            nullptr};
    std::int32_t status = -7;
    ImportConverter_3D_Studio(names, values, &status, nullptr);
    return status;
  }
  static int probe(const std::string& file) {
    const char* names[] = {"validate_header_2", nullptr};
    const void* values[] = {file.c_str(), nullptr};
    std::int32_t status = -7;
    ImportConverter_3D_Studio(names, values, &status, nullptr);
    return status;
  }
  // A fresh toolkit and scene, as for a new test.
  void reset() {
    TearDown();
    SetUp();
  }
  static int count(const Comm_Type* node) {
    int n = 0;
    for (; node; node = node->next) ++n;
    return n;
  }
  int objects() const { return count(curr_scene->objects.head); }
  static std::string object_surface(const char* object) {
    Comm_Type* o = import_io_test::object(object);
    if (!o) return "(no object)";
    Surface_Type* s = LX_Object_Of(o)->surface;
    return s ? s->name : "";
  }
  static std::vector<std::string> face_surfaces(const char* object) {
    std::vector<std::string> out;
    LX_IndexedPolygons_Struct* m = mesh_of(object);
    if (!m || !m->surfaces) return out;
    for (std::int32_t p = 0; p < m->polygons; ++p) out.push_back(m->surfaces[p] ? m->surfaces[p]->name : "");
    return out;
  }

  vx_test_support::Scratch_Dir dir;
  std::string path;
};

TEST_F(TdsImport, ProbeTellsThreeDStudioFilesApart) {
  EXPECT_EQ(probe((dir / "missing.3ds").string()), -1);
  Write_File(dir / "a.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
  EXPECT_EQ(probe((dir / "a.dxf").string()), -2);
  Write_File(dir / "header.3ds", std::string(128, 'h') + scene(""));
  EXPECT_EQ(probe((dir / "header.3ds").string()), 1);
  Write_File(dir / "keys.3ds", chunk(0xB000, ""));
  EXPECT_EQ(probe((dir / "keys.3ds").string()), -2);
  Write_File(dir / "plain.3ds", scene(""));
  EXPECT_EQ(probe((dir / "plain.3ds").string()), 1);
}

TEST_F(TdsImport, FileOpeningWithKeyFramesIsFatalAndLeavesNothing) {
  EXPECT_EQ(import(chunk(0xB000, "") + scene(named_object("box", quad_mesh()))), 1);
  EXPECT_TRUE(messages_contain("not a .3DS file")) << testing::PrintToString(import_io_test::messages());
  EXPECT_EQ(objects(), 0);
}

TEST_F(TdsImport, DataAfterA128ByteHeaderIsRead) {
  ASSERT_EQ(import(std::string(128, '\x7f') + scene(named_object("box", quad_mesh()))), 0);
  EXPECT_NE(mesh_of("box"), nullptr);
}

TEST_F(TdsImport, QuadBecomesOneObjectWithAxesTurned) {
  ASSERT_EQ(import(scene(named_object("Box", mesh(vertices({{1, 2, 3}, {4, 2, 3}, {4, 5, 3}}) +
                                                  faces({{0, 1, 2}}))))),
            0);
  LX_IndexedPolygons_Struct* m = mesh_of("Box");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->polygons, 1);
  ASSERT_EQ(m->vertices.count, 3);
  // (x, y, z) of the file is (x, z, -y).
  EXPECT_FLOAT_EQ(m->vertices.values[0].x, 1);
  EXPECT_FLOAT_EQ(m->vertices.values[0].y, 3);
  EXPECT_FLOAT_EQ(m->vertices.values[0].z, -2);
  EXPECT_EQ(import_io_test::parent_of("Box"), "in");
  EXPECT_TRUE(messages_contain("Number of objects created = 1"));
}

// The mesh cases: material runs, the empty object, texture coordinates and
// their weld, and names.
TEST_F(TdsImport, MeshCases) {
  const std::string four = vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}});
  const std::vector<Tri> tris = {{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}};

  // No material groups: every face is "default", one run.
  ASSERT_EQ(import(scene(named_object("plain", mesh(four + faces(tris))))), 0);
  EXPECT_EQ(object_surface("plain"), "default");
  EXPECT_TRUE(face_surfaces("plain").empty());

  // A, A, B, A: three runs, every face names its own material.
  ASSERT_EQ(import(scene(named_object(
                "runs", mesh(four + faces(tris, face_material("A", {0, 1, 3}) + face_material("B", {2})))))),
            0);
  EXPECT_EQ(face_surfaces("runs"), (std::vector<std::string>{"a", "a", "b", "a"}));
  EXPECT_EQ(object_surface("runs"), "");

  // One material for all: the object links to it, the faces carry none.
  ASSERT_EQ(import(scene(named_object("one", mesh(four + faces(tris, face_material("Wood", {0, 1, 2, 3})))))), 0);
  EXPECT_EQ(object_surface("one"), "wood");
  EXPECT_TRUE(face_surfaces("one").empty());

  // No face chunk: an empty object linked to "<name> surface".
  ASSERT_EQ(import(scene(named_object("Empty", mesh(four + uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0, 0}}))))),
            0);
  Comm_Type* empty = import_io_test::object("Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(LX_Object_Of(empty)->primitives, nullptr);
  EXPECT_EQ(object_surface("Empty"), "empty surface");
  EXPECT_EQ(import_io_test::parent_of("Empty").rfind("in", 0), 0u);  // this import's root

  // " box" and ".x" read as "none.tif".
  ASSERT_EQ(import(scene(named_object(" box", quad_mesh()))), 0);
  EXPECT_NE(mesh_of("none.tif"), nullptr);

  // Two vertices: no object at all.
  ASSERT_EQ(import(scene(named_object("thin", mesh(vertices({{0, 0, 0}, {1, 0, 0}}) + faces({{0, 1, 1}}))))), 0);
  EXPECT_EQ(import_io_test::object("thin"), nullptr);
  EXPECT_TRUE(messages_contain("does not have any vertices"));
}

TEST_F(TdsImport, BrokenTextureCoordinatesAreClampedAndTheirFacesLoseThem) {
  ASSERT_EQ(import(scene(named_object(
                "uv", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                           faces({{0, 1, 2}, {0, 2, 3}}) + uvs({{0, 0}, {2e5f, 0}, {1, 1}, {0, -2e5f}}))))),
            0);
  LX_IndexedPolygons_Struct* m = mesh_of("uv");
  ASSERT_NE(m, nullptr);
  ASSERT_GT(m->textures.count, 0);
  ASSERT_NE(m->textures.indices, nullptr);
  for (int k = 0; k < 6; ++k) EXPECT_LT(m->textures.indices[k], 1) << k;
  // The values themselves are held in range.
  bool one = false, zero = false;
  for (std::int32_t i = 0; i < m->textures.count; ++i) {
    EXPECT_LE(std::fabs(m->textures.values[i].x), 1.0f);
    EXPECT_LE(std::fabs(m->textures.values[i].y), 1.0f);
    one = one || m->textures.values[i].x == 1.0f;
    zero = zero || m->textures.values[i].y == 0.0f;
  }
  EXPECT_TRUE(one && zero);
}

TEST_F(TdsImport, TextureCoordinatesAreWeldedBelow2000) {
  for (int n : {1999, 2000}) {
    std::vector<std::vector<float>> points, coords;
    for (int i = 0; i < n; ++i) {
      points.push_back({float(i % 50), float(i / 50), 0});
      coords.push_back({0.5f, 0.5f});
    }
    std::vector<Tri> tris;
    for (int i = 0; i + 2 < n; i += 3) tris.push_back({unsigned(i), unsigned(i + 1), unsigned(i + 2)});
    const std::string name = "w" + std::to_string(n);
    ASSERT_EQ(import(scene(named_object(name, mesh(vertices(points) + faces(tris) + uvs(coords))))), 0);
    LX_IndexedPolygons_Struct* m = mesh_of(name.c_str());
    ASSERT_NE(m, nullptr);
    if (n < 2000)
      EXPECT_EQ(m->textures.count, 1) << n;
    else
      EXPECT_EQ(m->textures.count, n) << n;
  }
}

// Damaged files: each is reported; fatal ones leave nothing behind.
TEST_F(TdsImport, DamagedFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    const char* message;
    int objects;
  };
  const std::string ok = named_object("ok", quad_mesh());
  // A float the scene cannot hold refuses the file, naming its byte.
  const std::string not_numbers =
      scene(named_object("nan", mesh(vertices({{NAN, 0, 0}, {1, INFINITY, 0}, {0, 1, 0}}) + faces({{0, 1, 2}}))));
  const std::string nan_byte =
      "byte " + std::to_string(not_numbers.find(f32(NAN))) + " holds the number 'nan', which is not finite";
  const std::vector<Case> cases = {
      {"vertex count beyond its chunk",
       scene(ok + named_object("big", mesh(chunk(0x4110, u16(5000) + floats({0, 0, 0}))))), 1, "announces 5000", 0},
      {"face count beyond its chunk",
       scene(ok + named_object("big", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + chunk(0x4120, u16(900))))), 1,
       "announces 900", 0},
      {"texture coordinate count beyond its chunk",
       scene(ok + named_object("big", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                           chunk(0x4140, u16(3) + floats({0, 0, 1, 0}))))),
       1, "announces 3", 0},
      {"material face count beyond its chunk",
       scene(ok + named_object("big", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                           faces({{0, 1, 2}}, chunk(0x4130, str("m") + u16(40) + u16(0)))))),
       1, "announces 40", 0},
      {"smoothing masks short of the faces",
       scene(ok + named_object("big", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                           faces({{0, 1, 2}, {0, 2, 1}}, chunk(0x4150, u32(1)))))),
       1, "smoothing group", 0},
      {"chunk past the end of the file", scene(ok) + chunk_claiming(0x3D3D, 5000, ""), 0, "", 1},
      {"file cut inside a chunk", scene(ok).substr(0, scene(ok).size() - 5), 1, "is cut short: it ends at byte ", 0},
      {"chunk past its parent",
       scene(named_object("cut", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + faces({{0, 1, 2}}) +
                                      chunk_claiming(0x4111, 400, "")))),
       0, "it is cut there", 1},
      {"face index beyond the vertices",
       scene(named_object("drop", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                       faces({{0, 1, 2}, {0, 1, 9}, {2, 1, 0}},
                                             face_material("A", {0}) + face_material("B", {1, 2}))))),
       0, "1 faces name vertices beyond", 1},
      {"lengths below 6", scene(chunk_claiming(0x1234, 0, "") + chunk_claiming(0x1235, 3, "") + ok), 0, "", 1},
      {"vertex that is no number", not_numbers, 1, nan_byte.c_str(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    import_io_test::messages().clear();
    reset();
    EXPECT_EQ(import(c.bytes), c.status);
    if (*c.message) {
      EXPECT_TRUE(import_io_test::said(c.message)) << testing::PrintToString(import_io_test::messages());
    }
    EXPECT_EQ(objects(), c.objects);
  }
  // The faces left out take their materials with them.
  reset();
  for (const Case& c : cases) {
    if (std::string(c.what) == "face index beyond the vertices") {
      ASSERT_EQ(import(c.bytes), 0);
    }
  }
  EXPECT_EQ(face_surfaces("drop"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TdsImport, RepeatedChunksReplaceTheEarlierOnes) {
  ASSERT_EQ(import(scene(named_object(
                "again", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + faces({{0, 1, 2}}, smoothing({1})) +
                              vertices({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}) +
                              faces({{0, 1, 2}, {0, 2, 3}}, smoothing({1, 1})))))),
            0);
  LX_IndexedPolygons_Struct* m = mesh_of("again");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->polygons, 2);
  EXPECT_EQ(m->vertices.count, 4);
}

TEST_F(TdsImport, MeshMatrixBecomesTheInstanceAxes) {
  auto with_matrix = [](const std::string& name, std::initializer_list<float> rows) {
    return named_object(name, mesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + faces({{0, 1, 2}}) +
                                   chunk(0x4160, floats(rows))));
  };
  // A matrix that holds a number the scene cannot hold refuses the file.
  EXPECT_EQ(import(scene(with_matrix("nan", {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, INFINITY, 3}))), 1);
  EXPECT_TRUE(reports_contain("holds the number 'inf'"));
  ASSERT_EQ(import(scene(with_matrix("moved", {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3}) +
                         with_matrix("flat", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}) +
                         with_matrix("mirror", {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}))),
            0);
  auto axes_of = [](const char* name) -> const LdAxes* {
    LdAxes* axes = nullptr;
    return Lx_Inquire_Instance(name, Lt_LOCALAXES, &axes, Lt_CMDEND) == 0 ? axes : nullptr;
  };
  const LdAxes* moved = axes_of("moved");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->axes_valid, 1);
  EXPECT_NEAR(moved->axes[3][0], 1, 1e-5);
  EXPECT_NEAR(moved->axes[3][1], 3, 1e-5);
  EXPECT_NEAR(moved->axes[3][2], -2, 1e-5);
  for (const char* name : {"flat"}) {
    const LdAxes* none = axes_of(name);
    ASSERT_NE(none, nullptr) << name;
    EXPECT_NE(none->axes[3][1], 3.0f) << name;  // left as every instance's
  }
  ASSERT_EQ(tds_mesh_matrices.size(), 0u);  // the lists end with the import

  // A left-handed matrix is mirrored back when the option asks.
  const float rows[12] = {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  auto det = [](const LdMatrix& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  LdMatrix out;
  bool flipped = false;
  ASSERT_TRUE(tds_convert_mesh_matrix(rows, true, &out, &flipped));
  EXPECT_TRUE(flipped);
  EXPECT_GT(det(out), 0.0f);
  ASSERT_TRUE(tds_convert_mesh_matrix(rows, false, &out, &flipped));
  EXPECT_FALSE(flipped);
  EXPECT_LT(det(out), 0.0f);
}

TEST_F(TdsImport, NamesAreKeptAsTheImporterReadsThem) {
  const std::string long_name(200, 'n');
  ASSERT_EQ(import(scene(material("Wood", chunk(0xA040, percent(50))) + material("WOOD", chunk(0xA100, u16(1))) +
                         named_object(long_name, quad_mesh()) + named_object("\xc9t\xe9", quad_mesh()))),
            0);
  EXPECT_NE(mesh_of(std::string(127, 'n').c_str()), nullptr);
  // Only the first byte must be printable ASCII; the later ones are kept.
  EXPECT_NE(mesh_of("_t\xe9"), nullptr);
  EXPECT_EQ(lookup_surface("WOOD"), nullptr);
  ASSERT_NE(lookup_surface("wood"), nullptr);
  EXPECT_EQ(lookup_surface("wood")->shininess, 21);  // the second entry added to the first
}

TEST_F(TdsImport, EveryTruncationEndsCleanly) {
  const std::string file =
      scene(material("Red", chunk(0xA020, color_24(255, 0, 0)) + chunk(0xA040, percent(50))) +
            named_object("box", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                                     faces({{0, 1, 2}, {0, 2, 3}}, face_material("Red", {0, 1}) + smoothing({1, 1})) +
                                     uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}}))) +
            chunk(0x2100, color_f(0.2f, 0.2f, 0.2f)));
  for (std::size_t n = 0; n < file.size(); ++n) {
    reset();
    const int status = import(file.substr(0, n));
    ASSERT_TRUE(status == 0 || status == 1) << n;
    if (status == 1) {
      ASSERT_EQ(objects(), 0) << n;
    }
  }
  reset();
  EXPECT_EQ(import(file), 0);
  EXPECT_EQ(objects(), 1);
}

TEST_F(TdsImport, MaterialsBecomeSurfaces) {
  const std::string file = scene(
      chunk(0xA000, str("early")) +  // a name chunk outside an entry is skipped
      material("Shiny", chunk(0xA040, percent(50)) + chunk(0xA010, color_f(0.5f, 0.25f, 0))) +
      material("Full", chunk(0xA040, percent_f(1.0f))) +
      chunk(0xAFFF, chunk(0xA040, percent(30)) + chunk(0xA000, str("Late")) + chunk(0xA100, u16(1))) +
      named_object("box", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                               faces({{0, 1, 2}}, face_material("SHINY", {0})))));
  ASSERT_EQ(import(file), 0);
  Surface_Type* shiny = lookup_surface("shiny");
  Surface_Type* full = lookup_surface("full");
  Surface_Type* late = lookup_surface("late");
  ASSERT_TRUE(shiny && full && late);
  EXPECT_EQ(shiny->shininess, 21);
  EXPECT_EQ(full->shininess, 199);
  EXPECT_FLOAT_EQ(shiny->ambient_colour.r, 1.0f);
  EXPECT_FLOAT_EQ(shiny->ambient_colour.g, 0.5f);
  EXPECT_FLOAT_EQ(shiny->ambient_colour.b, 0.0f);
  EXPECT_FLOAT_EQ(shiny->ambient, 0.5f);
  EXPECT_EQ(object_surface("box"), "shiny");
  EXPECT_TRUE(messages_contain("1 chunks before its name")) << testing::PrintToString(import_io_test::messages());
  // Materials not selected: the surfaces are made bare.
  reset();
  ASSERT_EQ(import(file, 0x1F2 & ~0x40), 0);
  ASSERT_NE(lookup_surface("shiny"), nullptr);
  EXPECT_NE(lookup_surface("shiny")->shininess, 21);
}

TEST_F(TdsImport, MaterialArithmetic) {
  float ambient[3] = {0.5f, 0.25f, 0.0f};
  EXPECT_FLOAT_EQ(tds_normalize_color(ambient), 0.5f);
  EXPECT_FLOAT_EQ(ambient[0], 1.0f);
  EXPECT_FLOAT_EQ(ambient[1], 0.5f);
  float dim[3] = {0.0005f, 0, 0};
  EXPECT_FLOAT_EQ(tds_normalize_color(dim), 1.0f);
  EXPECT_FLOAT_EQ(dim[0], 0.0005f);
  EXPECT_EQ(tds_phong_exponent(0.5f), 21);
  EXPECT_EQ(tds_phong_exponent(1.0f), 199);
  EXPECT_EQ(tds_phong_exponent(0.0f), 0);
  TDS_Map_Params p;
  p.u_scale = 2.0f;
  p.v_offset = 0.1f;
  const TDS_Layer_Placement place = tds_texture1_placement(p);
  EXPECT_FLOAT_EQ(place.u_scale, 0.5f);
  EXPECT_FLOAT_EQ(place.u_offset, 0.25f);
  EXPECT_FLOAT_EQ(place.v_scale, 1.0f);
  EXPECT_FLOAT_EQ(place.v_offset, -0.1f);
}

TEST_F(TdsImport, MapChunksAreReadWithTheirParameters) {
  const std::string file = scene(material(
      "Mapped", map(0xA200, 60, "wood.tga",
                    chunk(0xA354, f32(0)) + chunk(0xA356, f32(4)) + chunk(0xA351, u16(1))) +
                    chunk(0xA33E, chunk(0xA300, str("mask.tif"))) + chunk(0xA310, std::string(1, '\0') + char(7) +
                                                                                       u16(0x10) + u32(64) + u32(2))));
  ASSERT_EQ(import(file, 0x1F2 & ~0x40), 0);
  // The list is gone once parsing ends; read it again without converting.
  tds_materials.Clear();
  path = (dir / "in.3ds").string();
  ASSERT_TRUE(tds_reader.Open(path.c_str()));
  Import_IO_Initialize(path.c_str(), nullptr);
  tds_read_file();
  Import_IO_Cleanup();
  tds_reader.Close();
  TDS_Material* m = tds_lookup_material("mapped");
  ASSERT_NE(m, nullptr);
  const TDS_Material_Map& t1 = m->maps[TDS_TEXTURE1];
  EXPECT_TRUE(t1.enabled);
  EXPECT_FLOAT_EQ(t1.percentage, 0.6f);
  EXPECT_EQ(t1.map.file_name, "wood.tga");
  EXPECT_EQ(t1.map.image_type, Lt_TARGA);
  EXPECT_FLOAT_EQ(t1.map.u_scale, 1.0f);  // a scale of 0 is 1
  EXPECT_FLOAT_EQ(t1.map.v_scale, 4.0f);
  EXPECT_EQ(t1.map.decal_mode, 1);
  EXPECT_EQ(t1.mask.file_name, "mask.tif");
  EXPECT_FALSE(m->maps[TDS_TEXTURE2].enabled);
  EXPECT_TRUE(m->auto_reflect);
  EXPECT_EQ(m->anti_alias, 3);  // 7 is held at the highest level
  EXPECT_EQ(m->auto_reflect_flags, 0x10);
  EXPECT_EQ(m->image_size, 64);
  tds_materials.Clear();
}

// A planar grid with u along x and v along z, its material bump-mapped:
// one U and one V tangent shared by every corner.
TEST_F(TdsImport, PlanarBumpMappedGridHasOneTangentEach) {
  std::vector<std::vector<float>> points, coords;
  for (int j = 0; j <= 3; ++j)
    for (int i = 0; i <= 3; ++i) {
      points.push_back({float(i), float(-j), 0});  // toolkit (i, 0, j)
      coords.push_back({i / 3.0f, j / 3.0f});
    }
  std::vector<Tri> tris;
  for (unsigned j = 0; j < 3; ++j)
    for (unsigned i = 0; i < 3; ++i) {
      const unsigned a = 4 * j + i;
      tris.push_back({a, a + 1, a + 5});
      tris.push_back({a, a + 5, a + 4});
    }
  const std::string file = scene(material("Bumpy", map(0xA230, 50, "bump.tif")) +
                                 named_object("grid", mesh(vertices(points) + faces(tris, face_material("Bumpy",
                                                                                                       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})) +
                                                           uvs(coords))));
  ASSERT_EQ(import(file), 0);
  LX_IndexedPolygons_Struct* m = mesh_of("grid");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->utangents.count, 1);
  ASSERT_EQ(m->vtangents.count, 1);
  EXPECT_NEAR(m->utangents.values[0].x, 1.0f, 1e-5);
  EXPECT_NEAR(m->utangents.values[0].y, 0.0f, 1e-5);
  EXPECT_NEAR(m->utangents.values[0].z, 0.0f, 1e-5);
  EXPECT_NEAR(m->vtangents.values[0].x, 0.0f, 1e-5);
  EXPECT_NEAR(m->vtangents.values[0].y, 0.0f, 1e-5);
  EXPECT_NEAR(m->vtangents.values[0].z, 1.0f, 1e-5);
}

TEST_F(TdsImport, DegenerateFacesGetNoTangents) {
  const std::vector<LdVector> v = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  const std::vector<LdVector> uv = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
  const std::int32_t faces[] = {1, 2, 3, 1, 4, 2};
  const std::int32_t textures[] = {1, 2, 3, 1, 4, 2};
  std::vector<LdVector> up, vp;
  std::int32_t ui[6], vi[6];
  ASSERT_TRUE(tds_compute_uv_tangents(2, v.data(), faces, textures, uv.data(), up, vp, ui, vi));
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(ui[k], -1) << k;
    EXPECT_EQ(vi[k], -1) << k;
  }
}

TEST_F(TdsImport, CamerasLightsAndFogAreMade) {
  const std::string light = named_object(
      "spot", chunk(0x4600, floats({0, 0, 10}) + color_f(1, 1, 1) +
                                chunk(0x4610, floats({0, 0, 0}) + floats({0, 60})) + chunk(0x4630, "")));
  const std::string omni = named_object(
      "omni", chunk(0x4600, floats({1, 2, 3}) + color_24(255, 0, 0) + chunk(0x4625, "") +
                                chunk(0x4659, f32(10)) + chunk(0x465A, f32(50))));
  const std::string camera = named_object("Cam", chunk(0x4700, floats({0, -10, 0}) + floats({0, 0, 0}) +
                                                                  floats({5, 50})));
  const std::string fog =
      chunk(0x2200, floats({1, 30, 100, 100}) + color_f(0.5f, 0.5f, 0.5f) + chunk(0x2210, "")) + chunk(0x2201, "");
  const std::string file = scene(light + omni + camera + fog + chunk(0x2100, color_24(20, 20, 20)) +
                                 chunk(0x3000, chunk(0x3080, str("Cam"))));
  ASSERT_EQ(import(file), 0);

  // The camera: lens 50 gives a window of 0.8489, the bank its twist, and
  // the default view names it, so it ends active.
  float from[3] = {}, at[3] = {}, up[3] = {}, window[2] = {}, twist = 0, focal = 0;
  std::int32_t active = 0;
  LdToken projection = nullptr, fit = nullptr;
  ASSERT_EQ(Lx_Inquire_Camera("Cam", Lt_LOOKFROM, from, Lt_CMDSEP, Lt_LOOKAT, at, Lt_CMDSEP, Lt_LOOKUP, up, Lt_CMDSEP,
                              Lt_WINDOW, window, Lt_CMDSEP, Lt_TWIST, &twist, Lt_CMDSEP, Lt_FOCALLENGTH, &focal,
                              Lt_CMDSEP, Lt_ACTIVE, &active, Lt_CMDSEP, Lt_PROJECTION, &projection, Lt_CMDSEP,
                              Lt_FORMMAPPINGTYPE, &fit, Lt_CMDEND),
            0);
  EXPECT_NEAR(window[0], 0.8489f, 1e-4);
  EXPECT_NEAR(window[1], 0.8489f, 1e-4);
  EXPECT_FLOAT_EQ(twist, -5.0f);
  EXPECT_FLOAT_EQ(from[2], 10.0f);  // file (0, -10, 0)
  EXPECT_FLOAT_EQ(up[1], 1.0f);
  EXPECT_FLOAT_EQ(focal, 1.0f);
  EXPECT_EQ(active, 1);
  EXPECT_EQ(projection, Lt_PERSPECTIVE);
  EXPECT_EQ(fit, Lt_TYPE5);
  const char* active_name = nullptr;
  Lx_Inquire_Active_Camera(&active_name);
  EXPECT_STREQ(active_name, "Cam");

  // The spot: hotspot 0 and falloff 60 give cut-off 30 and delta 6; it
  // casts shadows through its "default" map.
  float cutoff = 0, delta = 0, intensity = 0, shine_from[3] = {}, colour[3] = {};
  LdToken model = nullptr, enabled = nullptr, map_on = nullptr;
  ASSERT_EQ(Lx_Inquire_Light("spot", Lt_MODEL, &model, Lt_CMDSEP, Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_DELTA, &delta,
                             Lt_CMDSEP, Lt_SHINEFROM, shine_from, Lt_CMDSEP, Lt_INTENSITY, &intensity, Lt_CMDSEP,
                             Lt_ENABLED, &enabled, Lt_CMDSEP, Lt_SHADOWMAP, "default", Lt_ENABLED, &map_on, Lt_CMDEND),
            0);
  EXPECT_EQ(model, Lt_SPOT);
  EXPECT_FLOAT_EQ(cutoff, 30.0f);
  EXPECT_FLOAT_EQ(delta, 6.0f);
  EXPECT_FLOAT_EQ(shine_from[1], 10.0f);  // file (0, 0, 10)
  EXPECT_FLOAT_EQ(intensity, 1.0f);
  EXPECT_EQ(enabled, Lt_ON);
  EXPECT_EQ(map_on, Lt_ON);

  // A hotspot wider than the falloff still makes the light, with no delta.
  {
    TDS_Light_Item wide;
    wide.name = "wide";
    wide.type = 3;
    tds_spot_angles(70, 60, &wide.cutoff, &wide.delta);
    ASSERT_TRUE(tds_make_light(wide));
    ASSERT_EQ(Lx_Inquire_Light("wide", Lt_DELTA, &delta, Lt_CMDSEP, Lt_CUTOFF, &cutoff, Lt_CMDEND), 0);
    EXPECT_EQ(delta, 0.0f);
    EXPECT_FLOAT_EQ(cutoff, 30.0f);
  }

  // The omni light: attenuated from its inner range, red, no shadows.
  float distance = 0, divisor = 0;
  std::int32_t decay = -1;
  ASSERT_EQ(Lx_Inquire_Light("omni", Lt_MODEL, &model, Lt_CMDSEP, Lt_DISTANCE, &distance, Lt_CMDSEP,
                             Lt_DECAYDISTANCEDIVISOR, &divisor, Lt_CMDSEP, Lt_DECAY, &decay, Lt_CMDSEP, Lt_COLOR,
                             colour, Lt_CMDSEP, Lt_SHADOWMAP, "default", Lt_ENABLED, &map_on, Lt_CMDEND),
            0);
  EXPECT_EQ(model, Lt_POINT);
  EXPECT_FLOAT_EQ(distance, 10.0f);
  EXPECT_FLOAT_EQ(divisor, 10.0f);
  EXPECT_EQ(decay, 1);
  EXPECT_FLOAT_EQ(colour[0], 1.0f);
  EXPECT_FLOAT_EQ(colour[1], 0.0f);
  EXPECT_EQ(map_on, Lt_OFF);

  ASSERT_EQ(Lx_Inquire_Light("defaultambient", Lt_MODEL, &model, Lt_CMDSEP, Lt_COLOR, colour, Lt_CMDEND), 0);
  EXPECT_EQ(model, Lt_AMBIENT);
  EXPECT_NEAR(colour[0], 20.0f / 255.0f, 1e-5);

  // The fog: densities in percent become blends, the background fogged.
  EXPECT_EQ(curr_scene->fog, 1);
  EXPECT_FLOAT_EQ(curr_scene->fog_near_blend, 0.3f);
  EXPECT_FLOAT_EQ(curr_scene->fog_far_blend, 1.0f);
  EXPECT_EQ(curr_scene->fog_background, 1);
  EXPECT_EQ(curr_scene->fog_use_background, 0);
  EXPECT_TRUE(messages_contain("Number of cameras created = 1"));
  EXPECT_TRUE(messages_contain("Number of lights created = 3"));

  // Nothing of the kind when its bit is off.
  reset();
  ASSERT_EQ(import(file, 0x02), 0);
  std::int32_t ignored = 0;
  EXPECT_NE(Lx_Inquire_Camera("Cam", Lt_ACTIVE, &ignored, Lt_CMDEND), 0);
  EXPECT_NE(Lx_Inquire_Light("spot", Lt_MODEL, &model, Lt_CMDEND), 0);
  // The ambient light is read whatever the bits.
  ASSERT_EQ(Lx_Inquire_Light("defaultambient", Lt_COLOR, colour, Lt_CMDEND), 0);
  EXPECT_NEAR(colour[0], 20.0f / 255.0f, 1e-5);
  EXPECT_EQ(curr_scene->fog, 0);
}

// Each background kind sets the scene's background; distance cueing after
// the fog takes the same toolkit fog, black, its dimmings as blends.
TEST_F(TdsImport, BackgroundsAndDistanceCueing) {
  const std::string gradient =
      chunk(0x1300, f32(0.25f) + color_f(0, 0, 1) + color_f(0, 1, 0) + color_f(1, 0, 0)) + chunk(0x1301, "");
  const std::pair<std::string, LdToken> cases[] = {
      {chunk(0x1200, color_f(0.25f, 0.5f, 0.75f)) + chunk(0x1201, ""), Lt_COLOR},
      {gradient, Lt_GRADIENT},
      {chunk(0x1100, str("sky.tga")) + chunk(0x1101, ""), Lt_SURFACELINK},
  };
  for (const auto& [chunks, scheme] : cases) {
    reset();
    curr_scene->background.enabled = 0;  // scene options outlive a reset
    ASSERT_EQ(import(scene(chunks)), 0) << scheme;
    EXPECT_EQ(curr_scene->background.enabled, 1) << scheme;
    LdToken given = nullptr;
    ASSERT_EQ(Lx_Inquire_Background(Lt_COLORSCHEME, &given, Lt_CMDEND), 0) << scheme;
    EXPECT_EQ(given, scheme);
  }
  // The solid colour, the gradient's top, middle and bottom and midpoint.
  reset();
  ASSERT_EQ(import(scene(chunk(0x1200, color_f(0.25f, 0.5f, 0.75f)) + chunk(0x1201, ""))), 0);
  EXPECT_FLOAT_EQ(curr_scene->background.constant_colour.b, 0.75f);
  reset();
  ASSERT_EQ(import(scene(gradient)), 0);
  EXPECT_FLOAT_EQ(curr_scene->background.gradient_colour[0].b, 1.0f);  // the top came first
  EXPECT_FLOAT_EQ(curr_scene->background.gradient_colour[2].g, 1.0f);
  EXPECT_FLOAT_EQ(curr_scene->background.gradient_colour[3].r, 1.0f);
  EXPECT_FLOAT_EQ(curr_scene->background.horizon_position, 0.25f);
  EXPECT_EQ(curr_scene->background.horizon_switch[0], 0);
  EXPECT_EQ(curr_scene->background.horizon_switch[1], 1);
  // A bitmap with no name read before it sets nothing.
  reset();
  curr_scene->background.enabled = 0;  // scene options outlive a reset
  ASSERT_EQ(import(scene(chunk(0x1101, ""))), 0);
  EXPECT_EQ(curr_scene->background.enabled, 0);

  reset();
  const std::string fog = chunk(0x2200, floats({1, 30, 100, 100}) + color_f(0.5f, 0.5f, 0.5f)) + chunk(0x2201, "");
  const std::string cue = chunk(0x2300, floats({2, 10, 50, 80}) + chunk(0x2310, "")) + chunk(0x2301, "");
  ASSERT_EQ(import(scene(fog + cue)), 0);
  EXPECT_EQ(curr_scene->fog, 1);
  EXPECT_FLOAT_EQ(curr_scene->fog_near, 2.0f);
  EXPECT_FLOAT_EQ(curr_scene->fog_far, 50.0f);
  EXPECT_FLOAT_EQ(curr_scene->fog_near_blend, 0.1f);
  EXPECT_FLOAT_EQ(curr_scene->fog_far_blend, 0.8f);
  EXPECT_FLOAT_EQ(curr_scene->fog_colour.r, 0.0f);
  EXPECT_EQ(curr_scene->fog_background, 1);
}

TEST_F(TdsImport, LensTable) {
  EXPECT_FLOAT_EQ(tds_lens_to_fov(50), 46.0f);
  EXPECT_NEAR(tds_window_of_fov(46.0f), 0.8489f, 1e-4);
  EXPECT_FLOAT_EQ(tds_lens_to_fov(10), 115.0f);
  EXPECT_FLOAT_EQ(tds_lens_to_fov(2500), 1.25f);
  EXPECT_NEAR(tds_lens_to_fov(52), 44.96f, 1e-4);
  float cutoff = 0, delta = 0;
  tds_spot_angles(48, 60, &cutoff, &delta);
  EXPECT_FLOAT_EQ(cutoff, 30);
  EXPECT_FLOAT_EQ(delta, 6);
}

TEST_F(TdsImport, DebugListingFollowsNoSymbolicLink) {
  const std::string file = scene(material("Red", chunk(0xA020, color_24(255, 0, 0))) + named_object("box", quad_mesh()));
  Lx_Set_Environment("LM_WORKING_DIR", dir.path.string().c_str());
  ASSERT_EQ(import(file, 0x1F2, 1), 0);
  const std::string listing = vx_test_support::Read_File(dir / "debug3ds.txt");
  EXPECT_NE(listing.find("Material name: 'red'"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Object name: box."), std::string::npos);

  std::filesystem::remove(dir / "debug3ds.txt");
  Write_File(dir / "victim.txt", "keep");
  std::filesystem::create_symlink(dir / "victim.txt", dir / "debug3ds.txt");
  reset();
  ASSERT_EQ(import(file, 0x1F2, 1), 0);
  EXPECT_EQ(vx_test_support::Read_File(dir / "victim.txt"), "keep");
  Lx_Set_Environment("LM_WORKING_DIR", "");
}

TEST_F(TdsImport, OptionFileRoundTrip) {
  std::string file = (dir / "3ds.ini").string();
  tds_init_import_variables();
  tds_import_select_flag = 0x42;
  tds_print_warnings = 1;
  ASSERT_EQ(SaveImportConvertOptions_3D_Studio(file, nullptr), 0);
  const std::string text = vx_test_support::Read_File(file);
  EXPECT_NE(text.find("select_flags = 66"), std::string::npos) << text;
  tds_import_select_flag = 0x1F2;
  tds_print_warnings = 0;
  ASSERT_EQ(RestoreImportConvertOptions_3D_Studio(file, nullptr), 0);
  EXPECT_EQ(tds_import_select_flag, 0x42);
  EXPECT_EQ(tds_print_warnings, 1);
  tds_import_select_flag = 0x1F2;
  tds_print_warnings = 0;
}

}  // namespace
