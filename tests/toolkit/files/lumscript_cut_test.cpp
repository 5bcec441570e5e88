// A script file cut at any byte (an interrupted copy) is said as cut, with
// its file and line, and nothing ends the run: the script read after it
// builds what it describes. The declared counts of indexed polygons,
// patches and NURB patches are held to what the files read hold, the cut
// one too, which has closed by the time a count just before its end is
// checked.
#include <algorithm>
#include <string>

#include "lumscript_test_support.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

using namespace ls_test;

class Cut_Scripts : public Script_Test {};

bool fatal_reported() {
  for (const auto& r : reports())
    if (r.type == LX_FATAL) return true;
  return false;
}

TEST_F(Cut_Scripts, ACutAtAnyByteIsSaidAndTheNextScriptIsRead) {
  const std::string script =
      "define object g {\n"
      "  indexedpolygons(numpolygons = 1, numindices = 3, numvertices = 3,\n"
      "    vertices = ((0,0,0), (1,0,0), (0,1,0)), indices = (3, (1,2,3)));\n"
      "  patch(vertices = ((0,0,0),(1,0,0),(2,0,0),(3,0,0),(0,1,0),(1,1,1),(2,1,1),(3,1,0),\n"
      "    (0,2,0),(1,2,1),(2,2,1),(3,2,0),(0,3,0),(1,3,0),(2,3,0),(3,3,0)));\n"
      "  nurbpatch(numuctrlpnts = 2, numvctrlpnts = 2, uorder = 2, vorder = 2,\n"
      "    uknots = (0, 0, 1, 1), vknots = (0, 0, 1, 1),\n"
      "    vertices = ((0,0,0), (1,0,0), (0,1,0), (1,1,0)));\n"
      "}\n";
  write("good.scr", "define object good { sphere(); }\n");
  const std::size_t open = script.find('{') + 1, close = script.rfind('}');
  for (std::size_t n = 0; n < script.size(); ++n) {
    SCOPED_TRACE("cut after " + std::to_string(n) + " bytes: " + script.substr(0, n));
    write("cut.scr", script.substr(0, n));
    reports().clear();
    read("cut.scr");
    read("good.scr");
    ASSERT_FALSE(fatal_reported()) << report_texts();
    EXPECT_NE(lookup_name(&curr_scene->objects, "good"), nullptr) << report_texts();
    // Only the whole definition (its final newline may be missing) makes g.
    EXPECT_EQ(lookup_name(&curr_scene->objects, "g") != nullptr, n > close) << report_texts();
    if (n > open && n <= close) {
      // Said as the cut file's end: where the statement stands cut, or, for
      // a word cut short (a parse error of its own), where the skip to the
      // definition's '}' found none.
      const std::string said = report_texts();
      const bool at_end = contains(said, "of script file 'cut.scr'. Cause:\n--> the file ends inside the "
                                         "definition of object 'g'.");
      const bool unclosed = contains(said, "no '}' closes the block") && contains(said, "of script file 'cut.scr'");
      EXPECT_TRUE(at_end || unclosed) << said;
    }
    run("remove(object = good); remove(object = g);");
  }
}

// A parse error at the end of a script another reads is that script's:
// its name and its line, not those of the one that read it, which goes on
// with its next statement.
TEST_F(Cut_Scripts, AnErrorAtTheEndOfAnIncludedScriptNamesIt) {
  write("inner.scr", "printf(1);\n\nprintf(");
  write("outer.scr", "printf(0);\nread \"inner.scr\";\nprintf(2);\n");
  reports().clear();
  read("outer.scr");
  EXPECT_TRUE(contains(report_texts(), "found near line 3, column 8 of script file 'inner.scr'. Cause:\n--> parse error."))
      << report_texts();
  EXPECT_FALSE(contains(report_texts(), "outer.scr")) << report_texts();
  EXPECT_TRUE(contains(log().text, "\tAnswer = 2\n")) << log().text;
}

}  // namespace
