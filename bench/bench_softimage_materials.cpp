// Softimage import of a model file whose n meshes (one triangle each) carry
// materials of their own, in-process (n = 250, 1,000 and 4,000): every mesh
// asks the importer's surface cache for its material's surface. The time
// per mesh should stay flat; a cache searched entry by entry makes it grow
// with n.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

namespace fs = std::filesystem;

namespace {

// Times repeated imports of one generated model file and reports the cost per mesh. modelFile
// builds n triangle meshes under one root, writes the tree to the temporary directory and hands
// back its path; the benchmark imports that path with error and text output silenced. Each import
// has to start from a fresh scene, so the toolkit is reset and set up again between iterations
// with the clock stopped. The files last as long as the process and go when the static cleanup
// object is destroyed.
void quiet(LdErrorReport*) {}
void no_text(const char*) {}

// Google Benchmark may call the benchmark function several times for one size while it settles the
// iteration count; the map makes the file once per n in a process.
std::string modelFile(int n) {
  static std::map<int, std::string> made;
  if (made.count(n)) return made[n];
  const fs::path path = fs::temp_directory_path() /
                        ("vx_bench_soft_mat_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".hrc");
  DK_Model* root = DK_modelAllocate();
  root->name = dk_strdup("root");
  for (int i = 0; i < n; ++i) {
    DK_Model* m = DK_modelAllocate();
    m->name = dk_strdup(("part" + std::to_string(i)).c_str());
    m->type = DK_MODEL_MESH;
    DK_Mesh* mesh = DK_meshAllocate();
    mesh->nbVertices = 3;
    mesh->vertices = DK_vertexAllocate(3);
    for (int v = 0; v < 3; ++v) mesh->vertices[v].position[v] = 1.0f;
    mesh->polygons = DK_polygonAllocate(1);
    mesh->nbPolygons = 1;
    DK_polygonInitializeVertex(&mesh->polygons[0], 3, 0, 1, 2);
    m->definition = mesh;
    m->materials = DK_materialAllocate();
    m->materials->name = dk_strdup(("mat" + std::to_string(i)).c_str());
    // The reds repeat every seven meshes (i = 2 and i = 9 both give 2/7), so it is the names that
    // tell all the materials apart.
    m->materials->diffuse[0] = float(i % 7) / 7.0f;
    m->nbMaterials = 1;
    DK_modelCreateParentship(root, m);
  }
  DK_modelWriteFile(path.c_str(), root, 1);
  DK_modelDispose(&root);
  return made[n] = path.string();
}

void BM_SoftimageImportOwnMaterials(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::string path = modelFile(n);
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  Import_IO_Callbacks callbacks{24, nullptr, nullptr, nullptr, nullptr, no_text};
  Import_IO_Set_Callbacks(&callbacks);
  const char* names[] = {"filename", nullptr};
  const void* values[] = {path.c_str(), nullptr};
  for (auto _ : state) {
    // Starts as a failure, so an import that leaves it unset is reported too.
    std::int32_t status = -1;
    ImportConverter_SoftImage(names, values, &status, nullptr);
    if (status != 0) state.SkipWithError("the import failed");
    state.PauseTiming();
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Lv_Error_Handler = quiet;
    state.ResumeTiming();
  }
  Import_IO_Set_Callbacks(nullptr);
  Lx_Reset();
  state.counters["per_mesh"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoftimageImportOwnMaterials)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

struct Cleanup {
  // The underscore after the process id closes the prefix: process 12 does not remove the files of
  // process 123.
  ~Cleanup() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec))
      if (e.path().filename().string().rfind("vx_bench_soft_mat_" + std::to_string(::getpid()) + "_", 0) == 0)
        fs::remove(e.path(), ec);
  }
} cleanup;

}  // namespace
