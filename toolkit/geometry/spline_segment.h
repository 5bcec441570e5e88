// The cubic spline segment evaluator: forward differences of one coordinate
// of one beta2-spline or cardinal-spline segment, so that the surface of
// revolution and the generalized cylinder step along their curves with
// additions only.
#pragma once
#include <cstdint>

// The segment runs between p1 and p2. basis 383 is the beta2-spline (t its
// tension, 0 the uniform cubic B-spline); every other code the cardinal
// spline (t = 0.5 Catmull-Rom). The derivative outputs are written only
// when derivative is 1.
void calc_fwd_diff(float* value, float* d1, float* d2, float* d3, float* deriv, float* deriv_d1, float* deriv_d2,
                   float p0, float p1, float p2, float p3, float h, std::int16_t derivative, std::int16_t basis,
                   float t);
