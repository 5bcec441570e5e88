// Softimage element file speed: mesh bodies of 10^4 to 10^6 quads read and
// written in both forms (the time per polygon should stay flat), and a
// function curve evaluated at every one of its keys (10^3 to 10^5 keys: by
// bisection the time per evaluation grows as log n, not n).
#include <benchmark/benchmark.h>

#include <cmath>

#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_prototype.h"

namespace {

// The rate flag multiplies items by iterations and divides by the elapsed time; the invert flag
// turns that into seconds per item, so a flat figure means linear cost.
void per_item(benchmark::State& state, std::int64_t items, const char* name) {
  state.counters[name] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}

// A grid of quads, a row of 1000 at a time.
DK_Mesh* grid(int quads) {
  // Rows are rounded up so that a partial last row still has its vertices: 10000 quads give 10
  // rows, 1500 give 2.
  const int columns = 1000, rows = (quads + columns - 1) / columns;
  DK_Mesh* m = DK_meshAllocate();
  m->nbVertices = (columns + 1) * (rows + 1);
  m->vertices = DK_vertexAllocate(m->nbVertices);
  for (int i = 0; i < m->nbVertices; ++i) {
    m->vertices[i].position[0] = static_cast<float>(i % (columns + 1));
    m->vertices[i].position[1] = static_cast<float>(i / (columns + 1));
  }
  m->nbPolygons = quads;
  m->polygons = DK_polygonAllocate(quads);
  for (int q = 0; q < quads; ++q) {
    // A row has columns + 1 = 1001 vertices, so v is the quad's first corner. For q = 1001, r = 1
    // and c = 1, v is 1002 and the corners run round the quad as 1002, 1003, 2004, 2003.
    const int r = q / columns, c = q % columns, v = r * (columns + 1) + c;
    DK_polygonInitializeVertex(&m->polygons[q], 4, v, v + 1, v + columns + 2, v + columns + 1);
    for (int n = 0; n < 4; ++n) m->polygons[q].nodes[n].normal[2] = 1.0f;
  }
  return m;
}

// The prototype matters to the binary form alone; the ascii writer gets an indent of two spaces
// instead, which BM_MeshRead counts on.
DK_Stream written(const DK_Mesh* m, bool binary, const DK_Prototype* prototype) {
  DK_Stream s;
  if (binary) DK_meshWriteBinary(&s, m, prototype);
  else DK_meshWriteAscii(&s, m, "  ");
  return s;
}

void BM_MeshWrite(benchmark::State& state) {
  const bool binary = state.range(1) != 0;
  DK_Mesh* m = grid(static_cast<int>(state.range(0)));
  DK_Prototype* prototype = nullptr;
  DK_prototypeInitMesh(&prototype, 1);
  for (auto _ : state) {
    DK_Stream s = written(m, binary, prototype);
    benchmark::DoNotOptimize(s.bytes.data());
  }
  per_item(state, state.range(0), "per_polygon");
  state.SetLabel(binary ? "binary" : "ascii");
  DK_prototypeDispose(&prototype);
  DK_meshDispose(&m);
}

void BM_MeshRead(benchmark::State& state) {
  const bool binary = state.range(1) != 0;
  DK_Mesh* m = grid(static_cast<int>(state.range(0)));
  DK_Prototype* prototype = nullptr;
  DK_prototypeInitMesh(&prototype, 1);
  DK_Stream s = written(m, binary, prototype);
  // The ascii reader starts behind the keyword. The 7 bytes are the newline, the two-space indent
  // given in written() and the four letters of "mesh"; another indent there needs another count
  // here.
  if (!binary) s = DK_Stream(s.bytes.data() + 7, s.bytes.size() - 7);  // after "\n  mesh"
  DK_meshDispose(&m);
  for (auto _ : state) {
    // All passes share one stream, and a read moves its position, so each pass has to go back to
    // the start.
    dk_seek(&s, 0);
    DK_Mesh* back = binary ? DK_meshReadBinary(&s, prototype) : DK_meshReadAscii(&s);
    if (!back || back->nbPolygons != state.range(0)) state.SkipWithError("the mesh did not read back");
    DK_meshDispose(&back);
  }
  per_item(state, state.range(0), "per_polygon");
  state.SetLabel(binary ? "binary" : "ascii");
  DK_prototypeDispose(&prototype);
}

void mesh_sizes(benchmark::internal::Benchmark* b) {
  for (int binary : {1, 0})
    for (int quads : {10000, 100000, 1000000}) b->Args({quads, binary});
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_MeshWrite)->Apply(mesh_sizes);
BENCHMARK(BM_MeshRead)->Apply(mesh_sizes);

void BM_FcurveValueAtEveryKey(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  DK_Fcurve* c = DK_fcurveAllocate();
  // nbKeys is a short, so the count is clamped before the cast; a larger n would otherwise wrap.
  // This is why the largest run below asks for 32767.
  c->nbKeys = static_cast<short>(n > 32767 ? 32767 : n);
  c->keys = DK_fcvkeyAllocate(c->nbKeys);
  for (int i = 0; i < c->nbKeys; ++i) {
    c->keys[i].time = static_cast<float>(i);
    c->keys[i].value = std::sin(static_cast<float>(i) * 0.01f);
    c->keys[i].interpolation = DK_FCV_SPLINE;
  }
  for (auto _ : state) {
    float sum = 0;
    // Half a step past key i falls between two keys, so the spline is really evaluated. The last
    // sample, nbKeys - 0.5, lies beyond the last key at nbKeys - 1.
    for (int i = 0; i < c->nbKeys; ++i) sum += DK_fcurveValue(c, static_cast<float>(i) + 0.5f);
    benchmark::DoNotOptimize(sum);
  }
  // Uses the clamped key count rather than n, since that is the number of evaluations made, and
  // reads it before the curve is disposed.
  per_item(state, c->nbKeys, "per_evaluation");
  DK_fcurveDispose(&c);
}
BENCHMARK(BM_FcurveValueAtEveryKey)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace
