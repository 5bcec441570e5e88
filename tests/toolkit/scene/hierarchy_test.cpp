// The instance hierarchy: the rules of attaching (with loops refused), the
// order of child lists, detaching, re-attaching with the world placement
// kept, copies of instances and sub-trees, light overrides, groups and
// surface links.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/child_list.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/surface_record.h"

using namespace scene_test;

// Builds small trees of objects and instances, changes them through the public calls, and reads
// the result back as indented text, as child lists or as world matrices from a tree walk. An
// instance can hang under another instance or under an object, and in the second case it appears
// below each instance of that object, which is why loops have to be looked for through objects
// too. The tests share the current scene and its report list with the fixture's helpers. Reports
// pile up within a test, so they are cleared before a count that must not include earlier ones.
class Hierarchy : public SceneTest {};

TEST_F(Hierarchy, AttachRefusesWhatTheHierarchyCannotHold) {
  make_object("geo");
  make_object("geo2");
  make_object("empty", false);
  make_instance("g1", "geo");
  make_instance("g2", "geo");
  make_instance("e1", "empty");
  for (const char* n : {"n1", "n2", "n3"}) make_instance(n);
  // Makes the chain n1 > n2 > n3 > e1. It stays off the world until the refusals are done, which
  // shows that loops are found in a detached tree as well.
  ASSERT_EQ(attach("n2", "n1"), 0);
  ASSERT_EQ(attach("n3", "n2"), 0);
  ASSERT_EQ(attach("e1", "n3"), 0);
  // k1 hangs below every instance of "hub", h1 among them.
  make_object("hub", false);
  make_instance("h1", "hub");
  make_instance("k1");
  ASSERT_EQ(attach("k1", "hub", Lt_OBJECT), 0);

  struct Case {
    const char* child;
    const char* parent;
    LdToken parent_kind;
    const char* key;
  };
  // The rows share one scene, and a refused attach must change nothing, or later rows would meet
  // another tree. Instances whose object has primitives cannot take children, and neither can that
  // object, hence the two EMPTY keys.
  const Case cases[] = {
      {"world", "n1", Lt_INSTANCE, "ERR_CHILD_WORLD"},
      {"nope", "n1", Lt_INSTANCE, "ERR_FIND_CHILD"},
      {"g1", "nope", Lt_INSTANCE, "ERR_FIND_PARENT_INST"},
      {"g1", "nope", Lt_OBJECT, "ERR_FIND_PARENT_OBJ"},
      {"n2", "world", Lt_INSTANCE, "ERR_CHILD_ALR_ATTACHED"},
      {"n1", "n1", Lt_INSTANCE, "ERR_ATTACH_INST_ERR"},
      {"e1x", "empty", Lt_OBJECT, "ERR_FIND_CHILD"},
      {"g2", "g1", Lt_INSTANCE, "ERR_ATTACH_EMPTY_INST"},
      {"g2", "geo2", Lt_OBJECT, "ERR_ATTACH_EMPTY_OBJ"},
      {"n1", "n3", Lt_INSTANCE, "ERR_ATTACH_PARENT_LOOP1"},  // n3 lies below n1
      {"h1", "k1", Lt_INSTANCE, "ERR_ATTACH_PARENT_LOOP1"},  // k1 lies below h1 through its object
      {"n1", "empty", Lt_OBJECT, "ERR_ATTACH_PARENT_LOOP2"},  // e1, an instance of "empty", lies below n1
  };
  for (const Case& c : cases) {
    reports().clear();
    EXPECT_NE(attach(c.child, c.parent, c.parent_kind), 0) << c.child << " under " << c.parent;
    EXPECT_EQ(count(c.key), 1) << c.child << " under " << c.parent << ": " << keys();
  }
  // An instance may not hang under its own master: that object's content would then contain the
  // object again.
  make_instance("own", "empty");
  reports().clear();
  EXPECT_NE(attach("own", "empty", Lt_OBJECT), 0);
  EXPECT_EQ(count("ERR_ATTACH_OBJECT_ERR"), 1);

  // The table refused g2 twice; that it attaches now shows that the refusals left it free.
  EXPECT_EQ(attach("g2", "n1"), 0);
  EXPECT_EQ(attach("n1", "world"), 0);
  EXPECT_EQ(curr_scene->change_flags & LX_CHANGE_ATTACH, LX_CHANGE_ATTACH);
  // g2 was attached after n2 but is listed before it, because a child with geometry goes ahead of
  // one without. The line in brackets is the object below its instance e1.
  EXPECT_EQ(tree_text(),
            "world\n"
            "  n1\n"
            "    g2\n"
            "    n2\n"
            "      n3\n"
            "        e1\n"
            "          [empty]\n");
}

TEST_F(Hierarchy, ChildrenWithGeometryComeFirstInNameOrder) {
  make_object("geo");
  make_instance("parent");
  for (const char* n : {"c", "z_plain"}) make_instance(n, std::strcmp(n, "c") == 0 ? "geo" : nullptr);
  make_instance("a", "geo");
  make_instance("b", "geo");
  attach("parent", "world");
  // Each attach finds its place at once: c and z_plain go in as they come, then a lands before c,
  // and b between a and c.
  for (const char* n : {"c", "z_plain", "a", "b"}) ASSERT_EQ(attach(n, "parent"), 0) << n;
  EXPECT_EQ(tree_text(),
            "world\n"
            "  parent\n"
            "    a\n"
            "    b\n"
            "    c\n"
            "    z_plain\n");
}

namespace {

// The child-list order rule, worked on a plain vector: the reference the
// database's name map must agree with.
struct RefChild {
  std::string name;
  int kind;  // 0 no master, 1 master without primitives, 2 master with primitives
};

// The model's insert rule. A child without a master goes to the end. Any other child goes into the
// leading run of kind 2 entries, before the first name not less than its own, or at the end of
// that run. A child of kind 1 placed there cuts the run short for later inserts: with a (2), b
// (1), c (2) in the list, a new d of kind 2 sees a run of one entry and lands between a and b.
void ref_insert(std::vector<RefChild>& list, RefChild child) {
  if (list.empty() || child.kind == 0) {
    list.push_back(child);
    return;
  }
  // End of the leading run; it stays at the list's size when all entries are of kind 2.
  std::size_t b = list.size();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].kind != 2) {
      b = i;
      break;
    }
  std::size_t at = b;
  for (std::size_t i = 0; i < b; ++i)
    if (list[i].name >= child.name) {
      at = i;
      break;
    }
  list.insert(list.begin() + static_cast<long>(at), child);
}

std::string ref_text(const std::vector<RefChild>& list) {
  std::string s;
  for (const auto& c : list) s += c.name + " ";
  return s;
}

std::string child_names(Comm_Type* parent) {
  std::string s;
  // The list consists of link nodes; the child itself, with its name, is the payload of each link.
  for (Comm_Type* l = parent->children; l; l = l->next) s += std::string(static_cast<Comm_Type*>(l->payload)->name) + " ";
  return s;
}

}  // namespace

// Applies the same random attaches, detaches and renames to the scene and to the plain model, and
// compares the two orders after each step, so a failure names the first step that went wrong.
// About 70 percent of the steps attach, 20 percent detach and 10 percent rename.
TEST_F(Hierarchy, LongChildListsKeepTheOrderRuleThroughDetachesAndRenames) {
  make_object("geo");
  make_object("hollow", false);
  Comm_Type* parent = make_instance("p");
  // With a fixed seed mt19937 yields the same numbers on every platform. The plain % keeps it so,
  // where the standard distributions may differ between libraries.
  std::mt19937 rng(7);
  std::vector<RefChild> ref;
  std::vector<std::string> attached;
  int serial = 0;
  for (int step = 0; step < 600; ++step) {
    const int op = static_cast<int>(rng() % 10);
    if (op < 7 || attached.empty()) {
      const int kind = static_cast<int>(rng() % 10) < 7 ? 2 : static_cast<int>(rng() % 2);
      // The serial keeps names unique even if the random part repeats. That matters because a
      // detached instance stays in the scene and keeps its name.
      const std::string name = "n" + std::to_string(rng() % 100000) + "_" + std::to_string(serial++);
      make_instance(name.c_str(), kind == 2 ? "geo" : kind == 1 ? "hollow" : nullptr);
      ASSERT_EQ(attach(name.c_str(), "p"), 0);
      ref_insert(ref, {name, kind});
      attached.push_back(name);
    } else if (op < 9) {
      const std::size_t i = rng() % attached.size();
      ASSERT_EQ(Lx_Detach(Lt_INSTANCE, attached[i].c_str(), Lt_CMDEND), 0);
      ref.erase(std::find_if(ref.begin(), ref.end(), [&](const RefChild& c) { return c.name == attached[i]; }));
      attached.erase(attached.begin() + static_cast<long>(i));
    } else {
      const std::size_t i = rng() % attached.size();
      const std::string renamed = "r" + std::to_string(rng() % 100000) + "_" + std::to_string(serial++);
      ASSERT_EQ(Lx_Rename(Lt_INSTANCE, attached[i].c_str(), renamed.c_str(), Lt_CMDEND), 0);
      // A rename changes the name but not the place, so the run need not be in name order any
      // longer. With n1, r5, n3 in the run, a new n2 stops at r5 and goes before it.
      for (auto& c : ref)
        if (c.name == attached[i]) c.name = renamed;
      attached[i] = renamed;
    }
    ASSERT_EQ(child_names(parent), ref_text(ref)) << "after step " << step;
  }
  EXPECT_EQ(LX_Child_Count(parent), static_cast<int>(ref.size()));
}

TEST_F(Hierarchy, OnlyObjectsWithInstancesRebuildTheChildListMaps) {
  // An import makes object after object, each getting its geometry before
  // its instance is attached: that must not make every long child list
  // rebuild its name map (time quadratic in the children).
  const std::uint32_t before = curr_scene->hierarchy_generation;
  // "fresh" gets its geometry while it has no instance, so no child list can hold one and the
  // generation stays.
  make_object("fresh");
  EXPECT_EQ(curr_scene->hierarchy_generation, before);
  make_object("late", false);
  make_instance("late_1", "late");
  // Giving "late" its first primitive after it has an instance moves that instance from kind 1 to
  // kind 2 in the order rule, so name maps built earlier no longer fit and the generation has to
  // change. alloc_prim_node takes just the kind, so the object is set through the scene.
  curr_scene->curr_object = find_object("late");
  alloc_prim_node(LX_PRIM_BOX);
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  EXPECT_NE(curr_scene->hierarchy_generation, before);
}

TEST_F(Hierarchy, Detach) {
  make_instance("a");
  EXPECT_NE(Lx_Detach(Lt_INSTANCE, "a", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_CHILD_NOT_ATT"), 1);
  EXPECT_NE(Lx_Detach(Lt_INSTANCE, "world", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_CHILD_WORLD"), 1);
  attach("a", "world");
  EXPECT_EQ(Lx_Detach(Lt_INSTANCE, "a", Lt_CMDEND), 0);
  // Detaching frees the instance from its parent but does not delete it; it can still be found by
  // name.
  EXPECT_EQ(find_instance("a")->state, 0);
  EXPECT_EQ(tree_text(), "world\n");
}

namespace {

// World matrix of an instance through a search walk.
LdMatrix world_of(const char* name) {
  // Static because the walk takes a plain function, and a lambda that captures does not convert to
  // one. It is zeroed on each call, so an instance the walk does not reach gives a zero matrix and
  // not the previous answer.
  static LdMatrix found;
  found = {};
  Lx_Walk_Tree(nullptr, 0, 0, [](LX_Walk_Tree_Info* info, int*) { found = info->world_matrix; }, Lt_SEARCH, name,
               Lt_CMDEND);
  return found;
}

void expect_near(const LdMatrix& a, const LdMatrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5) << r << "," << c;
}

}  // namespace

TEST_F(Hierarchy, ReattachKeepsTheWorldPlacementAndLooks) {
  make_object("geo");
  for (const char* n : {"p1", "p2", "p3"}) make_instance(n);
  make_instance("kid", "geo");
  attach("p1", "world");
  attach("p2", "world");
  attach("p3", "p2");
  attach("kid", "p1");
  // The old parent is turned and moved, the new ones scaled, turned and moved. The child can
  // therefore keep its world matrix only if its local matrix is worked out anew from the new
  // parent's world matrix.
  rot_matrix(find_instance("p1")->matrix, 292, 30.0f, 0);
  trans_matrix(find_instance("p1")->matrix, 1, 2, 3, 0);
  scale_matrix(find_instance("p2")->matrix, 2, 2, 2, 0);
  rot_matrix(find_instance("p3")->matrix, 291, -45.0f, 0);
  trans_matrix(find_instance("p3")->matrix, -4, 0, 1, 0);
  trans_matrix(find_instance("kid")->matrix, 0.5f, 0, 0, 0);
  const LdMatrix before = world_of("kid");
  ASSERT_EQ(Lx_Reattach(Lt_INSTANCE, "kid", Lt_INSTANCE, "p3", Lt_CMDEND), 0) << keys();
  expect_near(world_of("kid"), before);
  EXPECT_EQ(tree_text(),
            "world\n"
            "  p1\n"
            "  p2\n"
            "    p3\n"
            "      kid\n");

  // Under its own descendant: refused, and everything stays as it was.
  const LdMatrix p2_local = *find_instance("p2")->matrix;
  reports().clear();
  EXPECT_NE(Lx_Reattach(Lt_INSTANCE, "p2", Lt_INSTANCE, "p3", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_ATTACH_PARENT_LOOP1"), 1);
  expect_near(*find_instance("p2")->matrix, p2_local);
  // A re-attach that let go of the old parent before it met the loop would leave p2 hanging free,
  // so the parent is checked as well as the matrix.
  EXPECT_EQ(search_for_parent(find_instance("p2")), curr_scene->world);
}

TEST_F(Hierarchy, CopyOfAnInstance) {
  make_object("geo");
  make_instance("n");
  make_instance("a", "geo");
  attach("n", "world");
  attach("a", "n");
  trans_matrix(find_instance("a")->matrix, 1, 2, 3, 0);
  LX_Instance_Of(find_instance("a"))->attributes->flags = LX_ATTR_HIDDEN | LX_ATTR_CASTS_SHADOWS;
  // Turning off one component of a light gives the instance an override record, which the copy
  // must carry along with the flags.
  change_disabled_light(find_instance("a"), "defaultambient", LX_CODE_DIFFUSE, 0);

  ASSERT_EQ(Lx_Copy(Lt_INSTANCE, "a", "b", Lt_CMDEND), 0) << keys();
  Comm_Type* b = find_instance("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(LX_Instance_Of(b)->master, find_object("geo"));
  // The copy shares the master, so the object's geometry is not doubled; only its count of
  // instances goes from 1 to 2.
  EXPECT_EQ(LX_Object_Of(find_object("geo"))->instance_count, 2);
  // Row 3 of a matrix holds the translation, so the 2 of the move by (1, 2, 3) is at m[3][1].
  EXPECT_EQ(b->matrix->m[3][1], 2.0f);
  EXPECT_EQ(LX_Instance_Of(b)->attributes->flags, LX_ATTR_HIDDEN | LX_ATTR_CASTS_SHADOWS);
  ASSERT_NE(LX_Instance_Of(b)->attributes->light_overrides, nullptr);
  EXPECT_EQ(LX_Instance_Of(b)->attributes->light_overrides->diffuse, 0);
  EXPECT_EQ(search_for_parent(b), find_instance("n"));

  reports().clear();
  EXPECT_NE(Lx_Copy(Lt_INSTANCE, "a", "a", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_COPY_INST"), 1);
  EXPECT_NE(Lx_Copy(Lt_INSTANCE, "world", "w2", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_COPY_WRLD"), 1);
}

TEST_F(Hierarchy, CopyOfASubTreeGetsUniqueNames) {
  make_object("geo");
  for (const char* n : {"src", "mid", "dst"}) make_instance(n);
  make_instance("leaf", "geo");
  make_instance("leaf2", "geo");
  attach("src", "world");
  attach("dst", "world");
  attach("mid", "src");
  attach("leaf", "mid");
  attach("leaf2", "src");
  // Copies what hangs below "src", not "src" itself, so no "src#2" appears. The original counts as
  // number 1, and the first copy therefore gets 2.
  ASSERT_EQ(Lx_Copy(Lt_CHILDREN, "src", "dst", Lt_CMDEND), 0) << keys();
  EXPECT_EQ(tree_text(),
            "world\n"
            "  src\n"
            "    leaf2\n"
            "    mid\n"
            "      leaf\n"
            "  dst\n"
            "    leaf2#2\n"
            "    mid#2\n"
            "      leaf#2\n");
  // Again: the next free numbers.
  ASSERT_EQ(Lx_Copy(Lt_CHILDREN, "src", "dst", Lt_CMDEND), 0) << keys();
  EXPECT_NE(find_instance("mid#3"), nullptr);
  // The copied leaf must hang under the copied mid of the same round, not under the original or
  // the earlier copy.
  EXPECT_EQ(search_for_parent(find_instance("leaf#3")), find_instance("mid#3"));
}

TEST_F(Hierarchy, LightOverridesExistOnlyWhileSomethingIsOff) {
  Comm_Type* i = make_instance("i");
  // Specular was not off, so turning it on is reported and must not leave an empty override record
  // behind.
  change_disabled_light(i, "defaultambient", LX_CODE_SPECULAR, 1);
  EXPECT_EQ(count("ERR_LITE_ENA"), 1);
  EXPECT_EQ(LX_Instance_Of(i)->attributes->light_overrides, nullptr);
  change_disabled_light(i, "defaultambient", LX_CODE_DIFFUSE, 0);
  ASSERT_NE(LX_Instance_Of(i)->attributes->light_overrides, nullptr);
  change_disabled_light(i, "defaultambient", LX_CODE_DIFFUSE, 1);
  EXPECT_EQ(LX_Instance_Of(i)->attributes->light_overrides, nullptr);
}

TEST_F(Hierarchy, GroupsHoldEachNodeOnce) {
  make_object("o");
  make_instance("i", "o");
  append_to_group(LX_CODE_INSTANCE, "g", "i");
  append_to_group(LX_CODE_OBJECT, "g", "o");
  // The instance is already in "g", so this is refused and it stays there; one group per node is
  // the rule.
  append_to_group(LX_CODE_INSTANCE, "h", "i");
  EXPECT_EQ(count("ERR_GROUP1"), 1);
  Comm_Type* g = nullptr;
  EXPECT_NE(search_group(LX_CODE_INSTANCE, find_instance("i"), &g), nullptr);
  EXPECT_STREQ(g->name, "g");
  // extra1 counts the group's members, here one instance and one object.
  EXPECT_EQ(g->extra1, 2);
  delete_node_from_group(LX_CODE_INSTANCE, "i");
  delete_node_from_group(LX_CODE_OBJECT, "o");
  // The first removal left the object in the group and gave no such report; the second emptied it,
  // and an empty group is taken out of the list.
  EXPECT_EQ(count("ERR_DEL_GRP"), 1);
  EXPECT_EQ(curr_scene->groups.head, nullptr);
  delete_node_from_group(LX_CODE_OBJECT, "o");
  EXPECT_EQ(count("ERR_GROUP_ASSOC2"), 1);
}

TEST_F(Hierarchy, SurfaceLinksAndWhatTheWalkInherits) {
  Surface_Type* red = lookup_surface("default");
  ASSERT_NE(red, nullptr);
  make_object("geo");
  make_instance("n");
  make_instance("a", "geo");
  attach("n", "world");
  attach("a", "n");
  // Assigning the marker is reported, yet the status is 0, so a caller cannot tell from the status
  // that nothing was linked.
  EXPECT_EQ(Lx_Surfacelink(Lt_SURFACE, "LUMORA___SPECIAL_INHERITED_SURFACE_MARKER", Lt_INSTANCE, "n", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_MARKER_ASSIGN"), 1);
  EXPECT_EQ(Lx_Surfacelink(Lt_SURFACE, "default", Lt_INSTANCE, "n", Lt_CMDEND), 0);
  // A surface counts its links: 1 after this link, and back to 0 once the instance lets go of it
  // below.
  EXPECT_EQ(red->user_count, 1);
  EXPECT_EQ(Lx_Surfacelink(Lt_SURFACE, "", Lt_INSTANCE, "n", Lt_CMDEND), 0);
  EXPECT_EQ(LX_Instance_Of(find_instance("n"))->surface, nullptr);
  EXPECT_EQ(red->user_count, 0);
  EXPECT_NE(Lx_Surfacelink(Lt_SURFACE, "default", Lt_CAMERA, "n", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_WRONG_TOKEN_2"), 1);
}
