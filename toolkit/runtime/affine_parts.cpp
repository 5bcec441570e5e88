// Affine parts of a matrix (translation, rotation, stretch rotation, stretch
// factors, mirror sign) by polar and spectral decomposition, with the
// stretch frame's axes permuted to the rotation nearest the identity; the
// rebuild of a matrix from its parts and the parts of the inverse.
#include <cmath>
#include <utility>

#include "toolkit/runtime/matrix.h"

namespace {

LdQuaternion mul(const LdQuaternion& a, const LdQuaternion& b) {
  LdQuaternion r;
  Lx_QMultiply(&a, &b, &r);
  return r;
}

// Inverts the rotation only for a unit quaternion, since nothing is divided by the squared length.
LdQuaternion conj(const LdQuaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Through Lx_QSet, so the parts pass through single precision.
LdQuaternion qset(double x, double y, double z, double w) {
  LdQuaternion q;
  Lx_QSet(&q, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
          static_cast<float>(w));
  return q;
}

// ka[0..2] rotated by one place: (k2, k0, k1) when down, else (k1, k2, k0).
void cycle(float* ka, bool down) {
  if (down) {
    const float t = ka[2];
    ka[2] = ka[1], ka[1] = ka[0], ka[0] = t;
  } else {
    const float t = ka[0];
    ka[0] = ka[1], ka[1] = ka[2], ka[2] = t;
  }
}

}  // namespace

// Finds p so that q * p is the equivalent stretch frame nearest the identity, and reorders *k to
// match. q is a copy, so the caller has to multiply p into its own quaternion or the frame and
// factors disagree.
LdQuaternion Lx_QSnuggle(LdQuaternion q, LdDoubleVector* k) {
  constexpr double h = 0.7071067811865476;
  float ka[3] = {static_cast<float>(k->x), static_cast<float>(k->y), static_cast<float>(k->z)};
  // Equal stretch factors leave the frame free to turn about one axis.
  enum { kNone = -1, kX = 0, kY = 1, kZ = 2, kAll = 3 };
  int turn = kNone;
  // Compared after narrowing to float, so factors that differ only beyond single precision count
  // as equal.
  if (ka[0] == ka[1])
    turn = ka[0] == ka[2] ? kAll : kZ;
  else if (ka[0] == ka[2])
    turn = kY;
  else if (ka[1] == ka[2])
    turn = kX;

  LdQuaternion p;
  // A uniform stretch has no preferred axes, so the frame can be undone completely and *k stays as
  // it was.
  if (turn == kAll) return conj(q);
  if (turn != kNone) {
    // The factor that differs is moved to the z place so that one computation serves all three
    // cases; to_z is multiplied back in at the end.
    LdQuaternion to_z = {0.0, 0.0, 0.0, 1.0};
    if (turn == kX) {
      to_z = {0.0, h, 0.0, h};
      q = mul(q, to_z);
      std::swap(ka[0], ka[2]);
    } else if (turn == kY) {
      to_z = {h, 0.0, 0.0, h};
      q = mul(q, to_z);
      std::swap(ka[1], ka[2]);
    }
    q = conj(q);
    // Scores the placements of the free axis. For q the identity, mag is (0.5, 0, 0), so case 0
    // wins and p starts as the identity.
    double mag[3] = {q.z * q.z + q.w * q.w - 0.5, q.x * q.z - q.y * q.w, q.y * q.z + q.x * q.w};
    bool neg[3];
    for (int i = 0; i < 3; ++i) {
      neg[i] = mag[i] < 0.0;
      if (neg[i]) mag[i] = -mag[i];
    }
    int win;
    if (mag[0] > mag[1])
      win = mag[0] > mag[2] ? 0 : 2;
    else
      win = mag[1] > mag[2] ? 1 : 2;
    switch (win) {
      case 0:
        p = neg[0] ? LdQuaternion{1.0, 0.0, 0.0, 0.0} : LdQuaternion{0.0, 0.0, 0.0, 1.0};
        break;
      case 1:
        p = neg[1] ? LdQuaternion{0.5, 0.5, -0.5, -0.5} : LdQuaternion{0.5, 0.5, 0.5, 0.5};
        cycle(ka, true);
        break;
      default:
        p = neg[2] ? LdQuaternion{-0.5, 0.5, -0.5, -0.5} : LdQuaternion{0.5, 0.5, 0.5, -0.5};
        cycle(ka, false);
        break;
    }
    const LdQuaternion qp = mul(q, p);
    // For a unit q, mag[win] + 0.5 is the squared length of (qp.z, qp.w), so dividing by t leaves
    // a unit turn about z. mag is non-negative by now, which keeps t at about 0.707 or more.
    const double t = std::sqrt(mag[win] + 0.5);
    p = mul(p, qset(0.0, 0.0, -qp.z / t, qp.w / t));
    p = mul(to_z, conj(p));
  } else {
    float qa[4] = {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                   static_cast<float>(q.w)};
    float pa[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool neg[4];
    bool odd = false;
    for (int i = 0; i < 4; ++i) {
      neg[i] = qa[i] < 0.0f;
      if (neg[i]) qa[i] = -qa[i];
      odd ^= neg[i];
    }
    // The two largest components, by index.
    unsigned lo = qa[0] > qa[1] ? 0 : 1;
    unsigned hi = qa[2] > qa[3] ? 2 : 3;
    if (qa[lo] > qa[hi]) {
      if (qa[lo ^ 1u] > qa[hi]) {
        hi = lo;
        lo ^= 1u;
      } else {
        std::swap(hi, lo);
      }
    } else if (qa[hi ^ 1u] > qa[lo]) {
      lo = hi ^ 1u;
    }
    // Cosines of half the angle from q to the best candidate of each kind: 120 degree turns, turns
    // with two equal components, and the identity or half turns about an axis. The largest is
    // nearest: q = (0, 0, h, h) gives 0.707, 1 and 0.707, so two wins.
    const double all = (qa[0] + qa[1] + qa[2] + qa[3]) * 0.5;
    const double two = (qa[hi] + qa[lo]) * h;
    const double big = qa[hi];
    auto sgn = [](bool negative, float v) { return negative ? -v : v; };
    if (all > two) {
      if (all > big) {
        for (int i = 0; i < 4; ++i) pa[i] = sgn(neg[i], 0.5f);
        cycle(ka, !odd);
      } else {
        pa[hi] = sgn(neg[hi], 1.0f);
      }
    } else if (two > big) {
      pa[hi] = sgn(neg[hi], static_cast<float>(h));
      pa[lo] = sgn(neg[lo], static_cast<float>(h));
      if (lo > hi) std::swap(hi, lo);
      // With w involved this is a quarter turn about axis lo, which exchanges the other two
      // factors: lo = 2 becomes hi = 0, lo = 1.
      if (hi == 3) {
        static constexpr unsigned kNext[3] = {1, 2, 0};
        hi = kNext[lo];
        lo = 3 - hi - lo;
      }
      std::swap(ka[hi], ka[lo]);
    } else {
      pa[hi] = sgn(neg[hi], 1.0f);
    }
    p = {-pa[0], -pa[1], -pa[2], pa[3]};
  }
  *k = {ka[0], ka[1], ka[2]};
  return p;
}

void Lx_Matrix_DecomposeAffine(const LdMatrix* m, LdAffineParts* parts) {
  LdMatrix a, q, s, u;
  // Transposing moves the translation from row 3 to column 3, where the next step reads it.
  TransposeMatrix(m, &a);
  const LdQuaternion t = qset(a[0][3], a[1][3], a[2][3], 0.0);
  parts->t = {t.x, t.y, t.z};
  const float det = Lx_Matrix_PolarDecomposition(&a, &q, &s);
  // A quaternion cannot hold a reflection, so the sign goes into f and the negated q is a proper
  // rotation.
  if (det < 0.0f) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q[i][j] = -q[i][j];
    parts->f = -1.0f;
  } else {
    parts->f = 1.0f;
  }
  parts->q = LX_Quaternion_Of_Column_Matrix(q);
  parts->k = Lx_Matrix_SpectralDecomposition(&s, &u);
  parts->u = LX_Quaternion_Of_Column_Matrix(u);
  const LdQuaternion p = Lx_QSnuggle(parts->u, &parts->k);
  parts->u = mul(parts->u, p);
}

void Lx_Matrix_AffineParts2Matrix(const LdAffineParts* parts, LdMatrix* m) {
  LdMatrix u, step, result;
  Lx_Matrix_Q2RotationMatrix(&parts->u, &u);
  // The transpose undoes the rotation u, so the factors act along the stretch axes before u turns
  // them back. Translation comes last so that nothing scales or rotates it.
  TransposeMatrix(&u, &result);
  make_identity(&step);
  step[0][0] = static_cast<float>(parts->k.x);
  step[1][1] = static_cast<float>(parts->k.y);
  step[2][2] = static_cast<float>(parts->k.z);
  Lx_Matrix_Multiply(1, &result, &step, &result);
  Lx_Matrix_Multiply(1, &result, &u, &result);
  Lx_Matrix_Q2RotationMatrix(&parts->q, &step);
  Lx_Matrix_Multiply(1, &result, &step, &result);
  if (parts->f < 0.0f) {
    make_identity(&step);
    step[0][0] = step[1][1] = step[2][2] = parts->f;
    Lx_Matrix_Multiply(1, &result, &step, &result);
  }
  make_identity(&step);
  step[3][0] = static_cast<float>(parts->t.x);
  step[3][1] = static_cast<float>(parts->t.y);
  step[3][2] = static_cast<float>(parts->t.z);
  Lx_Matrix_Multiply(1, &result, &step, &result);
  *m = result;
}

void Lx_Matrix_InvertAffine(const LdAffineParts* parts, LdAffineParts* inverse) {
  // Built locally, so inverse may point at the same record as parts.
  LdAffineParts inv;
  inv.f = parts->f;
  inv.q = conj(parts->q);
  // Inverting puts the stretch after the rotation; turning its frame by q restores the usual
  // order.
  inv.u = mul(parts->q, parts->u);
  // A zero factor stays zero instead of becoming infinite, so a flattened axis is not recovered.
  for (int i = 0; i < 3; ++i) inv.k[i] = parts->k[i] == 0.0 ? 0.0 : 1.0 / parts->k[i];
  LdQuaternion t = qset(-parts->t.x, -parts->t.y, -parts->t.z, 0.0);
  // Carries the negated translation through the inverse stretch and rotation. With no rotation,
  // t.x = 2 and k.x = 4 give -0.5, or 0.5 when mirrored.
  t = mul(conj(inv.u), mul(t, inv.u));
  t = qset(inv.k.x * t.x, inv.k.y * t.y, inv.k.z * t.z, 0.0);
  const LdQuaternion p = mul(inv.q, inv.u);
  t = mul(p, mul(t, conj(p)));
  if (inv.f > 0.0f) {
    inv.t = {t.x, t.y, t.z};
  } else {
    const LdQuaternion mirrored = qset(-t.x, -t.y, -t.z, 0.0);
    inv.t = {mirrored.x, mirrored.y, mirrored.z};
  }
  *inverse = inv;
}
