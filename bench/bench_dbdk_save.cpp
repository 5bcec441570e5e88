// Softimage scene save speed: n models (each a one-triangle mesh with its
// own material) saved into an empty database: the model and material
// files, chapter listings and version choice (n = 100 to 10,000). The time
// per element should stay flat; a step that scans the chapter for every
// element makes it grow with n.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_elemsave.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"

namespace {

namespace fs = std::filesystem;

// Owns the models and materials for the whole benchmark. Each pass enters the same pointers into a
// new dictionary, so they must outlive all the passes and are released once, here. Entry i of one
// vector belongs with entry i of the other.
struct Records {
  std::vector<DK_Model*> models;
  std::vector<DK_Material*> materials;
  explicit Records(int n) {
    for (int i = 0; i < n; ++i) {
      DK_Model* m = DK_modelAllocate();
      m->name = dk_strdup(("model" + std::to_string(i)).c_str());
      m->type = DK_MODEL_MESH;
      DK_Mesh* mesh = DK_meshAllocate();
      mesh->nbVertices = 3;
      mesh->vertices = DK_vertexAllocate(3);
      // Moves the vertices along x alone, to 0, 1 and 2; the shape is of no account, as the
      // benchmark measures the saving.
      for (int v = 0; v < 3; ++v) mesh->vertices[v].position[0] = float(v);
      m->definition = mesh;
      models.push_back(m);
      materials.push_back(DK_materialAllocate());
    }
  }
  ~Records() {
    for (DK_Model* m : models) DK_modelDispose(&m);
    for (DK_Material* m : materials) DK_materialDispose(&m);
  }
};

void BM_SaveModels(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Records records(n);
  const fs::path root = fs::temp_directory_path() / ("vx_bench_save_" + std::to_string(::getpid()));
  for (auto _ : state) {
    state.PauseTiming();
    // The save must meet an empty database in each pass. Files left from the pass before would
    // give the elements earlier versions and change the work being timed.
    fs::remove_all(root);
    for (const char* c : {"SCENES", "ANIMATION", "MODELS", "MATERIALS"}) {
      fs::create_directories(root / c);
      // The temporary stream is closed at the end of the statement, so the file is complete on
      // disk before the chapters are listed below.
      std::ofstream(root / c / "Chapter.rsrc") << "SUFFIX x \nVERSIONS 4 ";
    }
    SI_ElemDict dict{};
    SI_elemdictInit(&dict);
    SI_elemdictLoadChapters(&dict, &SI_cid, 1);
    // SI_RD is a global table, unlike the local dictionary, so it is set up and disposed of within
    // each pass. Without that, relation 300 would be added again on top of the old entry.
    SI_reldictInit(&SI_RD);
    SI_reldictAddRelation(&SI_RD, "mat", 300, SI_cid.MODELS, SI_cid.MATERIALS, 3, 0, 1, 32767, 0, 0, 0, nullptr, 1);
    for (int i = 0; i < n; ++i) {
      const std::string name = "model" + std::to_string(i);
      const std::int32_t m = SI_elemdictAddElem(&dict, SI_cid.MODELS, SI_dbScnGetListNode(name.c_str(), nullptr, 0),
                                                records.models[i], 0, nullptr, 0);
      const std::int32_t t = SI_elemdictAddElem(&dict, SI_cid.MATERIALS,
                                                SI_dbScnGetListNode(("mat" + name).c_str(), nullptr, 0),
                                                records.materials[i], 0, nullptr, 0);
      // The number 300 has to be the one registered above, and the direction too: model first,
      // material second.
      SI_elemdictAddRelation(&dict, &SI_RD, m, t, 300, 1, 0);
    }
    SI_DbDir dir{};
    SI_dbDatabaseDirPrepare(&dir);
    SI_DbInfo* db = SI_dbDirAddDatabase(&dir, dk_strdup("bench"), dk_strdup(root.c_str()));
    // Lists the chapters before the clock starts, so that the timed part is the save call by
    // itself.
    SI_dbDatabaseListChapters(&dict, db, 0);
    std::int16_t ask = 1;
    state.ResumeTiming();
    if (!SI_elemdictSaveElements(&dict, db, 0, 1, -1, &ask)) state.SkipWithError("save failed");
    // The teardown is not timed. The timer is resumed afterwards because the loop expects it to be
    // running when the next pass begins.
    state.PauseTiming();
    SI_dbDatabaseDirDispose(&dir);
    SI_elemdictDispose(&dict, 0);
    SI_reldictDispose(&SI_RD);
    state.ResumeTiming();
  }
  fs::remove_all(root);
  // One model and one material for each i, so 2n elements are saved: 20000 at n = 10000.
  state.counters["per_elem"] = benchmark::Counter(static_cast<double>(2 * n),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaveModels)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
