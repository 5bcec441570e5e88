// Collision detection speed: building the box tree of an n-triangle sphere,
// one stepped translation of one such sphere into another until they
// touch, and an update of the records of the two, at 10,000, 100,000 and
// 1,000,000 triangles. Both should grow as
// n log n: the time per triangle should rise slowly, never in proportion.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "toolkit/collision/col_aabox.h"
#include "toolkit/collision/col_lists.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

void quiet(LdErrorReport* r) {
  if (r->type >= LX_RECOVERABLE && std::getenv("VX_BENCH_REPORTS")) std::fprintf(stderr, "%s\n", r->text ? r->text : "");
}

void start() {
  static bool started = false;
  if (started) return;
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  curr_scene->quiet = 1;
  started = true;
}

// A unit sphere of about n triangles: rings x segments quads split in two.
LX_Col_Object sphere(int n) {
  const int segments = static_cast<int>(std::sqrt(n));
  const int rings = n / (2 * segments);
  LX_Col_Object o{nullptr, 0, 0, {}, {}, 0, nullptr, 0};
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const double t = M_PI * r / rings, p = 2 * M_PI * s / segments;
      o.vertices.push_back(static_cast<float>(std::sin(t) * std::cos(p)));
      o.vertices.push_back(static_cast<float>(std::cos(t)));
      o.vertices.push_back(static_cast<float>(std::sin(t) * std::sin(p)));
    }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const int a = r * segments + s, b = r * segments + (s + 1) % segments;
      const int c = a + segments, d = b + segments;
      for (int v : {a, c, b, b, c, d}) o.triangles.push_back(v);
    }
  o.vertex_count = static_cast<int>(o.vertices.size() / 3);
  o.triangle_count = static_cast<int>(o.triangles.size() / 3);
  return o;
}

void BM_BuildBoxTree(benchmark::State& state) {
  const LX_Col_Object o = sphere(static_cast<int>(state.range(0)));
  LdMatrix m;
  make_identity(&m);
  for (auto _ : state) {
    LX_Col_Aabox_Tree* tree = nullptr;
    Col_Generate_Aabox(const_cast<LX_Col_Object*>(&o), &m, &tree);
    benchmark::DoNotOptimize(tree->nodes.data());
    Col_Delete_Aabox(tree);
  }
  // Depth and mean leaf depth of the tree, outside the timing: a
  // balanced tree has a mean depth near log2 n.
  LX_Col_Aabox_Tree* tree = nullptr;
  Col_Generate_Aabox(const_cast<LX_Col_Object*>(&o), &m, &tree);
  std::vector<std::pair<int, int>> st = {{0, 0}};
  long long sum = 0;
  int deepest = 0;
  while (!st.empty()) {
    auto [i, d] = st.back();
    st.pop_back();
    const LX_Col_Aabox_Node& nd = tree->nodes[i];
    if (nd.left == 0) {
      sum += d;
      deepest = std::max(deepest, d);
      continue;
    }
    st.push_back({nd.left, d + 1});
    st.push_back({nd.right, d + 1});
  }
  Col_Delete_Aabox(tree);
  state.counters["depth"] = deepest;
  state.counters["mean_depth"] = static_cast<double>(sum) / o.triangle_count;
  state.counters["triangles"] = o.triangle_count;
  state.counters["per_triangle"] =
      benchmark::Counter(static_cast<double>(o.triangle_count), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

// Two spheres of one mesh object of about n triangles, 3 units apart, made
// once per size; the name of the second, the one to move.
std::string sphere_pair(int n, const LX_Col_Object& o) {
  const std::string name = "sphere" + std::to_string(n);
  const std::string fixed = name + "_fixed", moving = name + "_moving";
  if (lookup_name(&curr_scene->objects, name.c_str())) return moving;
  curr_scene->curr_object = add_object(name.c_str());
  LX_IndexedPolygons_Struct* mesh = alloc_indexedpolygons(o.triangle_count, 3 * o.triangle_count, o.vertex_count, 0,
                                                          0, 0, 0, 0, 0, 0, 0, 0, 1);
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  for (int v = 0; v < o.vertex_count; ++v)
    mesh->vertices.values[v] = {o.vertices[3 * v], o.vertices[3 * v + 1], o.vertices[3 * v + 2]};
  for (int t = 0; t < o.triangle_count; ++t) {
    mesh->vertices_per_polygon[t] = 3;
    for (int k = 0; k < 3; ++k) mesh->vertices.indices[3 * t + k] = o.triangles[3 * t + k] + 1;
  }
  update_indexedpolygon_poly_flags(mesh);
  // Each size's pair far from the others'.
  const float away = 10.0f * static_cast<float>(std::log10(n));
  Comm_Type* f = add_instance(name.c_str(), fixed.c_str());
  Lx_Attach(Lt_INSTANCE, fixed.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
  make_identity(f->matrix);
  trans_matrix(f->matrix, 0, 0, away, 0);
  Comm_Type* m = add_instance(name.c_str(), moving.c_str());
  Lx_Attach(Lt_INSTANCE, moving.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
  make_identity(m->matrix);
  trans_matrix(m->matrix, 3, 0, away, 0);
  return moving;
}

// The second sphere of a pair picked and driven into the first.
void BM_SteppedTranslation(benchmark::State& state) {
  start();
  const int n = static_cast<int>(state.range(0));
  const LX_Col_Object o = sphere(n);
  const std::string moving = sphere_pair(n, o);
  LX_Col_Det_Initialize_Collision_Detection();
  LX_Col_Det_Update_Instance_List(nullptr);
  LX_Col_Det_Add_Selected_Instance(moving.c_str());
  LX_Col_Det_Enable_Sliding(0);
  float reached = 0;
  for (auto _ : state) {
    float v[3] = {-3, 0, 0};
    benchmark::DoNotOptimize(LX_Col_Det_Move_Instance(moving.c_str(), v));
    reached = v[0];
    state.PauseTiming();
    LX_Col_Det_Destroy_Selected_Instance_List();
    LX_Col_Det_Update_Instance_List(nullptr);  // back to the scene's matrices
    LX_Col_Det_Add_Selected_Instance(moving.c_str());
    state.ResumeTiming();
  }
  state.counters["triangles"] = o.triangle_count;
  state.counters["reached"] = reached;  // about -1: the spheres touch
  state.counters["per_triangle"] =
      benchmark::Counter(static_cast<double>(o.triangle_count), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
  LX_Col_Det_Initialize_Collision_Detection();
}

// An update of the records of a sphere pair that has them already: every
// record takes its instance's matrix again, and the spheres' object is
// checked against its primitives.
void BM_UpdateRecords(benchmark::State& state) {
  start();
  const int n = static_cast<int>(state.range(0));
  const LX_Col_Object o = sphere(n);
  sphere_pair(n, o);
  LX_Col_Det_Initialize_Collision_Detection();
  LX_Col_Det_Update_Instance_List(nullptr);
  for (auto _ : state) LX_Col_Det_Update_Instance_List(nullptr);
  state.counters["triangles"] = o.triangle_count;
  LX_Col_Det_Initialize_Collision_Detection();
}

}  // namespace

BENCHMARK(BM_BuildBoxTree)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteppedTranslation)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRecords)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
