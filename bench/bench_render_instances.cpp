// Speed of the scanline renderers on many instances at 640 x 480: N boxes
// of one size on a fixed grid (the same screen area whatever N), each an
// instance of its own, which the deferred mode holds back to the row its
// box begins on. The instances are added from the top row of the grid
// down, so that the deferred list comes in the reverse of the order the
// row loop takes it. The Z-scanline renderer (the default) and the
// hidden-line one share that loop; the time per instance should stay near
// flat from 3,000 to 100,000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/render_bench_frame.h"
#include "toolkit/render/display.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

void quiet(LdErrorReport*) {}

// The scene of `count` boxes alone (made again when the count changes: a
// hidden instance still costs the walk its visit).
void show(int count) {
  static bool initialised = false;
  static int shown = 0;
  if (!initialised) {
    Lx_Initialize(nullptr, nullptr);
    Lv_Error_Handler = quiet;
    initialised = true;
  }
  if (shown == count) return;
  Lx_Flush(Lt_STRUCTURES, Lt_CMDEND);
  bench_render::Frame_Seen_From(10);
  Lx_Object_Define("box", Lt_CMDEND);
  const LdFloat side = 1;
  Lx_Primitive(Lt_BOX, Lt_WIDTH, &side, Lt_CMDSEP, Lt_HEIGHT, &side, Lt_CMDSEP, Lt_LENGTH, &side, Lt_CMDEND);
  Lx_Object_End(Lt_CMDEND);
  const int grid = static_cast<int>(std::ceil(std::sqrt(count)));
  const float step = 8.0f / static_cast<float>(grid);
  for (int k = 0; k < count; ++k) {
    const std::string name = std::to_string(k);
    Comm_Type* c = add_instance("box", name.c_str());
    Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
    make_identity(c->matrix);
    scale_matrix(c->matrix, 0.6f * step, 0.6f * step, 0.6f * step, 0);
    trans_matrix(c->matrix, -4 + step * (static_cast<float>(k % grid) + 0.5f),
                 4 - step * (static_cast<float>(k / grid) + 0.5f), 0, 0);
  }
  shown = count;
}

void frames(benchmark::State& state, std::int16_t mode) {
  const int count = static_cast<int>(state.range(0));
  show(count);
  curr_scene->render_level = mode;
  for (auto _ : state) display_children(nullptr);
  state.counters["instances"] = count;
  state.counters["polygons"] = static_cast<double>(num_polygons_processed);
  state.counters["per_instance"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ZScanlineInstances(benchmark::State& state) { frames(state, LX_RENDER_ZSCANLINE); }
void BM_HiddenLineInstances(benchmark::State& state) { frames(state, LX_RENDER_HIDDENRAS); }

BENCHMARK(BM_ZScanlineInstances)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenLineInstances)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
