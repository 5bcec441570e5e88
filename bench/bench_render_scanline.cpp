// Speed of a Z-scanline frame at 640 x 480: a sphere subdivided into about
// 10^4, 10^5 and 10^6 polygons goes through the polygon stage, the
// clipper (the sphere reaches past the sides of the view), the intake and
// the row loop (the row shaders are stand-ins that send background rows).
// The time per polygon should stay flat across the sizes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

#include "bench/render_bench_frame.h"
#include "toolkit/render/display.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

void quiet(LdErrorReport*) {}

void start() {
  static bool initialised = false;
  if (initialised) return;
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  bench_render::Frame_Seen_From(2.2f);
  initialised = true;
}

// The instance of a sphere of about `polygons` polygons, alone in the world.
void scene_of(int polygons) {
  static std::map<int, Comm_Type*> made;
  start();
  for (auto& [n, instance] : made) LX_Instance_Of(instance)->attributes->flags |= LX_ATTR_HIDDEN;
  if (!made.count(polygons)) {
    const std::string object = "sphere" + std::to_string(polygons), name = object + "_1";
    Lx_Object_Define(object.c_str(), Lt_CMDEND);
    const LdInt n = static_cast<LdInt>(std::lround(std::sqrt(polygons / 2.0)));
    Lx_Primitive(Lt_SPHERE, Lt_USUBDIV, &n, Lt_CMDSEP, Lt_VSUBDIV, &n, Lt_CMDEND);
    Lx_Object_End(Lt_CMDEND);
    made[polygons] = add_instance(object.c_str(), name.c_str());
    Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
  }
  LX_Instance_Of(made[polygons])->attributes->flags &= ~LX_ATTR_HIDDEN;
}

void BM_ZScanlineFrame(benchmark::State& state) {
  const int polygons = static_cast<int>(state.range(0));
  scene_of(polygons);
  curr_scene->render_level = LX_RENDER_ZSCANLINE;
  std::int64_t processed = 0;
  for (auto _ : state) {
    display_children(nullptr);
    processed += num_polygons_processed;
  }
  state.counters["polygons"] = static_cast<double>(num_polygons_processed);
  state.counters["per_polygon"] =
      benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ZScanlineFrame)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
