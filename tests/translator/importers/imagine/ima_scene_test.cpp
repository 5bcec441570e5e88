// Imagine files through the entry into the scene: the probe, the crate's
// root object, object and instance after pruning, axes, surfaces shared by
// colour, lamps, the camera, failures that leave nothing behind and the
// next file that still imports; and the text mode's Lumscript.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/translator/importers/imagine/ima_test_support.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"

namespace {

using namespace ima_test;

TEST(ImaProbe, AnswersByTheFormHeader) {
  const struct {
    const char* file;
    int expected;
  } cases[] = {{"crate.iob", 1},  {"info_type.iob", 1}, {"stage.istg", -2},
               {"crate.tdd", -2}, {"not_form.iob", -2}, {"no_such.iob", -1}};
  for (const auto& c : cases) EXPECT_EQ(probe(ImportConverter_Imagine, ima_fixture(c.file)), c.expected) << c.file;
}

using ImaScene = Ima_Test;

TEST_F(ImaScene, TheCrateBecomesOneInstanceUnderTheRootObject) {
  ASSERT_EQ(import("crate.iob"), 0);
  ASSERT_NE(object("crate"), nullptr);
  EXPECT_EQ(parent_of("crate"), "world");
  ASSERT_NE(mesh_of("box"), nullptr);
  // Twelve triangles; the degenerate thirteenth face is left out.
  EXPECT_EQ(mesh_of("box")->polygons, 12);
  ASSERT_NE(instance("box"), nullptr);
  EXPECT_EQ(parent_of("box"), "crate");
  EXPECT_EQ(instance("null box"), nullptr);
  EXPECT_TRUE(said("Imagine import parsing statistics:"));
  EXPECT_TRUE(said("\tNumber of objects created = 1\n"));
  EXPECT_TRUE(said("\tNumber of polygons output = 12\n"));
  EXPECT_TRUE(said("\tNumber of surfaces created = 2\n"));
  // Two face colours: the surface is named where it changes.
  const std::vector<std::string> surfaces = polygon_surfaces("box");
  ASSERT_EQ(surfaces.size(), 12u);
  EXPECT_NE(surfaces.front(), surfaces.back());
  EXPECT_NEAR(colour_of(surfaces.front().c_str()).r, 200 / 255.0, 1e-6);
  // The observer sets the camera "default"; Imagine's (x, y, z) is (y, z, x).
  Comm_Type* camera = find_camera("default");
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(LX_Camera_Of(camera)->look_from.x, 20);
  EXPECT_FLOAT_EQ(LX_Camera_Of(camera)->look_from.y, 30);
  EXPECT_FLOAT_EQ(LX_Camera_Of(camera)->look_from.z, 10);
}

TEST_F(ImaScene, AxesSharedSurfacesLampsAndHierarchy) {
  ASSERT_EQ(import("tree.iob"), 0);
  // (1, 0, 0) of A becomes (0, 0, 1).
  const auto polys = polygons_of("A");
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_FLOAT_EQ(polys[0][1].x, 0);
  EXPECT_FLOAT_EQ(polys[0][1].z, 1);
  // B and C stay under A's null instance; the two unnamed objects of one
  // colour share a surface.
  EXPECT_EQ(parent_of("B"), "null A");
  EXPECT_EQ(parent_of("C"), "null A");
  EXPECT_EQ(parent_of("null A"), "tree");
  std::vector<std::string> unnamed;
  for (const std::string& name : names_of(curr_scene->objects))
    if (name != "tree" && name != "A" && name != "B" && name != "C") unnamed.push_back(name);
  ASSERT_EQ(unnamed.size(), 2u);
  const auto first = polygon_surfaces(unnamed[0].c_str());
  const auto second = polygon_surfaces(unnamed[1].c_str());
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0], second[0]);
  // A lamp becomes a light without its children; the other a direction.
  Comm_Type* lamp = find_light("light1");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(LX_Light_Of(lamp)->type, Lt_POINT);
  EXPECT_FLOAT_EQ(LX_Light_Of(lamp)->location.x, 2);
  EXPECT_FLOAT_EQ(LX_Light_Of(lamp)->location.y, 3);
  EXPECT_FLOAT_EQ(LX_Light_Of(lamp)->location.z, 1);
  EXPECT_EQ(object("hidden"), nullptr);
  ASSERT_NE(find_light("light2"), nullptr);
  EXPECT_EQ(LX_Light_Of(find_light("light2"))->type, Lt_DIRECTION);
  EXPECT_TRUE(said("\tNumber of lights created = 2\n"));
  // C reflects: its surface takes the spherical environment map.
  EXPECT_NE(find_texture("imagine_sph_env_map_texture"), nullptr);
}

// Every cut of a file of objects after its FORM header: said with the
// byte it ends at; the objects of the OBJ chunks before the cut are kept
// (as many or fewer the shorter the cut), or with none the file fails and
// leaves nothing.
TEST_F(ImaScene, EveryCutKeepsTheObjectsOfItsWholeChunks) {
  const std::string whole = vx_test_support::Read_File(std::string(VX_FIXTURES_DIR) + "/imagine/tree.iob");
  vx_test_support::Scratch_Dir dir;
  int most = -1;
  import_io_test::every_cut(dir / "tree.iob", whole, 12, [&](std::size_t length) {
    const int status = import((dir / "tree.iob").string());
    const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
    if (most < 0) most = objects();
    if (length == whole.size()) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(cut, nullptr);
      return;
    }
    ASSERT_NE(cut, nullptr) << length;
    EXPECT_NE(cut->text.find("it ends at byte " + std::to_string(length) + ", "), std::string::npos) << cut->text;
    EXPECT_EQ(status, objects() ? 0 : 1) << cut->text;
    if (status) EXPECT_TRUE(scene_is_empty()) << length;
    EXPECT_LE(objects(), most) << length;
    most = objects();
  });
}

TEST_F(ImaScene, AFailedImportLeavesNothingAndTheNextFileGoesOn) {
  for (const char* file : {"cut.iob", "info2.iob", "clst5.iob", "overrun.iob", "extr_comment_first.iob",
                           "info_type.iob", "istg_top.iob"}) {
    EXPECT_EQ(import(file), 1) << file;
    EXPECT_TRUE(scene_is_empty()) << file;
  }
  EXPECT_EQ(import("crate.iob"), 0);
  EXPECT_NE(mesh_of("box"), nullptr);
}

TEST_F(ImaScene, BadIndicesDropTheirFacesWithOneMessage) {
  ASSERT_EQ(import("edge70000.iob"), 0);
  EXPECT_TRUE(said("1 faces name an edge or a point the object does not have"));
  EXPECT_EQ(object("bad"), nullptr);
}

TEST_F(ImaScene, TheTextModeWritesLumscript) {
  auto world = read("tree.iob");
  ASSERT_TRUE(world);
  // A lamp's child never reaches the text; its file is cut to two objects here.
  world->objects->next->next->next.reset();
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(Imagine_Write_Lumora(world.get(), 1, out, "", "R", 0, 30.0f, 1), 0);
  std::rewind(out);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  std::fclose(out);
  const std::string expected =
      "listscript = off;\n"
      "option (quiet=on);\n\n"
      "# Create the root object to hold all sub-objects and instances\n"
      "nullnode (object = \"null R\");\n"
      "add instance (instance = \"null R\", object = \"null R\");\n"
      "attach (childinstance = \"null R\");\n\n"
      "camera \"default\" (lookfrom = (1, 2, 3), lookup = (0, 1, 0));\n"
      "define object \"R_A_obj\" {\t   /* Object 1 at level 1 of hierarchy 1 */\n"
      "\tsurface = \"R_surf1\";\n"
      "\tindexedpolygons (\n"
      "\tnumpolygons = 1,\n"
      "\tnumindices = 3,\n"
      "\tnumvertices = 3,\n"
      "\tcalcnormals (enabled = off, angle=30),\n"
      "\tboundingbox = ((0, 0, 0), (1, 0, 1)),\n"
      "\tvertices = (\n"
      "\t(0, 0, 0),\n"
      "\t(1, 0, 0),\n"
      "\t(0, 1, 0),\n"
      "\t), indices = (\n"
      "\t3, (1, 2, 3, surface = \"R_surf1\"),\n"
      "\t)\n"
      "\t);\n"
      "}\n\n"
      "add instance (instance = \"R_A_inst\", object = \"R_A_obj\");\n"
      "nullnode (instance = \"null R_A_inst\");\n"
      "attach (childinstance = \"R_A_inst\", parentinstance = \"null R_A_inst\");\n"
      "attach (childinstance = \"null R_A_inst\", parentobject = \"null R\");\n\n";
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  // C is A's second child.
  EXPECT_NE(text.find("define object \"R_C_obj\" {\t   /* Object 2 at level 2 of hierarchy 1 */\n"), std::string::npos);
  // B, a child of A, links to A's null instance; the surfaces close the text.
  EXPECT_NE(text.find("attach (childinstance = \"null R_B_inst\", parentinstance = \"null R_A_inst\");\n"),
            std::string::npos);
  EXPECT_NE(text.find("surface \"R_surf1\" (colour = (1, 0, 0), opacity (facecoeff = 1));\n"), std::string::npos);
  EXPECT_NE(text.find("option (quiet=off);\n\nlistscript = on;\n"), std::string::npos);
  // The two unnamed objects share R_surf4.
  EXPECT_NE(text.find("\"R_obj4\""), std::string::npos);
  EXPECT_EQ(text.find("R_surf5"), std::string::npos);
  EXPECT_EQ(text.find("light"), std::string::npos);
}

}  // namespace
