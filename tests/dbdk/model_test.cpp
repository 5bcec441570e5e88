// Model nodes: defaults, the tree operations and the disposal of a tree.
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "tests/dbdk/dk_test_support.h"
#include "tests/support/thread_stack.h"

namespace {

// Exercises the tree of model nodes: attaching, cutting, walking, searching by name and disposing.
// build() hangs four named nodes under root, and walk() turns the depth-first order into one
// string, so a test can compare a whole tree at once. TearDown() disposes just what root reaches,
// so a test that cuts a node out or never attaches it must dispose that node itself before it
// ends.
class Model : public dk_test::Dk_Test {
 protected:
  DK_Model* node(const char* name) {
    DK_Model* m = DK_modelAllocate();
    m->name = strdup(name);
    return m;
  }
  // root(A(B, C), D)
  void build() {
    root = node("root"), a = node("A"), b = node("B"), c = node("C"), d = node("D");
    ASSERT_EQ(DK_modelCreateParentship(root, a), 1);
    ASSERT_EQ(DK_modelCreateParentship(a, b), 1);
    ASSERT_EQ(DK_modelCreateParentship(a, c), 1);
    ASSERT_EQ(DK_modelCreateParentship(root, d), 1);
  }
  std::string walk(const DK_Model* from) {
    std::string names;
    for (const DK_Model* m = from; m; m = DK_modelNextNode(m)) names += std::string(m->name) + " ";
    return names;
  }
  void TearDown() override {
    DK_modelDispose(&root);
    dk_test::Dk_Test::TearDown();
  }
  DK_Model *root = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(Model, AllocatedDefaultsAndAliases) {
  root = DK_modelAllocate();
  EXPECT_EQ(root->scaling[0], 1.0f);
  EXPECT_EQ(root->scaling[2], 1.0f);
  EXPECT_EQ(root->rotation[1], 0.0f);
  EXPECT_EQ(root->wireColour, 490);
  EXPECT_EQ(root->lineType, 2);
  EXPECT_EQ(root->displayMode, 2);
  EXPECT_EQ(root->attribute23, 7);
  EXPECT_EQ(root->attribute24, 0);
  EXPECT_EQ(root->type, DK_MODEL_NULL);
  root->schemX = 4.5f;
  root->chainKind = 3;
  // Written as schemX and read as spareFloat0: the two names must share one storage, as chainKind
  // and skeletonRole must below.
  EXPECT_EQ(root->spareFloat0, 4.5f);
  EXPECT_EQ(root->skeletonRole, 3);
}

TEST_F(Model, DepthFirstWalkAndSearchReachBeyondTheStartsSubtree) {
  build();
  EXPECT_EQ(walk(root), "root A B C D ");
  // The search follows the walk, not the subtree: from A it passes B and C, then reaches A's
  // sibling D. From B the order is B, C, D, so A lies behind the start and isn't found.
  EXPECT_EQ(DK_modelNodeFindByName(a, "D"), d);
  EXPECT_EQ(DK_modelNodeFindByName(root, "C"), c);
  EXPECT_EQ(DK_modelNodeFindByName(b, "A"), nullptr);
  EXPECT_EQ(DK_modelNodeFindByName(nullptr, "A"), nullptr);
}

TEST_F(Model, AttachingRefusesLoops) {
  build();
  DK_Model* e = node("E");
  DK_Model* f = node("F");
  e->sibling = f;  // E with F chained behind it
  DK_Model* loose_root = node("R");
  loose_root->sibling = node("S");
  // A chain that carries the parent's own root.
  DK_Model* g = node("G");
  // Taking G under B would pull root in as G's sibling and so place root below itself.
  g->sibling = root;
  struct Case {
    DK_Model* parent;
    DK_Model* child;
    const char* what;
  };
  for (const Case& k : {Case{a, a, "itself"}, Case{b, a, "its parent"}, Case{c, root, "its root"},
                        Case{a, d, "a node that has a parent"}, Case{b, g, "a chain holding the root"}}) {
    EXPECT_EQ(DK_modelCreateParentship(k.parent, k.child), 0) << k.what;
    EXPECT_EQ(walk(root), "root A B C D ") << k.what;
  }
  g->sibling = nullptr;
  EXPECT_EQ(DK_modelCreateParentship(b, e), 1);
  // F was never passed itself; it gets its parent as part of E's chain.
  EXPECT_EQ(f->parent, b);
  EXPECT_EQ(DK_modelCreateParentship(b, g), 1);
  EXPECT_EQ(walk(root), "root A B E F G C D ");
  // A sibling chain that loops is refused.
  loose_root->sibling->sibling = loose_root;
  EXPECT_EQ(DK_modelCreateParentship(d, loose_root), 0);
  // The ring is opened before disposal, and S is saved first because R's link is the one way to
  // it.
  DK_Model* s = loose_root->sibling;
  loose_root->sibling = s->sibling = nullptr;
  DK_modelDispose(&loose_root);
  DK_modelDispose(&s);
}

TEST_F(Model, CutRelinksTheNeighbours) {
  build();
  DK_Model* e = node("E");
  DK_modelCreateParentship(a, e);  // A(B, C, E)
  EXPECT_EQ(DK_modelCut(c), 1);
  EXPECT_EQ(b->sibling, e);
  EXPECT_EQ(c->parent, nullptr);
  EXPECT_EQ(DK_modelCut(b), 1);
  EXPECT_EQ(a->child, e);
  // Root has no parent, yet the cut reports success and leaves the tree as it was.
  EXPECT_EQ(DK_modelCut(root), 1);
  EXPECT_EQ(walk(root), "root A E D ");
  // A node its parent doesn't list can't be cut.
  b->parent = a;
  EXPECT_EQ(DK_modelCut(b), 0);
  b->parent = nullptr;
  DK_modelDispose(&b);
  DK_modelDispose(&c);
}

// 10,000 levels, disposed on a thread of 256 KB that a disposal recursing
// once per level would overflow; what is not freed the leak check names.
TEST_F(Model, DisposingADeepTreeFreesEveryNodeAndWhatItHolds) {
  root = node("deep");
  DK_Model* last = root;
  for (int i = 0; i < 10000; ++i) {
    DK_Model* next = DK_modelAllocate();
    last->child = next;
    next->parent = last;
    last = next;
  }
  last->type = DK_MODEL_MESH;
  last->definition = DK_meshAllocate();
  last->fcurves[3] = DK_fcurveAllocate();
  last->activeFcurves[5].fcurve = DK_fcurveAllocate();
  last->userData = DK_userDataAllocate();
  last->nbShapes = 2;
  // Slot 0 stays null from calloc, so disposal has to pass an empty slot to reach the curve in
  // slot 1.
  last->shapeFcurves = static_cast<DK_Fcurve**>(calloc(2, sizeof(DK_Fcurve*)));
  last->shapeFcurves[1] = DK_fcurveAllocate();
  root->nextRoot = node("second root");
  // 262,144 bytes over some 10,000 levels leaves about 26 bytes a level, too little for a call
  // frame each.
  vx_test::Run_On_Stack(256 << 10, [this] { DK_modelDispose(&root); });
  EXPECT_EQ(root, nullptr);
}

}  // namespace
