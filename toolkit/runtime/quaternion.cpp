// Quaternion algebra (scalar last, Hamilton product), the rotation matrix of
// a quaternion, and spherical interpolation: plain, the spline form between
// key frames, and the form for key-frame rotations of a turn or more.
#include <cmath>
#include <numbers>

#include "toolkit/runtime/matrix.h"

namespace {

// Does quaternion arithmetic on plain x, y, z, w records and builds the interpolation of rotations
// on it. The functions keep no state and read their inputs before writing the result, so out may
// also be an input. Lx_QMultipleSlerpWithDerivs picks a stretch of a long turn and hands it to
// Lx_QSlerpWithDerivs or Lx_QSlerp; the spline itself is three slerps. The interpolation takes the
// dot product as a cosine and does not normalize, so it needs unit quaternions.
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

// Only w is clamped; x, y and z are stored as given and nothing is normalized.
void Lx_QSet(LdQuaternion* q, float x, float y, float z, float w) {
  if (w > 1.0f) w = 1.0f;
  if (w < -1.0f) w = -1.0f;
  *q = {x, y, z, w};
}

void Lx_QConjugate(const LdQuaternion* q, LdQuaternion* out) { *out = {-q->x, -q->y, -q->z, q->w}; }
void Lx_QNegate(const LdQuaternion* q, LdQuaternion* out) { *out = {-q->x, -q->y, -q->z, -q->w}; }

void Lx_QScale(const LdQuaternion* q, double factor, LdQuaternion* out) {
  *out = {q->x * factor, q->y * factor, q->z * factor, q->w * factor};
}

void Lx_QMultiply(const LdQuaternion* a, const LdQuaternion* b, LdQuaternion* out) {
  const LdQuaternion r = {
      a->w * b->x + a->x * b->w + a->y * b->z - a->z * b->y,
      a->w * b->y + a->y * b->w + a->z * b->x - a->x * b->z,
      a->w * b->z + a->z * b->w + a->x * b->y - a->y * b->x,
      a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z,
  };
  *out = r;
}

// Returns the factor applied, one over the squared norm: (0, 0, 0, 2) gives 0.25 and an inverse
// with w 0.5. A zero quaternion takes the factor 1 and stays zero.
double Lx_QInvert(const LdQuaternion* q, LdQuaternion* out) {
  const float n = static_cast<float>(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
  const float r = n == 0.0f ? 1.0f : 1.0f / n;
  *out = {-q->x * r, -q->y * r, -q->z * r, q->w * r};
  return r;
}

// It is b that is divided: the result is b times the inverse of a, the turn that leads from a to
// b.
void Lx_QDivide(const LdQuaternion* a, const LdQuaternion* b, LdQuaternion* out) {
  LdQuaternion inv;
  Lx_QInvert(a, &inv);
  Lx_QMultiply(b, &inv, out);
}

double Lx_QDot(const LdQuaternion* a, const LdQuaternion* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

double Lx_QNormalize(const LdQuaternion* q, LdQuaternion* out) {
  const double norm = std::sqrt(Lx_QDot(q, q));
  if (norm < 1e-10) {
    *out = {0.0, 0.0, 0.0, 1.0};
    return 0.0;
  }
  *out = {q->x / norm, q->y / norm, q->z / norm, q->w / norm};
  return norm;
}

// The length of q cancels out, in atan2 and in the division by v. With no vector part there is no
// axis, so out is zero, yet the half angle returned is still pi when w is negative.
double Lx_QLog(const LdQuaternion* q, LdQuaternion* out) {
  const double v = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
  const double half = std::atan2(v, q->w);
  if (v == 0.0)
    *out = {0.0, 0.0, 0.0, 0.0};
  else
    *out = {q->x * half / v, q->y * half / v, q->z * half / v, 0.0};
  return half;
}

double LX_QLogDifference(const LdQuaternion* a, const LdQuaternion* b, LdQuaternion* out) {
  LdQuaternion d;
  Lx_QDivide(a, b, &d);
  return Lx_QLog(&d, out);
}

double Lx_QExp(const double* v, LdQuaternion* out) {
  const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // sin(r) / r tends to 1 as r goes to 0, so the small case avoids 0 / 0.
  const double f = r <= 1e-10 ? 1.0 : std::sin(r) / r;
  const double c = std::cos(r);
  *out = {v[0] * f, v[1] * f, v[2] * f, c};
  return c;
}

// For a unit axis the result is perpendicular to q and as long as q. A quarter circle between
// quaternions is a half turn in space, which is why the callers below count in steps of pi.
void Lx_QRotate90OnAxis(const LdQuaternion* q, const LdVector* axis, LdQuaternion* out) {
  const LdQuaternion pure = {axis->x, axis->y, axis->z, 0.0};
  Lx_QMultiply(&pure, q, out);
}

void Lx_Matrix_Q2RotationMatrix(const LdQuaternion* q, LdMatrix* matrix) {
  make_identity(matrix);
  const double n = Lx_QDot(q, q);
  if (std::fabs(n) < 1e-6) return;
  // Dividing by the squared norm lets q have another length than 1: (0, 0, 1, 1) has n = 2 and s =
  // 1, which makes row 0 (0, 1, 0) and row 1 (-1, 0, 0), a quarter turn about z. Each row is the
  // image of one axis.
  const double s = 2.0 / n;
  const double xs = q->x * s, ys = q->y * s, zs = q->z * s;
  const double wx = q->w * xs, wy = q->w * ys, wz = q->w * zs;
  const double xx = q->x * xs, xy = q->x * ys, xz = q->x * zs;
  const double yy = q->y * ys, yz = q->y * zs, zz = q->z * zs;
  auto& m = matrix->m;
  m[0][0] = static_cast<float>(1.0 - (yy + zz));
  m[0][1] = static_cast<float>(xy + wz);
  m[0][2] = static_cast<float>(xz - wy);
  m[1][0] = static_cast<float>(xy - wz);
  m[1][1] = static_cast<float>(1.0 - (xx + zz));
  m[1][2] = static_cast<float>(yz + wx);
  m[2][0] = static_cast<float>(xz + wy);
  m[2][1] = static_cast<float>(yz - wx);
  m[2][2] = static_cast<float>(1.0 - (xx + yy));
}

// The sign of b is not flipped to find the shorter way: a negative dot product gives the longer
// arc, which key frames can ask for.
void Lx_QSlerp(const LdQuaternion* a, const LdQuaternion* b, double t, LdQuaternion* out) {
  double d = Lx_QDot(a, b);
  if (1.0 + d > 1e-6) {
    double f, g;
    if (1.0 - d > 1e-6) {
      if (d > 1.0) d = 1.0;
      if (d < -1.0) d = -1.0;
      const double omega = std::acos(d);
      const double sin_omega = std::sin(omega);
      f = std::sin((1.0 - t) * omega) / sin_omega;
      g = std::sin(t * omega) / sin_omega;
    } else {
      // Nearly equal ends would divide by a sine close to zero; straight weights differ too little
      // to matter here.
      f = 1.0 - t;
      g = t;
    }
    *out = {f * a->x + g * b->x, f * a->y + g * b->y, f * a->z + g * b->z, f * a->w + g * b->w};
    return;
  }
  // Nearly opposite: turn through a perpendicular quaternion.
  const LdQuaternion e = {-a->y, a->x, -a->w, a->z};
  // The weights start at a (1, 0), reach e (0, 1) at t = 0.5 and end at -a (-1, 0), which is b to
  // within the tolerance.
  const double f = std::sin((0.5 - t) * kPi), g = std::sin(t * kPi);
  *out = {f * a->x + g * e.x, f * a->y + g * e.y, f * a->z + g * e.z, f * a->w + g * e.w};
}

void Lx_QSlerpWithDerivs(const LdQuaternion* key0, const LdQuaternion* ctrl0,
                         const LdQuaternion* ctrl1, const LdQuaternion* key1, double t,
                         LdQuaternion* out) {
  LdQuaternion keys, ctrls;
  Lx_QSlerp(key0, key1, t, &keys);
  Lx_QSlerp(ctrl0, ctrl1, t, &ctrls);
  // The weight is 0 at t = 0 and t = 1, so the curve meets both keys, and at most 0.5, halfway.
  Lx_QSlerp(&keys, &ctrls, 2.0 * t * (1.0 - t), out);
}

namespace {

// Whole turns in an angle: a loop for ordinary angles, whose rounding the
// key frames were made with, and a division for angles too big to loop over
// (an infinite one leaves NaN rather than looping for ever).
double remove_turns(double angle, bool keep_last_turn, int* turns) {
  constexpr double kLoopLimit = 1e6 * kTwoPi;
  *turns = 0;
  if (!std::isfinite(angle)) return std::nan("");
  if (angle > kLoopLimit) {
    double whole = std::floor(angle / kTwoPi);
    // With keep_last_turn the rest lies above 0 and up to a full turn, otherwise from 0 to just
    // below one: 4 pi gives 1 turn and 2 pi, or 2 turns and 0.
    if (keep_last_turn && whole * kTwoPi >= angle) whole -= 1.0;
    *turns = whole > 2e9 ? 2000000000 : static_cast<int>(whole);
    return angle - whole * kTwoPi;
  }
  while (keep_last_turn ? angle > kTwoPi : angle >= kTwoPi) {
    angle -= kTwoPi;
    ++*turns;
  }
  return angle;
}

}  // namespace

void Lx_QMultipleSlerpWithDerivs(double total_angle, const LdQuaternion* key0,
                                 const LdQuaternion* ctrl0, const LdQuaternion* ctrl1,
                                 const LdQuaternion* key1, const LdVector* axis, double t,
                                 LdQuaternion* out) {
  // Written as a negation so that a NaN angle also takes the plain spline.
  if (!(total_angle >= kTwoPi)) {
    Lx_QSlerpWithDerivs(key0, ctrl0, ctrl1, key1, t, out);
    return;
  }
  double l = t * total_angle;
  int turns = 0;
  const double rest = remove_turns(total_angle, true, &turns);
  LdQuaternion r;
  if (l < kPi) {
    // Inside the first half turn.
    Lx_QRotate90OnAxis(key0, axis, &r);
    Lx_QSlerpWithDerivs(key0, ctrl0, &r, &r, l / kPi, out);
    return;
  }
  // The bracket is the whole angle in half turns, so s is 1 at the end and 0 one half turn before
  // it. For 5 pi at t = 0.9, l is 4.5 pi, and 4.5 - (4 + 1) + 1 gives 0.5.
  const double s = l / kPi - (2.0 * turns + rest / kPi) + 1.0;
  if (s > 0.0) {
    // Inside the last half turn.
    Lx_QRotate90OnAxis(key1, axis, &r);
    // Negated, r lies a quarter circle before key1 instead of after it, so the curve runs into
    // key1 in the sense of the turn.
    Lx_QNegate(&r, &r);
    Lx_QSlerpWithDerivs(&r, &r, ctrl1, key1, s, out);
    return;
  }
  int ignored = 0;
  l = remove_turns(l, false, &ignored);
  Lx_QRotate90OnAxis(key0, axis, &r);
  // The weight runs up to 2 here: past r the slerp goes on round to -key0, the same rotation as
  // key0, where the next turn begins.
  Lx_QSlerp(key0, &r, l / kPi, out);
}
