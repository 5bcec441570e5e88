// NURBS kit speed: surface normals per point, and the trimmed tessellation
// (N_tessur + N_tesbat) of a bicubic hill with a circular hole at about
// 10k, 100k and 1M triangles. The tessellation should grow linearly with
// the triangle count (ns per triangle roughly flat).
//
// Large blocks stay on the heap (no mmap threshold), so that repeated runs
// reuse memory already touched instead of timing the kernel's page faults.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <numbers>

#include "toolkit/nurbs/nlib.h"

namespace {

struct Hill {
  NL_Memory mem;
  NL_Surface surface;
  NL_Curve box, hole;
  NL_Curve*** outer;
  NL_Curve**** inner;
  int *outer_counts, *inner_counts, **inner_curve_counts;

  Hill() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    N_inurbs(&mem);
    const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1}, range[] = {0, 1};
    double** W = S_getr2d(3, 3, &mem);
    NL_Point3** P = S_getp2d(3, 3, &mem);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        W[i][j] = 1;
        P[i][j] = {i / 3.0, j / 3.0, (i == 1 || i == 2) && (j == 1 || j == 2) ? 0.5 : 0.0};
      }
    N_igs128(3, 3, 3, 3, knots, knots, W, P, range, range, &surface, &mem);
    const NL_Point3 corners[] = {{0, 0, NL_NOZ}, {1, 0, NL_NOZ}, {1, 1, NL_NOZ}, {0, 1, NL_NOZ}, {0, 0, NL_NOZ}};
    const double rk[] = {0, 0, 0.25, 0.5, 0.75, 1, 1}, rw[] = {1, 1, 1, 1, 1};
    N_igs126(4, 1, rk, rw, corners, range, &box, &mem);
    N_igs100(0, 0.5, 0.5, 0.75, 0.5, 0.75, 0.5, 2, 0, &hole, &mem);
    for (int i = 0; i <= hole.n; ++i) hole.Pw[i].z = NL_NOZ;
    outer = S_getcub(0, &mem);
    outer[0] = S_getcua(0, &mem);
    outer[0][0] = &box;
    inner = S_getcuc(0, &mem);
    inner[0] = S_getcub(0, &mem);
    inner[0][0] = S_getcua(0, &mem);
    inner[0][0][0] = &hole;
    outer_counts = S_geti1d(0, &mem);
    inner_counts = S_geti1d(0, &mem);
    inner_curve_counts = S_geti1p(0, &mem);
    inner_curve_counts[0] = S_geti1d(0, &mem);
  }
  ~Hill() { N_enurbs(&mem); }

  // Triangles of one tessellation at eps (curve tolerance eps / 3).
  int run(double eps, NL_Memory* work) {
    double *u, *v;
    int last_vertex, *tri, last_tri, *a, *b, *c, last;
    if (N_tessur(&surface, outer, inner, 0, outer_counts, inner_counts, inner_curve_counts, eps / 3, eps, 1e-9, &u, &v,
                 &last_vertex, &tri, &last_tri, work) ||
        N_tesbat(tri, last_tri, last_vertex, &a, &b, &c, &last, work))
      return -1;
    return last + 1;
  }
};

void BM_SurfaceNormals(benchmark::State& state) {
  Hill hill;
  constexpr int kSide = 100;
  NL_Point3 p, su, sv, n;
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) {
        N_surnor(&hill.surface, i / (kSide - 1.0), j / (kSide - 1.0), 1, 1, &p, &su, &sv, &n);
        sum += n.z;
      }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  state.counters["ns/point"] =
      benchmark::Counter(double(kSide) * kSide, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SurfaceNormals);

void BM_TessellateTrimmedHill(benchmark::State& state) {
  Hill hill;
  // The triangle count goes as 1 / eps: one calibration run finds eps.
  NL_Memory work;
  N_inurbs(&work);
  const double eps0 = 0.006;
  const int t0 = hill.run(eps0, &work);
  const double eps = eps0 * t0 / static_cast<double>(state.range(0));
  N_enurbs(&work);
  int triangles = 0;
  for (auto _ : state) {
    N_inurbs(&work);
    triangles = hill.run(eps, &work);
    N_enurbs(&work);
  }
  if (triangles <= 0) state.SkipWithError("the tessellation failed");
  state.counters["triangles"] = triangles;
  state.SetItemsProcessed(state.iterations() * triangles);
  state.counters["ns/triangle"] =
      benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TessellateTrimmedHill)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->MinTime(3)->Unit(benchmark::kMillisecond);

}  // namespace
