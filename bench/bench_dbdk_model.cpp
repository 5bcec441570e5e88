// Softimage model hierarchy files: DK_modelWriteFile and DK_modelReadFile
// on one mesh node of 10^4, 10^5 and 10^6 quadrilaterals in both forms
// (time per polygon should stay flat, throughput in MB/s of the file), and
// on 10^5 sibling nodes (the explicit stacks: time per node flat).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model_file.h"

namespace {

void per_item(benchmark::State& state, std::int64_t items, const char* name) {
  state.counters[name] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}

// The process id keeps two runs from writing the same file. The name passed in includes the
// extension and differs between the write and read benchmarks.
std::string scratch(const char* name) {
  return (std::filesystem::temp_directory_path() / ("vx_bench_dbdk_" + std::to_string(getpid()) + name)).string();
}

// A mesh node holding a grid of quads, a row of 1000 at a time.
DK_Model* mesh_model(int quads) {
  // Rounds up to whole rows, so a partly filled last row still has all its vertices: 10000 quads
  // give 10 rows and 1001 * 11 = 11011 vertices.
  const int columns = 1000, rows = (quads + columns - 1) / columns;
  DK_Mesh* m = DK_meshAllocate();
  m->nbVertices = (columns + 1) * (rows + 1);
  m->vertices = DK_vertexAllocate(m->nbVertices);
  for (int i = 0; i < m->nbVertices; ++i) {
    m->vertices[i].position[0] = static_cast<float>(i % (columns + 1));
    m->vertices[i].position[1] = static_cast<float>(i / (columns + 1));
  }
  m->nbPolygons = quads;
  m->polygons = DK_polygonAllocate(quads);
  for (int q = 0; q < quads; ++q) {
    // Each row of vertices is one longer than the row of quads. For q = 2500, r = 2 and c = 500,
    // so v = 2 * 1001 + 500 = 2502 and the corners are 2502, 2503, 3504, 3503, in order round the
    // quad.
    const int r = q / columns, c = q % columns, v = r * (columns + 1) + c;
    DK_polygonInitializeVertex(&m->polygons[q], 4, v, v + 1, v + columns + 2, v + columns + 1);
  }
  DK_Model* node = DK_modelAllocate();
  node->name = dk_strdup("grid");
  node->type = DK_MODEL_MESH;
  // The node takes the mesh as its definition, so disposing of the returned tree is all the
  // callers do to clean up.
  node->definition = m;
  return node;
}

// Gives n children under one extra root, n + 1 nodes in all. Keeping the last child makes each
// append constant time; walking the chain from the first would make the setup quadratic. The chain
// is complete before its head is attached to the root.
DK_Model* siblings(int n) {
  DK_Model* root = DK_modelAllocate();
  root->name = dk_strdup("root");
  DK_Model* first = DK_modelAllocate();
  first->name = dk_strdup("n");
  DK_Model* last = first;
  for (int i = 1; i < n; ++i) {
    last->sibling = DK_modelAllocate();
    last = last->sibling;
    last->name = dk_strdup("n");
  }
  DK_modelCreateParentship(root, first);
  return root;
}

// The three benchmark arguments are the size, the form (1 for binary) and the shape (1 for
// siblings); label() and sizes() use the same order.
DK_Model* tree_of(benchmark::State& state) {
  return state.range(2) ? siblings(static_cast<int>(state.range(0))) : mesh_model(static_cast<int>(state.range(0)));
}

void label(benchmark::State& state) {
  state.SetLabel(std::string(state.range(1) ? "binary" : "ascii") + (state.range(2) ? " siblings" : " mesh"));
}

void BM_ModelWriteFile(benchmark::State& state) {
  DK_Model* tree = tree_of(state);
  const std::string path = scratch("_w.hrc");
  for (auto _ : state)
    if (!DK_modelWriteFile(path.c_str(), tree, static_cast<int>(state.range(1)))) state.SkipWithError("not written");
  // The size is taken from the file the last pass left, so this must come before the remove.
  // Passes write the same tree to the same path, so one size stands for them all.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  // For siblings the divisor is n and leaves out the root, a difference of one node in 100001.
  per_item(state, state.range(0), state.range(2) ? "per_node" : "per_polygon");
  label(state);
  std::remove(path.c_str());
  DK_modelDispose(&tree);
}

void BM_ModelReadFile(benchmark::State& state) {
  DK_Model* tree = tree_of(state);
  const std::string path = scratch("_r.hrc");
  DK_modelWriteFile(path.c_str(), tree, static_cast<int>(state.range(1)));
  // The tree served just to produce the file, and it is released before the timing starts.
  DK_modelDispose(&tree);
  for (auto _ : state) {
    DK_Model* back = DK_modelReadFile(path.c_str());
    if (!back) state.SkipWithError("not read");
    // Disposal is inside the timed loop, so the time per item covers freeing the tree as well as
    // reading it.
    DK_modelDispose(&back);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  per_item(state, state.range(0), state.range(2) ? "per_node" : "per_polygon");
  label(state);
  std::remove(path.c_str());
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int binary : {1, 0}) {
    for (int quads : {10000, 100000, 1000000}) b->Args({quads, binary, 0});
    // Siblings are run at one size, so there are four runs for each form and eight for each
    // benchmark.
    b->Args({100000, binary, 1});
  }
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ModelWriteFile)->Apply(sizes);
BENCHMARK(BM_ModelReadFile)->Apply(sizes);

}  // namespace
