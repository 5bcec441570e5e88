// Triangle-pair tests of collision detection. The intersection test is
// Moeller's interval-overlap test (1997), its plane epsilon taken relative
// to the size of the coordinates and of the triangles' normals; the
// distances look at the one vertex of each triangle nearest the other's
// plane, then at the nine edge pairs. Single precision throughout.
#include "toolkit/collision/col_triangles.h"

#include <cmath>

#include "toolkit/collision/col_records.h"

namespace {

constexpr float kPlaneEpsilon = 1e-6f;

void sub(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
void cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
const float* vertex(const float* t, int k) { return t + 3 * k; }

// The two-dimensional crossing test of edge P0P1 with segment Q0Q1 in the
// coordinates i0, i1.
bool edges_cross(const float* P0, const float* P1, const float* Q0, const float* Q1, int i0, int i1) {
  const float ax = P1[i0] - P0[i0], ay = P1[i1] - P0[i1];
  const float bx = Q0[i0] - Q1[i0], by = Q0[i1] - Q1[i1];
  const float cx = P0[i0] - Q0[i0], cy = P0[i1] - Q0[i1];
  const float f = ay * bx - ax * by;
  const float d = by * cx - bx * cy;
  const float e = ax * cy - ay * cx;
  if (f > 0) return d >= 0 && d <= f && e >= 0 && e <= f;
  if (f < 0) return d <= 0 && d >= f && e <= 0 && e >= f;
  return false;
}

bool point_inside(const float* p, const float* T, int i0, int i1) {
  float d[3];
  for (int k = 0; k < 3; ++k) {
    const float* a = vertex(T, k);
    const float* b = vertex(T, (k + 1) % 3);
    const float ea = b[i1] - a[i1];
    const float eb = -(b[i0] - a[i0]);
    const float ec = -ea * a[i0] - eb * a[i1];
    d[k] = ea * p[i0] + eb * p[i1] + ec;
  }
  return d[0] * d[1] > 0.0f && d[0] * d[2] > 0.0f;
}

// The largest coordinate of two triangles: the size of the rounding
// errors of the distances between them.
float magnitude(const float* T, const float* S) {
  float m = 0.0f;
  for (int i = 0; i < 9; ++i) {
    const float t = std::fabs(T[i]), s = std::fabs(S[i]);
    m = t > m ? t : m;
    m = s > m ? s : m;
  }
  return m;
}

// The square of the margin under which a distance taken along the
// unnormalised normal N counts as on the plane: a length (kPlaneEpsilon of
// the coordinates' size) times |N|. An absolute margin on such distances
// would stand for a gap growing as the triangles shrink (1e-6 / |N|): fine
// meshes would touch while still far apart.
float plane_margin2(const float* N, float size) {
  const float length = kPlaneEpsilon * size;
  return length * length * dot(N, N);
}

// Signed distances of the three vertices of T to the plane (N, d0), those
// within the margin made 0; false when all lie strictly on one side.
bool straddles(const float* N, float d0, const float* T, float margin2, float* dist) {
  for (int k = 0; k < 3; ++k) {
    dist[k] = dot(N, vertex(T, k)) + d0;
    if (dist[k] * dist[k] < margin2) dist[k] = 0.0f;
  }
  return !(dist[0] * dist[1] > 0.0f && dist[0] * dist[2] > 0.0f);
}

// The interval of a triangle on the line of the two planes; false when the
// triangle is coplanar.
bool interval(const float* p, const float* d, float* lo, float* hi) {
  auto isect = [&](int a, int b, int c) {
    *lo = p[a] + (p[b] - p[a]) * d[a] / (d[a] - d[b]);
    *hi = p[a] + (p[c] - p[a]) * d[a] / (d[a] - d[c]);
  };
  if (d[0] * d[1] > 0.0f) isect(2, 0, 1);
  else if (d[0] * d[2] > 0.0f) isect(1, 0, 2);
  else if (d[1] * d[2] > 0.0f || d[0] != 0.0f) isect(0, 1, 2);
  else if (d[1] != 0.0f) isect(1, 0, 2);
  else if (d[2] != 0.0f) isect(2, 0, 1);
  else return false;
  if (*lo > *hi) {
    const float t = *lo;
    *lo = *hi;
    *hi = t;
  }
  return true;
}

// Closest points of two segments: the squared distance, with the segment
// parameters s (on P) and t (on Q) and whether each lies at an end.
struct Segment_Result {
  float distance;
  int p_end;  // -1 interior, 0 at P0, 1 at P1
  int q_end;
};

Segment_Result parallel_segments(const float* P0, const float* P1, const float* Q0, const float* Q1,
                                 const float* d1, float d1d2, float d1d1) {
  float w[3];
  if (d1d2 > 0) {
    sub(Q1, P0, w);
    const float j = dot(w, d1);
    if (j <= 0) return {dot(w, w), 0, 1};
    if (d1d1 >= j || d1d2 > j - d1d1) return {dot(w, w) - j * j / d1d1, d1d1 >= j ? 0 : 1, -1};
    float v[3];
    sub(Q0, P1, v);
    return {dot(v, v), 1, 0};
  }
  sub(Q0, P0, w);
  const float j = dot(w, d1);
  if (j <= 0) return {dot(w, w), 0, 0};
  if (d1d1 >= j || j - d1d1 < -d1d2) return {dot(w, w) - j * j / d1d1, d1d1 >= j ? 0 : 1, -1};
  float v[3];
  sub(Q1, P1, v);
  return {dot(v, v), 1, 1};
}

Segment_Result segments(const float* P0, const float* P1, const float* Q0, const float* Q1, bool* parallel) {
  float d1[3], d2[3], r[3];
  sub(P1, P0, d1);
  sub(Q1, Q0, d2);
  const float a = dot(d1, d1), e = dot(d2, d2), b = dot(d1, d2);
  // Nearly parallel: the squared sine of the angle below 1e-6. (Taken
  // against 1e-6 alone, every pair of edges shorter than about 0.03 would
  // count as parallel.)
  *parallel = std::fabs(b * b - a * e) <= 1e-6f * a * e;
  if (*parallel) return parallel_segments(P0, P1, Q0, Q1, d1, b, a);
  sub(P0, Q0, r);
  const float c = dot(d1, r), f = dot(d2, r);
  const float denom = a * e - b * b;
  float s = (b * f - c * e) / denom;
  s = s < 0 ? 0 : (s > 1 ? 1 : s);
  float t = (b * s + f) / e;
  if (t < 0) {
    t = 0;
    s = -c / a;
    s = s < 0 ? 0 : (s > 1 ? 1 : s);
  } else if (t > 1) {
    t = 1;
    s = (b - c) / a;
    s = s < 0 ? 0 : (s > 1 ? 1 : s);
  }
  float cp[3], cq[3], v[3];
  for (int i = 0; i < 3; ++i) {
    cp[i] = P0[i] + d1[i] * s;
    cq[i] = Q0[i] + d2[i] * t;
  }
  sub(cp, cq, v);
  const int p_end = s <= 0 ? 0 : (s >= 1 ? 1 : -1);
  const int q_end = t <= 0 ? 0 : (t >= 1 ? 1 : -1);
  return {dot(v, v), p_end, q_end};
}

// Records the features of one edge pair in the contact.
void edge_features(LX_Col_Contact* c, const Segment_Result& r, bool parallel, int i0, int i1, int j0, int j1) {
  int* f = c->features;
  const int pe = r.p_end < 0 ? -1 : (r.p_end == 0 ? i0 : i1);
  const int qe = r.q_end < 0 ? -1 : (r.q_end == 0 ? j0 : j1);
  if (parallel && r.q_end < 0) {  // overlapping parallel edges: an end of P against Q
    c->kind = 4;
    f[0] = pe;
    f[2] = j0;
    f[3] = j1;
  } else if (r.p_end < 0 && r.q_end < 0) {
    c->kind = 2;
    f[0] = i0, f[1] = i1, f[2] = j0, f[3] = j1;
  } else if (r.p_end >= 0 && r.q_end < 0) {
    c->kind = 4;
    f[0] = pe, f[2] = j0, f[3] = j1;
  } else if (r.p_end < 0) {
    c->kind = 3;
    f[0] = i0, f[1] = i1, f[2] = qe;
  } else {
    c->kind = 5;
    f[0] = pe, f[2] = qe;
  }
}

constexpr int kEdgePairs[9][4] = {{0, 1, 0, 1}, {0, 1, 1, 2}, {0, 1, 2, 0}, {1, 2, 0, 1}, {1, 2, 1, 2},
                                  {1, 2, 2, 0}, {2, 0, 0, 1}, {2, 0, 1, 2}, {2, 0, 2, 0}};

// Steps 1 and 2 of the distance: the vertex of B nearest A's plane over A's
// inside (kind 1), else the vertex of A nearest B's plane over B's inside
// (kind 0). Returns false when neither applies.
bool vertex_over_face(const float* T, const float* S, float* distance, int* index) {
  float e1[3], e2[3], N[3];
  sub(vertex(T, 2), vertex(T, 1), e1);
  sub(vertex(T, 1), vertex(T, 0), e2);
  cross(e1, e2, N);
  const float margin2 = plane_margin2(N, magnitude(T, S));
  float d[3];
  for (int k = 0; k < 3; ++k) {
    float v[3];
    sub(vertex(S, k), vertex(T, 0), v);
    d[k] = dot(N, v);
    if (d[k] * d[k] < margin2) d[k] = 0.0f;
  }
  if (!(d[0] * d[1] > 0.0f && d[0] * d[2] > 0.0f)) return false;
  int g;
  if (d[0] * d[1] > d[0] * d[2]) g = std::fabs(d[0]) < std::fabs(d[2]) ? 0 : 2;
  else g = std::fabs(d[0]) < std::fabs(d[1]) ? 0 : 1;
  const float* p = vertex(S, g);
  for (int k = 0; k < 3; ++k) {
    float edge[3], side[3], v[3];
    sub(vertex(T, (k + 1) % 3), vertex(T, k), edge);
    cross(edge, N, side);
    sub(p, vertex(T, k), v);
    if (dot(side, v) < 0) return false;
  }
  *distance = d[g] * d[g] / dot(N, N);
  *index = g;
  return true;
}

}  // namespace

int Col_Planar_Triangle_Triangle_Intersect(const float* N, const float* V, const float* U) {
  const float ax = std::fabs(N[0]), ay = std::fabs(N[1]), az = std::fabs(N[2]);
  int i0, i1;
  if (ax > ay) {
    if (ax > az) i0 = 1, i1 = 2;
    else i0 = 0, i1 = 1;
  } else {
    if (az > ay) i0 = 0, i1 = 1;
    else i0 = 0, i1 = 2;
  }
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      if (edges_cross(vertex(V, a), vertex(V, (a + 1) % 3), vertex(U, b), vertex(U, (b + 1) % 3), i0, i1)) return 1;
  if (point_inside(vertex(V, 0), U, i0, i1)) return 1;
  if (point_inside(vertex(U, 0), V, i0, i1)) return 1;
  return 0;
}

int Col_Detect_Triangle_Triangle_Intersection(const float* V, const float* U) {
  float e1[3], e2[3], N1[3], N2[3];
  sub(vertex(V, 2), vertex(V, 0), e1);
  sub(vertex(V, 1), vertex(V, 0), e2);
  cross(e1, e2, N1);
  const float size = magnitude(V, U);
  float du[3];
  if (!straddles(N1, -dot(N1, V), U, plane_margin2(N1, size), du)) return 0;
  sub(vertex(U, 2), vertex(U, 0), e1);
  sub(vertex(U, 1), vertex(U, 0), e2);
  cross(e1, e2, N2);
  float dv[3];
  if (!straddles(N2, -dot(N2, U), V, plane_margin2(N2, size), dv)) return 0;
  float D[3];
  cross(N1, N2, D);
  const float mx = std::fabs(D[0]), my = std::fabs(D[1]), mz = std::fabs(D[2]);
  const int index = mz > std::fmax(mx, my) ? 2 : (mx < my ? 1 : 0);
  const float pv[3] = {V[index], V[3 + index], V[6 + index]};
  const float pu[3] = {U[index], U[3 + index], U[6 + index]};
  float v_lo, v_hi, u_lo, u_hi;
  if (!interval(pv, dv, &v_lo, &v_hi)) return Col_Planar_Triangle_Triangle_Intersect(N1, V, U);
  if (!interval(pu, du, &u_lo, &u_hi)) return Col_Planar_Triangle_Triangle_Intersect(N2, V, U);
  return (v_hi < u_lo || u_hi < v_lo) ? 0 : 1;
}

int Col_Detect_Edge_Edge_Intersection_On_Plane(const float* P0, const float* P1, const float* Q0, const float* Q1) {
  float a[3], b[3], n[3];
  sub(P0, P1, a);
  sub(Q0, Q1, b);
  cross(a, b, n);
  const float nx = std::fabs(n[0]), ny = std::fabs(n[1]), nz = std::fabs(n[2]);
  int i0, i1;
  if (ny >= nz && ny >= nx) i0 = 0, i1 = 2;
  else if (nx >= nz && nx >= ny) i0 = 1, i1 = 2;
  else i0 = 0, i1 = 1;
  return edges_cross(P0, P1, Q0, Q1, i0, i1) ? 1 : 0;
}

float Col_Distance_Squared_Edge_Edge(const float* P0, const float* P1, const float* Q0, const float* Q1) {
  bool parallel;
  return segments(P0, P1, Q0, Q1, &parallel).distance;
}

float Col_Distance_Squared_Triangle_Triangle(LX_Col_Contact* contact, const float* A, const float* B) {
  float d2;
  int k;
  if (vertex_over_face(A, B, &d2, &k)) {
    contact->kind = 1;
    contact->features[2] = k;
    contact->distance = d2;
    return d2;
  }
  if (vertex_over_face(B, A, &d2, &k)) {
    contact->kind = 0;
    contact->features[0] = k;
    contact->distance = d2;
    return d2;
  }
  float best = 0;
  int best_pair = -1;
  for (int p = 0; p < 9; ++p) {
    const int* e = kEdgePairs[p];
    const float d = Col_Distance_Squared_Edge_Edge(vertex(A, e[0]), vertex(A, e[1]), vertex(B, e[2]), vertex(B, e[3]));
    if (best_pair < 0 || d < best) best = d, best_pair = p;
  }
  const int* e = kEdgePairs[best_pair];
  contact->kind = 2;
  contact->features[0] = e[0], contact->features[1] = e[1], contact->features[2] = e[2], contact->features[3] = e[3];
  contact->distance = best;
  return best;
}

float Col_Get_Closest_Features_Triangle_Triangle(LX_Col_Contact* contact, const float* A, const float* B,
                                                 float bound) {
  float d2;
  int k;
  if (vertex_over_face(A, B, &d2, &k)) {
    contact->kind = 1;
    contact->features[2] = k;
    return d2;
  }
  if (vertex_over_face(B, A, &d2, &k)) {
    contact->kind = 0;
    contact->features[0] = k;
    return d2;
  }
  float best = 0;
  for (int p = 0; p < 9; ++p) {
    const int* e = kEdgePairs[p];
    bool parallel;
    const Segment_Result r = segments(vertex(A, e[0]), vertex(A, e[1]), vertex(B, e[2]), vertex(B, e[3]), &parallel);
    if (r.distance <= bound) edge_features(contact, r, parallel, e[0], e[1], e[2], e[3]);
    if (r.distance < bound) return r.distance;
    if (p == 0 || r.distance < best) best = r.distance;
  }
  return best;
}
