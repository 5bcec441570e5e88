// Forward differences of a cubic spline segment p(u) = A (B u^3 + C u^2 + E u + D).
#include "toolkit/geometry/spline_segment.h"

#include "toolkit/geometry/primitive_records.h"

// Turns four control values into a cubic's coefficients, then into the start value and differences
// for step h. The caller advances by adding d1 to the value, d2 to d1 and d3 to d2, in that order.
void calc_fwd_diff(float* value, float* d1, float* d2, float* d3, float* deriv, float* deriv_d1, float* deriv_d2,
                   float p0, float p1, float p2, float p3, float h, std::int16_t derivative, std::int16_t basis,
                   float t) {
  const double P0 = p0, P1 = p1, P2 = p2, P3 = p3, T = t;
  float A, B, C, E, D;
  if (basis == LX_BASIS_BETA2) {
    A = static_cast<float>(2.0 / (T + 12.0));
    B = static_cast<float>(-P0 + (T + 3.0) * P1 - (T + 3.0) * P2 + P3);
    C = static_cast<float>(3.0 * P0 - 1.5 * (T + 4.0) * P1 + 1.5 * (T + 2.0) * P2);
    E = static_cast<float>(3.0 * (P2 - P0));
    // With t = 0 and points 0, 6, 12, D is 36 and A is 1/6, so the segment starts at 6.
    D = static_cast<float>(P0 + 0.5 * (T + 8.0) * P1 + P2);
  } else {
    A = 1.0f;
    B = static_cast<float>(-T * P0 + (2.0 - T) * P1 + (T - 2.0) * P2 + T * P3);
    C = static_cast<float>(2.0 * T * P0 + (T - 3.0) * P1 + (3.0 - 2.0 * T) * P2 - T * P3);
    E = static_cast<float>(T * (P2 - P0));
    // The cardinal curve passes through its points, so it starts exactly at p1.
    D = p1;
  }
  const float h2 = h * h;
  const float h3 = h2 * h;
  *value = A * D;
  *d1 = A * (B * h3 + C * h2 + E * h);
  *d2 = A * (6.0f * B * h3 + 2.0f * C * h2);
  *d3 = A * 6.0f * B * h3;
  if (derivative == 1) {
    *deriv = A * E;
    *deriv_d1 = A * (3.0f * B * h2 + 2.0f * C * h);
    *deriv_d2 = A * 6.0f * B * h2;
  }
}
