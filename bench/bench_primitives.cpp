// Tessellation speed of the parametric primitives: a sphere, a superquadric
// and a bicubic patch subdivided into about 10^4, 10^5 and 10^6 polygons,
// collected as an exporter collects them. The time per polygon should stay
// flat across the sizes (linear tessellation, no allocation per polygon).
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Installed as the error handler, this drops each report handed to it, so no error output falls
// inside a timed loop.
void quiet(LdErrorReport*) {}

// The static flag limits the setup to one run per process. primitive() calls this on a cache miss,
// ahead of the timed loops. The handler and the quiet flag are set after Lx_Initialize, since
// curr_scene is used here only once the toolkit is up.
void start() {
  static bool initialised = false;
  if (initialised) return;
  Lx_Initialize(nullptr, nullptr);
  Lv_Error_Handler = quiet;
  curr_scene->quiet = 1;
  initialised = true;
}

enum class Kind { sphere, superquadric, patch };

// One primitive of about `polygons` polygons, made once per kind and size.
LX_Prim_Node* primitive(Kind kind, int polygons) {
  // The library calls a benchmark function several times while it settles the iteration count, and
  // the tessellate and collect runs ask for the same kinds and sizes. The cache keeps those calls
  // from defining the object again. It holds plain pointers into the scene, so the objects must
  // stay in place while the benchmarks run.
  static std::map<std::pair<int, int>, LX_Prim_Node*> made;
  const auto key = std::make_pair(static_cast<int>(kind), polygons);
  // The test is for the key, not the pointer, so a null result is remembered as well and not tried
  // again.
  if (made.count(key)) return made[key];
  start();
  const std::string name = "p" + std::to_string(key.first) + "_" + std::to_string(polygons);
  Lx_Object_Define(name.c_str(), Lt_CMDEND);
  if (kind == Kind::sphere) {
    // 2 nu x nv quadrilaterals.
    const LdInt n = static_cast<LdInt>(std::lround(std::sqrt(polygons / 2.0)));
    // The halving above allows for the factor 2: for 10000 polygons, sqrt(5000) rounds to 71, and
    // 2 x 71 x 71 gives 10082.
    Lx_Primitive(Lt_SPHERE, Lt_USUBDIV, &n, Lt_CMDSEP, Lt_VSUBDIV, &n, Lt_CMDEND);
  } else if (kind == Kind::superquadric) {
    // Without the sphere's factor 2 the side is the plain square root: 100000 gives 316, and 316 x
    // 316 is 99856.
    const LdInt n = static_cast<LdInt>(std::lround(std::sqrt(static_cast<double>(polygons))));
    const LdFloat e1 = 0.5f, e2 = 1.5f, twist = 45;
    Lx_Primitive(Lt_SUPERQUADRIC, Lt_E1, &e1, Lt_CMDSEP, Lt_E2, &e2, Lt_CMDSEP, Lt_TWISTANGLE, &twist, Lt_CMDSEP,
                 Lt_USUBDIV, &n, Lt_CMDSEP, Lt_VSUBDIV, &n, Lt_CMDEND);
  } else {
    // Static storage keeps the control points alive after this call returns. Rows run along z and
    // columns along x, and the heights (r * c) % 3 make the surface uneven: row 2 is 0, 2, 1, 0.
    static float grid[16][3];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        grid[r * 4 + c][0] = static_cast<float>(c);
        grid[r * 4 + c][1] = static_cast<float>((r * c) % 3);
        grid[r * 4 + c][2] = static_cast<float>(r);
      }
    const LdInt four = 4;
    const LdInt n = static_cast<LdInt>(std::lround(std::sqrt(static_cast<double>(polygons))));
    // The two directions use different bases, Bezier in u and cardinal in v, over the same 4 x 4
    // points.
    Lx_Primitive(Lt_PATCH, Lt_NUMUCTRLPNTS, &four, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &four, Lt_CMDSEP, Lt_VERTICES, grid,
                 Lt_CMDSEP, Lt_UBASIS, Lt_BEZIER, Lt_CMDSEP, Lt_VBASIS, Lt_CARDINAL, Lt_CMDSEP, Lt_USUBDIV, &n,
                 Lt_CMDSEP, Lt_VSUBDIV, &n, Lt_CMDEND);
  }
  Lx_Object_End(Lt_CMDEND);
  Comm_Type* object = lookup_name(&curr_scene->objects, name.c_str());
  // The object was given a single primitive, so the head of its list is the one wanted.
  made[key] = object ? LX_Object_Of(object)->primitives : nullptr;
  return made[key];
}

// Times the whole path from primitive to mesh: the callback gathers polygons into the record, and
// the convert step turns the record into an indexed mesh.
void collect(benchmark::State& state, Kind kind) {
  const int polygons = static_cast<int>(state.range(0));
  LX_Prim_Node* prim = primitive(kind, polygons);
  std::int32_t made = 0;
  for (auto _ : state) {
    // Record and options are set up anew in each pass, so no polygons carry over from the pass
    // before.
    LX_CollectPolygonData_Struct record;
    LX_CollectPolygonData_Init(&record);
    record.wanted = LX_COLLECT_NORMALS | LX_COLLECT_TEXTURES;
    LX_CollectPolygonData_VertexOptions options;
    LX_CollectPolygonData_VertexOptionsInit(&options);
    Do_SendPolygonData(prim, LX_CollectPolygonData_Callback, &record, &options, nullptr, 0, 1, 0);
    LX_IndexedPolygons_Struct* mesh = nullptr;
    LX_CollectPolygonData_Convert(&record, &mesh, 0, 1, 0, 0);
    made = mesh ? mesh->polygons : 0;
    // Freeing the mesh and the cleanup below are inside the timed loop, so their cost is part of
    // the time per polygon.
    if (mesh) LX_Free_IndexedPolygons_Record(mesh);
    LX_CollectPolygonData_Cleanup();
  }
  state.counters["polygons"] = made;
  // An inverted iteration-invariant rate reads as time per polygon: 10000 polygons in 2 ms per
  // pass show as 200 ns. The count comes from the mesh itself, as rounding makes it differ from
  // the requested size.
  state.counters["per_polygon"] = benchmark::Counter(
      static_cast<double>(made), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(made);
}

// Tessellation alone: every polygon handed to a callback that only counts.
std::int64_t delivered = 0;
void count_polygon(LX_SendPolyData_Info*) { ++delivered; }

void tessellate(benchmark::State& state, Kind kind) {
  LX_Prim_Node* prim = primitive(kind, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Resetting in each pass leaves the count of one pass after the loop. A running total would be
    // multiplied by the iterations a second time in the rate below.
    delivered = 0;
    // The trailing arguments match those in collect(), but no record or options are passed, so the
    // counter has to be a namespace variable.
    Do_SendPolygonData(prim, count_polygon, nullptr, nullptr, nullptr, 0, 1, 0);
  }
  state.counters["polygons"] = static_cast<double>(delivered);
  state.counters["per_polygon"] = benchmark::Counter(
      static_cast<double>(delivered), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(delivered);
}

void BM_TessellateSphere(benchmark::State& state) { tessellate(state, Kind::sphere); }
void BM_TessellateSuperquadric(benchmark::State& state) { tessellate(state, Kind::superquadric); }
void BM_TessellatePatch(benchmark::State& state) { tessellate(state, Kind::patch); }

void BM_CollectSphere(benchmark::State& state) { collect(state, Kind::sphere); }
void BM_CollectSuperquadric(benchmark::State& state) { collect(state, Kind::superquadric); }
void BM_CollectPatch(benchmark::State& state) { collect(state, Kind::patch); }

}  // namespace

// Complexity fits the times against the N given to SetComplexityN, which is the polygon count
// actually produced and not the Arg value.
BENCHMARK(BM_TessellateSphere)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_TessellateSuperquadric)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_TessellatePatch)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CollectSphere)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CollectSuperquadric)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CollectPatch)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
