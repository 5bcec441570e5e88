// Lumscript statements through Lx_Script_Command: scene editing, object
// definitions with their checks and recovery, options, and the rule that a
// script writes only below its own folder and runs nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lumscript_test_support.h"
#include "toolkit/files/lumscript_scene_statements.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nurb_patch_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/ewa_filter.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

using namespace ls_test;
namespace fs = std::filesystem;

// The corners are numbered from 1: the indices run from 1 to 8 for eight vertices. Each polygon is
// its corner count followed by that many indices in parentheses. The counts are not part of
// numindices, so six polygons of four corners give 6 * 4 = 24. Change the three numbers in the
// head together with the lists.
constexpr const char* kCube =
    "define object cube {\n"
    "  indexedpolygons(numpolygons = 6, numindices = 24, numvertices = 8,\n"
    "    vertices = ((0,0,0), (1,0,0), (1,1,0), (0,1,0), (0,0,1), (1,0,1), (1,1,1), (0,1,1)),\n"
    "    indices = (4, (1,4,3,2), 4, (5,6,7,8), 4, (1,2,6,5), 4, (2,3,7,6), 4, (3,4,8,7), 4, (4,1,5,8)));\n"
    "}\n";
// The same cube with blanks in place of the equals signs and most of the parentheses and commas. A
// smoothing entry stands before the last polygon and is not counted either: numindices is still
// 24. Both texts use the name cube, so one test body can check them in turn.
constexpr const char* kBlankCube =
    "define object cube {\n"
    "  indexedpolygons(numpolygons = 6, numindices = 24, numvertices = 8,\n"
    "    vertices 0 0 0  1 0 0  1 1 0  0 1 0  0 0 1  1 0 1  1 1 1  0 1 1\n"
    "    indices 4 1 4 3 2, 4 5 6 7 8, 4 1 2 6 5, 4 2 3 7 6, 4 3 4 8 7, smoothing (1 2) 4 4 1 5 8);\n"
    "}\n";

// Statements run in the scratch folder, which is the folder their writes
// are confined to.
class Statements : public Script_Test {
 protected:
  // The base class runs first, because the step after it uses dir. The old working directory is
  // read before the change, so TearDown has something to go back to. Relative names in the
  // statements, such as b.bdf, then land in dir, where the tests look for them.
  void SetUp() override {
    Script_Test::SetUp();
    saved = fs::current_path();
    fs::current_path(dir);
  }
  // Undoes SetUp in reverse order: the process leaves dir before the base class's own teardown
  // runs, and the next test starts from the directory this one found.
  void TearDown() override {
    fs::current_path(saved);
    Script_Test::TearDown();
  }
  // Looks the name up again in the current scene at each call. The result is null when there is no
  // such object, which the tests use to show that a definition was dropped or removed. A pointer
  // kept from an earlier call says nothing about a later removal.
  static Comm_Type* object(const char* name) { return lookup_name(&curr_scene->objects, name); }
  static Comm_Type* instance(const char* name) { return lookup_name(&curr_scene->instances, name); }
  // Walks the object's primitive list. The answer is 0 both for an object without primitives and
  // for a name that does not exist, so a test that must tell the two apart has to ask object() as
  // well.
  static int primitives(const char* name) {
    int n = 0;
    if (Comm_Type* o = object(name))
      for (LX_Prim_Node* p = LX_Object_Of(o)->primitives; p; p = p->next) ++n;
    return n;
  }
  fs::path saved;
};

// Runs both spellings through the same expectations, so they must build the same kind of object.
// The result is compared whole: the end-of-input bit and the changed-hierarchy bit must be set and
// no other.
TEST_F(Statements, CubesInBothFormsAndTheirInstance) {
  for (const char* cube : {kCube, kBlankCube}) {
    reports().clear();
    EXPECT_EQ(run(std::string(cube) + "add instance(c1, cube); attach(childinstance = c1);"),
              LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_HIERARCHY_CHANGED)
        << report_texts();
    EXPECT_EQ(report_texts(), "");
    ASSERT_NE(object("cube"), nullptr);
    EXPECT_EQ(primitives("cube"), 1);
    ASSERT_NE(instance("c1"), nullptr);
    EXPECT_EQ(LX_Master_Of(instance("c1")), object("cube"));
    // The instance goes before the object it was made from. Clearing both also keeps the second
    // pass honest: its cube and c1 must come from the second text and cannot be left over from the
    // first.
    run("remove(instance = c1); remove(object = cube);");
    EXPECT_EQ(object("cube"), nullptr);
  }
}

// The transform is used up by the first sphere. Its matrix holds the x offset in the fourth row,
// m[3][0], so vectors are rows multiplied from the left. The second sphere has a null matrix,
// which is how a primitive without a transform of its own is stored.
TEST_F(Statements, OnlyThePrimitiveAfterATransformMoves) {
  run("define object o { translate (1,0,0); sphere(); sphere(); }");
  ASSERT_EQ(primitives("o"), 2);
  LX_Prim_Node* first = LX_Object_Of(object("o"))->primitives;
  ASSERT_NE(first->matrix, nullptr);
  EXPECT_FLOAT_EQ(first->matrix->m[3][0], 1.0f);
  EXPECT_EQ(first->next->matrix, nullptr);
}

// The bicubic hill as a script: one Bezier span each way, the inner four
// points raised; then a rational form with four-value points.
TEST_F(Statements, NurbPatchesAreBuiltFromTheirSettingsKnotsAndPoints) {
  std::string points;
  // Writes the 4 x 4 grid with i running fastest, so point (i, j) is number 4 * j + i. The height
  // is 1 where both i and j are 1 or 2, and 0 on the border.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      points += std::string(points.empty() ? "" : ", ") + "(" + std::to_string(i) + "," + std::to_string(j) + "," +
                ((i == 1 || i == 2) && (j == 1 || j == 2) ? "1" : "0") + ")";
  // Each knot list needs as many values as control points plus order, here 4 + 4 = 8. Four equal
  // knots at each end make the patch start and end on its border points. The texture list holds
  // two values for each of the four corners.
  run("define object hill { nurbpatch(numuctrlpnts = 4, numvctrlpnts = 4, uorder = 4, vorder = 4, usubdiv = 9, "
      "uknots = (0, 0, 0, 0, 1, 1, 1, 1), vknots = (0, 0, 0, 0, 1, 1, 1, 1), "
      "texture = (0, 0, 1, 0, 1, 1, 0, 1), vertices = (" + points + ")); }");
  ASSERT_EQ(primitives("hill"), 1) << report_texts();
  const LX_Prim_Node* prim = LX_Object_Of(object("hill"))->primitives;
  ASSERT_EQ(prim->kind, LX_PRIM_NURBPATCH);
  const auto* p = static_cast<const LX_NurbPatch_Struct*>(prim->data);
  EXPECT_EQ(p->nu, 4);
  EXPECT_EQ(p->usubdiv, 9);
  // A point without a weight takes three values. Point 5 is i = 1, j = 1, one of the raised ones,
  // and offset 2 is its z, so index 17 must hold 1.
  EXPECT_EQ(p->points[3 * 5 + 2], 1.0);
  ASSERT_NE(p->texture, nullptr);
  EXPECT_EQ(p->texture[4], 1.0f);

  // With rational on, each point takes four values, the last being its weight. The list mixes
  // points in parentheses with bare numbers on purpose: both must land in the same array. The
  // knots follow the same rule as above, 2 + 2 = 4 in each direction.
  run("define object w { nurbpatch(numuctrlpnts = 2, numvctrlpnts = 2, uorder = 2, vorder = 2, rational = on, "
      "uknots = (0, 0, 1, 1), vknots = (0, 0, 1, 1), vertices = ((0,0,0,1), (1,0,0,2), 0 1 0 1, 1 1 0 0.5)); }");
  ASSERT_EQ(primitives("w"), 1) << report_texts();
  const auto* w = static_cast<const LX_NurbPatch_Struct*>(LX_Object_Of(object("w"))->primitives->data);
  // Four values per point now: index 7 is the weight of the second point, and index 15 below is
  // the weight of the fourth, which was given without parentheses.
  EXPECT_EQ(w->points[4 + 3], 2.0);
  EXPECT_EQ(w->points[12 + 3], 0.5);
  // The kit's dump of both patches, into the run's folder.
  run("list splinecraft;");
  // The statement names no file. The two files are looked for in dir because that is the working
  // directory during the test, with one number for each of the two patches defined so far.
  EXPECT_TRUE(fs::exists(dir / "obj1_sur")) << report_texts();
  EXPECT_TRUE(fs::exists(dir / "obj2_sur"));

  // Three points for a 2 x 2 patch: reported, and no primitive is left.
  reports().clear();
  run("define object short { nurbpatch(numuctrlpnts = 2, numvctrlpnts = 2, uorder = 2, vorder = 2, "
      "uknots = (0, 0, 1, 1), vknots = (0, 0, 1, 1), vertices = ((0,0,0), (1,0,0), (0,1,0))); }");
  EXPECT_EQ(count("ERR_NURB_NUM_CTL"), 1) << report_texts();
  EXPECT_EQ(primitives("short"), 0);
}

// A generalised cylinder's smallest path and contour.
#define GC_PATH4 "path = ((0,0,0),(0,1,0),(0,2,0),(0,3,0))"
// These are macros and not constants because the cases paste them between string literals, which
// the compiler joins into one text. Path points have three values and contour points two. Four is
// the least number of points: the rows below that give three report YACC_ARRAYS.
#define GC_CONTOUR4 "contour = ((1,0),(0,1),(-1,0),(0,-1))"

// The statements' checks: the snippet, the message key it must report (or
// "" for none) and the result of the run.
TEST_F(Statements, ChecksAndResults) {
  // The setup runs first and its reports are thrown away; only those of text are compared with
  // key. The result is compared whole. A report does not settle the result: YACC_NUM_RANGE for a
  // sphere's usubdiv lets the run reach its end with 1, while the same key for numpolygons
  // abandons it. State the result for each new row instead of deriving it from the key.
  struct Case {
    const char* setup;
    const char* text;
    const char* key;
    int result;
  } cases[] = {
      {"define object o { sphere(); } add instance(i, o);", "instance i (hidden = on);", "", 0x8001},
      {"", "instance nosuch (hidden = on);", "YACC_NO_INSTANCE_DEF", LX_SCRIPT_ABANDONED},
      {"", "option(resolution = (640, 0));", "YACC_XY_REZ", 1},
      {"", "option(resolution = (640, 480));", "", 1},
      {"", "option(subdivisions(revolve = 8));", "YACC_2FEW_SUBDIV", 1},
      {"", "option(subdivisions(sphere = (0)));", "YACC_SUBDIV_GT0", 1},
      {"", "option(antialias(enabled = on, oversample = (0, 2)));", "YACC_AA_NZ", 1},
      {"", "define object p { polygon (vertex = (0,0,0), vertex = (1,0,0)); }", "YACC_POLY_2_VERT",
       LX_SCRIPT_ABANDONED},
      {"", "define object p { polygon vertex 0 0 0 1 0 0 0 1 0 end }", "", 1},
      {"", "define object q { superquadric(model = toroid, toroidradius = 0); }", "YACC_SUPERQ_RAD", 1},
      {"", "define object q { patch(numuctrlpnts = 3, vertices = ((0,0,0))); }", "YACC_PATCH_ARGS",
       LX_SCRIPT_ABANDONED},
      {"", "define object q { sphere(usubdiv = 1e30); }", "YACC_NUM_RANGE", 1},
      {"", "define object q { indexedpolygons(numpolygons = 1e30, numindices = 3, numvertices = 3, "
           "vertices = ((0,0,0),(1,0,0),(0,1,0)), indices = (3, (1,2,3))); }",
       "YACC_NUM_RANGE", LX_SCRIPT_ABANDONED},
      {"", "define object q { indexedpolygons(numpolygons = 1, numindices = 3, numvertices = 2000000000, "
           "vertices = ((0,0,0),(1,0,0),(0,1,0)), indices = (3, (1,2,3))); }",
       "YACC_COUNT_SIZE", LX_SCRIPT_ABANDONED},
      {"", "define object q { indexedpolygons(numpolygons = 1, numindices = 3, numvertices = 3, "
           "vertices = ((0,0,0),(1,0,0),(0,1,0)), indices = (3, (1,2,3,1))); }",
       "YACC_BAD_INDICES", LX_SCRIPT_ABANDONED},
      {"", "define object q { indexedpolygons(numpolygons = 1, numindices = 3, numvertices = 3, "
           "vertices = ((0,0,0),(1,0,0),(0,1,0)), indices = (smoothing = (0), 3, (1,2,3))); }",
       "YACC_SMOOTHING", 1},
      {"", "localaxes(object = nosuch, scale = 2);", "YACC_LCLAXES1", LX_SCRIPT_ABANDONED},
      {"", "camera c (clipping = (10, 1));", "YACC_HITH_YON", 1},
      {"", "camera c (lookup = (0, 0, 0));", "YACC_EYEUP_NZ", 1},
      {"", "camera c (camview = (1, 2, 3));", "YACC_CAMVIEW_ARGS", 1},
      {"", "camera c (resolutionoverride = (640, 0));", "YACC_XY_REZ", 1},
      {"light l (model = point);", "light l (shadowmap m (remove));", "YACC_LIGHT_SM_DEL", 1},
      {"", "atmosphere(mist(scale = 0));", "YACC_MIST_NZ", 1},
      {"", "atmosphere(mist(distance = 0), fog(enabled = on, type = exponential));", "YACC_MIST_DIST", 1},
      {"", "background(surface = nosuch);", "ERR_BG_SURF", 1},
      {"", "background(gradient(colour1 = (1, 0, 0), horizpos = 0.5), enabled = on);", "", 1},
      {"", "outputdriver d (framebuffer = mswindows);", "YACC_NO_SUPPORT", LX_SCRIPT_ABANDONED},
      {"", "outputdriver d (file = (tiff, \"../x.tif\"));", "ERR_SCRIPT_PATH", 1},
      {"", "savewindow(raster, filename = \"/tmp/x.ras\");", "ERR_SCRIPT_PATH", 1},
      {"", "savewindow(raster, filename = x.ras);", "ERR_FEATURE_NOT_AVAILABLE", 1},
      {"", "makecubicalenvmap(instance = i, filename = \"../e.cub\");", "ERR_SCRIPT_PATH", 1},
      {"", "txtrparam(object = nosuch, model = spherical);", "YACC_NO_OBJECT_DEF", LX_SCRIPT_ABANDONED},
      {"", "option(subdivisions(sphere = (8, 4), cone = 12), linestyle = dashed = 0);", "YACC_DASHES", 1},
      // Generalised cylinders: every section, then each entry in a section it does not belong to.
      {"", "define object q { gencyl(" GC_PATH4 ", " GC_CONTOUR4 ", scale = ((1,1),(1,1),(2,2),(1,1)), "
           "rotate = (0, 10, (20, 0), 30), colour = ((1,0,0), colour = (0,1,0), colour = (0,0,1), (1,1,1))); }",
       "", 1},
      {"", "define object q { gencyl(" GC_PATH4 ", " GC_CONTOUR4 ", scale = (1, 1, 1, 1)); }", "YACC_PARSE_ERR",
       LX_SCRIPT_ABANDONED},
      {"", "define object q { gencyl(path = ((0,0),(0,1),(0,2),(0,3)), " GC_CONTOUR4 "); }", "YACC_PC_3ARGS",
       LX_SCRIPT_ABANDONED},
      {"", "define object q { gencyl(" GC_PATH4 ", contour = ((1,0,0),(0,1,0),(-1,0,0),(0,-1,0))); }",
       "YACC_CSR_2ARGS", LX_SCRIPT_ABANDONED},
      {"", "define object q { gencyl(" GC_PATH4 ", " GC_CONTOUR4 ", scale = (colour = (1,0,0))); }",
       "YACC_GENCYL_SYN", LX_SCRIPT_ABANDONED},
      {"", "define object q { gencyl(path = ((0,0,0),(0,1,0),(0,2,0)), " GC_CONTOUR4 "); }", "YACC_ARRAYS",
       LX_SCRIPT_ABANDONED},
      {"", "define object q { gencyl(" GC_PATH4 ", contour = ((1,0),(0,1),(-1,0))); }", "YACC_ARRAYS",
       LX_SCRIPT_ABANDONED},
      {"", "define object q { gencyl(" GC_PATH4 ", " GC_CONTOUR4 ", rotate = (0, 10)); }", "YACC_ARRAYS",
       LX_SCRIPT_ABANDONED},
      {"", "define object q { gencyl(" GC_PATH4 ", " GC_CONTOUR4 ", colour = ((1,0,0),(1,0,0),(1,0,0),(1,0,0),"
           "(1,0,0))); }",
       "YACC_PNTS_NE", LX_SCRIPT_ABANDONED},
      // Each point of eye needs its own parentheses.
      {"", "eye (1,2,3);", "parse error", 1},
  };
  for (const Case& c : cases) {
    if (!*c.text) continue;
    // Frees the names the rows share, so each definition starts anew. Instances go before objects.
    // Cameras, lights and options are not reset here, so a row can meet what an earlier row left
    // behind; a new row should not count on their defaults.
    Lx_Script_Command(Lt_EXECUTE, "remove(instance = i); remove(object = o); remove(object = p); "
                                  "remove(object = q);", Lt_CMDEND);
    if (*c.setup) run(c.setup);
    // Must stay after the clean-up and the setup: on many rows the names to remove do not exist,
    // and whatever that reports must not count for the statement under test.
    reports().clear();
    EXPECT_EQ(run(c.text), c.result) << c.text << ": " << report_texts();
    // A syntax error is reported with an empty key, so count() cannot find it by name. This marker
    // in the key column makes the row search the report texts instead. The other rows with a key
    // ask for at least one such report and allow further ones; an empty key allows no report at
    // all.
    if (std::string(c.key) == "parse error")
      EXPECT_TRUE(contains(report_texts(), "--> parse error.")) << c.text;
    else if (*c.key)
      EXPECT_GE(count(c.key), 1) << c.text << ": " << report_texts();
    else
      EXPECT_EQ(report_texts(), "") << c.text;
  }
}

TEST_F(Statements, AGeneralisedCylinderKeepsItsSettingsAndSections) {
  // One cylinder with nearly every setting. The path has five points, so rotate and colour need
  // five entries each. A pair such as (20, 0) is one rotation entry, and a colour may come with or
  // without its word, both in the same list. The basis entry at the head of path and contour is
  // not counted as a point.
  run("define object g { gencyl(capped = on, pathsubdiv = 5, contoursubdiv = 6, twistangle = 30, offset = (0.5, -1), "
      "path = (basis(type = cardinal, tension = 0.5), (0,0,0),(0,1,0),(0,2,0),(0,3,0),(0,4,0)), "
      "contour = (basis(type = beta2, tension = 0.25), (1,0),(0,1),(-1,0),(0,-1)), "
      "rotate = (0, 10, (20, 0), 30, 40), colour = ((1,0,0), colour = (0,1,0), (0,0,1), (1,1,1), (0,0,0))); }");
  EXPECT_EQ(report_texts(), "");
  ASSERT_EQ(primitives("g"), 1);
  const LX_Prim_Node* prim = LX_Object_Of(object("g"))->primitives;
  ASSERT_EQ(prim->kind, LX_PRIM_GENCYL);
  const auto* rec = static_cast<const LX_GenCyl_Struct*>(prim->data);
  EXPECT_EQ(rec->capped, 1);
  EXPECT_EQ(rec->path_subdivision, 5);
  EXPECT_EQ(rec->contour_subdivision, 6);
  EXPECT_FLOAT_EQ(rec->twist, 30.0f);
  EXPECT_FLOAT_EQ(rec->offset[0], 0.5f);
  EXPECT_FLOAT_EQ(rec->offset[1], -1.0f);
  EXPECT_EQ(rec->path_count, 5);
  EXPECT_EQ(rec->contour_count, 4);
  // No scale section was given, and its count stays 0. That is how the record tells a missing
  // section from one with an entry for each path point.
  EXPECT_EQ(rec->scale_count, 0);
  EXPECT_EQ(rec->rotation_count, 5);
  EXPECT_EQ(rec->colour_count, 5);
  EXPECT_EQ(rec->path_spline_type, lx_code::CARDINAL);
  EXPECT_FLOAT_EQ(rec->path_tension, 0.5f);
  EXPECT_EQ(rec->contour_spline_type, lx_code::BETA2);
  EXPECT_FLOAT_EQ(rec->contour_tension, 0.25f);
  run("remove(object = g);");
  // Without settings: the toolkit's subdivisions and the beta2 bases.
  run("define object g { gencyl(" GC_CONTOUR4 ", " GC_PATH4 "); }");
  // Here the contour comes before the path, which must be accepted as well. The record is fetched
  // again, because the earlier pointer belonged to the object just removed.
  ASSERT_EQ(primitives("g"), 1);
  rec = static_cast<const LX_GenCyl_Struct*>(LX_Object_Of(object("g"))->primitives->data);
  EXPECT_EQ(rec->capped, 0);
  EXPECT_EQ(rec->path_subdivision, -1);
  EXPECT_EQ(rec->path_spline_type, lx_code::BETA2);
  EXPECT_EQ(rec->contour_spline_type, lx_code::BETA2);
  run("remove(object = g);");
  // The record counts in 16 bits: a longer section ends the run instead of wrapping.
  std::string path = "path = (";
  // Adds 32768 points, and the next line adds one more without the trailing comma: 32769 in all. A
  // signed 16-bit count ends at 32767 and would turn 32769 into -32767, so the number has to be
  // checked before it is stored.
  for (int i = 0; i < 32768; ++i) path += "(0,0,0),";
  path += "(0,0,0))";
  reports().clear();
  EXPECT_EQ(run("define object g { gencyl(" GC_CONTOUR4 ", " + path + "); }"), LX_SCRIPT_ABANDONED);
  EXPECT_EQ(count("YACC_NUM_RANGE"), 1) << report_texts();
  // The name was removed before this run, so null here shows that the abandoned definition left no
  // half-built object in the scene.
  EXPECT_EQ(object("g"), nullptr);
}

TEST_F(Statements, SettingsReachTheScene) {
  run("wire;");
  EXPECT_EQ(curr_scene->render_level, 409);
  run("option(renderlevel = zscanline(processingmode = deferred), shading = flat, culling = back);");
  EXPECT_EQ(curr_scene->render_level, 413);
  EXPECT_EQ(curr_scene->processing_mode, 1);
  EXPECT_EQ(curr_scene->shading, 374);
  EXPECT_EQ(curr_scene->culling, 371);
  run("option(resolution = (640, 480));");
  EXPECT_EQ(curr_scene->resolution_x, 640);
  EXPECT_EQ(curr_scene->resolution_y, 480);
  run("option(resolution = (320, 0));");
  // The pair is checked as a whole. The height of 0 is refused, and the valid width of 320 is
  // dropped with it, so the earlier 640 must still be there.
  EXPECT_EQ(curr_scene->resolution_x, 640);
}

TEST_F(Statements, AtmosphereAndBackgroundReachTheScene) {
  run("atmosphere(mist(scale = 4, distance = 2, upaxis = zaxis), fog(enabled = on, neardistance = 3));"
      "background(colour = (0, 1, 0));");
  // The scene stores derived values next to the given ones: a scale of 4 is kept with its
  // reciprocal 1 / 4 = 0.25, and a distance of 2 becomes 1 / 2 = 0.5. Code that changes one of a
  // pair must change the other.
  EXPECT_FLOAT_EQ(curr_scene->mist_thickness, 4.0f);
  EXPECT_FLOAT_EQ(curr_scene->mist_thickness_recip, 0.25f);
  EXPECT_FLOAT_EQ(curr_scene->mist_density_recip, 0.5f);
  EXPECT_EQ(curr_scene->mist_up_axis, 293);
  EXPECT_EQ(curr_scene->fog, 1);
  EXPECT_FLOAT_EQ(curr_scene->fog_near, 3.0f);
  EXPECT_EQ(curr_scene->background.type, 327);
  EXPECT_FLOAT_EQ(curr_scene->background.constant_colour.g, 1.0f);
  // Zero has no reciprocal. The refused statement must leave the earlier thickness of 4 in place.
  run("atmosphere(mist(scale = 0));");
  EXPECT_FLOAT_EQ(curr_scene->mist_thickness, 4.0f);
  // A colour map behind the scene, released again by a colour.
  write("sky.cmp", "cmaplength 2\nentry 0 0 0\nentry 0 0 255\n");
  // The script says sky while the file written above is sky.cmp; the extension is supplied in the
  // lookup. The type code and the map pointer change together, and the colour below must reset
  // both, or the scene would keep a map it no longer uses.
  run("background(colourmap(filename = sky));");
  EXPECT_EQ(curr_scene->background.type, 313) << report_texts();
  EXPECT_NE(curr_scene->background.colormap, nullptr);
  run("background(colour = (0, 1, 0));");
  EXPECT_EQ(curr_scene->background.type, 327);
  EXPECT_EQ(curr_scene->background.colormap, nullptr);
  // Many settings in one statement, two of them with bad values. 1e30 rays is out of range and is
  // reported once, and a normals scale of 0 is not taken, so it reads 1. Neither may stop the
  // settings around it from reaching the scene.
  run("option(autocubenvmap(framecount = 3, antialias(enabled = on, oversample = (2, 2))),"
      "shadowmap(shadowmapsize = 512), raytrace(aathreshold = 0.5, maxspawnedrays = 1e30),"
      "texture(enabled = off, filteroverride = ewa(2)), shownormals(enabled = on, scale = 0));");
  EXPECT_EQ(curr_scene->auto_cubenvmap.frame_count, 3);
  EXPECT_EQ(curr_scene->auto_cubenvmap.oversample_x, 2);
  EXPECT_EQ(curr_scene->shadowmap.resolution, 512);
  ASSERT_NE(curr_scene->rt_params, nullptr);
  // The threshold is stored squared: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(curr_scene->rt_params->aa_threshold_squared, 0.25f);
  EXPECT_EQ(count("YACC_NUM_RANGE"), 1);
  EXPECT_EQ(curr_scene->texturing, 0);
  EXPECT_EQ(curr_scene->texture_filter_override, 457);
  EXPECT_EQ(curr_scene->show_normals, 1);
  EXPECT_FLOAT_EQ(curr_scene->normals_scale, 1.0f);
  // The same options on one instance, with the instances left out.
  run("define object o { sphere(); } add instance(i, o); add instance(j, o);");
  reports().clear();
  // An instance may be left out of the map of another but not of its own. Adding j works, adding i
  // to itself gives the report, and the statement still keeps its other settings.
  run("instance i (autocubenvmap(useglobalvalues = off, framecount = 2, disabled(instance = j, add),"
      "disabled(instance = i, add)));");
  EXPECT_EQ(count("ERR_ENVMAP_EQINSTADD"), 1) << report_texts();
  // The instance has its own copy of the options, reached through its attributes. Its frame count
  // is 2 while the scene's was set to 3 above, so one must not be written in place of the other.
  LX_AutoCubEnvMap_Attributes* cube = LX_Instance_Of(instance("i"))->attributes->cubenvmap;
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->params.frame_count, 2);
  ASSERT_NE(cube->disabled, nullptr);
  EXPECT_STREQ(cube->disabled->name, "j");
  run("option(subdivisions(sphere = (8, 4)));");
  EXPECT_EQ(curr_scene->subdiv_sphere_u, 8);
  EXPECT_EQ(curr_scene->subdiv_sphere_v, 4);
}

TEST_F(Statements, Surfaces) {
  reports().clear();
  run("surface s (colour = (1, 0, 0), specularmodel(type = phong, shininess = 20), shadingcoeffs(diffuse = 0.5));");
  EXPECT_EQ(report_texts(), "");
  Surface_Type* s = lookup_surface("s");
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->colour.r, 1.0f);
  EXPECT_EQ(s->shininess, 20);
  EXPECT_FLOAT_EQ(s->diffuse, 0.5f);
  // Again: changed in place.
  run("surface s (colour = (0, 1, 0), ambientcolour(enabled = on, colour = (0, 0, 1)));");
  // The same record must come back, not a new one with the same name: objects hold a plain pointer
  // to their surface, as the definition of o below shows, and a replaced record would leave them
  // pointing at the old one.
  EXPECT_EQ(lookup_surface("s"), s);
  EXPECT_FLOAT_EQ(s->colour.g, 1.0f);
  EXPECT_TRUE(s->flags & LX_SURF_AMBIENT_COLOUR);
  // Used by a definition.
  reports().clear();
  run("define object o { surface = s; sphere(); }");
  EXPECT_EQ(report_texts(), "");
  EXPECT_EQ(LX_Object_Of(object("o"))->surface, s);
  // An enabled reflection map without an image is turned off; the rest stays.
  reports().clear();
  // The map is only switched off, not removed: its coefficient of 0.5 is kept, and the colour
  // after it in the statement is still read. An enabled map without an image must not reach the
  // scene.
  run("surface t (reflectmap(enabled = on, reflectcoeff = 0.5), colour = (0, 0, 1));");
  EXPECT_EQ(count("YACC_REFLECTMAP_FN"), 1) << report_texts();
  ASSERT_NE(lookup_surface("t"), nullptr);
  EXPECT_FLOAT_EQ(lookup_surface("t")->colour.b, 1.0f);
  ASSERT_NE(lookup_surface("t")->reflection_map, nullptr);
  EXPECT_EQ(lookup_surface("t")->reflection_map->enabled, 0);
  EXPECT_FLOAT_EQ(lookup_surface("t")->reflection_map->reflect_coeff, 0.5f);
  // A layer without texture is warned about; a scale of 0 is refused.
  reports().clear();
  // Two separate checks on one layer, each reported exactly once: the scale when it is read, and
  // the missing texture link of the layer.
  run("surface u (texturelayer l (uscale = 0));");
  EXPECT_EQ(count("YACC_UVSCALE"), 1);
  EXPECT_EQ(count("YACC_TXTRLINK"), 1);
  // A syntax error drops a new surface.
  reports().clear();
  run("surface v (colour = (1, 1, 1), bogus = 2);");
  EXPECT_EQ(lookup_surface("v"), nullptr);
  // The error path must close the open definition too. Dropping the surface alone would leave the
  // scene thinking that a surface statement is still being read.
  EXPECT_EQ(curr_scene->surface_definition, 0);
}

TEST_F(Statements, Textures) {
  reports().clear();
  run("texture t (procedural, name = marble, numoctaves = 12, frequency = 2);");
  // Too many octaves is only a report. The texture is still made with its frequency, and the
  // octave count stays below 11 instead of taking the 12.
  EXPECT_EQ(count("ERR_NUM_OCT"), 1) << report_texts();
  LdTexture* t = lookup_texture("t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, LX_TEXTURE_PROCEDURAL);
  EXPECT_FLOAT_EQ(t->frequency, 2.0f);
  EXPECT_LT(t->octaves, 11);
  // A layer linked to it.
  reports().clear();
  run("surface s (texturelayer l (texturelink = t, uscale = 4));");
  EXPECT_EQ(report_texts(), "");
  Surface_Type* s = lookup_surface("s");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->layers, nullptr);
  EXPECT_EQ(s->layers->texture, t);
  // Scales are stored inverted, so uscale = 4 is kept as 1 / 4 = 0.25. This is also why a scale of
  // 0 is refused.
  EXPECT_FLOAT_EQ(s->layers->u_scale, 0.25f);
  // An image texture needs its image.
  reports().clear();
  run("texture u (image, wrapu = on);");
  EXPECT_EQ(lookup_texture("u"), nullptr);
  EXPECT_NE(report_texts(), "");
  // The alpha channel's source, its inversion and chroma key.
  reports().clear();
  // The alpha source is held twice, in the texture's image settings and in the loaded image
  // itself. The checks below read both after each change, because they have to agree.
  run("texture v (image, textureimage = (tiff, img.tif), alphachansrc = (type = type3, invert = on,"
      " chromakeycolor = (0, 1, 0), chromakeytolerance = (4, 5, 6)));");
  EXPECT_EQ(report_texts(), "");
  LdTexture* v = lookup_texture("v");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->image_info.alpha_source, Lt_TYPE3);
  EXPECT_EQ(v->image_info.invert, 1);
  EXPECT_FLOAT_EQ(v->image_info.chroma_key.g, 1.0f);
  EXPECT_EQ(v->image_info.chroma_tolerance[2], 6);
  ASSERT_NE(v->image_info.image, nullptr);
  EXPECT_EQ(v->image_info.image->alpha_source, Lt_TYPE3);
  // A new source on an existing texture rebinds its image.
  run("texture v (image, alphachansrc = (type = off));");
  EXPECT_EQ(v->image_info.alpha_source, Lt_OFF);
  ASSERT_NE(v->image_info.image, nullptr);
  EXPECT_EQ(v->image_info.image->alpha_source, Lt_OFF);
  // Tolerances are 16-bit values.
  reports().clear();
  // Only the middle value is too large, yet the whole triple is refused: the third value stays 6
  // from the statement before and does not become 1.
  run("texture v (image, alphachansrc = (chromakeytolerance = (1, 1e9, 1)));");
  EXPECT_EQ(count("YACC_NUM_RANGE"), 1) << report_texts();
  EXPECT_EQ(v->image_info.chroma_tolerance[2], 6);
}

// Each map, render-model and solarize option and the index of refraction
// of a new surface "s", the report it gives and the field it leaves.
TEST_F(Statements, SurfaceMapOptions) {
  // The rows link to these two textures by name. One is an image and the other is not, which the
  // spherical map needs to show that it takes the first and refuses the second.
  run("texture img (image, textureimage = (tiff, img.tif)); texture proc (procedural, name = marble);");
  write("sol.cmp", "cmaplength 2\nentry 0 0 0\nentry 255 0 0\n");
  // Each row reads its result through a function, and one number often packs several fields, so
  // read the sum before changing a row. The functions that compute an integer must state float as
  // their return type, or they would not convert to this pointer type. They follow the map
  // pointers without a check, so the options of a row must create the map it reads.
  struct Case {
    const char* options;
    const char* key;
    float (*field)(const Surface_Type&);
    float expected;
  };
  // Worked sums: the first row is 1 * 1000 for enabled plus the filter code 456. The chrome row is
  // blue 1 plus 0.25. After a turn of 90 degrees about z the entry off the diagonal is 1 in size,
  // and its sign is left open by fabs; after resetmatrix the diagonal is 1 again. In the solarize
  // rows the switch is 294 for on and 271 for off, plus 1 when a map is loaded.
  const Case cases[] = {
      {"reflectmap(enabled = on, textureimage = (tiff, r.tif), filter = bilinear)", "",
       [](const Surface_Type& s) -> float { return s.reflection_map->enabled * 1000 + s.reflection_map->image.filter; },
       1456},
      {"reflectmap(automatic = on, enabled = off)", "",
       [](const Surface_Type& s) -> float { return s.reflection_map->automatic; }, 1},
      {"chrome(colour3 = (0, 0, 1), enabled = on, reflectcoeff = 0.25)", "",
       [](const Surface_Type& s) { return s.chrome->sky.b + s.chrome->reflect_coeff; }, 1.25f},
      {"chrome(rotate(zaxis, 90))", "", [](const Surface_Type& s) { return std::fabs(s.chrome->rotation->m[0][1]); },
       1},
      {"chrome(rotate(zaxis, 90), resetmatrix)", "", [](const Surface_Type& s) { return s.chrome->rotation->m[0][0]; },
       1},
      {"cubicalenvmap(enabled = on)", "ERR_CUBICALENVMAP_2D",
       [](const Surface_Type& s) -> float { return s.cubical_map->enabled; }, 0},
      {"cubicalenvmap(enabled = on, automatic = on)", "",
       [](const Surface_Type& s) -> float { return s.cubical_map->enabled; }, 1},
      {"cubicalenvmap(enabled = on, top = (tiff, top.tif), filter = pointsample)", "",
       [](const Surface_Type& s) -> float {
         // 1 for enabled, 1 for the image of the top face and the filter code 452 make 454. The
         // filter is read from the back face, which got no image, so the option must reach all
         // faces and not just those with a picture.
         return s.cubical_map->enabled + (s.cubical_map->faces[LX_FACE_TOP].image != nullptr) +
                s.cubical_map->faces[LX_FACE_BACK].filter;
       },
       454},
      {"sphenvmap(enabled = on)", "YACC_SPHENV_FN",
       [](const Surface_Type& s) -> float { return s.spherical_map->enabled; }, 0},
      {"sphenvmap(enabled = on, texturelink = proc)", "YACC_SPHENV_2D",
       [](const Surface_Type& s) -> float { return s.spherical_map->enabled + (s.spherical_map->texture != nullptr); },
       0},
      {"sphenvmap(enabled = on, texturelink = img, uscale = 4, voffset = 0.5)", "",
       [](const Surface_Type& s) { return s.spherical_map->enabled + s.spherical_map->u_scale + s.spherical_map->v_offset; },
       1.75f},
      {"sphenvmap(vscale = 0)", "YACC_UVSCALE", [](const Surface_Type& s) { return s.spherical_map->v_scale; }, 1},
      {"sphenvmap(rotate(xaxis, 30))", "", [](const Surface_Type& s) -> float { return s.spherical_map->rotated; }, 1},
      {"rendermodel(enabled = on)", "",
       [](const Surface_Type& s) -> float {
         // The one outer switch turns on four effects. With 1 from each, the sum is 4.
         const LX_RenderModel_Params& r = *s.render_model;
         return r.outliner + r.outline_fill + r.extrude + r.fake_shadow;
       },
       4},
      {"rendermodel(outline(enabled = on, colour = (0, 1, 0)))", "",
       [](const Surface_Type& s) { return s.render_model->outliner + s.render_model->outliner_colour.g; }, 2},
      {"rendermodel(polywire(enabled = on, linewidth = 3, mode = interior, mininteriorarea = 0.5))", "",
       [](const Surface_Type& s) {
         // With 1 for the switch, 3 for the width and 0.5 for the area, the expected 668.5 leaves
         // 664 for the mode code.
         const LX_RenderModel_Params& r = *s.render_model;
         return r.outline_fill + r.outline_width + r.mode + r.delta_area;
       },
       668.5f},
      {"rendermodel(extrude(enabled = on, depth = 2, faceenables = (0, 0, 0)))", "YACC_EXTRUDE_ENABLE",
       [](const Surface_Type& s) -> float {
         // The three switches are packed as decimal digits: front, side, back. Turning all of them
         // off is reported, and 10 means that the side faces alone are left on.
         const LX_RenderModel_Params& r = *s.render_model;
         return r.front_face_enabled * 100 + r.side_face_enabled * 10 + r.back_face_enabled;
       },
       10},
      {"rendermodel(extrude(faceenables = (1, 0, 1), vanishingpoint = (1, 2, 3), backcolour = (1, 0, 0)))", "",
       [](const Surface_Type& s) {
         // 3 is the last coordinate given, 1 the fourth component, which the script does not name,
         // 1 the switch that giving a vanishing point turns on, and 1 the red of the back colour:
         // 6 in all.
         const LX_RenderModel_Params& r = *s.render_model;
         return r.vanishing_point[2] + r.vanishing_point[3] + r.vanishing_point_enabled + r.back_colour.r;
       },
       6},
      {"rendermodel(fakeshadow(enabled = on, planeenables = (1, 0, 1), planeoffsets = (4, 5, 6), scale = 0.5,"
       " colour2 = (0, 0, 1)))",
       "",
       [](const Surface_Type& s) {
         // 1 for the effect, 1 for the third plane's mask, 5 for the second plane's offset, 0.5
         // for the scale and 1 for blue make 8.5. The script counts colours from 1 and the array
         // from 0, so colour2 is plane_colour[1].
         const LX_RenderModel_Params& r = *s.render_model;
         return r.fake_shadow + r.shadow_plane_mask[2] + r.shadow_plane_position[1] + r.colour_scale +
                r.plane_colour[1].b;
       },
       8.5f},
      // An index of refraction is no 0..1 coefficient: what a binary scene
      // file takes (above 0), with a warning outside real materials.
      {"shadingcoeffs(ior = 1.5, diffuse = 0.2)", "", [](const Surface_Type& s) { return s.ior + s.diffuse; }, 1.7f},
      {"shadingcoeffs(ior = 2.42)", "", [](const Surface_Type& s) { return s.ior; }, 2.42f},
      {"shadingcoeffs(ior = 0.75)", "YACC_IOR_RANGE", [](const Surface_Type& s) { return s.ior; }, 0.75f},
      {"shadingcoeffs(ior = 12)", "YACC_IOR_RANGE", [](const Surface_Type& s) { return s.ior; }, 12},
      {"shadingcoeffs(ior = 0)", "YACC_IOR_POS", [](const Surface_Type& s) { return s.ior; }, 1},
      {"shadingcoeffs(ior = -1.5)", "YACC_IOR_POS", [](const Surface_Type& s) { return s.ior; }, 1},
      {"shadingcoeffs(reflect = 1.5)", "YACC_FLOAT_NORM", [](const Surface_Type& s) { return s.reflect; }, 1},
      {"solarizeoverride(enabled = on, filename = sol)", "ERR_CMAP_ERR7",
       [](const Surface_Type& s) -> float { return s.solarize_override + (s.solarize_colormap != nullptr); }, 295},
      {"solarizeoverride(enabled = off, filename = \"\")", "",
       [](const Surface_Type& s) -> float { return s.solarize_override + (s.solarize_colormap != nullptr); }, 271},
  };
  for (const Case& c : cases) {
    // Every row needs a fresh surface, since a changed one would keep the settings of the row
    // before. The reports are cleared afterwards, because on the first pass there may be no
    // surface to remove.
    run("remove(surface = s);");
    reports().clear();
    run(std::string("surface s (") + c.options + ");");
    if (*c.key)
      EXPECT_EQ(count(c.key), 1) << c.options << ": " << report_texts();
    else
      EXPECT_EQ(report_texts(), "") << c.options;
    Surface_Type* s = lookup_surface("s");
    // The surface must exist after a reported row too. These checks refuse one value or switch off
    // one map and never drop the statement, unlike a syntax error.
    ASSERT_NE(s, nullptr) << c.options;
    EXPECT_FLOAT_EQ(c.field(*s), c.expected) << c.options;
  }
  // A spherical map's link counts as a user of the texture; relinking moves it.
  LdTexture* img = lookup_texture("img");
  // Only the change in the count is compared, because other users of the texture may exist
  // already. Linking adds one; relinking to proc must give that one back, or the texture would
  // look used after its last user has gone.
  const std::int32_t users = img->user_count;
  run("surface s (sphenvmap(texturelink = img));");
  EXPECT_EQ(img->user_count, users + 1);
  run("surface s (sphenvmap(texturelink = proc));");
  EXPECT_EQ(img->user_count, users);
}

// Each layer option, run on a fresh layer "l" of surface "s", and the field
// it leaves.
TEST_F(Statements, TextureLayerOptions) {
  run("texture t (procedural, name = marble);");
  struct Case {
    const char* options;
    float (*field)(const LdSurfTxtr&);
    float expected;
  };
  // The plain colour options and the diffuse ones write the same slot, 0; ambient, specular and
  // luminous follow as 1, 2 and 3. The source array holds the four colour targets first and the
  // single-value targets after them, hence the 4 added to the index. When a target is named twice,
  // the later value wins.
  const Case cases[] = {
      {"colourblendmask = alphachan", [](const LdSurfTxtr& l) -> float { return l.blend_mask[0]; }, 789},
      {"diffusecolourblendmask = rgb", [](const LdSurfTxtr& l) -> float { return l.blend_mask[0]; }, 264},
      {"ambientcolourblendmask = alphachan", [](const LdSurfTxtr& l) -> float { return l.blend_mask[1]; }, 789},
      {"specularcolourblendmask = rgb", [](const LdSurfTxtr& l) -> float { return l.blend_mask[2]; }, 264},
      {"luminouscolourblendmask = off", [](const LdSurfTxtr& l) -> float { return l.blend_mask[3]; }, 271},
      {"colourblend = 0.25", [](const LdSurfTxtr& l) { return l.blend[0]; }, 0.25f},
      {"diffusecolourblend = 0.5", [](const LdSurfTxtr& l) { return l.blend[0]; }, 0.5f},
      {"ambientcolourblend = 0.75", [](const LdSurfTxtr& l) { return l.blend[1]; }, 0.75f},
      {"specularcolourblend = 0.125", [](const LdSurfTxtr& l) { return l.blend[2]; }, 0.125f},
      {"luminouscolourblend = 0.375", [](const LdSurfTxtr& l) { return l.blend[3]; }, 0.375f},
      {"mix(diffuse = 0.5, faceopacity = 0.25)", [](const LdSurfTxtr& l) { return l.mix[LX_LM_DIFFUSE]; }, 0.5f},
      {"mix(diffuse = 0.5, faceopacity = 0.25)", [](const LdSurfTxtr& l) { return l.mix[LX_LM_FACE_OPACITY]; },
       0.25f},
      {"mix(reflectopacity = 0.125)", [](const LdSurfTxtr& l) { return l.mix[LX_LM_REFLECT_OPACITY]; }, 0.125f},
      {"mix(specular = 0.625)", [](const LdSurfTxtr& l) { return l.mix[LX_LM_SPECULAR]; }, 0.625f},
      {"modulate(colour = off, bump = on, reflect = on)",
       [](const LdSurfTxtr& l) -> float { return l.modulate & (LX_MOD_COLOUR | LX_MOD_BUMP | LX_MOD_REFLECT); },
       LX_MOD_BUMP | LX_MOD_REFLECT},
      {"modulate(faceopacity invert = on, reflectopacity invert = on, faceopacity = on)",
       [](const LdSurfTxtr& l) -> float {
         // The inversion of a target has a bit of its own. Setting it must neither set nor clear
         // the bit that turns the target on, so all three are expected together.
         return l.modulate & (LX_MOD_FACE_OPACITY_INVERT | LX_MOD_REFLECT_OPACITY_INVERT | LX_MOD_FACE_OPACITY);
       },
       LX_MOD_FACE_OPACITY_INVERT | LX_MOD_REFLECT_OPACITY_INVERT | LX_MOD_FACE_OPACITY},
      {"modulate(luminouscolour = on, specularcolour = on)",
       [](const LdSurfTxtr& l) -> float { return l.modulate & (LX_MOD_LUMINOUS_COLOUR | LX_MOD_SPECULAR_COLOUR); },
       LX_MOD_LUMINOUS_COLOUR | LX_MOD_SPECULAR_COLOUR},
      {"modulatesrc(ambientcolour = alphachan)", [](const LdSurfTxtr& l) -> float { return l.source[LX_LC_AMBIENT]; },
       789},
      {"modulatesrc(bumpv = alphachan)", [](const LdSurfTxtr& l) -> float { return l.source[4 + LX_LS_BUMPV]; }, 789},
      {"modulatesrc(bumpv = alphachan, bumpv = rgb)",
       [](const LdSurfTxtr& l) -> float { return l.source[4 + LX_LS_BUMPV]; }, 264},
      {"multiplier(specularcolour = (0.5, 2, 3))",
       [](const LdSurfTxtr& l) { return l.colour_multiplier[LX_LC_SPECULAR][1]; }, 2},
      {"multiplier(reflectopacity = 4)", [](const LdSurfTxtr& l) { return l.multiplier[LX_LS_REFLECT_OPACITY]; }, 4},
      {"bias(colour = (0.5, 0.25, 0.125))", [](const LdSurfTxtr& l) { return l.colour_bias[LX_LC_COLOUR][2]; },
       0.125f},
      {"bias(luminous = -1, bumpu = 3)", [](const LdSurfTxtr& l) { return l.bias[LX_LS_LUMINOUS]; }, -1},
      {"bias(luminous = -1, bumpu = 3)", [](const LdSurfTxtr& l) { return l.bias[LX_LS_BUMPU]; }, 3},
  };
  for (const Case& c : cases) {
    run("remove(surface = s);");
    reports().clear();
    // The layer is linked to t in every row because a layer without a texture gives a report of
    // its own, which would break the check for no reports.
    run(std::string("surface s (texturelayer l (texturelink = t, ") + c.options + "));");
    EXPECT_EQ(report_texts(), "") << c.options;
    Surface_Type* s = lookup_surface("s");
    ASSERT_NE(s, nullptr) << c.options;
    ASSERT_NE(s->layers, nullptr) << c.options;
    EXPECT_FLOAT_EQ(c.field(*s->layers), c.expected) << c.options;
  }
  // An existing layer is changed in place.
  run("surface s (texturelayer l (bias(bumpu = 7), colourblend = 0.5));");
  EXPECT_FLOAT_EQ(lookup_surface("s")->layers->bias[LX_LS_BUMPU], 7.0f);
  EXPECT_FLOAT_EQ(lookup_surface("s")->layers->bias[LX_LS_LUMINOUS], -1.0f);
  EXPECT_FLOAT_EQ(lookup_surface("s")->layers->blend[0], 0.5f);
  // A target an option does not have is a syntax error.
  reports().clear();
  run("surface w (texturelayer l (texturelink = t, mix(colour = 1)));");
  EXPECT_TRUE(contains(report_texts(), "--> parse error.")) << report_texts();
  EXPECT_EQ(lookup_surface("w"), nullptr);
}

TEST_F(Statements, EwaFilterAndSolarize) {
  struct Case {
    const char* text;
    const char* key;
    std::int16_t kernel;
    float support, parameter;
    std::int16_t window;
  };
  // The number after the kernel is its support. The value or list behind it gives the parameter
  // first and the window second, so (2, 6) is parameter 2 and window 6. A comma with nothing after
  // it is accepted. The override rows name no kernel and must show 469, the code of the catrom
  // kernel set before each row.
  const Case cases[] = {
      {"option(filter(ewa(box = 2)));", "", 402, 2, 0, 0},
      {"option(filter(ewa(quadratic = 2.5, )));", "", 467, 2.5f, 0, 0},
      {"option(filter(ewa(sinc = 6, (2, 6))));", "", 470, 6, 2, 6},
      {"option(filter(ewa(gaussian = 3, 0.25)));", "", 472, 3, 0.25f, 0},
      {"option(filter(ewa(bessel = 5, (1, 5, 4))));", "", 471, 5, 1, 5},
      {"option(filter(ewa(mitchell = 4, (0.5, 0.25))));", "", 473, 4, 0.5f, 0},
      // A window on a kernel that takes none is refused; the kernel stays.
      {"option(filter(ewa(tent = 2, (0, 3))));", "ERR_FILT_FIR_WIN", 466, 2, 0, 0},
      {"option(filter(ewa(cubic = -1)));", "ERR_FILT_SUP_POS", 468, 4, 0, 0},
      // The texture filter override's support values reach the filter of
      // the kernel in use.
      {"option(texture(filteroverride = ewa(3)));", "", 469, 3, 0, 0},
      {"option(texture(filteroverride = ewa(5, 0.5)));", "", 469, 5, 0.5f, 0},
      {"option(texture(filteroverride = ewa));", "", 469, 4, 0, 0},
      {"option(texture(filteroverride = ewa(-2)));", "ERR_FILT_SUP_POS", 469, 4, 0, 0},
  };
  for (const Case& c : cases) {
    // Puts the filter into a known state with support 4. Rows that refuse a support, or give none,
    // are expected to read 4 afterwards.
    run("option(filter(ewa(catrom = 4)));");
    reports().clear();
    run(c.text);
    if (*c.key)
      EXPECT_EQ(count(c.key), 1) << c.text << ": " << report_texts();
    else
      EXPECT_EQ(report_texts(), "") << c.text;
    EXPECT_EQ(ewa_settings.code, c.kernel) << c.text;
    EXPECT_FLOAT_EQ(ewa_settings.support, c.support) << c.text;
    EXPECT_FLOAT_EQ(ewa_settings.parameter, c.parameter) << c.text;
    EXPECT_EQ(ewa_settings.window, c.window) << c.text;
  }
  // The filter settings are a global outside the scene, so they are put back by hand before
  // anything else uses the filter.
  default_ewa_filter();
  // Solarizing: the switch, and a map released by an empty name.
  reports().clear();
  run("option(solarize(enabled = on, filename = \"\"));");
  EXPECT_EQ(report_texts(), "");
  EXPECT_EQ(curr_scene->solarize, 294);  // the code of "on"
  EXPECT_EQ(curr_scene->solarize_colormap, nullptr);
  write("sol.cmp", "cmaplength 2\nentry 0 0 0\nentry 255 0 0\n");
  // The map is loaded although the switch is off: the two settings are independent, and either can
  // be changed without the other.
  run("option(solarize(enabled = off, filename = sol));");
  EXPECT_EQ(curr_scene->solarize, 271);  // the code of "off"
  EXPECT_NE(curr_scene->solarize_colormap, nullptr) << report_texts();
  run("option(solarize(enabled = on, filename = \"\"));");
  EXPECT_EQ(curr_scene->solarize_colormap, nullptr);
}

TEST_F(Statements, CamerasAndTheEye) {
  reports().clear();
  run("camera c (lookfrom = (1, 2, 3), lookat = (0, 0, 0), clipping = (1, 50), active);");
  EXPECT_EQ(report_texts(), "");
  Comm_Type* node = lookup_name(&curr_scene->cameras, "c");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(curr_scene->active_camera, node);
  EXPECT_FLOAT_EQ(LX_Camera_Of(node)->hither, 1.0f);
  EXPECT_FLOAT_EQ(LX_Camera_Of(node)->yon, 50.0f);
  // A refused clipping keeps the old one.
  run("camera c (clipping = (10, 1));");
  EXPECT_FLOAT_EQ(LX_Camera_Of(node)->yon, 50.0f);
  // Eye vectors that make no frame give an existing camera its own back.
  run("camera c (lookfrom = (0,0,0), lookat = (0,0,0));");
  EXPECT_FLOAT_EQ(LX_Camera_Of(node)->look_from.z, 3.0f);
  // eye keeps a "?" vector.
  run("eye ((4, 5, 6), ?);");
  EXPECT_FLOAT_EQ(LX_Camera_Of(node)->look_from.x, 4.0f);
  EXPECT_FLOAT_EQ(LX_Camera_Of(node)->look_at.x, 0.0f);
  // A syntax error inside a camera statement drops the new camera.
  reports().clear();
  run("camera d (lookfrom = (1, 2, 3), bogus = 1);");
  EXPECT_EQ(lookup_name(&curr_scene->cameras, "d"), nullptr);
  EXPECT_EQ(curr_scene->camera_definition, 0);
  // Lights, their shadow maps and moves.
  reports().clear();
  // The move is to a position and not by an offset: the light starts at x = 1 and must end at 4,
  // not 5. Both statements are in one text, so the light has to be complete before the move looks
  // it up.
  run("light l (model = spot, shinefrom = (1, 2, 3), intensity = 2, shadowmap m (shadowmapsize = 256));"
      "move(light = l, (4, 5, 6));");
  EXPECT_EQ(report_texts(), "");
  Comm_Type* l = lookup_name(&curr_scene->lights, "l");
  ASSERT_NE(l, nullptr);
  EXPECT_FLOAT_EQ(LX_Light_Of(l)->intensity, 2.0f);
  EXPECT_FLOAT_EQ(LX_Light_Of(l)->location.x, 4.0f);
  EXPECT_NE(lookup_shadowmap_node("m", LX_Light_Of(l)), nullptr);
  run("light l (shadowmap m (remove));");
  EXPECT_EQ(lookup_shadowmap_node("m", LX_Light_Of(l)), nullptr);
}

TEST_F(Statements, TransferMaskAndBinaryRoundTrip) {
  run(std::string(kCube) + "add instance(c1, cube);");
  reports().clear();
  EXPECT_EQ(run("export(bdf, filename = a.bdf, object, light);"), LX_SCRIPT_END_OF_INPUT) << report_texts();
  // Two named block kinds set two bits, 0x10 and 0x02. The mask is that of the latest transfer:
  // the export below names no kinds and must bring it back to 0, or it would inherit this choice.
  EXPECT_EQ(LX_Lumscript_Transfer_Mask(), 0x12);
  EXPECT_TRUE(fs::exists(dir / "a.bdf")) << report_texts();
  reports().clear();
  run("export(bdf, filename = b.bdf);");
  EXPECT_EQ(LX_Lumscript_Transfer_Mask(), 0);
  // Every block of the scene can be written.
  ASSERT_FALSE(contains(report_texts(), "not available in this build")) << report_texts();
  // The round trip is checked through text listings: list the scene, remove the cube and its
  // instance, read the binary file back and list again. Only what the listing prints is compared,
  // so a new field is covered once the listing shows it.
  run("list filename before.txt;");
  run("remove(instance = c1); remove(object = cube);");
  ASSERT_EQ(object("cube"), nullptr);
  reports().clear();
  run("import(bdf, filename = b.bdf); list filename after.txt;");
  EXPECT_NE(object("cube"), nullptr) << report_texts();
  std::ifstream before(dir / "before.txt"), after(dir / "after.txt");
  const std::string a((std::istreambuf_iterator<char>(before)), {}), b((std::istreambuf_iterator<char>(after)), {});
  // Without this check two empty or missing listings would count as equal and the test would pass
  // having compared nothing.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

TEST_F(Statements, AnErrorInsideADefinitionDeletesItAndParsingResumes) {
  reports().clear();
  // In a script file the recovery skips to the definition's closing brace.
  write("e.scr", "define object o { sphere();\n bogus(); box(); }\nprintf(1);\n");
  // The mask drops the higher result bits, such as the one for a changed hierarchy, which are not
  // the point here. The text is read from a file because errors add their bit to the result only
  // while a script file is open.
  EXPECT_EQ(read("e.scr") & 0xff, LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_HAD_ERRORS);
  EXPECT_EQ(count("ERR_DEL_UNC_OBJ"), 1) << report_texts();
  EXPECT_EQ(object("o"), nullptr);
  // The closing brace ends the skipping, so the statement on the next line must run. An answer
  // here shows that the rest of the file was not lost with the definition.
  EXPECT_TRUE(contains(log().text, "\tAnswer = 1\n")) << log().text << report_texts();
  // A primitive this build cannot make is reported; the rest is kept.
  reports().clear();
  run("define object g { sweptcyl(path = ((0,0,0))); sphere(); }");
  EXPECT_EQ(count("ERR_SCRIPT_NOT_BUILT"), 1);
  EXPECT_EQ(primitives("g"), 1);
}

TEST_F(Statements, WritesStayInsideTheScriptsFolder) {
  run("define object o { sphere(); }");
  fs::create_directory(dir / "sub");
  // The process number in the name keeps test processes running at the same time out of each
  // other's folder.
  const fs::path outside = fs::temp_directory_path() / ("vx_outside_" + std::to_string(getpid()));
  fs::create_directory(outside);
  fs::create_directory_symlink(outside, dir / "out");
  // The names leave the folder in different ways: by an absolute path, by going up directly, by
  // going up through an existing subfolder, by a home sign, and by a link whose name looks as if
  // it were inside. The last needs the path to be resolved, not just read.
  for (const std::string name : {outside.string() + "/x.bdf", std::string("../x.bdf"), std::string("sub/../../x.bdf"),
                                 std::string("~/x.bdf"), std::string("out/x.bdf")}) {
    reports().clear();
    run("export(bdf, filename = \"" + name + "\");");
    EXPECT_EQ(count("ERR_SCRIPT_PATH"), 1) << name << ": " << report_texts();
    run("list filename \"" + name + "\";");
    // The reports are not cleared between the two statements, so 2 means one refusal from each:
    // export and list must both apply the rule.
    EXPECT_EQ(count("ERR_SCRIPT_PATH"), 2) << name;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(dir.parent_path() / "x.bdf"));
  reports().clear();
  run("list filename sub/in.txt;");
  EXPECT_TRUE(fs::exists(dir / "sub" / "in.txt")) << report_texts();
  // After a chdir, names resolve against the new folder, still inside.
  run("chdir(sub); list filename l.txt;");
  EXPECT_TRUE(fs::exists(dir / "sub" / "l.txt"));
  // The run gives its working directory back.
  EXPECT_EQ(fs::current_path(), fs::canonical(dir));
  // A link in the folder to a file outside is refused; one to a stream of
  // this process (as /dev/stdout is) writes into that stream and stays.
  fs::create_symlink(outside / "f.txt", dir / "f.txt");
  reports().clear();
  run("list filename f.txt;");
  EXPECT_EQ(count("ERR_SCRIPT_PATH"), 1) << report_texts();
  EXPECT_TRUE(fs::is_empty(outside));
  int stream[2];
  // The read end must not block: if the statement wrote nothing, the read below fails at once and
  // the test reports it instead of hanging.
  ASSERT_EQ(::pipe2(stream, O_CLOEXEC | O_NONBLOCK), 0);
  fs::create_symlink("/dev/fd/" + std::to_string(stream[1]), dir / "stream.txt");
  reports().clear();
  run("list filename stream.txt;");
  EXPECT_EQ(count("ERR_SCRIPT_PATH"), 0) << report_texts();
  char block[4096];
  const ssize_t got = ::read(stream[0], block, sizeof block);
  EXPECT_GT(got, 0);
  // The link must still be a link. A writer that replaces its target with a new file would leave
  // an ordinary file here and nothing in the pipe.
  EXPECT_TRUE(fs::is_symlink(dir / "stream.txt"));
  ::close(stream[0]);
  ::close(stream[1]);
  std::error_code ec;
  fs::remove_all(outside, ec);
}

TEST_F(Statements, UtilitiesRunNothing) {
  reports().clear();
  // All of these are accepted by the grammar and do nothing: no report comes, not even for !v,
  // which this test never sets. The working directory is dir, so a command that really ran would
  // have left its file x there.
  EXPECT_EQ(run("exec(\"touch x\"); sh; edit(\"f\"); dir; dir(\".\"); history; history(3); help; news; gripe; "
                "unixsocket(1, !v, \"t\"); clear; viewport;"),
            LX_SCRIPT_END_OF_INPUT);
  EXPECT_EQ(report_texts(), "");
  EXPECT_FALSE(fs::exists(dir / "x"));
}

}  // namespace
