// Softimage NURBS surfaces and patches of 10^4 to 10^6 control points, read
// and written in both forms: the time per control point should stay flat.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_patch.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_stream.h"

namespace {

// The counter multiplies points by the iterations and divides by the time taken; kInvert then
// turns that rate into seconds per control point. Equal figures across sizes therefore mean linear
// cost.
void per_point(benchmark::State& state, std::int64_t points) {
  state.counters["per_point"] = benchmark::Counter(static_cast<double>(points),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// A square grid of side n (n × n control points).
DK_NurbsSrf* surface(int n) {
  DK_NurbsSrf* f = DK_nurbsSrfAllocate();
  for (DK_NurbsDir* d : {&f->u, &f->v}) {
    d->order = 4;
    d->noPoints = n;
    // A direction has noPoints + order knots, here a clamped vector with unit steps: for n = 6 the
    // ten knots are 0 0 0 0 1 2 3 3 3 3, and end = 3 matches the last one. The side must be at
    // least 4 for the two clamped ends not to overlap.
    d->noKnots = n + 4;
    d->knots = DK_nurbsKnotsAllocate(d->noKnots);
    for (int k = 0; k < d->noKnots; ++k) d->knots[k] = k < 4 ? 0 : k >= n ? n - 3 : k - 3;
    d->end = n - 3;
  }
  f->totalPoints = n * n;
  f->points = DK_nurbsPointsAllocate(f->totalPoints);
  for (int i = 0; i < f->totalPoints; ++i) {
    // The integer division comes first, so x steps once per row of n points. With n = 100, point
    // 250 is row 2, column 50: x = 1.0, y = 12.5, z = 5 * 0.125 = 0.625.
    f->points[i].x = i / n * 0.5;
    f->points[i].y = i % n * 0.25;
    f->points[i].z = (i % 7) * 0.125;
  }
  return f;
}

DK_Patch* patch(int n) {
  DK_Patch* p = DK_patchAllocate();
  p->utype = p->vtype = 2;
  // The sides are stored as short, so n must not exceed 32767; the largest side used is 1000.
  p->upoint = p->vpoint = static_cast<short>(n);
  p->controlPoints = DK_patchAllocatePoints(n, n);
  p->taggedPoints = static_cast<short*>(std::calloc(static_cast<std::size_t>(n) * n, sizeof(short)));
  for (int i = 0; i < n * n; ++i) {
    p->controlPoints[i][0] = static_cast<float>(i / n);
    p->controlPoints[i][1] = static_cast<float>(i % n);
    p->controlPoints[i][2] = static_cast<float>(i % 5) * 0.5f;
  }
  return p;
}

// The same pointer passes through all four init calls, and the caller disposes of the result.
// DK_VERSION is set here as a side effect, so the benchmarks call this before their first write.
DK_Prototype* prototype() {
  DK_VERSION = 7;
  DK_Prototype* p = nullptr;
  DK_prototypeInitNurbsSrf(&p, 1);
  DK_prototypeInitNurbsCrv(&p, 0);
  DK_prototypeInitNurbsCompCrv(&p, 0);
  DK_prototypeInitPatch(&p, 0);
  return p;
}

int side(benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_NurbsSurface(benchmark::State& state) {
  const int n = side(state);
  const bool binary = state.range(1) != 0, write = state.range(2) != 0;
  DK_NurbsSrf* f = surface(n);
  DK_Prototype* p = prototype();
  // Encoded once ahead of the loop, so that a read iteration starts from finished bytes and no
  // writing enters its time.
  DK_Stream written;
  if (binary) DK_nurbsSrfBinaryWrite(&written, f);
  else DK_nurbsSrfAsciiWrite(&written, f, "");
  for (auto _ : state) {
    if (write) {
      DK_Stream s;
      if (binary) DK_nurbsSrfBinaryWrite(&s, f);
      else DK_nurbsSrfAsciiWrite(&s, f, "");
      benchmark::DoNotOptimize(s.bytes.data());
    } else {
      DK_Stream s(written.bytes.data(), written.bytes.size());
      if (!binary) {
        // The ASCII reader is called with the leading keyword already taken off the stream, while
        // the binary reader gets the stream from its first byte.
        std::string keyword;
        dk_readWord(&s, &keyword);
      }
      DK_NurbsSrf* r = binary ? DK_nurbsSrfBinaryRead(&s, p) : DK_nurbsSrfAsciiRead(&s);
      if (!r || r->totalPoints != n * n) state.SkipWithError("surface not read back");
      // Freed within the timed loop, so the read figure includes disposal and decoded surfaces do
      // not pile up over the iterations.
      DK_nurbsSrfDispose(&r);
    }
  }
  per_point(state, static_cast<std::int64_t>(n) * n);
  state.SetLabel(std::string(binary ? "binary " : "ascii ") + (write ? "write" : "read"));
  DK_prototypeDispose(&p);
  DK_nurbsSrfDispose(&f);
}

void BM_Patch(benchmark::State& state) {
  const int n = side(state);
  const bool binary = state.range(1) != 0, write = state.range(2) != 0;
  DK_Patch* patch_ = patch(n);
  DK_Prototype* p = prototype();
  DK_Stream written;
  // Unlike the surface writer, the binary patch writer takes the prototype as well, so it must
  // exist before this first write.
  if (binary) DK_patchWriteBinary(&written, patch_, p);
  else DK_patchWriteAscii(&written, patch_, "");
  for (auto _ : state) {
    if (write) {
      DK_Stream s;
      if (binary) DK_patchWriteBinary(&s, patch_, p);
      else DK_patchWriteAscii(&s, patch_, "");
      benchmark::DoNotOptimize(s.bytes.data());
    } else {
      DK_Stream s(written.bytes.data(), written.bytes.size());
      if (!binary) {
        std::string keyword;
        dk_readWord(&s, &keyword);
      }
      DK_Patch* r = binary ? DK_patchReadBinary(&s, p) : DK_patchReadAscii(&s);
      if (!r || !r->controlPoints) state.SkipWithError("patch not read back");
      DK_patchDispose(&r);
    }
  }
  per_point(state, static_cast<std::int64_t>(n) * n);
  state.SetLabel(std::string(binary ? "binary " : "ascii ") + (write ? "write" : "read"));
  DK_prototypeDispose(&p);
  DK_patchDispose(&patch_);
}

// Sides 100, 317 and 1000: 10^4, about 10^5 and 10^6 control points.
void sizes(benchmark::internal::Benchmark* b) {
  // The arguments arrive as range(0) side, range(1) binary and range(2) write: twelve cases per
  // benchmark, four for each side.
  for (int n : {100, 317, 1000})
    for (int binary : {1, 0})
      for (int write : {0, 1}) b->Args({n, binary, write});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_NurbsSurface)->Apply(sizes);
BENCHMARK(BM_Patch)->Apply(sizes);
