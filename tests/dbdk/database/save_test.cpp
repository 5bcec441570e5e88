// Saving into a database: save options and names (versions, shared files
// and their backups), element files by chapter, version pruning, the faults
// that must stop a save, hierarchy animation files, scene save, scene
// names and scene deletion. Each test lays out its own database.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbdk/database/si_chapter_write.h"
#include "dbdk/database/si_dbfile_list.h"
#include "dbdk/database/si_dbfile_ops.h"
#include "dbdk/database/si_dbi_save.h"
#include "dbdk/database/si_elemsave.h"
#include "dbdk/database/si_hieranim.h"
#include "dbdk/database/si_saveopts.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_settings.h"
#include "../dk_test_support.h"
#include "save_support.h"

namespace {

using savetest::Database;
using savetest::Dict;
using savetest::put;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Owns the records the elements point at.
struct Records {
  std::vector<DK_Model*> models;
  std::vector<DK_Material*> materials;
  std::vector<DK_Texture*> textures;
  std::vector<DK_Light*> lights;
  std::vector<DK_Fcurve*> curves;
  // Each Records brings its own scene. Some tests publish it through SIDK_GlbScn, and others
  // borrow parts of it, such as the camera, as element data, so a Records object must outlive the
  // saves that use it.
  DK_Scene* scene = DK_sceneAllocate();
  ~Records() {
    for (DK_Model* m : models) DK_modelDispose(&m);
    for (DK_Material* m : materials) DK_materialDispose(&m);
    for (DK_Texture* t : textures) DK_textureDispose(&t);
    for (DK_Light* l : lights) DK_lightDispose(&l);
    for (DK_Fcurve* c : curves) DK_fcurveDispose(&c);
    // A test may have made this scene the global one. The pointer is cleared before the scene is
    // disposed, so that a later test does not find a dangling SIDK_GlbScn.
    if (SIDK_GlbScn == scene) SIDK_GlbScn = nullptr;
    DK_sceneDispose(&scene);
  }
  // The record gets its own heap copy of the name, separate from the one Dict::add makes for the
  // element. A test that wants both to agree has to pass the same name twice.
  DK_Model* model(const char* name) {
    DK_Model* m = DK_modelAllocate();
    m->name = dk_strdup(name);
    models.push_back(m);
    return m;
  }
  // emplace_back returns a reference to the stored pointer, so the record is already on the
  // disposal list when the caller receives it.
  DK_Material* material() { return materials.emplace_back(DK_materialAllocate()); }
  DK_Texture* texture() { return textures.emplace_back(DK_textureAllocate()); }
  DK_Light* light() { return lights.emplace_back(DK_lightAllocate()); }
  DK_Fcurve* curve() { return curves.emplace_back(DK_fcurveAllocate()); }
};

// The save reads process-wide settings: the two save options, the output version and the request
// handler. The fixture puts them back around each test, so one that changes them, even one that
// ends early on a fatal assertion, does not affect the next.
class Save : public ::testing::Test {
 protected:
  void SetUp() override {
    SI_elemdictSetSaveOptions(0, 0);
    savedVersion_ = SI_versionOutput;
    SI_versionOutput = 3.7f;
  }
  void TearDown() override {
    SI_elemdictSetSaveOptions(0, 0);
    SI_versionOutput = savedVersion_;
    // savedRequest_ took the handler when the fixture was constructed, before a test body could
    // install its own, so this puts back the one that was in place then.
    si_saveRequest = savedRequest_;
  }
  // Saves whatever the elements' flags say: the third argument would restrict the save to selected
  // elements, and the fourth, 1 here, overrides the dirty check. The result is 1 for success and 0
  // for failure. The ask flag is local, so a Skip All answer does not carry over to the next call.
  std::int16_t saveAll(Dict& t, Database& b) {
    std::int16_t ask = 1;
    return SI_elemdictSaveElements(&t.d, b.db, 0, 1, -1, &ask);
  }
  float savedVersion_ = 0;
  SI_SaveRequestFn savedRequest_ = si_saveRequest;
};

TEST_F(Save, OptionsAndRestrictedSave) {
  Dict t;
  Records r;
  // Both start at 7, a value the options are not set to, so reading back 1 and 0 proves that the
  // getter wrote each of them.
  std::int16_t a = 7, b = 7;
  SI_elemdictSetSaveOptions(1, 0);
  SI_elemdictGetSaveOptions(&a, &b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  const std::int32_t mat = t.add(SI_cid.MATERIALS, "plain", r.material());
  const std::int32_t anim = t.add(SI_cid.MATERIALS, "moving", r.material());
  const std::int32_t model = t.add(SI_cid.MODELS, "m", r.model("m"));
  const std::int32_t tex = t.add(SI_cid.TEXTURES2D, "t", r.texture());
  const std::int32_t curve = t.add(SI_cid.ANIMATION, "c", r.curve());
  // With the first option on, 1 means left out and 0 means saved. A null element in MODELS gives
  // 1, while a real model gives 0 although nothing is related to it yet.
  EXPECT_EQ(si_elemCheckRestrictedSave(&t.d, SI_cid.MODELS, nullptr, 1), 1);
  EXPECT_EQ(si_elemCheckRestrictedSave(&t.d, SI_cid.MODELS, t.at(SI_cid.MODELS, model), 1), 0);
  // Nothing needs the plain material nor the texture.
  EXPECT_EQ(si_elemCheckRestrictedSave(&t.d, SI_cid.MATERIALS, t.at(SI_cid.MATERIALS, mat), 1), 1);
  EXPECT_EQ(si_elemCheckRestrictedSave(&t.d, SI_cid.TEXTURES2D, t.at(SI_cid.TEXTURES2D, tex), 1), 1);
  // A model using both materials, one of them animated: both are kept.
  t.relate(300, model, mat);
  // Sharing a model with an animated material is what saves the plain one: the same query on
  // "plain" gave 1 before these relations and gives 0 after them, though "plain" itself has no
  // curve.
  t.relate(300, model, anim);
  t.relate(15003, anim, curve);
  EXPECT_EQ(si_elemCheckRestrictedSave(&t.d, SI_cid.MATERIALS, t.at(SI_cid.MATERIALS, mat), 1), 0);
  // With the option off (as the exporter always has it) nothing is left out.
  SI_elemdictSetSaveOptions(0, 1);
  // Index 0 is the first element added to each chapter. The texture is still unrelated, so its
  // change from 1 to 0 comes from the option alone.
  for (std::int32_t c : {SI_cid.MATERIALS, SI_cid.TEXTURES2D, SI_cid.MODELS})
    EXPECT_EQ(si_elemCheckRestrictedSave(&t.d, c, t.at(c, 0), 1), 0);
}

// The new major is one above the highest major that has the same name and the same minor; gaps are
// not filled. Versions 1 and 3 therefore give 4, not 2. With cube.7-1 and cube.2-0 on disk and
// minor 0, the 7 is ignored and the result is 3-0.
TEST_F(Save, NextFreeMajorVersion) {
  struct Case {
    const char* what;
    Names onDisk;
    bool throughListing;
    const char* name;
    const char* minor;
    const char* expected;
  } cases[] = {
      {"new, unversioned", {}, false, "cube", "0", "cube.1-0"},
      {"versions 1 and 3 on disk", {"cube.1-0.hrc", "cube.3-0.hrc"}, false, "cube", "0", "cube.4-0"},
      {"the same through a listing", {"cube.1-0.hrc", "cube.3-0.hrc"}, true, "cube", "0", "cube.4-0"},
      {"another precision does not count", {"cube.7-1.hrc", "cube.2-0.hrc"}, true, "cube", "0", "cube.3-0"},
      {"another name does not count", {"cubes.9-0.hrc", "cub.8-0.hrc"}, false, "cube", "0", "cube.1-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dict t;
    Database b("names", &t.d);
    for (const std::string& f : c.onDisk) put(b.root / "MODELS" / f, "m");
    // SI_dbFindSaveName is called directly here, so the test has to select the chapter and build
    // its path first. Tests that go through saveAll leave this to the save.
    SI_dbSetChapter(b.db, "MODELS");
    SI_dbfilepathBuild(b.db);
    const std::int32_t i = t.add(SI_cid.MODELS, c.name);
    // The file name owns its strings, so the old minor is freed before a heap copy takes its
    // place.
    std::free(t.at(SI_cid.MODELS, i)->fileName->minor);
    t.at(SI_cid.MODELS, i)->fileName->minor = dk_strdup(c.minor);
    SI_ElemDict listing{};
    SI_elemdictInit(&listing);
    // SI_cid is not passed in, because its indices belong to t. That is why the listing is
    // addressed by SI_ROW_MODELS below and not by SI_cid.MODELS.
    SI_elemdictLoadChapters(&listing, nullptr, 0);
    SI_ElemList* listed = nullptr;
    // When listed stays null, the versions have to be found in the directory itself. Both ways
    // must give the same name, as the second and third cases check with identical files.
    if (c.throughListing) {
      SI_dbChapterListElements(b.db, &listing, "hrc", SI_ROW_MODELS, 1, 1);
      listed = &listing.lists[SI_ROW_MODELS];
    }
    std::int16_t ask = 1;
    EXPECT_EQ(SI_dbFindSaveName(&t.d, &t.d.lists[SI_cid.MODELS], SI_cid.MODELS, t.at(SI_cid.MODELS, i), b.db, &ask,
                                0, listed),
              SI_SAVE_GO);
    // The chosen name comes back in the element's own fileName; the return value tells only
    // whether to go on with the save.
    EXPECT_STREQ(t.at(SI_cid.MODELS, i)->fileName->fullName, c.expected);
    SI_elemdictDispose(&listing, 0);
  }
}

// The handler is a plain function and cannot capture anything, so the codes it receives are
// collected here. The test clears the list before its first request.
std::vector<int> g_requests;
int answerSkipAll(int code) {
  g_requests.push_back(code);
  return 1;
}

TEST_F(Save, SharedFilesAskOnceAndAreBackedUpFirst) {
  Dict t;
  Database b("share", &t.d);
  si_saveRequest = answerSkipAll;
  g_requests.clear();
  SI_dbSetChapter(b.db, "MODELS");
  SI_dbfilepathBuild(b.db);
  const fs::path share = b.root / "MODELS" / "SHARE";
  for (const char* f : {"cube.1-0.hrc", "ball.1-0.hrc", "cone.1-0.hrc"}) {
    put(share / f, std::string("old ") + f);
    // This replaces the whole mode and so drops the write permission. A read-only target is what
    // raises the request in the first call below.
    fs::permissions(share / f, fs::perms::owner_read | fs::perms::group_read);
  }
  // Adds an element whose file lives in SHARE. A shared element keeps the existing version: "ball"
  // resolves to ball.1-0, the file already there, where an unshared one would move on to ball.2-0.
  // This is why a backup is needed.
  auto shared = [&](const char* name) {
    const std::int32_t i = t.add(SI_cid.MODELS, name);
    SI_Elem* e = t.at(SI_cid.MODELS, i);
    e->share = 1;
    std::free(e->fileName->subDir);
    e->fileName->subDir = dk_strdup("SHARE/");
    return e;
  };
  // The three calls below share this flag, and their order matters: the first answer sets it to 0,
  // and the next two run without a question.
  std::int16_t ask = 1;
  SI_ElemList* list = &t.d.lists[SI_cid.MODELS];
  // Read-only and asked: request 154, Skip All clears the flag.
  EXPECT_EQ(SI_dbFindSaveName(&t.d, list, SI_cid.MODELS, shared("cube"), b.db, &ask, 0, nullptr), SI_SAVE_SKIP_ALL);
  EXPECT_EQ(ask, 0);
  EXPECT_EQ(g_requests, std::vector<int>{154});
  // Not asked again: the old file is copied to its ".bak" name first.
  EXPECT_EQ(SI_dbFindSaveName(&t.d, list, SI_cid.MODELS, shared("ball"), b.db, &ask, 0, nullptr), SI_SAVE_GO);
  EXPECT_EQ(g_requests.size(), 1u);
  std::ifstream bak(share / "ball.1-0.bak");
  std::string text((std::istreambuf_iterator<char>(bak)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "old ball.1-0.hrc");
  // A backup that cannot be made skips the element: it is not overwritten
  // without it.
  put(share / "cone.1-0.bak" / "in-the-way", "x");
  // The put above turned cone.1-0.bak into a directory with a file in it, so no file can be copied
  // to that name. The result is SKIP, not SKIP_ALL, as no one was asked.
  EXPECT_EQ(SI_dbFindSaveName(&t.d, list, SI_cid.MODELS, shared("cone"), b.db, &ask, 0, nullptr), SI_SAVE_SKIP);
}

TEST_F(Save, ElementsGoToTheirChapterFiles) {
  Dict t;
  Database b("elements", &t.d);
  Records r;
  // Nothing to save: no file, success.
  EXPECT_EQ(saveAll(t, b), 1);
  EXPECT_TRUE(b.files("MODELS").empty());

  DK_Model* root = r.model("root");
  DK_Model* kid = r.model("kid");
  const std::int32_t m0 = t.add(SI_cid.MODELS, "root", root);
  const std::int32_t m1 = t.add(SI_cid.MODELS, "kid", kid);
  t.add(SI_cid.MODELS, "other", r.model("other"));
  // In relation 110 the source is the child and the destination its parent.
  t.relate(110, m1, m0);
  t.at(SI_cid.MODELS, m1)->level = 1;  // travels inside its root's file
  t.add(SI_cid.MATERIALS, "mat", r.material());
  t.add(SI_cid.TEXTURES2D, "tex", r.texture());
  // The camera is part of the scene record and is freed with it, so it must not be added to one of
  // the vectors.
  t.add(SI_cid.CAMERAS, "cam", &r.scene->camera);
  DK_Light* spot = r.light();
  spot->type = 1;
  t.add(SI_cid.LIGHTS, "spot", spot);
  // This element and "nodata" below produce no file, yet the save still returns 1: being passed
  // over is not a failure.
  t.add(SI_cid.WAVES, "wave", r.model("w"));
  t.add(SI_cid.MODELS, "nodata", nullptr);
  EXPECT_EQ(saveAll(t, b), 1);
  // filesIn sorts the names and leaves out Chapter.rsrc. "kid" is absent because of its level 1,
  // "nodata" because of its null data.
  EXPECT_EQ(b.files("MODELS"), (Names{"other.1-0.hrc", "root.1-0.hrc"}));
  EXPECT_EQ(b.files("MATERIALS"), Names{"mat.1-0.mtr"});
  EXPECT_EQ(b.files("TEXTURES2D"), Names{"tex.1-0.txt"});
  EXPECT_EQ(b.files("CAMERAS"), Names{"cam.1-0.cam"});
  EXPECT_EQ(b.files("LIGHTS"), Names{"spot.1-0.lig"});
  EXPECT_TRUE(b.files("WAVES").empty());
  int ascii = 0;
  float version = 0;
  EXPECT_EQ(SI_dbFileReadMagic((b.root / "CAMERAS" / "cam.1-0.cam").c_str(), &ascii, &version),
            std::int32_t(DK_MAGIC_CAMERA));
  EXPECT_EQ(SI_dbFileReadMagic((b.root / "LIGHTS" / "spot.1-0.lig").c_str(), &ascii, &version),
            std::int32_t(DK_MAGIC_LIGHT));
  DK_Model* back = DK_modelReadFile((b.root / "MODELS" / "root.1-0.hrc").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "root");
  DK_modelDispose(&back);
  // Saved again: the next versions, the first ones kept.
  EXPECT_EQ(saveAll(t, b), 1);
  EXPECT_EQ(b.files("MODELS"), (Names{"other.1-0.hrc", "other.2-0.hrc", "root.1-0.hrc", "root.2-0.hrc"}));
  // Two elements of one name never share a file.
  t.add(SI_cid.MATERIALS, "twin", r.material());
  t.add(SI_cid.MATERIALS, "twin", r.material());
  EXPECT_EQ(saveAll(t, b), 1);
  // "mat" is at 3 because this is the third full save. The twins are new, so within this one save
  // the first takes 1-0 and the second has to step to 2-0.
  EXPECT_EQ(b.files("MATERIALS"), (Names{"mat.1-0.mtr", "mat.2-0.mtr", "mat.3-0.mtr", "twin.1-0.mtr", "twin.2-0.mtr"}));
  // No file is left under a temporary name.
  for (const char* c : {"MODELS", "CAMERAS", "LIGHTS", "MATERIALS", "TEXTURES2D"})
    for (const std::string& f : b.files(c)) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
}

TEST_F(Save, ByFlagsOnlyWhatChangedOrIsMissing) {
  Dict t;
  Database b("flags", &t.d);
  Records r;
  put(b.root / "MODELS" / "kept.1-0.hrc", "m");
  const std::int32_t kept = t.add(SI_cid.MODELS, "kept", r.model("kept"));
  const std::int32_t changed = t.add(SI_cid.MODELS, "changed", r.model("changed"));
  const std::int32_t missing = t.add(SI_cid.MODELS, "missing", r.model("missing"));
  const std::int32_t picked = t.add(SI_cid.MODELS, "picked", r.model("picked"));
  put(b.root / "MODELS" / "picked.1-0.hrc", "m");
  // The flags are cleared by hand so that the outcome does not depend on what adding an element
  // leaves in them. After this, "changed" is the one dirty element, while "kept" and "picked" are
  // clean and have a file.
  for (std::int32_t i : {kept, changed, missing, picked}) t.at(SI_cid.MODELS, i)->dirty = 0;
  t.at(SI_cid.MODELS, changed)->dirty = 1;
  std::int16_t ask = 1;
  // With both switches 0, an element is written if it is dirty or has no file in the database.
  // "missing" is clean but gets its file, and there is no kept.2-0 because "kept" is neither.
  EXPECT_EQ(SI_elemdictSaveElements(&t.d, b.db, 0, 0, -1, &ask), 1);
  EXPECT_EQ(b.files("MODELS"),
            (Names{"changed.1-0.hrc", "kept.1-0.hrc", "missing.1-0.hrc", "picked.1-0.hrc"}));
  // "kept" was not written, but it too ends up clean and tied to this database.
  for (std::int32_t i : {kept, changed, missing}) {
    EXPECT_EQ(t.at(SI_cid.MODELS, i)->dirty, 0);
    EXPECT_STREQ(t.at(SI_cid.MODELS, i)->fileName->originDb, b.db->path);
  }
  // By selection: only the selected element, whatever its flags.
  t.at(SI_cid.MODELS, picked)->selected = 1;
  // "changed" is made dirty again as a counter-check: a save by selection must not produce
  // changed.2-0.
  t.at(SI_cid.MODELS, changed)->dirty = 1;
  EXPECT_EQ(SI_elemdictSaveElements(&t.d, b.db, 1, 0, -1, &ask), 1);
  EXPECT_EQ(b.files("MODELS"), (Names{"changed.1-0.hrc", "kept.1-0.hrc", "missing.1-0.hrc", "picked.1-0.hrc",
                                      "picked.2-0.hrc"}));
}

// Database writes VERSIONS 4 into each Chapter.rsrc. Four versions lie on disk and the save adds
// 5-0, which makes five, so major 1 is the one to go. It stays if a scene description still names
// it or if the second save option is on.
TEST_F(Save, OldVersionsPrunedOnlyWhenNoSceneUsesThem) {
  struct Case {
    const char* what;
    bool sceneUsesFirst;
    bool keepOld;
    Names after;
  } cases[] = {
      {"unused major 1 goes", false, false,
       {"cube.2-0.hrc", "cube.3-0.hrc", "cube.4-0.hrc", "cube.5-0.hrc"}},
      {"a scene still uses major 1", true, false,
       {"cube.1-0.hrc", "cube.2-0.hrc", "cube.3-0.hrc", "cube.4-0.hrc", "cube.5-0.hrc"}},
      {"old versions kept", false, true,
       {"cube.1-0.hrc", "cube.2-0.hrc", "cube.3-0.hrc", "cube.4-0.hrc", "cube.5-0.hrc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dict t;
    Database b("prune", &t.d);
    Records r;
    SI_elemdictSetSaveOptions(0, c.keepOld ? 1 : 0);
    for (int v = 1; v <= 4; ++v) put(b.root / "MODELS" / ("cube." + std::to_string(v) + "-0.hrc"), "m");
    if (c.sceneUsesFirst)
      put(b.root / "SCENES" / "old.1-0.dsc",
          "SDSC 3.7\nELEMENTS\nCHAPTER MODELS\nNBELEM 1\ncube.1-0 1 2 ;\nEndOfCHAPTER\nEndOfELEMENTS\n");
    t.add(SI_cid.MODELS, "cube", r.model("cube"));
    EXPECT_EQ(saveAll(t, b), 1);
    EXPECT_EQ(b.files("MODELS"), c.after);
  }
}

// A save stops at the first element that fails, but files already written stay. The textures
// column shows where it stopped: a palette or a cluster fails before TEXTURES2D is reached, an
// output shader after it, so tex.1-0.txt exists in that case.
TEST_F(Save, FailuresStopTheSave) {
  Records r;
  SIDK_GlbScn = r.scene;
  const fs::path source = fs::path(::testing::TempDir()) / ("vx_save_src_" + std::to_string(::getpid()) + ".shd");
  put(source, "shader text");
  // The path lies outside the database directory, so Database does not clean it up. The guard
  // holds a reference and is declared after the path, so it is destroyed first, while the path is
  // still valid.
  struct Remove {
    const fs::path& p;
    ~Remove() { fs::remove(p); }
  } remove_source{source};
  struct Case {
    const char* what;
    // A pointer to member is stored, not an index, because SI_cid is filled by the Dict that each
    // case creates. The index is looked up after that.
    std::int32_t SI_ChapterIds::*chapter;
    const char* subDir;
    int result;
    Names models;  // MODELS after the save
    Names textures;
  } cases[] = {
      {"no writer for a palette", &SI_ChapterIds::PALETTES, "", 0, {"first.1-0.hrc"}, {}},
      {"a cluster no model holds", &SI_ChapterIds::CLUSTERS, "", 0, {"first.1-0.hrc"}, {}},
      {"a shader no scene file names", &SI_ChapterIds::OUTPUT_SHADERS, "", 0, {"first.1-0.hrc"}, {"tex.1-0.txt"}},
      {"a sub-path up and out", &SI_ChapterIds::MODELS, "../../", 0, {"first.1-0.hrc"}, {}},
      {"an absolute sub-path", &SI_ChapterIds::MODELS, "/tmp/", 0, {"first.1-0.hrc"}, {}},
      {"a sub-path that does not exist", &SI_ChapterIds::MODELS, "nowhere/", 1,
       {"first.1-0.hrc", "second.1-0.hrc"}, {"tex.1-0.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dict t;
    Database b("faults", &t.d);
    const std::int32_t chapter = SI_cid.*(c.chapter);
    t.add(SI_cid.MODELS, "first", r.model("first"));
    DK_Udf* shader = static_cast<DK_Udf*>(std::calloc(1, sizeof(DK_Udf)));
    shader->name = dk_strdup("lens");
    // The data must not be null, since an element without data is passed over without an error and
    // the failure would not show. In MODELS it has to be a real model, because the "nowhere/" case
    // does write it.
    void* data = chapter == SI_cid.MODELS ? static_cast<void*>(r.model("second")) : shader;
    const std::int32_t i = t.add(chapter, "second", data);
    std::free(t.at(chapter, i)->fileName->subDir);
    t.at(chapter, i)->fileName->subDir = dk_strdup(c.subDir);
    t.add(SI_cid.TEXTURES2D, "tex", r.texture());
    EXPECT_EQ(saveAll(t, b), c.result);
    EXPECT_EQ(b.files("MODELS"), c.models);
    EXPECT_EQ(b.files("TEXTURES2D"), c.textures);
    // The first letter picks out the "nowhere/" case. There the save falls back to the chapter
    // directory itself and clears the element's sub-path to match.
    if (*c.subDir == 'n') EXPECT_STREQ(t.at(chapter, i)->fileName->subDir, "");
    // From MODELS, "../../" leads to the parent of the database root, so this is where the file
    // would land if the sub-path were followed.
    EXPECT_FALSE(fs::exists(b.root.parent_path() / "second.1-0.hrc"));
    EXPECT_FALSE(fs::exists("/tmp/second.1-0.hrc"));
    std::free(shader->name);
    std::free(shader);
  }
}

TEST_F(Save, ShaderAndSetupCopiesReportFailure) {
  Records r;
  SIDK_GlbScn = r.scene;
  Dict t;
  Database b("copies", &t.d);
  const fs::path src = b.root.parent_path() / "lens source.shd";
  put(src, "lens shader");
  DK_Udf shader{};
  shader.name = const_cast<char*>("lens");
  auto* node = static_cast<DK_ShaderFile*>(std::calloc(1, sizeof(DK_ShaderFile)));
  node->sourcePath = dk_strdup(src.c_str());
  node->shaderName = dk_strdup("lens");
  // The writer looks up the shader's name in this list of the global scene to find the source to
  // copy. The node and its strings are on the heap because the scene holds them from here on.
  r.scene->shaderFiles = node;
  const std::string target = (b.root / "OUTPUT_SHADERS" / "lens.1-0.shd").string();
  EXPECT_EQ(SI_elemdictWriteShader(target.c_str(), &shader, 0), 1);
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "lens shader");
  fs::remove(src);
  // The target still exists from the first call, but the result reports this copy, not the
  // presence of the file.
  EXPECT_EQ(SI_elemdictWriteShader(target.c_str(), &shader, 0), 0);
  shader.name = const_cast<char*>("other");
  EXPECT_EQ(SI_elemdictWriteShader(target.c_str(), &shader, 0), 0);
  // Setup: nothing to copy is success; a copy that fails is not.
  const std::string setup = (b.root / "SETUP_SOFT" / "s.1-0.sts").string();
  EXPECT_EQ(SI_elemdictWriteSetup(setup.c_str(), &t.d), 1);
  // From here a setup file is named, so there is something to copy. The call fails while that file
  // is absent and succeeds once it has been created.
  r.scene->setupFile = dk_strdup((b.root / "missing.sts").c_str());
  EXPECT_EQ(SI_elemdictWriteSetup(setup.c_str(), &t.d), 0);
  put(b.root / "missing.sts", "SSET 3.7\n");
  EXPECT_EQ(SI_elemdictWriteSetup(setup.c_str(), &t.d), 1);
  EXPECT_TRUE(fs::exists(setup));
}

// A root model over a child, each driving one curve, and the root's
// animation element.
struct Animated {
  // The dictionary has to come first: its constructor fills SI_cid, which the constructor below
  // reads.
  Dict t;
  Records r;
  std::int32_t anim = -1;
  explicit Animated(int depth = 2) {
    const SI_ChapterIds& c = SI_cid;
    for (int i = 0; i < depth; ++i) {
      t.add(c.MODELS, i ? "kid" : "root", r.model(i ? "kid" : "root"));
      if (i) {
        // Each model hangs below the one before it, so depth gives a single chain, not many
        // children of one root. The code uses i as the element index, which holds because the
        // dictionary is new and the models are added in order.
        t.relate(110, i, i - 1);
        t.at(c.MODELS, i)->level = 1;
      }
    }
    // This element keeps its default level and so gets an .ani file of its own. The curves are set
    // to level 1 and travel inside that file.
    anim = t.add(c.ANIMATION, "rootAnim", r.model("a"));
    t.relate(15000, 0, anim);
    // Only the two ends of the chain get a curve: root and kid at the default depth, the first and
    // the last model in a deep one.
    for (int i : {0, depth - 1}) {
      const std::int32_t curve = t.add(c.ANIMATION, "curve", r.curve());
      t.at(c.ANIMATION, curve)->level = 1;
      t.relate(12, i, curve);
    }
    // A custom operator whose activation a curve drives.
    const std::int32_t act = t.add(c.ANIMATION, "act", r.curve());
    t.at(c.ANIMATION, act)->level = 1;
    t.relate(20000, 0, depth - 1);
    // actfcv holds the index of the curve in ANIMATION. outgoing returns null if the entry does
    // not exist, so the relation has to be made first.
    t.outgoing(c.MODELS, 0, 20000)->actfcv = act;
  }
};

TEST_F(Save, HierarchyAnimationFile) {
  Animated a;
  Database b("anim", &a.t.d);
  EXPECT_EQ(saveAll(a.t, b), 1);
  EXPECT_EQ(b.files("ANIMATION"), Names{"rootAnim.1-0.ani"});
  DK_Stream s;
  ASSERT_TRUE(DK_streamLoad((b.root / "ANIMATION" / "rootAnim.1-0.ani").c_str(), &s));
  SI_Hieranim* read = SI_hieranimReadFrom(&a.t.d, &s);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->chapter, SI_cid.MODELS);
  ASSERT_EQ(read->nbRows, 2);
  EXPECT_STREQ(read->rows[0].name, "root.1-0");
  EXPECT_STREQ(read->rows[1].name, "kid.1-0");
  EXPECT_EQ(read->rows[1].father, 0);
  ASSERT_EQ(read->rows[0].nbItems, 2);  // its curve, then the driven operator
  // An item's relid tells what its curve drives: -1 marks the element's own curve, 20000 the
  // relation whose activation is driven.
  EXPECT_EQ(read->rows[0].relids[0], -1);
  EXPECT_EQ(read->rows[0].relids[1], 20000);
  EXPECT_EQ(read->rows[0].occids[1], 0);
  EXPECT_EQ(read->rows[1].nbItems, 1);
  // The curves are released through the table, so they go first. SI_hieranimDispose does not free
  // the structure itself, which leaves that to the caller.
  SI_hieranimDisposeCurves(read);
  SI_hieranimDispose(read);
  std::free(read);
  // Without the chapter directory the ".ani" cannot be written: the save fails.
  fs::remove_all(b.root / "ANIMATION");
  EXPECT_EQ(saveAll(a.t, b), 0);
}

// dk_tool.py, written from the format's tables alone, reads what we write:
// at 3.7 the records carry their relation, at 2.62 only their row.
TEST_F(Save, AnimationFileReadByTheIndependentTool) {
  for (float version : {3.7f, 2.62f}) {
    SCOPED_TRACE(version);
    Animated a;
    Database b("anitool", &a.t.d);
    SI_versionOutput = version;
    EXPECT_EQ(saveAll(a.t, b), 1);
    const std::string out = (b.root.parent_path() / "dump.json").string();
    ASSERT_EQ(dk_test::run_script("dk_tool.py", {"ani-dump", (b.root / "ANIMATION" / "rootAnim.1-0.ani").string()},
                                  out),
              0);
    const std::string text = dk_test::read_text(out);
    auto count = [&](const std::string& what) {
      std::size_t n = 0;
      for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("\"name\": \"root.1-0\""), 1u);
    EXPECT_EQ(count("\"name\": \"kid.1-0\""), 1u);
    // Three records in all: two for the root, its curve and the operator's, and one for the kid.
    EXPECT_EQ(count("\"row\":"), 3u);
    EXPECT_EQ(count("\"relid\": 20000"), version > 3 ? 1u : 0u);
    EXPECT_EQ(count("\"cut\""), 0u);
  }
}

TEST_F(Save, DeepHierarchyAnimationNeedsNoRecursion) {
  {
    // Rows are 16-bit on file: 32,768 animated elements, one past what they
    // hold, are refused whole, never written with wrapped row numbers.
    Animated a(32768);
    Database b("deeper", &a.t.d);
    EXPECT_EQ(saveAll(a.t, b), 0);
    EXPECT_TRUE(b.files("ANIMATION").empty());
  }
  // The largest depth that is accepted. The chain is as deep as it has rows, so code that called
  // itself once per level would need 32,767 nested calls.
  const int depth = 32767;
  Animated a(depth);
  Database b("deep", &a.t.d);
  EXPECT_EQ(saveAll(a.t, b), 1);
  DK_Stream s;
  ASSERT_TRUE(DK_streamLoad((b.root / "ANIMATION" / "rootAnim.1-0.ani").c_str(), &s));
  SI_Hieranim* read = SI_hieranimReadFrom(&a.t.d, &s);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->nbRows, depth);
  // The second curve was put on the deepest model; finding it in the last row shows that the chain
  // was written in order down to its end.
  EXPECT_EQ(read->rows[depth - 1].nbItems, 1);
  SI_hieranimDisposeCurves(read);
  SI_hieranimDispose(read);
  std::free(read);
}

// A dictionary as the scene conversion leaves it: the scene element first.
std::int32_t sceneElement(Dict& t, const char* name) {
  return t.add(SI_cid.SCENES, name);
}

TEST_F(Save, DescriptionOnlyAfterEveryElement) {
  struct Case {
    const char* what;
    int breakWith;  // 0 none, 1 a palette, 2 no ANIMATION directory, 3 SCENES not a directory
    int result;
    Names scenes;
  } cases[] = {
      {"sound", 0, 1, {"ball.1-0.dsc"}},
      {"an element fails", 1, 0, {}},
      {"an .ani fails", 2, 0, {}},
      {"the description fails", 3, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Animated a;
    Database b("scene", &a.t.d);
    const std::int32_t s = sceneElement(a.t, "ball");
    if (c.breakWith == 1) a.t.add(SI_cid.PALETTES, "pal", a.r.model("p"));
    if (c.breakWith == 2) fs::remove_all(b.root / "ANIMATION");
    // With a plain file in place of the directory, no description can be created, although all the
    // elements before it can be saved.
    if (c.breakWith == 3) {
      fs::remove_all(b.root / "SCENES");
      put(b.root / "SCENES", "not a directory");
    }
    EXPECT_EQ(si_dbSceneSaveDictionary(&a.t.d, b.db, a.t.at(SI_cid.SCENES, s), 0), c.result);
    if (c.breakWith != 3) EXPECT_EQ(b.files("SCENES"), c.scenes);
    if (c.breakWith == 0) {
      // Unprefixed elements take the scene's name as prefix.
      EXPECT_EQ(b.files("MODELS"), Names{"ball-root.1-0.hrc"});
      EXPECT_EQ(b.files("ANIMATION"), Names{"ball-rootAnim.1-0.ani"});
    }
  }
}

TEST_F(Save, SceneSaveWritesTheNextVersion) {
  // The scene conversion makes the elements (roots, camera and its
  // interest, lights); the versions and the description are the save's.
  Dict t;
  Database b("dbscene", &t.d);
  Records r;
  DK_Scene* scene = r.scene;
  scene->name = dk_strdup("ball");
  DK_Model* one = r.model("one");
  DK_Model* two = r.model("two");
  one->nextRoot = two;
  scene->models = one;
  // This light is not made through Records, because the scene keeps it and frees it when it is
  // disposed. Listing it in the records as well would free it twice.
  DK_Light* spot = DK_lightAllocate();
  spot->name = dk_strdup("spot");
  spot->type = 1;
  scene->lights = spot;
  EXPECT_EQ(DK_dbSceneSave(nullptr, b.db, 0), 0);
  EXPECT_EQ(DK_dbSceneSave(scene, nullptr, 0), 0);
  EXPECT_EQ(DK_dbSceneSave(scene, b.db, 0), 1);
  EXPECT_EQ(b.files("SCENES"), Names{"ball.1-0.dsc"});
  EXPECT_EQ(b.files("MODELS").size(), 2u);
  EXPECT_EQ(DK_dbSceneSave(scene, b.db, 0), 1);
  EXPECT_EQ(b.files("SCENES"), (Names{"ball.1-0.dsc", "ball.2-0.dsc"}));
  EXPECT_EQ(b.files("MODELS").size(), 4u);
  EXPECT_EQ(b.files("CAMERAS").size(), 4u);  // camera and interest, twice
  EXPECT_EQ(b.files("LIGHTS").size(), 2u);
  // The current dictionary is left empty.
  EXPECT_EQ(SI_elemdictCurrent()->lists[SI_cid.MODELS].nbElems, 0);
  // Records frees the models one by one and then disposes the scene. Both links are cut so that
  // the scene does not reach models that are already gone.
  scene->models = nullptr;  // the records own them
  one->nextRoot = nullptr;
}

// The new number replaces the major; prefix and minor stay, and a .dsc suffix is dropped.
// "pfx-ball.2-3.dsc" with 5 gives "pfx-ball.5-3". A name without a version gets minor 0.
TEST(SceneNames, VersionedNames) {
  struct Case {
    const char* name;
    int version;
    const char* expected;
  } cases[] = {
      {"ball", 1, "ball.1-0"},
      {"pfx-ball.2-3.dsc", 5, "pfx-ball.5-3"},
      {"pfx-ball.2-3", 5, "pfx-ball.5-3"},
      {"ball.7-0.dsc", 12, "ball.12-0"},
  };
  for (const Case& c : cases) {
    char* n = DK_dbSceneGetVersName(c.name, c.version);
    EXPECT_STREQ(n, c.expected) << c.name;
    std::free(n);
  }
  EXPECT_EQ(DK_dbSceneGetVersName(nullptr, 1), nullptr);
}

TEST(SceneDelete, OnlyFilesNoOtherSceneUses) {
  Dict t;
  Database b("delete", &t.d);
  // NBELEM 99 is far more than the entries that follow, so the list has to be read up to
  // EndOfCHAPTER and not by its count.
  auto scene = [&](const char* file, const char* models) {
    put(b.root / "SCENES" / file, std::string("SDSC 3.7\nELEMENTS\nCHAPTER MODELS\nNBELEM 99\n") + models +
                                      "EndOfCHAPTER\nEndOfELEMENTS\n");
  };
  // From MODELS, the last entry leads to the directory above the root, where the file "outside" is
  // placed below. Deleting the scene must leave that file alone.
  scene("a.1-0.dsc", "a-cube.1-0 1 2 ;\nshared.1-0 1 2 ;\n../../outside 0 ;\n");
  scene("b.1-0.dsc", "shared.1-0 1 ;\n");
  for (const char* f : {"a-cube.1-0.hrc", "shared.1-0.hrc", "loose.1-0.hrc"}) put(b.root / "MODELS" / f, "m");
  put(b.root.parent_path() / "outside", "keep me");
  EXPECT_EQ(DK_dbSceneDelete("nosuch", b.db, 0), 0);
  EXPECT_EQ(DK_dbSceneDelete("../../outside", b.db, 0), 0);
  EXPECT_EQ(DK_dbSceneDelete("a.1-0", b.db, 0), 1);
  EXPECT_EQ(b.files("SCENES"), Names{"b.1-0.dsc"});
  // a-cube was used by the deleted scene alone and goes with it. "shared" stays because b still
  // names it, and "loose" because the deleted scene did not name it.
  EXPECT_EQ(b.files("MODELS"), (Names{"loose.1-0.hrc", "shared.1-0.hrc"}));
  EXPECT_TRUE(fs::exists(b.root.parent_path() / "outside"));
  // A read-only (locked) scene is not deleted.
  fs::permissions(b.root / "SCENES" / "b.1-0.dsc", fs::perms::owner_read);
  // On POSIX systems a file's own mode does not prevent its removal; the directory's does. The
  // refusal therefore has to come from a check in DK_dbSceneDelete.
  EXPECT_EQ(DK_dbSceneDelete("b.1-0.dsc", b.db, 0), 0);
  EXPECT_EQ(b.files("SCENES"), Names{"b.1-0.dsc"});
}

}  // namespace
