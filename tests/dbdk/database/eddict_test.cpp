// Entering DK records into the element dictionary one at a time.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_eddict.h"
#include "dbdk/dk_camera.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_lattice.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_texture.h"
#include "si_scene_fixture.h"

namespace {

using si_test::SceneDict;
using si_test::curve;
using si_test::model;

// Enters cameras, lights, models, curves, materials, textures and constraint descriptors one
// record at a time and checks the elements and relations that result. The entry calls take no
// dictionary argument: they work on the shared one that d_ points to. An element keeps a pointer
// to its record, by which later calls find the owner again, so the tests enter a model before its
// shapes, curves or relations. Relations name their target by its index in its chapter, so the
// expected numbers depend on the order of entry. The records stay with the tests, which dispose of
// them.
class EdDict : public SceneDict {};

TEST_F(EdDict, CamerasComeInNumberedPairs) {
  const std::int32_t ch = SI_cid.CAMERAS;
  // A name that only starts with the stem counts as 0.
  SI_elemdictAddElem(d_, ch, SI_dbScnGetListNode("Cameraman.1-0", nullptr, 0), nullptr, 0, nullptr, 0);
  // Index 0 is taken by "Cameraman", so the two cameras land at 1 and 3 and their interests at 2
  // and 4. Since "Cameraman" counts as number 0, the first new camera is numbered 1.
  DK_Camera a{}, b{};
  DK_cameraInitialize(&a);
  DK_cameraInitialize(&b);
  a.wireColour = 7;
  a.schemPosX = 1;
  a.intSchemPosX = 2;
  a.intUserFlag = 1;
  SI_Elem* first = DK_edAddCamera(&a);
  ASSERT_NE(first, nullptr);
  SI_Elem* second = DK_edAddCamera(&b);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(count(ch), 5);
  const char* names[] = {"Camera1.1-0", "cam_int1.1-0", "Camera2.1-0", "cam_int2.1-0"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fullName(ch, i + 1), names[i]);
  EXPECT_EQ(second, &elem(ch, 4));  // the interest is answered
  // One DK_Camera stands behind two elements: the camera and its interest share the same data
  // pointer, and the relation 1110 tells which is which.
  EXPECT_EQ(elem(ch, 1).data, &a);
  EXPECT_EQ(elem(ch, 2).data, &a);
  // Camera to interest by 1110; the interest finds its camera, a camera itself.
  const auto r = out(ch, 1, 1110);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].elem, 2);
  EXPECT_EQ(SI_edGetCamFromCamInt(2), 1);
  EXPECT_EQ(SI_edGetCamFromCamInt(1), 1);
  // Settings: both get the display, each its own schematic place and user flag.
  EXPECT_EQ(elem(ch, 1).wireColour, 7);
  EXPECT_EQ(elem(ch, 2).wireColour, 7);
  EXPECT_EQ(elem(ch, 1).schemX, 1.0f);
  EXPECT_EQ(elem(ch, 2).schemX, 2.0f);
  EXPECT_EQ(elem(ch, 1).userFlags, 0);
  EXPECT_EQ(elem(ch, 2).userFlags, 1);
  DK_cameraDisposeContents(&a);
  DK_cameraDisposeContents(&b);
}

TEST_F(EdDict, LightNamesAndInterests) {
  struct Case {
    int type;
    const char* name;
    const char* light;     // element name of the light
    const char* interest;  // null: no interest element
  };
  // A spot's name is split at its last underscore if what follows starts with "int". The light
  // gets the part before it and the interest keeps the whole name, so "lamp_interest" gives "lamp"
  // and "lamp_interest". In "a_int_b" the last part is "b", so nothing is split and both elements
  // bear the same name. A point light has no interest and its name is left whole.
  const Case cases[] = {
      {DK_LIGHT_SPOT, "lamp_int", "lamp.1-0", "lamp_int.1-0"},
      {DK_LIGHT_SPOT, "lamp_int2", "lamp.1-0", "lamp_int2.1-0"},
      {DK_LIGHT_SPOT, "lamp_interest", "lamp.1-0", "lamp_interest.1-0"},
      {DK_LIGHT_SPOT, "a_int_b", "a_int_b.1-0", "a_int_b.1-0"},  // the last underscore decides
      {DK_LIGHT_SPOT, "spot", "spot.1-0", "spot.1-0"},
      {DK_LIGHT_POINT, "lamp_int", "lamp_int.1-0", nullptr},
  };
  const std::int32_t ch = SI_cid.LIGHTS;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty dictionary, because the checks expect the light at index 0 and its
    // interest at 1. The chapters are loaded again since Init leaves a dictionary without the
    // lists that SI_cid refers to.
    SI_elemdictDispose(d_, 0);
    SI_elemdictInit(d_);
    SI_elemdictLoadChapters(d_, &SI_cid, 1);
    DK_Light* l = DK_lightAllocate();
    l->type = c.type;
    l->name = dk_strdup(c.name);
    l->schemPosY = 3;
    l->intSchemPosY = 4;
    SI_Elem* got = DK_edAddLight(l);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(fullName(ch, 0), c.light);
    EXPECT_EQ(elem(ch, 0).schemY, 3.0f);
    if (c.interest) {
      ASSERT_EQ(count(ch), 2);
      EXPECT_EQ(fullName(ch, 1), c.interest);
      // The call answers with the last element it entered: the interest if there is one, else the
      // light itself.
      EXPECT_EQ(got, &elem(ch, 1));
      EXPECT_EQ(elem(ch, 1).schemY, 4.0f);
      ASSERT_EQ(out(ch, 0, 2110).size(), 1u);
      EXPECT_EQ(SI_edGetLigFromLigInt(1), 0);
    } else {
      EXPECT_EQ(count(ch), 1);
      EXPECT_EQ(got, &elem(ch, 0));
    }
    DK_lightDispose(&l);
  }
}

TEST_F(EdDict, ModelsWithShapesClustersAndLattices) {
  DK_Model* root = model("cube");
  DK_Model* child = model("arm", root);
  root->wireColour = 12;
  root->schemState = 5;
  DK_Kluster* k = DK_klusterAppend(root);
  k->name = dk_strdup("top");
  const std::int32_t m = SI_cid.MODELS;
  // The parent is entered first, so that the child's relation 110 finds an element to point at.
  SI_Elem* re = DK_edAddModel(root);
  ASSERT_NE(re, nullptr);
  EXPECT_EQ(re->wireColour, 12);
  EXPECT_EQ(re->schemValue, 5);
  ASSERT_NE(DK_edAddModel(child), nullptr);
  // Child to parent by 110; the root has none.
  EXPECT_TRUE(out(m, 0, 110).empty());
  ASSERT_EQ(out(m, 1, 110).size(), 1u);
  EXPECT_EQ(out(m, 1, 110)[0].elem, 0);

  const std::int32_t s = DK_edAddShape(root);
  EXPECT_EQ(fullName(SI_cid.SHAPES, s), "cubeShp.1-0");
  EXPECT_EQ(out(m, 0, 200).size(), 1u);
  // -2 is no possible index, so finding s here afterwards proves that the lookup wrote its answer.
  std::int32_t at = -2;
  EXPECT_EQ(SI_edGetElemFromShape(root, &at), &elem(SI_cid.SHAPES, s));
  EXPECT_EQ(at, s);

  const std::int32_t c = DK_edAddCluster(root, k);
  EXPECT_EQ(fullName(SI_cid.CLUSTERS, c), "cubetop.1-0");
  // The cluster is found only through the model that owns it. The child has no such cluster, so
  // the same index gives null for it.
  EXPECT_EQ(SI_edGetClusterFromModel(&elem(m, 0), c), k);
  EXPECT_EQ(SI_edGetClusterFromModel(&elem(m, 1), c), nullptr);  // not the child's
  EXPECT_EQ(SI_edGetElemFromCluster(k, &at), &elem(SI_cid.CLUSTERS, c));

  DK_Lattice local{}, global{};
  // The last argument picks the kind of lattice: 0 gives the ending "NLat" and the relation 210, 1
  // gives "BLat" and 215.
  EXPECT_EQ(DK_edAddLattice(root, &local, 0), 1);
  EXPECT_EQ(DK_edAddLattice(root, &global, 1), 1);
  EXPECT_EQ(fullName(SI_cid.LATTICES, 0), "cubeNLat.1-0");
  EXPECT_EQ(fullName(SI_cid.LATTICES, 1), "cubeBLat.1-0");
  EXPECT_EQ(out(m, 0, 210).at(0).elem, 0);
  EXPECT_EQ(out(m, 0, 215).at(0).elem, 1);
  // Lattice names come from the cleaned name of the model's element.
  DK_Model* odd = model("my cube");
  DK_edAddModel(odd);
  DK_edAddLattice(odd, &local, 0);
  EXPECT_EQ(fullName(SI_cid.LATTICES, 2), "my_cubeNLat.1-0");
  DK_modelDispose(&odd);
  // The child is not disposed of on its own, since it hangs below the root and goes with it.
  DK_modelDispose(&root);
}

TEST_F(EdDict, CurvesGoIntoTheRootsContainer) {
  DK_Model* root = model("cube");
  DK_Model* child = model("arm", root);
  const std::int32_t m = SI_cid.MODELS, a = SI_cid.ANIMATION;
  DK_edAddModel(root);
  DK_edAddModel(child);
  // Curves go to the container of their owner's root, and the root is known only once the
  // hierarchy has been worked out from the 110 relations. This must therefore come before the
  // first curve.
  SI_elemdictUpdateHierInfo(d_, m, 1, 110);
  DK_Fcurve* x = curve(si_test::kScalX);
  DK_Fcurve* y = curve(si_test::kScalY);
  DK_Fcurve* h = curve(si_test::kHide);
  // A null curve is refused before anything is made: not even the container appears.
  EXPECT_EQ(DK_edFcvAdd(nullptr, &elem(m, 1), m, 1), 0);
  EXPECT_EQ(count(a), 0);
  // The first curve creates the container as well, so the container is element 0 and the curves
  // follow from 1. The two curves of the child reuse it, which makes four elements for three
  // curves.
  EXPECT_EQ(DK_edFcvAdd(x, &elem(m, 0), m, 0), 1);
  EXPECT_EQ(DK_edFcvAdd(y, &elem(m, 1), m, 1), 1);
  EXPECT_EQ(DK_edFcvAdd(h, &elem(m, 1), m, 1), 1);
  // One container, named after the root, tied to it by 15000.
  ASSERT_EQ(count(a), 4);
  EXPECT_EQ(fullName(a, 0), "cube.1-0");
  EXPECT_EQ(elem(a, 0).data, nullptr);
  ASSERT_EQ(out(m, 0, 15000).size(), 1u);
  EXPECT_TRUE(out(m, 1, 15000).empty());
  EXPECT_EQ(fullName(a, 1), "cube-scalx.1-0");
  EXPECT_EQ(fullName(a, 2), "arm-scaly.1-0");
  EXPECT_EQ(fullName(a, 3), "arm-hide.1-0");
  for (int i = 1; i < 4; ++i) {
    // Level 1 with the container as root is what sets a curve apart from a container in the
    // ANIMATION chapter.
    EXPECT_EQ(elem(a, i).level, 1);
    EXPECT_EQ(elem(a, i).root, 0);
  }
  // The curve's own relation from its owner; none for 11000.
  ASSERT_EQ(out(m, 1, 100).size(), 1u);
  EXPECT_EQ(out(m, 1, 100)[0].elem, 2);
  EXPECT_TRUE(out(m, 1, 11000).empty());
  EXPECT_EQ(SI_edFindFcv(&elem(m, 1), 1, 100), y);
  EXPECT_EQ(SI_edFindFcv(&elem(m, 1), 0, 100), nullptr);
  // The owner's record is left as it was.
  EXPECT_EQ(fullName(m, 1), "arm.1-0");
  DK_fcurveDispose(&x);
  DK_fcurveDispose(&y);
  DK_fcurveDispose(&h);
  DK_modelDispose(&root);
}

TEST_F(EdDict, MaterialsAndTexturesEnteredOnce) {
  DK_Model* m1 = model("a");
  DK_Model* m2 = model("b");
  DK_Material* mat = DK_materialAllocate();
  mat->name = dk_strdup("red");
  DK_Texture* own = DK_textureAllocate();
  own->name = dk_strdup("/pics/wood.pic");
  own->glbname = dk_strdup("wood");
  DK_Texture* viaMat = DK_textureAllocate();
  viaMat->name = dk_strdup("rust");
  DK_edAddModel(m1);
  DK_edAddModel(m2);
  EXPECT_NE(DK_edAddMaterial(m1, mat), nullptr);
  // Null means the material was already an element. The call then adds no relation from the second
  // model either, as the empty list for 300 shows.
  EXPECT_EQ(DK_edAddMaterial(m2, mat), nullptr);
  EXPECT_EQ(count(SI_cid.MATERIALS), 1);
  EXPECT_EQ(out(SI_cid.MODELS, 0, 300).size(), 1u);
  EXPECT_TRUE(out(SI_cid.MODELS, 1, 300).empty());
  EXPECT_NE(DK_edAddTexture2D(m1, nullptr, own, 1), nullptr);
  EXPECT_NE(DK_edAddTexture2D(nullptr, mat, viaMat, 0), nullptr);
  // The texture was already entered through the model, so this adds neither an element nor a
  // second 401. The one 401 that exists leads to "rust", element 1 by order of entry.
  EXPECT_EQ(DK_edAddTexture2D(nullptr, mat, own, 0), nullptr);
  EXPECT_EQ(fullName(SI_cid.TEXTURES2D, 0), "wood.1-0");
  EXPECT_EQ(out(SI_cid.MODELS, 0, 400).size(), 1u);
  EXPECT_EQ(out(SI_cid.MATERIALS, 0, 401).size(), 1u);
  EXPECT_EQ(out(SI_cid.MATERIALS, 0, 401)[0].elem, 1);
  DK_textureDispose(&own);
  DK_textureDispose(&viaMat);
  DK_materialDispose(&mat);
  DK_modelDispose(&m1);
  DK_modelDispose(&m2);
}

TEST_F(EdDict, RelationsFromDescriptors) {
  DK_Model* a = model("a");
  DK_Model* b = model("b");
  DK_Kluster* k = DK_klusterAppend(a);
  k->name = dk_strdup("grp");
  DK_edAddModel(a);
  DK_edAddModel(b);
  DK_edAddCluster(a, k);
  const std::int32_t m = SI_cid.MODELS;
  EXPECT_EQ(DK_edSetRelation(a, nullptr, "nobody", m, m, 111, nullptr, 1), -1);
  // &k is the address of a local pointer and not the record of any element, so no owner is found
  // for it.
  EXPECT_EQ(DK_edSetRelation(&k, nullptr, "b", m, m, 111, nullptr, 1), -1);  // no such owner
  // A prefix matches only prefixed elements.
  EXPECT_EQ(DK_edSetRelation(a, "p", "b", m, m, 111, nullptr, 1), -1);

  // Chain: 112 (both rules, always active), 116 (its own zero), 246, an
  // inactive 111, and an expression left for the second pass.
  char grp[] = "grp";
  // The target is on the left: b.scalx is driven by a.scaly. The later lookups by curve type
  // depend on this.
  DK_ConstraintExpression ex{dk_strdup("b.scalx = a.scaly"), 0, nullptr};
  DK_Constraint* chain = nullptr;
  const struct { int id; void* data; short active; } items[] = {
      {SI_REL_EXPRESSION, &ex, 1}, {111, nullptr, 0}, {246, grp, 1}, {116, nullptr, 1}, {112, nullptr, 0}};
  for (const auto& it : items) {
    // Each new descriptor goes in front of the chain, so the chain runs through items backwards,
    // from 112 to the expression.
    chain = DK_constraintAllocate(chain);
    chain->type = it.id;
    chain->elementKind = 1;
    chain->name2 = dk_strdup("b");
    chain->data = it.data;
    chain->fcurve.active = it.active;
  }
  // The last argument selects the pass. With 1 the expression is skipped, which is why EXPRESSIONS
  // is still empty afterwards.
  DK_edSetRelations(chain, m, a, 1);
  EXPECT_EQ(count(SI_cid.EXPRESSIONS), 0);
  const auto r112 = out(m, 0, 112);
  ASSERT_EQ(r112.size(), 2u);
  // The descriptor for 112 was given as inactive, but both of its entries come out active, while
  // 111 keeps the inactive state it was given.
  EXPECT_EQ(r112[0].activ, 1);
  const auto r111 = out(m, 0, 111);
  ASSERT_EQ(r111.size(), 1u);
  EXPECT_EQ(r111[0].activ, 0);
  const auto r116 = out(m, 0, 116);
  ASSERT_EQ(r116.size(), 1u);
  // The descriptor for 116 brought no data, so the relation gets a 16-bit zero of its own and
  // ownsData marks it as the relation's to free.
  ASSERT_NE(r116[0].data, nullptr);
  EXPECT_EQ(*static_cast<std::int16_t*>(r116[0].data), 0);
  EXPECT_EQ(r116[0].ownsData, 1);
  const auto r246 = out(m, 0, 246);
  // One descriptor for 246 gives two entries tied by a common serialid. The second leads to the
  // cluster named by the descriptor's data, which is why that cluster was entered beforehand.
  ASSERT_EQ(r246.size(), 2u);
  EXPECT_EQ(r246[0].serialid, r246[1].serialid);
  EXPECT_EQ(r246[1].chp, SI_cid.CLUSTERS);

  // Second pass: only the expression, an element named after the target
  // (after the file's own "express_file" element).
  DK_edSetRelations(chain, m, a, 0);
  ASSERT_EQ(count(SI_cid.EXPRESSIONS), 2);
  EXPECT_STREQ(elem(SI_cid.EXPRESSIONS, 1).fileName->name, "b");
  EXPECT_EQ(out(m, 1, SI_REL_EXPRESSION).size(), 2u);  // to the expression and to its source
  // The target's expression relation by the fcurve type it drives.
  SI_Elem* target = &elem(m, 1);
  // Expression relations start at the target b and not at a, which holds the descriptors. The
  // lookup matches the type on the left of the expression, and -1 accepts any type. scaly stands
  // on the right, so it is not found.
  EXPECT_NE(SI_edExprRelGetFromFcvID(d_, target, si_test::kScalX), nullptr);
  EXPECT_NE(SI_edExprRelGetFromFcvID(d_, target, -1), nullptr);
  EXPECT_EQ(SI_edExprRelGetFromFcvID(d_, target, si_test::kScalY), nullptr);
  EXPECT_EQ(SI_edExprRelGetFromFcvID(d_, &elem(m, 0), -1), nullptr);
  // Still one entry: the second pass does not add the ordinary relations again.
  EXPECT_EQ(out(m, 0, 111).size(), 1u);
  std::free(ex.text);
  chain->data = nullptr;
  // The data pointers lead to ex on the stack and to the local array grp, so they are cleared
  // before the chain is disposed of. The text inside ex was allocated and is freed by hand above.
  for (DK_Constraint* c = chain; c; c = c->next) c->data = nullptr;
  DK_constraintDispose(&chain);
  DK_modelDispose(&a);
  DK_modelDispose(&b);
}

TEST_F(EdDict, DescriptorWithAnActivationCurve) {
  DK_Model* a = model("a");
  DK_Model* b = model("b");
  DK_edAddModel(a);
  DK_edAddModel(b);
  DK_Constraint* d = DK_constraintAllocate(nullptr);
  d->type = 111;
  d->elementKind = 1;
  d->name2 = dk_strdup("b");
  d->fcurve.fcurve = curve(si_test::kScalX);
  d->fcurve.active = 0;
  const std::int32_t m = SI_cid.MODELS;
  DK_edSetRelations(d, m, a, 1);
  // The curve is an element of a's container; the relation names it.
  const auto r = out(m, 0, 111);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].activ, 0);
  // actfcv is an index in the ANIMATION chapter, so any value from 0 up means that a curve is
  // attached.
  ASSERT_GE(r[0].actfcv, 0);
  EXPECT_EQ(elem(SI_cid.ANIMATION, r[0].actfcv).data, d->fcurve.fcurve);
  // It animates that relation, not a's scaling: no relation of its type
  // (100) ties it to a, so it is not saved or loaded as a's curve.
  EXPECT_TRUE(out(m, 0, 100).empty());
  DK_constraintDispose(&d);
  DK_modelDispose(&a);
  DK_modelDispose(&b);
}

TEST_F(EdDict, LongNamesHaveNoFixedBuffer) {
  const std::string longName(2000, 'n');
  DK_Model* root = model(longName.c_str());
  DK_Kluster* k = DK_klusterAppend(root);
  k->name = dk_strdup(longName.c_str());
  DK_Light* l = DK_lightAllocate();
  l->type = DK_LIGHT_SPOT;
  l->name = dk_strdup((longName + "_int").c_str());
  DK_Lattice lat{};
  ASSERT_NE(DK_edAddModel(root), nullptr);
  DK_edAddShape(root);
  DK_edAddCluster(root, k);
  DK_edAddLattice(root, &lat, 0);
  ASSERT_NE(DK_edAddLight(l), nullptr);
  DK_Fcurve* x = curve(si_test::kScalX);
  EXPECT_EQ(DK_edFcvAdd(x, &elem(SI_cid.MODELS, 0), SI_cid.MODELS, 0), 1);
  // File names are cut to 99 characters when cleaned; nothing overflows.
  const std::string cut(99, 'n');
  // The cut falls after a suffix is added but before the version: 2000 letters plus "Shp" become
  // 99 letters, and the suffix is lost.
  EXPECT_EQ(fullName(SI_cid.MODELS, 0), cut + ".1-0");
  EXPECT_EQ(fullName(SI_cid.SHAPES, 0), cut + ".1-0");
  EXPECT_EQ(fullName(SI_cid.LIGHTS, 0), cut + ".1-0");
  // A curve's name starts from the element's already shortened name, so "-scalx" survives and the
  // result is longer than 99 characters. Index 0 is the container.
  EXPECT_EQ(fullName(SI_cid.ANIMATION, 1), cut + "-scalx.1-0");
  DK_fcurveDispose(&x);
  DK_lightDispose(&l);
  DK_modelDispose(&root);
}

}  // namespace
