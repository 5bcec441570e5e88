// The tree walk: order and depth, world matrices, inherited hidden state,
// every action code, the hierarchy callback, search and subset modes,
// object pseudo-nodes, stack growth, walks inside walks and deep chains.
#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "tests/support/thread_stack.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "toolkit/surfaces/surface_list.h"

using namespace scene_test;

namespace {

// A client that answers per node name and records what it sees.
std::map<std::string, int>& answers() {
  // A function-local static, because answering() is a plain function and has no other way to
  // receive its table.
  static std::map<std::string, int> a;
  return a;
}
std::string& seen() {
  static std::string s;
  return s;
}
// When the table has no entry for the node, the action is left as the walk set it, so the walk
// simply continues. Names therefore need listing only where a test wants a different code.
void answering(LX_Walk_Tree_Info* info, int* action) {
  seen() += std::string(info->name) + " ";
  auto it = answers().find(info->name);
  if (it != answers().end()) *action = it->second;
}

// Replaces the answers and empties the log first, so successive calls within one test do not
// affect each other. The result lists the visited names in call order, each followed by a space;
// count may be left null.
std::string walk_with(const std::map<std::string, int>& a, int* count = nullptr) {
  answers() = a;
  seen().clear();
  Lx_Walk_Tree(count, 0, 0, answering, Lt_CMDEND);
  return seen();
}

}  // namespace

// The fixture adds build(), which produces the tree drawn below. Tests that call it start from
// eight reachable nodes, the world included.
class Walk : public SceneTest {
 protected:
  // world
  //   a
  //     a1
  //       a11
  //     a2
  //   b (hidden)
  //     b1 (inherits)   b2 (own bit only)
  void build() {
    // The instance "stray" is created but never attached, so it can be found by name yet is not
    // reachable from the world. The search test depends on that difference.
    for (const char* n : {"a", "a1", "a11", "a2", "b", "b1", "b2", "stray"}) make_instance(n);
    attach("a", "world");
    attach("a1", "a");
    attach("a11", "a1");
    attach("a2", "a");
    attach("b", "world");
    attach("b1", "b");
    attach("b2", "b");
    // Only b carries the hidden bit. Its child b1 gets the inherit bit and so becomes hidden
    // through b, while b2 has neither and stays visible although its parent is hidden.
    LX_Instance_Of(find_instance("b"))->attributes->flags |= LX_ATTR_HIDDEN;
    LX_Instance_Of(find_instance("b1"))->attributes->flags |= LX_ATTR_INHERIT_HIDDEN;
  }
};

TEST_F(Walk, OnlyTheWorld) {
  // A local struct with a static function gives both captureless lambdas one log, so the
  // interleaving of hierarchy and node calls can be compared as a single string.
  struct Event {
    static std::string& log() {
      static std::string l;
      return l;
    }
  };
  Event::log().clear();
  LX_Walk_State* state = nullptr;
  // The state must be set up before the hierarchy callback can be stored in it, and the count must
  // be read before finish_walk_tree, which sets the pointer back to null.
  setup_walk_tree(&state);
  state->hierarchy_callback = [](std::int32_t level, std::int16_t begin, Comm_Type* node, std::int16_t objects) {
    Event::log() += "h(" + std::to_string(level) + "," + std::to_string(begin) + "," + (node ? node->name : "null") +
                    "," + std::to_string(objects) + ") ";
  };
  walk_tree(state, 1, curr_scene->world, 0, nullptr, 0,
            [](LX_Walk_State* s, Comm_Type** stack, std::int32_t depth, LdMatrix*, LdMatrix*) {
              Event::log() += std::string("n(") + stack[depth]->name + "," + std::to_string(depth) + ") ";
              (void)s;
            });
  // Even a world without children gets an opening call (begin 1) and a closing call (begin 0) for
  // level 1, both with a null node, around its own node call.
  EXPECT_EQ(Event::log(), "h(1,1,null,0) n(world,1) h(1,0,null,0) ");
  EXPECT_EQ(state->count, 1);
  finish_walk_tree(&state);
  EXPECT_EQ(state, nullptr);
}

TEST_F(Walk, DepthFirstParentFirstWithInheritedHiding) {
  build();
  EXPECT_EQ(tree_text(),
            "world\n"
            "  a\n"
            "    a1\n"
            "      a11\n"
            "    a2\n"
            "  b hidden\n"
            "    b1 hidden\n"
            "    b2\n");
}

TEST_F(Walk, EveryActionCode) {
  build();
  int n = 0;
  // Eight is the world plus the seven attached instances; "stray" is not met.
  EXPECT_EQ(walk_with({}, &n), "world a a1 a11 a2 b b1 b2 ");
  EXPECT_EQ(n, 8);
  // The node that asks to stop is itself counted: world, a and a1 make 3.
  EXPECT_EQ(walk_with({{"a1", LX_WALK_STOP}}, &n), "world a a1 ");
  EXPECT_EQ(n, 3);
  // The three skip codes give the same result here because no instance in this tree has a master
  // object with children of its own. The next test shows where they part.
  EXPECT_EQ(walk_with({{"a", LX_WALK_SKIP_BELOW}}), "world a b b1 b2 ");
  EXPECT_EQ(walk_with({{"a", LX_WALK_SKIP_OWN_CHILDREN}}), "world a b b1 b2 ");
  EXPECT_EQ(walk_with({{"a", LX_WALK_SKIP_BELOW_ALL}}), "world a b b1 b2 ");
  // Skipping below the leaf a11 changes nothing, so its parent's sibling a2 still follows. The
  // stop at b1 then keeps b2 from being visited.
  EXPECT_EQ(walk_with({{"a11", LX_WALK_SKIP_BELOW}, {"b1", LX_WALK_STOP}}), "world a a1 a11 a2 b b1 ");
}

TEST_F(Walk, AMasterObjectsChildrenComeBelowItsPseudoNode) {
  make_object("hollow", false);
  make_object("geo");
  make_instance("h", "hollow");
  make_instance("under_object", "geo");
  make_instance("plain");
  attach("h", "world");
  attach("plain", "world");
  // The parent is the object "hollow", not the instance h, so under_object shows up one level
  // further down, beneath the bracketed pseudo-node that h's master object contributes.
  attach("under_object", "hollow", Lt_OBJECT);
  EXPECT_EQ(tree_text(),
            "world\n"
            "  h\n"
            "    [hollow]\n"
            "      under_object\n"
            "  plain\n");
  // Skipping below the pseudo-node skips the object's children.
  EXPECT_EQ(walk_with({{"hollow", LX_WALK_SKIP_BELOW}}), "world h hollow plain ");
  // On the instance the codes differ: 2 and 4 skip everything below it,
  // 3 skips only its own children, so the master object's are still walked.
  EXPECT_EQ(walk_with({{"h", LX_WALK_SKIP_BELOW}}), "world h plain ");
  EXPECT_EQ(walk_with({{"h", LX_WALK_SKIP_BELOW_ALL}}), "world h plain ");
  EXPECT_EQ(walk_with({{"h", LX_WALK_SKIP_OWN_CHILDREN}}), "world h hollow under_object plain ");
  // The stop also ends the walk for the siblings: plain is not visited, unlike with the skip codes
  // above.
  EXPECT_EQ(walk_with({{"h", LX_WALK_STOP}}), "world h ");
}

TEST_F(Walk, WorldMatricesAccumulateParentLast) {
  build();
  trans_matrix(find_instance("a")->matrix, 10, 0, 0, 0);
  scale_matrix(find_instance("a1")->matrix, 2, 2, 2, 0);
  trans_matrix(find_instance("a1")->matrix, 0, 1, 0, 0);
  // Static so the captureless lambda can store the matrix. It is copied during the callback and
  // used after the walk has returned.
  static LdMatrix at_a1;
  Lx_Walk_Tree(nullptr, 0, 0, [](LX_Walk_Tree_Info* info, int*) { at_a1 = info->world_matrix; }, Lt_SEARCH, "a1",
               Lt_CMDEND);
  // A point (1, 0, 0) of a1: scaled, moved up by 1, then moved by a.
  const float p[4] = {1, 0, 0, 1};
  float out[3] = {0, 0, 0};
  // Points are row vectors multiplied from the left, so with p = (1, 0, 0, 1) each result is row 0
  // plus row 3. That gives x = 1 * 2 + 10 = 12 and y = 0 + 1 = 1. Composing the matrices in the
  // opposite order would double a's offset and give 22.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) out[c] += p[r] * at_a1.m[r][c];
  EXPECT_FLOAT_EQ(out[0], 12.0f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[2], 0.0f);
}

TEST_F(Walk, SearchAndSubset) {
  build();
  static int calls = 0;
  static int depth = 0;
  calls = 0;
  // Starting at -1 shows that the search itself writes the count.
  int n = -1;
  Lx_Walk_Tree(&n, 0, 0, [](LX_Walk_Tree_Info* info, int*) { ++calls, depth = info->depth; }, Lt_SEARCH, "a11",
               Lt_CMDEND);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(calls, 1);
  // Depth is counted from the world as 1, also in search mode: world 1, a 2, a1 3, a11 4.
  EXPECT_EQ(depth, 4);
  // Not below "world": no call, count 0.
  calls = 0;
  // An existing instance outside the tree is a valid search with no result, hence 0. An unknown
  // name, tried further down, is an error, hence -1.
  Lx_Walk_Tree(&n, 0, 0, [](LX_Walk_Tree_Info*, int*) { ++calls; }, Lt_SEARCH, "stray", Lt_CMDEND);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(calls, 0);

  // Answers left by an earlier walk_with() would still steer answering(), so they are dropped
  // before it is used directly.
  answers().clear();
  seen().clear();
  Lx_Walk_Tree(&n, 0, 0, answering, Lt_SUBSET, "a1", Lt_CMDEND);
  // A subset walk starts at the named node and takes in its descendants, but neither its parent a
  // nor its sibling a2.
  EXPECT_EQ(seen(), "a1 a11 ");

  // Malformed lists fail with a count of -1.
  Lx_Walk_Tree(&n, 0, 0, answering, Lt_SEARCH, "nope", Lt_CMDEND);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(count("ERR_FIND_INST"), 1);
  // The name is valid here; what is refused is a further token where the list had to end.
  Lx_Walk_Tree(&n, 0, 0, answering, Lt_SEARCH, "a", Lt_OBJECT, Lt_CMDEND);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(count("ERR_CMDEND_EXPECTED"), 1);
  Lx_Walk_Tree(&n, 0, 0, answering, Lt_OBJECT, Lt_CMDEND);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(count("ERR_BAD_TOKEN"), 1);
}

TEST_F(Walk, DeepHierarchiesGrowTheStacksAndTheRecords) {
  // The count includes the world, so the loop adds eight instances, l1 to l8, and l8 sits at depth
  // 9.
  const int levels = 9;
  std::string parent = "world";
  for (int i = 1; i < levels; ++i) {
    const std::string name = "l" + std::to_string(i);
    make_instance(name.c_str());
    attach(name.c_str(), parent.c_str());
    parent = name;
  }
  static int deepest = 0;
  static bool linked = true;
  deepest = 0;
  linked = true;
  Lx_Walk_Tree(nullptr, 0, 0,
               [](LX_Walk_Tree_Info* info, int*) {
                 // Plain assignment is enough because the tree is a single chain: each call is one
                 // level deeper than the last.
                 deepest = info->depth;
                 // Every record up to this level is reachable through the base.
                 for (int d = 1; d <= info->depth; ++d) linked = linked && info->array_base[d - 1].array_base == info->array_base;
                 // Records lie in one array in which depth d uses slot d - 1, and info must be its
                 // own slot. If growth moves the array, the base pointer in every record up to
                 // this level has to follow, or these checks fail.
                 linked = linked && &info->array_base[info->depth - 1] == info;
               },
               Lt_CMDEND);
  EXPECT_EQ(deepest, levels);
  EXPECT_TRUE(linked);
}

TEST_F(Walk, AWalkInsideACallbackLeavesTheOuterWalkIntact) {
  build();
  static int inner_total = 0;
  inner_total = 0;
  seen().clear();
  Lx_Walk_Tree(nullptr, 0, 0,
               [](LX_Walk_Tree_Info* info, int*) {
                 // The star follows inherited_hidden, which is set for b itself as well as for b1,
                 // so the flag covers a node's own hidden bit too.
                 seen() += std::string(info->name) + (info->inherited_hidden ? "* " : " ");
                 int n = 0;
                 // The inner walk runs while the outer one is still using its records and stacks.
                 // Sharing them would change the names or hidden flags that the outer walk reports
                 // afterwards.
                 Lx_Walk_Tree(&n, 0, 0, [](LX_Walk_Tree_Info*, int*) {}, Lt_SUBSET, "a", Lt_CMDEND);
                 inner_total += n;
               },
               Lt_CMDEND);
  EXPECT_EQ(seen(), "world a a1 a11 a2 b* b1* b2 ");
  // Each of the 8 outer nodes starts one walk of the subset a, a1, a11, a2.
  EXPECT_EQ(inner_total, 8 * 4);
}

TEST_F(Walk, AThousandDeepChain) {
  std::string parent = "world";
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "c" + std::to_string(i);
    make_instance(name.c_str());
    ASSERT_EQ(attach(name.c_str(), parent.c_str()), 0);
    parent = name;
  }
  int n = 0;
  static int deepest = 0;
  Lx_Walk_Tree(&n, 0, 0, [](LX_Walk_Tree_Info* info, int*) { deepest = info->depth; }, Lt_CMDEND);
  // The thousand chained instances plus the world.
  EXPECT_EQ(n, 1001);
  EXPECT_EQ(deepest, 1001);
  // The loop test looks through the whole chain.
  EXPECT_NE(attach("c0", "c999"), 0);
  // With c0 detached, the loop is the reason left for refusing: the ancestors of c999 lead back to
  // c0. Clearing the reports ties the single loop report below to this second attempt.
  Lx_Detach(Lt_INSTANCE, "c0", Lt_CMDEND);
  reports().clear();
  EXPECT_NE(attach("c0", "c999"), 0);
  EXPECT_EQ(count("ERR_ATTACH_PARENT_LOOP1"), 1);
}

TEST_F(Walk, CountsBeyondSixteenBits) {
  make_instance("holder");
  attach("holder", "world");
  // All 33000 are siblings, so this stresses the width of the counters (a signed 16-bit value ends
  // at 32767) while the tree stays three levels deep.
  for (int i = 0; i < 33000; ++i) {
    const std::string name = "w" + std::to_string(i);
    make_instance(name.c_str());
    attach(name.c_str(), "holder");
  }
  int n = 0;
  Lx_Walk_Tree(&n, 0, 0, [](LX_Walk_Tree_Info*, int*) {}, Lt_CMDEND);
  // The 33000 children, the holder and the world.
  EXPECT_EQ(n, 33002);
}

// Depths past 32767 reach the callbacks whole, and neither walk uses the
// call stack for its levels (a thread of 256 KB would not hold them).
TEST_F(Walk, ChainsDeeperThanSixteenBitsOnASmallStack) {
  constexpr int kDeep = 33000;
  std::string parent = "world";
  for (int i = 0; i < kDeep; ++i) {
    const std::string name = "d" + std::to_string(i);
    make_instance(name.c_str());
    ASSERT_EQ(attach(name.c_str(), parent.c_str()), 0);
    parent = name;
  }
  // Gathers the results of both walks and the search. The callbacks only record here; the
  // expectations are checked after the small-stack run has returned.
  struct Seen {
    std::int32_t nodes = 0, deepest = 0, deepest_level = 0, levels_opened = 0, public_deepest = 0;
    bool stack_agrees = true;
    int public_count = 0, found = 0;
    std::int32_t found_depth = 0;
  };
  static Seen seen;
  seen = {};
  // The shift gives 262144 bytes. The chain is built before this point, so only the walks and the
  // search run on the small stack.
  vx_test::Run_On_Stack(256 << 10, [] {
    LX_Walk_State* state = nullptr;
    setup_walk_tree(&state);
    state->hierarchy_callback = [](std::int32_t level, std::int16_t begin, Comm_Type*, std::int16_t) {
      seen.deepest_level = std::max(seen.deepest_level, level);
      // begin is 1 for an opening call and 0 for a closing one, so the sum counts the opened
      // levels.
      seen.levels_opened += begin;
    };
    walk_tree(state, 1, curr_scene->world, 0, nullptr, 0,
              [](LX_Walk_State*, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix, LdMatrix* matrices) {
                ++seen.nodes;
                seen.deepest = std::max(seen.deepest, depth);
                // Depth 1 is the world and depth 2 is d0, hence the offset of 2: at depth 33001
                // the name is d32999. The matrix handed over must also be the entry of the matrix
                // stack at the same index.
                const std::string expected = depth == 1 ? "world" : "d" + std::to_string(depth - 2);
                seen.stack_agrees = seen.stack_agrees && stack[depth]->name == expected && matrix == &matrices[depth];
              });
    finish_walk_tree(&state);
    Lx_Walk_Tree(
        &seen.public_count, 0, 0,
        [](LX_Walk_Tree_Info* info, int*) { seen.public_deepest = std::max(seen.public_deepest, info->depth); },
        Lt_CMDEND);
    LdMatrix world;
    // The state is passed without a setup call, since finish_walk_tree has just cleared it;
    // search_tree fills it in through the pointer. found_depth has to be read before the state is
    // finished again.
    seen.found = search_tree(&state, find_instance("d32999"), &world, nullptr);
    seen.found_depth = state->found_depth;
    finish_walk_tree(&state);
  });
  EXPECT_EQ(seen.nodes, kDeep + 1);
  EXPECT_EQ(seen.deepest, kDeep + 1);
  EXPECT_TRUE(seen.stack_agrees);
  EXPECT_EQ(seen.deepest_level, kDeep + 1);
  EXPECT_EQ(seen.levels_opened, kDeep + 1);  // the world's list and one per parent
  EXPECT_EQ(seen.public_count, kDeep + 1);
  EXPECT_EQ(seen.public_deepest, kDeep + 1);
  EXPECT_EQ(seen.found, 1);
  EXPECT_EQ(seen.found_depth, kDeep + 1);
}

TEST_F(Walk, InheritedSurfacesAndPickedState) {
  build();
  ASSERT_NE(alloc_surface("red", nullptr), nullptr);
  Surface_Type* blue = alloc_surface("blue", nullptr);
  ASSERT_NE(blue, nullptr);
  Lx_Surfacelink(Lt_SURFACE, "red", Lt_INSTANCE, "a", Lt_CMDEND);
  Lx_Surfacelink(Lt_SURFACE, "blue", Lt_INSTANCE, "b", Lt_CMDEND);
  blue->pass_to_children = 0;  // b's children go back to "default"
  // Only a1 is marked, so anything reported for a11 below must come from its ancestor.
  LX_Instance_Of(find_instance("a1"))->picked = 1;
  EXPECT_EQ(tree_text(),
            "world\n"
            "  a @red\n"
            "    a1 @red\n"
            "      a11 @red\n"
            "    a2 @red\n"
            "  b hidden @blue\n"
            "    b1 hidden\n"
            "    b2\n");
  static std::string picked;
  picked.clear();
  Lx_Walk_Tree(nullptr, 0, 0,
               [](LX_Walk_Tree_Info* info, int*) {
                 // For the marked node the ancestor is the node itself; for a11 it is a1. Nodes
                 // outside that subtree, such as a2, add nothing.
                 if (info->picked) picked += std::string(info->name) + "<" + info->picked_ancestor + " ";
               },
               Lt_CMDEND);
  EXPECT_EQ(picked, "a1<a1 a11<a1 ");

  // Moved from under a to under b, a2 keeps looking red.
  ASSERT_EQ(Lx_Reattach(Lt_INSTANCE, "a2", Lt_INSTANCE, "b", Lt_CMDEND), 0);
  // The surface is read from the instance itself, so this shows that reattaching left red recorded
  // there. Inheritance could not supply it: the new parent b has blue, which is not passed down.
  EXPECT_STREQ(LX_Instance_Of(find_instance("a2"))->surface->name, "red");
}
