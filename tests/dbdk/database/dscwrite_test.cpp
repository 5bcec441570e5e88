// The scene description writer, its wire colour, display and play control
// entries and their readers.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_dsc_entries.h"
#include "dbdk/database/si_dscwrite.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"
#include "si_scene_fixture.h"

namespace {

using si_test::SceneDict;

// Compares the text written for a scene dictionary with the expected lines, first in memory and
// then on disk, and runs the readers that take the wire colour, display and play control entries
// back in. A test fills d_ with elements and relations and calls text(), which writes to a memory
// stream and at once marks the dictionary saved. That marking changes the elements, so a second
// text() can differ from the first. DscFile adds a temporary database directory for the tests that
// write a real file. The block below is what a newly allocated scene gives.
const char* const kPlay =
    "    PLAYCTRL \n"
    "       FRAME 1 100 1 1 \n"
    "       PAUSE 0 \n"
    "       RATE 30 \n"
    "    EndOfPLAYCTRL \n";

class DscWrite : public SceneDict {
 protected:
  // The base builds d_ before the scene's own element is entered in it. The play control block
  // takes its values from SIDK_GlbScn, so the new scene has to be installed there before a test
  // writes.
  void SetUp() override {
    SceneDict::SetUp();
    scene_ = DK_sceneAllocate();
    SIDK_GlbScn = scene_;
    sceneElement();
  }
  // Undone in reverse order: the global pointer is cleared before the scene is freed, so it never
  // points at a disposed scene, and the dictionary goes last.
  void TearDown() override {
    SIDK_GlbScn = nullptr;
    DK_sceneDispose(&scene_);
    SceneDict::TearDown();
  }
  std::int32_t add(std::int32_t chapter, const char* fileName) {
    return SI_elemdictAddElem(d_, chapter, SI_dbScnGetListNode(fileName, nullptr, 0), nullptr, 0, nullptr, 0);
  }
  // Writes and then marks saved, as a real save does. The writer fills srt with the elements whose
  // transform it wrote, and the marking takes that list to drop those transforms. Calling this
  // twice in one test is therefore not a repeat of the same check.
  std::string text(std::int16_t onlyChanged = 0) {
    DK_Stream s;
    std::vector<std::int32_t> srt;
    si_dscWriteText(&s, d_, &SI_RD, onlyChanged, &srt);
    si_dscMarkSaved(d_, srt);
    return dk_text(s);
  }
  // The text between two lines (both included), for the section at hand.
  static std::string section(const std::string& all, const std::string& from, const std::string& to) {
    // End lines such as "EndOfCHAPTER" recur, so the end is looked for from the start of the
    // wanted section. If either line is missing the result is empty, which fails the comparison
    // instead of making substr throw.
    const std::size_t a = all.find(from);
    const std::size_t b = all.find(to, a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos) return "";
    return all.substr(a, b + to.size() - a);
  }
  DK_Scene* scene_ = nullptr;
};

TEST_F(DscWrite, OnlyTheSceneElement) {
  const std::string expected = std::string("SDSC3.7\nELEMENTS \nEndOfELEMENTS \n\nRELATIONS \nEndOfRELATIONS \n\n") +
                               "ENVIRONMENT \n" + kPlay + "EndOfENVIRONMENT \n";
  EXPECT_EQ(text(), expected);
  // Without a global scene the keywords stay, the values go.
  SIDK_GlbScn = nullptr;
  DK_Stream s;
  SI_dbWritePlayControlInfo(&s);
  EXPECT_EQ(dk_text(s), "    PLAYCTRL \n       FRAME \n       PAUSE \n       RATE \n    EndOfPLAYCTRL \n");
}

TEST_F(DscWrite, RootWithOneChild) {
  const std::int32_t m = SI_cid.MODELS;
  const std::int32_t cube = add(m, "cube.1-0");
  const std::int32_t arm = add(m, "arm.1-0");
  SI_elemdictAddRelation(d_, &SI_RD, arm, cube, 110, 1, -1);
  // Works out roots and levels from the 110 relations, so it has to follow them. It is what gives
  // the cube its ROOT mark and leaves arm without one.
  SI_elemdictUpdateHierInfo(d_, m, 1, 110);
  elem(m, cube).schemX = 1.5f;
  elem(m, cube).schemValue = 3;
  elem(m, cube).userFlags = 1;
  // 490 is 42 + 7 * 64: the low six bits less 42 give the first index, 0, and the next three bits
  // give the second, 7. Hence "WIRECOL 0 7".
  elem(m, cube).wireColour = 490;
  elem(m, arm).displayMode = 1;
  const std::string expected =
      "SDSC3.7\n"
      "ELEMENTS \n"
      "    CHAPTER MODELS NBELEM 2     \n"
      "       arm.1-0 ; \n"
      "       cube.1-0 ROOT ; \n"
      "    EndOfCHAPTER \n"
      "\n"
      "EndOfELEMENTS \n"
      "\n"
      "RELATIONS \n"
      "    CHAPTER MODELS CHAPTER MODELS \n"
      "       0 1 110 ; \n"
      "    EndOfCHAPTER \n"
      "\n"
      "EndOfRELATIONS \n"
      "\n"
      "ENVIRONMENT \n"
      "    CHAPTER MODELS \n"
      "       1 SCHEM 1.5 0 3 USR WIRECOL 0 7 ; \n"
      "       0 SCHEM 0 0 0 DISPLAY 0 1 ; \n"
      "    EndOfCHAPTER \n"
      "\n" +
      std::string(kPlay) + "EndOfENVIRONMENT \n";
  EXPECT_EQ(text(), expected);
}

TEST_F(DscWrite, RelationLines) {
  const std::int32_t m = SI_cid.MODELS, l = SI_cid.LIGHTS;
  const std::int32_t a = add(m, "a.1-0");
  const std::int32_t b = add(m, "b.1-0");
  const std::int32_t lamp = add(l, "lamp.1-0");
  // 112 in both its rules: the second shows 2; 111 inactive; 2112 from a light.
  SI_elemdictAddRelation(d_, &SI_RD, a, b, 112, 1, -1);
  SI_elemdictAddRelation(d_, &SI_RD, a, b, 112, 2, -1);
  SI_elemdictAddCompleteRelation(d_, &SI_RD, b, a, 111, 1, -1, nullptr, 0);
  SI_elemdictAddRelation(d_, &SI_RD, lamp, b, 2112, 1, -1);
  const std::string all = text();
  EXPECT_EQ(section(all, "    CHAPTER MODELS CHAPTER MODELS", "EndOfCHAPTER \n"),
            "    CHAPTER MODELS CHAPTER MODELS \n"
            "       0 1 112 ; \n"
            "       0 1 112 2 ; \n"
            "       1 0 111 NOTACT ; \n"
            "    EndOfCHAPTER \n");
  EXPECT_EQ(section(all, "    CHAPTER LIGHTS CHAPTER MODELS", "EndOfCHAPTER \n"),
            "    CHAPTER LIGHTS CHAPTER MODELS \n       0 1 2112 ; \n    EndOfCHAPTER \n");
  EXPECT_EQ(all.find("RELDATA"), std::string::npos);
}

TEST_F(DscWrite, CurvesAndTheirContainers) {
  const std::int32_t m = SI_cid.MODELS, an = SI_cid.ANIMATION;
  const std::int32_t cube = add(m, "cube.1-0");
  const std::int32_t box = add(an, "cube.1-0");
  const std::int32_t fcv = add(an, "cube-scalx.1-0");
  // Level 1 with a root marks the curve as lying inside the container "cube.1-0". The writer
  // leaves such an element out, so the chapter counts one element, and neither the relation 100 to
  // the curve nor an environment line for it appears.
  elem(an, fcv).level = 1;
  elem(an, fcv).root = box;
  SI_elemdictAddRelation(d_, &SI_RD, cube, box, 15000, 1, -1);
  SI_elemdictAddUnCompleteRelation(d_, &SI_RD, m, an, cube, fcv, 100, 1, -1, nullptr, 1);
  const std::string all = text();
  EXPECT_EQ(section(all, "    CHAPTER ANIMATION NBELEM", "EndOfCHAPTER \n"),
            "    CHAPTER ANIMATION NBELEM 1     \n       cube.1-0 ; \n    EndOfCHAPTER \n");
  // Only the container relation goes to ANIMATION.
  EXPECT_EQ(section(all, "    CHAPTER MODELS CHAPTER ANIMATION", "EndOfCHAPTER \n"),
            "    CHAPTER MODELS CHAPTER ANIMATION \n       0 0 15000 ; \n    EndOfCHAPTER \n");
  EXPECT_EQ(section(all, "    CHAPTER ANIMATION \n", "EndOfCHAPTER \n"),
            "    CHAPTER ANIMATION \n       0 SCHEM 0 0 0 ; \n    EndOfCHAPTER \n");
}

TEST_F(DscWrite, SrtWrittenOnce) {
  const std::int32_t m = SI_cid.MODELS;
  const std::int32_t cube = add(m, "cube.1-0");
  // Allocated with malloc because the element takes the array over: marking the dictionary saved
  // releases it, and the test does not free it. The halves are exact in binary, so they print
  // without rounding.
  auto* srt = static_cast<float*>(std::malloc(9 * sizeof(float)));
  for (int i = 0; i < 9; ++i) srt[i] = float(i) + 0.5f;
  elem(m, cube).transform = srt;
  EXPECT_NE(text().find("       0 SCHEM 0 0 0 SRT 0.5 1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5 ; \n"), std::string::npos);
  EXPECT_EQ(elem(m, cube).transform, nullptr);
  EXPECT_EQ(text().find("SRT"), std::string::npos);
}

TEST_F(DscWrite, OnlyChangedHierarchies) {
  const std::int32_t m = SI_cid.MODELS;
  const std::int32_t a = add(m, "a.1-0");
  const std::int32_t b = add(m, "b.1-0");
  const std::int32_t c = add(m, "c.1-0");
  SI_elemdictAddRelation(d_, &SI_RD, c, b, 110, 1, -1);
  SI_elemdictUpdateHierInfo(d_, m, 1, 110);
  // Both a and b are roots, but a is unchanged and is left out. That leaves b and c, hence NBELEM
  // 2 although the dictionary holds three models. The first text(1) also clears the mark, so the
  // second has no MODELS chapter left to write.
  elem(m, b).changed = 1;  // the root decides for its child c
  (void)a;
  const std::string all = text(1);
  EXPECT_NE(all.find("    CHAPTER MODELS NBELEM 2     \n       b.1-0 ROOT ; \n       c.1-0 ; \n"), std::string::npos);
  EXPECT_EQ(elem(m, b).changed, 0);
  EXPECT_EQ(text(1).find("CHAPTER MODELS"), std::string::npos);
}

TEST(DscEntries, WireColourAndDisplay) {
  struct Case {
    int wire, flag, mode;
    const char* text;
  };
  // A colour of 0 writes nothing, and neither does display 0 with mode 2. For 105 the low six bits
  // are 41, so the first index is 41 - 42 = -1 and the second is 1. For -1 all bits are set: 63 -
  // 42 = 21, and 7.
  const Case cases[] = {
      {0, 0, 2, ""},
      {490, 0, 2, "WIRECOL 0 7 "},
      {42, 0, 1, "WIRECOL 0 0 DISPLAY 0 1 "},
      {105, 1, 2, "WIRECOL -1 1 DISPLAY 1 2 "},
      {-1, 3, 0, "WIRECOL 21 7 DISPLAY 3 0 "},
  };
  for (const Case& c : cases) {
    SI_Elem e{};
    e.wireColour = c.wire;
    e.displayFlag = c.flag;
    e.displayMode = c.mode;
    DK_Stream s;
    SI_dbWriteElementWireColor(&e, &s);
    SI_dbWriteElementDisplay(&e, &s);
    EXPECT_EQ(dk_text(s), c.text) << c.wire;
    // Read back after the keywords: the colour within the 9 bits that the
    // two indices carry, the display as written.
    DK_Stream in(std::string(c.text));
    SI_Elem r{};
    // The writer omits DISPLAY for flag 0 and mode 2, so the element read into must start with
    // that mode, or the cases without the keyword would not compare equal.
    r.displayMode = 2;
    // The token is looked at before "more" is tested again, so the body runs at least once, even
    // on an empty text. The two entry readers take their numbers from the same stream, and the
    // loop resumes at the next keyword.
    for (int more = 1; more;) {
      more = SI_fileTokenRead(&in);
      if (SI_dbInToken == "WIRECOL") SI_dbReadElementWireColor(&r, &in);
      if (SI_dbInToken == "DISPLAY") SI_dbReadElementDisplay(&r, &in);
    }
    // Only nine bits make the round trip: -1 is written as 21 and 7 and comes back as 21 + 42 +
    // 448 = 511, equal to -1 only under the mask.
    if (c.wire) {
      EXPECT_EQ(r.wireColour & 511, c.wire & 511) << c.wire;
    }
    EXPECT_EQ(r.displayFlag, c.flag);
    EXPECT_EQ(r.displayMode, c.mode);
  }
}

TEST(DscEntries, PlayControlRead) {
  DK_Scene* scene = DK_sceneAllocate();
  SIDK_GlbScn = scene;
  // FRAME gives start, end, current frame and step in that order. The unknown word "junk" is
  // passed over, and 29.97 is cut to 29, not rounded.
  DK_Stream in(std::string("FRAME 5 50 7 2 PAUSE 3 junk RATE 29.97 EndOfPLAYCTRL RATE 12"));
  SI_dbReadPlayControlInfo(&in);
  EXPECT_EQ(scene->startFrame, 5);
  EXPECT_EQ(scene->endFrame, 50);
  EXPECT_EQ(scene->currentFrame, 7);
  EXPECT_EQ(scene->frameStep, 2);
  EXPECT_EQ(scene->pause, 3);
  EXPECT_EQ(scene->rate, 29);
  // The block ends at its end keyword: what follows is left.
  SI_fileTokenRead(&in);
  EXPECT_EQ(SI_dbInToken, "RATE");
  // Without a scene the values are read and dropped; the end of the file
  // inside a block ends it.
  SIDK_GlbScn = nullptr;
  DK_Stream cut(std::string("FRAME 1 2 PAUSE"));
  SI_dbReadPlayControlInfo(&cut);
  EXPECT_TRUE(dk_ended(&cut));
  SIDK_GlbScn = scene;
  // The keywords may come in another order. A rate of 1e9 is held at 32767, the largest 16-bit
  // signed value, and the FRAME after it is still read.
  DK_Stream again(std::string("RATE 1e9 FRAME 1"));
  SI_dbReadPlayControlInfo(&again);
  EXPECT_EQ(scene->rate, 32767);
  EXPECT_EQ(scene->startFrame, 1);
  SIDK_GlbScn = nullptr;
  DK_sceneDispose(&scene);
}

// On disk: SCENES/<full name>.dsc through a temporary name.
class DscFile : public DscWrite {
 protected:
  void SetUp() override {
    DscWrite::SetUp();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vx_dscXXXXXX";
    root_ = mkdtemp(tmpl);
    SI_dbInfoInit(&db_);
    db_.path = dk_strdup(root_.c_str());
  }
  void TearDown() override {
    SI_dbInfoDispose(&db_);
    std::filesystem::remove_all(root_);
    DscWrite::TearDown();
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string root_;
  SI_DbInfo db_{};
};

TEST_F(DscFile, WrittenWholeOrNotAtAll) {
  const std::int32_t m = SI_cid.MODELS;
  const std::int32_t cube = add(m, "cube.1-0");
  elem(m, cube).changed = 1;
  elem(m, cube).transform = static_cast<float*>(std::calloc(9, sizeof(float)));
  // No SCENES directory: nothing written, nothing marked saved.
  EXPECT_EQ(SI_dbWriteDescriptionFile(&db_, d_, &SI_RD, scene_, 0, 0), 0);
  EXPECT_EQ(elem(m, cube).changed, 1);
  EXPECT_NE(elem(m, cube).transform, nullptr);
  EXPECT_EQ(elem(SI_cid.SCENES, 0).dirty, 1);

  std::filesystem::create_directory(root_ + "/SCENES");
  std::int16_t ask = 1;
  EXPECT_EQ(SI_dbCheckWriteDescriptionFile(&db_, d_, &SI_RD, scene_, 1, &ask), 1);
  EXPECT_STREQ(db_.currentChapter, "SCENES");
  // The text that will be written, without marking anything.
  DK_Stream expected;
  // Taken before the file is written, because a successful write drops the transform and a later
  // text would lack its SRT entry. No list is passed and nothing is marked, so the dictionary
  // stays as it was.
  si_dscWriteText(&expected, d_, &SI_RD, 0, nullptr);
  EXPECT_EQ(SI_dbWriteDescriptionFile(&db_, d_, &SI_RD, scene_, 0, 0), 1);
  EXPECT_EQ(read(root_ + "/SCENES/ball.1-0.dsc"), dk_text(expected));
  EXPECT_EQ(elem(m, cube).changed, 0);
  EXPECT_EQ(elem(m, cube).transform, nullptr);
  EXPECT_EQ(elem(SI_cid.SCENES, 0).dirty, 0);
  // Only the description is left in SCENES: no temporary file.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(root_ + "/SCENES")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

TEST_F(DscFile, NamesOutsideScenesAreRefused) {
  std::filesystem::create_directory(root_ + "/SCENES");
  SI_DbListNode* n = elem(SI_cid.SCENES, 0).fileName;
  // Three ways out of SCENES: a step up, an absolute path, and a path that goes down one directory
  // and up two. The first would have put the file directly under root_, which is what the check
  // after the loop looks for.
  const char* subs[] = {"../", "/tmp/", "a/../../"};
  for (const char* sub : subs) {
    std::free(n->subDir);
    n->subDir = dk_strdup(sub);
    EXPECT_EQ(SI_dbWriteDescriptionFile(&db_, d_, &SI_RD, scene_, 0, 0), 0) << sub;
  }
  EXPECT_FALSE(std::filesystem::exists(root_ + "/ball.1-0.dsc"));
  // A long scene name needs no fixed buffer.
  std::free(n->subDir);
  n->subDir = dk_strdup("");
  std::free(n->fullName);
  // With ".1-0" and ".dsc" the name comes to 208 characters, still within the 255 that common file
  // systems allow, so a failure here would come from the writer and not from the disk.
  n->fullName = dk_strdup((std::string(200, 's') + ".1-0").c_str());
  EXPECT_EQ(SI_dbWriteDescriptionFile(&db_, d_, &SI_RD, scene_, 0, 0), 1);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/SCENES/" + std::string(200, 's') + ".1-0.dsc"));
}

}  // namespace
