// Setup files: the sections, the rendering section and its picture and
// shader blocks, the copy into the scene being loaded, and the faults the
// reader handles (shader orders and counts, picture formats, long tokens).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_setup.h"
#include "dbdk/dk_tokens.h"
#include "dbdk/dk_udf_dict.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Drives the setup reader and writer through in-memory text, files made by the tool and a piped
// stream. A read fills global records (SI_glbIncrem, SI_glbSchem, SI_glbDuplic, SI_active and the
// control record), and the rendering settings then go from the control record into the scene that
// SIDK_GlbScn points to. The fixture owns that scene and publishes it before a test body runs. As
// the records are global and outlive a read, they are reset on both sides of a test, and several
// tests rely on values that an earlier read in the same body left behind.
class Setup : public dk_test::Dk_Test {
 protected:
  void SetUp() override {
    Dk_Test::SetUp();
    DK_hostReset();
    SI_setupReset();
    scene_ = DK_sceneAllocate();
    // The reader takes no scene argument: it finds its target through this global, so the scene
    // must be published before the first read.
    SIDK_GlbScn = scene_;
  }
  void TearDown() override {
    // The global is cleared before the scene goes, so that it is not left pointing at released
    // memory.
    SIDK_GlbScn = nullptr;
    DK_sceneDispose(&scene_);
    SI_setupReset();
    DK_hostReset();
    Dk_Test::TearDown();
  }
  // Reads a setup file given as text into the scene.
  int read(const std::string& text) {
    // The text needs no header line; without one, reading starts at the first token.
    DK_Stream s(text);
    return DK_setupReadStream(&s);
  }
  // A setup file written by dk_tool.py from its entries.
  std::string tool_setup(const std::string& listing) {
    const std::string in = path("setup.json"), out = path("tool.set");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file. A named stream would still be open when the tool runs and the tool could find the
    // listing incomplete.
    std::ofstream(in) << listing;
    tool({"setup", in, out});
    return out;
  }
  DK_Scene* scene_ = nullptr;
};

// The record the reader fills first; the scene gets its rendering settings from it, so tests can
// tell a parsing result from a copying result.
const SI_RenderControl& control() { return SI_defaultControl; }

TEST_F(Setup, SampleFileOfTheToolFillsTheRecordsAndTheScene) {
  const std::string file = path("sample.set");
  tool({"setup-sample", file});
  // Taken before the read, because the path may already exist on the machine for other reasons.
  // The check further down asks that nothing changed, not that the path is absent.
  const bool neverBefore = std::filesystem::exists("/tmp/never");
  ASSERT_EQ(DK_setupReadFile(file.c_str()), 1);
  // Exact comparison is meant here: the value read must be the very float that the literal 0.2f
  // gives.
  EXPECT_EQ(SI_glbIncrem[1], 0.2f);
  EXPECT_EQ(SI_glbIncrem[11], 8.0f);
  EXPECT_EQ(SI_glbSchem.organizationType, 2);
  EXPECT_EQ(SI_glbSchem.sortType, 3);
  EXPECT_EQ(SI_glbSchem.autoScroll, 1);
  EXPECT_EQ(SI_glbSchem.update, 4);
  EXPECT_EQ(SI_glbSchem.updateMode, 4);
  EXPECT_EQ(SI_glbDuplic.flags[0], 1);
  EXPECT_EQ(SI_glbDuplic.flags[22], 7);
  EXPECT_EQ(SI_glbDuplic.connectionTo, 300);
  EXPECT_EQ(SI_glbDuplic.polyMerge, 1);
  EXPECT_EQ(SI_active, 3);
  const DK_Scene& s = *scene_;
  EXPECT_EQ(s.renderingType, DK_REN_MENTAL_RAY);
  EXPECT_EQ(s.renderingEndFrame, 50);
  EXPECT_EQ(s.renderingFrameStep, 2);
  EXPECT_EQ(s.frameBuffer, 0);
  EXPECT_EQ(s.pictureFlag, 0);
  EXPECT_STREQ(s.outputFile, "pictures/shot");
  EXPECT_EQ(s.xResolution, 720);
  EXPECT_EQ(s.yResolution, 486);
  EXPECT_EQ(s.pictureFormat, 7);  // PAL
  EXPECT_EQ(s.pictureAspect, 1.3333f);
  EXPECT_EQ(s.pixelRatio, 0.9f);
  EXPECT_EQ(s.antialiasingMode, 1);
  EXPECT_EQ(s.filterLevel, 2);
  EXPECT_EQ(s.antialiasingValue, 3);
  EXPECT_EQ(s.antialiasingThreshold, 0.1f);
  EXPECT_EQ(s.maxRayDepth, 4);
  EXPECT_EQ(s.timeStatistics, 1);
  EXPECT_EQ(s.lineStatistics, 1);
  EXPECT_EQ(s.backCulling, 0);
  EXPECT_EQ(s.fade, 1);
  EXPECT_EQ(s.fadeEnd, 50.0f);
  EXPECT_EQ(s.fadeColour[2], 0.3f);
  EXPECT_EQ(s.fog, 1);
  EXPECT_EQ(s.fogDensity, 0.25f);
  EXPECT_EQ(s.ambience[0], 0.2f);
  EXPECT_EQ(s.motionBlur, 1);
  EXPECT_EQ(s.shutterSpeed, 0.5f);
  EXPECT_EQ(s.onField, 1);
  EXPECT_EQ(s.firstField, 2);
  EXPECT_EQ(s.dithering[1], 2);
  EXPECT_EQ(s.ditheringValue, 0.5f);
  // The commands are stored and nothing runs them.
  EXPECT_STREQ(s.preRendering, "rm -rf /tmp/never");
  EXPECT_STREQ(s.postRendering, "touch /tmp/never");
  EXPECT_EQ(std::filesystem::exists("/tmp/never"), neverBefore);
  EXPECT_STREQ(control().mrFileName, "scene.mi");
  EXPECT_EQ(control().mrFace, 1);
  EXPECT_EQ(control().mrThreads, 4);
  // Two link strings of the file end up in one string, joined by a newline.
  EXPECT_STREQ(control().mrLinkString, "link a\nlink b");
  // A fatal check, since the lines below index the array; with fewer than 2 shaders they would
  // read past its end.
  ASSERT_EQ(s.nbOutputShaders, 2);
  EXPECT_STREQ(s.outputShaders[0].name, "blur");  // order 1
  EXPECT_STREQ(s.outputShaders[1].name, "glow");  // order 2
  EXPECT_EQ(s.outputShaders[1].internal, 1);
  EXPECT_EQ(s.outputShaders[1].active, 1);
  ASSERT_EQ(s.nbLensShaders, 1);
  EXPECT_STREQ(s.lensShaders[0].name, "fisheye");
  ASSERT_NE(s.atmosphereShader, nullptr);
  EXPECT_STREQ(s.atmosphereShader->name, "haze");
  EXPECT_EQ(control().globalSwitches[0], 0);
  EXPECT_EQ(control().globalSwitches[5], 1);
  EXPECT_EQ(control().previewValues[1], 4);
  EXPECT_EQ(control().previewFlags[1], 1);
  // The total agrees with the shaders checked above: 2 output, 1 lens and 1 atmosphere.
  EXPECT_EQ(si_numUdf, 4);
}

// While a database scene loads, increments and duplication options are
// passed over token by token; the rest of the file is read as before.
TEST_F(Setup, StandaloneRendererSkipsIncrementsAndDuplication) {
  const std::string file = path("sample.set");
  tool({"setup-sample", file});
  SI_standaloneRenderer = 1;
  ASSERT_EQ(DK_setupReadFile(file.c_str()), 1);
  // The same file gave 0.2 and 8 here in the test above, so zeros show that the section was passed
  // over and not that the file lacks it.
  for (float v : SI_glbIncrem) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(SI_glbDuplic.flags[0], 0);
  EXPECT_EQ(SI_glbDuplic.connectionTo, 0);
  // Sort type 3 and width 720 are what the full read gives too, so skipping the other sections did
  // not cost the reader its place in the file.
  EXPECT_EQ(SI_glbSchem.sortType, 3);
  EXPECT_EQ(scene_->xResolution, 720);
}

TEST_F(Setup, ActiveModuleByFileVersion) {
  // The number stored depends on the version in the header. SSET2.62 turns 4 into 5, SSET2.65
  // turns 6 into 5 and 4 into 3, and both leave 3 as it is. SSET3.0 and SSET3.7 keep the number as
  // written.
  const struct {
    const char* header;
    int module, want;
  } cases[] = {{"SSET2.62", 4, 5}, {"SSET2.62", 3, 3}, {"SSET2.65", 6, 5}, {"SSET2.65", 4, 3},
               {"SSET2.65", 3, 3}, {"SSET3.0", 6, 6},  {"SSET3.7", 4, 4},  {"", 4, 4}};
  for (const auto& c : cases) {
    // The pieces join into a listing such as {"header": "SSET2.62", "entries": [["ACTIVE_MODULE",
    // 4]]}, which the tool turns into a setup file.
    const std::string file = tool_setup(std::string(R"({"header": ")") + c.header +
                                        R"(", "entries": [["ACTIVE_MODULE", )" + std::to_string(c.module) + "]]}");
    ASSERT_EQ(DK_setupReadFile(file.c_str()), 1);
    EXPECT_EQ(SI_active, c.want) << c.header << " " << c.module;
  }
}

TEST_F(Setup, RenderingTypesAndFlags) {
  // SUBREGION does more than choose type 4: it also switches on two flags in the control record.
  read("RENDERING_TYPE SUBREGION FADE INACTIVE DITHERING 0 0 0");
  EXPECT_EQ(scene_->renderingType, 4);
  EXPECT_EQ(control().subregion, 1);
  EXPECT_EQ(control().drawSubregionOnRender, 1);
  // One text covers accepted and refused words. YES and ACTIVE switch their flags on, while ON
  // leaves MR_MOTION_BLUR at 0. MAYBE brings an error message and SOMETIMES does not.
  read(
      "RENDERING_TYPE GHOST ON_FIELD MAYBE TAG_FILE YES Z_CHANNEL YES MR_FILE_OUTPUT SOMETIMES "
      "MR_ANTIALIAS ACTIVE MR_MOTION_BLUR ON DITHERING 0 0 0");
  EXPECT_EQ(scene_->renderingType, 6);
  EXPECT_EQ(control().tagFile, 1);
  EXPECT_EQ(control().zChannel, 1);
  EXPECT_EQ(control().mrAntialias, 1);
  EXPECT_EQ(control().mrMotionBlur, 0);
  // Kept in a variable because two searches need the same text, and fetching the messages also
  // empties them.
  const std::string said = messages();
  EXPECT_NE(said.find("SceneAsciiRead: error, unknown on field       si_chrToken 'MAYBE'."), std::string::npos);
  EXPECT_EQ(said.find("SOMETIMES"), std::string::npos);  // ignored without a message
  read("RENDERING_TYPE PAINTED ANTIALIAS SMOOTH 2 3 0.1 DITHERING 0 0 0");
  // PAINTED is unknown, so the 6 that GHOST set in the read before stays in force.
  EXPECT_EQ(scene_->renderingType, 6);
  // SMOOTH is refused as a mode, yet its three numbers 2, 3 and 0.1 are still consumed and stored.
  // If they were left in the stream, the reader would meet them as keywords.
  EXPECT_EQ(scene_->filterLevel, 2);
  EXPECT_EQ(scene_->antialiasingValue, 3);
  EXPECT_EQ(scene_->antialiasingThreshold, 0.1f);
  const std::string more = messages();
  EXPECT_NE(more.find("unknown ren type       si_chrToken 'PAINTED'"), std::string::npos);
  EXPECT_NE(more.find("unknown antialias       si_chrToken 'SMOOTH'"), std::string::npos);
}

TEST_F(Setup, FileNameOfTheRayTracerAndLinkStrings) {
  read(
      "RENDERING_TYPE MENTAL_RAY MR_FILENAME '' MR_LINK_STRING 'one' MR_LINK_STRING '' "
      "MR_LINK_STRING 'two' DITHERING 0 0 0");
  EXPECT_STREQ(control().mrFileName, "out.mi");
  EXPECT_STREQ(control().mrLinkString, "one\ntwo");
  read("RENDERING_TYPE MENTAL_RAY DITHERING 0 0 0");
  EXPECT_EQ(control().mrLinkString, nullptr);  // a new section starts without one
  // Joined link strings stop at 1999 characters.
  std::string text = "RENDERING_TYPE MENTAL_RAY";
  // Twelve strings of 200 letters, 'a' to 'l', joined by 11 newlines would make 2411 characters,
  // well over the limit, so the cut has to happen.
  for (int i = 0; i < 12; ++i) text += " MR_LINK_STRING '" + std::string(200, static_cast<char>('a' + i)) + "'";
  read(text + " DITHERING 0 0 0");
  // Stops the test on null, from which the std::string below cannot be built.
  ASSERT_NE(control().mrLinkString, nullptr);
  EXPECT_EQ(std::string(control().mrLinkString).size(), 1999u);
}

TEST_F(Setup, PictureBlocks) {
  // The format name selects an index, here 8, and the aspect 1.777778 (16:9) comes with it
  // although the text gives none. Both the setup camera and the scene receive the pair.
  read("RENDERING_TYPE RENDERING_LINE PICTURE FORMAT_TYPE HDTV RESOLUTION 640 360 DITHERING 0 0 0");
  EXPECT_EQ(SI_setupCamera()->pictureFormat, 8);
  EXPECT_EQ(SI_setupCamera()->pictureAspect, 1.777778f);
  EXPECT_EQ(scene_->pictureFormat, 8);
  EXPECT_EQ(scene_->pictureAspect, 1.777778f);
  EXPECT_EQ(scene_->xResolution, 640);
  EXPECT_EQ(control().pictureBlock, 1);
  read("RENDERING_TYPE RENDERING_LINE PICTURE FORMAT_TYPE CUSTOM_SIZE WIDTH 4 HEIGHT 3 DITHERING 0 0 0");
  // WIDTH 4 and HEIGHT 3 are divided and the result, 1.3333, is written into slot 14 of the global
  // aspect table. The next read depends on finding it there.
  EXPECT_FLOAT_EQ(SI_fmtAspect[14], 4.0f / 3.0f);
  EXPECT_EQ(scene_->pictureFormat, 14);
  EXPECT_EQ(scene_->customWidth, 4.0f);
  EXPECT_EQ(scene_->customHeight, 3.0f);
  EXPECT_FLOAT_EQ(scene_->pictureAspect, 4.0f / 3.0f);
  // A height of 0 leaves the table's entry, and so does a width after it.
  read("RENDERING_TYPE RENDERING_LINE PICTURE FORMAT_TYPE CUSTOM_SIZE HEIGHT 0 WIDTH 5 DITHERING 0 0 0");
  // This is still the 4/3 of the read before. Dividing 5 by the height of 0 would have put
  // infinity in the table and, through the copy, in the scene.
  EXPECT_FLOAT_EQ(SI_fmtAspect[14], 4.0f / 3.0f);
  EXPECT_FALSE(std::isinf(scene_->pictureAspect));
  // An ASPECT sets the custom aspect; an unknown format name is reported.
  read("RENDERING_TYPE RENDERING_LINE PICTURE FORMAT_TYPE IMAX70 ASPECT 2.5 DITHERING 0 0 0");
  // The table slot itself is changed, not just the scene: format 13 now means 2.5 until something
  // writes the slot again.
  EXPECT_EQ(SI_fmtAspect[13], 2.5f);
  EXPECT_EQ(scene_->pictureFormat, 13);
  EXPECT_EQ(scene_->pictureAspect, 2.5f);
  EXPECT_NE(messages().find("PictureAsciiRead: error, unknown picture format 'IMAX70'."), std::string::npos);
  // "PICTURE" then a word that is no picture keyword: that word is passed
  // over and the section goes on.
  read("RENDERING_TYPE RENDERING_LINE PICTURE CUSTOM_SIZE MAX_RAY_DEPTH 6 DITHERING 0 0 0");
  // The 6 arrives only if exactly one word was dropped. Losing one more would swallow
  // MAX_RAY_DEPTH and leave its number without a keyword.
  EXPECT_EQ(scene_->maxRayDepth, 6);
}

TEST_F(Setup, PictureFormatPreference) {
  // The first number is the format, the second the custom aspect and the last the custom height.
  // The camera's own aspect follows format 8 and is 1.777778; the 1.5 is just stored beside it.
  read("PREFERENCE_PICT_FMT 8 1.5 4 3");
  EXPECT_EQ(SI_setupCamera()->pictureFormat, 8);
  EXPECT_EQ(SI_setupCamera()->pictureAspect, 1.777778f);
  EXPECT_EQ(SI_setupCamera()->customAspect, 1.5f);
  EXPECT_EQ(SI_setupCamera()->customHeight, 3.0f);
  // These indexes lie outside the format table: 15 is the first one past the custom size slot 14,
  // and -1 lies before the start. The entry is refused as a whole, so the custom height is 1 and
  // not the 3 of the text, but its numbers are still consumed.
  for (const char* format : {"40", "-1", "15"}) {
    read(std::string("PREFERENCE_PICT_FMT ") + format + " 1 2 3 ACTIVE_MODULE 2");
    EXPECT_EQ(SI_setupCamera()->pictureFormat, 13) << format;  // a fresh camera's
    EXPECT_EQ(SI_setupCamera()->customHeight, 1.0f) << format;
    EXPECT_EQ(SI_active, 2) << format;  // the file goes on after the entry
    EXPECT_NE(messages().find("PREFERENCE_PICT_FMT: error, picture format " + std::string(format)), std::string::npos);
  }
}

// One shader table case: the text goes between RENDERING_TYPE and DITHERING, and the other fields
// say what the scene must hold afterwards.
struct ShaderCase {
  const char* text;
  int count;
  // The first count entries are compared. The rest are null from the aggregate initialisation and
  // are not looked at.
  const char* names[3];
  // Whether the reader must say that it dropped a shader; false asks that it stays silent.
  bool dropped;
};

// Shaders land at their order's slot; the scene's array holds the filled
// slots in table order without gaps. Shaders outside the table or before
// it are dropped and said; refused counts are said.
TEST_F(Setup, ShaderTablesByOrder) {
  // UDF_ORDER counts from 1, and 0 is accepted as well. With 3 slots and orders 1 and 3, slot 2
  // stays empty and the scene gets a and c as entries 0 and 1. Order 99 or -3 misses a table of 2,
  // and a shader ahead of MR_OUTPUT_NUM has no table yet. In the last case the second
  // MR_OUTPUT_NUM starts a new table, so 'old' vanishes without a message.
  const ShaderCase cases[] = {
      {"MR_OUTPUT_NUM 2 MR_RENDER_SHADER UDF_NAME 'a' UDF_ORDER 1 MR_RENDER_SHADER UDF_NAME 'b' UDF_ORDER 2",
       2,
       {"a", "b"},
       false},
      {"MR_OUTPUT_NUM 2 MR_RENDER_SHADER UDF_NAME 'b' UDF_ORDER 2 MR_RENDER_SHADER UDF_NAME 'a' UDF_ORDER 1",
       2,
       {"a", "b"},
       false},
      {"MR_OUTPUT_NUM 3 MR_RENDER_SHADER UDF_NAME 'a' UDF_ORDER 1 MR_RENDER_SHADER UDF_NAME 'c' UDF_ORDER 3",
       2,
       {"a", "c"},
       false},
      {"MR_OUTPUT_NUM 2 MR_RENDER_SHADER UDF_NAME 'z' UDF_ORDER 0", 1, {"z"}, false},
      {"MR_OUTPUT_NUM 2 MR_RENDER_SHADER UDF_NAME 'far' UDF_ORDER 99", 0, {}, true},
      {"MR_OUTPUT_NUM 2 MR_RENDER_SHADER UDF_NAME 'neg' UDF_ORDER -3", 0, {}, true},
      {"MR_RENDER_SHADER UDF_NAME 'early' UDF_ORDER 1 MR_OUTPUT_NUM 1", 0, {}, true},
      {"MR_OUTPUT_NUM 1 MR_RENDER_SHADER UDF_NAME 'old' MR_OUTPUT_NUM 2 MR_RENDER_SHADER UDF_NAME 'new' "
       "UDF_ORDER 2",
       1,
       {"new"},
       false},
  };
  for (const ShaderCase& c : cases) {
    // Clears the records, so that a table left by the case before cannot pass for the result of
    // this one.
    SI_setupReset();
    // Called to throw away what has been said so far. Without it, the message of a dropping case
    // would also be found in the case that follows.
    messages();
    read(std::string("RENDERING_TYPE MENTAL_RAY ") + c.text + " DITHERING 0 0 0");
    // Fatal, because the loop below indexes the scene's array up to the expected count.
    ASSERT_EQ(scene_->nbOutputShaders, c.count) << c.text;
    for (int i = 0; i < c.count; ++i) EXPECT_STREQ(scene_->outputShaders[i].name, c.names[i]) << c.text;
    // Comparing two truth values checks both directions: the message must be there when a shader
    // is dropped and absent when none is.
    EXPECT_EQ(messages().find("outside its shader table, dropped") != std::string::npos, c.dropped) << c.text;
  }
  SI_setupReset();
  // 2000000000 still fits a 32-bit int, so it is read correctly as a number and has to be refused
  // for its size. The -1 covers the other side of the range.
  for (const char* count : {"-1", "2000000000"}) {
    read(std::string("RENDERING_TYPE MENTAL_RAY MR_LENS_NUM 1 MR_LENS_SHADER UDF_NAME 'l' MR_LENS_NUM ") + count +
         " DITHERING 0 0 0");
    EXPECT_EQ(control().nbLensShaders, 1) << count;  // the table read before stays
    EXPECT_EQ(scene_->nbLensShaders, 1) << count;
    EXPECT_NE(messages().find("shader count of MR_LENS_NUM refused"), std::string::npos) << count;
  }
}

// The copy overwrites every field of its table: a file without a
// RESOLUTION gives the control record's (0 x 0 in a fresh process).
TEST_F(Setup, FileWithoutResolutionGivesTheControlRecords) {
  const std::string file = tool_setup(R"({"header": "SSET3.7", "entries": [["RENDERING_TYPE", "GHOST"],
      ["DITHERING", 0, 0, 0]]})");
  ASSERT_EQ(DK_setupReadFile(file.c_str()), 1);
  EXPECT_EQ(scene_->xResolution, 0);
  EXPECT_EQ(scene_->yResolution, 0);
  EXPECT_EQ(scene_->outputFile, nullptr);
  EXPECT_EQ(scene_->pictureFlag, 0);
  EXPECT_EQ(scene_->pictureAspect, 1.18f);  // the custom aspect of the table
  // The settings are copied into the scene that was published; the global is not moved to another
  // one.
  EXPECT_EQ(SIDK_GlbScn, scene_);
}

TEST_F(Setup, WhereTheBodyEnds) {
  // An EOF first is skipped; one in hand after an entry ends the body.
  read("EOF ACTIVE_MODULE 2 EOF ACTIVE_MODULE 3");
  EXPECT_EQ(SI_active, 2);
  // DITHERING ends the rendering section: what follows is read as unknown
  // tokens by the outer reader.
  read("RENDERING_TYPE GHOST DITHERING 1 2 3 FADE ACTIVE RESOLUTION 9 9");
  EXPECT_EQ(control().fade, 0);
  EXPECT_EQ(control().resolution[0], 0);
  // An animated value ends the section too; the curve's tokens are passed
  // over and the file goes on.
  read("RENDERING_TYPE GHOST FADE_START CURVE_TYPE FAD_START KEYS 1 ACTIVE_MODULE 7");
  // The curve supplies no value, so the start stays at 0. Module 7 on the next line shows that the
  // outer reader found its way past the curve's tokens.
  EXPECT_EQ(control().fadeStart, 0.0f);
  EXPECT_EQ(SI_active, 7);
  // A text header of another kind is read as headerless text.
  read("SDSC2.65\nACTIVE_MODULE 4");
  EXPECT_EQ(SI_active, 3);  // 2.65 lowers modules 4 and above
  // This first word carries no version, so the number is stored unchanged, unlike the 4 that
  // became 3 just above.
  read("XXXX ACTIVE_MODULE 4");
  EXPECT_EQ(SI_active, 4);
}

TEST_F(Setup, SwitchSectionsReportABadValueOnce) {
  read(
      "GLOBAL_SWITCHES GLG_MATERIAL YES GLG_2D_TXT SOMETIMES GLG_SHADOW NO PREVIEW 1 2 PRW_GLOBALS PRW_SHADOW YES "
      "PRW_MATERIAL NO ACTIVE_MODULE 1");
  EXPECT_EQ(control().globalSwitches[0], 1);
  EXPECT_EQ(control().globalSwitches[1], 0);
  EXPECT_EQ(control().previewValues[0], 1);
  EXPECT_EQ(control().previewFlags[5], 1);
  // Reached after two switch sections, one of them with a refused word, so neither ran on into the
  // next entry.
  EXPECT_EQ(SI_active, 1);
  const std::string said = messages();
  EXPECT_NE(said.find("renderGlobalsAsciiRead: error, token 'SOMETIMES'."), std::string::npos);
  // Searching from both ends and landing on the same position means that the word occurs once. The
  // check above has already made sure that it occurs at all.
  EXPECT_EQ(said.find("SOMETIMES"), said.rfind("SOMETIMES"));
  // While the update is held, SCHEM_UPDATE leaves the mode in force.
  SI_glbSchem.updateHold = 1;
  // A 9 cannot be confused with the 3 of the text. In the sample file, read without the hold,
  // update and updateMode both came out as 4.
  SI_glbSchem.updateMode = 9;
  read("SCHEMATIC SCHEM_UPDATE 3 SCHEM_AUTO_CLEAN 1");
  EXPECT_EQ(SI_glbSchem.update, 3);
  EXPECT_EQ(SI_glbSchem.updateMode, 9);
  EXPECT_EQ(SI_glbSchem.autoClean, 1);
}

// A 5,000-character token: messages quoting it are cut to the line.
TEST_F(Setup, LongTokensAreCutInMessages) {
  const std::string huge(5000, 'X');
  // The long word stands in three places where a bad word can turn up: the rendering type, a flag
  // value and a switch value.
  read("RENDERING_TYPE " + huge + " FRAME_BUFFER " + huge + " DITHERING 0 0 0 GLOBAL_SWITCHES GLG_SHADOW " + huge);
  const std::string said = messages();
  EXPECT_NE(said.find("unknown ren type"), std::string::npos);
  std::size_t longest = 0, start = 0;
  // Walks the messages line by line and keeps the greatest length. Text after the last newline is
  // not measured.
  for (std::size_t end; (end = said.find('\n', start)) != std::string::npos; start = end + 1)
    longest = std::max(longest, end - start);
  EXPECT_LT(longest, 240u);
}

TEST_F(Setup, FilesPipesAndTheSetupCamera) {
  EXPECT_EQ(DK_setupReadFile(path("missing.set").c_str()), 0);
  // A file that cannot be opened leaves the state untouched; the camera is made once a read really
  // starts.
  EXPECT_EQ(SI_setupCamera(), nullptr);  // nothing was made for it
  read("ACTIVE_MODULE 1");
  const SI_SetupCamera* first = SI_setupCamera();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "Perspective_def");
  EXPECT_EQ(first->kind, 1);
  // The angle is a quarter of pi, or 45 degrees. The plane height follows from half of it: 100 *
  // tan(22.5 degrees) is about 41.42.
  EXPECT_FLOAT_EQ(first->fov, 0.7853982f);
  EXPECT_FLOAT_EQ(first->planeHeight, static_cast<float>(100.0 * std::tan(0.7853982 / 2)));
  // The process data holds the camera's address as an integer, so both sides are brought to the
  // same integer type before they are compared.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(first), static_cast<std::intptr_t>(SI_procData->setupCamera));
  // The next file makes a fresh camera and frees the one before (the leak
  // checker watches).
  read("ACTIVE_MODULE 2");
  // From here on the pointer in first is stale, because this read freed the camera behind it. The
  // current one has to be fetched again.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(SI_setupCamera()), static_cast<std::intptr_t>(SI_procData->setupCamera));
  // Piped mode reads the open stream, whatever the path.
  DK_Stream pipe(std::string("SSET3.7\nACTIVE_MODULE 6"));
  // The flag chooses the pipe and the pointer says which stream to take, so both must be set
  // before the read.
  SI_pipedFiles = 1;
  SI_pipe = &pipe;
  EXPECT_EQ(DK_setupReadFile("/no/such/file"), 1);
  EXPECT_EQ(SI_active, 6);
  // Without a scene being loaded nothing is copied.
  SIDK_GlbScn = nullptr;
  // Remembered because the next read must leave the scene as it is. The scene still belongs to the
  // fixture, which disposes of it although the global no longer points there.
  const int before = scene_->renderingType;
  DK_Stream other(std::string("RENDERING_TYPE GHOST DITHERING 0 0 0"));
  SI_pipe = &other;
  EXPECT_EQ(DK_setupReadFile(nullptr), 1);
  EXPECT_EQ(scene_->renderingType, before);
  // The control record did take GHOST's 6, so the text was parsed and just the copy into a scene
  // was left out.
  EXPECT_EQ(control().renderingType, 6);
}

}  // namespace

namespace {

// A scene whose every setting the setup reader copies differs from the
// allocation's, in one of three picture formats.
DK_Scene* unusual_scene(int format) {
  // The caller owns the scene and has to dispose of it.
  DK_Scene* s = DK_sceneAllocate();
  s->renderingType = DK_REN_MENTAL_RAY;
  s->renderingStartFrame = 5, s->renderingEndFrame = 50, s->renderingFrameStep = 5;
  s->frameBuffer = 1;
  // The scene owns its strings on the heap, so the one from the allocation is freed before a new
  // copy takes its place.
  std::free(s->outputFile);
  s->outputFile = dk_strdup("frames/shot");
  s->xResolution = 720, s->yResolution = 486;
  s->pictureFormat = format;
  // The custom aspect is free to choose, so it gets a 2.5 of its own. The other formats take the
  // aspect from the table, to agree with their index.
  s->pictureAspect = format == SI_FMT_CUSTOM_ASPECT ? 2.5f : SI_fmtAspect[format];
  s->customWidth = 4.0f, s->customHeight = 3.0f;
  s->pixelRatio = 0.9f;
  s->maxRayDepth = 7, s->maxTriangleDepth = 9, s->maxTreeDepth = 11;
  s->preRendering = dk_strdup("echo start");
  s->postRendering = dk_strdup("echo done");
  s->timeStatistics = 1, s->memoryStatistics = 0, s->treeStatistics = 1, s->lineStatistics = 1;
  s->antialiasingMode = 1, s->filterLevel = 3, s->antialiasingValue = 4, s->antialiasingThreshold = 0.125f;
  s->backCulling = 1;
  s->fade = 1, s->fadeStart = 3.5f, s->fadeEnd = 80.25f, s->fadeTransparency = 0.5f;
  s->fadeColour[0] = 0.1f, s->fadeColour[1] = 0.2f, s->fadeColour[2] = 0.3f;
  s->fog = 1, s->fogStart = 2, s->fogEnd = 40, s->fogDensity = 0.25f, s->fogBase = 1.5f, s->fogThickness = 6;
  s->fogColour[0] = 0.4f, s->fogColour[1] = 0.5f, s->fogColour[2] = 0.6f;
  s->ambience[0] = 0.7f, s->ambience[1] = 0.8f, s->ambience[2] = 0.9f;
  s->motionBlur = 1, s->shutterSpeed = 0.02f, s->minMovement = 0.5f;
  s->onField = 1, s->firstField = 2;
  s->dithering[0] = 1, s->dithering[1] = 2, s->ditheringValue = 0.75f;
  s->nbOutputShaders = 2;
  // calloc leaves the fields not set below at zero or null. The number of elements must match
  // nbOutputShaders, which is what readers of the array go by.
  s->outputShaders = static_cast<DK_Udf*>(std::calloc(2, sizeof(DK_Udf)));
  s->outputShaders[0].name = dk_strdup("gamma_out");
  s->outputShaders[0].active = 1;
  s->outputShaders[1].name = dk_strdup("glow_out");
  s->outputShaders[1].internal = 1;
  s->nbLensShaders = 1;
  s->lensShaders = static_cast<DK_Udf*>(std::calloc(1, sizeof(DK_Udf)));
  s->lensShaders[0].name = dk_strdup("fisheye");
  s->lensShaders[0].active = 1;
  s->atmosphereShader = DK_udfAllocate();
  s->atmosphereShader->name = dk_strdup("haze");
  s->atmosphereShader->active = 1;
  return s;
}

}  // namespace

TEST_F(Setup, AWrittenSetupGivesTheSceneItsSettingsBack) {
  // The three formats get their aspect in different ways: given directly, worked out from width
  // and height, or fixed by the format.
  for (int format : {SI_FMT_CUSTOM_ASPECT, SI_FMT_CUSTOM_SIZE, SI_FMT_HDTV}) {
    SCOPED_TRACE(format);
    DK_Scene* from = unusual_scene(format);
    const std::string file = path("written.sts");
    ASSERT_EQ(DK_setupWriteFile(file.c_str(), from), 1);
    // Read as the database reads it, into a scene of allocation defaults.
    SI_setupReset();
    SI_standaloneRenderer = 1;
    ASSERT_EQ(DK_setupReadFile(file.c_str()), 1);
    // a is the scene that was written and holds the expected values; b is the one that was read.
    const DK_Scene& a = *from;
    const DK_Scene& b = *scene_;
    EXPECT_EQ(b.renderingType, a.renderingType);
    EXPECT_EQ(b.renderingStartFrame, a.renderingStartFrame);
    EXPECT_EQ(b.renderingEndFrame, a.renderingEndFrame);
    EXPECT_EQ(b.renderingFrameStep, a.renderingFrameStep);
    EXPECT_EQ(b.frameBuffer, a.frameBuffer);
    EXPECT_STREQ(b.outputFile, a.outputFile);
    EXPECT_EQ(b.xResolution, a.xResolution);
    EXPECT_EQ(b.yResolution, a.yResolution);
    EXPECT_EQ(b.pictureFormat, a.pictureFormat);
    // For the custom size the aspect is worked out anew from 4 and 3 on reading, so the expected
    // value is 4/3 and not whatever the table held when the scene was built.
    EXPECT_FLOAT_EQ(b.pictureAspect, format == SI_FMT_CUSTOM_SIZE ? 4.0f / 3.0f : a.pictureAspect);
    if (format == SI_FMT_CUSTOM_SIZE) {
      EXPECT_EQ(b.customWidth, a.customWidth);
      EXPECT_EQ(b.customHeight, a.customHeight);
    }
    // Floats pass through decimal text on the way, so comparisons from here on allow the few units
    // in the last place that EXPECT_FLOAT_EQ grants.
    EXPECT_FLOAT_EQ(b.pixelRatio, a.pixelRatio);
    EXPECT_EQ(b.maxRayDepth, a.maxRayDepth);
    EXPECT_EQ(b.maxTriangleDepth, a.maxTriangleDepth);
    EXPECT_EQ(b.maxTreeDepth, a.maxTreeDepth);
    EXPECT_STREQ(b.preRendering, a.preRendering);
    EXPECT_STREQ(b.postRendering, a.postRendering);
    EXPECT_EQ(b.timeStatistics, a.timeStatistics);
    EXPECT_EQ(b.memoryStatistics, a.memoryStatistics);
    EXPECT_EQ(b.treeStatistics, a.treeStatistics);
    EXPECT_EQ(b.lineStatistics, a.lineStatistics);
    EXPECT_EQ(b.antialiasingMode, a.antialiasingMode);
    EXPECT_EQ(b.filterLevel, a.filterLevel);
    EXPECT_EQ(b.antialiasingValue, a.antialiasingValue);
    EXPECT_FLOAT_EQ(b.antialiasingThreshold, a.antialiasingThreshold);
    EXPECT_EQ(b.backCulling, a.backCulling);
    EXPECT_EQ(b.fade, a.fade);
    EXPECT_FLOAT_EQ(b.fadeStart, a.fadeStart);
    EXPECT_FLOAT_EQ(b.fadeEnd, a.fadeEnd);
    EXPECT_FLOAT_EQ(b.fadeTransparency, a.fadeTransparency);
    EXPECT_EQ(b.fog, a.fog);
    EXPECT_FLOAT_EQ(b.fogStart, a.fogStart);
    EXPECT_FLOAT_EQ(b.fogEnd, a.fogEnd);
    EXPECT_FLOAT_EQ(b.fogDensity, a.fogDensity);
    EXPECT_FLOAT_EQ(b.fogBase, a.fogBase);
    EXPECT_FLOAT_EQ(b.fogThickness, a.fogThickness);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(b.fadeColour[i], a.fadeColour[i]);
      EXPECT_FLOAT_EQ(b.fogColour[i], a.fogColour[i]);
      EXPECT_FLOAT_EQ(b.ambience[i], a.ambience[i]);
    }
    EXPECT_EQ(b.motionBlur, a.motionBlur);
    EXPECT_FLOAT_EQ(b.shutterSpeed, a.shutterSpeed);
    EXPECT_FLOAT_EQ(b.minMovement, a.minMovement);
    EXPECT_EQ(b.onField, a.onField);
    EXPECT_EQ(b.firstField, a.firstField);
    EXPECT_EQ(b.dithering[0], a.dithering[0]);
    EXPECT_EQ(b.dithering[1], a.dithering[1]);
    EXPECT_FLOAT_EQ(b.ditheringValue, a.ditheringValue);
    ASSERT_EQ(b.nbOutputShaders, 2);
    EXPECT_STREQ(b.outputShaders[0].name, "gamma_out");
    EXPECT_EQ(b.outputShaders[0].active, 1);
    EXPECT_STREQ(b.outputShaders[1].name, "glow_out");
    EXPECT_EQ(b.outputShaders[1].internal, 1);
    ASSERT_EQ(b.nbLensShaders, 1);
    EXPECT_STREQ(b.lensShaders[0].name, "fisheye");
    ASSERT_NE(b.atmosphereShader, nullptr);
    EXPECT_STREQ(b.atmosphereShader->name, "haze");
    EXPECT_EQ(b.atmosphereShader->active, 1);
    DK_sceneDispose(&from);
    // The next format needs a scene with allocation defaults again, or a setting that was not read
    // could pass on the value left by this round. The global must follow at once, since it still
    // points at the disposed scene.
    DK_sceneDispose(&scene_);
    scene_ = DK_sceneAllocate();
    SIDK_GlbScn = scene_;
  }
}

TEST_F(Setup, AWrittenSetupLeavesOutWhatItCannotQuote) {
  DK_Scene* from = DK_sceneAllocate();
  std::free(from->outputFile);
  // The apostrophe is also the character that quotes strings in a setup file, so this name cannot
  // be written between quotes.
  from->outputFile = dk_strdup("it's");
  DK_Stream s;
  ASSERT_EQ(DK_setupWriteStream(&s, from), 1);
  const std::string text(s.bytes.begin(), s.bytes.end());
  // Finding SSET with a search limited to position 0 means that the text starts with it.
  EXPECT_EQ(text.rfind("SSET", 0), 0u) << text;
  EXPECT_EQ(text.find("OUTPUT_FILE"), std::string::npos) << text;
  // DITHERING is the entry that closes the rendering section, so leaving out the file name did not
  // cut the section short.
  EXPECT_NE(text.find("DITHERING"), std::string::npos);
  DK_sceneDispose(&from);
}
