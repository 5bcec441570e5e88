// Our own Relations.rsrc (dbdk/data), loaded through the real readers: the
// element kinds, a curve for every animatable type that lands on an element
// with an animation container, the relations' chapters and groups, and no
// name the expression scanner would take for one of its own words.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_dbi.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_enmdict.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_fcvtypes.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_rsrc_relations.h"
#include "dbdk/dk_stream.h"

int si_getPredefTok(const char* word);
int si_getElemTypeTok(const char* word);

namespace {

const std::string kPath = std::string(VX_SOURCE_DIR) + "/dbdk/data/Relations.rsrc";

class RelationsData : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SI_cid;
    SI_elemdictInit(&d_);
    SI_elemdictLoadChapters(&d_, &SI_cid, 1);
    lists_ = d_.nbLists;
    SI_reldictInit(&rd_);
    ASSERT_EQ(SI_dbLoadRelationDictionary(&d_, &rd_, kPath.c_str(), 1), 1) << kPath;
  }
  void TearDown() override {
    SI_reldictDispose(&rd_);
    SI_elemdictDispose(&d_, 0);
    SI_enmdictDispose(&SI_EVD);
    SI_attdictInit(&SI_ATD);
    SI_cid = saved_;
  }
  struct Rule {
    int src, dst, srcGrp, dstGrp, rank, fan;
  };
  Rule rule(int id, int n) {
    Rule r{-99, -99, -99, -99, -99, -99};
    EXPECT_EQ(SI_reldictGetRelAttributes(&rd_, id, n, 0, &r.src, &r.dst, &r.srcGrp, &r.dstGrp, &r.rank, &r.fan), 1)
        << "relation " << id << " rule " << n;
    return r;
  }
  SI_ChapterIds saved_{};
  SI_ElemDict d_{};
  SI_RelDict rd_{};
  int lists_ = 0;
};

// Every type with a slot in its element record, and 154, 183 and 184.
std::set<int> animatableTypes() {
  std::set<int> types{154, 183, 184};
  for (int t = 1; t <= 258; ++t)
    if (DK_fcvGetDKidFromType(t) >= 0) types.insert(t);
  return types;
}

TEST_F(RelationsData, EveryChapterNamedExistsAndTheKindsAreEnums) {
  EXPECT_EQ(d_.nbLists, lists_);  // a misspelt chapter would have added a list
  const int type = SI_enmdictEnumTypeGetName(&SI_EVD, "objtype");
  ASSERT_GE(type, 0);
  const char* kinds[] = {"MOD", "CAM", "LIG", "MAT", "T2D", "T3D", "WAV", "CHN"};
  ASSERT_EQ(SI_EVD.types[type].nbValues, 8);
  for (int code = 0; code < 8; ++code) {
    SCOPED_TRACE(kinds[code]);
    EXPECT_STREQ(SI_enmdictEnumCodeGetByValue(&SI_EVD, type, code), kinds[code]);
    int found = -1;
    const SI_EnumValue* v = SI_enmdictEnumValGetByAnyCode(&SI_EVD, &found, kinds[code]);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(found, type);
    EXPECT_EQ(v->code, code);
  }
}

// Each curve: a name of its own without "_", a relation with at least the
// rules its rule number asks, each from a chapter with an animation
// container to ANIMATION.
TEST_F(RelationsData, EveryAnimatableTypeHasItsAttribute) {
  std::set<std::string> names;
  for (int t : animatableTypes()) {
    SCOPED_TRACE(t);
    ASSERT_GE(SI_attdictFindFcurve(&SI_ATD, t), 0);
    const std::string name = SI_attdictGetNameFromFcurve(&SI_ATD, t);
    EXPECT_NE(name, "notfound");
    EXPECT_EQ(name.find('_'), std::string::npos);
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_EQ(SI_attdictGetFcurveFromName(&SI_ATD, name.c_str()), t);
    int id = -1, number = -1, position = -1;
    SI_fcvGetRelInfo(t, &id, &number, &position);
    EXPECT_EQ(number, si_attdictFcurveRuleNumber(t));
    EXPECT_EQ(position, 0);
    ASSERT_GE(SI_reldictGetRelNbRules(&rd_, id), number) << "relation " << id;
    int group = -1;
    const int chapter = SI_reldictGetRelChapGrp(&rd_, id, &group);
    EXPECT_NE(SI_relGetAnimFRelFromChapter(chapter), -1) << "chapter " << chapter;
    EXPECT_EQ(group, SI_fcvGetRelGrpFromType(t));
    for (int n = 1; n <= number; ++n) {
      const Rule r = rule(id, n);
      EXPECT_EQ(r.src, chapter);
      EXPECT_EQ(r.dst, SI_cid.ANIMATION);
      EXPECT_EQ(r.dstGrp, 0);
    }
  }
  // Types without a slot have no attribute.
  for (int t : {0, 179, 190, 197, 259, 566}) EXPECT_EQ(SI_attdictFindFcurve(&SI_ATD, t), -1) << t;
}

TEST_F(RelationsData, CurvesLandWhereTheOtherChaptersLookForThem) {
  const struct {
    int type, relation;
    std::int32_t SI_ChapterIds::*chapter;
  } cases[] = {
      {1, 3001, &SI_ChapterIds::MODELS},      {7, 3007, &SI_ChapterIds::MODELS},
      {8, 201, &SI_ChapterIds::SHAPES},       {154, 202, &SI_ChapterIds::SHAPES},
      {183, 701, &SI_ChapterIds::CLUSTERS},   {184, 702, &SI_ChapterIds::CLUSTERS},
      {66, 3066, &SI_ChapterIds::LATTICES},   {12, 3012, &SI_ChapterIds::CAMERAS},
      {177, 3177, &SI_ChapterIds::CAMERAS},   {176, 3176, &SI_ChapterIds::LIGHTS},
      {45, 3045, &SI_ChapterIds::MATERIALS},  {43, 3043, &SI_ChapterIds::TEXTURES2D},
      {68, 3068, &SI_ChapterIds::TEXTURES3D}, {172, 3172, &SI_ChapterIds::WAVES},
      {60, 3060, &SI_ChapterIds::SCENES},     {240, 3240, &SI_ChapterIds::MODELS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    int id = -1, number = -1, position = -1;
    SI_fcvGetRelInfo(c.type, &id, &number, &position);
    EXPECT_EQ(id, c.relation);
    int group = -1;
    EXPECT_EQ(SI_reldictGetRelChapGrp(&rd_, id, &group), SI_cid.*c.chapter);
  }
  // The names the dictionary stands in for when it lacks them.
  EXPECT_EQ(SI_attdictGetFcurveFromName(&SI_ATD, "hidden"), 175);
  EXPECT_EQ(SI_attdictGetFcurveFromName(&SI_ATD, "camhid"), 177);
  EXPECT_EQ(SI_attdictGetFcurveFromName(&SI_ATD, "mdlhid"), 175);
  EXPECT_STREQ(SI_fcvGetNameFromType(175), "mdlhid");
  EXPECT_STREQ(SI_fcvGetNameFromType(566), "notfound");
  EXPECT_EQ(SI_fcvGetRelGrpFromType(566), 5);
}

TEST_F(RelationsData, ValueTypesAndRanges) {
  auto owner = [](int type) -> const SI_Attribute& {
    const int at = SI_attdictFindFcurve(&SI_ATD, type);
    return SI_ATD.attributes[SI_ATD.index[at].attribute];
  };
  const struct {
    int type, valueType, lowMode, highMode;
    float low, high;
  } cases[] = {
      {178, 4, 1, 1, 0, 3},    // MDL_ALGO: INT [0,3]
      {175, 2, 0, 0, 0, 0},    // MDL_HID: BOO
      {25, 1, 1, 1, 0, 180},   // LIG_CONE: degrees
      {22, 1, 1, 1, 0, 1},     // LIG_COL_R
      {12, 1, 0, 0, 0, 0},     // CAM_FOV: no range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const SI_Attribute& a = owner(c.type);
    EXPECT_EQ(a.valueType, c.valueType);
    EXPECT_EQ(a.lowMode, c.lowMode);
    EXPECT_EQ(a.highMode, c.highMode);
    EXPECT_EQ(a.low, c.low);
    EXPECT_EQ(a.high, c.high);
    EXPECT_NE(a.access & 4, 0);  // animatable
    EXPECT_TRUE(a.hasLabel);
  }
  // The element kind selects the sub-groups.
  const int kind = si_attdictAttributeFindNoCase(&SI_ATD, "OBJKIND");
  ASSERT_GE(kind, 0);
  EXPECT_EQ(SI_ATD.attributes[kind].valueType, 3);
  const SI_AttGroup* lights = SI_attdictAttribGroupGetByName(&SI_ATD, "LIGHTS");
  ASSERT_NE(lights, nullptr);
  ASSERT_NE(lights->cond, nullptr);
  EXPECT_EQ(lights->cond->attribute, kind);
  EXPECT_EQ(lights->cond->codes, std::vector<int>{2});
  EXPECT_EQ(owner(176).pathLength, 3);  // OBJECT, LIGHTS, position
}

TEST_F(RelationsData, RelationsJoinTheirChaptersAndGroups) {
  const int M = SI_cid.MODELS, C = SI_cid.CAMERAS, L = SI_cid.LIGHTS, A = SI_cid.ANIMATION, X = SI_ANY_CHAPTER;
  const struct {
    int id, rule, src, dst, srcGrp, dstGrp;
  } cases[] = {
      {110, 1, M, M, 1, 1},
      {207, 1, M, M, 1, 1},
      {200, 1, M, SI_cid.SHAPES, 2, 0},
      {210, 1, M, SI_cid.LATTICES, 2, 0},
      {215, 1, M, SI_cid.LATTICES, 2, 0},
      {246, 1, M, M, 2, 1},
      {246, 2, M, SI_cid.CLUSTERS, 2, 0},
      {126, 3, M, SI_cid.CLUSTERS, 1, 0},
      {300, 1, M, SI_cid.MATERIALS, 3, 0},
      {400, 1, M, SI_cid.TEXTURES2D, 3, 0},
      {401, 1, SI_cid.MATERIALS, SI_cid.TEXTURES2D, 3, 0},
      {500, 1, M, SI_cid.TEXTURES3D, 3, 0},
      {501, 1, SI_cid.MATERIALS, SI_cid.TEXTURES3D, 3, 0},
      {550, 1, X, X, 3, 0},
      {600, 2, M, SI_cid.WAVES, 2, 5},
      {612, 2, SI_cid.WAVES, M, 1, 5},
      {700, 1, M, SI_cid.CLUSTERS, 2, 0},
      {801, 1, M, M, 1, 5},
      {1110, 1, C, C, 1, 1},
      {1112, 2, C, M, 1, 5},
      {2110, 1, L, L, 1, 1},
      {2114, 2, L, M, 1, 5},
      {11000, 1, X, A, 0, 0},
      {20010, 1, X, X, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " rule " << c.rule);
    const Rule r = rule(c.id, c.rule);
    EXPECT_EQ(r.src, c.src);
    EXPECT_EQ(r.dst, c.dst);
    EXPECT_EQ(r.srcGrp, c.srcGrp);
    EXPECT_EQ(r.dstGrp, c.dstGrp);
  }
  EXPECT_EQ(SI_reldictCheckUnCompleteRelation(&rd_, 550), 1);
  EXPECT_EQ(SI_reldictCheckUnCompleteRelation(&rd_, 300), 0);
  // Each chapter's animation container, from the chapter to ANIMATION.
  for (int chapter = 0; chapter < d_.nbLists; ++chapter) {
    const int id = SI_relGetAnimFRelFromChapter(chapter);
    if (id < 0) continue;
    SCOPED_TRACE(id);
    const Rule r = rule(id, 1);
    EXPECT_EQ(r.src, chapter);
    EXPECT_EQ(r.dst, A);
    EXPECT_EQ(r.srcGrp, 0);
    EXPECT_EQ(r.dstGrp, 0);
  }
  // The ids whose links take a second rule.
  for (int id : {112, 124, 220, 221, 230, 231, 250, 251, 252, 253, 255, 600, 601, 612, 1112, 1114, 2112, 2114})
    EXPECT_EQ(SI_reldictGetRelNbRules(&rd_, id), 2) << id;
  EXPECT_EQ(SI_reldictGetRelNbRules(&rd_, 126), 3);
  EXPECT_EQ(SI_reldictGetRelNbRules(&rd_, 110), 1);
}

// A scene load reads each relation it turns into a descriptor or a record
// field from one group of its owners' side: the file rules it from that
// chapter and group, and a twin rule (the second of a link) differs from
// the first in its target group, so that the load passes over the twin.
TEST_F(RelationsData, EveryRelationTheSceneLoadReadsIsRuledWhereItLooks) {
  int ruled = 0;
  for (const SI_SceneRelationPass& pass : si_dbSceneRelationPasses()) {
    for (const std::int32_t id : pass.ids) {
      if (SI_reldictGetRelIndexFromId(&rd_, id) < 0) continue;  // a relation our file has not
      SCOPED_TRACE(id);
      ++ruled;
      const Rule first = rule(id, 1);
      if (first.src != SI_ANY_CHAPTER) {
        EXPECT_EQ(first.src, SI_cid.*pass.chapter);
      }
      EXPECT_EQ(first.srcGrp, pass.group);
      for (int n = 2; n <= SI_reldictGetRelNbRules(&rd_, id); ++n) {
        const Rule twin = rule(id, n);
        if (twin.src == first.src && twin.dst == first.dst && twin.srcGrp == first.srcGrp) {
          EXPECT_NE(twin.dstGrp, first.dstGrp) << "rule " << n;
        }
      }
    }
  }
  EXPECT_GT(ruled, 30);
}

// Every name the scanner may meet (relation names, enum codes, curve names)
// is neither a function keyword nor a predefined word, and names one
// relation only.
TEST_F(RelationsData, NoNameIsAWordOfTheExpressions) {
  std::set<std::string> words;
  for (int i = 0; i < rd_.nbRules; ++i) {
    const SI_RelRule& r = rd_.rules[i];
    ASSERT_NE(r.name, nullptr);
    words.insert(r.name);
    EXPECT_EQ(SI_reldictGetRelIdByName(&rd_, r.name), r.id) << r.name;
  }
  for (int t = 0; t < SI_EVD.nbTypes; ++t)
    for (int v = 0; v < SI_EVD.types[t].nbValues; ++v) words.insert(SI_EVD.types[t].values[v].name);
  for (int t : animatableTypes()) words.insert(SI_attdictGetNameFromFcurve(&SI_ATD, t));
  EXPECT_GT(words.size(), 300u);
  for (const std::string& w : words) {
    SCOPED_TRACE(w);
    EXPECT_EQ(si_getFctIndex(w.c_str()), -1);
    EXPECT_EQ(si_getPredefTok(w.c_str()), -1);
  }
  // The kinds are the element-type words, which the enum codes shadow.
  EXPECT_NE(si_getElemTypeTok("CHN"), -1);
}

// Expressions name parameters by the curve names of the file and element
// kinds by its enum codes.
TEST_F(RelationsData, ExpressionsUseTheDictionaries) {
  const struct {
    const char* text;
    int type;
    std::int32_t SI_ChapterIds::*chapter;
    const char* message;  // "" accepted
  } cases[] = {
      {"cube.mdlsclx = 1", 1, &SI_ChapterIds::MODELS, ""},
      {"MOD cube.G.mdlposx = 1", 139, &SI_ChapterIds::MODELS, ""},
      {"CAM cam1.camfov = 1", 12, &SI_ChapterIds::CAMERAS, ""},
      {"LIG l1.ligcone = 1", 25, &SI_ChapterIds::LIGHTS, ""},
      {"MAT m.matdiffr = 1", 48, &SI_ChapterIds::MATERIALS, ""},
      {"T2D t.txtrot = 1", 44, &SI_ChapterIds::TEXTURES2D, ""},
      {"T3D t.txt3dblend = 1", 155, &SI_ChapterIds::TEXTURES3D, ""},
      {"WAV w.wavspd = 1", 174, &SI_ChapterIds::WAVES, ""},
      {"cube.hidden = 1", 175, &SI_ChapterIds::MODELS, ""},
      {"cube.mdlhid_on = 1", 175, &SI_ChapterIds::MODELS, ""},  // looked up by the text before "_"
      {"cube.sweight_2 = 1", 154, &SI_ChapterIds::MODELS, ""},
      {"cube.mdlwcluster_arm_1 = 1", 184, &SI_ChapterIds::MODELS, ""},
      {"cube.sweight = 1", 0, nullptr, "Information doesn't match the type of shape parameter."},
      {"cube.G.mdlhid = 1", 0, nullptr, ".G or .L not allowed for the given parameter."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SI_Expression* e = nullptr;
    const char* err = SI_genCusExprParsingTree(c.text, nullptr, 0, &e, 0, nullptr);
    EXPECT_EQ(std::string(si_expGetMessage()), c.message);
    if (!err && c.chapter) {
      const SI_ExprValue* target = si_expGetParamValue(e->root->left.node);
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(target->u.param->fcurveType, c.type);
      EXPECT_EQ(target->u.param->chapter, SI_cid.*c.chapter);
    }
    EXPECT_EQ(err == nullptr, c.chapter != nullptr);
    SI_expressDataDispose(e);
    std::free(e);
  }
  // A stored body names its target by the curve's name and reads back.
  SI_Expression* e = nullptr;
  ASSERT_EQ(SI_genCusExprParsingTree("CAM cam1.camroll = MOD cube.mdlroty * 2", nullptr, 0, &e, 0, nullptr), nullptr);
  DK_Stream out;
  ASSERT_EQ(SI_expressionWrite(&out, e), 1);
  const std::string body = dk_text(out);
  EXPECT_EQ(body.rfind("CAM  camroll ret_el", 0), 0u) << body;
  DK_Stream in(body);
  SI_Expression* back = SI_expressionRead(&in);
  ASSERT_NE(back, nullptr) << si_expGetMessage();
  DK_Stream again;
  SI_expressionWrite(&again, back);
  EXPECT_EQ(dk_text(again), body);
  for (SI_Expression* x : {e, back}) {
    SI_expressDataDispose(x);
    std::free(x);
  }
}

}  // namespace
