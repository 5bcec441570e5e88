// Relations between elements: both ends, rank order, counts, repeats,
// removal with the driving animation, iteration.
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_settings.h"

namespace {

// Checks the links between elements over a small dictionary that is built anew for each fixture
// test. SetUp loads the chapters, registers the relation rules and adds three models, three
// materials and two animations, so tests name elements by index from 0. Adding a relation puts an
// entry in an out group of the source and a mirror in an in group of the destination, and the
// tests compare both sides after adds, walks and removals. Walks keep their place inside the group
// itself, so the order of calls within a test matters. The last test works on the current
// dictionary instead.
class Relations : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading the chapters takes the address of the global SI_cid, so its old value is kept here
    // and put back in TearDown.
    saved_ = SI_cid;
    SI_elemdictInit(&d_);
    SI_elemdictLoadChapters(&d_, &SI_cid, 1);
    SI_reldictInit(&rd_);
    m_ = SI_cid.MODELS;
    t_ = SI_cid.MATERIALS;
    a_ = SI_cid.ANIMATION;
    // id, source and destination chapters and groups, rank, fan-out.
    rule(201, m_, t_, 3, 3, 2, 32767);
    // Ranks 2, 1 and 3 for 201, 202 and 203 make rank order differ from both id order and the
    // order of adding; with equal ranks the order checks would prove nothing.
    rule(202, m_, t_, 3, 3, 1, 32767);
    rule(203, m_, t_, 3, 3, 3, 32767);
    // The last argument limits how many targets one source may have: 300 takes a single one, 400
    // takes three.
    rule(300, m_, t_, 2, 2, 5, 1);
    rule(400, m_, t_, 2, 2, 6, 3);
    rule(110, m_, a_, 1, 0, 1, 32767);
    rule(500, m_, t_, 4, 4, 1, 32767);
    rule(250, m_, t_, 5, 5, 1, 32767);
    // These share group 5 and rank 1 with 250, so entries there stay in the order they were added.
    for (int id : {246, 247, 551, 10000, 20000, 20010}) rule(id, m_, t_, 5, 5, 1, 32767);
    rule(600, m_, t_, 6, 0, 1, 32767);                // a group outside 0..5
    rule(601, SI_ANY_CHAPTER, t_, 0, 0, 1, 32767);  // any chapter
    // Tests rely on these counts: material 3 and model 9 are used as elements that do not exist.
    for (int i = 0; i < 3; ++i) add(m_);
    for (int i = 0; i < 3; ++i) add(t_);
    for (int i = 0; i < 2; ++i) add(a_);
  }
  void TearDown() override {
    SI_elemdictDispose(&d_, 0);
    SI_reldictDispose(&rd_);
    SI_cid = saved_;
  }
  // Each id gets a single rule here, which is why asking for rule 2 of 201 must fail.
  void rule(int id, int sc, int dc, int sg, int dg, int rank, int fanOut) {
    SI_reldictAddRelation(&rd_, "r", id, sc, dc, sg, dg, rank, fanOut, 0, 0, 0, nullptr, 1);
  }
  void add(int chapter) { SI_elemdictAddElem(&d_, chapter, SI_dbListNodeAllocate(), nullptr, 0, nullptr, 0); }
  // Points straight into the chapter's element array; the index is not checked.
  SI_Elem* at(int chapter, int i) { return &d_.lists[chapter].elems[i]; }
  std::vector<int> relids(const SI_RelGroup& g) {
    std::vector<int> v;
    for (int i = 0; i < g.count; ++i) v.push_back(g.entries[i].relid);
    return v;
  }
  std::vector<int> elems(const SI_RelGroup& g) {
    std::vector<int> v;
    for (int i = 0; i < g.count; ++i) v.push_back(g.entries[i].elem);
    return v;
  }
  SI_ElemDict d_{};
  SI_RelDict rd_{};
  SI_ChapterIds saved_{};
  // Chapter indexes into d_.lists, read from SI_cid after the chapters are loaded.
  int m_ = 0, t_ = 0, a_ = 0;
};

TEST_F(Relations, MirrorsAndRankOrder) {
  for (int id : {201, 202, 203}) EXPECT_EQ(SI_elemdictAddRelation(&d_, &rd_, 0, 1, id, 1, 0), 1);
  EXPECT_EQ(relids(at(m_, 0)->out.groups[3]), (std::vector<int>{202, 201, 203}));
  // The mirror follows the same rank order, but its chp, elem and grp name the source: model 0,
  // group 3. The outgoing entry's chp names the material chapter.
  const SI_RelGroup& mirror = at(t_, 1)->in.groups[3];
  EXPECT_EQ(relids(mirror), (std::vector<int>{202, 201, 203}));
  EXPECT_EQ(mirror.entries[0].chp, m_);
  EXPECT_EQ(mirror.entries[0].elem, 0);
  EXPECT_EQ(mirror.entries[0].grp, 3);
  EXPECT_EQ(at(m_, 0)->out.groups[3].entries[0].chp, t_);
  EXPECT_EQ(d_.modified, 1);
}

TEST_F(Relations, CountsPositionsAndRepeats) {
  EXPECT_EQ(SI_elemdictAddRelation(&d_, &rd_, 0, 0, 300, 1, 0), 1);
  EXPECT_EQ(SI_elemdictAddRelation(&d_, &rd_, 0, 1, 300, 1, 0), 1);  // refused, still 1
  EXPECT_EQ(elems(at(m_, 0)->out.groups[2]), (std::vector<int>{0}));
  // The refused add must leave no mirror behind either; since the call returns 1 all the same,
  // only the groups show the refusal.
  EXPECT_EQ(at(t_, 1)->in.groups[2].count, 0);

  SI_elemdictAddRelation(&d_, &rd_, 1, 0, 400, 1, 0);
  SI_elemdictAddRelation(&d_, &rd_, 1, 1, 400, 1, 0);
  SI_elemdictAddRelation(&d_, &rd_, 1, 2, 400, 1, 1);  // position 1 goes first
  EXPECT_EQ(elems(at(m_, 1)->out.groups[2]), (std::vector<int>{2, 0, 1}));

  // Each id is added twice between the same two elements. The second 250 is dropped while the
  // other six ids keep both, giving 1 + 6 * 2 = 13 entries on each side.
  for (int id : {250, 246, 247, 551, 10000, 20000, 20010}) {
    SI_elemdictAddRelation(&d_, &rd_, 2, 2, id, 1, 0);
    SI_elemdictAddRelation(&d_, &rd_, 2, 2, id, 1, 0);
  }
  EXPECT_EQ(relids(at(m_, 2)->out.groups[5]),
            (std::vector<int>{250, 246, 246, 247, 247, 551, 551, 10000, 10000, 20000, 20000, 20010, 20010}));
  EXPECT_EQ(at(t_, 2)->in.groups[5].count, 13);
}

TEST_F(Relations, InvalidEndsAndRules) {
  EXPECT_EQ(SI_elemdictAddRelation(&d_, &rd_, 0, 0, 600, 1, 0), 0);  // group 6
  EXPECT_EQ(SI_elemdictAddRelation(&d_, &rd_, 0, 0, 601, 1, 0), 0);  // chapter -10 in a complete add
  EXPECT_EQ(SI_elemdictAddRelation(&d_, &rd_, 0, 0, 999, 1, 0), 0);  // unknown id
  EXPECT_EQ(SI_elemdictAddRelation(&d_, &rd_, 0, 3, 201, 1, 0), 0);  // no such material
  EXPECT_EQ(SI_elemdictAddRelation(&d_, &rd_, -1, 0, 201, 1, 0), 0);
  EXPECT_EQ(SI_elemdictAddRelation(&d_, &rd_, 0, 0, 201, 2, 0), 0);  // rule 2 of a one-rule id
  // The caller names both chapters here, so 601, whose source is any chapter, can be added from a
  // model to a material.
  EXPECT_EQ(SI_elemdictAddUnCompleteRelation(&d_, &rd_, m_, t_, 0, 0, 601, 1, 0, nullptr, 1), 1);
  EXPECT_EQ(at(m_, 0)->out.groups[0].count, 1);
  EXPECT_EQ(SI_elemdictGetRelationFromIds(&d_, &rd_, at(m_, 0), 600, t_, 0, -1), nullptr);
  // Starts at 7 so that the 0 written for an unknown id can be told from a value left untouched.
  int grp = 7;
  EXPECT_EQ(SI_reldictGetRelChapGrp(&rd_, 999, &grp), -1);
  EXPECT_EQ(grp, 0);
  EXPECT_EQ(SI_reldictGetRelRank(&rd_, 999), 0);
  EXPECT_STREQ(SI_reldictGetRelName(&rd_, 999), "unknown");
  EXPECT_EQ(SI_reldictCheckUnCompleteRelation(&rd_, 601), 1);
}

TEST_F(Relations, RemovalTakesTheDrivingAnimation) {
  // Animation 0 serves model 0 only; animation 1 serves models 0 and 1.
  SI_elemdictAddRelation(&d_, &rd_, 0, 0, 110, 1, 0);
  SI_elemdictAddRelation(&d_, &rd_, 0, 1, 110, 1, 0);
  SI_elemdictAddRelation(&d_, &rd_, 1, 1, 110, 1, 0);
  SI_elemdictAddRelation(&d_, &rd_, 0, 0, 500, 1, 0);
  SI_elemdictAddRelation(&d_, &rd_, 0, 1, 500, 1, 0);
  // Refers to the group inside model 0, so it shows each removal as it happens. Its entries
  // pointer must be read again after a removal, as it becomes null once the group is empty.
  SI_RelGroup& g = at(m_, 0)->out.groups[4];
  ASSERT_EQ(g.count, 2);
  // actfcv holds the index of the animation that drives the entry; removing the entry then also
  // takes model 0's 110 relation to that animation.
  g.entries[0].actfcv = 0;
  g.entries[1].actfcv = 1;

  EXPECT_EQ(SI_elemdictRemoveRelationPair(&d_, &rd_, 0, 0, 500, 1, 0), 1);
  EXPECT_EQ(at(a_, 0)->status, SI_ELEM_DELETED);
  EXPECT_EQ(at(m_, 0)->out.groups[1].count, 1);  // its 110 went with it

  // Model 0 lets go of animation 1, but model 1 still holds it, so the animation stays valid and
  // keeps one incoming entry.
  EXPECT_EQ(SI_elemdictRemoveRelationPair(&d_, &rd_, 0, 1, 500, 1, 0), 1);
  EXPECT_EQ(at(a_, 1)->status, SI_ELEM_VALID);
  EXPECT_EQ(elems(at(a_, 1)->in.groups[0]), (std::vector<int>{1}));  // model 1 still related

  // The emptied group is back to its empty state.
  EXPECT_EQ(g.count, 0);
  EXPECT_EQ(g.position, 0);
  EXPECT_EQ(g.enabled, 1);
  EXPECT_EQ(g.entries, nullptr);
  EXPECT_EQ(at(t_, 1)->in.groups[4].count, 0);
}

TEST_F(Relations, IterationAndSerialNumbers) {
  // Rank puts 202 first, so the group reads 202 to material 2, then 201 to materials 0 and 1.
  SI_elemdictAddRelation(&d_, &rd_, 0, 0, 201, 1, 0);
  SI_elemdictAddRelation(&d_, &rd_, 0, 1, 201, 1, 0);
  SI_elemdictAddRelation(&d_, &rd_, 0, 2, 202, 1, 0);
  SI_Elem* m0 = at(m_, 0);
  EXPECT_EQ(SI_elemdictGetCurRelation(&d_, m0, 1, 3)->relid, 202);  // no current entry: the first
  int chp = -1;
  std::int32_t el = -1;
  std::vector<int> seen;
  // The first call starts the walk and the next ones go on from the group's stored position.
  // Running off the end sets the position back to 0, so one more call would begin again rather
  // than return null.
  for (SI_Elem* e = SI_elemdictFindRelatedElem(&d_, m0, 1, 3, 201, -1, &chp, &el); e;
       e = SI_elemdictFindNextRelatedElem(&d_, m0, 1, 3, 201, -1, &chp, &el))
    seen.push_back(el);
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  EXPECT_EQ(m0->out.groups[3].position, 0);
  EXPECT_NE(SI_elemdictFindNextRelatedElem(&d_, m0, 1, 3, 201, -1, &chp, &el), nullptr);  // position 0: from the start
  EXPECT_EQ(SI_elemdictRelationsCount(0, m0, 1, 3, 3, 201, t_), 2);
  EXPECT_EQ(SI_elemdictRelationsCount(0, nullptr, 1, 3, 3, 201, t_), 0);
  EXPECT_EQ(SI_elemdictFindRelatedElem(&d_, nullptr, 1, 3, 201, -1, &chp, &el), nullptr);
  // Only entry 1 gets a serial and an animation, so the dump must print those two fields on its
  // line and leave them out of the others.
  m0->out.groups[3].entries[1].serialid = 4;
  m0->out.groups[3].entries[1].actfcv = 1;
  ::testing::internal::CaptureStderr();
  si_relGroupDump(&m0->out, 3);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  |  |  |  |Group 3 ------------------ vis[0] --\n"
            "  |  |  |  |0 relid[202] activ[1] grp[3] chp[7] elem[2] data[0]\n"
            "  |  |  |  |1 relid[201] activ[1] grp[3] chp[7] elem[0] data[0] serialid[4] actfcv[1]\n"
            "  |  |  |  |2 relid[201] activ[1] grp[3] chp[7] elem[1] data[0]\n");
  ::testing::internal::CaptureStderr();
  SI_elemdictDump(&d_);
  std::string dump = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(dump.find("  |Chapter 8 (MODELS) chpicn(0)\n"), std::string::npos);
  EXPECT_NE(dump.find("Relations >> for elem 0"), std::string::npos);
  std::int32_t s1 = SI_elemdictGetRelSerialNumber();
  EXPECT_EQ(SI_elemdictGetRelSerialNumber(), s1 + 1);
}

TEST_F(Relations, SerialRuns) {
  // Runs a (t0, t1), b (t2), c (t0) of relation 247 in group 5 of model 0.
  const std::int32_t a = SI_elemdictGetRelSerialNumber(), b = SI_elemdictGetRelSerialNumber(),
                     c = SI_elemdictGetRelSerialNumber();
  // Entries sharing a serial and standing together form a run. Material 0 appears in both a and c,
  // which works because 247 accepts repeats.
  const std::pair<int, std::int32_t> adds[] = {{0, a}, {1, a}, {2, b}, {0, c}};
  for (auto [dst, serial] : adds)
    EXPECT_EQ(SI_elemdictAddSerialRelation(&d_, &rd_, m_, t_, 5, 5, 0, dst, 247, serial, 1, 0, nullptr, 1, 1), 1);
  SI_Elem* m0 = at(m_, 0);
  SI_RelGroup& g = m0->out.groups[5];
  EXPECT_EQ(elems(g), (std::vector<int>{0, 1, 2, 0}));

  std::int32_t ordinal = -1;
  // Four entries make three runs. The ordinal counts from 1 and is given only for the entry that
  // opens a run: entry 2 opens b, the second run, while entry 1 lies inside a and gives 0.
  EXPECT_EQ(SI_elemdictSerialRelCount(0, m0, 247, &g.entries[2], &ordinal), 3);
  EXPECT_EQ(ordinal, 2);
  SI_elemdictSerialRelCount(0, m0, 247, &g.entries[1], &ordinal);
  EXPECT_EQ(ordinal, 0);  // inside a run

  // Run openers forwards, then backwards (each run given by its first entry).
  auto walk = [&](std::int16_t forwards) {
    std::vector<int> at;
    int grp = -1;
    // The last argument is 1 to start the walk and 0 to continue it. The group is not given but
    // reported back through grp.
    for (SI_RelEntry* e = SI_elemdictFindSerialRelation(&d_, m0, 247, &grp, -1, forwards, 1); e;
         e = SI_elemdictFindSerialRelation(&d_, m0, 247, &grp, -1, forwards, 0)) {
      EXPECT_EQ(grp, 5);
      EXPECT_EQ(e->current, 1);
      at.push_back(static_cast<int>(e - g.entries));
    }
    return at;
  };
  EXPECT_EQ(walk(1), (std::vector<int>{0, 2, 3}));
  // Going backwards, run a is still reported by index 0, its opener, and not by index 1, which is
  // met first.
  EXPECT_EQ(walk(0), (std::vector<int>{3, 2, 0}));
  EXPECT_EQ(g.position, 0);

  int chp = -1;
  std::int32_t el = -1;
  std::vector<int> inA;
  // The serial filter keeps the walk to run a, so material 0 is seen once although run c points to
  // it as well.
  for (SI_Elem* e = SI_elemdictFindRelatedElemSerial(&d_, m0, 1, 5, 247, -1, &chp, &el, a); e;
       e = SI_elemdictFindNextRelatedElemSerial(&d_, m0, 1, 5, 247, -1, &chp, &el, a))
    inA.push_back(el);
  EXPECT_EQ(inA, (std::vector<int>{0, 1}));

  SI_RelEntry* rb = SI_elemdictSetRelToSerialid(&d_, m0, 247, b, 1);
  ASSERT_EQ(rb, &g.entries[2]);
  // The position is one past the index of the current entry: index 2 gives 3, and 0 means there is
  // none.
  EXPECT_EQ(g.position, 3);
  EXPECT_EQ(SI_elemdictSetRelToSerialid(&d_, m0, 247, 99, 1), nullptr);

  // Run a leaves both sides; then run c, from the destination's side.
  EXPECT_EQ(SI_elemdictRemoveSerialRelId(&d_, 0, m_, 0, 247, a), 1);
  EXPECT_EQ(elems(g), (std::vector<int>{2, 0}));
  EXPECT_EQ(at(t_, 1)->in.groups[5].count, 0);
  // Material 0 had mirrors from runs a and c; only the one from c is left.
  EXPECT_EQ(at(t_, 0)->in.groups[5].count, 1);
  EXPECT_EQ(SI_elemdictRemoveBackwardRelId(&d_, t_, 0, 247, c), 1);
  EXPECT_EQ(elems(g), (std::vector<int>{2}));
  EXPECT_EQ(at(t_, 0)->in.groups[5].count, 0);
  EXPECT_EQ(SI_elemdictRemoveSerialRelId(&d_, 0, m_, 9, 247, -1), 0);
  EXPECT_EQ(SI_elemdictRemoveBackwardRelId(&d_, t_, -1, 247, -1), 0);
}

TEST_F(Relations, RangesMirrorGroupsRunsAndSources) {
  for (int id : {201, 202, 203}) SI_elemdictAddRelation(&d_, &rd_, 0, 1, id, 1, 0);
  SI_Elem* m0 = at(m_, 0);
  int relid = 0;
  std::int32_t el = -1;
  std::vector<int> seen;
  // Both ends of the id range count, and the walk follows group order rather than id order, hence
  // 202 before 201.
  for (SI_Elem* e = SI_elemdictFindRangeRelatedElem(&d_, m0, 1, 3, 201, 202, -1, &relid, &el); e;
       e = SI_elemdictFindRangeNextRelatedElem(&d_, m0, 1, 3, 201, 202, -1, &relid, &el))
    seen.push_back(relid);
  EXPECT_EQ(seen, (std::vector<int>{202, 201}));
  EXPECT_EQ(SI_elemdictRangeRelationsCount(0, m0, 1, 3, 201, 203, -1), 3);
  EXPECT_EQ(SI_elemdictRangeRelationsCount(0, m0, 1, 3, 201, 203, a_), 0);
  EXPECT_EQ(SI_elemdictRangeRelationsCount(0, m0, 0, 3, 201, 203, -1), 0);
  // The second group argument must match the group at the other end: 3 finds material 1, 2 finds
  // nothing.
  EXPECT_EQ(SI_elemdictFindRelatedElem2(&d_, m0, 1, 3, 3, 201, -1, nullptr, &el), at(t_, 1));
  EXPECT_EQ(SI_elemdictFindRelatedElem2(&d_, m0, 1, 3, 2, 201, -1, nullptr, &el), nullptr);
  // The searches above may have moved the position; 0 makes the next call start from the first
  // entry.
  m0->out.groups[3].position = 0;
  EXPECT_EQ(SI_elemdictFindRangeNextRelatedElem2(&d_, m0, 1, 3, 3, 203, 203, t_, &relid, &el), at(t_, 1));
  EXPECT_EQ(relid, 203);

  // The source's entry that points here: the first incoming one, 202.
  SI_RelEntry* src = SI_elemdictFindSourceRelation(&d_, at(t_, 1), -1);
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->relid, 202);
  EXPECT_EQ(src, &m0->out.groups[3].entries[0]);
  EXPECT_EQ(SI_elemdictFindSourceRelation(&d_, at(t_, 1), a_), nullptr);
  EXPECT_EQ(SI_elemdictFindSourceRelation(&d_, at(t_, 0), -1), nullptr);

  // Runs of consecutive entries: 250 to t0, 246, 250 to t1 and t2.
  SI_elemdictAddRelation(&d_, &rd_, 0, 0, 250, 1, 0);
  SI_elemdictAddRelation(&d_, &rd_, 0, 0, 246, 1, 0);
  SI_elemdictAddRelation(&d_, &rd_, 0, 1, 250, 1, 0);
  SI_elemdictAddRelation(&d_, &rd_, 0, 2, 250, 1, 0);
  EXPECT_EQ(relids(m0->out.groups[5]), (std::vector<int>{250, 246, 250, 250}));
  // Relation 250 stands at indexes 0, 2 and 3, to materials 0, 1 and 2. Asking for n = 1 gives
  // material 2, not material 1, so n is no plain count of matching entries; n = 2 and n = -1 give
  // none.
  struct Case {
    int chapFilter, n, elem;  // elem -1: none
  } cases[] = {{-1, 0, 0}, {-1, 1, 2}, {-1, 2, -1}, {t_, 1, 2}, {m_, 0, -1}, {-1, -1, -1}};
  for (const Case& c : cases) {
    SI_RelEntry* e = SI_elemdictGetRelation(&d_, &rd_, m0, 250, c.chapFilter, c.n);
    EXPECT_EQ(e ? e->elem : -1, c.elem) << c.chapFilter << " " << c.n;
  }
  EXPECT_EQ(SI_elemdictGetRelation(&d_, &rd_, m0, 999, -1, 0), nullptr);
  EXPECT_EQ(si_relCheck(&m0->out, 5, 246), 1);
  EXPECT_EQ(si_relCheck(&m0->out, 5, 201), -1);

  // Uncomplete removal: any-chapter ends resolved, serial filter kept.
  SI_elemdictAddUnCompleteRelation(&d_, &rd_, m_, t_, 1, 2, 601, 1, 0, nullptr, 1);
  // Returns 1 although the serial does not match and nothing is removed, so the group count has to
  // be checked as well.
  EXPECT_EQ(SI_elemdictRemoveUncompleteRelPair(&d_, &rd_, m_, t_, 1, 2, 601, 1, 0, 5), 1);
  EXPECT_EQ(at(m_, 1)->out.groups[0].count, 1);  // serial -1 is not 5
  EXPECT_EQ(SI_elemdictRemoveUncompleteRelPair(&d_, &rd_, m_, t_, 1, 2, 601, 1, 0, -1), 1);
  EXPECT_EQ(at(m_, 1)->out.groups[0].count, 0);
  EXPECT_EQ(at(t_, 2)->in.groups[0].count, 0);
  EXPECT_EQ(SI_elemdictRemoveUncompleteRelPair(&d_, &rd_, m_, t_, 1, 7, 601, 1, 0, -1), 0);
}

TEST_F(Relations, CurrentFlags) {
  for (int dst : {0, 1, 2}) SI_elemdictAddRelation(&d_, &rd_, 0, dst, 201, 1, 0);
  SI_Elem* m0 = at(m_, 0);
  SI_RelGroup& g = m0->out.groups[3];
  SI_elemdictFindRelatedElem(&d_, m0, 1, 3, 201, -1, nullptr, nullptr);
  SI_elemdictFindNextRelatedElem(&d_, m0, 1, 3, 201, -1, nullptr, nullptr);
  // Two steps leave the position at 2, and the current flag has moved from entry 0 to entry 1.
  EXPECT_EQ(g.position, 2);
  EXPECT_EQ(g.entries[0].current, 0);
  EXPECT_EQ(g.entries[1].current, 1);
  g.position = 0;  // an inner walk of the same group lost the place
  int grp = -1;
  // Rebuilds the position from the entry flagged as current: index 1 gives position 2, so the walk
  // goes on at material 2. Once the flags are cleared there is nothing to rebuild from, and the
  // call returns 0 with the group set to -1.
  EXPECT_EQ(SI_elemdictSetCurrRelPointer(&d_, m0, 201, &grp), 1);
  EXPECT_EQ(grp, 3);
  EXPECT_EQ(g.position, 2);
  EXPECT_EQ(SI_elemdictFindNextRelatedElem(&d_, m0, 1, 3, 201, -1, nullptr, nullptr), at(t_, 2));
  SI_elemdictResetCurrFlag(m0, 201);
  EXPECT_EQ(g.position, 0);
  for (int i = 0; i < g.count; ++i) EXPECT_EQ(g.entries[i].current, 0);
  EXPECT_EQ(SI_elemdictSetCurrRelPointer(&d_, m0, 201, &grp), 0);
  EXPECT_EQ(grp, -1);

  // A deleted related element is passed over.
  SI_elemdictSetDeleteElem(&d_, t_, at(t_, 1), 1, -1, 0, 1);
  std::vector<int> seen;
  std::int32_t el = -1;
  for (SI_Elem* e = SI_elemdictFindRelatedElem(&d_, m0, 1, 3, 201, -1, nullptr, &el); e;
       e = SI_elemdictFindNextRelatedElem(&d_, m0, 1, 3, 201, -1, nullptr, &el))
    seen.push_back(el);
  EXPECT_EQ(seen, (std::vector<int>{0, 2}));
}

// Custom relation data is read through the mirror from the current
// dictionary.
TEST(RelationsCurrentDictionary, CustomDataThroughTheMirror) {
  const SI_ChapterIds saved = SI_cid;
  SI_ElemDict* d = SI_elemdictCurrent();
  // The lookup through a mirror uses the current dictionary, so this test cannot use one of its
  // own as the fixture does.
  ASSERT_EQ(d, &SI_elemDicts[0]);
  SI_elemdictInit(d);
  SI_elemdictLoadChapters(d, &SI_cid, 1);
  SI_RelDict rd{};
  SI_reldictInit(&rd);
  const int m = SI_cid.MODELS;
  SI_reldictAddRelation(&rd, "custom", SI_REL_CUSTOM, m, m, 5, 5, 1, 32767, 0, 0, 0, nullptr, 1);
  for (int i = 0; i < 2; ++i) SI_elemdictAddElem(d, m, SI_dbListNodeAllocate(), nullptr, 0, nullptr, 0);
  // The relation hands back this very address, so the variable has to live as long as the relation
  // is read.
  int value = 42;
  SI_elemdictAddSerialRelation(d, &rd, m, m, 5, 5, 0, 1, SI_REL_CUSTOM, 3, 1, 0, &value, 1, 1);
  const SI_RelEntry& out = d->lists[m].elems[0].out.groups[5].entries[0];
  const SI_RelEntry& mirror = d->lists[m].elems[1].in.groups[5].entries[0];
  EXPECT_EQ(SI_elemdictCusGetRelData(&out), &value);
  EXPECT_EQ(SI_elemdictCusGetRelData(&mirror), &value);
  // The mirror finds its data by way of the dictionary chosen by this index, so an index without a
  // dictionary gives null. The index is global and is set back to 0 before the cleanup.
  SI_procData->elemDictIndex = 1;  // no such dictionary
  EXPECT_EQ(SI_elemdictCusGetRelData(&mirror), nullptr);
  SI_procData->elemDictIndex = 0;
  SI_elemdictDispose(d, 0);
  SI_reldictDispose(&rd);
  SI_cid = saved;
}

}  // namespace
