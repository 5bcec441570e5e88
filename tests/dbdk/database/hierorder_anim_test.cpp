// Hierarchy order of a chapter (subtrees before their root, with sizes) and
// the hierarchy-animation records: element list and animation records in
// both directions, cut files, untrusted tags.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbdk/database/si_depsort.h"
#include "dbdk/database/si_hieranim.h"
#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_settings.h"
#include "save_support.h"

namespace {

using savetest::Dict;

// The two vectors run in parallel: position k holds the name of the element sorted there and the
// size of its group.
struct Order {
  std::vector<std::string> names;
  std::vector<int> sizes;
};

Order orderOf(Dict& t) {
  const SI_ElemList& l = t.d.lists[SI_cid.MODELS];
  Order o;
  for (int k = 0; k < l.nbElems; ++k) {
    // hierOrder maps a position to an element index, while groupSizes is indexed by the position
    // itself. Mixing the two gives wrong sizes as soon as the order is not the identity.
    o.names.push_back(l.elems[l.hierOrder[k]].fileName->name);
    o.sizes.push_back(l.groupSizes[k]);
  }
  return o;
}

TEST(HierOrder, SubtreesComeBeforeTheirRoots) {
  struct Case {
    const char* what;
    std::vector<const char*> entries;
    std::vector<std::pair<int, int>> children;  // child, parent (relation order)
    std::vector<int> deleted;
    std::vector<std::string> order;
    std::vector<int> sizes;
  } cases[] = {
      {"R over A, B; C under A", {"R", "A", "B", "C"}, {{1, 0}, {2, 0}, {3, 1}}, {}, {"C", "A", "B", "R"},
       {0, 1, 0, 3}},
      {"two roots in entry order", {"P", "x", "Q", "y"}, {{1, 0}, {3, 2}}, {}, {"x", "P", "y", "Q"}, {0, 1, 0, 1}},
      {"no relation: identity", {"a", "b", "c"}, {}, {}, {"a", "b", "c"}, {0, 0, 0}},
      {"a deleted child is a leaf at its turn", {"R", "A", "C"}, {{1, 0}, {2, 1}}, {1}, {"R", "A", "C"},
       {0, 0, 0}},
      {"a cycle without root keeps the identity", {"a", "b"}, {{0, 1}, {1, 0}}, {}, {"a", "b"}, {0, 0}},
      {"one entry", {"only"}, {}, {}, {"only"}, {0}},
  };
  // A size counts all descendants, which stand directly before their root. In the first case C has
  // 0, A has 1 for C, B has 0 and R at position 3 has 3, so its subtree fills positions 0 to 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dict t;
    for (const char* n : c.entries) t.add(SI_cid.MODELS, n, nullptr);
    for (auto [child, parent] : c.children) t.relate(110, child, parent);
    // Only the status changes and the relations stay in place. The sort has to ignore them itself:
    // with A deleted, R no longer counts it and C is not placed under it.
    for (int i : c.deleted) t.at(SI_cid.MODELS, i)->status = SI_ELEM_DELETED;
    SI_elemdictSortHierElements(&t.d, SI_cid.MODELS);
    const Order o = orderOf(t);
    EXPECT_EQ(o.names, c.order);
    EXPECT_EQ(o.sizes, c.sizes);
  }
}

TEST(HierOrder, EmptyListKeepsItsArraysAndDeepChainsNeedNoRecursion) {
  Dict t;
  // The result is the number of elements sorted, 0 here and n for the chain below.
  EXPECT_EQ(SI_elemdictSortHierElements(&t.d, SI_cid.MODELS), 0);
  EXPECT_EQ(t.d.lists[SI_cid.MODELS].hierOrder, nullptr);
  // A chain 100,000 deep: entry i is the child of entry i-1.
  const int n = 100000;
  // All entries share one name, which does no harm because relations and order work on indices.
  for (int i = 0; i < n; ++i) t.add(SI_cid.MODELS, "m");
  for (int i = 1; i < n; ++i) t.relate(110, i, i - 1);
  EXPECT_EQ(SI_elemdictSortHierElements(&t.d, SI_cid.MODELS), n);
  const SI_ElemList& l = t.d.lists[SI_cid.MODELS];
  // The deepest entry comes first with nothing below it, and the root comes last with the other n
  // - 1 entries as its group.
  EXPECT_EQ(l.hierOrder[0], n - 1);
  EXPECT_EQ(l.groupSizes[0], 0);
  EXPECT_EQ(l.hierOrder[n - 1], 0);
  EXPECT_EQ(l.groupSizes[n - 1], n - 1);
  EXPECT_EQ(si_elemFindParentIndex(&l.elems[5]), 4);
  EXPECT_EQ(si_elemFindParentIndex(&l.elems[0]), -1);
}

// Reads through a second stream, so the position of s does not matter. It stops at the end of the
// data, so a stream that is too short gives a shorter vector and the comparison fails.
std::vector<std::int16_t> words(const DK_Stream& s, std::size_t from, std::size_t count) {
  std::vector<std::int16_t> w;
  DK_Stream r(s.bytes.data(), s.bytes.size());
  dk_seek(&r, from);
  for (std::size_t i = 0; i < count; ++i) {
    std::int16_t v = 0;
    if (!dk_readI16(&r, &v)) break;
    w.push_back(v);
  }
  return w;
}

TEST(HierAnim, AnimationRecordTagsFollowTheOutputVersion) {
  const float saved = SI_versionOutput;
  DK_Fcurve* curve = DK_fcurveAllocate();
  // A record is a run of tags with their values, closed by tag 0. For 3.7 with relation 20010 that
  // is tag 1 with row 3, tag 4 with 0, tag 5 with 20010, tag 6 with 2, tag 7 with 0, then the end
  // tag. The two older versions write the row alone, even when a relation is given.
  struct Case {
    float version;
    std::int32_t relid;
    std::vector<std::int16_t> tags;
  } cases[] = {
      {2.62f, 15, {1, 3, 0}},
      {2.6f, -1, {1, 3, 0}},
      {3.7f, -1, {1, 3, 4, 0, 7, 0, 0}},
      {3.7f, 20010, {1, 3, 4, 0, 5, 20010, 6, 2, 7, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SI_versionOutput = c.version;
    DK_Stream s;
    EXPECT_EQ(SI_elemdictWriteAnimation(&s, curve, 3, 0, c.relid, 2, 0), 1);
    // Only the leading words are compared, since the curve itself follows the end tag.
    EXPECT_EQ(words(s, 0, c.tags.size()), c.tags);
    // Read back: the record and its curve.
    DK_Stream in(s.bytes.data(), s.bytes.size());
    DK_Fcurve* back = nullptr;
    // The value 9 is never written to the file, so finding 0 or 1 afterwards proves that the
    // reader set these two.
    std::int16_t noCurve = 9, row = 0, sub = 0, active = 9;
    std::int32_t relid = 0;
    EXPECT_NE(SI_elemdictReadAnimation(nullptr, &in, &back, &noCurve, &row, &relid, &sub, nullptr, &active), 0);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(noCurve, 0);
    // Older records carry neither the relation nor the active flag, so the reader must supply -1
    // and 1 for them.
    EXPECT_EQ(relid, c.version > 3 ? c.relid : -1);
    EXPECT_EQ(active, c.version > 3 ? 0 : 1);
    EXPECT_NE(back, nullptr);
    // Each read hands over a new curve, which the caller has to dispose of.
    DK_fcurveDispose(&back);
  }
  SI_versionOutput = saved;
  DK_fcurveDispose(&curve);
}

DK_Stream tagged(std::initializer_list<std::int16_t> w) {
  DK_Stream s;
  for (std::int16_t v : w) dk_writeI16(&s, v);
  return DK_Stream(s.bytes.data(), s.bytes.size());
}

TEST(HierAnim, RecordsWithoutARowOrCutShortAreNone) {
  // Tag 1 gives the row and is required. A nonzero tag 4 says that no curve follows, so {1, 2, 4,
  // 1, 0} is complete, while {1, 2, 0} still expects a curve and fails at the end of the data. Tag
  // 42 is skipped as a single word, so the 4 after it is again read as a tag.
  struct Case {
    const char* what;
    std::vector<std::int16_t> w;
    int result;
  } cases[] = {
      {"99 first", {99}, 0},
      {"no row tag", {4, 1, 7, 1, 0}, 0},
      {"no-curve record", {1, 2, 4, 1, 0}, 1},
      {"unlisted tags carry no value", {1, 2, 42, 4, 1, 0}, 1},
      {"cut before the end tag", {1, 2, 4, 1}, 0},
      {"cut inside a value", {1}, 0},
      {"curve missing after the record", {1, 2, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DK_Stream s;
    for (std::int16_t v : c.w) dk_writeI16(&s, v);
    DK_Stream in(s.bytes.data(), s.bytes.size());
    DK_Fcurve* curve = nullptr;
    std::int16_t noCurve = 0, row = 0, sub = 0, active = 0;
    std::int32_t relid = 0;
    EXPECT_EQ(SI_elemdictReadAnimation(nullptr, &in, &curve, &noCurve, &row, &relid, &sub, nullptr, &active),
              c.result);
    DK_fcurveDispose(&curve);
  }
}

TEST(HierAnim, ElementListBothWays) {
  Dict t;
  SI_Hieranim rec;
  SI_hieranimInit(&rec, SI_cid.MODELS);
  // Adding returns the index of the new row, and the last argument is the row of the father, with
  // -1 for a root.
  EXPECT_EQ(SI_hieranimAddElem(&rec, "root.1-0", -1), 0);
  EXPECT_EQ(SI_hieranimAddElem(&rec, "kid.1-0", 0), 1);
  // Only the low 16 bits survive, so 40000 comes back as 40000 - 65536 = -25536.
  EXPECT_EQ(SI_hieranimAddElem(&rec, "kid2.1-0", 40000), 2);  // 16 bits on file
  SI_HieranimValue* v = static_cast<SI_HieranimValue*>(std::malloc(sizeof(SI_HieranimValue)));
  SI_hieranimAddItem(&rec, 1, 1, -1, 0, 1, v);
  SI_hieranimAddItem(&rec, 7, 0, -1, 0, 1, nullptr);  // no such row
  EXPECT_EQ(rec.rows[1].nbItems, 1);
  EXPECT_EQ(rec.rows[1].sel[0], 1);
  EXPECT_EQ(SI_hieranimFindElemIndex(&rec, "kid.1-0"), 1);
  EXPECT_EQ(SI_hieranimFindElemIndex(&rec, "nobody"), -1);

  DK_Stream s;
  // The chapter on file comes from the name passed here and not from rec.chapter, which is MODELS.
  // That is why the reader reports LIGHTS.
  EXPECT_EQ(si_hieranimBinaryWrite("LIGHTS", &rec, &s), 1);
  DK_Stream in(s.bytes.data(), s.bytes.size());
  SI_Hieranim back;
  // A chapter number that the read has to replace.
  SI_hieranimInit(&back, -5);
  EXPECT_EQ(si_hieranimBinaryRead(&t.d, &back, &in), 1);
  EXPECT_EQ(back.chapter, SI_cid.LIGHTS);
  ASSERT_EQ(back.nbRows, 3);
  EXPECT_STREQ(back.rows[2].name, "kid2.1-0");
  EXPECT_EQ(back.rows[1].father, 0);
  EXPECT_EQ(back.rows[2].father, std::int16_t(40000));
  SI_hieranimDispose(&back);
  SI_hieranimDispose(&rec);
  // Disposing drops the rows but keeps the chapter.
  EXPECT_EQ(rec.nbRows, 0);
  EXPECT_EQ(rec.chapter, SI_cid.MODELS);

  // Tag 1 starts a row and is followed by its name, and tag 2 sets the father of the latest row.
  // In the second case the father 5 is read before a row exists and is dropped. Tag 8 is skipped
  // without a value.
  struct Case {
    const char* what;
    DK_Stream in;
    int result;
    int rows;
    std::int32_t chapter;
  } cases[] = {
      {"no tag 3: MODELS", tagged({1, 0x6100, 2, 0, 0}), 1, 1, SI_cid.MODELS},
      {"tag 2 before any tag 1 adds no row", tagged({2, 5, 1, 0x6100, 2, -1, 0}), 1, 1, SI_cid.MODELS},
      {"other tags skipped", tagged({1, 0x6100, 8, 2, -1, 0}), 1, 1, SI_cid.MODELS},
      {"cut before tag 0", tagged({1, 0x6100, 2, -1}), 0, 1, SI_cid.MODELS},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SI_Hieranim r;
    SI_hieranimInit(&r, 0);
    EXPECT_EQ(si_hieranimBinaryRead(&t.d, &r, &c.in), c.result);
    EXPECT_EQ(r.nbRows, c.rows);
    EXPECT_EQ(r.chapter, c.chapter);
    // The row read before a cut stays in the record even though the result is 0, so a failed read
    // needs disposing too.
    SI_hieranimDispose(&r);
  }
  // A chapter the dictionary lacks.
  DK_Stream u;
  dk_writeI16(&u, 3);
  DK_stringWriteBinary(&u, "NOWHERE");
  dk_writeI16(&u, 0);
  DK_Stream uin(u.bytes.data(), u.bytes.size());
  SI_Hieranim r;
  SI_hieranimInit(&r, 0);
  // An unknown chapter name is not a read error. Callers have to look at the chapter for -1
  // instead of relying on the result.
  EXPECT_EQ(si_hieranimBinaryRead(&t.d, &r, &uin), 1);
  EXPECT_EQ(r.chapter, -1);
  SI_hieranimDispose(&r);
}

TEST(HierAnim, WholeFileCutAtEveryByteEndsCleanly) {
  Dict t;
  const float saved = SI_versionOutput;
  // Relation numbers are written by the newer record form only, and the relation 12 checked below
  // depends on it.
  SI_versionOutput = 3.7f;
  DK_Stream s;
  // The reader expects this order: header, element list, then animation records up to the end of
  // the data.
  SI_dbfileWriteBinHeader(&s, SI_versionOutput, DK_MAGIC_ANIM);
  SI_Hieranim rec;
  SI_hieranimInit(&rec, SI_cid.MODELS);
  SI_hieranimAddElem(&rec, "root.1-0", -1);
  SI_hieranimAddElem(&rec, "kid.1-0", 0);
  si_hieranimBinaryWrite("MODELS", &rec, &s);
  // One curve serves all three records, because writing leaves it with the caller, who disposes of
  // it once.
  DK_Fcurve* curve = DK_fcurveAllocate();
  SI_elemdictWriteAnimation(&s, curve, 0, 0, -1, 0, 1);
  SI_elemdictWriteAnimation(&s, curve, 1, 0, 12, 0, 1);
  SI_elemdictWriteAnimation(&s, curve, 9, 0, -1, 0, 1);  // no such row: dropped
  DK_fcurveDispose(&curve);
  SI_hieranimDispose(&rec);

  DK_Stream whole(s.bytes.data(), s.bytes.size());
  SI_Hieranim* read = SI_hieranimReadFrom(&t.d, &whole);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->nbRows, 2);
  EXPECT_EQ(read->rows[0].nbItems, 1);
  EXPECT_EQ(read->rows[1].nbItems, 1);
  EXPECT_EQ(read->rows[1].relids[0], 12);
  // The curves are reached through the rows, so they must go before the rows do. The record itself
  // came from the heap and is freed last.
  SI_hieranimDisposeCurves(read);
  SI_hieranimDispose(read);
  std::free(read);

  int items = 0;
  // Tries every proper prefix, from no bytes to all but the last. Either a null result or a
  // partial record is accepted, and what comes back must be fit for the normal disposal.
  for (std::size_t cut = 0; cut < s.bytes.size(); ++cut) {
    DK_Stream part(s.bytes.data(), cut);
    SI_Hieranim* r = SI_hieranimReadFrom(&t.d, &part);
    if (!r) continue;
    for (int i = 0; i < r->nbRows; ++i) items += r->rows[i].nbItems;
    SI_hieranimDisposeCurves(r);
    SI_hieranimDispose(r);
    std::free(r);
  }
  // Some cuts fall after a complete animation record, and the items before the cut must be kept.
  // Without this check a reader that rejected every cut file would also pass.
  EXPECT_GT(items, 0);
  SI_versionOutput = saved;
}

}  // namespace
