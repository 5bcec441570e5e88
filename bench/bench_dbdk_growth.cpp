// Growth of the Softimage database steps that run once per element: a
// scene of n models (each a one-triangle mesh with its own material) saved
// into a database that already holds four versions of each of its elements
// and the scenes that name them; n spot lights entered into the element
// dictionary; n elements named by the dictionary's new-name rule. Sizes 1x,
// 4x and 16x: the time per element should stay flat.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_dbi.h"
#include "dbdk/database/si_dbi_save.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_scn2db.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_scene.h"

namespace fs = std::filesystem;

namespace {

void per_item(benchmark::State& state, double items) {
  state.counters["per_elem"] =
      benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The process id keeps simultaneous runs apart. Cleanup below finds the directories by this same
// prefix, so a change here must be made there too.
fs::path scratch(const std::string& what) {
  return fs::temp_directory_path() / ("vx_bench_growth_" + std::to_string(::getpid()) + "_" + what);
}

DK_Scene* modelScene(int n) {
  DK_Scene* scene = DK_sceneAllocate();
  scene->name = dk_strdup("big");
  // Points at the link to be filled next: first the scene's models, then the nextRoot of the model
  // just added. The models therefore stay in order 0 to n - 1 without a special case for the
  // first.
  DK_Model** at = &scene->models;
  for (int i = 0; i < n; ++i) {
    DK_Model* m = DK_modelAllocate();
    m->name = dk_strdup(("model" + std::to_string(i)).c_str());
    m->type = DK_MODEL_MESH;
    DK_Mesh* mesh = DK_meshAllocate();
    mesh->nbVertices = 3;
    mesh->vertices = DK_vertexAllocate(3);
    // Sets one axis per vertex, x for the first, y for the second and z for the third, so the
    // three corners are distinct.
    for (int v = 0; v < 3; ++v) mesh->vertices[v].position[v] = 1.0f;
    m->definition = mesh;
    m->materials = DK_materialAllocate();
    m->materials->name = dk_strdup(("mat" + std::to_string(i)).c_str());
    m->nbMaterials = 1;
    *at = m;
    at = &m->nextRoot;
  }
  return scene;
}

// A database already saved into four times: every element has four
// versions, each named by one of four scenes.
fs::path fullDatabase(int n) {
  // Kept for the life of the process, so each size is built once however often the benchmark
  // function is entered. Callers must copy the directory and not save into it, or later runs would
  // start from a changed database.
  static std::map<int, fs::path> made;
  if (made.count(n)) return made[n];
  const fs::path db = scratch("full_" + std::to_string(n));
  fs::remove_all(db);
  for (const SI_ChapInfo& c : SI_chapInfo) {
    // Entries of the chapter table without a name have no directory to create.
    if (!c.name || !*c.name) continue;
    fs::create_directories(db / c.name);
    std::FILE* f = std::fopen((db / c.name / "Chapter.rsrc").c_str(), "w");
    std::fprintf(f, "SUFFIX %s \nVERSIONS 4 ", c.suffix ? c.suffix : "");
    std::fclose(f);
  }
  DK_Scene* scene = modelScene(n);
  SI_DbInfo* info = DK_dbOpen(db.c_str());
  // The same scene is saved again each time, which is what piles up versions of the same element
  // names instead of adding new elements. DK_dbInit has to come first, as it does in
  // BM_ResaveIntoFullDatabase.
  for (int k = 0; k < 4; ++k) DK_dbSceneSave(scene, info, 0);
  DK_sceneDispose(&scene);
  return made[n] = db;
}

void BM_ResaveIntoFullDatabase(benchmark::State& state) {
  const int n = int(state.range(0));
  DK_dbInit(VX_DBDK_DATA_DIR, 0);
  const fs::path full = fullDatabase(n);
  const fs::path work = scratch("work");
  DK_Scene* scene = modelScene(n);
  for (auto _ : state) {
    state.PauseTiming();
    // A save changes the database, so each pass starts from a new copy of the full one; otherwise
    // the second pass would measure a different state from the first. Copying and opening stay
    // outside the timing.
    fs::remove_all(work);
    fs::copy(full, work, fs::copy_options::recursive);
    SI_DbInfo* db = DK_dbOpen(work.c_str());
    state.ResumeTiming();
    if (!DK_dbSceneSave(scene, db, 0)) state.SkipWithError("the save failed");
  }
  DK_sceneDispose(&scene);
  fs::remove_all(work);
  DK_dbShutdown();
  // Each model brings its own material, so n models make 2n elements: 8000 for n = 4000.
  per_item(state, 2.0 * n);
}
BENCHMARK(BM_ResaveIntoFullDatabase)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SpotLightsIntoDictionary(benchmark::State& state) {
  const int n = int(state.range(0));
  DK_dbInit(VX_DBDK_DATA_DIR, 0);
  DK_Scene* scene = DK_sceneAllocate();
  // Lights are pushed at the head of the list, so counting down leaves them in ascending order:
  // for n = 3, spot2, spot1 and spot0 are added and the list reads spot0, spot1, spot2.
  for (int i = n; i-- > 0;) {
    DK_Light* l = DK_lightAllocate();
    l->type = DK_LIGHT_SPOT;
    l->name = dk_strdup(("spot" + std::to_string(i) + "_int").c_str());
    l->next = scene->lights;
    scene->lights = l;
  }
  // DK_scn2DB is given just the scene and no dictionary, so the benchmark has to prepare the
  // current one. It is emptied and set up again before each timed call, or the lights of earlier
  // passes would still be in it.
  SI_ElemDict* dict = SI_elemdictCurrent();
  for (auto _ : state) {
    state.PauseTiming();
    SI_elemdictDispose(dict, 0);
    SI_elemdictInit(dict);
    SI_elemdictLoadChapters(dict, &SI_cid, 1);
    SI_elemdictCreateDefaultDsc(dict);
    state.ResumeTiming();
    DK_scn2DB(scene);
  }
  SI_elemdictDispose(dict, 0);
  DK_sceneDispose(&scene);
  DK_dbShutdown();
  per_item(state, n);
}
BENCHMARK(BM_SpotLightsIntoDictionary)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_NewNames(benchmark::State& state) {
  const int n = int(state.range(0));
  SI_ElemDict dict{};
  for (auto _ : state) {
    state.PauseTiming();
    SI_elemdictInit(&dict);
    SI_elemdictLoadChapters(&dict, &SI_cid, 1);
    const std::int32_t c = SI_cid.EXPRESSIONS;
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) {
      SI_DbListNode* node = SI_dbListNodeAllocate();
      // The name is requested from the dictionary as it stands, so the element must be added
      // before the next request. The full name is formatted from the node and therefore comes
      // after its name is set.
      node->name = dk_strdup(SI_elemdictGetNewName(&dict, c, "expr"));
      node->fullName = SI_dbFormatFullName(node);
      SI_elemdictAddElem(&dict, c, node, nullptr, 0, nullptr, 0);
    }
    state.PauseTiming();
    SI_elemdictDispose(&dict, 0);
    state.ResumeTiming();
  }
  per_item(state, n);
}
BENCHMARK(BM_NewNames)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The static object's destructor runs at program exit, because the databases cached by
// fullDatabase must outlast the single benchmarks. rfind from position 0 is a test for the prefix,
// and the error_code arguments let a failed listing or removal pass without an exception.
struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec))
      if (e.path().filename().string().rfind("vx_bench_growth_" + std::to_string(::getpid()) + "_", 0) == 0)
        fs::remove_all(e.path(), ec);
  }
} cleanup;

}  // namespace
