// The element dictionary: slots, names, lookups, orders and hierarchy.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_memory.h"

namespace {

// Exercises the element dictionary through a fixture whose SetUp loads the chapters into d_ and
// thereby fills the global SI_cid, so chapter numbers are read from SI_cid only inside the tests.
// Elements go in through add() and are inspected through at(), which reaches straight into the
// slot array, deleted slots included. link() writes relations directly into both elements, without
// consulting a relation dictionary. TearDown disposes of d_ and puts the global ids back, so that
// no test sees the ids of another.
class ElemDict : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading the chapters writes through the pointer to SI_cid, so the copy has to be taken
    // before it.
    saved_ = SI_cid;
    SI_elemdictInit(&d_);
    SI_elemdictLoadChapters(&d_, &SI_cid, 1);
  }
  void TearDown() override {
    SI_elemdictDispose(&d_, 0);
    SI_cid = saved_;
  }
  // Adds an element named by its file name (split as a description does).
  std::int32_t add(std::int32_t chapter, const char* fileName) {
    // The result is the slot index, which is not always the highest one: after a deletion the
    // freed slot is handed out again.
    return SI_elemdictAddElem(&d_, chapter, SI_dbScnGetListNode(fileName, nullptr, 0), nullptr, 0, nullptr, 0);
  }
  SI_Elem* at(std::int32_t chapter, std::int32_t i) { return &d_.lists[chapter].elems[i]; }
  // A relation stored on both ends, as the relation layer stores it.
  void link(std::int32_t cs, std::int32_t is, int g, std::int32_t cd, std::int32_t id, int gd, std::int32_t relid) {
    auto push = [](SI_RelGroup& grp, SI_RelEntry e) {
      // realloc on a null pointer acts as malloc, so the first entry of a group without an array
      // needs no case of its own.
      grp.entries = static_cast<SI_RelEntry*>(std::realloc(grp.entries, sizeof(SI_RelEntry) * (grp.count + 1)));
      grp.entries[grp.count++] = e;
      grp.capacity = grp.count;
    };
    // Each end names the other: link(m, 1, 0, m, 0, 0, 110) puts an entry for element 0 into the
    // outgoing group 0 of element 1, and one for element 1 into the incoming group 0 of element 0.
    // Removing an element can only clear the far end if this mirror entry is there.
    push(at(cs, is)->out.groups[g], {relid, std::int16_t(cd), id, std::int16_t(gd), 1, nullptr, -1, -1, 0, 0});
    push(at(cd, id)->in.groups[gd], {relid, std::int16_t(cs), is, std::int16_t(g), 1, nullptr, -1, -1, 0, 0});
  }
  SI_ElemDict d_{};
  SI_ChapterIds saved_{};
};

TEST_F(ElemDict, ChaptersLoadedInTableOrder) {
  ASSERT_EQ(d_.nbLists, SI_NB_CHAPTERS);
  // The ids are indexes into d_.lists, filled in by the load.
  EXPECT_EQ(SI_cid.MODELS, 8);
  EXPECT_EQ(SI_cid.SCENES, 0);
  EXPECT_STREQ(SI_elemdictGetChapName(&d_, SI_cid.TEXTURES3D), "TEXTURES3D");
  EXPECT_STREQ(d_.lists[SI_cid.TEXTURES3D].suffix, "t3D");
  EXPECT_STREQ(d_.lists[SI_cid.NSELECTIONS].suffix, "???");
  EXPECT_EQ(d_.lists[SI_cid.NSELECTIONS].kind, 0);
  EXPECT_EQ(d_.lists[SI_cid.OUTSIDE_DB_FILES].kind, 2);
  EXPECT_EQ(d_.viewA.sortKey, 9);
  char* name = dk_strdup("MODELS");
  EXPECT_EQ(SI_elemdictAddList(&d_, name), SI_cid.MODELS);  // an existing list: the name stays the caller's
  std::free(name);
  SI_elemdictSortChapNames(&d_);
  EXPECT_STREQ(d_.lists[d_.chapterOrder[0]].name, "ANIMATION");
  EXPECT_STREQ(d_.lists[d_.chapterOrder[SI_NB_CHAPTERS - 1]].name, "WAVES");
}

TEST_F(ElemDict, SlotsAreReusedAndIndicesStay) {
  const std::int32_t m = SI_cid.MODELS;
  for (const char* n : {"a.1-0", "b.1-0", "c.1-0", "d.1-0", "e.1-0"}) add(m, n);
  // Deletion leaves a hole and moves nothing, so index 4 still means "e.1-0" afterwards.
  SI_elemdictSetDeleteElem(&d_, m, at(m, 3), 3, -1, 0, 1);
  // A deleted slot, a negative index and an index equal to the number of slots get the same null
  // answer.
  EXPECT_EQ(SI_elemdictGetElem(&d_, m, 3), nullptr);
  EXPECT_EQ(SI_elemdictGetElem(&d_, m, -1), nullptr);
  EXPECT_EQ(SI_elemdictGetElem(&d_, m, 5), nullptr);
  EXPECT_EQ(SI_elemlistCountValidElems(&d_.lists[m]), 4);
  // The hole at 3 is filled before the list grows, which is why nbElems stays at 5.
  EXPECT_EQ(add(m, "f.1-0"), 3);
  EXPECT_EQ(d_.lists[m].nbElems, 5);
  SI_elemdictSetDeleteElem(&d_, m, at(m, 1), 1, -1, 0, 1);
  // Slot 1 is free here, yet this list-level call, with these arguments, appends at 5 instead of
  // taking the hole.
  EXPECT_EQ(SI_elemlistAddElem(&d_.lists[m], nullptr, nullptr, 0, nullptr, 0, 1, 0), 5);
  EXPECT_EQ(SI_elemdictGetElemId(&d_, m, at(m, 4)), 4);
  EXPECT_EQ(SI_elemdictGetElemId(&d_, m + 1, at(m, 4)), -1);
  EXPECT_EQ(SI_elemdictFindElemByName(&d_, m, "f.1-0", nullptr), 3);
  EXPECT_EQ(SI_elemdictFindElemByFullName(&d_, m, nullptr, "b.1-0", 0), -1);
}

// Lookups through the index answer as a scan in slot order would, also
// after deletions, reused slots, renames and changed data.
TEST_F(ElemDict, IndexedLookupsKeepSlotOrder) {
  const std::int32_t m = SI_cid.MODELS;
  int records[2] = {0, 0};
  for (const char* n : {"a.1-0", "twin.1-0", "b.1-0", "twin.1-0"}) add(m, n);
  // Slots 1 and 3 share both a data pointer and a name, so a lookup has two right candidates and
  // must choose the lower slot.
  SI_elemdictSetElemData(&d_, m, 1, &records[0]);
  SI_elemdictSetElemData(&d_, m, 3, &records[0]);
  EXPECT_EQ(SI_elemdictFindElemByData(&d_, m, &records[0]), 1);
  EXPECT_EQ(SI_elemdictFindElemByFullName(&d_, m, nullptr, "twin.1-0", 0), 1);
  EXPECT_EQ(SI_elemdictFindElemByNameOnly(&d_, m, at(m, 1), "twin", -1, 0), 3);  // the excluded one skipped

  SI_elemdictSetDeleteElem(&d_, m, at(m, 1), 1, -1, 0, 1);
  EXPECT_EQ(SI_elemdictFindElemByData(&d_, m, &records[0]), 3);
  EXPECT_EQ(SI_elemdictFindElemByName(&d_, m, "twin.1-0", nullptr), 3);
  EXPECT_EQ(add(m, "twin.1-0"), 1);  // the deleted slot again
  SI_elemdictSetElemData(&d_, m, 1, &records[0]);
  // Slot 1 was filled after slot 3, so answering in order of insertion would give 3.
  EXPECT_EQ(SI_elemdictFindElemByData(&d_, m, &records[0]), 1);
  EXPECT_EQ(SI_elemdictFindElemByName(&d_, m, "twin.1-0", nullptr), 1);

  // The change has to remove slot 1 from under the old pointer as well as enter it under the new
  // one.
  SI_elemdictSetElemData(&d_, m, 1, &records[1]);
  EXPECT_EQ(SI_elemdictFindElemByData(&d_, m, &records[0]), 3);
  EXPECT_EQ(SI_elemdictFindElemByData(&d_, m, &records[1]), 1);
  EXPECT_EQ(SI_elemdictChangeName(&d_, m, at(m, 3), nullptr, "c"), 1);
  EXPECT_EQ(SI_elemdictFindElemByNameOnly(&d_, m, nullptr, "c", -1, 0), 3);
  // Slot 1 is the only "twin" left after the rename, and it is the excluded one.
  EXPECT_EQ(SI_elemdictFindElemByNameOnly(&d_, m, at(m, 1), "twin", -1, 0), -1);
  EXPECT_EQ(SI_elemdictFindElemByFullName(&d_, m, nullptr, "c.1-0", 0), 3);
  elemdictSetVersion(&d_, 4);  // every full name changes
  EXPECT_EQ(SI_elemdictFindElemByFullName(&d_, m, nullptr, "c.1-0", 0), -1);
  EXPECT_EQ(SI_elemdictFindElemByFullName(&d_, m, nullptr, "c.4-0", 0), 3);
  // The elements without a prefix take "pfx", so "b" is found at slot 2 with that prefix and no
  // longer without one.
  SI_elemdictChangeDscName(&d_, 0, "pfx", 1, 0, nullptr);
  EXPECT_EQ(SI_elemdictFindElemByPrjName(&d_, m, nullptr, "pfx", "b", 0, -1, 0), 2);
  EXPECT_EQ(SI_elemdictFindElemByPrjName(&d_, m, nullptr, nullptr, "b", 0, -1, 0), -1);
}

TEST_F(ElemDict, NewNames) {
  const std::int32_t m = SI_cid.MODELS;
  EXPECT_STREQ(SI_elemdictGetNewName(&d_, m, nullptr), "obj1");
  for (const char* n : {"obj", "obj1", "obj7"}) add(m, n);
  // The digits of the given name are dropped first: "obj12" becomes the stem "obj", whose largest
  // number in the chapter is 7, so the answer is 8.
  EXPECT_STREQ(SI_elemdictGetNewName(&d_, m, "obj12"), "obj8");
  std::int32_t number = 0;
  // A base of 300 characters must come back whole, with only the number added.
  std::string longBase(300, 'q');
  EXPECT_EQ(std::string(SI_elemdictGetNewNameId(&d_, m, longBase.c_str(), &number, 0)), longBase + "1");
  // These digits do not fit into 32 bits; the number stops at the largest value instead of
  // wrapping round.
  add(m, "obj99999999999999999999");
  SI_elemdictGetNewNameId(&d_, m, "obj", &number, 0);
  EXPECT_EQ(number, 2147483647);
}

// The largest number of a stem is kept between calls: what follows each
// step is what a count over the chapter as it then stands gives.
TEST_F(ElemDict, NewNamesFollowAdditionsDeletionsAndRenames) {
  const std::int32_t c = SI_cid.EXPRESSIONS;
  // Asks for the next number without adding an element, so the chapter changes only through the
  // explicit steps below.
  auto next = [&](const char* base, int prefixMode = 0) {
    std::int32_t number = 0;
    SI_elemdictGetNewNameId(&d_, c, base, &number, std::int16_t(prefixMode));
    return number;
  };
  EXPECT_EQ(next("expr"), 1);
  for (int i = 1; i <= 5; ++i) add(c, ("expr" + std::to_string(i)).c_str());
  EXPECT_EQ(next("expr"), 6);
  EXPECT_EQ(next("exp"), 1);   // "expr5" holds no number after "exp"
  EXPECT_EQ(next("expr9"), 6);  // the stem without its digits
  const std::int32_t nine = add(c, "expr9");
  // The free numbers 6 to 8 are not used: the result is the largest number plus one.
  EXPECT_EQ(next("expr"), 10);
  // Deleting the slot that held the largest number lowers it again.
  SI_elemdictSetDeleteElem(&d_, c, at(c, nine), nine, -1, 0, 1);
  EXPECT_EQ(next("expr"), 6);
  // A new element in the freed slot counts.
  EXPECT_EQ(add(c, "expr42"), nine);
  EXPECT_EQ(next("expr"), 43);
  // A rename takes the old number away and gives the new one.
  EXPECT_EQ(SI_elemdictChangeName(&d_, c, at(c, nine), nullptr, "expr7"), 1);
  EXPECT_EQ(next("expr"), 8);
  EXPECT_EQ(SI_elemdictChangeName(&d_, c, at(c, 0), nullptr, "expr80"), 1);
  EXPECT_EQ(next("expr"), 81);
  // Prefix mode counts the prefixes, apart from the names.
  EXPECT_EQ(next("p", 1), 1);
  // The name splits into the prefix "p3" and the name "x", so only prefix mode sees the 3.
  add(c, "p3-x");
  EXPECT_EQ(next("p", 1), 4);
  EXPECT_EQ(next("p"), 1);
  SI_elemdictSetElemData(&d_, c, 0, &d_);  // new data: the name stays counted
  EXPECT_EQ(next("expr"), 81);
}

TEST(ElemNames, Order) {
  struct Case {
    const char *a, *b;
    int sign;
  };
  // This is not ASCII order: '_' comes before the digits, though after 'Z', and a name that is the
  // beginning of a longer one comes first.
  for (const Case& c : {Case{"a_1", "a01", -1}, Case{"aZ", "a_", -1}, Case{"ab", "abc", -1}, Case{"abc", "abc", 0},
                        Case{"a0", "a_", 1}, Case{"b", "a", 1}}) {
    int r = SI_compareElemName(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
  }
}

TEST(ElemNames, RecordsFromFileNames) {
  struct Case {
    const char* file;
    const char* full;
  };
  // A trailing ".dsc" is dropped, but a name that consists of nothing else is kept whole.
  for (const Case& c : {Case{"scene.1-0.dsc", "scene.1-0"}, Case{"scene.1-0", "scene.1-0"}, Case{".dsc", ".dsc"}}) {
    SI_DbListNode* n = SI_dbScnGetListNode(c.file, "", 1);
    EXPECT_STREQ(n->fullName, c.full) << c.file;
    EXPECT_EQ(n->sourcePath, nullptr);
    SI_dbListNodeFree(n);
  }
  SI_DbListNode* src = SI_dbScnGetListNode("pfx-ball.3-2.hrc", "/src", 0);
  EXPECT_STREQ(src->prefix, "pfx");
  EXPECT_STREQ(src->major, "3");
  SI_DbListNode* dst = SI_dbListNodeAllocate();
  // Both records are freed below, so the copy needs strings of its own.
  EXPECT_STREQ(SI_dbListNodeCopyInfo(src, dst), "pfx-ball.3-2");
  EXPECT_STREQ(dst->sourcePath, "/src");
  SI_dbListNodeFree(src);
  SI_dbListNodeFree(dst);
}

TEST_F(ElemDict, Renaming) {
  const std::int32_t m = SI_cid.MODELS;
  add(m, "pfx-ball.1-0");
  add(m, "pfx-cube.1-0");
  at(m, 1)->isNew = SI_ELEM_DESCRIBED;
  // Slot 0 already holds pfx-ball, so the call answers 0 and must leave the old name in place.
  EXPECT_EQ(SI_elemdictChangeName(&d_, m, at(m, 1), "pfx", "ball"), 0);
  EXPECT_STREQ(at(m, 1)->fileName->name, "cube");
  // Giving an element the name it already has succeeds without counting as a change, so the state
  // stays SI_ELEM_DESCRIBED. The real rename below turns it into SI_ELEM_CREATED.
  EXPECT_EQ(SI_elemdictChangeName(&d_, m, at(m, 1), "pfx", "cube"), 1);
  EXPECT_EQ(at(m, 1)->isNew, SI_ELEM_DESCRIBED);
  EXPECT_EQ(SI_elemdictChangeName(&d_, m, at(m, 1), "new pfx", "cone"), 1);
  EXPECT_STREQ(at(m, 1)->fileName->fullName, "new_pfx-cone.1-0");
  EXPECT_EQ(at(m, 1)->isNew, SI_ELEM_CREATED);
  // A different precision is another element's name space.
  at(m, 1)->substitution = 1;
  EXPECT_EQ(SI_elemdictChangeName(&d_, m, at(m, 1), "pfx", "ball"), 1);

  // Renaming the scene prefixes every unprefixed element.
  const std::int32_t s = SI_cid.SCENES;
  add(s, "scn.1-0");
  add(SI_cid.MATERIALS, "red.1-0");
  EXPECT_EQ(SI_elemdictChangeName(&d_, s, at(s, 0), nullptr, "shot"), 1);
  EXPECT_STREQ(at(SI_cid.MATERIALS, 0)->fileName->fullName, "shot-red.1-0");
}

TEST_F(ElemDict, SortKeys) {
  const std::int32_t m = SI_cid.MODELS;
  for (const char* n : {"b.1-0", "a.1-0", "gone.1-0", "c.1-0"}) add(m, n);
  at(m, 0)->extent[3] = 10.4f;  // heights 10.4 and 10.0: equal; widths differ
  at(m, 1)->extent[3] = 10.0f;
  at(m, 0)->extent[2] = 5.0f;
  at(m, 3)->extent[3] = 12.0f;
  SI_elemdictSetDeleteElem(&d_, m, at(m, 2), 2, -1, 0, 1);
  SI_ElemList* l = &d_.lists[m];
  // Elements 0 and 1 count as equally high and stay in slot order; the names do not decide, as "a"
  // would put slot 1 first.
  SI_elemlistSortChapterElements(l, m, 14, 1, 0);
  EXPECT_EQ(std::vector<int>(l->sorted, l->sorted + 4), (std::vector<int>{0, 1, 3, 2}));
  SI_elemlistSortChapterElements(l, m, 9, 1, 0);
  EXPECT_EQ(std::vector<int>(l->sorted, l->sorted + 4), (std::vector<int>{1, 0, 3, 2}));
  // The 0 reverses the live elements only: the deleted slot 2 stays last in both directions.
  SI_elemlistSortChapterElements(l, m, 9, 0, 0);
  EXPECT_EQ(std::vector<int>(l->sorted, l->sorted + 4), (std::vector<int>{3, 0, 1, 2}));

  const std::int32_t p = SI_cid.PICTURES;
  add(p, "pic.10");
  add(p, "pic.2");
  // Compared as text, "10" would come before "2"; here the numbers decide.
  SI_elemlistSortChapterElements(&d_.lists[p], p, 9, 1, 0);
  EXPECT_EQ(d_.lists[p].sorted[0], 1);
}

TEST_F(ElemDict, HierarchyEndsOnCycles) {
  const std::int32_t m = SI_cid.MODELS;
  for (const char* n : {"root", "kid", "grandkid", "loop1", "loop2", "other"}) add(m, n);
  // Children sit in the parent's incoming group 0 under 110; a root has no
  // outgoing 110.
  link(m, 1, 0, m, 0, 0, 110);
  link(m, 2, 0, m, 1, 0, 110);
  link(m, 0, 1, m, 5, 1, 999);  // another relation: no effect
  // 1 -> 3 -> 4 -> 3 loops back under grandkid.
  link(m, 3, 0, m, 2, 0, 110);
  link(m, 4, 0, m, 3, 0, 110);
  link(m, 3, 0, m, 4, 0, 110);
  EXPECT_EQ(SI_elemdictUpdateHierInfo(&d_, m, 0, 110), 6);
  struct Want {
    int root, level;
  };
  // Element 3 hangs under both 2 and 4. It keeps level 3 from the path 0, 1, 2, 3, and the way
  // back from 4 neither raises it nor goes on without end. Element 5 has no 110 relation and is
  // its own root.
  const Want want[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {5, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(at(m, i)->root, want[i].root) << i;
    EXPECT_EQ(at(m, i)->level, want[i].level) << i;
  }
  SI_elemdictSortAnimElements(&d_.lists[m]);
  // The four descendants of root 0 come before the root itself.
  EXPECT_EQ(std::vector<int>(d_.lists[m].hierOrder, d_.lists[m].hierOrder + 6),
            (std::vector<int>{1, 2, 3, 4, 0, 5}));
  EXPECT_EQ(d_.lists[m].groupSizes[4], 4);

  // Deleting the root takes its relations and their mirrors with it.
  SI_elemdictSetDeleteElem(&d_, m, at(m, 0), 0, -1, 0, 1);
  EXPECT_EQ(at(m, 1)->out.groups[0].count, 0);
  EXPECT_EQ(at(m, 5)->in.groups[1].count, 0);
  // The relation from 2 to 1 does not touch the deleted root and has to survive.
  EXPECT_EQ(at(m, 1)->in.groups[0].count, 1);
}

TEST_F(ElemDict, UseAndEmptyDescription) {
  const std::int32_t m = SI_cid.MODELS, a = SI_cid.ANIMATION;
  add(m, "ball");
  add(a, "move");
  link(a, 0, 0, m, 0, 1, 110);
  link(a, 0, 0, m, 0, 1, 207);
  EXPECT_EQ(SI_elemdictIsElemUsed(at(m, 0), 1), 0);
  EXPECT_EQ(SI_elemdictIsElemUsed(at(m, 0), 0), 1);

  SI_Elem* scene = SI_elemdictCreateDefaultDsc(&d_);
  ASSERT_NE(scene, nullptr);
  EXPECT_STREQ(scene->fileName->fullName, "no_name.1-0");
  EXPECT_EQ(SI_elemdictCreateDefaultDsc(&d_), scene);
  si_elemdictCheckSetupElem(&d_);
  EXPECT_STREQ(at(SI_cid.SETUP_SOFT, 0)->fileName->fullName, "no_name.1-0");
  SI_elemdictCheckEmptyDescription(&d_);  // a model is there: kept
  EXPECT_EQ(d_.lists[SI_cid.SCENES].nbElems, 1);
  SI_elemdictDeleteChapterElems(&d_, m, -1);
  SI_elemdictDeleteChapterElems(&d_, a, -1);
  // With models and animation gone, the scene is still kept while it is marked as described; only
  // a created one goes. The SETUP_SOFT element made above does not hold it back.
  scene->isNew = SI_ELEM_DESCRIBED;
  SI_elemdictCheckEmptyDescription(&d_);
  EXPECT_EQ(d_.lists[SI_cid.SCENES].nbElems, 1);
  scene->isNew = SI_ELEM_CREATED;
  SI_elemdictCheckEmptyDescription(&d_);
  EXPECT_EQ(d_.lists[SI_cid.SCENES].nbElems, 0);
}

}  // namespace
