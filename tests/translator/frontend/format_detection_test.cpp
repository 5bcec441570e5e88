// Format detection and extension checks: the format table, probe order,
// the strict and lenient passes, the binary scene header check, importers
// that are not in the build, and the checks run by the real program.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "frontend_test_support.h"
#include "translator/frontend/format_detection.h"
#include "translator/frontend/front_end_exit.h"

using vx_test_support::Run_Vx;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

// Tests format detection at two levels. In-process tests compare the format table, probe order and
// extension checks with fixed expectations, then run Determine_Input_File_Format on a registry
// whose entries answer from the shared answers map and log themselves in probed. The Detection
// fixture resets that shared state before each test. The VxChecks tests start the real program on
// small files in a scratch folder and judge it by exit status and messages.
TEST(FormatTable, EveryImportFormatHasItsKeywordEntryAndExtensions) {
  // code, "-i" keyword, entry, required extensions
  const std::map<int, std::tuple<std::string, std::string, std::string>> expected = {
      {0, {"3ds", "ImportConverter_3D_Studio", ".3ds .mli .prj"}},
      {1, {"cad3d", "ImportConverter_CAD3D", ".3d2"}},
      {2, {"dxf", "ImportConverter_DXF", ".dxf"}},
      {3, {"iges", "ImportConverter_IGES", ".igs .iges"}},
      {4, {"ima", "ImportConverter_Imagine", ".obj .iob"}},
      {5, {"lsa", "ImportConverter_Lightscape", ".lsa"}},
      {6, {"lw", "ImportConverter_Lightwave", ""}},
      {8, {"wave", "ImportConverter_Wavefront", ".obj .wav"}},
      {13, {"dem", "ImportConverter_USGS_DEM", ".dem"}},
      {15, {"vpro", "ImportConverter_VistaPro_DEM", ".dem"}},
      {16, {"nff", "ImportConverter_Haines_NFF", ".nff"}},
      {17, {"slp", "ImportConverter_SLP", ".slp"}},
      {18, {"stl", "ImportConverter_STL", ".stl"}},
      {19, {"true", "ImportConverter_Caligari", ".cob .scn"}},
      {20, {"alias", "ImportConverter_Alias", ".tri"}},
      {21, {"sspro", "ImportConverter_Strata", ".vis"}},
      {23, {"3dmf", "ImportConverter_QD3D", ".3dmf .3dm .3df"}},
      {25, {"soft", "ImportConverter_SoftImage", ".hrc .dsc"}},
      {27, {"flt", "ImportConverter_OpenFlight", ".flt"}},
  };
  // Each table row must be in expected, and the final size comparison then shows that no expected
  // code is absent from the table.
  std::set<int> seen;
  for (const Import_Format& format : Import_Formats()) {
    auto it = expected.find(format.code);
    // Has to be an ASSERT: going on would dereference the end iterator below.
    ASSERT_NE(it, expected.end()) << format.code;
    seen.insert(format.code);
    // Unused extension slots are null and skipped. The rest are joined with one blank, so format 0
    // gives ".3ds .mli .prj" and format 6 gives an empty string.
    std::string extensions;
    for (const char* e : format.extensions)
      if (e) extensions += (extensions.empty() ? "" : " ") + std::string(e);
    EXPECT_EQ(Import_Format_Keyword(format.code), std::get<0>(it->second));
    EXPECT_STREQ(format.entry_name, std::get<1>(it->second).c_str());
    EXPECT_EQ(extensions, std::get<2>(it->second));
    // Comparing addresses also catches a code listed twice, since the lookup can return only one
    // of the two rows.
    EXPECT_EQ(Find_Import_Format(format.code), &format);
  }
  EXPECT_EQ(seen.size(), expected.size());
  // Codes of the binary scene file, Lumscript, IGES 4.0 and the export-only
  // formats have no importer here.
  for (Format_Code code : {7, 9, 10, 11, 12, 14, 24, 28, 30, -1}) EXPECT_EQ(Find_Import_Format(code), nullptr);
  // Every code the "-i" option accepts is one of them or has an importer.
  for (const Format_Keyword& k : kImportFormatKeywords)
    EXPECT_TRUE(Find_Import_Format(k.code) || k.code == 10 || k.code == 11 || k.code == 30) << k.keyword;
}

// The order is not numeric, and it decides ties: 13 comes before 15, which shares .dem, and 4
// before 8, which shares .obj. Code 23 has an importer but is absent here.
TEST(FormatTable, ProbeOrderIsFixedAndLeavesOutMetafiles) {
  std::vector<Format_Code> order(Import_Probe_Order().begin(), Import_Probe_Order().end());
  EXPECT_EQ(order, (std::vector<Format_Code>{0, 1, 2, 13, 3, 4, 5, 6, 27, 8, 15, 16, 17, 25, 21, 18, 19, 20}));
  // Format 6 requires no extension when forced, as the table test shows, yet has three of its own
  // for detection.
  const Import_Format* lw = Find_Import_Format(6);
  std::vector<std::string> lw_ext(Detection_Extensions(*lw).begin(), Detection_Extensions(*lw).end());
  EXPECT_EQ(lw_ext, (std::vector<std::string>{".lw", ".lws", ".lwo"}));
  EXPECT_EQ(Detection_Extensions(*Find_Import_Format(3)).size(), 2u);
}

TEST(FileExtensions, CompareIgnoresCaseAndLooksOnlyAtTheEnd) {
  EXPECT_EQ(compare_filename_extension("PART.DXF", ".dxf", nullptr, nullptr), 1);
  EXPECT_EQ(compare_filename_extension("part.dxf.bak", ".dxf", nullptr, nullptr), 0);
  EXPECT_EQ(compare_filename_extension("a.iges", ".igs", ".iges", nullptr), 1);
  EXPECT_EQ(compare_filename_extension("a.PRJ", ".3ds", ".mli", ".prj"), 1);
  EXPECT_EQ(compare_filename_extension("dxf", ".dxf", nullptr, nullptr), 0);  // longer than the name
  EXPECT_EQ(compare_filename_extension(".dxf", ".dxf", nullptr, nullptr), 1);
  // The name is 2004 characters long, so a comparison that first copied it into a short fixed
  // buffer would lose the ending.
  std::string long_name = std::string(2000, 'x') + ".Stl";
  EXPECT_EQ(compare_filename_extension(long_name.c_str(), ".stl", nullptr, nullptr), 1);

  EXPECT_EQ(check_filename_extension("a.scr", ".scr", nullptr, nullptr), 1);
  testing::internal::CaptureStderr();
  // Starts at -1 so that a check which returns without throwing fails the comparison with 1 below.
  int status = -1;
  try {
    check_filename_extension("a.txt", ".scr", nullptr, nullptr);
  } catch (const Front_End_Exit_Request& request) {
    status = request.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Filename 'a.txt' does not end with the file extension '.scr'. Aborting.\n");
}

// Stand-in importers whose probe answers come from a table by format.
std::map<Format_Code, std::int32_t> answers;
// Filled in call order and not emptied between two detections in one test, so a second pass shows
// up as repeated codes.
std::vector<Format_Code> probed;
int bdf_checks = 0;
// 0 means the header is accepted; 1 means it is not, and the importers are asked instead.
int bdf_answer = 1;

// An entry is not told its format code, so each code gets its own instance. Answers used here: 1
// claims the file, 0 is unsure, -1 cannot open it and -2 refuses it. A code missing from the map
// refuses.
template <Format_Code Code>
void scripted_entry(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  ASSERT_STREQ(names[0], "validate_header_2");
  ASSERT_EQ(names[1], nullptr);
  ASSERT_NE(values[0], nullptr);
  probed.push_back(Code);
  auto it = answers.find(Code);
  *status = it == answers.end() ? -2 : it->second;
}

int scripted_bdf(const char*) {
  ++bdf_checks;
  return bdf_answer;
}

// The fold expression replaces the entry for every code below the limit, including 11 and 23,
// which should not be probed, so that a stray probe of one of them would be recorded.
template <std::size_t... Codes>
Import_Registry scripted_registry(std::index_sequence<Codes...>) {
  Import_Registry registry = Default_Import_Registry();
  ((registry.converters[Codes].entry = scripted_entry<Format_Code(Codes)>), ...);
  registry.verify_bdf_header = scripted_bdf;
  return registry;
}

// The registry is built once per test, but its entries read answers at call time, so a test can
// change the map between two detect calls.
class Detection : public ::testing::Test {
 protected:
  void SetUp() override {
    answers.clear();
    probed.clear();
    bdf_checks = 0;
    bdf_answer = 1;
  }
  Format_Code detect(const char* path) { return Determine_Input_File_Format(path, registry); }
  Import_Registry registry = scripted_registry(std::make_index_sequence<kFormatCodeLimit>());
};

TEST_F(Detection, AClaimWinsInProbeOrder) {
  answers = {{18, 1}, {19, 5}};
  EXPECT_EQ(detect("x.anything"), 18);
  // STL comes before trueSpace; the ones after the claim are not asked.
  EXPECT_EQ(probed.back(), 18);
  // Code 18 is the sixteenth in the probe order; 19 and 20 follow it and must not appear.
  EXPECT_EQ(probed.size(), 16u);
}

TEST_F(Detection, TheSecondPassTakesTheFirstUnsureImporterWithTheExtension) {
  // An unsure 0 does not win in the first pass. Only when all 18 importers have failed to claim
  // the file does the second pass accept a 0, and then only with a matching extension.
  answers = {{13, 0}, {15, 0}};
  EXPECT_EQ(detect("terrain.dem"), 13);  // USGS comes before VistaPro
  EXPECT_EQ(probed.size(), 18u + 4u);    // a whole strict pass, then up to USGS

  answers = {{4, 0}, {8, 0}};
  EXPECT_EQ(detect("model.OBJ"), 4);  // Imagine before Wavefront
  // Format 4 also has .obj, but its refusal rules it out in the second pass, which leaves the file
  // to 8.
  answers = {{4, -2}, {8, 0}};
  EXPECT_EQ(detect("model.obj"), 8);
  answers = {{6, 0}};
  EXPECT_EQ(detect("scene.lws"), 6);  // LightWave's own detection extensions
  answers = {{13, 0}};
  EXPECT_EQ(detect("terrain.dat"), FORMAT_NONE);  // unsure and not its extension
  answers = {{13, -1}, {15, 0}};
  EXPECT_EQ(detect("terrain.dem"), 15);  // -1 (cannot open) is a no
}

TEST_F(Detection, MetafilesAndScriptsAreNeverProbed) {
  // Both would claim the file if asked, so FORMAT_NONE proves that they were not.
  answers = {{23, 1}, {11, 1}};
  EXPECT_EQ(detect("m.3dmf"), FORMAT_NONE);
  for (Format_Code code : probed) {
    EXPECT_NE(code, 23);
    EXPECT_NE(code, 11);
  }
}

TEST_F(Detection, BinarySceneHeaderIsCheckedOnlyForBdfNames) {
  bdf_answer = 0;
  EXPECT_EQ(detect("scene.BDF"), FORMAT_LM_BDF);
  // An accepted header settles the format before any importer is asked.
  EXPECT_TRUE(probed.empty());
  EXPECT_EQ(detect("scene.bin"), FORMAT_NONE);
  // Still one check after two detections: the .bin name did not cause another, although bdf_answer
  // would have accepted it.
  EXPECT_EQ(bdf_checks, 1);

  // A failed header check offers the file to every importer.
  bdf_answer = 1;
  // The claim wins although .bdf is not an extension of format 2: the first pass does not look at
  // the name.
  answers = {{2, 1}};
  EXPECT_EQ(detect("drawing.bdf"), 2);
}

TEST(DetectionInThisBuild, MetafilesAreNeverDetectedButAnswerTheirProbe) {
  Scratch_Dir dir;
  Write_File(dir / "t.3dmf", "x");
  Write_File(dir / "m.3dmf", "3DMF" + std::string(20, '\0'));
  EXPECT_EQ(Determine_Input_File_Format((dir / "t.3dmf").c_str()), FORMAT_NONE);
  EXPECT_EQ(Determine_Input_File_Format((dir / "m.3dmf").c_str()), FORMAT_NONE);
  const char* names[] = {"validate_header_2", nullptr};
  for (auto [file, answer] : {std::pair{"t.3dmf", -2}, std::pair{"m.3dmf", 1}, std::pair{"none.3dmf", -1}}) {
    // 7 is none of the expected answers, so an entry that never writes its status is noticed.
    std::int32_t status = 7;
    // Kept in a named string because values holds only a pointer into it during the call.
    const std::string path = (dir / file).string();
    const void* values[] = {path.c_str(), nullptr};
    // Calls the importer's entry directly, as detection never reaches it. The three files give the
    // three answers: wrong leading bytes, the right "3DMF" start, and no file at all.
    Default_Import_Registry().find(23)->entry(names, values, &status, nullptr);
    EXPECT_EQ(status, answer) << file;
  }
}

class VxChecks : public ::testing::Test {
 protected:
  // The environment points the program's search path at the scratch folder too, so the short file
  // names used in the tests are looked up there.
  vx_test_support::Run_Result run(const std::vector<std::string>& arguments) {
    return Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string(), "LM_SEARCHPATH_OBJECTS=."});
  }
  Scratch_Dir dir;
};

TEST_F(VxChecks, AForcedFormatWithTheWrongExtensionEndsWithOne) {
  Write_File(dir / "a.txt", "x");
  // A second input with a valid name for the first case: if the run went past a.txt, this name
  // could turn up in the messages.
  Write_File(dir / "b.dxf", "x");
  struct Case {
    const char* format;
    const char* message;
  } cases[] = {
      {"dxf", "Filename 'a.txt' does not end with the file extension '.dxf'. Aborting.\n"},
      {"lm_bdf", "Filename 'a.txt' does not end with the file extension '.bdf'. Aborting.\n"},
      {"lm_scr", "Filename 'a.txt' does not end with the file extension '.scr'. Aborting.\n"},
      {"wave", "Filename 'a.txt' does not end with the file extensions '.obj' or '.wav'. Aborting.\n"},
  };
  for (const Case& c : cases) {
    auto r = run({"-o", "stl", "-i", c.format, "a.txt", "b.dxf"});
    EXPECT_EQ(r.status, 1) << c.format;
    // ends_with allows earlier output but nothing after the message, so the refusal must be the
    // last thing written.
    EXPECT_TRUE(r.err.ends_with(c.message)) << r.err;
    EXPECT_EQ(r.err.find("b.dxf"), std::string::npos);  // the run stopped there
  }
}

TEST_F(VxChecks, UndetectableAndUnavailableFormats) {
  Write_File(dir / "t.3dmf", "x");
  auto undetected = run({"-o", "stl", "t.3dmf"});
  EXPECT_EQ(undetected.status, 1);
  EXPECT_TRUE(undetected.err.ends_with(
      "The file format for geometry file 't.3dmf' could not be automatically\ndetermined. Please run this program "
      "again and explicitly specify the\nfile's format using the '-i' option.\n"));

  // Forced, the metafile importer reads the file and refuses it.
  auto forced = run({"-o", "stl", "-i", "3dmf", "t.3dmf"});
  EXPECT_EQ(forced.status, 1);
  EXPECT_NE(forced.out.find("Input file is not in the Apple QuickDraw 3D format. Aborting.\n"), std::string::npos)
      << forced.out;
  // The importer's own reason goes to standard output and the front end's error to standard error,
  // so each is looked for in its own stream.
  EXPECT_NE(forced.err.find("Error reading from input file"), std::string::npos);
}

// A file of a format vx knows in a form its reader does not take (a
// LightWave LWO2 object, an ASCII trueSpace file) is given to that reader
// without -i, which says why it is not read, as it does with -i: never
// "could not be automatically determined".
TEST_F(VxChecks, AFormKnownButNotReadSaysWhyWithoutI) {
  // The lengths 12 and 8 are given because the literals contain zero bytes; without them each
  // string would end at its first zero.
  const std::string lwo2 = std::string("FORM\0\0\0\x10LWO2", 12) + std::string("TAGS\0\0\0\0", 8);
  const char* kAsciiSaid = "in the ASCII format of the Caligari trueSpace file format";
  // The cases cover names that mislead as well as names that fit: named.obj holds the same bytes
  // as new.lwo, and marked.scn starts with a UTF-8 byte order mark. That literal is split after
  // \xBF because the "Ca" that follows would be read as more hex digits.
  struct Case {
    const char* name;
    std::string bytes;
    const char* said;
  } cases[] = {
      {"new.lwo", lwo2, "is not in the Lighwave LWOB format"},
      {"named.obj", lwo2, "is not in the Lighwave LWOB format"},
      {"text.cob", "Caligari V00.01ALH             \nPolH V0.04 Id 1 Parent 0 Size 00000100\n", kAsciiSaid},
      {"marked.scn", "\xEF\xBB\xBF" "Caligari V00.01ALH             \n", kAsciiSaid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write_File(dir / c.name, c.bytes);
    const auto r = run({"-o", "stl", c.name});
    EXPECT_EQ(r.status, 1);
    // Both streams are searched together, so the test does not depend on which one carries the
    // reader's message.
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("could not be automatically"), std::string::npos) << r.out << r.err;
  }
}

}  // namespace
