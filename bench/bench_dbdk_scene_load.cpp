// Softimage scene load speed: a database holding one scene of n models
// (each its own ".hrc" with a one-quad mesh and a material, paired by
// relation 300 with a material element of its own), loaded whole with
// DK_dbSceneLoad (n = 100, 1,000, 10,000). The time per model should stay
// flat: a description token lookup or a file search that scans its chapter
// makes it grow with n.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_dbi.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"

namespace fs = std::filesystem;

namespace {

// Writes the database file by file instead of saving a scene, so the load is measured on known
// content. The returned root holds two directories: "db" for the chapters and "rsrc" for the
// relation table.
fs::path makeDatabase(int n) {
  const fs::path root = fs::temp_directory_path() / ("vx_bench_load_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(n));
  fs::remove_all(root);
  for (const SI_ChapInfo& c : SI_chapInfo) {
    if (!c.name || !*c.name) continue;
    fs::create_directories(root / "db" / c.name);
    std::ofstream(root / "db" / c.name / "Chapter.rsrc") << "SUFFIX " << (c.suffix ? c.suffix : "") << " \nVERSIONS 4 ";
  }
  fs::create_directories(root / "rsrc");
  // Declares relation 300 from MODELS to MATERIALS. The relation lines of the scene description
  // below use this number and this order of chapters.
  std::ofstream(root / "rsrc" / "Relations.rsrc") << "RELATIONS\n"
                                                     "300 material MODELS MATERIALS RENDER PARAM 5 32767 0\n"
                                                     "EndOfRELATIONS\n";
  std::string models, materials, relations;
  for (int i = 0; i < n; ++i) {
    const std::string name = "m" + std::to_string(i) + ".1-0";
    DK_Model* m = DK_modelAllocate();
    m->name = dk_strdup(("m" + std::to_string(i)).c_str());
    m->type = DK_MODEL_MESH;
    DK_Mesh* mesh = DK_meshAllocate();
    mesh->vertices = DK_vertexAllocate(4);
    mesh->nbVertices = 4;
    // The two low bits of v give x and y, so vertices 0 to 3 lie at (0,0), (1,0), (0,1) and (1,1).
    for (int v = 0; v < 4; ++v) mesh->vertices[v].position[0] = float(v & 1), mesh->vertices[v].position[1] = float(v >> 1);
    mesh->polygons = DK_polygonAllocate(1);
    mesh->nbPolygons = 1;
    // The order 0, 1, 3, 2 walks round the square; 0, 1, 2, 3 would make the edges cross.
    DK_polygonInitializeVertex(&mesh->polygons[0], 4, 0, 1, 3, 2);
    m->definition = mesh;
    m->materials = DK_materialAllocate();
    m->nbMaterials = 1;
    // The file carries the same name, such as "m5.1-0", as the element line added to the
    // description below; the two must agree for the model to be found.
    DK_modelWriteFile((root / "db" / "MODELS" / name).c_str(), m, 1);
    DK_modelDispose(&m);
    DK_Material* mat = DK_materialAllocate();
    mat->diffuse[0] = 0.5f;
    DK_materialWriteFile((root / "db" / "MATERIALS" / ("c" + std::to_string(i) + ".1-0")).c_str(), mat, 1);
    DK_materialDispose(&mat);
    models += "       " + name + " ROOT ; \n";
    materials += "       c" + std::to_string(i) + ".1-0 ; \n";
    // Pairs model i with material i by number, "5 5 300" for i = 5. This holds because both
    // element lists are built in the order of i.
    relations += "       " + std::to_string(i) + " " + std::to_string(i) + " 300 ; \n";
  }
  // NBELEM is n in both chapters, matching the one line added to each list per pass of the loop
  // above.
  std::ofstream(root / "db" / "SCENES" / "big.1-0.dsc")
      << "SDSC3.7\nELEMENTS \n    CHAPTER MATERIALS NBELEM " << n << "    \n" << materials
      << "    EndOfCHAPTER \n\n    CHAPTER MODELS NBELEM " << n << "    \n" << models
      << "    EndOfCHAPTER \n\nEndOfELEMENTS \n\nRELATIONS \n    CHAPTER MODELS CHAPTER MATERIALS \n" << relations
      << "    EndOfCHAPTER \n\nEndOfRELATIONS \n\nENVIRONMENT \nEndOfENVIRONMENT \n";
  return root;
}

void BM_SceneLoad(benchmark::State& state) {
  const int n = int(state.range(0));
  // The library may enter this function several times while it settles the iteration count, so
  // each size is built once and then reused.
  static std::map<int, fs::path> made;
  if (!made.count(n)) made[n] = makeDatabase(n);
  const fs::path& root = made[n];
  // Takes the directory holding Relations.rsrc and comes before the database is opened.
  DK_dbInit((root / "rsrc").c_str(), 0);
  SI_DbInfo* db = DK_dbOpen((root / "db").c_str());
  int roots = 0;
  for (auto _ : state) {
    // A writable array made anew in each pass, so a load cannot be affected by what an earlier one
    // did to the name.
    char name[] = "big.1-0";
    DK_Scene* scene = DK_dbSceneLoad(name, db);
    roots = 0;
    // Counts the root models along nextRoot. A load that returns null counts 0 and so fails the
    // check after the loop, which sees the result of the last pass.
    for (DK_Model* m = scene ? scene->models : nullptr; m; m = m->nextRoot) ++roots;
    DK_sceneDispose(&scene);
  }
  if (roots != n) state.SkipWithError("not every model was loaded");
  state.counters["per_model"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  DK_dbShutdown();
}
BENCHMARK(BM_SceneLoad)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Removes this process's databases at exit, not at the end of a benchmark, since the map in
// BM_SceneLoad may still hand them out. The prefix must match the one in makeDatabase.
struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec))
      if (e.path().filename().string().rfind("vx_bench_load_" + std::to_string(::getpid()) + "_", 0) == 0)
        fs::remove_all(e.path(), ec);
  }
} cleanup;

}  // namespace
