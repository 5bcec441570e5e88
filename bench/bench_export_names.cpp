// Export name uniquing: runs of equal names, with the recent-name cache
// hitting and with it thrashed by more other names than it holds, and
// distinct names. The time per name should not grow with the run.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/export_names.h"

namespace {

void EqualNames(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string unique;
  for (auto _ : state) {
    LX_Export_MakeNameUnique_Init();
    for (int i = 0; i < n; ++i) LX_Export_MakeNameUnique(Lt_INSTANCE, "Box", unique, 1, 1);
    LX_Export_MakeNameUnique_Shutdown();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(EqualNames)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Arg(10000)->Complexity();

// Each equal name follows five others of another kind, so the four-entry
// cache never remembers "Box" and every call starts from number 1.
void EqualNamesBusyCache(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const char* others[] = {"a", "b", "c", "d", "e"};
  std::string unique;
  for (auto _ : state) {
    LX_Export_MakeNameUnique_Init();
    for (int i = 0; i < n; ++i) {
      LX_Export_MakeNameUnique(Lt_INSTANCE, "Box", unique, 0, 0);
      for (const char* o : others) LX_Export_MakeNameUnique(Lt_SURFACE, o, unique, 0, 0);
    }
    LX_Export_MakeNameUnique_Shutdown();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n * 6);
}
BENCHMARK(EqualNamesBusyCache)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Arg(10000)->Complexity();

void DistinctNames(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("Object" + std::to_string(i));
  std::string unique;
  for (auto _ : state) {
    LX_Export_MakeNameUnique_Init();
    for (const std::string& name : names) LX_Export_MakeNameUnique(Lt_INSTANCE, name.c_str(), unique, 1, 1);
    LX_Export_MakeNameUnique_Shutdown();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(DistinctNames)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();


// What the hash sets alone cost: inserting as many short distinct strings
// into one std::unordered_set. Growth of the time per name beyond this is
// the uniquing's own.
void HashSetBaseline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::unordered_set<std::string> set;
    for (int i = 0; i < n; ++i) set.insert("Box_" + std::to_string(i));
    benchmark::DoNotOptimize(set.size());
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(HashSetBaseline)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

// For comparison: the names given out kept in a list searched from the
// start for every candidate, equal names numbered from the cache. Quadratic.
void LinearListBaseline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::string> given;
    for (int i = 1; i <= n; ++i) {
      const std::string candidate = i == 1 ? std::string("Box") : "Box_" + std::to_string(i);
      bool taken = false;
      for (const std::string& g : given) taken = taken || g == candidate;
      if (!taken) given.push_back(candidate);
    }
    benchmark::DoNotOptimize(given.size());
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(LinearListBaseline)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Arg(10000)->Complexity();

}  // namespace
