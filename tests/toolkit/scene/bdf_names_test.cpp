// Names and deferred references of binary scene files: unique names go on
// from the cached number, replace an old "#n" suffix and are recorded per
// kind; references queued before their targets exist are resolved in
// order; a hierarchy the scene cannot hold fails the resolution.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/removal.h"

using namespace scene_test;

namespace {

// The name records, the queue of references and the number cache are reset through free functions,
// before and after each test, so that nothing one test recorded can change the names or references
// of the next.
class BdfNames : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    LX_BDF_TranslateNameInit();
    LX_BDF_ResolveInit();
    LX_BDF_MakeNameUniqueInit();
  }
  void TearDown() override {
    LX_BDF_TranslateNameInit();
    LX_BDF_ResolveInit();
    LX_BDF_MakeNameUniqueFree();
    SceneTest::TearDown();
  }
  // Besides returning the new name, a successful call records the pair of old and new name, which
  // the translation checks rely on.
  static std::string unique(std::int16_t kind, const char* name) {
    char out[LX_BDF_NAME_SIZE];
    EXPECT_EQ(LX_BDF_MakeNameUnique("Object", kind, name, out, "f.bdf"), 0);
    return out;
  }
};

TEST_F(BdfNames, UniqueNamesGoOnFromTheCachedNumber) {
  make_object("box");
  // Numbering starts at 2, the unnumbered "box" counting as the first.
  EXPECT_EQ(unique(LX_CODE_OBJECT, "box"), "box#2");
  make_object("box#2");
  // box#2 is free again, but the cache goes on from 2.
  delete_object(lookup_name(&curr_scene->objects, "box#2"));
  EXPECT_EQ(unique(LX_CODE_OBJECT, "box"), "box#3");
  EXPECT_STREQ(LX_BDF_TranslateName(LX_CODE_OBJECT, "box"), "box#2");  // the first record wins
  // The next read starts with an empty cache.
  LX_BDF_MakeNameUniqueFree();
  LX_BDF_MakeNameUniqueInit();
  // With the cache emptied and box#2 deleted, the search starts at 2 again and finds that number
  // free.
  EXPECT_EQ(unique(LX_CODE_OBJECT, "box"), "box#2");
}

TEST_F(BdfNames, AnOldNumberIsReplacedNotExtended) {
  make_object("box#2");
  // The suffix is cut off before numbering, so the candidates are box#2, which exists, and then
  // box#3, not box#2#2.
  EXPECT_EQ(unique(LX_CODE_OBJECT, "box#2"), "box#3");
  const struct {
    const char* name;
    const char* made;
  } cases[] = {{"wheel#", "wheel#2"}, {"a#b", "a#b#2"}, {"a#1b", "a#1b#2"}, {"#7", "#2"}};
  for (const auto& c : cases) EXPECT_EQ(unique(LX_CODE_OBJECT, c.name), c.made) << c.name;
}

TEST_F(BdfNames, KindsKeepTheirOwnRecords) {
  make_object("box");
  make_instance("box", "box");
  make_object("box#2");
  // The object box#2 blocks that number for objects only; the instance list has no box#2, so the
  // same file name ends up with different numbers per kind.
  EXPECT_EQ(unique(LX_CODE_OBJECT, "box"), "box#3");
  EXPECT_EQ(unique(LX_CODE_INSTANCE, "box"), "box#2");
  EXPECT_STREQ(LX_BDF_TranslateName(LX_CODE_OBJECT, "box"), "box#3");
  EXPECT_STREQ(LX_BDF_TranslateName(LX_CODE_INSTANCE, "box"), "box#2");
  // A name without a record for its kind is returned as given.
  EXPECT_STREQ(LX_BDF_TranslateName(LX_CODE_LIGHT, "box"), "box");
  // The _2 form goes the other way, from the made name to the name in the file. The object record
  // is box to box#3, so for objects box#2 is unknown and comes back unchanged.
  EXPECT_STREQ(LX_BDF_TranslateName_2(LX_CODE_INSTANCE, "box#2"), "box");
  EXPECT_STREQ(LX_BDF_TranslateName_2(LX_CODE_OBJECT, "box#2"), "box#2");
  EXPECT_EQ(LX_BDF_TranslateName_2(LX_CODE_OBJECT, nullptr), nullptr);
  LX_BDF_TranslateNameInit();
  EXPECT_STREQ(LX_BDF_TranslateName(LX_CODE_OBJECT, "box"), "box");
}

TEST_F(BdfNames, TheLeastRecentSlotMakesRoom) {
  for (const char* n : {"a", "b", "c", "d", "e"}) make_object(n);
  make_object("a#2");
  EXPECT_EQ(unique(LX_CODE_OBJECT, "a"), "a#3");  // a#2 exists
  // These calls fill the slots after "a", which makes "a" the oldest entry when "e" asks for one.
  for (const char* n : {"b", "c", "d"}) unique(LX_CODE_OBJECT, n);
  // "e" takes the slot of "a", the least recently used.
  unique(LX_CODE_OBJECT, "e");
  // Freeing a#2 tells the two cases apart: a cached "a" would go on from 3 to a#4, a forgotten one
  // finds a#2.
  delete_object(lookup_name(&curr_scene->objects, "a#2"));
  EXPECT_EQ(unique(LX_CODE_OBJECT, "a"), "a#2");  // tested from the start again
}

TEST_F(BdfNames, ANameThatWouldNotFitIsRefused) {
  // The size includes the terminating zero, so this name fills the buffer and "#2" has no room.
  const std::string longest(LX_BDF_NAME_SIZE - 1, 'n');
  make_object(longest.c_str());
  char out[LX_BDF_NAME_SIZE];
  std::strcpy(out, longest.c_str());
  // The same buffer serves as input and output, so the name must be read before the output is
  // written. A null file name is accepted.
  EXPECT_EQ(LX_BDF_MakeNameUnique("Object", LX_CODE_OBJECT, out, out, nullptr), 1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(count("ERR_BDF_NAMELEN"), 1);
  // The refused call leaves no record behind, so the name translates to itself.
  EXPECT_STREQ(LX_BDF_TranslateName(LX_CODE_OBJECT, longest.c_str()), longest.c_str());
  // This form returns its result instead of filling a fixed buffer, and the longer name is
  // allowed.
  EXPECT_EQ(LX_BDF_Make_Unique_Name(LX_CODE_OBJECT, longest.c_str()), longest + "#2");
}

TEST_F(BdfNames, EveryKindIsTestedInItsOwnList) {
  // A new scene already holds these default names, so each kind has a clash to find in its own
  // list.
  EXPECT_EQ(unique(LX_CODE_CAMERA, "default"), "default#2");
  EXPECT_EQ(unique(LX_CODE_LIGHT, "defaultambient"), "defaultambient#2");
  EXPECT_EQ(unique(LX_CODE_SURFACE, "default"), "default#2");
  EXPECT_EQ(unique(LX_CODE_ANIMCHAN, "x"), "x#2");
  // An unknown kind is no ordinary error return; it aborts, which shows up here as an exception.
  EXPECT_THROW(unique(999, "x"), LX_Abort);
}

TEST_F(BdfNames, ParentsStoredLaterAreAttachedAtTheEnd) {
  // The child is read first and queues its parents by their file names.
  make_instance("wheel");
  make_instance("axle");
  LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_PARENT_INSTANCE, "wheel", "car", nullptr, "f.bdf");
  LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_PARENT_OBJECT, "axle", "frame", nullptr, "f.bdf");
  // The parents come later, renamed on a clash.
  make_instance("car");
  // This records car to car#2. Resolving translates the queued "car" through that record, so the
  // wheel goes under the instance just read and not under the "car" that was there before.
  const std::string car = unique(LX_CODE_INSTANCE, "car");
  make_instance(car.c_str());
  make_object("frame", false);
  ASSERT_EQ(LX_BDF_ResolveData("f.bdf"), 0);
  EXPECT_EQ(search_for_parent(lookup_name(&curr_scene->instances, "wheel")),
            lookup_name(&curr_scene->instances, "car#2"));
  EXPECT_EQ(search_for_parent(lookup_name(&curr_scene->instances, "axle")),
            lookup_name(&curr_scene->objects, "frame"));
  EXPECT_EQ(keys(), "");
}

TEST_F(BdfNames, AMissingParentIsLeftUnresolved) {
  make_instance("wheel");
  make_instance("tyre");
  make_instance("rim");
  // The missing parent is reported, but the call still returns 0 and goes on to the next entry, so
  // "tyre" is attached.
  LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_PARENT_INSTANCE, "wheel", "nowhere", nullptr, "f.bdf");
  LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_PARENT_INSTANCE, "tyre", "rim", nullptr, "f.bdf");
  ASSERT_EQ(LX_BDF_ResolveData("f.bdf"), 0);
  EXPECT_EQ(count("ERR_FIND_PARENT_INST"), 1);
  EXPECT_EQ(lookup_name(&curr_scene->instances, "tyre")->state, 1);
}

TEST_F(BdfNames, MutualParentsFailTheResolution) {
  make_instance("a");
  make_instance("b");
  LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_PARENT_INSTANCE, "a", "b", nullptr, "f.bdf");
  LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_PARENT_INSTANCE, "b", "a", nullptr, "f.bdf");
  // The first entry puts a under b. The second would close the loop, so the attach reports it, the
  // resolution adds its own error, and the result is 1.
  EXPECT_EQ(LX_BDF_ResolveData("f.bdf"), 1);
  EXPECT_EQ(count("ERR_ATTACH_PARENT_LOOP1"), 1);
  EXPECT_EQ(count("ERR_BDF_BADPARENT"), 1);
}

// A resolver gets no client pointer, so its calls are collected in a variable at namespace scope,
// which the test clears first.
std::vector<std::string> resolved;

// Writes its arguments as one line, with "-" for a null name, and returns non-zero only for the
// holder "stop".
int record_resolver(const char* path, std::int16_t code, const char* holder, const char* first, const char* second) {
  resolved.push_back(std::to_string(code) + " " + holder + " " + (first ? first : "-") + " " +
                     (second ? second : "-") + " " + path);
  return std::string(holder) == "stop";
}

TEST_F(BdfNames, ResolversByCode) {
  resolved.clear();
  LX_BDF_Set_Resolver(LX_BDF_RESOLVE_SHADOWMAP_CAMERA, record_resolver);
  LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_SHADOWMAP_CAMERA, "sun", "map", "cam", nullptr);
  LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_SHADOWMAP_CAMERA, "moon", nullptr, nullptr, nullptr);
  LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_SHADOWMAP_CAMERA, "stop", "x", nullptr, nullptr);
  LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_SHADOWMAP_CAMERA, "never", "x", nullptr, nullptr);
  // The non-zero answer for "stop" ends the run at once: "never" does not reach the resolver.
  EXPECT_EQ(LX_BDF_ResolveData("f.bdf"), 1);
  EXPECT_EQ(resolved, (std::vector<std::string>{"6 sun map cam f.bdf", "6 moon - - f.bdf", "6 stop x - f.bdf"}));
  LX_BDF_Set_Resolver(LX_BDF_RESOLVE_SHADOWMAP_CAMERA, nullptr);

  const struct {
    std::int16_t code;
    const char* key;
  } unresolvable[] = {{LX_BDF_RESOLVE_LIGHT_INSTANCE, "ERR_BDF_NORESOLVER"}, {42, "ERR_BDF_BADRESOLVE"}};
  // A known code without a resolver and an unknown code both fail, but with different keys. The
  // queue is emptied on each pass so that only the new entry is resolved.
  for (const auto& u : unresolvable) {
    reports().clear();
    LX_BDF_ResolveInit();
    LX_BDF_AddResolveInfo(u.code, "sun", "i", nullptr, nullptr);
    EXPECT_EQ(LX_BDF_ResolveData("f.bdf"), 1);
    EXPECT_EQ(count(u.key), 1) << keys();
  }
  LX_BDF_ResolveInit();
  // An empty queue resolves successfully.
  EXPECT_EQ(LX_BDF_ResolveData("f.bdf"), 0);
}

}  // namespace
