// The rasterisers' block pool against glibc malloc/free: 10^6 small
// records of mixed sizes allocated and then freed, in allocation order and
// in a shuffled order, in one run. And the instance listing of 10^4 and
// 10^5 instances, whose time per instance should stay flat.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "toolkit/runtime/block_pool.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_listing.h"
#include "toolkit/scene/scene_record.h"

namespace {

constexpr int kRecords = 1000000;

// Built once, on first use, from a fixed seed, so the pool and malloc are asked for the same
// sizes, 8 to 96 bytes inclusive, in the same order.
const std::vector<int>& sizes() {
  static const std::vector<int> s = [] {
    std::vector<int> v(kRecords);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> size(8, 96);
    for (int& x : v) x = size(random);
    return v;
  }();
  return s;
}

// A permutation of all the indices, so each record is released exactly once.
const std::vector<int>& shuffled() {
  static const std::vector<int> order = [] {
    std::vector<int> v(kRecords);
    for (int i = 0; i < kRecords; ++i) v[i] = i;
    std::shuffle(v.begin(), v.end(), std::mt19937(11));
    return v;
  }();
  return order;
}

// Both allocators go through this loop, so only the two calls passed in differ. Every pass
// releases all it allocated, and the next starts with nothing held.
template <typename Alloc, typename Free>
void run(benchmark::State& state, Alloc alloc, Free release) {
  std::vector<void*> held(kRecords);
  const bool shuffle = state.range(0) != 0;
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) held[i] = alloc(sizes()[i]);
    if (shuffle)
      for (int i : shuffled()) release(held[i]);
    else
      for (void* p : held) release(p);
    // Makes the compiler assume memory is read here, so pending stores cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Pool(benchmark::State& state) {
  // The pool is set up and closed outside the timed loop, so its passes share one pool.
  LX_BLM_InitMemoryAllocator();
  run(state, [](int n) { return LX_BLM_NewMemoryPtr("bench", 0, 0, n); }, [](void* p) { LX_BLM_FreeMemoryPtr(p); });
  LX_BLM_CloseMemoryAllocator();
}
BENCHMARK(BM_Pool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Malloc(benchmark::State& state) {
  run(state, [](int n) { return std::malloc(static_cast<std::size_t>(n)); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_Malloc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void quiet(LdErrorReport*) {}

void BM_ListAllInstances(benchmark::State& state) {
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  add_object("cube");
  const int n = static_cast<int>(state.range(0));
  // The object "cube" must exist first, as the instances refer to it by name; the counter keeps
  // their names distinct.
  for (int i = 0; i < n; ++i) add_instance("cube", ("i" + std::to_string(i)).c_str());
  // Output is discarded, so the timing covers producing the listing without a disk or terminal.
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    Lv_more_printf_file_handle = sink;
    list_all_data(nullptr);
    // Cleared after each pass, so the global no longer holds the sink when it is closed below.
    Lv_more_printf_file_handle = nullptr;
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * n);
  Lx_Reset();
}
BENCHMARK(BM_ListAllInstances)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
