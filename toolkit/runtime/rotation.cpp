// Euler angles in the 24 axis orders (the encoding and axis tables of the
// published Graphics Gems IV conversion), heading/pitch/bank, and
// angle-axis pairs with their clamping to half a turn. Euler conversions
// work on column-vector matrices, the transpose of the toolkit's layout.
#include <cmath>
#include <numbers>
#include <utility>

#include "toolkit/runtime/matrix.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The axes and flags an order code stands for (its low five bits).
struct EulerOrder {
  // Matrix indices from 0 to 2, always three different ones; when repeated is set, the last turn
  // is about i again and k is just the remaining axis.
  int i, j, k;
  bool rotating, repeated, odd;
};

// Bit 0 sets rotating, bit 1 repeated, bit 2 odd, and bits 3 and 4 pick the first axis. Code 0
// gives axes 0, 1, 2; code 4 gives 0, 2, 1. The fourth entry of each table keeps every code in
// range: a first-axis field of 3 reads as 0, and i + 1 can reach 3.
EulerOrder decode_order(unsigned code) {
  static constexpr int kFirst[4] = {0, 1, 2, 0};
  static constexpr int kNext[4] = {1, 2, 0, 1};
  EulerOrder o;
  o.rotating = (code & 1u) != 0;
  o.repeated = ((code >> 1) & 1u) != 0;
  o.odd = ((code >> 2) & 1u) != 0;
  const int p = o.odd ? 1 : 0;
  o.i = kFirst[(code >> 3) & 3u];
  o.j = kNext[o.i + p];
  o.k = kNext[o.i + 1 - p];
  return o;
}

// The order code held in a double; values no integer can hold give 0.
unsigned order_code(double order) {
  // Written as a negated "less than" so that NaN is caught too; the limit lies just under 2^63,
  // beyond which the cast to long long is undefined.
  if (!(std::fabs(order) < 9.2e18)) return 0;
  return static_cast<unsigned>(static_cast<long long>(order));
}

}  // namespace

void Lx_SetEulerAngles(float a1, float a2, float a3, int order, LdEulerAngles* ea) {
  *ea = {a1, a2, a3, static_cast<double>(order)};
}

void Lx_Euler2Q(const LdEulerAngles* ea, LdQuaternion* q) {
  const EulerOrder o = decode_order(order_code(ea->order));
  double a1 = ea->a1, a2 = ea->a2, a3 = ea->a3;
  // Turns about moving axes equal the same turns about fixed axes taken in reverse, so swapping
  // the outer angles lets one set of formulas serve both.
  if (o.rotating) std::swap(a1, a3);
  if (o.odd) a2 = -a2;
  const double ci = std::cos(a1 * 0.5), cj = std::cos(a2 * 0.5), ch = std::cos(a3 * 0.5);
  const double si = std::sin(a1 * 0.5), sj = std::sin(a2 * 0.5), sh = std::sin(a3 * 0.5);
  const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  double a[3], w;
  if (o.repeated) {
    a[o.i] = cj * (cs + sc);
    a[o.j] = sj * (cc + ss);
    a[o.k] = sj * (cs - sc);
    w = cj * (cc - ss);
  } else {
    a[o.i] = cj * sc - sj * cs;
    a[o.j] = cj * ss + sj * cc;
    a[o.k] = cj * cs - sj * sc;
    w = cj * cc + sj * ss;
  }
  // Completes the sign change made to a2 above; an odd order needs both. For order 0 with a1 a
  // quarter turn and the rest 0, the result is x = w = 0.7071.
  if (o.odd) a[o.j] = -a[o.j];
  *q = {a[0], a[1], a[2], w};
}

void Lx_Euler2Matrix(const LdEulerAngles* ea, LdMatrix* matrix) {
  const EulerOrder o = decode_order(order_code(ea->order));
  double a1 = ea->a1, a2 = ea->a2, a3 = ea->a3;
  if (o.rotating) std::swap(a1, a3);
  // Here all three angles change sign, unlike in Lx_Euler2Q, because the matrix has no later
  // correction for odd orders.
  if (o.odd) a1 = -a1, a2 = -a2, a3 = -a3;
  const double ci = std::cos(a1), cj = std::cos(a2), ch = std::cos(a3);
  const double si = std::sin(a1), sj = std::sin(a2), sh = std::sin(a3);
  const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  make_identity(matrix);
  auto& m = matrix->m;
  const int i = o.i, j = o.j, k = o.k;
  auto set = [&](int r, int c, double v) { m[r][c] = static_cast<float>(v); };
  if (o.repeated) {
    set(i, i, cj), set(i, j, sj * si), set(i, k, sj * ci);
    set(j, i, sj * sh), set(j, j, -cj * ss + cc), set(j, k, -cj * cs - sc);
    set(k, i, -sj * ch), set(k, j, cj * sc + cs), set(k, k, cj * cc - ss);
  } else {
    set(i, i, cj * ch), set(i, j, sj * sc - cs), set(i, k, sj * cc + ss);
    set(j, i, cj * sh), set(j, j, sj * ss + cc), set(j, k, sj * cs - sc);
    set(k, i, -sj), set(k, j, cj * si), set(k, k, cj * ci);
  }
}

// Inverts the products Lx_Euler2Matrix writes, so it expects the same column-vector layout. Angles
// may come back as an equivalent triple: a2 is taken from 0 to pi for repeated orders and from
// -pi/2 to pi/2 for the others, before the odd sign change.
void Lx_Matrix2Euler(const LdMatrix* matrix, int order, LdEulerAngles* ea) {
  // 16 times the single-precision epsilon.
  constexpr double kTolerance = 1.9073486328125e-6;
  const EulerOrder o = decode_order(static_cast<unsigned>(order));
  const auto& m = matrix->m;
  const int i = o.i, j = o.j, k = o.k;
  auto at = [&](int r, int c) { return static_cast<double>(m[r][c]); };
  double a1, a2, a3;
  if (o.repeated) {
    const double sy = std::sqrt(at(i, j) * at(i, j) + at(i, k) * at(i, k));
    if (sy > kTolerance) {
      a1 = std::atan2(at(i, j), at(i, k));
      a2 = std::atan2(sy, at(i, i));
      a3 = std::atan2(at(j, i), -at(k, i));
    } else {
      // With the middle sine near 0 the outer turns share one axis and only their combination is
      // known. Taking a3 as 0 reduces these two elements to -sin(a1) and cos(a1).
      a1 = std::atan2(-at(j, k), at(j, j));
      a2 = std::atan2(sy, at(i, i));
      a3 = 0.0;
    }
  } else {
    const double cy = std::sqrt(at(i, i) * at(i, i) + at(j, i) * at(j, i));
    if (cy > kTolerance) {
      a1 = std::atan2(at(k, j), at(k, k));
      a2 = std::atan2(-at(k, i), cy);
      a3 = std::atan2(at(j, i), at(i, i));
    } else {
      // The middle angle is near a quarter turn, where the outer turns again merge; the same two
      // elements give a1 once a3 is 0.
      a1 = std::atan2(-at(j, k), at(j, j));
      a2 = std::atan2(-at(k, i), cy);
      a3 = 0.0;
    }
  }
  if (o.odd) a1 = -a1, a2 = -a2, a3 = -a3;
  // Undoes the swap made when building, so for rotating orders the angle fixed at 0 above ends up
  // in a1.
  if (o.rotating) std::swap(a1, a3);
  *ea = {a1, a2, a3, static_cast<double>(order)};
}

void Lx_Q2Euler(const LdQuaternion* q, int order, LdEulerAngles* ea) {
  const double n = q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
  // Dividing by the squared length lets a quaternion of any nonzero length give a pure rotation; a
  // zero one gives the identity matrix.
  const double s = n > 0.0 ? 2.0 / n : 0.0;
  const double xs = q->x * s, ys = q->y * s, zs = q->z * s;
  const double wx = q->w * xs, wy = q->w * ys, wz = q->w * zs;
  const double xx = q->x * xs, xy = q->x * ys, xz = q->x * zs;
  const double yy = q->y * ys, yz = q->y * zs, zz = q->z * zs;
  LdMatrix column;
  make_identity(&column);
  auto& m = column.m;
  m[0][0] = static_cast<float>(1.0 - (yy + zz));
  m[0][1] = static_cast<float>(xy - wz);
  m[0][2] = static_cast<float>(xz + wy);
  m[1][0] = static_cast<float>(xy + wz);
  m[1][1] = static_cast<float>(1.0 - (xx + zz));
  m[1][2] = static_cast<float>(yz - wx);
  m[2][0] = static_cast<float>(xz - wy);
  m[2][1] = static_cast<float>(yz + wx);
  m[2][2] = static_cast<float>(1.0 - (xx + yy));
  Lx_Matrix2Euler(&column, order, ea);
}

// Fills the three angles only; ea->order keeps what the caller had there.
void Lx_Matrix2HPB(const LdMatrix* matrix, LdEulerAngles* ea) {
  const auto& m = matrix->m;
  double p = m[2][1];
  // Rounding can leave the element slightly beyond 1, where asin would return NaN.
  if (p > 1.0) p = 1.0;
  if (p < -1.0) p = -1.0;
  const double r = std::asin(p);
  const double c = std::cos(r);
  ea->a1 = -r;
  // Within about 0.03 degrees of straight up or down the divisions lose meaning, so a3 is set to 0
  // and a2 takes the whole remaining turn.
  if (std::fabs(c) > 0.0005) {
    ea->a2 = std::atan2(m[2][0] / c, m[2][2] / c);
    ea->a3 = std::atan2(m[0][1] / c, m[1][1] / c);
  } else {
    ea->a2 = std::atan2(-double(m[0][2]), double(m[0][0]));
    ea->a3 = 0.0;
  }
}

void Lx_MakeAngleAxisPositive(LdVector* axis, double* angle) {
  if (*angle < 0.0) {
    *angle = -*angle;
    axis->x = -axis->x;
    axis->y = -axis->y;
    axis->z = -axis->z;
  }
}

// Leaves an angle from 0 to pi, reversing the axis where needed: 270 degrees becomes -90, then 90
// about the opposite axis. NaN passes through unchanged.
void Lx_ClampAngleAxisTo180(LdVector* axis, double* angle) {
  Lx_MakeAngleAxisPositive(axis, angle);
  if (*angle > kTwoPi) {
    // Infinity would never shrink in the subtraction loop below.
    if (!std::isfinite(*angle)) {
      *angle = std::nan("");
    } else if (*angle > 1e6 * kTwoPi) {
      // Too many turns to take off one by one.
      *angle = std::fmod(*angle, kTwoPi);
    } else {
      while (*angle > kTwoPi) *angle -= kTwoPi;
    }
  }
  if (std::fabs(*angle) > kPi) *angle -= kTwoPi;
  Lx_MakeAngleAxisPositive(axis, angle);
}

// Scales the caller's axis to unit length in place, and clamping may reverse it too, while the
// caller's own angle stays as it was.
void Lx_AngleAxis2Q(LdVector* axis, double angle, LdQuaternion* q, std::int16_t clamp) {
  const double length =
      std::sqrt(double(axis->x) * axis->x + double(axis->y) * axis->y + double(axis->z) * axis->z);
  // Too short to give a direction: the result is no rotation, and the axis is left untouched.
  if (length < 1e-10) {
    *q = {0.0, 0.0, 0.0, 1.0};
    return;
  }
  axis->x = static_cast<float>(axis->x / length);
  axis->y = static_cast<float>(axis->y / length);
  axis->z = static_cast<float>(axis->z / length);
  if (clamp) Lx_ClampAngleAxisTo180(axis, &angle);
  const double s = std::sin(angle * 0.5);
  *q = {axis->x * s, axis->y * s, axis->z * s, std::cos(angle * 0.5)};
}

// Also changes q, which is normalized and has its tiny components snapped. The angle runs from 0
// to two pi.
void Lx_Q2AngleAxis(LdQuaternion* q, LdVector* axis, double* angle) {
  Lx_QNormalize(q, q);
  if (std::fabs(q->x) < 1e-6) q->x = 0.0;
  if (std::fabs(q->y) < 1e-6) q->y = 0.0;
  if (std::fabs(q->z) < 1e-6) q->z = 0.0;
  // Keeps acos within its domain and makes turns under about 0.05 degrees exactly 0. At either end
  // the sine is near 0, so the axis comes out as zero instead of being divided by it.
  if (q->w > 0.9999999) q->w = 1.0;
  if (q->w < -0.9999999) q->w = -1.0;
  const double half = std::acos(q->w);
  *angle = 2.0 * half;
  const double s = std::sin(half);
  if (s > -1e-8 && s < 1e-8)
    *axis = {0.0f, 0.0f, 0.0f};
  else
    *axis = {static_cast<float>(q->x / s), static_cast<float>(q->y / s), static_cast<float>(q->z / s)};
}

// A three-quarter turn about x, with w = -0.7071, becomes a quarter turn about -x, with w =
// 0.7071. A zero axis from the first call makes the second return the identity.
void Lx_QClampAngleAxisTo180(LdQuaternion* q) {
  LdVector axis;
  double angle;
  Lx_Q2AngleAxis(q, &axis, &angle);
  Lx_AngleAxis2Q(&axis, angle, q, 1);
}
