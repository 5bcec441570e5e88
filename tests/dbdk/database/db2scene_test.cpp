// The scene built from a loaded dictionary, on dictionaries made by hand:
// clusters found by name, chain variables, curves in their slots, materials
// shared between models, expression descriptors, deep model trees.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_chapter_read.h"
#include "dbdk/database/si_curveattach.h"
#include "dbdk/database/si_db2scene.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_exprreldata.h"
#include "dbdk/database/si_reldata.h"
#include "dbdk/database/si_rsrc_relations.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "tests/support/thread_stack.h"

namespace {

constexpr const char* kConversionRules =
    "RELATIONS\n"
    "110 child MODELS MODELS TRANSFO TRANSFO 1 1 0\n"
    "300 material MODELS MATERIALS RENDER PARAM 5 32767 0\n"
    "700 cluster MODELS CLUSTERS OTHER PARAM 7 32767 0\n"
    "800 dynroot MODELS MODELS TRANSFO TRANSFO 9 1 0\n"
    "9001 fcv MODELS ANIMATION OTHER PARAM 1 32767 0\n"
    "9002 fcv CAMERAS ANIMATION OTHER PARAM 1 32767 0\n"
    "20010 expr MODELS * PARAM PARAM 1 32767 0\n"
    "EndOfRELATIONS\n";

class Db2Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SI_cid;
    d_ = &SI_elemDicts[0];
    SI_elemdictDispose(d_, 0);
    SI_elemdictLoadChapters(d_, &SI_cid, 1);
    SI_reldictDispose(&SI_RD);
    DK_Stream r{std::string(kConversionRules)};
    ASSERT_GT(SI_reldictReadRelationsFrom(d_, &SI_RD, &r), 0);
  }
  void TearDown() override {
    SI_elemdictDispose(d_, 0);
    SI_reldictDispose(&SI_RD);
    SI_cid = saved_;
  }
  std::int32_t add(std::int32_t chapter, const char* name, void* data) {
    const std::int32_t i =
        SI_elemdictAddElem(d_, chapter, SI_dbScnGetListNode((std::string(name) + ".1-0").c_str(), nullptr, 0), data, 0,
                           nullptr, 0);
    SI_elemdictGetElem(d_, chapter, i)->isNew = SI_ELEM_DESCRIBED;
    return i;
  }
  int rel(std::int32_t src, std::int32_t dst, std::int32_t id, void* data = nullptr) {
    const int ok = SI_elemdictAddCompleteRelation(d_, &SI_RD, src, dst, id, 1, 0, data, 1);
    if (ok && data) adoptLast(id, data);
    return ok;
  }
  // Data handed to a relation in these tests belongs to it.
  void adoptLast(std::int32_t id, void* data) {
    for (std::int32_t c = 0; c < d_->nbLists; ++c)
      for (std::int32_t i = 0; i < d_->lists[c].nbElems; ++i) {
        SI_RelTable& t = d_->lists[c].elems[i].out;
        for (int g = 0; t.groups && g < t.nbGroups; ++g)
          for (std::int32_t k = 0; k < t.groups[g].count; ++k)
            if (t.groups[g].entries[k].relid == id && t.groups[g].entries[k].data == data)
              t.groups[g].entries[k].ownsData = 1;
      }
  }
  SI_ChapterIds saved_;
  SI_ElemDict* d_ = nullptr;
};

DK_Model* hand_model(const char* name, int type = DK_MODEL_NULL) {
  DK_Model* m = DK_modelAllocate();
  m->name = dk_strdup(name);
  m->type = type;
  return m;
}

// A cluster element is its model's name followed by the cluster's; the name
// is cut only when the model's name really starts it.
TEST_F(Db2Scene, ClusterElementsFindTheirClusters) {
  struct {
    const char* modelName;
    const char* element;
    const char* found;  // null: none
  } cases[] = {{"body", "bodyk1", "k1"}, {"body", "k1", "k1"}, {"xyz", "abck1", nullptr}, {"body", "bod", nullptr}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    DK_Model* m = hand_model(c.modelName);
    DK_Kluster* k = DK_klusterAppend(m);
    k->name = dk_strdup("k1");
    const std::int32_t mi = add(SI_cid.MODELS, c.modelName, m);
    const std::int32_t ki = add(SI_cid.CLUSTERS, c.element, nullptr);
    ASSERT_TRUE(rel(mi, ki, 700));
    SI_edUpdateClusterPointers(d_);
    const void* data = SI_elemdictGetElem(d_, SI_cid.CLUSTERS, ki)->data;
    EXPECT_EQ(data, c.found ? k : nullptr) << c.element;
    DK_modelDispose(&m);
  }
}

// Relation 800 on a chain leaf writes its chain root's variables (floats
// truncated); a leaf with no chain root above it changes nothing.
TEST_F(Db2Scene, ChainVariablesGoToTheChainRoot) {
  for (bool withRoot : {true, false}) {
    TearDown();
    SetUp();
    DK_Model* top = hand_model("top");
    top->chainKind = withRoot ? 1 : 0;
    top->dynaRoot = DK_dynaChnVarAllocate();
    DK_Model* mid = hand_model("mid", DK_MODEL_MESH);
    mid->chainKind = 2;  // not a null model: passed over
    DK_Model* leaf = hand_model("leaf");
    leaf->chainKind = 3;
    leaf->dynaRoot = DK_dynaChnVarAllocate();
    DK_modelCreateParentship(top, mid);
    DK_modelCreateParentship(mid, leaf);
    DK_Model* other = hand_model("other");
    const std::int32_t li = add(SI_cid.MODELS, "leaf", leaf);
    const std::int32_t oi = add(SI_cid.MODELS, "other", other);
    auto* v = static_cast<float*>(std::calloc(16, sizeof(float)));
    v[0] = 2.9f, v[1] = -1.5f, v[11] = 1e30f;
    ASSERT_TRUE(rel(li, oi, 800, v));
    const DK_DynaChnVar before = *top->dynaRoot;
    DKscnRelFromElemDict(d_, &SI_RD, SI_cid.MODELS, 1, 800);
    EXPECT_EQ(top->dynaRoot->rcPos, withRoot ? 2 : before.rcPos);
    EXPECT_EQ(top->dynaRoot->rcPosAxe[0], withRoot ? -1 : before.rcPosAxe[0]);
    EXPECT_EQ(top->dynaRoot->detectLevel, withRoot ? 2147483520 : before.detectLevel);
    EXPECT_EQ(leaf->dynaRoot->rcPos, before.rcPos);
    DK_modelDispose(&top);
    DK_modelDispose(&other);
  }
}

// A curve's slot is checked against the array it names: type 256 is slot 50
// of a model's 51; type 85 would be slot 20, past a camera's 20.
TEST_F(Db2Scene, CurvesGoIntoSlotsTheirArraysHave) {
  DK_Model* m = hand_model("m");
  DK_Camera cam{};
  DK_cameraInitialize(&cam);
  const std::int32_t mi = add(SI_cid.MODELS, "m", m);
  const std::int32_t ci = add(SI_cid.CAMERAS, "cam", &cam);
  DK_Fcurve* curves[3];
  const int types[3] = {256, 85, 54};
  std::int32_t fi[3];
  for (int k = 0; k < 3; ++k) {
    curves[k] = DK_fcurveAllocate();
    curves[k]->type = short(types[k]);
    fi[k] = add(SI_cid.ANIMATION, ("c" + std::to_string(k)).c_str(), curves[k]);
    SI_elemdictGetElem(d_, SI_cid.ANIMATION, fi[k])->level = 1;
  }
  ASSERT_TRUE(rel(mi, fi[0], 9001));
  ASSERT_TRUE(rel(ci, fi[1], 9002));
  ASSERT_TRUE(rel(ci, fi[2], 9002));
  DK_Scene* scene = DK_sceneAllocate();
  DKSceneAnimFromElemDict(d_, &SI_cid, scene);
  EXPECT_EQ(m->fcurves[50], curves[0]);
  EXPECT_EQ(cam.fcv[12], curves[2]);
  for (int s = 0; s < DK_CAMERA_CURVES; ++s)
    if (s != 12) EXPECT_EQ(cam.fcv[s], nullptr) << s;
  DK_fcurveDispose(&curves[1]);  // attached nowhere
  DKscnElemDataRelease(d_, nullptr);
  DK_sceneDispose(&scene);
  DK_modelDispose(&m);
  DK_cameraDisposeContents(&cam);
}

// Two models paired with one material element: each model-file material
// gets its own copies of the element's strings and shaders, so each is freed
// once (AddressSanitizer watches).
TEST_F(Db2Scene, AMaterialSharedByTwoModelsIsFreedOnce) {
  DK_Material* shared = DK_materialAllocate();
  shared->name = dk_strdup("old");
  shared->mat_shader = DK_udfAllocate();
  shared->mat_shader->name = dk_strdup("phong_x");
  shared->diffuse[1] = 0.25f;
  DK_Model* a = hand_model("a");
  DK_Model* b = hand_model("b");
  for (DK_Model* m : {a, b}) {
    m->materials = DK_materialAllocate();
    m->materials->name = dk_strdup("own");
    m->materials->mat_shader = DK_udfAllocate();
    m->nbMaterials = 1;
  }
  const std::int32_t si = add(SI_cid.MATERIALS, "shiny", shared);
  ASSERT_TRUE(rel(add(SI_cid.MODELS, "a", a), si, 300));
  ASSERT_TRUE(rel(add(SI_cid.MODELS, "b", b), si, 300));
  DKscnMatTxtTransfer(d_, 0);
  for (DK_Model* m : {a, b}) {
    EXPECT_STREQ(m->materials->name, "shiny");
    EXPECT_FLOAT_EQ(m->materials->diffuse[1], 0.25f);
    ASSERT_NE(m->materials->mat_shader, nullptr);
    EXPECT_STREQ(m->materials->mat_shader->name, "phong_x");
    EXPECT_NE(m->materials->mat_shader, shared->mat_shader);
  }
  EXPECT_NE(a->materials->name, b->materials->name);
  DK_modelDispose(&a);
  DK_modelDispose(&b);
  DKscnElemDataRelease(d_, nullptr);  // the element record goes here
}

// An expression relation to an element that is not an expression yields a
// descriptor without text: its record is a model, not an expression.
TEST_F(Db2Scene, ExpressionTextOnlyFromTheExpressionsChapter) {
  DK_Model* a = hand_model("a");
  DK_Model* b = hand_model("b");
  const std::int32_t ai = add(SI_cid.MODELS, "a", a);
  const std::int32_t bi = add(SI_cid.MODELS, "b", b);
  auto* data = static_cast<SI_ExprRelData*>(std::calloc(1, sizeof(SI_ExprRelData)));
  ASSERT_TRUE(SI_elemdictAddUnCompleteRelation(d_, &SI_RD, SI_cid.MODELS, SI_cid.MODELS, ai, bi, 20010, 1, 0, data, 1));
  adoptLast(20010, data);
  DKscnRelFromElemDict(d_, &SI_RD, SI_cid.MODELS, 0, 20010);
  ASSERT_NE(a->constraint, nullptr);
  EXPECT_EQ(a->constraint->type, 20010);
  EXPECT_EQ(a->constraint->elementKind, 1);
  EXPECT_STREQ(a->constraint->name1, "");  // the target has no prefix
  EXPECT_STREQ(a->constraint->name2, "b");
  EXPECT_EQ(a->constraint->data, nullptr);
  DK_modelDispose(&a);
  DK_modelDispose(&b);
}

// Sub-model entries of a 10,000-deep tree are bound without recursion, on
// a thread of 256 KB that a binding recursing once per level would overflow.
TEST_F(Db2Scene, DeepModelTreesBindWithoutRecursion) {
  constexpr int kDepth = 10000;
  DK_Model* root = hand_model("n0");
  DK_Model* last = root;
  std::int32_t parent = add(SI_cid.MODELS, "n0", root);
  const std::int32_t rootIndex = parent;
  for (int i = 1; i < kDepth; ++i) {
    const std::string name = "n" + std::to_string(i);
    DK_Model* m = hand_model(name.c_str());
    m->parent = last;
    last->child = m;
    last = m;
    const std::int32_t e = add(SI_cid.MODELS, name.c_str(), nullptr);
    SI_elemdictGetElem(d_, SI_cid.MODELS, e)->level = 1;
    ASSERT_TRUE(rel(e, parent, 110));
    parent = e;
  }
  SI_ElemList* list = &d_->lists[SI_cid.MODELS];
  vx_test::Run_On_Stack(256 << 10, [this, list, rootIndex, root] {
    si_elemdictBindModelNodes(d_, list, &list->elems[rootIndex], &list->elems[rootIndex], rootIndex, root, 1);
  });
  EXPECT_EQ(list->elems[parent].data, last);
  EXPECT_EQ(list->elems[1].data, root->child);
  DK_modelDispose(&root);
}

}  // namespace
