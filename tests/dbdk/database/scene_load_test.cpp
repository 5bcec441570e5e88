// Loading a scene from a database: description, element files by chapter,
// the scene built from them (roots, settings, descriptors, fittings, lights,
// camera, materials paired with the model file's), sub-scenes, missing files.
#include <cstring>

#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_tokens.h"
#include "dbdk/database/si_dscread.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "scene_load_fixture.h"

namespace {

// Further materials come in through `next`, already built, so nested calls give a list in reading
// order: m1, then m2, then m3. Only the first diffuse component is set, and it is the mark by
// which the tests tell materials apart.
DK_Material* material(const char* name, float diffuse, DK_Material* next = nullptr) {
  DK_Material* m = DK_materialAllocate();
  m->name = dk_strdup(name);
  m->diffuse[0] = diffuse;
  m->next = next;
  return m;
}

// A nameable tree node without geometry. The caller hands it on, either to a parent through
// DK_modelCreateParentship or to writeModel, which disposes of it.
DK_Model* node(const char* name) {
  DK_Model* m = DK_modelAllocate();
  m->name = dk_strdup(name);
  m->type = DK_MODEL_NULL;
  return m;
}

// Takes the model over: once written it is disposed of, and as the pointer is passed by value, the
// caller's own copy must not be used afterwards. The return type has to stay void for ASSERT_EQ to
// compile.
void writeModel(const std::string& path, DK_Model* m) {
  ASSERT_EQ(DK_modelWriteFile(path.c_str(), m, 1), 1) << path;
  DK_modelDispose(&m);
}

// Builds a one-record element file: the header with the chapter's magic goes into the stream
// first, the record after it, and the whole is then saved to `path`. `body` is a plain function
// pointer, so the lambdas passed here cannot capture and get their record through `rec`.
void writeChunk(const std::string& path, std::uint32_t magic, int (*body)(DK_Stream*, const void*), const void* rec) {
  DK_Stream s;
  SI_dbfileWriteBinHeader(&s, 3.7f, magic);
  body(&s, rec);
  ASSERT_TRUE(DK_streamSave(s, path.c_str()));
}

// Adds the "ball" database content to the fixture. writeBall is called by the test and not from
// SetUp, so the other tests start with a database that lacks these elements.
class SceneLoad : public SceneDb {
 protected:
  // alpha (child alpha_leg, three materials m1 m2 m3 in its file), beta,
  // red and green materials, a camera pair, a point light, a spot pair.
  void writeBall() {
    DK_Model* alpha = node("alpha");
    // alpha_leg is stored inside alpha's file and gets none of its own, although the description
    // below lists it as an element.
    DK_modelCreateParentship(alpha, node("alpha_leg"));
    alpha->materials = material("m1", 0.1f, material("m2", 0.2f, material("m3", 0.3f)));
    // The count is kept by hand and must match the length of the list built above.
    alpha->nbMaterials = 3;
    writeModel(base("MODELS", "alpha.1-0"), alpha);
    writeModel(base("MODELS", "beta.1-0"), node("beta"));
    // These diffuse values differ from the 0.1, 0.2 and 0.3 of m1 to m3, so a loaded material
    // shows which file it came from.
    for (auto [n, d] : {std::pair{"red", 0.8f}, {"green", 0.6f}}) {
      DK_Material* m = material(n, d);
      ASSERT_EQ(DK_materialWriteFile(base("MATERIALS", (std::string(n) + ".1-0").c_str()).c_str(), m, 1), 1);
      DK_materialDispose(&m);
    }
    // Of the camera pair only the interest, cam_int, gets a file; the fov of 0.5 marks that it was
    // read.
    DK_Camera cam{};
    DK_cameraInitialize(&cam);
    cam.fov = 0.5f;
    writeChunk(base("CAMERAS", "cam_int.1-0.cam"), DK_MAGIC_CAMERA,
               [](DK_Stream* s, const void* c) { return DK_cameraBinaryWrite(s, static_cast<const DK_Camera*>(c)); }, &cam);
    // The spot pair also has a file for its interest only. The name stored in the record is the
    // whole file name, while the test expects plain "spot_int" after loading.
    for (auto [file, type] : {std::pair{"bulb.1-0.lig", DK_LIGHT_POINT}, {"spot_int.1-0.lig", DK_LIGHT_SPOT}}) {
      DK_Light* l = DK_lightAllocate();
      l->type = type;
      l->name = dk_strdup(file);
      writeChunk(base("LIGHTS", file), DK_MAGIC_LIGHT,
                 [](DK_Stream* s, const void* r) { return DK_lightBinaryWrite(s, static_cast<const DK_Light*>(r)); }, l);
      DK_lightDispose(&l);
    }
    // `src`, `dst` and `n` are positions, from 0, in the chapter's element list: in MODELS 0 is
    // alpha, 1 alpha_leg and 2 beta. So relation 110 with src 1 and dst 0 puts alpha_leg under
    // alpha, and 220 fits alpha to beta. Reordering an element list means renumbering the
    // relations and the environment with it.
    dsc("ball.1-0", R"({
      "elements": [
        ["CAMERAS", [{"name": "cam.1-0"}, {"name": "cam_int.1-0", "root": true}]],
        ["LIGHTS", [{"name": "bulb.1-0", "root": true}, {"name": "spot.1-0"}, {"name": "spot_int.1-0", "root": true}]],
        ["MATERIALS", [{"name": "red.1-0"}, {"name": "green.1-0"}]],
        ["MODELS", [{"name": "alpha.1-0", "root": true}, {"name": "alpha_leg.1-0"}, {"name": "beta.1-0", "root": true}]]],
      "relations": [
        ["CAMERAS", "CAMERAS", [{"src": 0, "dst": 1, "id": 1110}]],
        ["LIGHTS", "LIGHTS", [{"src": 1, "dst": 2, "id": 2110}]],
        ["MODELS", "MODELS", [{"src": 1, "dst": 0, "id": 110}, {"src": 0, "dst": 2, "id": 220},
                              {"src": "0@alpha", "dst": 2, "id": 111, "notact": true}]],
        ["MODELS", "MATERIALS", [{"src": 0, "dst": 0, "id": 300}, {"src": 0, "dst": 1, "id": 300}]]],
      "environment": [
        ["CAMERAS", [{"n": 0, "schem": [1, 2, 0]}, {"n": 1, "schem": [3, 4, 0]}]],
        ["LIGHTS", [{"n": 1, "schem": [7, 8, 0]}]],
        ["MODELS", [{"n": 0, "schem": [10, 20, 3], "usr": true, "wirecol": [1, 2], "display": [1, 0]},
                    {"n": 2, "schem": [5, 6, 0]}]]],
      "playctrl": {"frame": [5, 50, 5, 1], "pause": 0, "rate": 24}})");
  }
};

// Loads the same scene twice, with and without the ".dsc" ending, and then checks the result of
// the second load field by field against what writeBall wrote.
TEST_F(SceneLoad, TheSceneComesBackFromItsDescriptionAndFiles) {
  writeBall();
  DK_Scene* scene = nullptr;
  for (const char* given : {"ball.1-0.dsc", "ball.1-0"}) {
    // The name needs a writable buffer, because the load shortens it in place.
    char name[32];
    std::strcpy(name, given);
    SI_DbInfo* db = DK_dbOpen(db_.c_str());
    ASSERT_NE(db, nullptr);
    // Frees the scene of the previous pass before its pointer is overwritten; in the first pass
    // the pointer is still null.
    DK_sceneDispose(&scene);
    scene = DK_dbSceneLoad(name, db);
    ASSERT_NE(scene, nullptr) << given;
    EXPECT_STREQ(name, "ball.1-0");  // the caller's ".dsc" is cut off
    EXPECT_STREQ(scene->name, "ball.1-0");
  }
  // Roots in the reverse of their entry order; the child node stays below.
  DK_Model* beta = scene->models;
  ASSERT_NE(beta, nullptr);
  EXPECT_STREQ(beta->name, "beta");
  DK_Model* alpha = beta->nextRoot;
  ASSERT_NE(alpha, nullptr);
  EXPECT_STREQ(alpha->name, "alpha");
  EXPECT_EQ(alpha->nextRoot, nullptr);
  ASSERT_NE(alpha->child, nullptr);
  EXPECT_STREQ(alpha->child->name, "alpha_leg");
  // Settings from the environment section.
  EXPECT_FLOAT_EQ(alpha->schemX, 10.0f);
  // The three numbers of `schem` are x, y and state: alpha's [10, 20, 3] ends up in these fields.
  EXPECT_FLOAT_EQ(alpha->schemY, 20.0f);
  EXPECT_EQ(alpha->schemState, 3);
  EXPECT_EQ(alpha->userFlag, 1);
  // From "wirecol": [1, 2]: 1 + 64 * 2 + 42 = 171.
  EXPECT_EQ(alpha->wireColour, 1 + 64 * 2 + 42);
  EXPECT_EQ(alpha->displayFlag, 1);
  EXPECT_EQ(alpha->displayMode, 0);
  EXPECT_FLOAT_EQ(beta->schemX, 5.0f);
  // beta's environment entry has no `usr` key, so the flag stays 0.
  EXPECT_EQ(beta->userFlag, 0);
  // Fitting and descriptor.
  ASSERT_NE(alpha->splineFittingNode, nullptr);
  EXPECT_STREQ(alpha->splineFittingNode->targetModel, "beta");
  // The description gives no scaling, so this is the value a fitting has when nothing sets it.
  EXPECT_FLOAT_EQ(alpha->splineFittingNode->scaling[0], 1.0f);
  ASSERT_NE(alpha->constraint, nullptr);
  EXPECT_EQ(alpha->constraint->type, 111);
  EXPECT_EQ(alpha->constraint->elementKind, 1);
  EXPECT_STREQ(alpha->constraint->name1, "");  // the target has no prefix
  EXPECT_STREQ(alpha->constraint->name2, "beta");
  EXPECT_EQ(alpha->constraint->fcurve.active, 0);  // NOTACT
  EXPECT_STREQ(alpha->constraintModelName, "beta");
  // Three materials in the file, two elements: the first two take theirs.
  DK_Material* m = alpha->materials;
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "red");
  // m1 had 0.1 in alpha's file; 0.8 shows that the element's values replace the file's, and not
  // just its name.
  EXPECT_FLOAT_EQ(m->diffuse[0], 0.8f);
  ASSERT_NE(m->next, nullptr);
  EXPECT_STREQ(m->next->name, "green");
  EXPECT_FLOAT_EQ(m->next->diffuse[0], 0.6f);
  ASSERT_NE(m->next->next, nullptr);
  // There is no third relation 300, so m3 keeps both the name and the colour it has in the model
  // file.
  EXPECT_STREQ(m->next->next->name, "m3");
  EXPECT_FLOAT_EQ(m->next->next->diffuse[0], 0.3f);
  // Camera pair: the file read into the scene's camera, both settings.
  EXPECT_FLOAT_EQ(scene->camera.fov, 0.5f);
  EXPECT_FLOAT_EQ(scene->camera.schemPosX, 1.0f);
  // The pair shares one camera record: entry 0 (cam) fills the plain position, entry 1 (cam_int)
  // the one for the interest.
  EXPECT_FLOAT_EQ(scene->camera.intSchemPosX, 3.0f);
  // Lights: the spot (named after its interest) then the point light.
  DK_Light* spot = scene->lights;
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->type, DK_LIGHT_SPOT);
  EXPECT_STREQ(spot->name, "spot_int");
  // The 7 comes from environment entry 1, which is the element "spot", although the light bears
  // the name of its interest.
  EXPECT_FLOAT_EQ(spot->schemPosX, 7.0f);
  ASSERT_NE(spot->next, nullptr);
  EXPECT_EQ(spot->next->type, DK_LIGHT_POINT);
  // Three light elements make two lights, since relation 2110 joins spot and spot_int into one.
  EXPECT_EQ(spot->next->next, nullptr);
  // Play control.
  EXPECT_EQ(scene->startFrame, 5);
  // The end is the second number of "frame": [5, 50, 5, 1].
  EXPECT_EQ(scene->endFrame, 50);
  EXPECT_EQ(scene->rate, 24);
  DK_sceneDispose(&scene);
}

// Null arguments and a scene without a description each give a null result; the error text is
// checked for the missing description only.
TEST_F(SceneLoad, NullArgumentsAndAMissingDescription) {
  SI_DbInfo* db = DK_dbOpen(db_.c_str());
  char name[] = "nothing";
  EXPECT_EQ(DK_dbSceneLoad(nullptr, db), nullptr);
  EXPECT_EQ(DK_dbSceneLoad(name, nullptr), nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(DK_dbSceneLoad(name, db), nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("DK_dbSceneLoad - ERROR: cannot load scene nothing"),
            std::string::npos);
}

// A sub-scene listed twice is read once (the second entry gets copies of the
// first's elements and relations); a missing sub-scene and missing element
// files are reported and passed over.
TEST_F(SceneLoad, SubScenesTwinsAndMissingFiles) {
  // Both nodes go into the one file gamma.1-0, as with alpha above.
  DK_Model* g = node("gamma");
  DK_modelCreateParentship(g, node("gamma_leg"));
  writeModel(base("MODELS", "gamma.1-0"), g);
  // ghost is listed as a root but no file is written for it.
  dsc("sub.1-0", R"({"elements": [["MODELS", [{"name": "gamma.1-0", "root": true}, {"name": "gamma_leg.1-0"},
                                              {"name": "ghost.1-0", "root": true}]]],
                     "relations": [["MODELS", "MODELS", [{"src": 1, "dst": 0, "id": 110}]]]})");
  // The missing "gone" stands between the two entries of "sub", so the load has to carry on past
  // it to reach the second.
  dsc("top.1-0", R"({"elements": [["SCENES", [{"name": "sub.1-0"}, {"name": "gone.1-0"}, {"name": "sub.1-0"}]]]})");
  SI_DbInfo* db = DK_dbOpen(db_.c_str());
  char name[] = "top.1-0";
  ::testing::internal::CaptureStderr();
  DK_Scene* scene = DK_dbSceneLoad(name, db);
  // Fetched before the assertion, which would otherwise leave the test with stderr still captured.
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(scene, nullptr);
  // Each sub-scene entry brings its own gamma tree, bound with its leg.
  int roots = 0;
  // Two entries of "sub" with one gamma each make two roots. ghost must not appear among them, as
  // each root's name is compared with "gamma".
  for (DK_Model* m = scene->models; m; m = m->nextRoot, ++roots) {
    EXPECT_STREQ(m->name, "gamma");
    ASSERT_NE(m->child, nullptr);
    EXPECT_STREQ(m->child->name, "gamma_leg");
  }
  EXPECT_EQ(roots, 2);
  // The message is matched in two pieces, the directory here and the element below, which leaves
  // the rest of the file name open.
  EXPECT_NE(err.find("ERROR - DKIT: Couldn't read file " + (db_ / "MODELS").string()), std::string::npos) << err;
  EXPECT_NE(err.find("MODELS/ghost"), std::string::npos) << err;
  DK_sceneDispose(&scene);
}

// A hierarchy animation file of the tree alpha > alpha_leg: its curves end
// in the slots of the nodes they animate. (The file's element list and
// records are read by the stand-ins of si_standins_t80l.h for now.)
TEST_F(SceneDb, HierarchyAnimationCurvesLandInTheirSlots) {
  // What curve type 8 animates: attribute 9001 of MODELS, one curve.
  SI_attdictInit(&SI_ATD);
  SI_AttGroup* g = si_attdictAddAttribGroup(&SI_ATD, "MODELS", nullptr, 0);
  SI_Attribute a;
  // The curve type 8 given here is the type of the curves written further down; that match ties
  // them to this attribute.
  a.id = 9001, a.name = "tx", a.nbFcurves = 1, a.fcvTypes = {8}, a.fcvNames = {"tx"};
  si_attdictAddAttribute(&SI_ATD, g, a);
  // Sorting and indexing follow the addition, so that both take in the new attribute.
  SI_attdictSortAttribFromFcurveIds(&SI_ATD);
  SI_attdictUpdateIndexes(&SI_ATD);
  // The fixture's relation text has no rule 9001, so it is added by hand. This has to come after
  // SetUp, where DK_dbInit reads the relation file.
  SI_reldictAddRelation(&SI_RD, "tx", 9001, SI_cid.MODELS, SI_cid.ANIMATION, 0, 0, 1, 32767, 0, 0, 0, nullptr, 1);

  DK_Model* alpha = DK_modelAllocate();
  alpha->name = dk_strdup("alpha");
  DK_Model* leg = DK_modelAllocate();
  leg->name = dk_strdup("alpha_leg");
  DK_modelCreateParentship(alpha, leg);
  ASSERT_EQ(DK_modelWriteFile(base("MODELS", "alpha.1-0").c_str(), alpha, 1), 1);
  DK_modelDispose(&alpha);
  DK_Stream ani;
  SI_dbfileWriteBinHeader(&ani, 3.7f, DK_MAGIC_ANIM);
  auto tag = [&](std::int16_t t) { SI_byteswap_fwrite(&t, 2, 1, &ani); };
  // The element list. Its entries are numbered from 0 in the order written: alpha is 0, alpha_leg
  // 1 and nobody 2. The curve records refer to them by these rows.
  tag(3), SI_stringBinaryWrite(&ani, "MODELS");
  tag(1), SI_stringBinaryWrite(&ani, "alpha.1-0"), tag(2), tag(-1);
  tag(1), SI_stringBinaryWrite(&ani, "alpha_leg.1-0"), tag(2), tag(0);
  tag(1), SI_stringBinaryWrite(&ani, "nobody.1-0"), tag(2), tag(0);
  tag(0);
  // The rows are out of order on purpose of the check: a curve must follow its row number and not
  // its place in the file. Each key holds row + 1, so row 0 (alpha) carries 1 and row 1
  // (alpha_leg) carries 2. Row 2 belongs to "nobody", which has no node in the tree, and the load
  // must still succeed.
  for (std::int16_t row : {1, 0, 2}) {
    tag(1), tag(row), tag(4), tag(0), tag(7), tag(1), tag(0);
    DK_Fcurve* c = DK_fcurveAllocate();
    c->type = 8;
    c->keys = DK_fcvkeyAllocate(1);
    c->nbKeys = 1;
    c->keys[0].value = float(row + 1);
    DK_fcurveBinaryWrite(&ani, c);
    // The curve can go now, since its bytes are already in the stream.
    DK_fcurveDispose(&c);
  }
  ASSERT_TRUE(DK_streamSave(ani, base("ANIMATION", "alpha_anim.1-0.ani").c_str()));
  // Only alpha has a relation to the animation element; alpha_leg gets its curve through its row
  // in the file.
  dsc("moving.1-0", R"({"elements": [["ANIMATION", [{"name": "alpha_anim.1-0"}]],
                                      ["MODELS", [{"name": "alpha.1-0", "root": true}, {"name": "alpha_leg.1-0"}]]],
                        "relations": [["MODELS", "MODELS", [{"src": 1, "dst": 0, "id": 110}]],
                                      ["MODELS", "ANIMATION", [{"src": 0, "dst": 0, "id": 15000}]]]})");
  SI_DbInfo* db = DK_dbOpen(db_.c_str());
  char name[] = "moving.1-0";
  DK_Scene* scene = DK_dbSceneLoad(name, db);
  ASSERT_NE(scene, nullptr);
  DK_Model* root = scene->models;
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->child, nullptr);
  const int slot = 7;  // type 8 in a model's 51
  ASSERT_NE(root->fcurves[slot], nullptr);
  EXPECT_FLOAT_EQ(root->fcurves[slot]->keys[0].value, 1.0f);
  ASSERT_NE(root->child->fcurves[slot], nullptr);
  EXPECT_FLOAT_EQ(root->child->fcurves[slot]->keys[0].value, 2.0f);
  DK_sceneDispose(&scene);
  // SI_ATD is global and outlives the fixture, so it is set up afresh to keep attribute 9001 out
  // of later tests.
  SI_attdictInit(&SI_ATD);
}

TEST_F(SceneDb, DatabasesVersionsAndLocks) {
  // The directory exists and has content, so what makes the open fail is that the content is no
  // database.
  fs::create_directories(root_ / "empty" / "stuff");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(DK_dbOpen((root_ / "empty").c_str()), nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("doesn't seem to point towards a valid database"),
            std::string::npos);
  ASSERT_NE(DK_dbGetDefault(), nullptr);  // the record stays in the list
  SI_DbInfo* db = DK_dbOpen(db_.c_str());
  ASSERT_NE(db, nullptr);
  // Versions 1 and 3 leave a gap, so the count (2) differs from the last number (3). "ballet"
  // starts with "ball" and must not be taken for it: a bare prefix match would give last 7 and
  // count 3. The scenes are never loaded here, so a header line is enough content.
  for (const char* f : {"ball.1-0.dsc", "ball.3-0.dsc", "ballet.7-0.dsc"}) put(db_ / "SCENES" / f, "SDSC3.7\n");
  struct {
    const char* scene;
    int last, first, count;
  } cases[] = {{"ball", 3, 1, 2}, {"none", -1, 99999, 0}};
  // A scene without versions gives -1 as last and 99999 as first, so callers must not take either
  // for a version number.
  for (const auto& c : cases) {
    EXPECT_EQ(DK_dbSceneGetLastVersNum(c.scene, db), c.last) << c.scene;
    EXPECT_EQ(DK_dbSceneGetFirstVersNum(c.scene, db), c.first) << c.scene;
    EXPECT_EQ(DK_dbSceneGetVersCount(c.scene, db), c.count) << c.scene;
  }
  EXPECT_EQ(DK_dbSceneIsLocked("ball.1-0", db), 0);
  EXPECT_EQ(DK_dbSceneSetLock("ball.1-0", db), 1);
  EXPECT_EQ(DK_dbSceneIsLocked("ball.1-0", db), 1);
  EXPECT_EQ(DK_dbSceneUnLock("ball.1-0", db), 1);
  EXPECT_EQ(DK_dbSceneIsLocked("ball.1-0", db), 0);
  // A scene that does not exist counts as locked, so a result of 1 does not prove that a lock was
  // set.
  EXPECT_EQ(DK_dbSceneIsLocked("missing.1-0", db), 1);
  const std::string parent = root_.string() + "/";
  SI_DbInfo* made = DK_dbCreate(parent.c_str(), "made", 0);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(fs::is_directory(root_ / "made" / "MODELS"));
  ::testing::internal::CaptureStderr();
  // A second creation under the same name is refused, and the record from the first is still used
  // for the deletion below.
  EXPECT_EQ(DK_dbCreate(parent.c_str(), "made", 0), nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("DK_dbCreate - ERROR"), std::string::npos);
  EXPECT_EQ(DK_dbDelete(made, 0), 1);
  EXPECT_FALSE(fs::exists(root_ / "made"));
}

// Uses no fixture, since SceneDb::SetUp insists on a DK_dbInit that succeeds. A valid relation
// file lies in the working directory while the resource directory has none, so a fallback to the
// working directory would show up as a result of 1.
TEST(DbInit, RelationsOnlyFromTheResourceDirectoryAndNeverFatal) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("vx_dbinit_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "rsrc");
  fs::create_directories(dir / "cwd");
  std::ofstream(dir / "cwd" / "Relations.rsrc") << kRelations;
  // The working directory belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const fs::path before = fs::current_path();
  fs::current_path(dir / "cwd");
  for (int run = 0; run < 3; ++run) {  // per file, again and again
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DK_dbInit((dir / "rsrc").c_str(), 0), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("DK_dbInit - ERROR: Cannot read Relation resources in " + (dir / "rsrc").string() +
                       "/Relations.rsrc"),
              std::string::npos)
        << err;
  }
  // The same call succeeds as soon as the file exists, so the three failures leave nothing behind
  // that blocks it; the repeated call shows that a second success works too.
  std::ofstream(dir / "rsrc" / "Relations.rsrc") << kRelations;
  EXPECT_EQ(DK_dbInit((dir / "rsrc").c_str(), 0), 1);
  EXPECT_EQ(DK_dbInit((dir / "rsrc").c_str(), 0), 1);
  EXPECT_GT(SI_RD.nbRules, 0);
  EXPECT_EQ(DK_dbGetDefault(), nullptr);  // no list read
  // Leaves dir/cwd before the tree that contains it is removed.
  fs::current_path(before);
  DK_dbShutdown();
  fs::remove_all(dir);
}

}  // namespace
