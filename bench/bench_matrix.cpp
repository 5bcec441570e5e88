// Matrix library speed: 4x4 products, affine inversion and row-vector
// point transforms.
#include <benchmark/benchmark.h>

#include <vector>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"

namespace {

// Starts from the identity because the later calls build on m. An angle of 30 turns 30 about X and
// 15 about Y; the scale factors are all nonzero, so the result can be inverted.
LdMatrix sample_matrix(float angle) {
  LdMatrix m;
  make_identity(&m);
  rot_matrix(&m, LX_CODE_XAXIS, angle, 0);
  rot_matrix(&m, LX_CODE_YAXIS, angle * 0.5f, 0);
  scale_matrix(&m, 1.5f, 0.75f, 2.0f, 0);
  trans_matrix(&m, 1.0f, -2.0f, 3.0f, 0);
  return m;
}

void BM_MatrixMultiply(benchmark::State& state) {
  LdMatrix a = sample_matrix(30), b = sample_matrix(-45), c;
  for (auto _ : state) {
    // Letting the address escape makes the compiler assume the matrix may have changed, so the
    // product cannot be moved out of the loop.
    benchmark::DoNotOptimize(&a);
    matrix_mult_2(&a, &b, &c);
    benchmark::DoNotOptimize(&c);
  }
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixMultiplyPublic(benchmark::State& state) {
  LdMatrix a = sample_matrix(30), b = sample_matrix(-45), c;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&a);
    // Same operands as BM_MatrixMultiply with a count of 1, so the difference between the two
    // timings is the cost of the public entry.
    Lx_Matrix_Multiply(1, &a, &b, &c);
    benchmark::DoNotOptimize(&c);
  }
}
BENCHMARK(BM_MatrixMultiplyPublic);

void BM_MatrixInvert(benchmark::State& state) {
  LdMatrix a = sample_matrix(30), inv;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&a);
    benchmark::DoNotOptimize(InvertMatrix(&a, &inv));
    benchmark::DoNotOptimize(&inv);
  }
}
BENCHMARK(BM_MatrixInvert);

void BM_PointTransform(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  std::vector<LdVector> points(count), out(count);
  // The remainder takes the sign of -i, so z runs from 0 down to -12: point 15 is (15, 1, -2).
  for (int i = 0; i < count; ++i) points[i] = {float(i), float(i % 7), float(-i % 13)};
  const LdMatrix m = sample_matrix(30);
  for (auto _ : state) {
    Lx_Vector_Transform(count, 1, 1, 1, 1, 1, points.data(), &m, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
// One point shows mainly the cost of a call, 4096 the cost per point.
BENCHMARK(BM_PointTransform)->Arg(1)->Arg(4096);

void BM_PointTransformDivide(benchmark::State& state) {
  const int count = 4096;
  std::vector<LdVector> points(count), out(count);
  for (int i = 0; i < count; ++i) points[i] = {float(i), float(i % 7), float(-i % 13)};
  LdMatrix m = sample_matrix(30);
  // For row vectors this gives w' = 1 + 0.01 z; with z between -12 and 0 it stays between 0.88 and
  // 1, so the divisor never reaches zero.
  m[2][3] = 0.01f;  // a perspective term: w' varies per point
  for (auto _ : state) {
    Lx_Vector_Transform(count, 1, 0, 1, 1, 1, points.data(), &m, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PointTransformDivide);

}  // namespace
