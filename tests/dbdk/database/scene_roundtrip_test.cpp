// A scene saved into a database with our own Relations.rsrc and loaded back:
// two model trees with a mesh, a material, a 2D texture and a curve each, a
// camera and a spot light; curves, setup files, clusters, fittings, and
// references between models over two saves and loads.
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "dbdk/database/si_dbi.h"
#include "dbdk/database/si_dbi_save.h"
#include "dbdk/database/si_saveopts.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_texture.h"
#include "scene_load_fixture.h"

namespace {

DK_Mesh* triangle(float size) {
  DK_Mesh* m = DK_meshAllocate();
  m->nbVertices = 3;
  m->vertices = DK_vertexAllocate(3);
  const float p[3][3] = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}};
  for (int i = 0; i < 3; ++i) std::memcpy(m->vertices[i].position, p[i], sizeof p[i]);
  m->nbPolygons = 1;
  m->polygons = DK_polygonAllocate(1);
  m->polygons[0].nbNodes = 3;
  m->polygons[0].nodes = static_cast<DK_PolyNode*>(std::calloc(3, sizeof(DK_PolyNode)));
  for (int i = 0; i < 3; ++i) m->polygons[0].nodes[i].vertex = i;
  return m;
}

// A root with a mesh, its own material and 2D texture, and one key on the
// curve of fcurve type 1 (scaling x, slot 0), and a null child.
DK_Model* tree(const char* name, float diffuse, float key) {
  DK_Model* root = DK_modelAllocate();
  root->name = dk_strdup(name);
  root->type = DK_MODEL_MESH;
  root->definition = triangle(diffuse * 10);
  root->materials = DK_materialAllocate();
  root->materials->name = dk_strdup((std::string(name) + "_mat").c_str());
  root->materials->diffuse[0] = diffuse;
  root->nbMaterials = 1;
  root->textures = DK_textureAllocate();
  root->textures->name = dk_strdup((std::string(name) + ".pic").c_str());
  root->nbTextures = 1;
  DK_Fcurve* c = DK_fcurveAllocate();
  c->type = 1;
  c->keys = DK_fcvkeyAllocate(1);
  c->nbKeys = 1;
  c->keys[0].time = 1;
  c->keys[0].value = key;
  root->fcurves[0] = c;
  DK_Model* leg = DK_modelAllocate();
  leg->name = dk_strdup((std::string(name) + "_leg").c_str());
  leg->type = DK_MODEL_NULL;
  DK_modelCreateParentship(root, leg);
  return root;
}

// Saves the scene under its name (version 1), disposes of it and loads the
// saved scene back; null when either step fails.
DK_Scene* saveAndLoad(DK_Scene* scene, SI_DbInfo* db) {
  DK_dbNoOldVersionsFlag(1);
  const int saved = DK_dbSceneSave(scene, db, 0);
  std::string name = std::string(scene->name) + ".1-0";
  DK_sceneDispose(&scene);
  return saved == 1 ? DK_dbSceneLoad(name.data(), db) : nullptr;
}

}  // namespace

TEST_F(SceneDb, ASavedSceneLoadsBackEqual) {
  ASSERT_EQ(DK_dbInit((std::string(VX_SOURCE_DIR) + "/dbdk/data").c_str(), 0), 1);
  SI_DbInfo* db = DK_dbOpen(db_.c_str());
  ASSERT_NE(db, nullptr);
  DK_Scene* scene = DK_sceneAllocate();
  scene->name = dk_strdup("ball");
  scene->models = tree("alpha", 0.25f, 3.0f);
  scene->models->nextRoot = tree("beta", 0.5f, 4.0f);
  scene->camera.fov = 0.75f;
  DK_Light* spot = DK_lightAllocate();
  spot->name = dk_strdup("spot");
  spot->type = DK_LIGHT_SPOT;
  scene->lights = spot;
  scene->startFrame = 1, scene->endFrame = 100, scene->frameStep = 1, scene->rate = 30;
  DK_Scene* back = saveAndLoad(scene, db);
  ASSERT_NE(back, nullptr);
  std::set<std::string> roots;
  for (DK_Model* r = back->models; r; r = r->nextRoot) {
    roots.insert(r->name);
    const std::string n = r->name;
    SCOPED_TRACE(n);
    ASSERT_EQ(r->type, DK_MODEL_MESH);
    auto* mesh = static_cast<DK_Mesh*>(r->definition);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->nbVertices, 3);
    EXPECT_EQ(mesh->nbPolygons, 1);
    const float diffuse = n == "alpha" ? 0.25f : 0.5f;
    EXPECT_FLOAT_EQ(mesh->vertices[1].position[0], diffuse * 10);
    ASSERT_EQ(r->nbMaterials, 1);
    ASSERT_NE(r->materials, nullptr);
    EXPECT_EQ(std::string(r->materials->name), n + "_mat");
    EXPECT_FLOAT_EQ(r->materials->diffuse[0], diffuse);
    ASSERT_EQ(r->nbTextures, 1);
    EXPECT_EQ(std::string(r->textures->name), n + ".pic");
    ASSERT_NE(r->fcurves[0], nullptr);
    ASSERT_EQ(r->fcurves[0]->nbKeys, 1);
    EXPECT_FLOAT_EQ(r->fcurves[0]->keys[0].value, n == "alpha" ? 3.0f : 4.0f);
    ASSERT_NE(r->child, nullptr);
    EXPECT_EQ(std::string(r->child->name), n + "_leg");
  }
  EXPECT_EQ(roots, (std::set<std::string>{"alpha", "beta"}));
  EXPECT_FLOAT_EQ(back->camera.fov, 0.75f);
  ASSERT_NE(back->lights, nullptr);
  EXPECT_EQ(back->lights->type, DK_LIGHT_SPOT);
  EXPECT_EQ(back->endFrame, 100);
  EXPECT_EQ(back->rate, 30);
  DK_sceneDispose(&back);
}

namespace {

DK_Fcurve* oneKey(int type, float value) {
  DK_Fcurve* c = DK_fcurveAllocate();
  c->type = static_cast<short>(type);
  c->keys = DK_fcvkeyAllocate(1);
  c->nbKeys = 1;
  c->keys[0].time = 1;
  c->keys[0].value = value;
  return c;
}

// The curve in a slot: its type and its key's value, or {0, 0}.
std::pair<int, float> slot(DK_Fcurve* const* slots, int i) {
  const DK_Fcurve* c = slots[i];
  return c && c->nbKeys == 1 ? std::pair<int, float>{c->type, c->keys[0].value} : std::pair<int, float>{0, 0.0f};
}

}  // namespace

// Curves of models, materials, 2D textures and lights, saved and loaded
// back, come back in the slots they were saved from. Material and texture
// curves need their relations outside the RENDER group, which animation
// files leave out. Curve types past the kit's name table (199 to 258) are
// animated, in our Relations.rsrc, by the chapter whose record has their
// slot free: 206-214 2D textures, 215-220 lights (area rotation and scale),
// 221-256 models, 257-258 materials; 198-205 lights.
TEST_F(SceneDb, CurvesPastTheNameTableComeBackInTheirSlots) {
  ASSERT_EQ(DK_dbInit((std::string(VX_SOURCE_DIR) + "/dbdk/data").c_str(), 0), 1);
  SI_DbInfo* db = DK_dbOpen(db_.c_str());
  ASSERT_NE(db, nullptr);
  struct Curve {
    int type, slot;
  };
  const Curve model[] = {{1, 0}, {221, 15}, {240, 34}, {256, 50}};
  const Curve material[] = {{257, 18}, {258, 19}, {48, 3}};
  const Curve texture[] = {{206, 14}, {214, 22}, {33, 0}};
  const Curve light[] = {{201, 3}, {215, 18}, {220, 23}};
  auto value = [](const Curve& c) { return float(c.type) / 8.0f; };

  DK_Scene* scene = DK_sceneAllocate();
  scene->name = dk_strdup("late");
  DK_Model* m = DK_modelAllocate();
  m->name = dk_strdup("holder");
  m->type = DK_MODEL_MESH;
  m->definition = triangle(1.0f);
  m->materials = DK_materialAllocate();
  m->materials->name = dk_strdup("holder_mat");
  m->nbMaterials = 1;
  m->textures = DK_textureAllocate();
  m->textures->name = dk_strdup("holder.pic");
  m->nbTextures = 1;
  for (const Curve& c : model) m->fcurves[c.slot] = oneKey(c.type, value(c));
  for (const Curve& c : material) m->materials->fcurves[c.slot] = oneKey(c.type, value(c));
  for (const Curve& c : texture) m->textures->fcurves[c.slot] = oneKey(c.type, value(c));
  scene->models = m;
  DK_Light* lamp = DK_lightAllocate();
  lamp->name = dk_strdup("lamp");
  lamp->type = DK_LIGHT_POINT;
  for (const Curve& c : light) lamp->fcv[c.slot] = oneKey(c.type, value(c));
  scene->lights = lamp;
  DK_Scene* back = saveAndLoad(scene, db);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->models, nullptr);
  ASSERT_NE(back->models->materials, nullptr);
  ASSERT_NE(back->models->textures, nullptr);
  ASSERT_NE(back->lights, nullptr);
  auto check = [&](DK_Fcurve* const* slots, std::initializer_list<Curve> curves) {
    for (const Curve& c : curves) {
      SCOPED_TRACE(c.type);
      EXPECT_EQ(slot(slots, c.slot), (std::pair<int, float>{c.type, value(c)}));
    }
  };
  check(back->models->fcurves, {model[0], model[1], model[2], model[3]});
  check(back->models->materials->fcurves, {material[0], material[1], material[2]});
  check(back->models->textures->fcurves, {texture[0], texture[1], texture[2]});
  check(back->lights->fcv, {light[0], light[1], light[2]});
  DK_sceneDispose(&back);
}

// Scenes saved into the database on vx's own relation file and loaded back.
class SavedScene : public SceneDb {
 protected:
  void SetUp() override {
    SceneDb::SetUp();
    ASSERT_EQ(DK_dbInit((std::string(VX_SOURCE_DIR) + "/dbdk/data").c_str(), 0), 1);
    db = DK_dbOpen(db_.c_str());
    ASSERT_NE(db, nullptr);
  }
  // Saves the scene as its first version, then frees it.
  void save(DK_Scene* scene) {
    DK_dbNoOldVersionsFlag(1);
    EXPECT_EQ(DK_dbSceneSave(scene, db, 0), 1);
    DK_sceneDispose(&scene);
  }
  DK_Scene* load(const std::string& versioned) {
    std::vector<char> name(versioned.begin(), versioned.end());
    name.push_back('\0');
    return DK_dbSceneLoad(name.data(), db);
  }
  SI_DbInfo* db = nullptr;
};

// The description of a saved scene names its setup element: the save
// writes that file from the scene's settings, so the load finds it (no
// "Couldn't read file") and the settings come back.
TEST_F(SavedScene, ASavedSceneCarriesItsSetupFile) {
  DK_Scene* scene = DK_sceneAllocate();
  scene->name = dk_strdup("lit");
  scene->models = tree("alpha", 0.25f, 3.0f);
  scene->xResolution = 640, scene->yResolution = 480;
  scene->fog = 1, scene->fogEnd = 75.0f;
  save(scene);
  const fs::path setup = db_ / "SETUP_SOFT" / "lit.1-0.sts";
  ASSERT_TRUE(fs::exists(setup));

  ::testing::internal::CaptureStderr();
  DK_Scene* back = load("lit.1-0");
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(errors.find("ERROR"), std::string::npos) << errors;
  EXPECT_EQ(back->xResolution, 640);
  EXPECT_EQ(back->yResolution, 480);
  EXPECT_EQ(back->fog, 1);
  EXPECT_FLOAT_EQ(back->fogEnd, 75.0f);
  ASSERT_NE(back->setupFile, nullptr);
  EXPECT_TRUE(fs::equivalent(back->setupFile, setup));
  // Saved again, the scene copies the file it was loaded with.
  std::free(back->name);
  back->name = dk_strdup("lit2");
  ASSERT_EQ(DK_dbSceneSave(back, db, 0), 1);
  DK_sceneDispose(&back);
  EXPECT_TRUE(fs::exists(db_ / "SETUP_SOFT" / "lit2.1-0.sts"));
}

// A description that is empty or cut short loads no scene, and the error
// stream names its file; the whole one still loads.
TEST_F(SavedScene, AnEmptyOrCutDescriptionLoadsNoScene) {
  DK_Scene* scene = DK_sceneAllocate();
  scene->name = dk_strdup("cut");
  scene->models = tree("alpha", 0.25f, 3.0f);
  save(scene);
  const fs::path dsc = db_ / "SCENES" / "cut.1-0.dsc";
  std::ifstream in(dsc);
  const std::string whole{std::istreambuf_iterator<char>(in), {}};
  ASSERT_NE(whole.find("EndOfRELATIONS"), std::string::npos);
  const std::string cuts[] = {"", whole.substr(0, whole.find('\n') + 1), whole.substr(0, whole.find("EndOfELEMENTS")),
                              whole.substr(0, whole.find("EndOfRELATIONS"))};
  for (const std::string& text : cuts) {
    SCOPED_TRACE(text.size());
    put(dsc, text);
    ::testing::internal::CaptureStderr();
    DK_Scene* back = load("cut.1-0");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(back, nullptr);
    EXPECT_NE(errors.find(dsc.string()), std::string::npos) << errors;
    DK_sceneDispose(&back);
  }
  put(dsc, whole);
  DK_Scene* back = load("cut.1-0");
  EXPECT_NE(back, nullptr);
  DK_sceneDispose(&back);
}

// A cluster's weight curve (type 183, MDL_CLUSTER, relation 701) and the
// activation curve and flag that hang on it survive a save and a load.
TEST_F(SavedScene, AClusterKeepsItsActivationCurveAndFlag) {
  DK_Scene* scene = DK_sceneAllocate();
  scene->name = dk_strdup("grip");
  scene->models = tree("arm", 0.25f, 3.0f);
  DK_Kluster* k = DK_klusterAppend(scene->models);
  k->name = dk_strdup("hand");
  k->ncvs = 2;
  k->vertices = static_cast<int*>(std::calloc(2, sizeof(int)));
  k->vertices[1] = 2;
  k->data = DK_clusterDataAllocate();
  auto curve = [](int type, float value) {
    DK_Fcurve* c = DK_fcurveAllocate();
    c->type = type;
    c->keys = DK_fcvkeyAllocate(1);
    c->nbKeys = 1;
    c->keys[0].time = 2;
    c->keys[0].value = value;
    return c;
  };
  k->data->interpolationCurve = curve(183, 0.5f);
  // The activation is a curve of a parameter the cluster element has no
  // relation for (the kit keeps it by its element only).
  k->data->interpolationSlot.fcurve = curve(1, 1.0f);
  k->data->interpolationSlot.active = 0;
  save(scene);

  DK_Scene* back = load("grip.1-0");
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->models, nullptr);
  const DK_Kluster* hand = DK_klusterFindByName(back->models, "hand");
  ASSERT_NE(hand, nullptr);
  ASSERT_NE(hand->data, nullptr);
  ASSERT_NE(hand->data->interpolationCurve, nullptr);
  ASSERT_EQ(hand->data->interpolationCurve->nbKeys, 1);
  EXPECT_FLOAT_EQ(hand->data->interpolationCurve->keys[0].value, 0.5f);
  ASSERT_NE(hand->data->interpolationSlot.fcurve, nullptr);
  ASSERT_EQ(hand->data->interpolationSlot.fcurve->nbKeys, 1);
  EXPECT_FLOAT_EQ(hand->data->interpolationSlot.fcurve->keys[0].value, 1.0f);
  EXPECT_EQ(hand->data->interpolationSlot.active, 0);
  DK_sceneDispose(&back);
}

// A model's activation curve hangs on the relation of the curve it
// activates: saved and loaded back, it comes back there with its flag,
// whatever its own type, and takes no slot of its own. Cases: the
// activation of the same type as its curve (scaling x in slot 0), and of
// another type (rotation x, whose slot 3 stays empty), on curves of two
// slots.
TEST_F(SavedScene, AModelKeepsItsCurvesAndTheirActivationCurves) {
  struct Case {
    const char* name;
    int activationType;
    short active;
  };
  const Case cases[] = {{"same", 1, 0}, {"other", 4, 0}, {"otheron", 4, 1}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    DK_Scene* scene = DK_sceneAllocate();
    scene->name = dk_strdup(t.name);
    DK_Model* m = tree("arm", 0.25f, 3.0f);
    m->fcurves[1] = oneKey(2, 5.0f);  // scaling y, without an activation
    m->activeFcurves[0].fcurve = oneKey(t.activationType, 7.0f);
    m->activeFcurves[0].active = t.active;
    m->activeFcurves[1].active = 1;
    scene->models = m;
    save(scene);

    DK_Scene* back = load(std::string(t.name) + ".1-0");
    ASSERT_NE(back, nullptr);
    DK_Model* arm = back->models;
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(slot(arm->fcurves, 0), (std::pair<int, float>{1, 3.0f}));
    EXPECT_EQ(slot(arm->fcurves, 1), (std::pair<int, float>{2, 5.0f}));
    for (int i = 2; i < DK_MODEL_FCURVES; ++i) EXPECT_EQ(arm->fcurves[i], nullptr) << "slot " << i;
    EXPECT_EQ(arm->activeFcurves[0].active, t.active);
    EXPECT_EQ(slot(&arm->activeFcurves[0].fcurve, 0), (std::pair<int, float>{t.activationType, 7.0f}));
    EXPECT_EQ(arm->activeFcurves[1].active, 1);
    EXPECT_EQ(arm->activeFcurves[1].fcurve, nullptr);
    DK_sceneDispose(&back);
  }
}

namespace {

// A scene of model trees (tree() above), each root named and prefixed (a
// null prefix: none), in the order given.
DK_Scene* sceneOf(const char* name, std::initializer_list<std::pair<const char*, const char*>> roots) {
  DK_Scene* scene = DK_sceneAllocate();
  scene->name = dk_strdup(name);
  DK_Model** next = &scene->models;
  float diffuse = 0.25f;
  for (const auto& [root, prefix] : roots) {
    *next = tree(root, diffuse, 4 * diffuse);
    if (prefix) (*next)->prefix = dk_strdup(prefix);
    next = &(*next)->nextRoot;
    diffuse += 0.25f;
  }
  return scene;
}

DK_Model* rootNamed(DK_Scene* scene, const char* name) {
  for (DK_Model* r = scene ? scene->models : nullptr; r; r = r->nextRoot)
    if (r->name && std::string(r->name) == name) return r;
  return nullptr;
}

// A descriptor naming a model by prefix and name (a descriptor's first
// name is its target's prefix, its second the target's name).
DK_RelationDesc* modelReference(std::int32_t id, const char* prefix, const char* name) {
  DK_RelationDesc* d = DK_constraintAllocate(nullptr);
  d->type = id;
  d->elementKind = 1;
  d->name1 = prefix ? dk_strdup(prefix) : nullptr;
  d->name2 = dk_strdup(name);
  d->fcurve.active = 1;
  return d;
}

}  // namespace

// Fittings name their target by prefix and name: a target of another
// prefix than its owner's is found on saving, and the load gives the
// fitting the target's prefix back.
TEST_F(SavedScene, FittingsKeepTheirTargetsPrefix) {
  DK_Scene* scene = sceneOf("fit", {{"alpha", nullptr}, {"beta", "shop"}});
  DK_Model* alpha = scene->models;
  alpha->splineFittingNode = DK_spl_fittingAllocate();
  alpha->splineFittingNode->targetModel = dk_strdup("beta");
  alpha->splineFittingNode->targetPrefix = dk_strdup("shop");
  alpha->splineFittingNode->roll = 0.75f;
  alpha->patchFittingTree = DK_ptch_fittingAllocate();
  alpha->patchFittingTree->patchName = dk_strdup("beta");
  alpha->patchFittingTree->targetPrefix = dk_strdup("shop");
  save(scene);

  DK_Scene* back = load("fit.1-0");
  ASSERT_NE(back, nullptr);
  DK_Model* a = rootNamed(back, "alpha");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->splineFittingNode, nullptr);
  EXPECT_STREQ(a->splineFittingNode->targetModel, "beta");
  EXPECT_STREQ(a->splineFittingNode->targetPrefix, "shop");
  EXPECT_FLOAT_EQ(a->splineFittingNode->roll, 0.75f);
  ASSERT_NE(a->patchFittingTree, nullptr);
  EXPECT_STREQ(a->patchFittingTree->patchName, "beta");
  EXPECT_STREQ(a->patchFittingTree->targetPrefix, "shop");
  DK_sceneDispose(&back);
}

// With the shipped relation file, a model referring to another (111) and
// one following a path model (112), both targets of another prefix, keep
// their references, each with its target's prefix and name, over a save,
// a load, a second save of the loaded scene and a second load.
TEST_F(SavedScene, ModelAndPathReferencesSurviveTwoSavesAndLoads) {
  DK_Scene* scene = sceneOf("refs", {{"alpha", nullptr}, {"beta", "shop"}, {"gamma", nullptr}, {"road", "town"}});
  rootNamed(scene, "alpha")->constraint = modelReference(111, "shop", "beta");
  rootNamed(scene, "gamma")->constraint = modelReference(112, "town", "road");
  save(scene);

  struct Reference {
    const char* owner;
    std::int32_t id;
    const char* prefix;
    const char* name;
    char* DK_Model::*field;
  };
  const Reference refs[] = {{"alpha", 111, "shop", "beta", &DK_Model::constraintModelName},
                            {"gamma", 112, "town", "road", &DK_Model::pathModelName}};
  const char* const versions[] = {"refs.1-0", "again.1-0"};
  for (const char* version : versions) {
    SCOPED_TRACE(version);
    DK_Scene* back = load(version);
    ASSERT_NE(back, nullptr);
    for (const Reference& r : refs) {
      SCOPED_TRACE(r.owner);
      DK_Model* owner = rootNamed(back, r.owner);
      const DK_RelationDesc* d = owner ? owner->constraint : nullptr;
      EXPECT_NE(d, nullptr) << "the reference is lost";
      if (!d) continue;
      EXPECT_EQ(d->type, r.id);
      EXPECT_EQ(d->elementKind, 1);
      EXPECT_STREQ(d->name1, r.prefix);
      EXPECT_STREQ(d->name2, r.name);
      EXPECT_STREQ(owner->*r.field, r.name);
    }
    if (version == versions[0]) {
      // The loaded scene saved again, under another name.
      std::free(back->name);
      back->name = dk_strdup("again");
      EXPECT_EQ(DK_dbSceneSave(back, db, 0), 1);
    }
    DK_sceneDispose(&back);
  }
}

// A reference whose target is not in the scene cannot be stored: the
// save names it and goes on without it.
TEST_F(SavedScene, ASaveThatDropsAReferenceSaysSo) {
  DK_Scene* scene = sceneOf("lost", {{"alpha", nullptr}});
  scene->models->constraint = modelReference(111, "shop", "nowhere");
  DK_dbNoOldVersionsFlag(1);
  ::testing::internal::CaptureStderr();
  const int saved = DK_dbSceneSave(scene, db, 0);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(saved, 1);
  EXPECT_NE(errors.find("WARNING: alpha: relation 111 to shop-nowhere"), std::string::npos) << errors;
  DK_sceneDispose(&scene);
  DK_Scene* back = load("lost.1-0");
  ASSERT_NE(back, nullptr);
  DK_Model* alpha = rootNamed(back, "alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->constraint, nullptr);
  DK_sceneDispose(&back);
}
