// A number a script computes that the scene cannot hold (1 / 0, 0 / 0,
// -1 / 0, a product past the float range) refuses its statement, said as
// an error of its line, wherever a statement takes a number; the statement
// changes nothing and the next one runs.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lumscript_test_support.h"
#include "toolkit/files/lumscript_variables.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

using namespace ls_test;

class Numbers : public Script_Test {};

// An instance without a matrix, or a name that is not found, reads as the identity: 1 on the
// diagonal, 0 elsewhere. Row 3 holds the translation, so (3, 0) is the shift along x.
float matrix_at(const char* instance, int row, int column) {
  Comm_Type* node = lookup_name(&curr_scene->instances, instance);
  const LdMatrix* m = node ? node->matrix : nullptr;
  return m ? m->m[row][column] : (row == column ? 1.0f : 0.0f);
}
// Counts by walking the list, and returns a float so that it fits the state functions in the table
// below.
float object_count() {
  float n = 0;
  for (Comm_Type* o = curr_scene->objects.head; o; o = o->next) ++n;
  return n;
}
// Gives null for an unknown name. The table's functions use the result unchecked, so the setup
// script has to define the camera, light and surface they ask for.
Camera_Type* camera(const char* name) {
  Comm_Type* node = lookup_name(&curr_scene->cameras, name);
  return node ? LX_Camera_Of(node) : nullptr;
}
LX_Light_Struct* light(const char* name) {
  Comm_Type* node = lookup_name(&curr_scene->lights, name);
  return node ? LX_Light_Of(node) : nullptr;
}
// A variable that is not found reads as 0 if the search leaves value alone, which differs from the
// 5 the setup gives v.
float variable(const char* name) {
  float value = 0;
  search_for_variable(name, &value);
  return value;
}

TEST_F(Numbers, AComputedNumberTheSceneCannotHoldRefusesItsStatement) {
  const char* setup =
      "define object o { sphere(); }\nadd instance(i, o);\n"
      "camera c (lookfrom = (0, 0, 10), lookat = (0, 0, 0), active);\n"
      "light l (model = point, shinefrom = (1, 2, 3), intensity = 2);\n"
      "surface s (colour = (0.5, 0.5, 0.5), shadingcoeffs(diffuse = 0.5));\n"
      "!v = 5;\n";
  // Each statement with X where the number goes, and what it would change.
  struct Statement {
    const char* text;
    // Reads the scene anew at each call, so the same function gives the state before and after the
    // statement.
    std::function<float()> state;
  };
  // X must be the first capital X in its text, since only that one is replaced. For the
  // definitions of g the object count shows whether a half-made object stayed behind. printf
  // changes nothing in the scene, so its state is a constant.
  const std::vector<Statement> statements = {
      {"translate (instance = i, (X, 0, 0));", [] { return matrix_at("i", 3, 0); }},
      {"scale (instance = i, (X, 1, 1));", [] { return matrix_at("i", 0, 0); }},
      {"rotate (instance = i, yaxis, X);", [] { return matrix_at("i", 0, 0); }},
      {"define object g { translate (X, 0, 0); sphere(); }", object_count},
      {"define object g { sphere(radius = X); }", object_count},
      {"define object g { box(width = X); }", object_count},
      {"define object g { cone(length = X, baseradius = 1); }", object_count},
      {"define object g { polygon(vertex = (X, 0, 0), vertex = (1, 0, 0), vertex = (0, 1, 0)); }", object_count},
      {"define object g { indexedpolygons(numpolygons = 1, numindices = 3, numvertices = 3,\n"
       "  vertices = ((0, 0, 0), (1, X, 0), (0, 1, 0)), indices = (3, (1, 2, 3))); }",
       object_count},
      {"define object g { indexedpolygons(numpolygons = 1, numindices = 3, numvertices = 3,\n"
       "  vertices 0 0 0  1 0 0  0 1 X indices 3 1 2 3); }",
       object_count},
      {"camera c (lookfrom = (X, 0, 10));", [] { return camera("c")->look_from.x; }},
      {"camera c (lookat = (0, X, 0));", [] { return camera("c")->look_at.y; }},
      {"eye ((X, 0, 10), ?);", [] { return camera("c")->look_from.x; }},
      {"light l (intensity = X);", [] { return light("l")->intensity; }},
      {"light l (shinefrom = (X, 2, 3));", [] { return light("l")->location.x; }},
      {"light l (colour = (1, X, 1));", [] { return light("l")->colour.g; }},
      {"surface s (colour = (X, 0, 0));", [] { return lookup_surface("s")->colour.r; }},
      {"surface s (shadingcoeffs(diffuse = X));", [] { return lookup_surface("s")->diffuse; }},
      {"option(resolution = (X, 480));", [] { return static_cast<float>(curr_scene->resolution_x); }},
      {"background(colour = (X, 0, 0));", [] { return curr_scene->background.constant_colour.r; }},
      {"atmosphere(fog(neardistance = X));", [] { return curr_scene->fog_near; }},
      {"!v = X;", [] { return variable("v"); }},
      {"printf(X);", [] { return 0.0f; }},
  };
  // These give infinities of both signs, results that are no number (0 / 0 and sqrt(-1)), and
  // finite results too large for a float, such as 1e60.
  const char* const values[] = {"1 / 0", "0 / 0", "-1 / 0", "1e30 * 1e30", "pow(10, 39)", "sqrt(-1)"};
  run(setup);
  // Stops the test if the setup failed, since the state functions would then follow null pointers.
  ASSERT_EQ(report_texts(), "");
  for (const Statement& s : statements) {
    for (const char* value : values) {
      std::string text = s.text;
      const std::size_t at = text.find('X');
      text.replace(at, 1, value);
      const long line = 2 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
      // From the script's second line, with a statement after it; the line
      // said is the number's.
      write("n.scr", "# a number past what the scene holds\n" + text + "\nprintf(7);\n");
      // Taken before each read, because the scene is not rebuilt between the rounds.
      const float before = s.state();
      log() = {};
      reports().clear();
      const int result = read("n.scr");
      SCOPED_TRACE(text);
      // Only these two bits are compared; the others in the result, such as the one for an opened
      // file, are left out.
      EXPECT_EQ(result & (LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_HAD_ERRORS),
                LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_HAD_ERRORS);
      EXPECT_EQ(count("YACC_NUMBER_NOT_HELD"), 1) << report_texts();
      const vx_reports::Report* said = find("YACC_NUMBER_NOT_HELD");
      ASSERT_NE(said, nullptr);
      EXPECT_TRUE(contains(said->text, "at line " + std::to_string(line) + ", column")) << said->text;
      // An exact comparison is meant. It would also catch a stored value that is no number, as
      // that equals nothing, not even itself.
      EXPECT_EQ(s.state(), before);
      // The next statement runs, and no number that is none is printed.
      EXPECT_TRUE(contains(log().text, "\tAnswer = 7\n")) << log().text;
      // The log holds the echoed script lines as well, so no statement in the table may contain
      // "inf" or "nan" in its own words.
      EXPECT_FALSE(contains(log().text, "inf") || contains(log().text, "nan")) << log().text;
      // The 23 statements with 6 values each make 138 errors. A count carried over from one read
      // to the next would reach the hundredth, which is fatal.
      EXPECT_FALSE(reported("FATAL_SCR_2MNY"));
    }
  }
}

// A large finite result stays a number, and an infinity that a later step
// would hide (1 / (1 / 0) is 0) is still refused where it was computed.
TEST_F(Numbers, OnlyTheNumbersTheSceneCannotHoldAreRefused) {
  // 1e38 is still below the largest float, about 3.4e38. In the second sum 1e30 is less than half
  // the gap between floats of that size, so the result rounds back to -3.4e38.
  run("printf(1e30 * 1e8); printf(-3.4e38 - 1e30);");
  EXPECT_EQ(report_texts(), "");
  EXPECT_TRUE(contains(log().text, "\tAnswer = 1e+38\n")) << log().text;
  EXPECT_TRUE(contains(log().text, "\tAnswer = -3.4e+38\n")) << log().text;
  log() = {};
  run("printf(1 / (1 / 0));");
  // One report and not two: the inner division is refused, and the outer one adds no error of its
  // own.
  EXPECT_EQ(count("YACC_NUMBER_NOT_HELD"), 1);
  EXPECT_FALSE(contains(log().text, "Answer")) << log().text;
}

}  // namespace
