// Relation resource files: header and format choice, the RELATIONS rows,
// chapter and group columns, files cut short.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_rsrc_relations.h"

namespace {

class RsrcRelations : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SI_cid;
    SI_elemdictInit(&d_);
    SI_elemdictLoadChapters(&d_, &SI_cid, 1);
    SI_reldictInit(&rd_);
  }
  void TearDown() override {
    SI_reldictDispose(&rd_);
    SI_elemdictDispose(&d_, 0);
    SI_cid = saved_;
  }
  int load(const std::string& text) {
    DK_Stream s(text);
    return SI_reldictReadRelationsFrom(&d_, &rd_, &s);
  }
  SI_ChapterIds saved_;
  SI_ElemDict d_{};
  SI_RelDict rd_{};
};

TEST_F(RsrcRelations, ColumnsFollowTheHeader) {
  struct Case {
    const char* text;
    int nbRules;
    int upd1, upd2;
  } cases[] = {
      // No tag: nine columns, update-list attributes 0.
      {"RELATIONS\n110 child MODELS MODELS TRANSFO TRANSFO 1 1 0\n"
       "300 material MODELS MATERIALS RENDER PARAM 3 1 1\nEndOfRELATIONS\n",
       2, 0, 0},
      // SREL below 3.49: twelve columns.
      {"SREL 3.4\nRELATIONS\n110 child MODELS MODELS TRANSFO TRANSFO 1 1 0 7 8 9\n"
       "300 material MODELS MATERIALS RENDER PARAM 3 1 1 4 5 6\nEndOfRELATIONS\n",
       2, 7, 8},
      // From 3.49 on the RELATIONS section is not read.
      {"SREL 3.49\nRELATIONS\n110 child MODELS MODELS TRANSFO TRANSFO 1 1 0 7 8 9\nEndOfRELATIONS\n", 0, 0, 0},
      // No RELATIONS at all.
      {"SREL 3.0\nNOTHING HERE\n", 0, 0, 0},
      // Cut inside the second row: the first is kept, the cut one dropped.
      {"SREL 3.0\nRELATIONS\n110 child MODELS MODELS TRANSFO TRANSFO 1 1 0 7 8 9\n300 mat", 1, 7, 8},
      // The last row ends with the file.
      {"RELATIONS\n110 child MODELS MODELS TRANSFO TRANSFO 1 1 0", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SI_reldictDispose(&rd_);
    EXPECT_EQ(load(c.text), 1);
    ASSERT_EQ(rd_.nbRules, c.nbRules);
    if (!c.nbRules) continue;
    const SI_RelRule& r = rd_.rules[0];
    EXPECT_EQ(r.id, 110);
    EXPECT_STREQ(r.name, "child");
    EXPECT_EQ(r.srcChap, SI_cid.MODELS);
    EXPECT_EQ(r.dstChap, SI_cid.MODELS);
    EXPECT_EQ(r.srcGrp, 1);
    EXPECT_EQ(r.rank, 1);
    EXPECT_EQ(r.fanOut, 1);
    EXPECT_EQ(r.updAttr1, c.upd1);
    EXPECT_EQ(r.updAttr2, c.upd2);
    EXPECT_EQ(r.active, 1);
    EXPECT_EQ(r.render, 0);
    EXPECT_EQ(r.block.values[1], 1);
  }
  // The nine-column file read its second row in step.
  SI_reldictDispose(&rd_);
  load(cases[0].text);
  EXPECT_EQ(SI_reldictGetRelChapGrp(&rd_, 300, nullptr) , SI_cid.MODELS);
}

TEST_F(RsrcRelations, ChaptersAndGroups) {
  const int before = d_.nbLists;
  load("RELATIONS\n550 shader * SHADERS OTHER CUSTOM 2 32767 0\n"
       "551 odd MODELS MODELS SCALE RELGR_GEOM 1 1 0\n"
       "552 odd2 MODELS MODELS ROTN param 1 1 0\n"
       "550 again MODELS MODELS PARAM PARAM 1 1 0\nEndOfRELATIONS\n");
  ASSERT_EQ(rd_.nbRules, 4);
  EXPECT_EQ(rd_.rules[0].srcChap, SI_ANY_CHAPTER);
  EXPECT_EQ(SI_reldictCheckUnCompleteRelation(&rd_, 550), 1);
  EXPECT_EQ(SI_reldictCheckUnCompleteRelation(&rd_, 551), 0);
  // A chapter name the dictionary lacks becomes a list of its own, once.
  EXPECT_EQ(d_.nbLists, before + 1);
  EXPECT_EQ(rd_.rules[0].dstChap, SI_elemdictFindListByName(&d_, "SHADERS"));
  EXPECT_EQ(rd_.rules[0].srcGrp, 5);
  EXPECT_EQ(rd_.rules[0].dstGrp, 4);
  // Keywords are compared whole and with their case.
  EXPECT_EQ(rd_.rules[1].srcGrp, -1);
  EXPECT_EQ(rd_.rules[1].dstGrp, 2);
  EXPECT_EQ(rd_.rules[2].srcGrp, 1);
  EXPECT_EQ(rd_.rules[2].dstGrp, -1);
  // Rules of one id that are not adjacent: only the first run counts.
  EXPECT_EQ(SI_reldictGetRelNbRules(&rd_, 550), 1);
  EXPECT_STREQ(SI_reldictGetRelName(&rd_, 550), "shader");
}

TEST_F(RsrcRelations, FilesOnDisk) {
  const std::string path = ::testing::TempDir() + "rsrc_relations_test_" + std::to_string(::getpid()) + ".rsrc";
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("SREL 3.0\nRELATIONS\n15004 anim SCENES ANIMATION PARAM PARAM 1 1 0 0 0 0\nEndOfRELATIONS\n", f);
  std::fclose(f);
  EXPECT_EQ(SI_dbLoadRelationDictionary(&d_, &rd_, path.c_str(), 1), 1);
  EXPECT_EQ(SI_reldictGetRelIndexFromId(&rd_, 15004), 0);
  std::remove(path.c_str());
  EXPECT_EQ(SI_dbLoadRelationDictionary(&d_, &rd_, path.c_str(), 1), 0);
  EXPECT_EQ(SI_reldictReadRelations(&d_, &rd_, nullptr), 0);
  EXPECT_EQ(rd_.nbRules, 1);
}

}  // namespace
