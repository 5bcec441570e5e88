// The DXF importer's scene: object and surface names by creation mode,
// layers that are off or frozen, blocks and their inserts, focus blocks,
// cycles and limits, values beyond range, welding that empties an object,
// the VIEW cameras, statistics, the scan report, the option file and the
// debug file.
#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>

#include "tests/translator/importers/dxf/dxf_test_support.h"
#include "toolkit/runtime/number_rule.h"

namespace {

using namespace dxf_test;
namespace fs = std::filesystem;

// The list is taken by value, so the caller's copy keeps its order. Tests use this where the order
// of the scene's list does not matter; a name list compared without it also fixes the order.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// An empty string stands for two cases, no such object and an object without a surface of its own,
// so a test that expects "" cannot tell them apart by this call. The returned name belongs to the
// scene and is not to be kept across fresh_scene().
const char* surface_of(const char* object_name) {
  Comm_Type* o = object(object_name);
  if (!o || !LX_Object_Of(o)->surface) return "";
  return LX_Object_Of(o)->surface->name;
}

// Walks the scene's linked surface list and copies the names, so the result outlives the scene it
// was read from.
std::vector<std::string> surface_names() {
  std::vector<std::string> names;
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next) names.emplace_back(s->name);
  return names;
}

// Two layers of colours 1 and 3, a face on each.
std::string two_layers() {
  // The second face is on "THREE" while the table says "three", so the tests that use this text
  // also check that layer names match in any case. Its last two corners are equal, which makes it
  // a triangle. The order of the faces matters: "one" is entity 1 and "THREE" is entity 2.
  return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\nOne\n70\n0\n62\n1\n6\nCONTINUOUS\n"
         "0\nLAYER\n2\nthree\n70\n0\n62\n3\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n" +
         entities(face3d("one", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}) +
                  face3d("THREE", {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 1}}}))
             .substr(0);
}

TEST_F(Dxf_Test, ObjectNamesByCreationMode) {
  struct Case {
    const char* mode;
    std::vector<std::string> objects;
  } cases[] = {
      {"by_layer", {"one", "three"}},         {"by_color", {"color red", "color green"}},
      {"by_entity", {"entity 1", "entity 2"}}, {"by_single", {"entities"}},
      {"by_block", {"non-block entities"}},    {"by_specific_layer", {"three"}},
  };
  for (const Case& c : cases) {
    fresh_scene();
    // The layer name is passed in every case but narrows the result in by_specific_layer alone,
    // where "Three" has to match the table's "three". The other modes must still give the names of
    // both faces.
    ASSERT_EQ(import("layers.dxf", two_layers(), {{"object_creation_mode", c.mode}, {"specific_layer_name", "Three"}}),
              0)
        << c.mode << all_messages();
    EXPECT_EQ(sorted(names_of(curr_scene->objects)), sorted(c.objects)) << c.mode;
    // Every object must also be placed: its instance carries the same name as the object.
    for (const auto& name : c.objects) EXPECT_NE(instance(name.c_str()), nullptr) << c.mode << " " << name;
  }
}

TEST_F(Dxf_Test, SurfaceNamesByCreationMode) {
  struct Case {
    const char* mode;
    std::vector<std::string> surfaces;  // of the objects "one" and "three"
  } cases[] = {
      {"by_layer", {"one", "three"}},
      {"by_colornum", {"color red", "color green"}},
      {"by_entity", {"", ""}},  // one surface per polygon, no object surface
      {"by_default", {"default", "default"}},
      {"by_block", {"default", "default"}},
  };
  for (const Case& c : cases) {
    fresh_scene();
    ASSERT_EQ(import("layers.dxf", two_layers(), {{"surface_creation_mode", c.mode}}), 0) << c.mode;
    EXPECT_EQ(surface_of("one"), c.surfaces[0]) << c.mode;
    EXPECT_EQ(surface_of("three"), c.surfaces[1]) << c.mode;
    // In this mode surface_of() gives "" for both objects, which would also hold if no surface had
    // been made. The checks below show that the surfaces exist and hang on the mesh instead.
    if (std::string(c.mode) == "by_entity") {
      EXPECT_TRUE(contains(surface_names(), "entity 1"));
      EXPECT_TRUE(contains(surface_names(), "entity 2"));
      ASSERT_NE(mesh_of("three"), nullptr);
      ASSERT_NE(mesh_of("three")->surfaces, nullptr);
      // The entity number counts through the drawing and does not start again for each object: the
      // one face of "three" is the second entity read, so its surface is "entity 2".
      EXPECT_STREQ(mesh_of("three")->surfaces[0]->name, "entity 2");
    }
  }
}

TEST_F(Dxf_Test, ModeWordsAreExact) {
  import("layers.dxf", two_layers(), {{"surface_creation_mode", "BY_LAYER"}, {"object_creation_mode", "by_color"}});
  // The mode checked next is by-layer, which is also what "BY_LAYER" would give if it were
  // accepted. This report is therefore what shows that the upper case word was refused, while the
  // valid object mode of the same call was still taken.
  EXPECT_TRUE(vx_reports::reported("ERR_GEOM_IMPORT_BAD_DATA"));
  EXPECT_EQ(dxf_surface_creation_mode, DXF_SURFACES_BY_LAYER);
  EXPECT_EQ(dxf_object_creation_mode, DXF_OBJECTS_BY_COLOR);
  // A specific layer without a name is the by-layer mode, and stays so.
  Import_IO_Copy_String(&dxf_specific_layer_name, nullptr);
  // The fallback is written back to the global option, so the check after the import reads
  // by_layer and not the mode that was asked for.
  ASSERT_EQ(import("layers.dxf", two_layers(), {{"object_creation_mode", "by_specific_layer"}}), 0);
  EXPECT_EQ(dxf_object_creation_mode, DXF_OBJECTS_BY_LAYER);
}

TEST_F(Dxf_Test, OffLayerAloneLeavesNoRoot) {
  // The negative colour number, -5, is what turns the layer off; its flags (group 70) are 0, so it
  // is not frozen.
  const std::string text =
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\ngone\n70\n0\n62\n-5\n0\nENDTAB\n0\nENDSEC\n" +
      entities(face3d("gone", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}));
  // A drawing that yields no polygons is still a success. The message says so, and the root
  // instance, which otherwise carries the file's name, must not be left behind empty.
  ASSERT_EQ(import("off.dxf", text), 0);
  EXPECT_TRUE(messages_contain("No polygons were found in the DXF file."));
  EXPECT_EQ(names_of(curr_scene->instances), (std::vector<std::string>{"world"}));
  EXPECT_TRUE(names_of(curr_scene->objects).empty());
  // Taken in when off layers are not ignored.
  ASSERT_EQ(import("off.dxf", text, {}, {{"ignore_off_layers", 0}}), 0);
  EXPECT_NE(object("gone"), nullptr);
}

TEST_F(Dxf_Test, LayerTableStates) {
  // layers() adds its records to the current model, so a model has to be in scope before the call.
  Model_Scope scope;
  // The text starts after the first LAYER keyword, where layers() expects the reader to stand. For
  // "red" the colour comes before the flags, so a later group 70 of 0 must not clear the off state
  // that -5 has set. The entry "cold" carries groups 290 and 6 after its flags, and these must not
  // disturb it.
  write_file(file("layers.dxf"), "2\nred\n62\n-5\n70\n0\n0\nLAYER\n2\ncold\n62\n3\n70\n1\n290\n0\n6\nDASHED\n0\nLAYER\n"
                                 "2\nRED\n62\n1\n0\nENDTAB\n");
  LX_File_Reader reader;
  ASSERT_TRUE(reader.Open(file("layers.dxf").c_str()));
  DXF_Reader_Attach(&reader, false, false);
  layers();
  // The reader is a local of this test. It is detached before the next ASSERT, which can return
  // from the test and destroy it.
  DXF_Reader_Detach();
  ASSERT_EQ(scope.model().layers.size(), 3u);
  const DxfLayer& red = scope.model().layers[0];
  EXPECT_EQ(red.flags & DXF_LAYER_OFF, DXF_LAYER_OFF);
  // The sign of -5 has moved into the off flag, and the record keeps 5, which is blue; hence the
  // full third component below.
  EXPECT_EQ(red.colour_number, 5);
  EXPECT_EQ(red.colour[2], 1.0f);
  EXPECT_EQ(scope.model().layers[1].flags & DXF_LAYER_FROZEN, DXF_LAYER_FROZEN);
  // Two entries of one name make two records; lookups find the first.
  EXPECT_EQ(modelFindLayer(&scope.model(), "Red"), &red);
}

TEST_F(Dxf_Test, LongLayerNameIsOneLayer) {
  // At 600 characters the name is longer than the reader's 511 byte line limit, which warns but
  // must not split the line: a remainder read as a tag of its own would shift group codes and
  // values against each other.
  const std::string name(600, 'L');
  const std::string text = entities(face3d(name, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}) +
                                    face3d(name, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}));
  ASSERT_EQ(import("long.dxf", text), 0) << all_messages();
  const std::vector<std::string> objects = names_of(curr_scene->objects);
  ASSERT_EQ(objects.size(), 1u);
  // Object names are in lower case, and no character of the long name is lost. Both faces then
  // fall to this one object, so it holds two polygons.
  EXPECT_EQ(objects[0], std::string(600, 'l'));
  EXPECT_EQ(polygons_of(objects[0].c_str()).size(), 2u);
}

TEST_F(Dxf_Test, ScenePointsAreYUpAndHeldInRange) {
  // A corner (x, y, z) of the drawing becomes (x, z, -y), so (1, 2, 3) arrives as (1, 3, -2). The
  // 5e9 is finite but too large and is held to 1e8, and the tiny 3e-7 becomes 0. Neither refuses
  // the drawing, unlike a NaN.
  const std::string text = entities(face3d("a", {{{1, 2, 3}, {5e9, 2, 3}, {1, 3e-7, 4}, {1, 2, 4}}}));
  ASSERT_EQ(import("axes.dxf", text), 0);
  const auto polygons = polygons_of("a");
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0][0].x, 1);
  EXPECT_EQ(polygons[0][0].y, 3);
  EXPECT_EQ(polygons[0][0].z, -2);
  EXPECT_EQ(polygons[0][1].x, 1e8f);
  EXPECT_EQ(polygons[0][2].z, 0.0f);
}

TEST_F(Dxf_Test, TheSameDrawingInEveryForm) {
  std::vector<std::vector<Polygon>> seen;
  // The first name, the LF text, is the reference that the other four forms are compared with
  // below.
  for (const char* name :
       {"drawing_lf.dxf", "drawing_cr.dxf", "drawing_crlf.dxf", "drawing_r12.dxf", "drawing_r2000.dxf"}) {
    fresh_scene();
    ASSERT_EQ(import_path(fixture(name)), 0) << name << all_messages();
    EXPECT_EQ(sorted(names_of(curr_scene->objects)), (std::vector<std::string>{"green", "red"})) << name;
    std::vector<Polygon> all = polygons_of("red");
    // Red always goes before green, so one index means the same polygon in every form whatever
    // order the scene lists its objects in.
    for (const Polygon& p : polygons_of("green")) all.push_back(p);
    EXPECT_EQ(all.size(), 6u + 4u + 5u) << name;
    seen.push_back(all);
  }
  for (std::size_t f = 1; f < seen.size(); ++f) {
    ASSERT_EQ(seen[f].size(), seen[0].size());
    for (std::size_t p = 0; p < seen[0].size(); ++p) {
      ASSERT_EQ(seen[f][p].size(), seen[0][p].size()) << f << " " << p;
      for (std::size_t k = 0; k < seen[0][p].size(); ++k) {
        // The comparison is exact, without a tolerance: decimal text and stored binary doubles
        // must end in the same scene coordinates.
        EXPECT_EQ(seen[f][p][k].x, seen[0][p][k].x);
        EXPECT_EQ(seen[f][p][k].y, seen[0][p][k].y);
        EXPECT_EQ(seen[f][p][k].z, seen[0][p][k].z);
      }
    }
  }
}

TEST_F(Dxf_Test, BlockInsertedThriceIsOneObjectWithAGroup) {
  ASSERT_EQ(import_path(fixture("inserts.dxf"), {{"object_creation_mode", "by_block"}}), 0) << all_messages();
  EXPECT_EQ(names_of(curr_scene->objects), (std::vector<std::string>{"box"}));
  // The group takes the name "box #2" before the second and third inserts are named, so these
  // continue with #3 and #4. Code that looks for the n-th insert by its number has to allow for
  // this.
  EXPECT_EQ(parent_of("box"), "box #2");  // the grouping instance, named after the object
  EXPECT_EQ(parent_of("box #2"), "inserts");
  EXPECT_EQ(parent_of("box #3"), "box #2");
  EXPECT_EQ(parent_of("box #4"), "box #2");
  // Each instance places the block (base point (1, 1, 1)) by its own INSERT,
  // in the scene's axes; the object keeps the block's own coordinates.
  const LdMatrix first = matrix_of("box"), second = matrix_of("box #3"), third = matrix_of("box #4");
  // The translation is in row 3. Moving the base point (1, 1, 1) to the origin is (-1, -1, -1) in
  // the drawing, which is (-1, -1, 1) in the scene.
  EXPECT_NEAR(first.m[3][0], -1, 1e-6);
  EXPECT_NEAR(first.m[3][1], -1, 1e-6);
  EXPECT_NEAR(first.m[3][2], 1, 1e-6);
  // Turning (-1, -1) by 90 degrees gives (1, -1), and adding the insertion point (10, 0) gives
  // (11, -1). The scene's z is the negated y, so it is 1.
  EXPECT_NEAR(second.m[3][0], 11, 1e-3);  // turned by 90 degrees about the insertion point (10, 0, 0)
  EXPECT_NEAR(second.m[3][2], 1, 1e-3);
  // The base point is scaled before the insertion is added, so x is 20 - 2 * 1 = 18. The z scale
  // of 0.5 stands in row 2, column 1, because the same matrix also turns the block's z into the
  // scene's y.
  EXPECT_NEAR(third.m[0][0], 2, 1e-6);  // scaled (2, 1, 0.5)
  EXPECT_NEAR(third.m[2][1], 0.5, 1e-6);
  EXPECT_NEAR(third.m[3][0], 18, 1e-6);
  const auto polygons = polygons_of("box");
  ASSERT_EQ(polygons.size(), 6u);
  EXPECT_EQ(polygons[0][0].z, 0.0f);
}

TEST_F(Dxf_Test, MinsertGridGoesAlongTheAxes) {
  ASSERT_EQ(import_path(fixture("minsert.dxf"), {{"object_creation_mode", "by_block"}}), 0) << all_messages();
  // "box #2" is missing from the list since it is the grouping instance, as with separate inserts.
  const char* instances[] = {"box", "box #3", "box #4", "box #5", "box #6", "box #7"};
  // Columns run faster than rows: three steps of 10 along x, then the next row 5 further along y.
  // For "box #6" that is (10, 5), so its translation is (9, -1, -4).
  const float xs[] = {0, 10, 20, 0, 10, 20}, ys[] = {0, 0, 0, 5, 5, 5};
  for (int i = 0; i < 6; ++i) {
    const LdMatrix m = matrix_of(instances[i]);
    // Base point (1, 1, 1) to the origin, then (x, y, 0) in the drawing:
    // (x - 1, -1, -(y - 1)) in the scene.
    EXPECT_NEAR(m.m[3][0], xs[i] - 1, 1e-5) << instances[i];
    EXPECT_NEAR(m.m[3][1], -1, 1e-5) << instances[i];
    EXPECT_NEAR(m.m[3][2], -(ys[i] - 1), 1e-5) << instances[i];
  }
}

TEST_F(Dxf_Test, InsertRotationAndScale) {
  Model_Scope scope;
  // The text starts after the first INSERT keyword, as parse_insert() is handed the token of the
  // first group code that follows it.
  write_file(file("insert.dxf"), pairs({{2, "b"}, {10, "0"}, {20, "0"}, {30, "0"}, {50, "90"}, {41, "0"}, {42, "0"},
                                        {43, "0"}, {0, "INSERT"}, {2, "b"}, {41, "0"}, {42, "2"}, {0, "ENDSEC"}}));
  LX_File_Reader reader;
  ASSERT_TRUE(reader.Open(file("insert.dxf").c_str()));
  DXF_Reader_Attach(&reader, false, false);
  // parse_insert() reads on until it has taken the group code 0 of the next entity. The tag left
  // to read is that entity's keyword, so it must be taken before parse_insert() can be called
  // again.
  parse_insert(DXF_Next_Token());
  get_tag();  // the second INSERT's keyword
  parse_insert(DXF_Next_Token());
  DXF_Reader_Detach();
  const DxfEntity* first = scope.model().entities.head;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  // The payload is untyped. The cast holds because both entities in this list were made by
  // parse_insert().
  const auto* turned = static_cast<const DxfInstance*>(first->payload);
  // Turned about z by 90 degrees; a scale of zero in all three is one.
  expect_near(v3_transformed({1, 0, 0}, turned->matrix), {0, 1, 0}, 1e-12);
  const auto* flat = static_cast<const DxfInstance*>(first->next->payload);
  // A zero scale in x alone is kept, since y is 2, and the missing z scale counts as 1. The point
  // (1, 1, 1) is therefore flattened to (0, 2, 1).
  expect_near(v3_transformed({1, 1, 1}, flat->matrix), {0, 2, 1});
}

TEST_F(Dxf_Test, FocusBlocksMakeNoGeometry) {
  // The INSERT names "FOC_IN", which no BLOCK here defines, and the import must still succeed. The
  // list of names must say that there are no blocks although FOC_A stands in the BLOCKS section,
  // and the face on layer "l" must be the one polygon.
  const std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nFOC_A\n70\n0\n10\n0\n20\n0\n30\n0\n" +
                           pairs({{0, "LINE"}, {8, "x"}, {10, "0"}, {11, "1"}, {0, "ENDBLK"}, {0, "ENDSEC"}}) +
                           entities(pairs({{0, "INSERT"}, {8, "l"}, {2, "FOC_IN"}, {10, "1"}, {20, "2"}, {30, "3"}}) +
                                    face3d("l", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}));
  ASSERT_EQ(import("focus.dxf", text, {{"focus_in_prefix", "FOC_IN"}}, {{"list_names", 1}}), 0) << all_messages();
  EXPECT_TRUE(messages_contain("\tNo blocks found\n"));
  EXPECT_EQ(names_of(curr_scene->objects), (std::vector<std::string>{"l"}));
  EXPECT_EQ(polygons_of("l").size(), 1u);
  // The focus prefixes are forgotten after every parse.
  EXPECT_EQ(dxf_focus_in_prefix, nullptr);
}

TEST_F(Dxf_Test, BlocksThatInsertThemselvesAreCutAtTheRepeat) {
  // The repeats are reported as warnings, so print_warnings is switched on for the messages
  // checked next.
  ASSERT_EQ(import_path(fixture("cycles.dxf"), {}, {{"print_warnings", 1}}), 0) << all_messages();
  EXPECT_TRUE(messages_contain("Block 'a' inserts itself"));
  EXPECT_TRUE(messages_contain("Block 'b' inserts itself"));
  std::size_t polygons = 0;
  for (const auto& name : names_of(curr_scene->objects)) polygons += polygons_of(name.c_str()).size();
  // A cycle drops the repeated insert and nothing else: the three blocks of 6 faces each still
  // appear once, 18 polygons in total.
  EXPECT_EQ(polygons, 6u * 3u);  // a's cube, b's and c's
}

TEST_F(Dxf_Test, DeepNestingIsCut) {
  // Eighty blocks each hold one triangle and an INSERT of the next block, so the number of
  // polygons tells how deep the expansion went.
  std::string blocks = "0\nSECTION\n2\nBLOCKS\n";
  for (int b = 0; b < 80; ++b) {
    blocks += "0\nBLOCK\n8\n0\n2\nb" + std::to_string(b) + "\n70\n0\n10\n0\n20\n0\n30\n0\n" +
              face3d("0", {{{0, 0, double(b)}, {1, 0, double(b)}, {1, 1, double(b)}, {1, 1, double(b)}}});
    // The last block inserts nothing, so the chain ends by itself and the depth limit alone can
    // shorten it.
    if (b + 1 < 80) blocks += pairs({{0, "INSERT"}, {8, "0"}, {2, "b" + std::to_string(b + 1)}});
    blocks += "0\nENDBLK\n";
  }
  blocks += "0\nENDSEC\n";
  const std::string text = blocks + entities(pairs({{0, "INSERT"}, {8, "deep"}, {2, "b0"}}));
  // Too deep a nesting is cut, not refused: the import succeeds with the 64 outer levels, and the
  // innermost 16 blocks are left out.
  ASSERT_EQ(import("deep.dxf", text), 0) << all_messages();
  EXPECT_TRUE(messages_contain("Blocks nest more than 64 deep"));
  // Inserts on layer "0" inside the blocks hand their contents layer "0".
  EXPECT_EQ(polygons_of("deep").size() + polygons_of("0").size(), 64u);
}

TEST_F(Dxf_Test, ExpansionsBeyondTheLimitsFail) {
  // 32767 x 32767 is 1,073,676,289 copies from a single INSERT. The import has to fail, and to
  // leave neither an object nor an instance besides "world".
  ASSERT_EQ(import_path(fixture("minsert_huge.dxf")), 1);
  EXPECT_TRUE(messages_contain("makes 32767 x 32767 copies"));
  EXPECT_TRUE(names_of(curr_scene->objects).empty());
  EXPECT_EQ(names_of(curr_scene->instances), (std::vector<std::string>{"world"}));
  // Ten levels of blocks each inserting the next four times: 4^10 faces.
  std::string blocks = "0\nSECTION\n2\nBLOCKS\n";
  for (int b = 0; b < 10; ++b) {
    blocks += "0\nBLOCK\n8\n0\n2\nf" + std::to_string(b) + "\n70\n0\n10\n0\n20\n0\n30\n0\n";
    // The inserts name a block that is defined later in the file, so a name cannot be resolved
    // while the BLOCKS section is still being read.
    for (int i = 0; i < 4; ++i) blocks += pairs({{0, "INSERT"}, {8, "0"}, {2, "f" + std::to_string(b + 1)}});
    blocks += "0\nENDBLK\n";
  }
  // The innermost block holds the one real face; the ten levels above it consist of inserts alone.
  blocks += "0\nBLOCK\n8\n0\n2\nf10\n70\n0\n10\n0\n20\n0\n30\n0\n" +
            face3d("0", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}}) + "0\nENDBLK\n0\nENDSEC\n";
  const std::string text = blocks + entities(pairs({{0, "INSERT"}, {8, "fan"}, {2, "f0"}}));
  // 4^10 is 1,048,576 polygons, about ten times this limit, although the file itself is small.
  dxf_limits.polygons = 100000;
  EXPECT_EQ(import("fan.dxf", text), 1);
  EXPECT_TRUE(messages_contain("expand to more than 100000 polygons"));
  // Back to the defaults first, so that the lowered polygon limit cannot be what stops the next
  // import. The visits count entities walked through, inserts included: the inserts alone come to
  // 1 + 4 + ... + 4^10 = 1,398,101.
  dxf_limits = DXF_Limits{};
  dxf_limits.visits = 50000;
  EXPECT_EQ(import("fan.dxf", text), 1);
  EXPECT_TRUE(messages_contain("expand to more than 50000 entities"));
  // The limits are global and would otherwise stay lowered for the tests that follow.
  dxf_limits = DXF_Limits{};
  EXPECT_TRUE(names_of(curr_scene->objects).empty());
}

// Values the scene cannot hold refuse the drawing, as they do in every
// reader: text names the line, binary names the byte of the double.
TEST_F(Dxf_Test, ValuesBeyondRangeBringNoNaNIntoTheScene) {
  ASSERT_EQ(import_path(fixture("nan_huge.dxf")), 1);
  bool said = false;
  // Other reports may stand beside the one looked for, so it is enough that one of them holds both
  // the file phrase and the line with its value.
  for (const auto& r : import_io_test::toolkit_reports())
    said |= r.text.find("reading the DXF file") != std::string::npos &&
            r.text.find("' failed: line 1240 holds the number 'nan', which is not finite") != std::string::npos;
  EXPECT_TRUE(said) << all_messages();
  EXPECT_TRUE(names_of(curr_scene->objects).empty());
  const std::string bytes = read_file(fixture("nan_huge_bin.dxf"));
  for (const char* mode : {"by_layer", "by_block"}) {
    fresh_scene();
    ASSERT_EQ(import_path(fixture("nan_huge_bin.dxf"), {{"object_creation_mode", mode}}), 1) << mode;
    std::size_t byte = std::string::npos;
    for (const auto& r : import_io_test::toolkit_reports()) {
      const std::size_t at = r.text.find("nan_huge_bin.dxf' failed: byte ");
      // The 31 is the length of the phrase searched for above, so the number starts right behind
      // it. If that wording changes, the offset has to change with it.
      if (at != std::string::npos) byte = std::stoul(r.text.substr(at + 31));
    }
    ASSERT_LT(byte + 8, bytes.size()) << all_messages();
    std::uint64_t bits = 0;
    // The double is stored with its lowest byte first, so it is put together from byte 7 down to
    // byte 0: the bytes 00 00 00 00 00 00 f0 3f give 0x3ff0000000000000, which is 1.0.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(bytes[byte + static_cast<std::size_t>(i)]);
    // This ties the reported offset to the data: the eight bytes that begin there must themselves
    // be a number the scene cannot hold. An offset that pointed to the group code before the value
    // would decode to something else.
    EXPECT_FALSE(LX_Number_Held(std::bit_cast<double>(bits))) << byte;
    EXPECT_TRUE(names_of(curr_scene->objects).empty());
  }
}

TEST_F(Dxf_Test, WeldingThatEmptiesAnObjectDropsItAndItsInstance) {
  // The longest side of "tiny" is about 0.0014, below the threshold of 0.01, so its corners weld
  // into one point and no polygon remains. The sides of "big" are 1 and stay as they are.
  const std::string text = entities(face3d("tiny", {{{0, 0, 0}, {0.001, 0, 0}, {0.001, 0.001, 0}, {0.001, 0.001, 0}}}) +
                                    face3d("big", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}));
  ASSERT_EQ(import("weld.dxf", text, {{"weld_vertices_threshold", "0.01"}}, {{"weld_vertices", 1}}), 0)
      << all_messages();
  // An emptied object is a message and not a failure. Its instance has to go with it, or the scene
  // would place an object that no longer exists.
  EXPECT_TRUE(messages_contain("Welding its vertices left object 'tiny' without polygons"));
  EXPECT_EQ(object("tiny"), nullptr);
  EXPECT_EQ(instance("tiny"), nullptr);
  EXPECT_NE(object("big"), nullptr);
}

TEST_F(Dxf_Test, MeshesOfBadSizesAreLeftOut) {
  // Flag 64 marks a vertex of a polygon mesh. The vertices all lie at the origin, since this test
  // is about their number and not about their place.
  const std::string vertex = pairs({{0, "VERTEX"}, {8, "m"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "64"}});
  // Flag 16 makes the polyline a polygon mesh, with M in group 71 and N in group 72. Its 2 x 2
  // vertices make (2 - 1) x (2 - 1) = 1 polygon.
  std::string text = pairs({{0, "POLYLINE"}, {8, "m"}, {66, "1"}, {70, "16"}, {71, "2"}, {72, "2"}});
  for (int i = 0; i < 4; ++i) text += vertex;
  text += "0\nSEQEND\n";
  // No M and N of its own: not those of the mesh before it.
  text += pairs({{0, "POLYLINE"}, {8, "m"}, {66, "1"}, {70, "16"}}) + vertex + "0\nSEQEND\n";
  // Fewer vertices than M x N.
  text += pairs({{0, "POLYLINE"}, {8, "m"}, {66, "1"}, {70, "16"}, {71, "100"}, {72, "100"}}) + vertex + vertex +
          "0\nSEQEND\n";
  ASSERT_EQ(import("meshes.dxf", entities(text)), 0) << all_messages();
  EXPECT_TRUE(messages_contain("A polygon mesh of 0 x 0 vertices"));
  EXPECT_TRUE(messages_contain("has only 2 of them and is not imported"));
  // That one polygon is the first mesh's. The 0 x 0 mesh and the one with 2 of its 10,000 vertices
  // add nothing, and neither fails the import.
  EXPECT_EQ(polygons_of("m").size(), 1u);
}

TEST_F(Dxf_Test, PolylinesAConverterCannotPlaceLeaveNoEmptySlots) {
  // A closed polyline without width whose extrusion gives no axes, and a face.
  std::string text = pairs({{0, "POLYLINE"}, {8, "p"}, {66, "1"}, {70, "1"}, {210, "0"}, {220, "0"}, {230, "0"}});
  for (auto [x, y] : {std::pair{"0", "0"}, {"1", "0"}, {"1", "1"}})
    text += pairs({{0, "VERTEX"}, {8, "p"}, {10, x}, {20, y}, {30, "0"}});
  // The face shares layer "p" with the polyline and so goes into the same object. A slot kept for
  // the unplaced polygon would therefore stand in the same polygon list as the face.
  text += "0\nSEQEND\n" + face3d("p", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
  ASSERT_EQ(import("slots.dxf", entities(text)), 0) << all_messages();
  EXPECT_EQ(polygons_of("p").size(), 1u);
  // This message would show that an empty polygon had still been handed to the scene.
  EXPECT_FALSE(messages_contain("Polygon data refused"));
}

TEST_F(Dxf_Test, LwpolylineIsSkippedItsNeighboursStay) {
  // The two polygons are the faces around the LWPOLYLINE. The skip must end exactly at the next
  // entity, or the second one would be lost.
  ASSERT_EQ(import_path(fixture("lwpolyline.dxf")), 0) << all_messages();
  EXPECT_EQ(polygons_of("0").size(), 2u);
}

// Group 67 puts an entity in paper space (R12 and R2000 alike), and a
// layout's block holds paper space too: none of it is imported, a paper
// polyline keeps no vertices (its VERTEX records carry no 67), and the
// notice counts it all as paper space, not by entity name.
TEST_F(Dxf_Test, PaperSpaceMakesNothingAndIsCounted) {
  // The paper face lies at z 5 and is 9 wide, well outside the model's unit square, so it would
  // break the bounds checked below if it got through. Further down, the first 9 characters,
  // "0\n3DFACE\n", are split off so that the 67 can be put right after the keyword.
  const std::string paper_face = face3d("model", {{{0, 0, 5}, {9, 0, 5}, {9, 9, 5}, {0, 9, 5}}});
  // Six entities are in paper space: the face and the LWPOLYLINE in the layout's block, then the
  // face, POLYLINE, LWPOLYLINE and INSERT that carry 67 = 1. The VERTEX records belong to their
  // polyline and are not counted. The face with 67 = 0 is in model space.
  const std::string text =
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nb\n70\n0\n10\n0\n20\n0\n30\n0\n" +
      face3d("0", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}) +
      "0\nENDBLK\n0\nBLOCK\n8\n0\n2\n*Paper_Space0\n70\n0\n10\n0\n20\n0\n30\n0\n" + paper_face +
      pairs({{0, "LWPOLYLINE"}, {8, "model"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}}) +
      "0\nENDBLK\n0\nENDSEC\n" +
      entities(face3d("model", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}) +
               pairs({{0, "3DFACE"}, {67, "0"}, {8, "model"}, {10, "0"}, {20, "0"}, {30, "1"}, {11, "1"}, {21, "0"},
                      {31, "1"}, {12, "1"}, {22, "1"}, {32, "1"}, {13, "1"}, {23, "1"}, {33, "1"}}) +
               paper_face.substr(0, 9) + "67\n1\n" + paper_face.substr(9) +
               pairs({{0, "POLYLINE"}, {67, "1"}, {8, "model"}, {66, "1"}, {70, "65"}, {71, "3"}, {72, "1"},
                      {0, "VERTEX"}, {8, "model"}, {10, "0"}, {20, "0"}, {70, "192"},
                      {0, "VERTEX"}, {8, "model"}, {10, "5"}, {20, "0"}, {70, "192"},
                      {0, "VERTEX"}, {8, "model"}, {10, "5"}, {20, "5"}, {70, "192"},
                      {0, "VERTEX"}, {8, "model"}, {71, "1"}, {72, "2"}, {73, "3"}, {70, "128"}, {0, "SEQEND"}}) +
               pairs({{0, "LWPOLYLINE"}, {67, "1"}, {8, "model"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "1"},
                      {20, "1"}}) +
               pairs({{0, "INSERT"}, {67, "1"}, {8, "model"}, {2, "b"}, {10, "50"}, {20, "0"}}));
  ASSERT_EQ(import("paper.dxf", text), 0) << all_messages();
  // The model's two faces alone, at z 0 and 1 within the unit square
  // (the scene's y is the drawing's z, its -z the drawing's y); no block
  // instance.
  const auto polygons = polygons_of("model");
  ASSERT_EQ(polygons.size(), 2u) << all_messages();
  for (const Polygon& p : polygons)
    for (const Corner& c : p) {
      EXPECT_LE(c.y, 1.0f);
      EXPECT_LE(-c.z, 1.0f);
    }
  EXPECT_EQ(instance("b"), nullptr);
  const std::string said = all_messages();
  EXPECT_NE(said.find("6 entities of paper space (the layouts) were passed over"), std::string::npos) << said;
  // An LWPOLYLINE in model space is skipped as an entity that is not imported. Those here are in
  // paper space and must be counted there alone, so the name may not appear.
  EXPECT_EQ(said.find("LWPOLYLINE"), std::string::npos) << said;
  EXPECT_EQ(said.find("Unable"), std::string::npos) << said;
}

// The model's own block holds model space as the ENTITIES section does (two
// runs of the model's entities, each kept once). Release 12 names it
// "$MODEL_SPACE" and a layout's block "$PAPER_SPACE"; from Release 13 on
// those are blocks of the user's, placed by their INSERTs.
TEST_F(Dxf_Test, TheModelsOwnBlockIsModelSpace) {
  // The base point is the origin, so a block's faces keep their coordinates when it is placed.
  auto block = [](const std::string& name, const std::string& body) {
    return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n" + body + "0\nENDBLK\n";
  };
  // The two model faces differ in z alone: the one in the block is at 0 and the one in ENTITIES at
  // 1.
  auto face_at = [](double z) { return face3d("m", {{{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}}); };
  struct Case {
    const char* acadver;  // none: no header
    const char* model_block;
    std::size_t model_faces;
    std::size_t placed_faces;  // "$PAPER_SPACE"'s, placed by its INSERT on layer "u"
  } cases[] = {
      {"AC1015", "*Model_Space", 2, 1}, {"AC1015", "$MODEL_SPACE", 1, 1}, {"AC1009", "$MODEL_SPACE", 2, 0},
      {nullptr, "$Model_Space", 2, 0},  {nullptr, "*MODEL_SPACE", 2, 0},
  };
  // With "AC1015" and "$MODEL_SPACE" the block is a user's that no INSERT places, so only the
  // ENTITIES face counts: 1. With "*Model_Space" the block's face joins it: 2. A drawing without a
  // header is treated as Release 12, where "$PAPER_SPACE" is a layout and its INSERT places
  // nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.acadver ? c.acadver : "no header") + ", " + c.model_block);
    const std::string header =
        c.acadver ? pairs({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, c.acadver}, {0, "ENDSEC"}}) : "";
    const std::string text = header + "0\nSECTION\n2\nBLOCKS\n" +
                             block(c.model_block, face_at(0) + pairs({{0, "TEXT"}, {8, "m"}, {1, "note"}})) +
                             block("$PAPER_SPACE", face3d("0", {{{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}})) +
                             "0\nENDSEC\n" +
                             entities(face_at(1) + pairs({{0, "INSERT"}, {8, "u"}, {2, "$PAPER_SPACE"}}));
    fresh_scene();
    // The checks below also look for texts that must be absent, so the messages of the case before
    // have to go.
    import_io_test::messages().clear();
    ASSERT_EQ(import("model.dxf", text), 0) << all_messages();
    const std::string said = all_messages();
    EXPECT_EQ(polygons_of("m").size(), c.model_faces) << said;
    // The placed face is on layer "0" inside its block and so takes the layer of its INSERT, "u".
    // That keeps it apart from the model's faces on "m".
    EXPECT_EQ(polygons_of("u").size(), c.placed_faces) << said;
    // The TEXT in the model's block is named in the notice only when that block is read as model
    // space. Otherwise the block is never placed and its TEXT is not mentioned.
    EXPECT_EQ(said.find("1 TEXT") != std::string::npos, c.model_faces == 2) << said;
    EXPECT_EQ(said.find("1 entity of paper space") != std::string::npos, c.placed_faces == 0) << said;
  }
}

// Only the layouts' own block names are paper space, and the model's own
// block the model's, in any case; Release 12's names are a user's from
// Release 13 on, and a block of the user's whose name begins alike is
// placed by its INSERTs.
TEST(DxfBlockNames, TheModelsAndTheLayoutsBlocksByRelease) {
  using enum DXF_Block_Space;
  // Digits may follow "*Paper_Space", but not "$PAPER_SPACE" or "*Model_Space". Anything else
  // added or missing makes the name an ordinary block's, and so does the empty name.
  const struct {
    const char* name;
    DXF_Block_Space release_12, later;
  } cases[] = {
      {"*Paper_Space", Paper, Paper},     {"*PAPER_SPACE", Paper, Paper},     {"*Paper_Space0", Paper, Paper},
      {"*Paper_Space12", Paper, Paper},   {"$PAPER_SPACE", Paper, Placed},    {"$Paper_Space", Paper, Placed},
      {"*Model_Space", Model, Model},     {"*MODEL_SPACE", Model, Model},     {"$MODEL_SPACE", Model, Placed},
      {"$Model_Space", Model, Placed},    {"$PAPER_SPACE_FRAME", Placed, Placed}, {"$PAPER_SPACE0", Placed, Placed},
      {"*Paper_Space_1", Placed, Placed}, {"*Paper_SpaceX", Placed, Placed},  {"Paper_Space", Placed, Placed},
      {"*Model_Space0", Placed, Placed},  {"Model_Space", Placed, Placed},    {"*Paper_Spac", Placed, Placed},
      {"", Placed, Placed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DXF_Space_Of_Block(c.name, true), c.release_12) << c.name;
    EXPECT_EQ(DXF_Space_Of_Block(c.name, false), c.later) << c.name;
  }
  // Text that is no known version, such as "", "R12" or one with a leading blank, counts as
  // Release 12, just as a missing header does. The later releases begin with AC1012, and their
  // letters may be in lower case.
  for (const char* version : {"AC1009", "AC1006", "AC2.10", "", "R12", " AC1009"})
    EXPECT_TRUE(DXF_Is_Release_12_Version(version)) << version;
  for (const char* version : {"AC1012", "AC1015", "AC1032", "ac1018"})
    EXPECT_FALSE(DXF_Is_Release_12_Version(version)) << version;
}

TEST_F(Dxf_Test, AnonymousBlocksGiveUnderscoredNames) {
  // The star of "*U1" becomes an underscore and the name goes to lower case, "_u1", for the object
  // and its instance alike.
  const std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\n*U1\n70\n1\n10\n0\n20\n0\n30\n0\n" +
                           face3d("0", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}) + "0\nENDBLK\n0\nENDSEC\n" +
                           entities(pairs({{0, "INSERT"}, {8, "x"}, {2, "*U1"}}));
  ASSERT_EQ(import("anon.dxf", text, {{"object_creation_mode", "by_block"}}), 0) << all_messages();
  EXPECT_NE(object("_u1"), nullptr);
  EXPECT_NE(instance("_u1"), nullptr);
}

TEST_F(Dxf_Test, SegmentCountOptionIsBounded) {
  const std::string text = entities(pairs({{0, "ARC"}, {8, "a"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "360"}}) +
                                    pairs({{0, "CIRCLE"}, {8, "c"}, {10, "0"}, {20, "0"}, {40, "1"}}));
  for (int segments : {0, -1}) {
    // A count below 1 does not fail the import. It is reported with the value that was given, and
    // the global option then holds 1 in its place.
    ASSERT_EQ(import("arcs.dxf", text, {}, {{"num_arc_segments", segments}}), 0) << all_messages();
    EXPECT_TRUE(messages_contain("\"num_arc_segments\" is " + std::to_string(segments)));
    EXPECT_EQ(dxf_num_arc_segments, 1);
  }
}

TEST(DxfViews, CamerasOfViews) {
  DXF_View perspective;
  perspective.mode = 1;
  perspective.width = 30;
  perspective.height = 40;
  DXF_View_Camera c = dxf_view_camera(perspective);
  EXPECT_TRUE(c.perspective);
  EXPECT_EQ(c.divisor, 1);
  EXPECT_EQ(c.window[0], 30);
  EXPECT_EQ(c.window[1], 40);
  perspective.width = 300;
  perspective.height = 400;
  c = dxf_view_camera(perspective);
  // The window is the view's size over the divisor: 300 / 11 is 27.27 and 400 / 11 is 36.36, so
  // the proportions of the view are kept. The view of 30 x 40 above has divisor 1 and keeps its
  // size.
  EXPECT_EQ(c.divisor, 11);
  EXPECT_NEAR(c.window[0], 27.2727, 1e-3);
  EXPECT_NEAR(c.window[1], 36.3636, 1e-3);

  DXF_View ortho;
  ortho.width = 20;
  ortho.height = 10;
  // The target follows the same axis change as points do, so (1, 2, 3) becomes (1, 3, -2). The
  // direction (0, 0, 1) likewise becomes the scene's y axis.
  ortho.target = {1, 2, 3};
  ortho.direction = {0, 0, 1};
  ortho.twist = 15;
  c = dxf_view_camera(ortho);
  EXPECT_FALSE(c.perspective);
  EXPECT_EQ(c.window[0], 10);
  EXPECT_EQ(c.window[1], 10);
  EXPECT_EQ(c.look_at[0], 1);
  EXPECT_EQ(c.look_at[1], 3);
  EXPECT_EQ(c.look_at[2], -2);
  const float distance = std::sqrt(std::pow(c.look_from[0] - c.look_at[0], 2) +
                                   std::pow(c.look_from[1] - c.look_at[1], 2) + std::pow(c.look_from[2] - c.look_at[2], 2));
  // The direction has length 1, yet the camera stands 40 from the target, so the distance does not
  // come from the length of the direction.
  EXPECT_FLOAT_EQ(distance, 40);
  // Looking straight down the scene's y axis, "up" is x.
  EXPECT_EQ(c.up[0], 1);
  // The twist changes its sign on the way from the view to the camera.
  EXPECT_EQ(c.twist, -15);
}

TEST_F(Dxf_Test, ViewTableMakesActiveCameras) {
  // Group 40 is the height of a view and 41 its width. "Top" has no group 71 and so stays
  // orthographic.
  const std::string text = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nVIEW\n70\n2\n" +
                           pairs({{0, "VIEW"}, {2, "Front"}, {70, "0"}, {40, "400"}, {41, "300"}, {71, "1"},
                                  {0, "VIEW"}, {2, "Top"}, {40, "10"}, {41, "20"}, {0, "ENDTAB"}, {0, "ENDSEC"}}) +
                           entities(face3d("a", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}));
  ASSERT_EQ(import("views.dxf", text, {}, {{"read_camera_views", 1}, {"verbose", 1}}), 0) << all_messages();
  EXPECT_EQ(vx_reports::count("ERR_CONVERTER_NOT_AVAILABLE"), 0);
  EXPECT_NE(object("a"), nullptr);
  // A perspective view 300 wide and 400 high: divisor 11.
  float window[2] = {}, clipping[2] = {}, focal = 0;
  LdToken projection = nullptr, fit = nullptr;
  // The values come back through the pointers, one for each token asked for. The camera is found
  // as "front" although the table says "Front".
  ASSERT_EQ(Lx_Inquire_Camera("front", Lt_WINDOW, window, Lt_CMDSEP, Lt_PROJECTION, &projection, Lt_CMDSEP,
                              Lt_CLIPPING, clipping, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, &fit, Lt_CMDSEP, Lt_FOCALLENGTH,
                              &focal, Lt_CMDEND),
            0)
      << all_messages();
  EXPECT_FLOAT_EQ(window[0], 300.0f / 11.0f);
  EXPECT_FLOAT_EQ(window[1], 400.0f / 11.0f);
  EXPECT_EQ(projection, Lt_PERSPECTIVE);
  EXPECT_FLOAT_EQ(clipping[0], 0.01f);
  EXPECT_EQ(fit, Lt_TYPE4);
  // The view gives no lens length, so the expected focal length is the one of a default DXF_View.
  EXPECT_FLOAT_EQ(focal, dxf_view_camera(DXF_View{}).lens);
  // The orthographic view 20 wide and 10 high, made last, is active.
  float from[3] = {}, at[3] = {};
  std::int32_t active = 0;
  ASSERT_EQ(Lx_Inquire_Camera("top", Lt_WINDOW, window, Lt_CMDSEP, Lt_PROJECTION, &projection, Lt_CMDSEP,
                              Lt_LOOKFROM, from, Lt_CMDSEP, Lt_LOOKAT, at, Lt_CMDSEP, Lt_ACTIVE, &active, Lt_CMDEND),
            0);
  EXPECT_FLOAT_EQ(window[0], 10.0f);
  EXPECT_FLOAT_EQ(window[1], 10.0f);
  EXPECT_EQ(projection, Lt_ORTHOGRAPHIC);
  EXPECT_FLOAT_EQ(std::sqrt(std::pow(from[0] - at[0], 2) + std::pow(from[1] - at[1], 2) + std::pow(from[2] - at[2], 2)),
                  40.0f);
  EXPECT_EQ(active, 1);
  const std::string debug = read_file("debugdxf.txt");
  // The debug file keeps the name as the drawing writes it, while the camera's name is in lower
  // case.
  EXPECT_NE(debug.find("Name: Front"), std::string::npos) << debug;
  EXPECT_NE(debug.find("\tWidth size = 400, 300"), std::string::npos) << debug;
  // The verbose import wrote this file to the current directory and not to the test's own, so it
  // is removed here.
  fs::remove("debugdxf.txt");
}

TEST_F(Dxf_Test, StatisticsAndNames) {
  ASSERT_EQ(import_path(fixture("inserts.dxf"), {}, {{"list_parsing_stats", 1}, {"list_names", 1}}), 0);
  EXPECT_TRUE(messages_contain("\nDXF parsing statistics:\n"));
  // The number counts inserts and not blocks: the three belong to the single block "box".
  EXPECT_TRUE(messages_contain("\tNumber of INSERTed blocks (instances of blocks) = 3\n"));
  EXPECT_TRUE(messages_contain("\nBlock names contained in the file:\n"));
  EXPECT_TRUE(messages_contain("\tbox\n"));
}

TEST_F(Dxf_Test, ScanReportListsNamesAndColours) {
  // The colours are read in the order 7, 1, 300 and reported in ascending order, with 300 held to
  // 255. The block "Part" is listed in lower case.
  const std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nPart\n10\n0\n20\n0\n30\n0\n" +
                           face3d("inner", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, "7") + "0\nENDBLK\n0\nENDSEC\n" +
                           entities(face3d("a", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, "1") +
                                    face3d("b", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, "300"));
  const std::string report = file("report.txt").string();
  ASSERT_EQ(import("scan.dxf", text, {{"scan_file", report}}), 0) << all_messages();
  EXPECT_EQ(read_file(report),
            "--> Layer names found in the DXF file:\ninner\n0\na\nb\n\n--> Block names found in the DXF file:\npart\n\n"
            "--> Color numbers found in the DXF file:\n1\n7\n255\n");
  // A scan reports and makes no scene: the faces on "a" and "b" were read, but no object was
  // placed.
  EXPECT_EQ(names_of(curr_scene->instances), (std::vector<std::string>{"world"}));
  // The scan path lasts one call: the next one imports.
  ASSERT_EQ(import("scan.dxf", text), 0);
  EXPECT_NE(object("a"), nullptr);
}

TEST_F(Dxf_Test, OptionFileRoundTrip) {
  dxf_object_creation_mode = DXF_OBJECTS_BY_COLOR;
  dxf_num_arc_segments = 12;
  dxf_smoothing_angle = 30.5f;
  dxf_curbs_enabled = 1;
  Import_IO_Copy_String(&dxf_specific_layer_name, nullptr);
  Import_IO_Copy_String(&dxf_focus_in_prefix, "in here");
  std::string path = file("dxf.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_DXF(path, nullptr), 0);
  const std::string text = read_file(path);
  // Searching backwards from position 0 can match at the very start alone, so this asks whether
  // the text begins with the heading.
  EXPECT_EQ(text.rfind("# Default options for the DXF geometry import converter.\n", 0), 0u) << text;
  EXPECT_NE(text.find("object_creation_mode = by_color\n"), std::string::npos);
  EXPECT_NE(text.find("specific_layer_name = \"\"\n"), std::string::npos);
  EXPECT_NE(text.find("curbs_enabled = 1\n"), std::string::npos);

  // Clearing this flag lets the initialization run again. The values checked after the restore
  // then come from the file and are not left over from above.
  dxf_globals_initialized = 0;
  dxf_init_import_variables();
  // A name is set beforehand so that the restore has something to clear: the file's "" must bring
  // back a null pointer, not an empty string and not "x".
  Import_IO_Copy_String(&dxf_specific_layer_name, "x");
  ASSERT_EQ(RestoreImportConvertOptions_DXF(path, nullptr), 0);
  EXPECT_EQ(dxf_object_creation_mode, DXF_OBJECTS_BY_COLOR);
  EXPECT_EQ(dxf_num_arc_segments, 12);
  EXPECT_EQ(dxf_smoothing_angle, 30.5f);
  EXPECT_EQ(dxf_curbs_enabled, 1);
  EXPECT_EQ(dxf_specific_layer_name, nullptr);
  EXPECT_STREQ(dxf_focus_in_prefix, "in here");

  // The restore returns 0 although list_names stays at 0, so success does not mean that each entry
  // of the file was taken. A file that cannot be found returns 1 instead.
  write_file(path, "[Preferences]\nverbose =\nlist_names = 1\n");
  ASSERT_EQ(RestoreImportConvertOptions_DXF(path, nullptr), 0);
  EXPECT_EQ(dxf_list_names, 0);
  std::string missing = file("none.ini").string();
  EXPECT_EQ(RestoreImportConvertOptions_DXF(missing, nullptr), 1);
}

TEST_F(Dxf_Test, DebugFileIsNotWrittenThroughALink) {
  const fs::path target = file("elsewhere.txt");
  write_file(target, "keep");
  // The link lies under the name of the debug file in the working directory set next. Opening that
  // name in the plain way would follow the link and overwrite "keep".
  fs::create_symlink(target, file("debugdxf.txt"));
  Lx_Set_Environment("LM_WORKING_DIR", dir_.c_str());
  const std::string text = entities(face3d("a", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}));
  ASSERT_EQ(import("debug.dxf", text, {}, {{"verbose", 1}}), 0);
  Lx_Set_Environment("LM_WORKING_DIR", nullptr);
  // The refused debug file costs the debug output and not the import, which returned 0. The
  // verbose option was passed as 1 and reads 0 afterwards.
  EXPECT_TRUE(messages_contain("Could not open verbose information output file"));
  EXPECT_EQ(read_file(target), "keep");
  EXPECT_EQ(dxf_verbose, 0);
}

}  // namespace
