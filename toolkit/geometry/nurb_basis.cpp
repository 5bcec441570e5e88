// B-spline basis functions by the Cox-de Boor recurrence, with the
// divisions taken out into a table of knot-span reciprocals, for the
// uniform evaluation of NURB patches. The recurrence is evaluated as its
// triangle, level by level, so a high order costs order squared, not two
// to the power of the order.
#include <cstdint>
#include <vector>

#include "toolkit/geometry/nurb_patch.h"

namespace {

// The basis functions of order k - 1 (in lower) for the indices first ..
// first + count and of order k from them; values of order 1 are the spans.
void triangle(const double* knots, int first, int count, int k, double t, const double* r, int n,
              std::vector<double>& row, std::vector<double>& lower) {
  const int width = n + 1;
  const int span_count = count + k - 1;
  row.assign(static_cast<std::size_t>(span_count), 0.0);
  for (int i = 0; i < span_count; ++i)
    row[i] = knots[first + i] <= t && t < knots[first + i + 1] ? 1.0 : 0.0;
  lower = row;
  for (int j = 2; j <= k; ++j) {
    lower = row;
    const int m = span_count - (j - 1);
    for (int s = 0; s < m; ++s) {
      const int i = first + s;
      const double a = lower[s] * r[(j - 2) * width + i];
      const double b = lower[s + 1] * r[(j - 2) * width + i + 1];
      row[s] = (a == 0.0 && b == 0.0) ? 0.0 : (t - knots[i]) * a + (knots[i + j] - t) * b;
    }
  }
}

}  // namespace

void LX_Nurb_Reciprocals(const double* knots, int n, int k, double* out) {
  const int width = n + 1;
  for (int j = 1; j < k; ++j) {
    for (int i = 0; i <= n; ++i) {
      const double span = (i + j < n + k) ? knots[i + j] - knots[i] : 0.0;
      out[(j - 1) * width + i] = span != 0.0 ? 1.0 / span : 0.0;
    }
  }
}

double bspline_recurance(const double* knots, int i, int k, double t, int level, double* derivative,
                         const double* reciprocals, int n) {
  std::vector<double> row, lower;
  triangle(knots, i, 1, k, t, reciprocals, n, row, lower);
  if (level == 1 && derivative) {
    *derivative = 0.0;
    if (k > 1) {
      const int width = n + 1;
      const double a = lower[0] * reciprocals[(k - 2) * width + i];
      const double b = lower[1] * reciprocals[(k - 2) * width + i + 1];
      if (a != 0.0 || b != 0.0) *derivative = (k - 1) * (a - b);
    }
  }
  return row[0];
}

void compute_basis_fn(double* values, double* derivatives, const double* knots, std::int16_t n, std::int16_t k,
                      double t, const double* reciprocals) {
  const double last = knots[n + k - 1];
  if (t >= last) t = last - 1e-4;
  thread_local std::vector<double> row, lower;
  triangle(knots, 0, n, k, t, reciprocals, n, row, lower);
  const int width = n + 1;
  for (int i = 0; i < n; ++i) {
    values[i] = row[i];
    derivatives[i] = 0.0;
    if (k > 1) {
      const double a = lower[i] * reciprocals[(k - 2) * width + i];
      const double b = lower[i + 1] * reciprocals[(k - 2) * width + i + 1];
      if (a != 0.0 || b != 0.0) derivatives[i] = (k - 1) * (a - b);
    }
  }
}
