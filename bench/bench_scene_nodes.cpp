// Scene database speed: adding named objects and instances, attaching many
// instances under one parent (in name order for children with geometry,
// attach order for the others) or in one chain, and walking a large tree
// and a deep chain. Each reports the
// time per node, which should stay flat from 1,000 to 100,000 nodes.
//
// Each benchmark builds its scene once untimed first and the heap is kept
// from shrinking, so that the timings measure the database rather than the
// first touch of fresh pages by the allocator.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"

namespace {

void quiet(LdErrorReport*) {}

const int kKeepHeap = [] {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return 0;
}();

std::vector<std::string> names(const char* prefix, int n, bool shuffled) {
  std::vector<std::string> v;
  v.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(i));
  if (shuffled) std::shuffle(v.begin(), v.end(), std::mt19937(42));
  return v;
}

// Seconds per node, shown with an SI prefix ("250n" is 250 ns).
void per_node(benchmark::State& state, int nodes) {
  state.counters["per_node"] =
      benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void start() {
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
}

// N objects and N instances of them, created by name.
void BM_AddObjectsAndInstances(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto objects = names("object", n, false);
  const auto instances = names("instance", n, false);
  auto build = [&] {
    for (int i = 0; i < n; ++i) {
      add_object(objects[static_cast<std::size_t>(i)].c_str());
      add_instance(objects[static_cast<std::size_t>(i)].c_str(), instances[static_cast<std::size_t>(i)].c_str());
    }
  };
  start();
  build();
  Lx_Reset();
  for (auto _ : state) {
    state.PauseTiming();
    start();
    state.ResumeTiming();
    build();
    benchmark::DoNotOptimize(curr_scene->instances.tail);
    state.PauseTiming();
    Lx_Reset();
    state.ResumeTiming();
  }
  per_node(state, 2 * n);
}
BENCHMARK(BM_AddObjectsAndInstances)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

// Times attach_all on the scene prepare makes, untimed, each iteration (once
// untimed first), per node of n.
template <typename Prepare, typename Attach>
void time_attaching(benchmark::State& state, int n, Prepare prepare, Attach attach_all) {
  prepare();
  attach_all();
  Lx_Reset();
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    attach_all();
    state.PauseTiming();
    Lx_Reset();
    state.ResumeTiming();
  }
  per_node(state, n);
}

// N instances attached under one parent through Lx_Attach; with geometry
// they go in name order (attached here in shuffled order), without it
// they are appended.
void BM_AttachUnderOneParent(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool geometry = state.range(1) != 0;
  const auto children = names("child", n, true);
  auto prepare = [&] {
    start();
    add_object("geo");
    if (geometry) alloc_prim_node(LX_PRIM_BOX);
    curr_scene->curr_object = nullptr;
    create_null_instance("parent");
    for (const auto& c : children) geometry ? add_instance("geo", c.c_str()) : create_null_instance(c.c_str());
  };
  auto attach_all = [&] {
    for (const auto& c : children) Lx_Attach(Lt_INSTANCE, c.c_str(), Lt_INSTANCE, "parent", Lt_CMDEND);
  };
  time_attaching(state, n, prepare, attach_all);
}
BENCHMARK(BM_AttachUnderOneParent)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({300000, 1})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

// A chain of N empty instances attached one below the other, from the top
// down (each new node a leaf under the deepest) or from the bottom up (each
// node, with the chain so far below it, under a new top): the loop check of
// each attach must not grow with the chain.
void BM_AttachChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool top_down = state.range(1) != 0;
  const auto links = names("link", n, false);
  auto prepare = [&] {
    start();
    for (const auto& l : links) create_null_instance(l.c_str());
  };
  auto attach_all = [&] {
    if (top_down) {
      Lx_Attach(Lt_INSTANCE, links[0].c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
      for (std::size_t i = 1; i < links.size(); ++i)
        Lx_Attach(Lt_INSTANCE, links[i].c_str(), Lt_INSTANCE, links[i - 1].c_str(), Lt_CMDEND);
    } else {
      for (std::size_t i = links.size() - 1; i > 0; --i)
        Lx_Attach(Lt_INSTANCE, links[i].c_str(), Lt_INSTANCE, links[i - 1].c_str(), Lt_CMDEND);
      Lx_Attach(Lt_INSTANCE, links[0].c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
    }
  };
  time_attaching(state, n, prepare, attach_all);
}
BENCHMARK(BM_AttachChain)
    ->Args({5000, 1})
    ->Args({40000, 1})
    ->Args({5000, 0})
    ->Args({40000, 0})
    ->Unit(benchmark::kMillisecond);

void count_node(LX_Walk_Tree_Info*, int*) {}

// Times Lx_Walk_Tree over the scene built, per node visited; resets it.
void time_walking(benchmark::State& state) {
  int visited = 0;
  for (auto _ : state) {
    Lx_Walk_Tree(&visited, 0, 0, count_node, Lt_CMDEND);
    benchmark::DoNotOptimize(visited);
  }
  state.counters["visited"] = visited;
  per_node(state, visited);
  Lx_Reset();
}

// Lx_Walk_Tree down a chain N levels deep.
void BM_WalkChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  start();
  std::string parent = "world";
  for (int i = 0; i < n; ++i) {
    const std::string name = "link" + std::to_string(i);
    create_null_instance(name.c_str());
    Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, parent.c_str(), Lt_CMDEND);
    parent = name;
  }
  time_walking(state);
}
BENCHMARK(BM_WalkChain)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Lx_Walk_Tree over world -> groups of 100 -> N instances with geometry.
void BM_WalkTree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  start();
  add_object("geo");
  alloc_prim_node(LX_PRIM_BOX);
  curr_scene->curr_object = nullptr;
  const int groups = std::max(1, n / 100);
  for (int g = 0; g < groups; ++g) {
    const std::string group = "group" + std::to_string(g);
    create_null_instance(group.c_str());
    Lx_Attach(Lt_INSTANCE, group.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
  }
  for (int i = 0; i < n; ++i) {
    const std::string name = "leaf" + std::to_string(i);
    const std::string group = "group" + std::to_string(i % groups);
    add_instance("geo", name.c_str());
    Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, group.c_str(), Lt_CMDEND);
  }
  time_walking(state);
}
BENCHMARK(BM_WalkTree)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
