// The value forms the statements share, parsed on their own through the
// value-forms probe: names and their checks, checked numbers, points,
// lists, colours, switches and subdivision prefixes.
#include "lumscript_test_support.h"

#include <cmath>

#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/lumscript_values.h"
#include "toolkit/runtime/abort.h"

namespace {

using namespace ls_test;

// Runs single statements through the Lumscript grammar and checks what each one leaves in the
// shared parse registers, the probe value and the captured reports. probe() empties the report
// list, arms the probe, sets the text and then parses, so reports read afterwards belong to the
// latest statement alone. The registers are one global set that the tests read straight after each
// parse. Most bad values are replaced and reported while the parse goes on, but a refused handle
// or file name leaves yyparse() as an LX_Abort exception.
class Values : public Script_Test {
 protected:
  // Parses "<selector> <form>;" as one probe statement; the parse's result.
  int probe(const std::string& text) {
    // Without this, the rows of CheckedNumbers that expect no report would still see the warnings
    // of the rows before them.
    reports().clear();
    LX_Lumscript_Probe_Next_Statement();
    LX_Lumscript_Set_Command_Text(text.c_str());
    return yyparse();
  }
  LumscriptParseRegisters& regs() { return Lv_Lumscript_Registers; }
};

TEST_F(Values, CheckedNumbers) {
  struct Case {
    const char* text;
    float value;
    const char* warning;
  } cases[] = {
      {"intensity 2.5;", 2.5f, ""},          {"intensity -1;", 1.0f, "YACC_FLOAT_POS"},
      {"opacity 0.25;", 0.25f, ""},          {"opacity 1.5;", 1.0f, "YACC_FLOAT_NORM"},
      {"opacity -0.5;", 1.0f, "YACC_FLOAT_NORM"}, {"numsamples -3;", 0.0f, "YACC_INT"},
      {"colour1 -2;", 1.0f, "YACC_COLR_POS"}, {"angle = 90;", 90.0f, ""},
      {"angle = 400;", 0.0f, "YACC_SPIN360"}, {"angle = -5;", 1.0f, "YACC_FLOAT_POS"},
      {"metal;", 0.0f, ""},                  {"metal 0.5;", 0.5f, ""},
      {"float 2 * 3 + 1;", 7.0f, ""},
  };
  // The replacement depends on the check that fails: an angle of 400 becomes 0, while -5 already
  // fails the check for positive numbers and becomes 1. The last row gives 7 and not 8, so the
  // product is taken before the sum.
  for (const Case& c : cases) {
    EXPECT_EQ(probe(c.text), LX_PARSE_STATEMENT) << c.text;
    EXPECT_EQ(LX_Lumscript_Probe_Value(), c.value) << c.text;
    // An empty warning means that the row must raise no report at all.
    if (*c.warning) {
      EXPECT_EQ(vx_reports::severity_of(c.warning), LX_WARNING) << c.text;
    } else {
      EXPECT_EQ(report_texts(), "") << c.text;
    }
  }
}

TEST_F(Values, Names) {
  EXPECT_EQ(probe("file \"~/scenes/a b.scr\";"), LX_PARSE_STATEMENT);
  EXPECT_EQ(regs().path.substr(0, 1), "/");  // "~" expanded
  EXPECT_TRUE(regs().path.ends_with("/scenes/a b.scr"));
  probe("object " + std::string(40, 'o') + ";");
  // Names are cut without stopping the parse: 29 of the 40 characters stay here, and 19 of 30 for
  // a colour name below.
  EXPECT_EQ(regs().object_name, std::string(29, 'o'));
  probe("instance i1;");
  EXPECT_EQ(regs().instance_name, "i1");
  probe("light l1;");
  EXPECT_EQ(regs().light_name, "l1");
  probe("group g1;");
  EXPECT_EQ(regs().node_name, "g1");
  probe("childinstance t1;");
  EXPECT_EQ(regs().second_name, "t1");
  probe("copy " + std::string(30, 'c') + ", other;");
  EXPECT_EQ(regs().colour_name, std::string(19, 'c'));
  EXPECT_EQ(regs().second_colour_name, "other");
  probe("surface \"\";");
  EXPECT_EQ(regs().path, "");
  probe("pattern \" any thing \";");
  // Outer blanks are kept in a pattern, while a handle name refuses a leading one.
  EXPECT_EQ(regs().second_name, " any thing ");
  // A refused handle name or file name is fatal.
  EXPECT_THROW(probe("name \" leading blank\";"), LX_Abort);
  EXPECT_EQ(count("YACC_BAD_HANDLENAME"), 1);
  // This parse follows one that was left midway by an exception, so it also shows that a new probe
  // can start after an abort.
  EXPECT_THROW(probe("file \"http://a b\";"), LX_Abort);
  EXPECT_EQ(count("YACC_BAD_FN"), 1);
}

TEST_F(Values, GroupedNumbers) {
  // Three statements share the point register by row: point fills row 0, shineat row 1 and lookup
  // row 2.
  probe("point (1, 2, 3);");
  EXPECT_EQ(regs().point[0][0], 1.0f);
  EXPECT_EQ(regs().point[0][2], 3.0f);
  probe("shineat (4, 5, 6);");
  EXPECT_EQ(regs().point[1][1], 5.0f);
  probe("lookup (7, 8, 9);");
  EXPECT_EQ(regs().point[2][2], 9.0f);
  probe("translate (1, 1 + 1, 3);");
  EXPECT_EQ(regs().triple[1], 2.0f);
  probe("radius 4;");
  EXPECT_EQ(regs().point[0][0], 4.0f);
  // The point statement above left 2 in this place, so a single number must also clear the rest of
  // its row.
  EXPECT_EQ(regs().point[0][1], 0.0f);
  probe("urange (0.25, 0.75);");
  EXPECT_EQ(regs().point[0][1], 0.75f);
  probe("viewport (1, 2, 3, 4);");
  EXPECT_EQ(regs().point[0][3], 4.0f);
  // Numbers without commas; a '-' with blanks continues a number.
  probe("vertex 1 -2 3;");
  EXPECT_EQ(regs().point[0][1], -2.0f);
  probe("vertex 1 2 3 4;");
  EXPECT_EQ(regs().point[0][3], 4.0f);
  EXPECT_EQ(probe("vertex 1 2 - 3 4;"), LX_PARSE_STATEMENT);
  // With a blank after it the minus joins its neighbours: 1, 2 - 3 and 4 make the three numbers 1,
  // -1 and 4. In "1 -2 3" it belongs to the 2 instead.
  EXPECT_EQ(regs().point[0][1], -1.0f);
  EXPECT_EQ(regs().point[0][2], 4.0f);
  EXPECT_EQ(report_texts(), "");
}

TEST_F(Values, FloatLists) {
  probe("list 5;");
  EXPECT_EQ(regs().list_count, 1);
  EXPECT_EQ(regs().list[0], 5.0f);
  probe("list (5);");
  EXPECT_EQ(regs().list_count, 1);
  probe("list (1, 2, 3);");
  EXPECT_EQ(regs().list_count, 3);
  EXPECT_EQ(regs().list[2], 3.0f);
  EXPECT_EQ(regs().list[3], 0.0f);
  probe("list (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);");
  // Eleven numbers go in; the first ten stay and the last is dropped with one report.
  EXPECT_EQ(regs().list_count, 10);
  EXPECT_EQ(regs().list[9], 10.0f);
  EXPECT_EQ(count("YACC_LIST_LONG"), 1);
}

TEST_F(Values, Colours) {
  probe("colour (0.5);");
  EXPECT_EQ(regs().colour.r, 0.5f);
  // A single term sets red only; green and blue become 0 and alpha 1.
  EXPECT_EQ(regs().colour.g, 0.0f);
  EXPECT_EQ(regs().colour.b, 0.0f);
  EXPECT_EQ(regs().colour.a, 1.0f);
  probe("colour (0.1, 0.2, 0.3);");
  EXPECT_EQ(regs().colour.b, 0.3f);
  probe("colour (0.1, 0.2, 0.3, 0.4);");
  EXPECT_EQ(regs().colour.a, 0.4f);
  // Pure red in HSV: hue 0, full saturation and value.
  probe("colour (hsv, 0, 1, 1);");
  EXPECT_NEAR(regs().colour.r, 1.0f, 1e-6);
  EXPECT_NEAR(regs().colour.g, 0.0f, 1e-6);
  EXPECT_NEAR(regs().colour.b, 0.0f, 1e-6);
  probe("colour (cmy, 0, 1, 1);");
  // Each channel is one minus its term: 1 - 0 gives full red, 1 - 1 no green.
  EXPECT_NEAR(regs().colour.r, 1.0f, 1e-6);
  EXPECT_NEAR(regs().colour.g, 0.0f, 1e-6);
  probe("colour (1, -1, 0);");
  EXPECT_EQ(count("YACC_COLR_POS"), 1);
  EXPECT_EQ(regs().colour.g, 1.0f);
  // Two terms are no colour.
  EXPECT_EQ(probe("colour (1, 1);"), LX_PARSE_STATEMENT);
  // The parse result is the same as for a good statement, so only the report shows the failure.
  EXPECT_TRUE(contains(report_texts(), "parse error"));
}

TEST_F(Values, SwitchesAxesAndSubdivisions) {
  probe("enabled on;");
  EXPECT_EQ(LX_Lumscript_Probe_Value(), 1.0f);
  EXPECT_EQ(regs().switch_token, Lt_ON);
  probe("enabled off;");
  EXPECT_EQ(LX_Lumscript_Probe_Value(), 0.0f);
  EXPECT_EQ(regs().switch_token, Lt_OFF);
  probe("upaxis zaxis;");
  EXPECT_EQ(LX_Lumscript_Probe_Value(), 293.0f);
  probe("subdivisions pathsubdiv = 4, usubdiv = 6, ;");
  EXPECT_EQ(regs().path_subdiv, 4.0f);
  // -1 stands for a prefix that was not given. It is set anew for each statement: the path value 4
  // is back at -1 after the next one.
  EXPECT_EQ(regs().contour_subdiv, -1.0f);
  EXPECT_EQ(regs().u_subdiv, 6.0f);
  probe("subdivisions vsubdiv = 3, ;");
  EXPECT_EQ(regs().path_subdiv, -1.0f);
  EXPECT_EQ(regs().contour_subdiv, 3.0f);  // shared with the contour
}

}  // namespace
