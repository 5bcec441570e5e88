// The IGES conversion pass and the structure entities: lone polygons,
// matrix chains, subfigures, groups, assemblies, external references,
// colours as materials, and the cycles a file can make, each cut with one
// warning.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "tests/translator/importers/iges/iges_conversion_support.h"

namespace {

using namespace iges_test;

// Imports small hand-written IGES files whole and checks what they leave in the scene: objects,
// instances, their parents, matrices and surfaces. A test lists entities, lets iges_file lay them
// out as text, writes and imports that, then asks for the results by name. Entities refer to each
// other by odd directory numbers: the one at index i of the list is 2i + 1, so index 1 is 3.
// Options given to an import stay in globals after it and remove_import does not set them back,
// hence the resets here and in the tests.
class Iges_Conversion : public Iges_Test {
 protected:
  // Options last from one import to the next: the defaults again.
  void TearDown() override {
    // Runs even when an ASSERT leaves the test body early, before the resets at its end, so one
    // failure does not change the options of the next test.
    compute_normals = iges_flip_axes = iges_create_materials = 1;
    iges_convert_circle_to_disc = iges_convert_closed_curves_to_faces = 0;
    Iges_Test::TearDown();
  }
};

TEST_F(Iges_Conversion, CopiousDataAloneIsOneMeshOfLonePolygons) {
  const std::vector<Entity> file = {
      {106, "106,1,4,5.,0.,0.,1.,0.,1.,1.,0.,1.;", 63},
      {106, "106,2,2,0.,0.,0.,1.,0.,0.;", 63},  // two tuples: no polygon
      {106, "106,2,3,0.,0.,0.,1.,0.,0.,0.,1.,0.;", 63},
  };
  const std::string path = write("lone.igs", iges_file(file));
  for (int flip : {1, 0}) {
    SCOPED_TRACE(flip);
    ASSERT_EQ(import(path, {{"flip_axes", flip}, {"compute_normals", 0}}), 0);
    ASSERT_NE(object("lone polygons"), nullptr);
    ASSERT_NE(instance("lone polygons"), nullptr);
    EXPECT_EQ(objects(), 1);
    const auto polygons = polygons_of("lone polygons");
    ASSERT_EQ(polygons.size(), 2u);
    ASSERT_EQ(polygons[0].size(), 4u);
    // IP 1: the common z; flipped (x, z, -y).
    const LdVector third = polygons[0][2];
    // The first entity gives z = 5 once and then the pairs (0, 0), (1, 0), (1, 1), (0, 1), so its
    // third point is (1, 1, 5), or (1, 5, -1) when flipped.
    EXPECT_FLOAT_EQ(third.x, 1);
    EXPECT_FLOAT_EQ(third.y, flip ? 5 : 1);
    EXPECT_FLOAT_EQ(third.z, flip ? -1 : 5);
    remove_import();
  }
  iges_flip_axes = 1;
}

TEST_F(Iges_Conversion, AnEntityIsCarriedByItsOwnMatrixThenTheNext) {
  std::vector<Entity> file = {
      {106, "106,2,3,1.,0.,0.,1.,1.,0.,1.,0.,1.;", 63},
      {124, "124,1.,0.,0.,1.,0.,1.,0.,0.,0.,0.,1.,0.;"},    // move by (1, 0, 0)
      {124, "124,0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0.;"},   // turn about z
  };
  file[0].transform = 3;
  file[1].transform = 5;
  ASSERT_EQ(import(write("chain.igs", iges_file(file)), {{"flip_axes", 0}, {"compute_normals", 0}}), 0);
  const auto polygons = polygons_of("lone polygons");
  ASSERT_EQ(polygons.size(), 1u);
  // The first point (1, 0, 0) is moved to (2, 0, 0), then turned to (0, 2, 0). With the matrices
  // in the other order it would end at (1, 1, 0).
  EXPECT_NEAR(polygons[0][0].x, 0, 1e-6);
  EXPECT_NEAR(polygons[0][0].y, 2, 1e-6);
  remove_import();

  // A chain that comes back to itself is cut with one warning.
  file[2].transform = 3;
  ASSERT_EQ(import(write("cycle.igs", iges_file(file)), {{"flip_axes", 0}, {"compute_normals", 0}}), 0);
  EXPECT_TRUE(said("refer back to themselves")) << all_text();
  EXPECT_EQ(polygons_of("lone polygons").size(), 1u);
  iges_flip_axes = 1;
}

TEST_F(Iges_Conversion, SubfigureInstancesScaleThenMoveOneDefinition) {
  std::vector<Entity> file = {
      {308, "308,0,4HPART,1,3;"},
      {106, "106,2,3,0.,0.,0.,1.,0.,0.,0.,1.,0.;", 63, "00010000"},
      {408, "408,1,1.,0.,0.,2.;"},
      {408, "408,1,0.,1.,0.,1.;"},
  };
  ASSERT_EQ(import(write("sub.igs", iges_file(file)), {{"compute_normals", 0}}), 0);
  ASSERT_NE(object("part"), nullptr) << all_text();
  ASSERT_NE(object("polygons"), nullptr);
  EXPECT_EQ(objects(), 2);
  std::vector<std::string> parts;
  // Compares only the start of the name, so it does not matter how the second instance is told
  // apart from the first. The order of the list does matter: the checks below expect the instance
  // of scale 2 first.
  for (const std::string& name : names_of(curr_scene->instances))
    if (name.rfind("part", 0) == 0) parts.push_back(name);
  ASSERT_EQ(parts.size(), 2u);
  const LdMatrix first = matrix_of(parts[0].c_str()), second = matrix_of(parts[1].c_str());
  // Row 3 holds the move. Had the scale applied to it as well, the first instance would show 2
  // there and not 1.
  EXPECT_FLOAT_EQ(first[0][0], 2);  // scaled, then moved by the unscaled 1
  EXPECT_FLOAT_EQ(first[3][0], 1);
  EXPECT_FLOAT_EQ(second[3][1], 0);  // (0, 1, 0) flipped is (0, 0, -1)
  EXPECT_FLOAT_EQ(second[3][2], -1);
  remove_import();

  // A scale written as 0 is the file's own: the instance collapses.
  file[2].params = "408,1,1.,0.,0.,0.;";
  file.pop_back();
  ASSERT_EQ(import(write("flat.igs", iges_file(file)), {{"compute_normals", 0}}), 0);
  const LdMatrix flat = matrix_of("part");
  EXPECT_FLOAT_EQ(flat[0][0], 0);
  EXPECT_FLOAT_EQ(flat[3][0], 1);
  remove_import();

  // A definition that instantiates itself: one warning, nothing made.
  const std::vector<Entity> self = {{308, "308,0,4HSELF,1,3;"}, {408, "408,1,0.,0.,0.,1.;"}};
  // Entity 1 has entity 3 as its member, and entity 3 is an instance of entity 1. The import still
  // returns 0: the cycle costs the definition, not the file.
  ASSERT_EQ(import(write("self.igs", iges_file(self))), 0);
  EXPECT_TRUE(said("instantiates itself")) << all_text();
  EXPECT_EQ(objects(), 0);
  EXPECT_EQ(instances(), empty_instances + 1);  // the root instance only
}

TEST_F(Iges_Conversion, TheOcctBoxIsSixTrimmedPlanesUnderItsGroupNode) {
  ASSERT_EQ(import(iges_fixture("box.igs")), 0) << all_text();
  int planes = 0;
  for (const std::string& name : names_of(curr_scene->instances))
    if (name.rfind("trimmed plane (trimmed) (", 0) == 0) {
      ++planes;
      EXPECT_EQ(parent_of(name.c_str()), "instance");
      const LX_NurbPatch_Struct* p = patch_of(name.c_str());
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->loop_count, 1);
      EXPECT_EQ(p->auto_boundary, 0);
    }
  EXPECT_EQ(planes, 6);
  EXPECT_EQ(parent_of("instance"), Import_IO_Root_Name_Of(iges_fixture("box.igs").c_str()));
  // The statistics count what OCCT's own reader lists.
  std::ifstream types(iges_fixture("box.types"));
  std::string text;
  std::map<int, int> counts;
  while (std::getline(types, text)) {
    std::istringstream row(text);
    int count = 0, type = 0;
    if (row >> count >> type && type > 0) counts[type] += count;
  }
  // Guards the loop below, which would check nothing if the list could not be read.
  ASSERT_EQ(counts.size(), 6u);
  for (const auto& [type, count] : counts) {
    char expected[128];
    std::snprintf(expected, sizeof expected, "\t%-3d - %s (%d)\n", count, lookup_entity_desc(type), type);
    EXPECT_TRUE(said(expected)) << expected;
  }
}

TEST_F(Iges_Conversion, GroupsAndAssembliesKeepTheirMembers) {
  // The assembly, entity 1, takes the patches 3, 5 and 7 with no matrices (the three zeros). The
  // group, entity 9, lists patch 11 and then itself.
  std::vector<Entity> file = {
      {184, "184,3,3,5,7,0,0,0;"},
      {128, bilinear_patch(0), 0, "00010000"},
      {128, bilinear_patch(1), 0, "00010000"},
      {128, bilinear_patch(2), 0, "00010000"},
      {402, "402,2,11,9;", 1},  // holds itself
      {128, bilinear_patch(3), 0, "00010000"},
  };
  file[0].label = "ENGINE";
  ASSERT_EQ(import(write("engine.igs", iges_file(file))), 0) << all_text();
  ASSERT_NE(object("engine"), nullptr) << all_text();
  EXPECT_EQ(patch_count("engine"), 3);
  ASSERT_NE(instance("engine (3 NURBS)"), nullptr);
  EXPECT_TRUE(said("holds itself"));
  EXPECT_EQ(parent_of("nurb patch (11)"), "instance");
}

TEST_F(Iges_Conversion, GroupsNestedTooDeeplyEndWithAWarning) {
  std::vector<Entity> file;
  // Group i is entity 2i + 1 and holds entity 2i + 3, the next group; the last, i = 299, holds
  // 601, the patch added after the loop. Only the first is independent, so conversion enters the
  // chain at its top. If the inner groups were independent too, those near the end would be less
  // than 200 deep and reach the patch.
  for (int i = 0; i < 300; ++i)
    file.push_back({402, "402,1," + std::to_string(2 * i + 3) + ";", 1, i ? "00010000" : "00000000"});
  file.push_back({128, bilinear_patch(0), 0, "00010000"});
  ASSERT_EQ(import(write("deep.igs", iges_file(file))), 0);
  EXPECT_TRUE(said("is nested more than 200 deep; it is not converted.")) << all_text();
  EXPECT_EQ(objects(), 0);
  EXPECT_EQ(instances(), empty_instances + 1);  // the root instance only
}

TEST_F(Iges_Conversion, ColoursBecomeSharedMaterials) {
  std::vector<Entity> file = {
      {128, bilinear_patch(0)}, {128, bilinear_patch(1)}, {128, bilinear_patch(2)},
      {128, bilinear_patch(3)}, {128, bilinear_patch(4)}, {314, "314,50.,25.,0.,5HSTEEL;"},
      {314, "314,100.,0.,0.;"}, {314, "314,0.,0.,100.;"},
  };
  // A positive colour is one of the format's own numbers, 2 being red; a negative one points to a
  // colour entity, so -11, -13 and -15 are the three 314 entities at the end of the list.
  file[0].color = file[1].color = 2;
  file[2].color = -11;
  file[3].color = -13;
  file[4].color = -15;
  const std::string path = write("colours.igs", iges_file(file));
  ASSERT_EQ(import(path), 0) << all_text();
  EXPECT_EQ(instance_surface("nurb patch (1)"), "iges - Red");
  EXPECT_EQ(instance_surface("nurb patch (3)"), "iges - Red");
  EXPECT_EQ(colour_of("iges - Red").r, 1.0f);
  EXPECT_EQ(colour_of("iges - Red").g, 0.0f);
  EXPECT_EQ(instance_surface("nurb patch (5)"), "STEEL");
  EXPECT_FLOAT_EQ(colour_of("STEEL").r, 0.5f);
  EXPECT_FLOAT_EQ(colour_of("STEEL").g, 0.25f);
  EXPECT_FLOAT_EQ(colour_of("STEEL").b, 0.0f);
  // Unnamed colours of other values get surfaces of their own.
  const std::string red = instance_surface("nurb patch (7)"), blue = instance_surface("nurb patch (9)");
  EXPECT_NE(red, blue);
  EXPECT_EQ(colour_of(red.c_str()).r, 1.0f);
  EXPECT_EQ(colour_of(blue.c_str()).b, 1.0f);
  // Five patches use four surfaces. Entity 13 is the same full red as colour 2 but keeps a surface
  // apart from it; only the two patches of colour 2 share one.
  EXPECT_EQ(surfaces(), 4);
  remove_import();
  ASSERT_EQ(import(path, {{"create_materials", 0}}), 0);
  EXPECT_EQ(surfaces(), 0);
  EXPECT_EQ(instance_surface("nurb patch (1)"), "");
  iges_create_materials = 1;
}

TEST_F(Iges_Conversion, AnExternalReferenceIsAClosedNodeAndCyclesEnd) {
  write("part.igs", iges_file({{128, bilinear_patch(0)}}));
  const std::string main = write("main.igs", iges_file({{416, "416,8Hpart.igs;", 1}}));
  ASSERT_EQ(import(main), 0) << all_text();
  ASSERT_NE(instance("part.igs"), nullptr) << all_text() << ::testing::PrintToString(names_of(curr_scene->instances));
  EXPECT_EQ(parent_of("nurb patch (1)"), "part.igs");
  remove_import();

  const std::string a = write("a.igs", iges_file({{416, "416,5Hb.igs;", 1}, {128, bilinear_patch(0)}}));
  write("b.igs", iges_file({{416, "416,5Ha.igs;", 1}, {128, bilinear_patch(1)}}));
  ASSERT_EQ(import(a), 0) << all_text();
  EXPECT_TRUE(said("is already being converted")) << all_text();
  EXPECT_EQ(parent_of("nurb patch (3)"), "b.igs");
}

TEST_F(Iges_Conversion, AnAbortedConversionLeavesNothing) {
  std::vector<Entity> file = {{106, "106,2,3,0.,0.,0.,1.,0.,0.,0.,1.,0.;", 63}};
  for (int i = 0; i < 25; ++i) file.push_back({128, bilinear_patch(i)});
  // The lambda captures nothing, so its counter has to be static. It is set to 0 separately
  // because a static keeps its value when the test is repeated in one process.
  static int asked = 0;
  asked = 0;
  Import_IO_Callbacks callbacks{24, nullptr, nullptr, [](Import_Progress_Record*) { return ++asked >= 1 ? 1 : 0; },
                                nullptr, keep_message};
  Import_IO_Set_Callbacks(&callbacks);
  EXPECT_EQ(import(write("abort.igs", iges_file(file))), 1);
  // Shows that the import reached the callback, which asks to stop at its first call, and did not
  // end by some other error before it.
  EXPECT_GE(asked, 1);
  EXPECT_EQ(instances(), empty_instances);
  EXPECT_EQ(objects(), 0);
}

}  // namespace
