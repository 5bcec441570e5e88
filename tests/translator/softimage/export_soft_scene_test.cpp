// The exporter's scene road: scenes saved into a Softimage database (laid
// out by tests/fixtures/make_softimage_db.py, relation resources of
// dbdk/data) and loaded back through the kit's own scene load, which must
// find the faces, the box, the camera and the lights of what was exported;
// the settings and saves that must fail, and walks that must save nothing;
// a signal that ends a save leaves nothing temporary in the database.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dbdk/database/si_dbi.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_scene.h"
#include "tests/support/unprivileged.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/softimage/soft_model_world.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/matrix.h"
#include "translator/softimage/export_soft.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::add_instance;
using exporter_test::define_object;
using exporter_test::listed_number;
using exporter_test::Option;
using exporter_test::reported;

const std::string kResources = std::string(VX_SOURCE_DIR) + "/dbdk/data";

void make_database(const fs::path& root, const std::string& extra = "") {
  const std::string command = "/usr/bin/python3 " + std::string(VX_FIXTURES_DIR) + "/make_softimage_db.py " +
                              root.string() + extra;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Every file of the tree but the chapters' own "Chapter.rsrc".
std::vector<std::string> element_files(const fs::path& root) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().filename() != "Chapter.rsrc")
      files.push_back(fs::relative(it->path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

// A scene of a database loaded by the kit; the kit is shut down after.
struct Loaded {
  DK_Scene* scene = nullptr;
  Loaded(const fs::path& db, std::string name) {
    if (DK_dbInit(kResources.c_str(), 0) != 1) return;
    SI_DbInfo* info = DK_dbOpen(db.c_str());
    if (info) scene = DK_dbSceneLoad(name.data(), info);
  }
  ~Loaded() {
    DK_sceneDispose(&scene);
    DK_dbShutdown();
  }
};

using soft_test::world_of;

// What the meshes of a loaded scene hold, in world coordinates.
struct Geometry {
  int meshes = 0;
  long long polygons = 0;
  long long triangles = 0;  // n - 2 per polygon, as assimp counts faces
  float low[3] = {1e30f, 1e30f, 1e30f};
  float high[3] = {-1e30f, -1e30f, -1e30f};
  std::vector<std::string> roots;
};

Geometry geometry_of(const DK_Scene* scene) {
  Geometry g;
  for (const DK_Model* root = scene->models; root; root = root->nextRoot) {
    g.roots.push_back(root->name ? root->name : "");
    for (const DK_Model* m = root; m; m = DK_modelNextNode(m)) {
      if (m->type != DK_MODEL_MESH || !m->definition) continue;
      const auto* mesh = static_cast<const DK_Mesh*>(m->definition);
      ++g.meshes;
      g.polygons += mesh->nbPolygons;
      for (int p = 0; p < mesh->nbPolygons; ++p) g.triangles += std::max(0, mesh->polygons[p].nbNodes - 2);
      const LdMatrix w = world_of(m);
      for (int v = 0; v < mesh->nbVertices; ++v) {
        const float* q = mesh->vertices[v].position;
        for (int k = 0; k < 3; ++k) {
          const float c = q[0] * w.m[0][k] + q[1] * w.m[1][k] + q[2] * w.m[2][k] + w.m[3][k];
          g.low[k] = std::min(g.low[k], c);
          g.high[k] = std::max(g.high[k], c);
        }
      }
    }
  }
  std::sort(g.roots.begin(), g.roots.end());
  return g;
}

class SoftSceneExport : public exporter_test::Exporter_Test {
 protected:
  void SetUp() override {
    Exporter_Test::SetUp();
    db = dir.path / "db";
    make_database(db);
  }
  // The scene road with the given settings in front of the test's own.
  int export_scene(const std::string& name, std::vector<Option> options = {}, Export_Stats* stats = nullptr) {
    db_text = db.string();
    options.insert(options.begin(), {Option{"output_scene_file", 1}, Option{"create_export_directory", 1},
                                     Option{"si_resource_directory", 0, kResources.c_str()},
                                     Option{"curr_database_explicit_directory", 0, db_text.c_str()}});
    return exporter_test::run_exporter(LX_Export_SoftImage_File, file(name), options, stats);
  }
  fs::path db;
  std::string db_text;
};

void spot_and_camera() {
  LdVector from{1, 2, 3}, target{0, 0, -1};
  float cutoff = 22.5f, delta = 5.0f;
  ASSERT_EQ(Lx_Light("Spot#2", Lt_MODEL, Lt_SPOT, Lt_CMDSEP, Lt_SHINEFROM, &from, Lt_CMDSEP, Lt_SHINEAT, &target,
                     Lt_CMDSEP, Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_DELTA, &delta, Lt_CMDEND),
            0);
  LdVector eye{1, 2, 30}, at{0, 1, 0};
  float window[2] = {10, 10}, focal = 10;
  ASSERT_EQ(Lx_Camera("shot", Lt_ACTIVE, Lt_CMDSEP, Lt_LOOKFROM, &eye, Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDSEP,
                      Lt_WINDOW, window, Lt_CMDSEP, Lt_FOCALLENGTH, &focal, Lt_CMDEND),
            0);
}

TEST_F(SoftSceneExport, ASavedSceneLoadsBackWithItsFacesBoxCameraAndLight) {
  define_object("tri", exporter_test::triangle());
  define_object("quad", {{{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}}, {{1, 2, 3, 4}}, {}, {}, {}});
  add_instance("Door#12", "tri");
  add_instance("slab", "quad");
  LdMatrix move;
  make_identity(&move);
  move.m[3][0] = 10, move.m[3][2] = -4;
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "slab", Lt_POSTMULTIPLY, Lt_MATRIX, &move, Lt_CMDEND), 0);
  spot_and_camera();
  Export_Stats stats{};
  ASSERT_EQ(export_scene("ball.hrc", {}, &stats), 0);
  EXPECT_EQ(stats.cameras, 1);
  EXPECT_EQ(stats.lights, 1);
  EXPECT_EQ(stats.polygons, 2);
  ASSERT_TRUE(fs::exists(db / "SCENES" / "ball.1-0.dsc"));
  // The scene road writes no model file of its own, nor a directory.
  EXPECT_FALSE(fs::exists(file("ball.hrc")));
  EXPECT_FALSE(fs::exists(file("ball")));

  Loaded back(db, "ball.1-0");
  ASSERT_NE(back.scene, nullptr);
  const Geometry g = geometry_of(back.scene);
  // Two top-level instances are two roots of the scene: no "world null".
  EXPECT_EQ(g.roots, (std::vector<std::string>{"Door", "slab"}));
  EXPECT_EQ(g.meshes, 2);
  EXPECT_EQ(g.polygons, 2);
  const float low[3] = {0, 0, -4}, high[3] = {12, 3, 0};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(g.low[k], low[k], 1e-5) << k;
    EXPECT_NEAR(g.high[k], high[k], 1e-5) << k;
  }
  ASSERT_NE(back.scene->lights, nullptr);
  const DK_Light& spot = *back.scene->lights;
  EXPECT_EQ(spot.type, DK_LIGHT_SPOT);
  EXPECT_NEAR(spot.cone, 0.7854f, 1e-4);
  EXPECT_NEAR(spot.spread, 0.0873f, 1e-4);
  EXPECT_EQ(spot.position[2], 3.0f);
  EXPECT_EQ(spot.next, nullptr);
  EXPECT_NEAR(back.scene->camera.fov, 0.9273f, 1e-4);
  EXPECT_EQ(back.scene->camera.position[2], 30.0f);
  EXPECT_EQ(back.scene->camera.farDistance, std::min(back.scene->camera.farDistance, 100000.0f));
  // Play settings from the toolkit's: 0 to 16000 ticks at 30.
  EXPECT_EQ(back.scene->startFrame, 0);
  EXPECT_EQ(back.scene->endFrame, 100);
  EXPECT_EQ(back.scene->rate, 30);
}

// What hangs at the top of the scene in each mode: never "world null".
TEST_F(SoftSceneExport, RootsOfTheSceneByMode) {
  define_object("tri", exporter_test::triangle());
  ASSERT_NE(create_null_instance("car"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "car", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  add_instance("body", "tri", "car");
  add_instance("wheel", "tri", "car");
  add_instance("lamp", "tri");
  spot_and_camera();
  struct Case {
    const char* name;
    std::vector<Option> options;
    std::vector<std::string> roots;
    int meshes;
  };
  const Case cases[] = {
      {"nested", {}, {"car", "lamp"}, 3},
      {"flat", {Option{"enable_hierarchy", 0}}, {"body", "lamp", "wheel"}, 3},
      {"single", {Option{"output_single_object_file", 1}}, {"single"}, 1},
      {"empty", {Option{"enable_mesh_data", 0}}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(export_scene(std::string(c.name) + ".hrc", c.options), 0);
    Loaded back(db, std::string(c.name) + ".1-0");
    ASSERT_NE(back.scene, nullptr);
    const Geometry g = geometry_of(back.scene);
    EXPECT_EQ(g.roots, c.roots);
    EXPECT_EQ(g.meshes, c.meshes);
    // The camera and the light come whatever the walk made.
    EXPECT_NE(back.scene->lights, nullptr);
    EXPECT_NEAR(back.scene->camera.fov, 0.9273f, 1e-4);
  }
}

const auto key = exporter_test::add_key;

// The model file has no place for model curves; a scene does.
TEST_F(SoftSceneExport, InstanceKeysReachTheSceneAsModelCurves) {
  curr_scene->export_resample = 0;
  define_object("tri", exporter_test::triangle());
  add_instance("moved", "tri");
  key("moved", Lt_XTRANSLATE, 0, 1.0f);
  key("moved", Lt_XTRANSLATE, 4800, 3.0f);
  ASSERT_EQ(export_scene("keys.hrc"), 0);
  Loaded back(db, "keys.1-0");
  ASSERT_NE(back.scene, nullptr);
  const DK_Model* moved = back.scene->models;
  ASSERT_NE(moved, nullptr);
  EXPECT_STREQ(moved->name, "moved");
  const DK_Fcurve* x = moved->fcurves[8];
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->nbKeys, 2);
  EXPECT_FLOAT_EQ(x->keys[0].value, 1.0f);
  EXPECT_FLOAT_EQ(x->keys[1].time, 1.0f);
  EXPECT_FLOAT_EQ(x->keys[1].value, 3.0f);
}

TEST_F(SoftSceneExport, SettingsThatCannotReachADatabaseFailBeforeTouchingIt) {
  define_object("tri", exporter_test::triangle());
  add_instance("t", "tri");
  fs::create_directories(dir.path / "empty");
  fs::create_directories(dir.path / "norsrc");
  const std::string missing = (dir.path / "missing").string(), empty = (dir.path / "empty").string(),
                    norsrc = (dir.path / "norsrc").string();
  struct Case {
    const char* key;
    std::vector<Option> options;  // after the good ones, so they win
  };
  const Case cases[] = {
      {"ERR_EXPORT_SI_NO_RSRC_PATH", {Option{"si_resource_directory", 0, ""}}},
      {"ERR_EXPORT_SI_NO_RSRC_DIR", {Option{"si_resource_directory", 0, missing.c_str()}}},
      {"ERR_EXPORT_SI_RSRC_READ", {Option{"si_resource_directory", 0, norsrc.c_str()}}},
      {"ERR_EXPORT_SI_NO_DB_PATH", {Option{"curr_database_explicit_directory", 0, ""}}},
      {"ERR_EXPORT_SI_NO_DB_DIR", {Option{"curr_database_explicit_directory", 0, missing.c_str()}}},
      {"ERR_EXPORT_SI_DB_OPEN_ERR", {Option{"curr_database_explicit_directory", 0, empty.c_str()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    exporter_test::reports().clear();
    EXPECT_EQ(export_scene("t.hrc", c.options), 1);
    EXPECT_EQ(vx_reports::severity_of(c.key), LX_RECOVERABLE) << vx_reports::key_list(vx_reports::Join::blank_between);
    EXPECT_TRUE(element_files(db).empty());
    EXPECT_TRUE(element_files(dir.path / "empty").empty());
  }
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(file("t.hrc")));
}

TEST_F(SoftSceneExport, FailedSavesAndStoppedWalksLeaveNoScene) {
  define_object("tri", exporter_test::triangle());
  add_instance("t", "tri");
  spot_and_camera();
  // A second save of the same base name is the next version.
  ASSERT_EQ(export_scene("t.hrc"), 0);
  ASSERT_EQ(export_scene("t.hrc"), 0);
  EXPECT_TRUE(fs::exists(db / "SCENES" / "t.1-0.dsc"));
  EXPECT_TRUE(fs::exists(db / "SCENES" / "t.2-0.dsc"));

  // Model files cannot be written (a file where the chapter should be):
  // status 1, severity 4, no description.
  const fs::path broken = dir.path / "broken";
  make_database(broken);
  fs::remove_all(broken / "MODELS");
  vx_test_support::Write_File(broken / "MODELS", "not a chapter");
  db = broken;
  exporter_test::reports().clear();
  EXPECT_EQ(export_scene("t.hrc"), 1);
  EXPECT_EQ(vx_reports::severity_of("ERR_EXPORT_SI_SCENE_SAVE"), LX_RECOVERABLE);
  EXPECT_FALSE(fs::exists(broken / "SCENES" / "t.1-0.dsc"));

  // Every element written, but no place for the description.
  const fs::path blind = dir.path / "blind";
  make_database(blind);
  fs::remove_all(blind / "SCENES");
  vx_test_support::Write_File(blind / "SCENES", "not a chapter");
  db = blind;
  exporter_test::reports().clear();
  EXPECT_EQ(export_scene("t.hrc"), 1);
  EXPECT_EQ(vx_reports::severity_of("ERR_EXPORT_SI_SCENE_SAVE"), LX_RECOVERABLE);
  EXPECT_EQ(vx_test_support::Read_File(blind / "SCENES"), "not a chapter");

  // An interrupted walk saves nothing at all.
  const fs::path quiet = dir.path / "quiet";
  make_database(quiet);
  db = quiet;
  Lx_Set_User_Interrupt_Handler([](LX_User_Interrupt_Struct*, int* answer) { *answer = 1; });
  const int stopped = export_scene("t.hrc");
  Lx_Reset_User_Interrupt_Handler();
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(vx_reports::severity_of("ERR_EXPORT_SI_SCENE_STOPPED"), LX_RECOVERABLE);
  EXPECT_TRUE(element_files(quiet).empty());
}

// A database whose chapters take no new files: the save fails without a
// crash, names the file it could not write and why, and leaves no scene
// description. vx runs as a user whom the folders' modes refuse, even when
// the test runs as root.
TEST(SoftSceneProgram, AReadOnlyDatabaseFailsNamingTheFile) {
  const vx_test::Unprivileged_Folder dir;
  ASSERT_EQ(dir.problem, "");
  vx_test_support::Write_Empty_Option_Files(dir.path);
  vx_test_support::Write_File(dir.path / "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  make_database(dir.path / "db");
  // The resources go with the folder: the checkout's may lie below a folder
  // that user cannot enter (a clone in a mktemp folder).
  fs::copy(kResources, dir.path / "rsrc", fs::copy_options::recursive);
  for (const auto& entry : fs::directory_iterator(dir.path / "db"))
    fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  const auto r = vx_test_support::Run_Vx_Unprivileged(
      {"-o=soft", "-out-soft-output-scene-file=on", "-out-soft-resource-directory=" + (dir.path / "rsrc").string(),
       "-out-soft-database-directory=db", "tri.obj"},
      dir.path, vx_test::Vx_Environment(dir.path));
  for (const auto& entry : fs::directory_iterator(dir.path / "db"))
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("Cannot write into the database, cannot write file \"db/MODELS/tri-tri.1-0.hrc\": " +
                       std::string(std::strerror(EACCES)) + ". Save aborted.\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir.path / "db/SCENES/tri.1-0.dsc"));
}

// The car (three materials, a Targa map) through vx's scene road; the kit
// loads the saved scene and finds the faces and box assimp finds in the OBJ.
TEST(SoftSceneProgram, CarIsSavedAsASceneWithItsFacesAndBox) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  vx_test_support::Scratch_Dir dir;
  const std::string fixture = "/usr/bin/python3 " + std::string(VX_FIXTURES_DIR) + "/softimage/make_soft_car.py " +
                              dir.path.string();
  ASSERT_EQ(std::system(fixture.c_str()), 0) << fixture;
  vx_test_support::Write_Empty_Option_Files(dir);
  make_database(dir.path / "db");
  const auto made = vx_test_support::Run_Vx({"-o=soft", "-out-soft-output-scene-file=on",
                                             "-out-soft-resource-directory=" + kResources,
                                             "-out-soft-database-directory=db", "car.obj"},
                                            dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  ASSERT_TRUE(fs::exists(dir.path / "db/SCENES/car.1-0.dsc")) << made.out << made.err;
  EXPECT_NE(made.out.find("1 cameras"), std::string::npos) << made.out;
  EXPECT_FALSE(fs::exists(dir.path / "car.hrc"));
  EXPECT_TRUE(fs::exists(dir.path / "db/TEXTURES2D/car-paint.1-0.txt"));

  const auto in = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "car.obj"}, dir.path);
  ASSERT_EQ(in.status, 0) << in.err;
  Loaded back(dir.path / "db", "car.1-0");
  ASSERT_NE(back.scene, nullptr);
  const Geometry g = geometry_of(back.scene);
  EXPECT_EQ(g.polygons, 7);
  EXPECT_EQ(g.triangles, listed_number(in.out, "Faces:")) << in.out;
  std::ostringstream low, high;
  low.setf(std::ios::fixed), high.setf(std::ios::fixed);
  low << "Minimum point      (" << g.low[0] << " " << g.low[1] << " " << g.low[2] << ")";
  high << "Maximum point      (" << g.high[0] << " " << g.high[1] << " " << g.high[2] << ")";
  EXPECT_NE(in.out.find(low.str()), std::string::npos) << low.str() << "\n" << in.out;
  EXPECT_NE(in.out.find(high.str()), std::string::npos) << high.str() << "\n" << in.out;
  // vx's scene has a default camera and no light.
  EXPECT_GT(back.scene->camera.fov, 0.0f);
}

// A save that cannot write an element file says which file and why: only
// a full disk is "insufficient disk space"; one that cannot write the
// scene's description says why too. The MODELS chapter is mounted
// read-only, or on a file system of 8 KB, or the SCENES chapter on a full
// one, for vx alone in a user and mount namespace of its own.
TEST(SoftSceneProgram, AFailedWriteNamesTheFileAndItsCause) {
  if (vx_test_support::Run_Program("/usr/bin/unshare", {"-rm", "/bin/true"}, fs::temp_directory_path()).status != 0)
    GTEST_SKIP() << "user namespaces are not available: no file system of our own can be mounted";
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  std::ostringstream grid;  // 1600 quads: a model file far above 8 KB
  for (int j = 0; j <= 40; ++j)
    for (int i = 0; i <= 40; ++i) grid << "v " << i << ' ' << j << " 0\n";
  for (int j = 0; j < 40; ++j)
    for (int i = 0; i < 40; ++i) {
      const int a = j * 41 + i + 1;
      grid << "f " << a << ' ' << a + 1 << ' ' << a + 42 << ' ' << a + 41 << '\n';
    }
  vx_test_support::Write_File(dir.path / "grid.obj", grid.str());
  const std::string vx = "exec \"$0\" -o=soft -out-soft-output-scene-file=on -out-soft-resource-directory=" +
                         kResources + " -out-soft-database-directory=db grid.obj";
  const std::string file = "cannot write file \"db/MODELS/grid-grid.1-0.hrc\": ";
  const struct {
    const char* what;
    std::string mount;
    std::string message;
  } cases[] = {
      {"read-only", "mount --bind db/MODELS db/MODELS && mount -o remount,bind,ro db/MODELS && ",
       "Cannot write into the database, " + file + std::strerror(EROFS) + ". Save aborted.\n"},
      {"full", "cp db/MODELS/Chapter.rsrc rsrc && mount -t tmpfs -o size=8k none db/MODELS && "
               "cp rsrc db/MODELS/ && ",
       "Insufficient disk space, " + file + std::strerror(ENOSPC) + ". Save aborted.\n"},
      // The elements fit; the scene's description, written last, does not.
      {"scenes full", "cp db/SCENES/Chapter.rsrc rsrc && mount -t tmpfs -o size=8k none db/SCENES && "
                      "cp rsrc db/SCENES/ && (cat /dev/zero > db/SCENES/filler 2>/dev/null; true) && ",
       "couldn't save scene grid.1-0 at db/SCENES/: " + std::string(std::strerror(ENOSPC)) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.path / "db");
    make_database(dir.path / "db");
    const auto r = vx_test_support::Run_Program("/usr/bin/unshare", {"-rm", "/bin/sh", "-c", c.mount + vx,
                                                vx_test_support::Vx_Program()},
                                                dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path / "db/SCENES/grid.1-0.dsc"));
  }
}

// Every signal that ends a run, sent as soon as the save makes its first
// element file in the database: whenever it lands, the database holds
// whole elements only, nothing under a temporary name. A run that saved
// its scene before the signal came is tried again, so that each signal
// once ends a save half way.
TEST(SoftSceneProgram, ASignalLeavesNothingTemporaryInTheDatabase) {
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  vx_test_support::Write_File(dir.path / "grid.obj", vx_test_support::Grid_Obj(100));
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  const rlimit no_core{0, core.rlim_max};
  ::setrlimit(RLIMIT_CORE, &no_core);  // Ctrl-\ makes no core file
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(signal));
    int interrupted = 0;
    for (int attempt = 0; attempt < 5 && interrupted == 0; ++attempt) {
      fs::remove_all(dir.path / "db");
      make_database(dir.path / "db");
      const auto run = vx_test_support::Signal_When_Writing(
          {vx_test_support::Vx_Program(), "-o=soft", "-out-soft-output-scene-file=on",
           "-out-soft-resource-directory=" + kResources, "-out-soft-database-directory=db", "grid.obj"},
          dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()}, dir.path / "db/MODELS", {signal});
      const int status = run.wait_status;
      ASSERT_TRUE(run.wrote) << "vx made no element file";
      ASSERT_TRUE(run.ended) << "vx did not end on the signal";
      if (!fs::exists(dir.path / "db/SCENES/grid.1-0.dsc")) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        ++interrupted;
      }
      for (const auto& e : fs::recursive_directory_iterator(dir.path / "db")) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.find(".tmp") == std::string::npos && name.find(".vxtmp") == std::string::npos)
            << "left behind: " << e.path();
      }
    }
    EXPECT_EQ(interrupted, 1) << "vx saved its scene before the signal came, five times";
  }
  ::setrlimit(RLIMIT_CORE, &core);
}

}  // namespace
