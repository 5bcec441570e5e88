// Reading scene descriptions into the dictionary: header and version, the
// element entries, relation lines by id, tokens, the environment, and
// descriptions cut short or with counts that lie.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_dscread.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_rsrc_relations.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_scene.h"

namespace {

constexpr const char* kRules =
    "RELATIONS\n"
    "110 child MODELS MODELS TRANSFO TRANSFO 1 1 0\n"
    "120 skipped MODELS MODELS TRANSFO TRANSFO 1 32767 0\n"
    "246 deform MODELS MODELS GEOM GEOM 5 32767 0\n"
    "300 material MODELS MATERIALS RENDER PARAM 5 32767 0\n"
    "EndOfRELATIONS\n";

class DscRead : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SI_cid;
    SI_elemdictInit(&d_);
    SI_elemdictLoadChapters(&d_, &SI_cid, 1);
    SI_reldictInit(&rd_);
    DK_Stream r{std::string(kRules)};
    ASSERT_GT(SI_reldictReadRelationsFrom(&d_, &rd_, &r), 0);
    SI_elemdictAddElem(&d_, SI_cid.SCENES, SI_dbScnGetListNode("top.1-0", nullptr, 0), nullptr, 0, nullptr, -1);
    SI_elemdictGetElem(&d_, SI_cid.SCENES, 0)->isNew = SI_ELEM_DESCRIBED;
  }
  void TearDown() override {
    SI_reldictDispose(&rd_);
    SI_elemdictDispose(&d_, 0);
    SI_cid = saved_;
  }
  void read(const std::string& text) {
    DK_Stream s(text);
    ASSERT_EQ(si_dscReadStream(&s, nullptr, &d_, &rd_, 0, 0), 1);
  }
  SI_ElemList& list(std::int32_t c) { return d_.lists[c]; }
  const SI_RelGroup& out(std::int32_t c, int i, int g) { return list(c).elems[i].out.groups[g]; }
  SI_ChapterIds saved_;
  SI_ElemDict d_{};
  SI_RelDict rd_{};
};

const std::string kModels =
    "ELEMENTS\n CHAPTER MODELS NBELEM 3 a.1-0 ROOT ; b.1-2 ; c.1-0 ROOT ; EndOfCHAPTER\n"
    " CHAPTER MATERIALS NBELEM 1 m.1-0 ; EndOfCHAPTER\nEndOfELEMENTS\n";

TEST_F(DscRead, ElementEntries) {
  read(kModels +
       "ELEMENTS CHAPTER PICTURES NBELEM 1 pics/sky.pic ; EndOfCHAPTER\n"
       " CHAPTER WAVES NBELEM 0 w.1-0 ; EndOfCHAPTER EndOfELEMENTS");
  const SI_ElemList& m = list(SI_cid.MODELS);
  ASSERT_EQ(m.nbElems, 3);
  struct {
    const char* name;
    int level, precision, number;
  } want[] = {{"a", 0, 0, 0}, {"b", 1, 2, 1}, {"c", 0, 0, 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(m.elems[i].fileName->name, want[i].name);
    EXPECT_EQ(m.elems[i].level, want[i].level) << i;
    EXPECT_EQ(m.elems[i].substitution, want[i].precision) << i;
    EXPECT_EQ(m.elems[i].workId, want[i].number) << i;
    EXPECT_EQ(m.elems[i].aux, 0);
    EXPECT_EQ(m.elems[i].isNew, SI_ELEM_DESCRIBED);
  }
  EXPECT_EQ(list(SI_cid.MATERIALS).elems[0].level, 0);  // depth only in the four chapters
  // Only the first ELEMENTS section is read: the PICTURES list comes after it.
  EXPECT_EQ(list(SI_cid.PICTURES).nbElems, 0);
  EXPECT_EQ(list(SI_cid.WAVES).nbElems, 0);
}

TEST_F(DscRead, PicturesKeepTheirPathAndCountsOfNoneSkipTheChapter) {
  read("ELEMENTS CHAPTER PICTURES NBELEM 1 pics/sky.pic ; EndOfCHAPTER\n"
       " CHAPTER WAVES NBELEM 0 w.1-0 ; EndOfCHAPTER CHAPTER WAVES NBELEM -5 x.1-0 ; EndOfCHAPTER EndOfELEMENTS");
  const SI_Elem& p = list(SI_cid.PICTURES).elems[0];
  EXPECT_STREQ(p.fileName->subDir, "pics/sky.pic");
  EXPECT_STREQ(p.fileName->fullName, "sky.pic");
  EXPECT_EQ(list(SI_cid.WAVES).nbElems, 0);
}

// A count larger than its list: the list ends at "EndOfCHAPTER" and the next
// chapter is read as its own.
TEST_F(DscRead, ACountLargerThanItsListEndsWithTheChapter) {
  read("ELEMENTS CHAPTER MODELS NBELEM 5 a.1-0 ROOT ; EndOfCHAPTER CHAPTER MATERIALS NBELEM 1 m.1-0 ; EndOfCHAPTER "
       "CHAPTER WAVES NBELEM 9 EndOfELEMENTS CHAPTER LIGHTS NBELEM 1 l.1-0 ; EndOfCHAPTER");
  EXPECT_EQ(list(SI_cid.MODELS).nbElems, 1);
  ASSERT_EQ(list(SI_cid.MATERIALS).nbElems, 1);
  EXPECT_STREQ(list(SI_cid.MATERIALS).elems[0].fileName->name, "m");
  EXPECT_EQ(list(SI_cid.LIGHTS).nbElems, 0);  // after EndOfELEMENTS
}

// Names that would lead out of the chapter directory are not taken; the
// entries after them keep their numbers.
TEST_F(DscRead, NamesLeavingTheChapterAreRefused) {
  read("ELEMENTS CHAPTER MODELS NBELEM 4 ../../etc/x.1-0 ROOT ; /abs.1-0 ; ~u.1-0 ; ok.1-0 ROOT ; EndOfCHAPTER");
  ASSERT_EQ(list(SI_cid.MODELS).nbElems, 1);
  EXPECT_STREQ(list(SI_cid.MODELS).elems[0].fileName->name, "ok");
  EXPECT_EQ(list(SI_cid.MODELS).elems[0].workId, 3);
}

// The relation 246 becomes serial (groups 2 and 1) from version 2.99913 on;
// without a header the version is -1 and it is an ordinary relation.
TEST_F(DscRead, VersionDecidesHow246IsAdded) {
  struct {
    const char* header;
    bool serial;
  } cases[] = {{"", false}, {"SDSC2.9\n", false}, {"SDSC2.99913\n", true}, {"SDSC3.7\n", true}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    read(c.header + kModels + "RELATIONS CHAPTER MODELS CHAPTER MODELS 0 2 246 ; EndOfCHAPTER EndOfRELATIONS");
    const SI_RelGroup& g = out(SI_cid.MODELS, 0, 2);
    ASSERT_EQ(g.count, 1) << c.header;
    EXPECT_EQ(g.entries[0].serialid != -1, c.serial) << c.header;
    EXPECT_EQ(g.entries[0].grp, c.serial ? 1 : 2) << c.header;
  }
}

TEST_F(DscRead, RelationLines) {
  ::testing::internal::CaptureStderr();
  read(kModels +
       "RELATIONS\n"
       " CHAPTER MODELS CHAPTER MODELS\n"
       "  1@x@y 0 110 NOTACT ;\n"   // token with '@' parts, inactive
       "  2 0 120 ;\n"              // 120 adds nothing
       "  9 0 110 ;\n"              // element 1 missing: the line is passed over
       "  2 9 110 ;\n"              // element 2 missing
       "  2 0 110 junk more ;\n"    // anything after is skipped
       " EndOfCHAPTER\n"
       " CHAPTER MODELS CHAPTER MATERIALS 0 0 300 ; 0 0 110 ; EndOfCHAPTER\n"
       "EndOfRELATIONS");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Element 1 not found ******\n"), std::string::npos);
  EXPECT_NE(err.find("Element 2 not found ******\n"), std::string::npos);
  const SI_RelGroup& b = out(SI_cid.MODELS, 1, 1);
  ASSERT_EQ(b.count, 1);
  EXPECT_EQ(b.entries[0].relid, 110);
  EXPECT_EQ(b.entries[0].activ, 0);
  ASSERT_EQ(out(SI_cid.MODELS, 2, 1).count, 1);
  EXPECT_EQ(out(SI_cid.MODELS, 2, 1).entries[0].activ, 1);
  // 300 to the material; a 110 between MODELS and MATERIALS is refused.
  const SI_RelGroup& r = out(SI_cid.MODELS, 0, 3);
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.entries[0].chp, SI_cid.MATERIALS);
  EXPECT_EQ(out(SI_cid.MODELS, 0, 1).count, 0);
}

TEST_F(DscRead, Environment) {
  DK_Scene* scene = DK_sceneAllocate();
  SIDK_GlbScn = scene;
  ::testing::internal::CaptureStderr();
  read(kModels + "RELATIONS EndOfRELATIONS " +
       "ENVIRONMENT CHAPTER MODELS 0 SCHEM 1.5 -2 7 USR WIRECOL 3 1 DISPLAY 0 1 SRT 1 2 3 4 5 6 7 8 9 other ;\n"
       " 7 SCHEM 1 1 1 ; 1 WIRECOL 0 0 ;\n"
       " SETUP first.1-0 SETUP second.1-0\n"
       " PLAYCTRL FRAME 1 100 1 1 PAUSE 0 RATE 30.9 EndOfPLAYCTRL EndOfENVIRONMENT");
  const std::string err = ::testing::internal::GetCapturedStderr();
  SIDK_GlbScn = nullptr;
  const SI_Elem& a = list(SI_cid.MODELS).elems[0];
  EXPECT_FLOAT_EQ(a.schemX, 1.5f);
  EXPECT_FLOAT_EQ(a.schemY, -2.0f);
  EXPECT_EQ(a.schemValue, 7);
  EXPECT_EQ(a.userFlags & 1, 1);
  EXPECT_EQ(a.wireColour, 3 + 64 + 42);
  EXPECT_EQ(a.displayFlag, 0);
  EXPECT_EQ(a.displayMode, 1);
  ASSERT_NE(a.transform, nullptr);
  EXPECT_FLOAT_EQ(a.transform[8], 9.0f);
  EXPECT_EQ(list(SI_cid.MODELS).elems[1].wireColour, 42);
  EXPECT_NE(err.find("Element not found ******\n"), std::string::npos);
  ASSERT_EQ(list(SI_cid.SETUP_SOFT).nbElems, 1);
  EXPECT_STREQ(list(SI_cid.SETUP_SOFT).elems[0].fileName->name, "first");
  EXPECT_EQ(scene->endFrame, 100);
  EXPECT_EQ(scene->rate, 30);
  DK_sceneDispose(&scene);
}

// A section the description leaves out does not hide the ones after it:
// without RELATIONS (or without ELEMENTS) the ENVIRONMENT is still read.
// Sections out of order read as before: the first one met in order wins.
TEST_F(DscRead, MissingSectionsLeaveTheEnvironment) {
  const std::string env = "ENVIRONMENT CHAPTER MODELS 0 SCHEM 4 5 6 ;\n"
                          " PLAYCTRL FRAME 3 40 1 1 PAUSE 0 RATE 25 EndOfPLAYCTRL EndOfENVIRONMENT\n";
  const std::string relations = "RELATIONS CHAPTER MODELS CHAPTER MODELS 1 0 110 ; EndOfCHAPTER EndOfRELATIONS\n";
  const struct {
    const char* what;
    std::string text;
    bool elements, relation, environment;
  } cases[] = {
      {"no RELATIONS", "SDSC3.7\n" + kModels + env, true, false, true},
      {"no ELEMENTS", "SDSC3.7\n" + env, false, false, true},
      {"no ELEMENTS, no header", env, false, false, true},
      {"all three", "SDSC3.7\n" + kModels + relations + env, true, true, true},
      {"ENVIRONMENT before RELATIONS", "SDSC3.7\n" + kModels + env + relations, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    DK_Scene* scene = DK_sceneAllocate();
    SIDK_GlbScn = scene;
    ::testing::internal::CaptureStderr();
    read(c.text);
    ::testing::internal::GetCapturedStderr();
    SIDK_GlbScn = nullptr;
    ASSERT_EQ(list(SI_cid.MODELS).nbElems, c.elements ? 3 : 0);
    if (c.elements) {
      EXPECT_EQ(out(SI_cid.MODELS, 1, 1).count, c.relation ? 1 : 0);
      EXPECT_FLOAT_EQ(list(SI_cid.MODELS).elems[0].schemX, c.environment ? 4.0f : 0.0f);
    }
    EXPECT_EQ(scene->startFrame, c.environment ? 3 : 1);
    EXPECT_EQ(scene->endFrame, c.environment ? 40 : 100);
    EXPECT_EQ(scene->rate, c.environment ? 25 : 30);
    DK_sceneDispose(&scene);
  }
}

// Counts and sections cut by the end of the file end the reading there.
TEST_F(DscRead, EveryLoopEndsAtTheEndOfTheFile) {
  read("SDSC3.7\nELEMENTS CHAPTER MODELS NBELEM 2147483647 a.1-0 ROOT ;");
  EXPECT_EQ(list(SI_cid.MODELS).nbElems, 1);
  const std::string full = "SDSC3.7\n" + kModels +
                           "RELATIONS CHAPTER MODELS CHAPTER MODELS 1 0 110 ; 2 0 246 RELDATA MATRIX 1 2 EndOfRELDATA "
                           "SUBREL CHAP MODELS ELEM 0 ; EndOfSUBREL ; EndOfCHAPTER EndOfRELATIONS\n"
                           "ENVIRONMENT CHAPTER MODELS 0 SCHEM 1 2 3 SRT 1 2 ; PLAYCTRL FRAME 1 2 3 4 PAUSE 1 RATE 2 "
                           "EndOfPLAYCTRL EndOfENVIRONMENT";
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    TearDown();
    SetUp();
    read(full.substr(0, cut));
  }
}

}  // namespace

namespace {

// What the writer ends and what it leaves open: empty files, a header
// alone, and cuts inside each section are not whole descriptions.
TEST(DscWhole, OnlyDescriptionsWithEverySectionEndedAreWhole) {
  const std::string whole = "SDSC3.7\n" + kModels +
                            "RELATIONS CHAPTER MODELS CHAPTER MODELS 1 0 110 ; EndOfCHAPTER EndOfRELATIONS\n"
                            "ENVIRONMENT PLAYCTRL FRAME 1 2 3 4 EndOfPLAYCTRL EndOfENVIRONMENT\n";
  const struct {
    std::string text;
    bool whole;
  } cases[] = {
      {"", false},
      {"SDSC3.7\n", false},
      {"SDSC3.7\nELEMENTS CHAPTER MODELS NBELEM 1 a.1-0 ROOT ;", false},
      {whole.substr(0, whole.find("EndOfRELATIONS")), false},
      {whole.substr(0, whole.find("EndOfENVIRONMENT")), false},
      {whole, true},
      {"SDSC3.7\n" + kModels, true},  // no relations and no environment to end
      {kModels + "ENVIRONMENT EndOfENVIRONMENT", true},
  };
  for (const auto& c : cases) {
    DK_Stream s(c.text);
    EXPECT_EQ(si_dscIsWhole(&s), c.whole) << c.text;
    // Rewound for the reader.
    EXPECT_EQ(dk_tell(&s), 0u);
    EXPECT_FALSE(dk_ended(&s));
  }
}

}  // namespace
