// A DK scene into the element dictionary.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbdk/database/si_scn2db.h"
#include "dbdk/database/si_eddict.h"
#include "dbdk/dk_camera.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_lattice.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_udf.h"
#include "dbdk/dk_versioncheck.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_wave.h"
#include "si_scene_fixture.h"
#include "tests/support/thread_stack.h"

namespace {

using si_test::SceneDict;
using si_test::curve;
using si_test::model;

// Builds small scenes in memory, converts each with DK_scn2DB into the fixture's element
// dictionary, and checks which elements and relations come out. A test hangs models, lights or
// waves on scene_, runs the conversion, then reads the result back by chapter and index with
// names, elem and out. Many indices are literals, so the order in which a test attaches its
// records decides what it finds. The scene's own element has to be in the dictionary before the
// conversion runs. The version check at the end uses a global hook and no dictionary.
DK_Light* light(int type, const char* name) {
  DK_Light* l = DK_lightAllocate();
  l->type = type;
  l->name = dk_strdup(name);
  return l;
}

// Adds a DK scene to the dictionary fixture. The base SetUp comes first, because sceneElement
// writes into the dictionary prepared there, and the base TearDown comes last.
class Scn2DB : public SceneDict {
 protected:
  void SetUp() override {
    SceneDict::SetUp();
    scene_ = DK_sceneAllocate();
    // The conversion uses this element rather than adding a scene of its own: after one run SCENES
    // still counts 1, and the scene's relations start at index 0.
    sceneElement();
  }
  void TearDown() override {
    // The flag is global and not part of the scene, so it is cleared here even if a test stops
    // early with it set. Otherwise the next test would convert without lights and materials.
    DK_sceneIsAnimModel(0);
    DK_sceneDispose(&scene_);
    SceneDict::TearDown();
  }
  void addRoot(DK_Model* root) {
    // Walks the address of each link, so an empty list and a filled one need no separate case.
    // Appending at the end keeps the roots in call order, which the literal indices rely on.
    DK_Model** at = &scene_->models;
    while (*at) at = &(*at)->nextRoot;
    *at = root;
  }
  // Keeps element order, so one comparison with a Names list checks the count, the spelling and
  // the order together.
  std::vector<std::string> names(std::int32_t chapter) {
    std::vector<std::string> v;
    for (std::int32_t i = 0; i < count(chapter); ++i) v.push_back(fullName(chapter, i));
    return v;
  }
  // Gives the index within the chapter. A negative result means not found, hence the ASSERT_GE
  // checks before an index is reused.
  std::int32_t find(std::int32_t chapter, const char* fullName) {
    return SI_elemdictFindElemByFullName(d_, chapter, nullptr, fullName, 0);
  }
  DK_Scene* scene_ = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(Scn2DB, OneModelAndTheCamera) {
  addRoot(model("cube"));
  EXPECT_EQ(DK_scn2DB(scene_), 1);
  EXPECT_EQ(count(SI_cid.SCENES), 1);
  EXPECT_EQ(names(SI_cid.MODELS), Names{"cube.1-0"});
  // The test sets up no camera. The record inside the scene yields two elements, the camera and
  // its interest.
  EXPECT_EQ(names(SI_cid.CAMERAS), (Names{"Camera1.1-0", "cam_int1.1-0"}));
  EXPECT_EQ(count(SI_cid.ANIMATION), 0);
  // The interest is the root of the camera pair.
  EXPECT_EQ(elem(SI_cid.CAMERAS, 0).root, 1);
  EXPECT_EQ(elem(SI_cid.CAMERAS, 0).level, 1);
  EXPECT_EQ(elem(SI_cid.CAMERAS, 1).level, 0);
}

TEST_F(Scn2DB, OneContainerPerHierarchyRoot) {
  // Gives a, a1, b and b1 the model indices 0 to 3. Only the roots are passed to addRoot; the
  // children are reached through them.
  for (const char* n : {"a", "b"}) {
    DK_Model* root = model(n);
    DK_Model* child = model((std::string(n) + "1").c_str(), root);
    child->fcurves[0] = curve(si_test::kScalX);
    child->fcurves[1] = curve(si_test::kScalY);
    // The second curve's activation hangs on its relation.
    child->activeFcurves[1].fcurve = curve(si_test::kScalZ);
    child->activeFcurves[1].active = 0;
    addRoot(root);
  }
  DK_scn2DB(scene_);
  const std::int32_t a = SI_cid.ANIMATION, m = SI_cid.MODELS;
  EXPECT_EQ(names(m), (Names{"a.1-0", "a1.1-0", "b.1-0", "b1.1-0"}));
  // The root is an index into the same chapter: a1 at 1 points to a at 0, and b1 at 3 points to b
  // at 2.
  EXPECT_EQ(elem(m, 1).root, 0);
  EXPECT_EQ(elem(m, 3).root, 2);
  // Names are looked up per chapter, so "a.1-0" here is the animation container and not the model
  // of the same name.
  const std::int32_t ca = find(a, "a.1-0"), cb = find(a, "b.1-0");
  ASSERT_GE(ca, 0);
  ASSERT_GE(cb, 0);
  EXPECT_EQ(out(m, 0, 15000).at(0).elem, ca);
  EXPECT_EQ(out(m, 2, 15000).at(0).elem, cb);
  // A curve element is named after its owner and its fcurve type: b1 with kScalX gives b1-scalx.
  EXPECT_EQ(elem(a, find(a, "b1-scalx.1-0")).root, cb);
  // Containers first in the chapter's hierarchy order groups. The
  // activation curve is an element of the container too, but has no
  // relation of its type (it would load as a scaling curve of its own):
  // two relations 100, the curves'.
  const std::int32_t activation = find(a, "a1-scalz.1-0");
  ASSERT_GE(activation, 0);
  EXPECT_EQ(elem(a, activation).root, ca);
  const auto rel = out(m, 1, 100);
  ASSERT_EQ(rel.size(), 2u);
  // Counting shows that exactly one of the two relations carries an activation curve. The relation
  // of scalx must have a negative actfcv.
  int activated = 0;
  for (const SI_RelEntry& e : rel)
    if (e.actfcv >= 0) {
      ++activated;
      EXPECT_EQ(e.elem, find(a, "a1-scaly.1-0"));
      EXPECT_EQ(e.actfcv, find(a, "a1-scalz.1-0"));
      EXPECT_EQ(e.activ, 0);
    }
  EXPECT_EQ(activated, 1);
}

TEST_F(Scn2DB, LightsByKindAndName) {
  // The suffix matters for a spot light: lamp_int splits into the light lamp and the interest
  // lamp_int, while spot gives both elements the same name. The point light bulb_int keeps its
  // name and has no interest, so three lights make 2 + 2 + 1 = 5 elements.
  DK_Light* spot = light(DK_LIGHT_SPOT, "lamp_int");
  spot->fcv[DK_LIG_CONE] = curve(si_test::kCone);
  spot->positionConstraintName = dk_strdup("cube");
  spot->next = light(DK_LIGHT_SPOT, "spot");
  spot->next->next = light(DK_LIGHT_POINT, "bulb_int");
  scene_->lights = spot;
  addRoot(model("cube"));
  DK_scn2DB(scene_);
  const std::int32_t l = SI_cid.LIGHTS;
  EXPECT_EQ(names(l), (Names{"lamp.1-0", "lamp_int.1-0", "spot.1-0", "spot.1-0", "bulb_int.1-0"}));
  // Curves and model relations of a spot light go to its interest.
  EXPECT_EQ(names(SI_cid.ANIMATION), (Names{"lamp_int.1-0", "lamp_int-cone.1-0"}));
  EXPECT_EQ(out(l, 1, 2120).size(), 1u);
  EXPECT_TRUE(out(l, 0, 2120).empty());
  EXPECT_EQ(out(l, 1, 2111).size(), 1u);
  // Each spot light under its interest, whatever its place in the list.
  const struct {
    // Row i describes light element i: lamp at 0 hangs below its interest at 1, spot at 2 below 3,
    // and bulb_int at 4 is its own root.
    int root, level;
  } hierarchy[] = {{1, 1}, {1, 0}, {3, 1}, {3, 0}, {4, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(elem(l, i).root, hierarchy[i].root) << i;
    EXPECT_EQ(elem(l, i).level, hierarchy[i].level) << i;
  }
}

TEST_F(Scn2DB, ModelRelationsLatticesAndTextures) {
  DK_Model* cube = model("cube");
  DK_Model* ball = model("ball");
  addRoot(cube);
  addRoot(ball);
  // Dynamics constraints: kind 0 is 802; kind 1 has no relation.
  auto* c0 = static_cast<DK_DynaConstrInfo*>(std::calloc(1, sizeof(DK_DynaConstrInfo)));
  c0->type = 1;
  c0->name = dk_strdup("ball");
  auto* c1 = static_cast<DK_DynaConstrInfo*>(std::calloc(1, sizeof(DK_DynaConstrInfo)));
  c1->type = 0;
  c1->name = dk_strdup("ball");
  // The list runs c1, of type 0, then c0, of type 1. Both name ball, so a count of one relation
  // 802 shows that the type decides and not the target.
  c1->next = c0;
  cube->dynaConstraints = c1;
  cube->constraintModelName = dk_strdup("ball");
  // A lattice curve among the model's slots.
  cube->nodeLattices = DK_latticeAllocate();
  cube->nbNodeLattices = 1;
  // Both curves sit in the model's slots, but the type picks the owner: kLatt goes to the lattice
  // by relation 216, kScalX stays with the model by relation 100.
  cube->fcurves[5] = curve(si_test::kLatt);
  cube->fcurves[6] = curve(si_test::kScalX);
  // Textures: the model's own (400), the material's (401).
  DK_Material* mat = DK_materialAllocate();
  mat->name = dk_strdup("red");
  // The material's texture is converted before the model's own, so rust gets index 0 and wood
  // index 1 in TEXTURES2D.
  mat->textures = DK_textureAllocate();
  mat->textures->name = dk_strdup("rust");
  mat->nbTextures = 1;
  cube->materials = mat;
  cube->nbMaterials = 1;
  cube->textures = DK_textureAllocate();
  cube->textures->name = dk_strdup("wood");
  cube->nbTextures = 1;
  // Shaders: the material's, and the scene's output shaders (a nameless one
  // is absent).
  mat->mat_shader = DK_udfAllocate();
  mat->mat_shader->name = dk_strdup("marble");
  scene_->nbOutputShaders = 2;
  // Zeroed memory leaves the second shader's name null, so two records yield one element.
  scene_->outputShaders = static_cast<DK_Udf*>(std::calloc(2, sizeof(DK_Udf)));
  scene_->outputShaders[0].name = dk_strdup("glow");
  DK_scn2DB(scene_);
  const std::int32_t m = SI_cid.MODELS;
  EXPECT_EQ(names(SI_cid.MATERIAL_SHADERS), Names{"marble.1-0"});
  EXPECT_EQ(out(SI_cid.MATERIALS, 0, 550).size(), 1u);
  EXPECT_EQ(names(SI_cid.OUTPUT_SHADERS), Names{"glow.1-0"});
  EXPECT_EQ(out(SI_cid.SCENES, 0, 550).size(), 1u);
  EXPECT_EQ(out(m, 0, 802).size(), 1u);
  EXPECT_EQ(out(m, 0, 111).size(), 1u);
  EXPECT_EQ(names(SI_cid.LATTICES), Names{"cubeNLat.1-0"});
  EXPECT_EQ(out(SI_cid.LATTICES, 0, 216).size(), 1u);
  EXPECT_TRUE(out(m, 0, 216).empty());
  EXPECT_EQ(out(m, 0, 100).size(), 1u);
  EXPECT_EQ(names(SI_cid.TEXTURES2D), (Names{"rust.1-0", "wood.1-0"}));
  EXPECT_EQ(out(SI_cid.MATERIALS, 0, 401).at(0).elem, 0);
  EXPECT_EQ(out(m, 0, 400).at(0).elem, 1);
  EXPECT_EQ(out(m, 0, 300).size(), 1u);
}

TEST_F(Scn2DB, AnimationOnly) {
  DK_Model* cube = model("cube");
  cube->fcurves[0] = curve(si_test::kScalX);
  DK_Material* mat = DK_materialAllocate();
  mat->name = dk_strdup("red");
  cube->materials = mat;
  cube->nbMaterials = 1;
  addRoot(cube);
  scene_->lights = light(DK_LIGHT_POINT, "bulb");
  scene_->fadeFcv[0] = curve(si_test::kFog);
  // Has to be set before the conversion. The fog curve of the scene is left out as well, so
  // ANIMATION holds just the cube's container and its scalx curve.
  DK_sceneIsAnimModel(1);
  DK_scn2DB(scene_);
  EXPECT_EQ(names(SI_cid.MODELS), Names{"cube.1-0"});
  EXPECT_EQ(count(SI_cid.LIGHTS), 0);
  EXPECT_EQ(count(SI_cid.CAMERAS), 0);
  EXPECT_EQ(count(SI_cid.MATERIALS), 0);
  EXPECT_EQ(names(SI_cid.ANIMATION), (Names{"cube.1-0", "cube-scalx.1-0"}));
  // The scene keeps its records: they are only left out.
  EXPECT_EQ(cube->materials, mat);
  // And with the flag off again, everything.
  DK_sceneIsAnimModel(0);
  // The counts below are absolute, so the second conversion needs an empty dictionary. This
  // repeats the steps of SetUp, including the scene element.
  SI_elemdictDispose(d_, 0);
  SI_elemdictInit(d_);
  SI_elemdictLoadChapters(d_, &SI_cid, 1);
  sceneElement();
  DK_scn2DB(scene_);
  EXPECT_EQ(count(SI_cid.LIGHTS), 1);
  EXPECT_EQ(count(SI_cid.MATERIALS), 1);
  EXPECT_EQ(out(SI_cid.SCENES, 0, 15004).size(), 1u);
  EXPECT_EQ(out(SI_cid.SCENES, 0, 10010).size(), 1u);
}

TEST_F(Scn2DB, WavesCamerasAndExpressions) {
  DK_Model* a = model("a");
  DK_Model* b = model("b");
  addRoot(a);
  addRoot(b);
  DK_Wave* w = DK_waveAllocate();
  w->name = dk_strdup("ripple");
  // The wave refers to its models by name, so both names must match models in the scene. With flag
  // 1 the test expects relation 601, once from the model and once from the wave.
  w->models = DK_wave_amodelAllocate();
  w->models->modelName = dk_strdup("a");
  w->models->flag = 1;
  w->pathModelName = dk_strdup("b");
  scene_->waves = w;
  scene_->camera.positionConstraintName = dk_strdup("a");
  // An expression naming both models, on a model's descriptor chain.
  auto* ex = static_cast<DK_ConstraintExpression*>(std::calloc(1, sizeof(DK_ConstraintExpression)));
  ex->text = dk_strdup("b.scalx = a.scaly");
  b->constraint = DK_constraintAllocate(nullptr);
  b->constraint->type = SI_REL_EXPRESSION;
  b->constraint->elementKind = 4;
  b->constraint->name2 = dk_strdup("bx");
  b->constraint->data = ex;
  DK_scn2DB(scene_);
  const std::int32_t m = SI_cid.MODELS, wv = SI_cid.WAVES;
  EXPECT_EQ(names(wv), Names{"ripple.1-0"});
  EXPECT_EQ(out(m, 0, 601).size(), 1u);
  EXPECT_EQ(out(wv, 0, 601).size(), 1u);
  EXPECT_EQ(out(wv, 0, 612).size(), 2u);  // both rules
  EXPECT_EQ(out(SI_cid.CAMERAS, 1, 1111).size(), 1u);  // from the interest
  EXPECT_TRUE(out(SI_cid.CAMERAS, 0, 1111).empty());
  // Asserted, because the next line reads index 1. The element takes its name from name2.
  ASSERT_EQ(count(SI_cid.EXPRESSIONS), 2);
  EXPECT_EQ(fullName(SI_cid.EXPRESSIONS, 1), "bx.1-0");
  // The test frees the expression itself once the conversion has read it. Clearing data keeps the
  // disposal of the scene in TearDown away from freed memory.
  std::free(ex->text);
  std::free(ex);
  b->constraint->data = nullptr;
}

// A chain deeper than 16 bits count, entered on a thread of 256 KB that a
// conversion recursing once per level would overflow; its last level is
// counted whole.
TEST_F(Scn2DB, DeepTreeWithoutRecursion) {
  DK_Model* root = model("m0");
  DK_Model* at = root;
  // The last level is 69999. Kept in 16 bits it would come out as 69999 - 65536 = 4463.
  const int depth = 70000;
  for (int i = 1; i < depth; ++i) {
    DK_Model* m = model(("m" + std::to_string(i)).c_str());
    // Linked by hand. Each model has a single child, so parent and child are the only links to
    // set.
    m->parent = at;
    at->child = m;
    at = m;
  }
  addRoot(root);
  // 256 << 10 is 262144 bytes, less than four bytes for each of the 70000 levels, so no call per
  // level could fit. The scene is built beforehand on the normal stack.
  vx_test::Run_On_Stack(256 << 10, [this] { DK_scn2DB(scene_); });
  ASSERT_EQ(count(SI_cid.MODELS), depth);
  EXPECT_EQ(elem(SI_cid.MODELS, depth - 1).level, depth - 1);
  EXPECT_EQ(elem(SI_cid.MODELS, depth - 1).root, 0);
}

TEST(SceneVersionCheck, EmptyUntilInstalled) {
  EXPECT_EQ(SI_sceneversioncheckExists(), 0);
  EXPECT_EQ(SI_sceneversioncheckExec(nullptr), 0);
  // The lambda captures nothing and so converts to a plain function pointer. Its answer needs 17
  // bits, and the top one is lost: 0x12345 becomes 0x2345.
  SI_sceneversioncheckInstall([](char*) { return 0x12345; });
  EXPECT_EQ(SI_sceneversioncheckExists(), 1);
  EXPECT_EQ(SI_sceneversioncheckExec(nullptr), 0x2345);  // a 16-bit answer
  // Installing null removes the hook, which is global and would otherwise stay for later tests.
  SI_sceneversioncheckInstall(nullptr);
  EXPECT_EQ(SI_sceneversioncheckExists(), 0);
}

}  // namespace
