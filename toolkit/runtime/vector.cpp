// Three-float vector arithmetic, tolerant normalisation, integer powers and
// point transforms, internal and as the public Lx_Vector_ calls.
#include <cmath>

#include "toolkit/runtime/vecmath.h"

// Supplies small vector operations on bare float pointers, wraps them as public calls on LdVector,
// and transforms point arrays by a matrix. direction builds on vecsub and LX_Normalize and takes a
// negative length as the sign of failure. Results may overwrite arguments, because each output
// either depends on its own component alone or is computed into locals first. The float and double
// array transforms share one template.
void vecscale(const float* v, float s, float* out) {
  out[0] = v[0] * s;
  out[1] = v[1] * s;
  out[2] = v[2] * s;
}

void vecadd(const float* a, const float* b, float* out) {
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
  out[2] = a[2] + b[2];
}

void vecsub(const float* a, const float* b, float* out) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

void veczero(float* v) { v[0] = v[1] = v[2] = 0.0f; }

void reflect_point(float* v) {
  v[0] = -v[0];
  v[1] = -v[1];
  v[2] = -v[2];
}

float LX_Normalize(float* v) {
  const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // The limit is on the squared length, so vectors shorter than about 0.001 take the path below.
  if (squared >= 1e-6) {
    const double length = std::sqrt(static_cast<double>(squared));
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / length);
    return static_cast<float>(length);
  }
  // Too short to divide safely: snap to the one axis that carries it, if any.
  int big = -1, bigs = 0, smalls = 0;
  for (int i = 0; i < 3; ++i) {
    const float a = std::fabs(v[i]);
    if (a > 1e-6) {
      big = i;
      ++bigs;
    } else if (a < 1e-6) {
      ++smalls;
    }
  }
  // (0.0005, 0, 0) becomes (1, 0, 0) and returns 0.0005, while (0.0005, 0.0005, 0) has two large
  // components and falls through to (0, 1, 0) and -1. A NaN counts as neither big nor small, so it
  // falls through too.
  if (bigs == 1 && smalls == 2) {
    const float magnitude = std::fabs(v[big]);
    const float unit = v[big] > 0.0f ? 1.0f : -1.0f;
    v[0] = v[1] = v[2] = 0.0f;
    v[big] = unit;
    return magnitude;
  }
  v[0] = 0.0f;
  v[1] = 1.0f;
  v[2] = 0.0f;
  return -1.0f;
}

float direction(const float* p, const float* q, float* out) {
  vecsub(p, q, out);
  const float length = LX_Normalize(out);
  // Only the failure value is replaced, as when p equals q; a difference snapped to an axis keeps
  // that axis. The caller still gets -1.
  if (length < 0.0f) {
    out[0] = 1.0f;
    out[1] = out[2] = 0.0f;
  }
  return length;
}

void cross_prod(const float* a, const float* b, LdHVector* out) {
  // All three products are finished before the write, so out may overlap a or b.
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  *out = {x, y, z, 1.0f};
}

void clamp_vector(float* v) {
  for (int i = 0; i < 3; ++i)
    if (v[i] > -0.01 && v[i] < 0.01) v[i] = 0.0f;
}

std::int16_t sign(std::int16_t n) { return n > 0 ? 1 : (n < 0 ? -1 : 0); }

float compute_power(float x, std::int16_t n) {
  // Negative exponents also give 1, not a reciprocal, and the cast to unsigned below sees only
  // positive values.
  if (n <= 0) return 1.0f;
  float result = 1.0f;
  // Squares x once per bit of n and multiplies in the powers whose bits are set: for n = 5, binary
  // 101, the result takes x and then x to the 4th.
  for (unsigned bits = static_cast<unsigned>(n); bits != 0; bits >>= 1) {
    if (bits & 1u) {
      // A negative base with an odd exponent gives 0 at the first bit, but an even exponent
      // squares the sign away first: -2 to the 2nd gives 4.
      result *= x;
      // Shading powers of tiny or negative bases are taken as 0.
      if (result < 1e-10) return 0.0f;
    }
    x *= x;
    // Once x is flushed to 0, a remaining set bit makes the whole result 0; with no bits left, the
    // result stands.
    if (x < 1e-10) x = 0.0f;
  }
  return result;
}

// Public forms on LdVector.

void Lx_Vector_Scale(const LdVector* v, float s, LdVector* out) { vecscale(&v->x, s, &out->x); }
// These wrappers pass the address of x to code that indexes 0 to 2, so LdVector must keep x, y and
// z as adjacent floats in that order.
void Lx_Vector_Add(const LdVector* a, const LdVector* b, LdVector* out) { vecadd(&a->x, &b->x, &out->x); }
void Lx_Vector_Subtract(const LdVector* a, const LdVector* b, LdVector* out) {
  vecsub(&a->x, &b->x, &out->x);
}
void Lx_Vector_Zero(LdVector* v) { veczero(&v->x); }
void Lx_Vector_Reflect(LdVector* v) { reflect_point(&v->x); }

float Lx_Vector_Normalize(LdVector* v) {
  LdVector copy = *v;
  const float length = LX_Normalize(&copy.x);
  *v = copy;
  return length;
}

float Lx_Vector_Direction(const LdVector* p, const LdVector* q, LdVector* out) {
  return direction(&p->x, &q->x, &out->x);
}

void Lx_Compute_Cross_Product(const LdVector* a, const LdVector* b, LdVector* out) {
  // cross_prod writes four floats, one more than an LdVector holds, so it needs this temporary.
  LdHVector h;
  cross_prod(&a->x, &b->x, &h);
  *out = {h.x, h.y, h.z};
}

float Lx_Compute_Power(float x, std::int16_t n) { return compute_power(x, n); }

namespace {

// One transform loop for float and double points; T is the arithmetic type.
// The matrix and flags are taken by value: out may overlap them as far as
// the compiler knows, and copies keep them in registers across the writes.
template <typename T, typename Point>
void transform_points(int count, bool row_vector, bool no_divide, bool fx, bool fy, bool fz,
                      const Point* points, const LdMatrix m, Point* out) {
  for (int n = 0; n < count; ++n) {
    // Each point is read whole before its output is written, so out may be the same array as
    // points; an array shifted by some elements would overwrite points not yet read.
    const T x = points[n].x, y = points[n].y, z = points[n].z;
    T r[3], w;
    // Row vectors take the translation from row 3 and w from column 3; column vectors take them
    // the other way round.
    if (row_vector) {
      for (int c = 0; c < 3; ++c) r[c] = x * T(m[0][c]) + y * T(m[1][c]) + z * T(m[2][c]) + T(m[3][c]);
      w = x * T(m[0][3]) + y * T(m[1][3]) + z * T(m[2][3]) + T(m[3][3]);
    } else {
      for (int c = 0; c < 3; ++c) r[c] = T(m[c][0]) * x + T(m[c][1]) * y + T(m[c][2]) * z + T(m[c][3]);
      w = T(m[3][0]) * x + T(m[3][1]) * y + T(m[3][2]) * z + T(m[3][3]);
    }
    // Division is skipped for w within 0.0001 of 1, and also for w at or below 0.0001, including
    // zero and negatives. A w of 2 turns (4, 6, 8) into (2, 3, 4); a w of -2 leaves it as it is.
    if (!no_divide && (w < T(0.9999) || w > T(1.0001)) && w > T(1e-4)) {
      const T inv = T(1) / w;
      for (int c = 0; c < 3; ++c) r[c] *= inv;
    }
    // A component whose flag is off is not written, so out keeps what it held there.
    if (fx) out[n].x = r[0];
    if (fy) out[n].y = r[1];
    if (fz) out[n].z = r[2];
  }
}

}  // namespace

void Lx_Vector_Transform(int count, std::int16_t row_vector, std::int16_t no_divide,
                         std::int16_t x_flag, std::int16_t y_flag, std::int16_t z_flag,
                         const LdVector* points, const LdMatrix* matrix, LdVector* out) {
  transform_points<float>(count, row_vector != 0, no_divide != 0, x_flag != 0, y_flag != 0,
                          z_flag != 0, points, *matrix, out);
}

void Lx_DblVector_Transform(int count, std::int16_t row_vector, std::int16_t no_divide,
                            std::int16_t x_flag, std::int16_t y_flag, std::int16_t z_flag,
                            const LdDoubleVector* points, const LdMatrix* matrix,
                            LdDoubleVector* out) {
  // With T as double, the matrix entries are widened before the products, and the w tests run in
  // double as well.
  transform_points<double>(count, row_vector != 0, no_divide != 0, x_flag != 0, y_flag != 0,
                           z_flag != 0, points, *matrix, out);
}
