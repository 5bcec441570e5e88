// Animation key work for exporters: key reduction of per-frame lists and
// per-frame resampling of controllers. Both should cost the same per key
// from 10,000 to 1,000,000 keys: reduction evaluates each candidate's
// window from the window's own keys, and resampling walks a controller's
// keys once in step with the frames. A track of one key, resampled and
// reduced, should cost the same whatever the number of frames.
#include <benchmark/benchmark.h>

#include <cmath>

#include "toolkit/animation/key_reduction.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"

namespace {

void quiet(LdErrorReport*) {}

constexpr int kFrame = 160;

void start() {
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
}

// A wavy curve, one key per frame, as a resampler leaves it.
LX_AnimKeyframe_Node* per_frame_list(int n) {
  LX_AnimKeyframe_Node* head = nullptr;
  LX_AnimKeyframe_Node* tail = nullptr;
  for (int i = 0; i < n; ++i) {
    LX_AnimKeyframe_Node* alone = nullptr;
    LX_AnimKeyframe_Node* key = LX_Alloc_AnimKeyframe_Node(nullptr, i * kFrame, &alone);
    key->value_kind = Lt_VALUE;
    key->value[0] = 3.0f * std::sin(i * 0.01f) + 0.5f * std::sin(i * 0.13f);
    key->previous = tail;
    (tail ? tail->next : head) = key;
    tail = key;
  }
  return head;
}

void per_key(benchmark::State& state, int keys) {
  state.counters["per_key"] =
      benchmark::Counter(keys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReduceKeys(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  start();
  for (auto _ : state) {
    state.PauseTiming();
    LX_AnimKeyframe_Node* head = per_frame_list(n);
    state.ResumeTiming();
    LX_ReduceKeys(&head, 0, (n - 1) * kFrame, kFrame, 0);
    state.PauseTiming();
    benchmark::DoNotOptimize(head);
    LX_Delete_All_AnimKeyframe_Nodes(&head);
    state.ResumeTiming();
  }
  Lx_Reset();
  per_key(state, n);
}
BENCHMARK(BM_ReduceKeys)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Resamples the controller's single values, the lists freed untimed.
void time_resampling(benchmark::State& state, LX_AnimController_Struct* c) {
  for (auto _ : state) {
    LX_AnimKeyframe_Node* keys = nullptr;
    LX_ResampleSingleFloatKeyframes(c, &keys);
    state.PauseTiming();
    benchmark::DoNotOptimize(keys);
    LX_Delete_All_AnimKeyframe_Nodes(&keys);
    state.ResumeTiming();
  }
}

// A TCB controller of n keys, one every 4 frames, resampled to one key a
// frame (4n keys) without reduction.
void BM_ResampleSingleFloat(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  start();
  Comm_Type* node = LX_Alloc_AnimController_Node("source");
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  c->type = Lt_KFTCB;
  for (int i = 0; i < n; ++i) {
    LX_AnimKeyframe_Node* key = LX_Alloc_AnimKeyframe_Node(c, i * 4 * kFrame, &c->first_key);
    key->value_kind = Lt_VALUE;
    key->value[0] = std::sin(i * 0.1f);
  }
  curr_scene->export_resample_mode = Lt_KEYLISTEXTENTS;
  curr_scene->export_reduce_keys = 0;
  time_resampling(state, c);
  Lx_Reset();
  per_key(state, n);
}
BENCHMARK(BM_ResampleSingleFloat)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A controller of one key resampled over an animation of n frames and
// reduced, as exporters do for a node that does not move: the steady way
// (second argument 1) or evaluating and reducing every frame (0).
void BM_ResampleOneKeyTrack(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  start();
  Comm_Type* node = LX_Alloc_AnimController_Node("still");
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  c->type = Lt_KFTCB;
  LX_Alloc_AnimKeyframe_Node(c, 0, &c->first_key)->value[0] = 2.5f;
  curr_scene->anim_start = 0;
  curr_scene->anim_end = (frames - 1) * kFrame;
  curr_scene->export_reduce_keys = 1;
  lx_anim_resample_steady_tracks = state.range(1) != 0;
  time_resampling(state, c);
  lx_anim_resample_steady_tracks = true;
  Lx_Reset();
}
BENCHMARK(BM_ResampleOneKeyTrack)->ArgsProduct({{101, 1001, 10001}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
