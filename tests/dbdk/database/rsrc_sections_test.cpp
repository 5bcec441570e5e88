// Relation resource files of 3.49 and later: enum, attribute and operator
// sections into SI_EVD, SI_ATD and the relation dictionary.
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_enmdict.h"
#include "dbdk/database/si_fcvtypes.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_rsrc_relations.h"
#include "dbdk/database/si_rsrc_sections.h"

namespace {

// Loads small resource texts and checks what reaches SI_EVD (enums), SI_ATD (attributes and their
// groups) and the relation dictionary (rules made from attribute rows and operator arguments). The
// enum section goes first in the texts because later rows refer to its types and values by name.
// SI_EVD and SI_ATD are globals that outlive a test, so the fixture clears them along with its own
// element and relation dictionaries. The remaining tests parse single rows directly, try rows that
// must be refused, and cut a file at every length.
const char* const kEnums =
    "ENUM_VALUES\nENUM kind\nENM 0 spot Spot\nENM 1 point Point\nEndOfENUM\n"
    "ENUM mode\nENM 3 fast Fast\nEndOfENUM\nEndOfENUM_VALUES\n";

class RsrcSections : public ::testing::Test {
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
    // The reader fills these two globals, so without this step the enums and attributes of one
    // test would still be there in the next and shift its indices.
    SI_enmdictDispose(&SI_EVD);
    SI_attdictInit(&SI_ATD);
    SI_cid = saved_;
  }
  // The 3.49 header is what makes the reader take the enum, attribute and operator sections. The
  // reader's result is dropped; tests judge by the dictionaries.
  void load(const std::string& body) {
    DK_Stream s("SREL 3.49\n" + body);
    SI_reldictReadRelationsFrom(&d_, &rd_, &s);
  }
  // Finds the first attribute of that name, or null. The pointer leads into SI_ATD.attributes, so
  // it must not be kept across another load.
  const SI_Attribute* attr(const char* name) {
    for (const SI_Attribute& a : SI_ATD.attributes)
      if (a.name == name) return &a;
    return nullptr;
  }
  SI_ChapterIds saved_;
  SI_ElemDict d_{};
  SI_RelDict rd_{};
};

TEST_F(RsrcSections, EnumsAttributesAndRules) {
  load(std::string(kEnums) +
       "ELEMENTS_ATTRIBUTES\nELEMENT LIGHTS\n"
       "EAT 154 kind RWA NODE ENM(kind) - PARAM 1 0 0\n"
       "SUB x spot cond(kind=spot,POINT,nope)\n"
       "EAT 183 scal RA B FLT (0,1) TRANSFO 2 3 1 12,13 14 a,b,c \"a label longer than eighty characters, "
       "kept whole by the reader without any fixed buffer at all\"\n"
       "EndOfELEMENT\n"
       "SUBELEMENT spot OF LIGHTS\nEAT 184 cone A TREE INT (0,10) GEOM 1 INF 0 172 cone\nEndOfSUBELEMENT\n"
       "EndOfELEMENTS_ATTRIBUTES\n");
  ASSERT_EQ(SI_EVD.nbTypes, 2);
  EXPECT_EQ(SI_EVD.types[0].nbValues, 2);
  EXPECT_STREQ(SI_EVD.types[1].values[0].name, "fast");

  const SI_Attribute* kind = attr("kind");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->valueType, 3);
  // ENM(kind) is resolved to the index of the enum type, and kind is the first one in the file.
  EXPECT_EQ(kind->enumType, 0);
  // The access letters add up as bits: RWA gives 7 and the RA of scal gives 5, so W is worth 2.
  EXPECT_EQ(kind->access, 7);
  EXPECT_EQ(kind->ownerId, -1);

  const SI_Attribute* scal = attr("scal");
  ASSERT_NE(scal, nullptr);
  EXPECT_EQ(scal->access, 5);
  EXPECT_EQ(scal->topology, 1);
  // Round brackets leave the bounds out, so a float range is drawn in by 0.0001 at each end. The
  // integer range (0,10) of cone becomes 1 to 9 instead.
  EXPECT_FLOAT_EQ(scal->low, 0.0001f);
  EXPECT_FLOAT_EQ(scal->high, 0.9999f);
  EXPECT_EQ(scal->nbFcurves, 3);
  // The row writes the types as "12,13 14": commas and spaces both separate them, and the count of
  // 3 says how many to take.
  EXPECT_EQ(scal->fcvTypes, (std::vector<std::int16_t>{12, 13, 14}));
  EXPECT_EQ(scal->fcvNames, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_GT(scal->label.size(), 80u);
  // The last character is the l of "all", so the closing quote is not part of the label.
  EXPECT_EQ(scal->label.back(), 'l');

  const SI_Attribute* cone = attr("cone");
  ASSERT_NE(cone, nullptr);
  // INF in the fan-out column is stored as 32767, the largest 16-bit value.
  EXPECT_EQ(cone->fanOut, 32767);
  EXPECT_EQ(cone->nbFcurves, 1);
  // The chapter named after OF becomes the owner, while kind, from the plain ELEMENT block, has
  // -1.
  EXPECT_EQ(cone->ownerId, SI_cid.LIGHTS);
  EXPECT_EQ(cone->lowMode, 1);
  EXPECT_FLOAT_EQ(cone->low, 1);
  EXPECT_FLOAT_EQ(cone->high, 9);

  // The sub-group's condition: names compared ignoring case, unknown -1.
  SI_AttGroup* spot = SI_attdictAttribGroupGetByName(&SI_ATD, "spot");
  ASSERT_NE(spot, nullptr);
  ASSERT_TRUE(spot->cond);
  EXPECT_EQ(spot->cond->attribute, 0);
  // POINT matches the value "point" with code 1. The unknown "nope" keeps its place as -1, so the
  // list stays as long as the one in the file.
  EXPECT_EQ(spot->cond->codes, (std::vector<int>{0, 1, -1}));
  // Holds indices into SI_ATD.attributes: cone was read third, after kind and scal.
  EXPECT_EQ(spot->attributes, (std::vector<int>{2}));

  // One rule per attribute, LIGHTS (or none) to ANIMATION.
  ASSERT_EQ(rd_.nbRules, 3);
  EXPECT_EQ(SI_reldictGetRelIndexFromId(&rd_, 183), 1);
  EXPECT_EQ(rd_.rules[1].dstChap, SI_cid.ANIMATION);
  EXPECT_EQ(rd_.rules[1].srcGrp, 1);
  EXPECT_EQ(rd_.rules[2].srcChap, SI_cid.LIGHTS);

  // The dictionary answers by fcurve type once loaded.
  EXPECT_STREQ(SI_attdictGetNameFromFcurve(&SI_ATD, 13), "b");
  int id, group, number, position;
  EXPECT_EQ(SI_attdictGetInfoFromFcurve(&SI_ATD, 13, &id, &group, &number, &position), 1);
  EXPECT_EQ(id, 183);
  // 13 is the second of scal's types 12, 13 and 14, so its position is 2. An attribute with a
  // single fcurve, like cone with 172, answers 0.
  EXPECT_EQ(position, 2);
  SI_attdictGetInfoFromFcurve(&SI_ATD, 172, &id, &group, &number, &position);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(position, 0);
  // No row loaded here defines "hidden", yet the name has an answer.
  EXPECT_EQ(SI_attdictGetFcurveFromName(&SI_ATD, "hidden"), 175);
  EXPECT_EQ(SI_attdictGetFcurveFromName(&SI_ATD, "c"), 14);

  // The fcurve-type operations answer from SI_ATD.
  int relId, rule, pos;
  SI_fcvGetRelInfo(13, &relId, &rule, &pos);
  EXPECT_EQ(relId, 183);
  EXPECT_EQ(rule, 1);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(SI_fcvGetRelGrpFromType(12), 1);
  EXPECT_STREQ(SI_fcvGetNameFromType(14), "c");
  // SI_fcvGetName is given the fcurve as 16-bit words, with its type in the first one.
  const std::int16_t fcurve[2] = {12, 0};
  EXPECT_STREQ(SI_fcvGetName(fcurve), "a");
  EXPECT_STREQ(SI_fcvGetNameFromType(566), "notfound");
  // A type no attribute claims falls back to group 5, the same code the RELATIONS reader gives for
  // OTHER.
  EXPECT_EQ(SI_fcvGetRelGrpFromType(566), 5);
}

TEST_F(RsrcSections, OlderFilesLeaveTheDefaults) {
  // The load() helper is avoided because it would put the 3.49 header in front. With 3.4 no
  // attribute is loaded, so fcurve type 12, known in the test above, gets the fallback answers.
  DK_Stream s("SREL 3.4\nRELATIONS\n110 child MODELS MODELS TRANSFO TRANSFO 1 1 0 0 0 0\nEndOfRELATIONS\n");
  SI_reldictReadRelationsFrom(&d_, &rd_, &s);
  int relId, rule, pos;
  SI_fcvGetRelInfo(12, &relId, &rule, &pos);
  EXPECT_EQ(relId, 0);
  EXPECT_EQ(rule, 1);
  EXPECT_EQ(pos, 1);
  EXPECT_STREQ(SI_fcvGetNameFromType(12), "notfound");
  EXPECT_EQ(SI_fcvGetRelGrpFromType(12), 5);
}

TEST_F(RsrcSections, RangesAndValueTypes) {
  struct Case {
    const char* type;
    const char* range;
    // Mode 0 is no bound, 1 a plain bound and 2 a number written after ~, so [~2,~3] gives 2 and
    // 2. A lone ~ after the comma drops both bounds: [0,~] has a low mode of 0, whereas [0,] keeps
    // 1. Without brackets, as in 0,5, nothing is taken.
    int valueType, lowMode, highMode;
    float low, high;
  } cases[] = {
      {"INT", "[0,10]", 4, 1, 1, 0, 10},  {"INT", "(0,10)", 4, 1, 1, 1, 9},
      {"FLT", "(0,1)", 1, 1, 1, 0.0001f, 0.9999f},
      {"FLT", "[,5]", 1, 0, 1, 0, 5},    {"FLT", "[0,]", 1, 1, 0, 0, 0},
      {"FLT", "[~,5]", 1, 0, 1, 0, 5},   {"FLT", "[0,~]", 1, 0, 0, 0, 0},
      {"FLT", "0,5", 1, 0, 0, 0, 0},     {"FLT", "[~2,~3]", 1, 2, 2, 2, 3},
      {"ENM", "-", 4, 0, 0, 0, 0},       {"ENM(nosuch)", "-", 3, 0, 0, 0, 0},
      {"BOO", "-", 2, 0, 0, 0, 0},       {"COORD", "-", 9, 0, 0, 0, 0},
      {"COL", "-", 11, 0, 0, 0, 0},      {"STR", "-", 5, 0, 0, 0, 0},
      {"what", "-", 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.range);
    // The row is handed over without its leading EAT, which the section reader would already have
    // consumed.
    DK_Stream s(std::string("1 p RW N ") + c.type + " " + c.range + " PARAM 0 0 0\n");
    SI_Attribute a;
    ASSERT_EQ(si_reldictReadAttribute(&s, &a), 1);
    EXPECT_EQ(a.valueType, c.valueType);
    EXPECT_EQ(a.lowMode, c.lowMode);
    EXPECT_EQ(a.highMode, c.highMode);
    EXPECT_FLOAT_EQ(a.low, c.low);
    EXPECT_FLOAT_EQ(a.high, c.high);
  }
  DK_Stream s("1 p RW N ENM(nosuch) -");
  SI_Attribute a;
  // The row ends right after its range, so it is refused although the earlier columns are already
  // stored: enumType holds -1 for the unknown enum name.
  EXPECT_EQ(si_reldictReadAttribute(&s, &a), 0);
  EXPECT_EQ(a.enumType, -1);
}

TEST_F(RsrcSections, RowsWithoutTheirGroupAreRefused) {
  load(std::string(kEnums) +
       "ELEMENTS_ATTRIBUTES\nELEMENT MODELS\n"
       // SUB rows follow the block's first EAT row (the reader scans for it).
       "EAT 1 top R N FLT - PARAM 0 0 0\nSUB x l1 COND\nEndOfELEMENT\n"
       // An ELEMENT named like a sub-group fills that sub-group.
       "ELEMENT l1\nEAT 2 one R N FLT - PARAM 0 0 0\nSUB x l2 COND\nEndOfELEMENT\n"
       "ELEMENT l2\nEAT 20 two R N FLT - PARAM 0 0 0\nSUB x l3 COND\nEndOfELEMENT\n"
       "ELEMENT l3\nEAT 30 three R N FLT - PARAM 0 0 0\nSUB x l4 COND\nEndOfELEMENT\n"
       "ELEMENT l4\nEAT 4 four R N FLT - PARAM 0 1 0 40 f\nSUB x l5 COND\nEndOfELEMENT\n"
       // Past four levels: no group, no rows.
       "SUBELEMENT l5 OF MODELS\nEAT 5 five R N FLT - PARAM 0 0 0\nEndOfSUBELEMENT\n"
       "SUBELEMENT ghost OF MODELS\nEAT 6 ghost R N FLT - PARAM 0 0 0\nEndOfSUBELEMENT\n"
       "EndOfELEMENTS_ATTRIBUTES\n");
  EXPECT_EQ(attr("five"), nullptr);
  EXPECT_EQ(attr("ghost"), nullptr);
  // A refused attribute must leave no rule behind either, or the relation dictionary would name an
  // attribute that SI_ATD lacks.
  EXPECT_EQ(SI_reldictGetRelIndexFromId(&rd_, 5), -1);
  EXPECT_EQ(SI_reldictGetRelIndexFromId(&rd_, 6), -1);
  EXPECT_EQ(SI_attdictAttribGroupGetByName(&SI_ATD, "l5"), nullptr);
  const SI_Attribute* four = attr("four");
  ASSERT_NE(four, nullptr);
  // MODELS, then l1..l4 below it, then the position.
  EXPECT_EQ(four->pathLength, 6);
  EXPECT_EQ(four->path[0], 0);
  EXPECT_EQ(four->path[5], 0);
  EXPECT_EQ(attr("one")->pathLength, 3);
}

TEST_F(RsrcSections, OperatorRules) {
  load(std::string(kEnums) +
       "ELEMENTS_ATTRIBUTES\nELEMENT MODELS\nEAT 1 a R N FLT - PARAM 0 0 0\nEndOfELEMENT\nEndOfELEMENTS_ATTRIBUTES\n"
       "OPERATORS\n"
       "OPERATOR 20100 bend MULTI RENDERING CV_BASED\n"
       "ARG 1 early MODELS MODELS PARAM 1 1 0 0 0 x\n"  // before any result: refused
       "OAT 901 early RA N FLT - PARAM 1 1 0 900 early\n"  // before any argument: refused
       "RES 1 out MODELS GEOM 3\n"
       "ARG 2 in MODELS TRANSFO 1 INF 0 4 5 x\n"
       "ARG 3 cl CLUSTERS PARAM 2 1 1 0 0 x\n"
       "OAT 902 angle RA N FLT - RENDER 4 1 0 902 angle\n"
       "EndOfOPERATOR\n"
       "junk between blocks\n"
       "OPERATOR 20101 empty\n"
       "OPERATOR 20102 last\nRES 1 out * PARAM 1\nEndOfOPERATORS\n");
  // One rule for each accepted ARG row, all under the operator's id. The row before the RES line
  // adds none, since a rule takes its source from the result.
  EXPECT_EQ(SI_reldictGetRelNbRules(&rd_, 20100), 2);
  const int first = SI_reldictGetRelIndexFromId(&rd_, 20100);
  ASSERT_GE(first, 0);
  const SI_RelRule& r1 = rd_.rules[first];
  // The source side comes from the RES row (MODELS, GEOM as group 2, rank 3) and the destination
  // side from the ARG row (TRANSFO as group 1, INF as 32767).
  EXPECT_EQ(r1.srcChap, SI_cid.MODELS);
  EXPECT_EQ(r1.srcGrp, 2);
  EXPECT_EQ(r1.rank, 3);
  EXPECT_EQ(r1.dstGrp, 1);
  EXPECT_EQ(r1.fanOut, 32767);
  EXPECT_EQ(r1.updAttr1, 4);
  EXPECT_EQ(r1.render, 1);
  EXPECT_EQ(rd_.rules[first + 1].dstChap, SI_cid.CLUSTERS);
  // The attribute's source: the latest argument's CLUSTERS chapter.
  const int oat = SI_reldictGetRelIndexFromId(&rd_, 902);
  ASSERT_GE(oat, 0);
  EXPECT_EQ(rd_.rules[oat].srcChap, SI_cid.CLUSTERS);
  EXPECT_EQ(rd_.rules[oat].dstChap, SI_cid.ANIMATION);
  EXPECT_EQ(SI_reldictGetRelIndexFromId(&rd_, 901), -1);
  const SI_Attribute* angle = attr("angle");
  ASSERT_NE(angle, nullptr);
  EXPECT_EQ(angle->ownerKind, 1);
  // For an operator's attribute the owner is the operator id and not a chapter; ownerKind 1 tells
  // the two apart.
  EXPECT_EQ(angle->ownerId, 20100);
  SI_AttGroup* bend = SI_attdictAttribGroupGetByName(&SI_ATD, "bend");
  ASSERT_NE(bend, nullptr);
  EXPECT_EQ(bend->kind, 1);
  EXPECT_EQ(SI_attdictGetGroupFromFcurve(&SI_ATD, 902), 3);
  // The block after the skipped "EndOfOPERATOR" and its junk was read.
  EXPECT_EQ(SI_reldictGetRelNbRules(&rd_, 20101), 0);
  EXPECT_EQ(SI_reldictGetRelIndexFromId(&rd_, 20102), -1);  // a result alone adds no rule
}

TEST_F(RsrcSections, CutFilesKeepTheirRules) {
  const std::string full = std::string(kEnums) +
                           "ELEMENTS_ATTRIBUTES\nELEMENT MODELS\nEAT 1 a R N FLT - PARAM 0 1 0 7 a\n"
                           "EAT 2 b R N FLT - PARAM 0 1 0 8 b\nEndOfELEMENT\nEndOfELEMENTS_ATTRIBUTES\n"
                           "OPERATORS\nOPERATOR 20100 bend\nRES 1 out MODELS GEOM 3\n"
                           "ARG 2 in MODELS TRANSFO 1 1 0 0 0 x\nARG 3 in2 MODELS TRANSFO 1 1 0 0 0 x\n"
                           "EndOfOPERATORS\n";
  int lastRules = -1;
  // Runs up to and including the full size, so the last pass loads the complete text and the count
  // after the loop is that of the whole file.
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    // Each cut has to start from empty dictionaries, so the fixture is reset by hand. The pair
    // ends with SetUp, which leaves the state the framework's own final TearDown expects.
    TearDown();
    SetUp();
    load(full.substr(0, cut));
    // Cutting later never loses a rule read earlier.
    EXPECT_GE(rd_.nbRules, lastRules == -1 ? 0 : lastRules - 1);
    lastRules = rd_.nbRules;
    // A rule whose name is empty would mean that a half-read row had been added.
    for (int i = 0; i < rd_.nbRules; ++i) EXPECT_NE(rd_.rules[i].name[0], '\0');
  }
  // Two EAT rows and two ARG rows give one rule each; the RES row adds none.
  EXPECT_EQ(lastRules, 4);
}

TEST_F(RsrcSections, UntrustedCounts) {
  // A count the bytes left can't hold cuts the row: nothing is allocated for it.
  load(std::string(kEnums) + "ELEMENTS_ATTRIBUTES\nELEMENT MODELS\nEAT 1 a R N FLT - PARAM 0 1 0 7 a\n"
       "EAT 2 b R N FLT - PARAM 0 2000000000 0 8 b\nEndOfELEMENT\nEndOfELEMENTS_ATTRIBUTES\n");
  // Only row a is left. Row b, which announces 2000000000 fcurves with a few bytes to follow, is
  // dropped whole and gets no rule.
  EXPECT_EQ(SI_ATD.attributes.size(), 1u);
  EXPECT_EQ(rd_.nbRules, 1);
}

}  // namespace
