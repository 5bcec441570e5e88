// The bytes of the ".hrc" files the exporter writes, pinned by digest: a
// mesh with normals, texture coordinates to wrap, a hole and three
// materials (repeated in runs), one with neither normals nor surfaces and
// one with normals but no surfaces; placed in a moved group, with turned
// axes (which a still model leaves out) and as a second root; under each
// option that changes what a mesh writes and each output version.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "translator/softimage/export_soft.h"

namespace {

using exporter_test::Option;

// FNV-1a over the file, and its length.
std::string digest_of(const std::string& path) {
  // A file that cannot be opened reads as no bytes and gives "0:cbf29ce484222325", which matches
  // no row of the table.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::uint64_t h = 14695981039346656037ull;
  // The byte is taken as unsigned, since a negative char would be sign-extended and change the
  // upper bits of the hash. The product wraps modulo 2^64, as FNV expects.
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  // Room for the longest result: 20 digits, a colon, 16 hex digits and the terminator make 38.
  char text[48];
  std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(), static_cast<unsigned long long>(h));
  return text;
}

class SoftExportBytes : public exporter_test::Exporter_Test {
 protected:
  // Returns void because the ASSERT macros need it. A failure leaves only this function, so the
  // caller has to check HasFatalFailure before going on.
  void make_scene() {
    for (const char* s : {"red", "green", "blue"})
      ASSERT_EQ(Lx_Surface(s, Lt_COLOR, Lt_RGB, std::array<float, 3>{0.5f, 0.25f, 1}.data(), Lt_CMDEND), 0);
    exporter_test::Mesh m;
    // Points 1 to 4 are the outer square, 5 to 8 the hole inside it, and 9 to 12 a separate uneven
    // quad.
    m.vertices = {{0, 0, 0},       {4, 0, 0},       {4, 4, 0},    {0, 4, 0},    {1, 1, 0},    {1, 2, 0},
                  {2, 2, 0},       {2, 1, 0},       {6, 0, 1},    {7, 0, 1.5f}, {7, 1, 2.5f}, {6, 1, 0.25f}};
    // One normal per vertex, each of unit length, such as (0.28, 0.96, 0): 0.0784 + 0.9216 = 1.
    m.normals = {{0, 0, 1},     {0, 0.6f, 0.8f}, {0.6f, 0, 0.8f}, {0, 0, 1},       {0, 0, -1},     {0.28f, 0.96f, 0},
                 {0, 1, 0},     {1, 0, 0},       {0, -1, 0},     {-0.6f, 0, 0.8f}, {0, -0.8f, 0.6f}, {0.8f, 0.6f, 0}};
    // Several coordinates lie outside 0 to 1 on both sides, and 0.00005 lies just above 0, to
    // exercise the wrapping near its edge.
    m.textures = {{2.0f, -1.0f, 0}, {-0.25f, 2.25f, 0}, {0.5f, 0.5f, 0}, {0.00005f, 1, 0},
                  {0.1f, 0.2f, 0},  {0.3f, 0.4f, 0},    {3.5f, -2.5f, 0}, {0.9f, 0.1f, 0},
                  {0, 0, 0},        {1, 0, 0},          {1, 1, 0},       {0, 1, 0}};
    // Indices count from 1, and -999 separates an outline from its hole. The first polygon thus
    // has 4 + 1 + 4 = 9 entries, the nine nodes checked after the export.
    m.polygons = {{1, 2, 3, 4, -999, 5, 6, 7, 8}, {9, 10, 11, 12}, {9, 11, 12}, {2, 9, 12, 3}, {10, 11, 12}, {1, 2, 9}};
    // One name per polygon. Six polygons form four runs (green, red, green, blue) of three
    // different surfaces, so a material must be found again when its name returns.
    m.surfaces = {"green", "red", "red", "green", "blue", "blue"};
    exporter_test::define_object("panel", m);
    // No normals (the hand-over adds facet normals) and no surfaces.
    exporter_test::define_object("strip", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0}, {2, 0, 0}, {2, 1, 1}},
                                           {{1, 2, 3, 4}, {2, 5, 6, 3}},
                                           {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}},
                                           {},
                                           {}});
    // Normals but no surfaces.
    exporter_test::define_object("sheet", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0}},
                                           {{1, 2, 3, 4}, {1, 3, 4}},
                                           {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 1, 0}, {0, 1, 0}},
                                           {{0, 0, 1}, {0, 0.6f, 0.8f}, {0.6f, 0, 0.8f}, {0, 0, 1}},
                                           {}});
    ASSERT_NE(create_null_instance("group"), nullptr);
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "group", Lt_INSTANCE, "world", Lt_CMDEND), 0);
    // The three instances a, b and c share one definition, so their differences in the file come
    // from placement alone.
    exporter_test::add_instance("a", "panel", "group");
    exporter_test::add_instance("b", "panel", "group");
    exporter_test::add_instance("c", "panel");
    exporter_test::add_instance("d", "strip", "group");
    exporter_test::add_instance("e", "sheet");
    LdMatrix moved;
    Lx_Matrix_Identity(&moved);
    // Row 3 of the matrix holds the translation, so the group moves by (3, -2, 0.5) and takes a, b
    // and d with it.
    moved.m[3][0] = 3, moved.m[3][1] = -2, moved.m[3][2] = 0.5f;
    ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "group", Lt_POSTMULTIPLY, Lt_MATRIX, &moved, Lt_CMDEND), 0);
    LdAxes* axes = LX_Instance_Of(lookup_name(&curr_scene->instances, "b"))->axes;
    ASSERT_NE(axes, nullptr);
    Lx_Matrix_Identity(&axes->axes);
    // A quarter turn about y: the x axis goes to -z and the z axis to x. Row 3 then puts the
    // origin of the axes at (1, 2, 0).
    axes->axes.m[0][0] = 0, axes->axes.m[0][2] = -1, axes->axes.m[2][0] = 1, axes->axes.m[2][2] = 0;
    axes->axes.m[3][0] = 1, axes->axes.m[3][1] = 2;
    // The matrix was written straight into the record and not through a toolkit call, so its flag
    // has to be set by hand.
    axes->axes_valid = 1;
  }

  // Switches off the scene file and the export directory, so the model lands at file(name), where
  // the digest looks for it. A failed export returns a text that equals no digest.
  std::string export_digest(const std::string& name, std::vector<Option> options) {
    options.insert(options.begin(), {Option{"output_scene_file", 0}, Option{"create_export_directory", 0}});
    if (exporter_test::run_exporter(LX_Export_SoftImage_File, file(name), options) != 0) return "export failed";
    return digest_of(file(name));
  }
};

TEST_F(SoftExportBytes, MeshFilesKeepTheirBytes) {
  make_scene();
  ASSERT_FALSE(HasFatalFailure());
  struct Row {
    const char* name;
    std::vector<Option> options;
    const char* digest;
  };
  // Each digest is the length, then the hash. Rows that keep the length 5793 of the plain file
  // differ from it in values only; the others also change how much is written. Any intended change
  // of the output needs new digests here.
  const Row rows[] = {
      {"plain.hrc", {}, "5793:541e1c47c13eeb5c"},
      {"flip.hrc", {{"flip_all_normals", 1}}, "5793:408928b3b3daa55c"},
      {"reversed.hrc", {{"reverse_poly_orientation", 1}}, "5793:850a7800f600d97c"},
      {"nonormals.hrc", {{"enable_normals", 0}}, "5793:b58f82745a6d0d54"},
      {"nouv.hrc", {{"enable_texture_coords", 0}}, "5793:c2475f0ea1f9e1c6"},
      {"onematerial.hrc", {{"enable_polygon_materials", 0}}, "5070:585bd20b6d8ab488"},
      {"flat.hrc", {{"enable_hierarchy", 0}}, "5705:783eca812580712d"},
      {"single.hrc", {{"output_single_object_file", 1}}, "5364:0b42f2f307d50da2"},
      {"v26.hrc", {{"file_format_version", 0, "2.6"}}, "4320:72276c2642b66062"},
      {"v30.hrc", {{"file_format_version", 0, "3.0"}}, "5737:d23677ef11562500"},
      {"v3509.hrc", {{"file_format_version", 0, "3.50009"}}, "5793:4142249286e5e5fd"},
  };
  // EXPECT and not ASSERT, so one run lists every row that changed.
  for (const Row& r : rows) EXPECT_EQ(export_digest(r.name, r.options), r.digest) << r.name;
  // What the digests pin: three meshes of six polygons with a hole, and
  // the strip.
  DK_Model* root = DK_modelReadFile(file("plain.hrc").c_str());
  ASSERT_NE(root, nullptr);
  for (const char* name : {"a", "b", "c"}) {
    const DK_Model* m = DK_modelNodeFindByName(root, name);
    ASSERT_TRUE(m && m->type == DK_MODEL_MESH) << name;
    // The definition pointer has no type of its own; the cast relies on the check of m->type just
    // above.
    const auto* mesh = static_cast<const DK_Mesh*>(m->definition);
    EXPECT_EQ(mesh->nbPolygons, 6) << name;
    EXPECT_EQ(mesh->polygons[0].nbNodes, 9) << name;
    // The -999 between outline and hole has become a node with vertex -1.
    EXPECT_EQ(mesh->polygons[0].nodes[4].vertex, -1) << name;
    EXPECT_EQ(m->nbMaterials, 3) << name;
  }
  const DK_Model* d = DK_modelNodeFindByName(root, "d");
  ASSERT_TRUE(d && d->type == DK_MODEL_MESH);
  EXPECT_EQ(static_cast<const DK_Mesh*>(d->definition)->nbPolygons, 2);
  const DK_Model* e = DK_modelNodeFindByName(root, "e");
  ASSERT_TRUE(e && e->type == DK_MODEL_MESH);
  // The sheet was defined without surfaces, yet its node is expected to carry one material.
  EXPECT_EQ(e->nbMaterials, 1);
  DK_modelDispose(&root);
}

}  // namespace
