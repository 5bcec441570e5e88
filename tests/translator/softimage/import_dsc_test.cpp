// Scenes saved into a Softimage database by the kit and imported through
// their description: by the real program (assimp reads the OBJ it writes:
// faces and box kept) and in-process (camera, light and frame range reach
// the scene; every failure is status 1 with its message and leaves nothing).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "dbdk/database/si_dbi.h"
#include "dbdk/database/si_dbi_save.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_scene.h"
#include "tests/translator/softimage/soft_test_support.h"
#include "translator/softimage/import_dsc.h"
#include "translator/softimage/soft_import.h"

namespace fs = std::filesystem;

namespace {

using namespace importer_test;
using soft_test::all_messages;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

// The same geometry as an OBJ: a 2 x 1 x 3 box of six quads and a
// triangle at (5, 5, 5).
const char kBoxObj[] =
    "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 3\nv 2 0 3\nv 2 1 3\nv 0 1 3\nv 5 5 5\nv 6 5 5\nv 6 6 5\n"
    "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 4 8 5 1\nf 9 10 11\n";

// Builds a mesh model that hangs under nothing yet; the caller puts it in a scene or under a
// parent. Each entry of quads holds four vertex indices counted from 0, and the triangle flag
// holds for the whole mesh: with it set the fourth index is ignored, so {0, 1, 2, 0} makes one
// polygon of three corners.
DK_Model* mesh_model(const char* name, std::initializer_list<std::array<float, 3>> points,
                     std::initializer_list<std::array<int, 4>> quads, bool triangle) {
  DK_Mesh* mesh = DK_meshAllocate();
  mesh->nbVertices = static_cast<int>(points.size());
  mesh->vertices = DK_vertexAllocate(mesh->nbVertices);
  int v = 0;
  for (const auto& p : points) {
    for (int i = 0; i < 3; ++i) mesh->vertices[v].position[i] = p[i];
    ++v;
  }
  mesh->nbPolygons = static_cast<int>(quads.size());
  mesh->polygons = DK_polygonAllocate(mesh->nbPolygons);
  int q = 0;
  for (const auto& f : quads) {
    if (triangle)
      DK_polygonInitializeVertex(&mesh->polygons[q++], 3, f[0], f[1], f[2]);
    else
      DK_polygonInitializeVertex(&mesh->polygons[q++], 4, f[0], f[1], f[2], f[3]);
  }
  mesh->discontinuity = 60.0f;
  DK_Model* m = DK_modelAllocate();
  // The name is copied because a caller may pass the buffer of a string that dies before the model
  // does, as the loop over the parts of the chain scene does.
  m->name = dk_strdup(name);
  m->type = DK_MODEL_MESH;
  m->definition = mesh;
  return m;
}

// Box and triangle (the triangle a second root, moved by its translation),
// a camera and a point light "lamp", frames 1 to 100 at 25.
DK_Scene* make_scene() {
  DK_Scene* scene = DK_sceneAllocate();
  scene->name = dk_strdup("x");
  // The quads are those of kBoxObj in the same order, with indices from 0 where the OBJ counts
  // from 1: {4, 7, 6, 5} here is "f 5 8 7 6" there. The two must be changed together, since the
  // program test compares face counts and boxes.
  scene->models =
      mesh_model("box", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 3}, {2, 0, 3}, {2, 1, 3}, {0, 1, 3}},
                 {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}}, false);
  DK_Model* tri = mesh_model("tri", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}}, true);
  // The points start at the origin, so only the translation brings them to (5, 5, 5), (6, 5, 5)
  // and (6, 6, 5), the last three vertices of kBoxObj. An import that lost it would end the
  // bounding box at (2, 1, 3) instead of (6, 6, 5).
  for (int i = 0; i < 3; ++i) tri->translation[i] = 5.0f;
  scene->models->nextRoot = tri;
  const float from[3] = {1, 2, 30}, at[3] = {0.5f, 0.25f, 0};
  for (int i = 0; i < 3; ++i) scene->camera.position[i] = from[i], scene->camera.interest[i] = at[i];
  scene->camera.fov = 0.725f;
  DK_Light* lamp = DK_lightAllocate();
  lamp->name = dk_strdup("lamp");
  lamp->type = DK_LIGHT_POINT;
  const float colour[3] = {2, 1, 0.5f}, position[3] = {3, 4, 5};
  for (int i = 0; i < 3; ++i) lamp->colour[i] = colour[i], lamp->position[i] = position[i];
  lamp->falloffStart = 40;
  scene->lights = lamp;
  scene->startFrame = 1, scene->endFrame = 100, scene->frameStep = 1, scene->rate = 25;
  return scene;
}

// Returns the first line holding the label, cut so that it starts at the label; two runs can then
// be compared as text. Without such a line the result is "(none)", which does not equal a line
// that was found.
std::string assimp_line(const std::string& text, const char* label) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.find(label) != std::string::npos) return line.substr(line.find(label));
  return "(none)";
}

// Every test starts with a scratch directory holding a fresh database and the scene of make_scene
// saved in it. A fatal failure in SetUp, also one inside save, keeps the test body from running.
// Tests import either in this process through import or with the real program through vx.
class Soft_Scene : public Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    soft_reset_import_variables_for_tests();
    vx_test_support::Write_Empty_Option_Files(dir);
    // The resource directory of the command line, relative to where vx runs.
    fs::create_directories(dir / "dbdk/data");
    // The directory alone is not enough: one that lacks this file is refused with a message about
    // the relation resources, as the failure test shows.
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "dbdk/data/Relations.rsrc", dir / "dbdk/data/Relations.rsrc");
    db = dir / "db";
    const Run_Result made =
        vx_test_support::Run_Program("/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/make_softimage_db.py", "db"},
                                     dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
    save(make_scene());
    // The file is named after the scene, "x", followed by the version "1-0" of its first save. The
    // tests below spell this name out, so a change to the scene's name must reach them too.
    description = db / "SCENES" / "x.1-0.dsc";
    ASSERT_TRUE(fs::exists(description));
  }
  // Saves the scene (and frees it) with the kit's own database calls.
  void save(DK_Scene* scene) {
    ASSERT_EQ(DK_dbInit(resources().c_str(), 0), 1);
    SI_DbInfo* info = DK_dbOpen(db.c_str());
    DK_dbNoOldVersionsFlag(1);
    // A database that did not open counts as a failed save, so the clean-up below still runs and
    // the check at the end reports it.
    const int saved = info ? DK_dbSceneSave(scene, info, 0) : 0;
    DK_sceneDispose(&scene);
    // Shutting the kit down keeps a later import in this process from finding it still initialised
    // with this resource directory, which matters for the cases that give a wrong one or none.
    DK_dbShutdown();
    // Checked last because ASSERT_EQ returns at once: placed earlier it would skip freeing the
    // scene and shutting down the kit.
    ASSERT_EQ(saved, 1);
  }
  std::string resources() const { return (dir / "dbdk/data").string(); }
  int import(const fs::path& path, const std::vector<Option>& options) {
    return run_entry(ImportConverter_SoftImage, path.string(), options);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    // The program runs inside the scratch directory, so relative arguments such as
    // db/SCENES/x.1-0.dsc and out resolve there.
    return vx_test_support::Run_Vx(arguments, dir.path,
                                   {"LM_SEARCHPATH_DEFAULT=" + dir.path.string(), "LM_SEARCHPATH_OBJECTS=."});
  }
  Run_Result run(const std::string& program, const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Program(program, arguments, dir.path);
  }
  vx_test_support::Scratch_Dir dir;
  fs::path db, description;
};

TEST_F(Soft_Scene, SavedSceneThroughTheProgramKeepsFacesAndBox) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  Write_File(dir / "box.obj", kBoxObj);
  const Run_Result in = run("/usr/bin/assimp", {"info", "box.obj"});
  ASSERT_EQ(in.status, 0) << in.err;
  // Six quads cut into two triangles each, plus the single triangle: 6 * 2 + 1 = 13.
  ASSERT_EQ(listed_number(in.out, "Faces:"), 13) << in.out;  // triangles
  // Makes sure that the reference itself was read as far as the triangle, whose far corner is (6,
  // 6, 5), before the output is measured against it.
  ASSERT_NE(assimp_line(in.out, "Maximum point").find("6"), std::string::npos) << in.out;
  const Run_Result r =
      vx({"-i=soft", "-in-soft-resource-dir-path=dbdk/data", "-o=wave", "-od=out", "db/SCENES/x.1-0.dsc"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Run_Result out = run("/usr/bin/assimp", {"info", "out/x.obj"});
  ASSERT_EQ(out.status, 0) << out.err << r.out;
  EXPECT_EQ(listed_number(out.out, "Faces:"), listed_number(in.out, "Faces:")) << out.out << in.out;
  EXPECT_EQ(assimp_line(out.out, "Minimum point"), assimp_line(in.out, "Minimum point"));
  EXPECT_EQ(assimp_line(out.out, "Maximum point"), assimp_line(in.out, "Maximum point"));

  // Without the format a description is not recognised; without the
  // resource directory it is refused; neither writes a file.
  const Run_Result guessed = vx({"-o=wave", "-od=out2", "db/SCENES/x.1-0.dsc"});
  EXPECT_NE(guessed.status, 0);
  const Run_Result bare = vx({"-i=soft", "-o=wave", "-od=out3", "db/SCENES/x.1-0.dsc"});
  EXPECT_NE(bare.status, 0);
  // Both streams are searched, so the test does not depend on which one the message goes to.
  EXPECT_NE((bare.out + bare.err).find("Resource directory path has not been defined"), std::string::npos)
      << bare.out << bare.err;
  EXPECT_FALSE(fs::exists(dir / "out2/x.obj"));
  EXPECT_FALSE(fs::exists(dir / "out3/x.obj"));
}

TEST_F(Soft_Scene, CameraLightAndRangeReachTheScene) {
  // The option keeps only a pointer into the temporary string of resources(); that string lives
  // until the whole expression ends, hence through the import.
  ASSERT_EQ(import(description, {{"resource_dir_path", 0, resources().c_str()}, {"load_object_animation", 0, "1"}}), 0)
      << all_messages();
  // The box and the triangle; the camera and the light do not count as objects.
  EXPECT_EQ(objects(), 2);
  LdVector from{}, to{};
  float window[2] = {};
  ASSERT_EQ(Lx_Inquire_Camera("camera", Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &to, Lt_CMDSEP, Lt_WINDOW, window,
                              Lt_CMDEND),
            0)
      << all_messages();
  EXPECT_EQ(from.z, 30.0f);
  EXPECT_EQ(from.y, 2.0f);
  EXPECT_EQ(to.x, 0.5f);
  // The window is the width of the view at distance one: 2 * tan(0.725 / 2) = 0.7585, with the
  // field of view in radians.
  EXPECT_NEAR(window[0], 0.7585f, 1e-4);
  float intensity = 0, distance = 0;
  LdToken model = nullptr;
  ASSERT_EQ(Lx_Inquire_Light("lamp", Lt_INTENSITY, &intensity, Lt_CMDSEP, Lt_MODEL, &model, Lt_CMDSEP, Lt_DISTANCE,
                             &distance, Lt_CMDEND),
            0)
      << all_messages();
  EXPECT_EQ(model, Lt_POINT);
  // The lamp's colour is (2, 1, 0.5), and the intensity expected is its largest component. The
  // distance checked next is the falloffStart of 40.
  EXPECT_FLOAT_EQ(intensity, 2.0f);
  EXPECT_FLOAT_EQ(distance, 40.0f);
  // Frame 100 at 25 frames a second: 19200 ticks, past the default end.
  LdInt end = 0;
  Lx_Inquire_Animation(Lt_ENDTIME, &end, Lt_CMDEND);
  // 100 frames / 25 per second = 4 seconds, at 4800 ticks a second. The variable starts at 0, so
  // an inquiry that fills in nothing fails here.
  EXPECT_EQ(end, 19200);
}

TEST_F(Soft_Scene, SwitchesLeaveTheCameraAndLightsOut) {
  const std::string rsrc = resources();
  // Both switches are named without a value, and that is expected to turn them off. The geometry
  // must still arrive, which the object count below checks.
  ASSERT_EQ(import(description, {{"resource_dir_path", 0, rsrc.c_str()}, {"load_cameras", 0}, {"load_lights", 0}}), 0)
      << all_messages();
  EXPECT_EQ(objects(), 2);
  LdVector from{};
  EXPECT_NE(Lx_Inquire_Camera("camera", Lt_LOOKFROM, &from, Lt_CMDEND), 0);
  float intensity = 0;
  EXPECT_NE(Lx_Inquire_Light("lamp", Lt_INTENSITY, &intensity, Lt_CMDEND), 0);
}

TEST_F(Soft_Scene, FailuresAreReportedAndLeaveNothing) {
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "loose");
  fs::copy_file(description, dir / "loose/x.1-0.dsc");
  fs::copy_file(description, db / "MODELS/x.1-0.dsc");
  // The copies are valid descriptions, so only their place or their name can be the cause of the
  // refusal.
  fs::copy_file(description, db / "SCENES/$x.1-0.dsc");
  const std::string missing = (dir / "none").string(), empty = (dir / "empty").string();
  struct Case {
    const char* what;
    fs::path file;
    std::string resources;
    const char* message;
  } cases[] = {
      {"no resource directory", description, "", "Resource directory path has not been defined"},
      {"missing resource directory", description, missing, "does not exist"},
      {"no relation resources", description, empty, "relation resources"},
      {"not in a database", dir / "loose/x.1-0.dsc", resources(), "Could not open database located at"},
      {"not in SCENES", db / "MODELS/x.1-0.dsc", resources(), "Could not open scene 'x.1-0'"},
      {"name the database refuses", db / "SCENES/$x.1-0.dsc", resources(), "Could not open scene '$x.1-0'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    soft_reset_import_variables_for_tests();
    // Messages pile up over imports; without clearing them, one left by an earlier case could
    // satisfy the search below.
    messages().clear();
    std::vector<Option> options;
    // The option points into the case's own string, which outlives the import; a case that names
    // no directory leaves the option out.
    if (!c.resources.empty()) options.push_back({"resource_dir_path", 0, c.resources.c_str()});
    EXPECT_EQ(import(c.file, options), 1);
    EXPECT_NE(all_messages().find(c.message), std::string::npos) << all_messages();
    EXPECT_EQ(objects(), 0);
    EXPECT_EQ(instances(), 0);
    LdVector from{};
    EXPECT_NE(Lx_Inquire_Camera("camera", Lt_LOOKFROM, &from, Lt_CMDEND), 0);
  }
}

// An element file whose read fails (EIO, strace's fault injection; its
// mapping refused too, so that it is read and not mapped, and its seeks,
// which an earlier reader needed) is named with the cause, and the scene
// is loaded without it: the triangle comes through, the box does not.
TEST_F(Soft_Scene, AnElementThatFailsWhileReadIsPassedOver) {
  ASSERT_TRUE(fs::exists("/usr/bin/strace")) << "strace is needed (scripts/install-deps.sh)";
  fs::path box;
  // The kit chooses the element's file name, so the file is looked up by the model name it
  // contains.
  for (const auto& entry : fs::directory_iterator(db / "MODELS"))
    if (entry.path().filename().string().find("box") != std::string::npos) box = entry.path();
  ASSERT_FALSE(box.empty());
  // The -P option limits the injected errors to calls on the box's file, so every other file reads
  // normally. The trace goes to /dev/null, which leaves the program's own messages in the error
  // stream. Leak detection is turned off because LeakSanitizer does not work under ptrace.
  const Run_Result r = vx_test_support::Run_Program(
      "/usr/bin/strace",
      {"-f", "-o", "/dev/null", "-P", box.string(), "-e", "inject=mmap:error=ENOMEM", "-e", "inject=read:error=EIO",
       "-e", "inject=lseek:error=EIO", "-E", vx_test::Asan_Options("detect_leaks=0"), vx_test_support::Vx_Program(),
       "-i=soft", "-in-soft-resource-dir-path=dbdk/data", "-o=wave", "-od=out", "db/SCENES/x.1-0.dsc"},
      dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string(), "LM_SEARCHPATH_OBJECTS=."});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("Couldn't read file " + box.string() + ": Input/output error"), std::string::npos) << r.err;
  const std::string obj = vx_test_support::Read_File(dir / "out/x.obj");
  int faces = 0;
  // Counts lines that start with "f "; the newline in the pattern keeps other text from matching.
  for (std::size_t at = obj.find("\nf "); at != std::string::npos; at = obj.find("\nf ", at + 1)) ++faces;
  EXPECT_EQ(faces, 1) << obj;
}

std::int32_t scene_stop_node = 0;
// During the walk bytes_read carries the number of nodes done. The test is for equality, so the
// stop is asked at exactly that node, and 0 serves as no stop. The number is a global because the
// callback is a plain function pointer.
int stop_scene_walk(Import_Progress_Record* record) { return record->bytes_read == scene_stop_node; }

TEST_F(Soft_Scene, StopDuringTheWalkLeavesNothing) {
  // 25 nodes: the stop is asked at the 20th, in the middle of the walk,
  // when the root's mesh has gone under its pivot null.
  DK_Scene* chain = DK_sceneAllocate();
  chain->name = dk_strdup("chain");
  chain->models = mesh_model("base", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}}, true);
  for (int i = 0; i < 24; ++i) {
    const std::string name = "part" + std::to_string(i);
    // All 24 parts hang directly from the base, which makes 25 nodes with it.
    DK_modelCreateParentship(chain->models,
                             mesh_model(name.c_str(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}}, true));
  }
  save(chain);
  scene_stop_node = 20;
  Import_IO_Callbacks callbacks{24, nullptr, nullptr, stop_scene_walk, nullptr, import_io_test::keep_message};
  Import_IO_Set_Callbacks(&callbacks);
  EXPECT_EQ(import(db / "SCENES" / "chain.1-0.dsc", {{"resource_dir_path", 0, resources().c_str()}}), 1);
  EXPECT_EQ(objects(), 0);
  EXPECT_EQ(instances(), 0);
  // The same scene without the stop: every node is there.
  scene_stop_node = 0;
  // Runs in the same process with the callback still installed, so it also shows that the stopped
  // import left nothing behind that hinders the next one.
  EXPECT_EQ(import(db / "SCENES" / "chain.1-0.dsc", {{"resource_dir_path", 0, resources().c_str()}}), 0)
      << all_messages();
  EXPECT_EQ(objects(), 25);
}

TEST(SoftSceneLocation, DatabaseIsTheFolderAboveTheDescription) {
  std::string database, scene;
  // The extension matches in either case, and only the last one is removed: "ball.2-1" keeps its
  // version. The paths need not exist.
  ASSERT_TRUE(soft_scene_location("/data/db/SCENES/ball.2-1.DSC", &database, &scene));
  EXPECT_EQ(database, "/data/db");
  EXPECT_EQ(scene, "ball.2-1");
  // The ".." is resolved before the path is split; otherwise the database would come out as a path
  // through SCENES.
  ASSERT_TRUE(soft_scene_location("/data/db/SCENES/../SCENES/ball.dsc", &database, &scene));
  EXPECT_EQ(database, "/data/db");
  EXPECT_EQ(scene, "ball");
  // Backslashes count as separators, and a relative path is completed from the current directory.
  ASSERT_TRUE(soft_scene_location("db\\SCENES\\x.dsc", &database, &scene));
  EXPECT_EQ(database, (fs::current_path() / "db").string());
  // Refused when no scene name is left: here there is no file name at all, below nothing stands
  // before the extension.
  EXPECT_FALSE(soft_scene_location("/data/db/SCENES/", &database, &scene));
  EXPECT_FALSE(soft_scene_location("/data/.dsc", &database, &scene));
}

}  // namespace
