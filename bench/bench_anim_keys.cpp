// Animation key speed: keys added in rising time through the controller
// command (Lt_TIME t Lt_ADD Lt_VALUE v), as importers add them, and the
// key reduction the controller command runs on a per-frame list. Each
// reports the time per key, which should stay flat from 10,000 to
// 1,000,000 keys.
#include <benchmark/benchmark.h>

#include <cmath>

#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"

namespace {

void quiet(LdErrorReport*) {}

void per_key(benchmark::State& state, std::int64_t keys) {
  state.counters["per_key"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

Comm_Type* fresh_controller() {
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  return LX_Alloc_AnimController_Node("controller");
}

void add_keys(Comm_Type* controller, int keys) {
  LdInt found = 0;
  LX_AnimKeyframe_Node* key = nullptr;
  for (LdInt i = 0; i < keys; ++i) {
    LdInt time = i * 160;
    float value = std::sin(static_cast<float>(i) * 0.01f);
    Lx_AnimController(&found, Lt_CTRLRID, controller, Lt_KEYFRAME, &key, Lt_TIME, &time, Lt_ADD, Lt_VALUE, &value,
                      Lt_CMDEND);
  }
}

void BM_AddKeysInTimeOrder(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Comm_Type* controller = fresh_controller();
    state.ResumeTiming();
    add_keys(controller, keys);
    state.PauseTiming();
    Lx_Reset();
    state.ResumeTiming();
  }
  per_key(state, keys);
}
BENCHMARK(BM_AddKeysInTimeOrder)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReduceKeysOfAController(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Comm_Type* controller = fresh_controller();
    LdInt found = 0;
    Lx_AnimController(&found, Lt_CTRLRID, controller, Lt_TYPE, Lt_KFTCB, Lt_CMDEND);
    add_keys(controller, keys);
    state.ResumeTiming();
    Lx_AnimController(&found, Lt_CTRLRID, controller, Lt_REDUCEKEYS, Lt_CMDEND);
    state.PauseTiming();
    Lx_Reset();
    state.ResumeTiming();
  }
  per_key(state, keys);
}
BENCHMARK(BM_ReduceKeysOfAController)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
