// Ray tracer speed on sphere grids over a mirror floor (10k, 100k, 1M
// triangles): building the frame's data, nearest-hit casting of a 640 x 480
// lattice of primary rays (rays/s, against Embree's rtcIntersect1 on the
// same eye-space triangles when Embree is installed), and whole frames with
// anti-aliasing off on 1, 2, 4 and 8 workers. With VX_RT_POV_DIR set, each scene
// is also written there as scene_<triangles>.pov for bench/raytrace_vs_povray.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/raytrace_scene.h"
#include "tests/support/thread_services.h"
#include "toolkit/raytrace/rt_frame.h"
#include "toolkit/raytrace/rt_lifecycle.h"
#include "toolkit/raytrace/rt_trace.h"
#include "toolkit/render/pipeline.h"

#if __has_include(<embree3/rtcore.h>)
#include <embree3/rtcore.h>
// Defined only when the Embree 3 header is found. It switches BM_Embree_Cast and its registration
// together, so the file also builds without Embree.
#define VX_BENCH_EMBREE 1
#endif

namespace {

// Eye-space directions of the lattice of one 640 x 480 frame.
std::vector<float> primary_directions() {
  // Three floats per ray, row by row from the top of the image. The casting loops step through the
  // array by 3 and rely on this layout.
  std::vector<float> d;
  d.reserve(640 * 480 * 3);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // The rays pass through pixel centres on a 10 x 7.5 window at distance 10, so a pixel is
      // 1/64 wide and high. Column 0 gives wx = -319.5 / 64, about -4.99, and row 0 gives wy =
      // 239.5 / 64, about 3.74.
      const float wx = (x - 320 + 0.5f) * 10.0f / 640, wy = (240 - y - 0.5f) * 7.5f / 480;
      // The 100 is the squared window distance, so the division below yields unit vectors.
      const float len = std::sqrt(wx * wx + wy * wy + 100.0f);
      d.insert(d.end(), {wx / len, wy / len, 10.0f / len});
    }
  return d;
}

rt_bench::Scene prepared(int triangles) {
  rt_bench::Scene s = rt_bench::make_scene(triangles);
  if (const char* dir = std::getenv("VX_RT_POV_DIR"))
    rt_bench::write_pov(s, (std::string(dir) + "/scene_" + std::to_string(triangles) + ".pov").c_str());
  // The eye is set up after the scene is made, because it is taken from the active camera.
  // BM_Embree_Cast reads world_to_eye afterwards and depends on this step.
  setup_eye(LX_Active_Camera(), LX_EYE_SHOW, 1, 1, 1);
  return s;
}

void BM_RT_Build(benchmark::State& state) {
  prepared(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Each pass builds from nothing and deletes at the end, so the time covers setup, one ray and
    // teardown. Sub-grids in crowded cells that this ray does not enter are left out of the
    // figure.
    LX_RT_Init_Raytrace_Data_Structures(nullptr);
    LX_Ray ray{};
    LX_RT_Init_Ray_Info(&ray, nullptr, &Air_Medium);
    ray.direction[2] = 1;
    LX_RT_Hit_Record hit{};
    // The search for the nearest hit starts from the far limit. The braces alone would leave a
    // distance of zero.
    hit.distance = LX_RT_FAR;
    LX_RT_Trace_Ray(&ray, &hit);  // prepares the meshes and builds the grid
    benchmark::DoNotOptimize(hit.distance);
    LX_Delete_RayTrace_Sub_Structs();
  }
}

void BM_RT_Cast(benchmark::State& state) {
  prepared(static_cast<int>(state.range(0)));
  LX_RT_Init_Raytrace_Data_Structures(nullptr);
  const std::vector<float> dirs = primary_directions();
  std::int64_t hits = 0;
  // Sub-grids are built by the first rays that enter crowded cells; the
  // first pass is the frame benchmark's, the timed passes cast only.
  auto cast_all = [&] {
    for (std::size_t k = 0; k < dirs.size(); k += 3) {
      LX_Ray ray{};
      LX_RT_Init_Ray_Info(&ray, nullptr, &Air_Medium);
      ray.direction[0] = dirs[k], ray.direction[1] = dirs[k + 1], ray.direction[2] = dirs[k + 2];
      LX_RT_Hit_Record hit{};
      hit.distance = LX_RT_FAR;
      hits += LX_RT_Trace_Ray(&ray, &hit);
    }
  };
  cast_all();
  // Hits of the untimed pass are dropped, since the fraction below divides by the timed iterations
  // only.
  hits = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < dirs.size(); k += 3) {
      LX_Ray ray{};
      LX_RT_Init_Ray_Info(&ray, nullptr, &Air_Medium);
      ray.direction[0] = dirs[k], ray.direction[1] = dirs[k + 1], ray.direction[2] = dirs[k + 2];
      LX_RT_Hit_Record hit{};
      hit.distance = LX_RT_FAR;
      hits += LX_RT_Trace_Ray(&ray, &hit);
    }
  }
  // A plain rate divides by the total time, so the rays of all iterations are counted: 307200 per
  // pass, or 6.144 million rays/s at 50 ms a pass.
  state.counters["rays/s"] = benchmark::Counter(double(state.iterations()) * 640 * 480, benchmark::Counter::kIsRate);
  // Comparable with the same counter in BM_Embree_Cast: a clear difference would mean the two are
  // not casting at the same geometry.
  state.counters["hit fraction"] = double(hits) / (double(state.iterations()) * 640 * 480);
  LX_Delete_RayTrace_Sub_Structs();
}

#ifdef VX_BENCH_EMBREE
void BM_Embree_Cast(benchmark::State& state) {
  const rt_bench::Scene s = prepared(static_cast<int>(state.range(0)));
  RTCDevice device = rtcNewDevice(nullptr);
  RTCScene scene = rtcNewScene(device);
  const LdMatrix& view = curr_scene->world_to_eye;
  // Adds one mesh, moved by `at` in world space and then taken to eye space. Each sphere gets its
  // own copy of the vertices, with no instancing.
  auto add = [&](const std::vector<LdVector>& v, const std::vector<int>& t, const LdVector& at) {
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vb = static_cast<float*>(
        rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) {
      // With w = 1 the translation part of the view matrix applies to the point.
      LdHVector p{v[i].x + at.x, v[i].y + at.y, v[i].z + at.z, 1}, e;
      xform_tuple(&p, &e, &view);
      vb[3 * i] = e.x, vb[3 * i + 1] = e.y, vb[3 * i + 2] = e.z;
    }
    auto* ib = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), t.size() / 3));
    for (std::size_t i = 0; i < t.size(); ++i) ib[i] = static_cast<unsigned>(t[i]);
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    // The scene holds its own reference once the geometry is attached, so only the local one is
    // given up here.
    rtcReleaseGeometry(g);
  };
  for (const LdVector& p : s.positions) add(s.sphere_vertices, s.sphere_triangles, p);
  const float f = s.floor_half;
  // The floor is a square at y = -1, split into two triangles along its diagonal.
  add({{-f, -1, -f}, {f, -1, -f}, {f, -1, f}, {-f, -1, f}}, {0, 1, 2, 0, 2, 3}, {0, 0, 0});
  // Embree builds its search structure in this commit, which therefore has to come before the
  // first ray and stays outside the timing.
  rtcCommitScene(scene);
  const std::vector<float> dirs = primary_directions();
  RTCIntersectContext context;
  std::int64_t hits = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < dirs.size(); k += 3) {
      rtcInitIntersectContext(&context);
      // The zeroed origin is the eye, since the geometry is already in eye space.
      RTCRayHit rh{};
      rh.ray.dir_x = dirs[k], rh.ray.dir_y = dirs[k + 1], rh.ray.dir_z = dirs[k + 2];
      rh.ray.tnear = 1e-5f;
      rh.ray.tfar = 1e30f;
      rh.ray.mask = 0xFFFFFFFF;
      // Embree leaves geomID untouched on a miss. With the zero from the braces, a miss would
      // count as a hit on geometry 0.
      rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(scene, &context, &rh);
      hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
  }
  state.counters["rays/s"] = benchmark::Counter(double(state.iterations()) * 640 * 480, benchmark::Counter::kIsRate);
  state.counters["hit fraction"] = double(hits) / (double(state.iterations()) * 640 * 480);
  rtcReleaseScene(scene);
  rtcReleaseDevice(device);
}
BENCHMARK(BM_Embree_Cast)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
#endif

void BM_RT_Frame(benchmark::State& state) {
  prepared(static_cast<int>(state.range(0)));
  const int workers = static_cast<int>(state.range(1));
  // These settings go on the current scene after prepared() has made it. A recursion limit of 0
  // turns anti-aliasing off.
  curr_scene->render_level = LX_RENDER_RAYTRACE;
  curr_scene->output_device = LX_DEVICE_USERDEFINED;
  curr_scene->rt_params->max_aa_recursion = 0;
  // A run with one worker installs no thread services, which gives the baseline for the others.
  if (workers > 1) test_threads::install(workers);
  for (auto _ : state) raytrace_world(nullptr);
  // Removes the services so that the next run does not inherit this one's workers.
  test_threads::uninstall();
}

}  // namespace

BENCHMARK(BM_RT_Build)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RT_Cast)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Every size is paired with every worker count, 12 runs in all. Wall-clock time is needed because
// the default CPU time covers the main thread only and would hide work done on the others.
BENCHMARK(BM_RT_Frame)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
