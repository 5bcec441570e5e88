// Polygon geometry: Newell normals, fan and shoelace areas, the convexity
// test, and ray tests against a planar polygon and an axis-aligned box (for
// picking and mesh ray hits).
#include <cmath>

#include "toolkit/runtime/vecmath.h"

namespace {

// Newell sums over n points; Point has x, y, z. With scale, each difference
// and sum is first scaled by 10000 in double, for polygons too small to
// give a normal otherwise.
template <typename Point>
void newell_sums(const Point* p, int n, bool scale, double sums[3]) {
  sums[0] = sums[1] = sums[2] = 0.0;
  for (int i = 0; i < n; ++i) {
    const Point& a = p[i];
    // The modulo joins the last point back to the first, closing the polygon.
    const Point& b = p[(i + 1) % n];
    if (!scale) {
      sums[0] += static_cast<float>((a.y - b.y) * (a.z + b.z));
      sums[1] += static_cast<float>((a.z - b.z) * (a.x + b.x));
      // For the unit square (0,0), (1,0), (1,1), (0,1) at z = 0 the terms are 0, 0, 2 and 0. The
      // sum is twice the area, and positive because the points run counter-clockwise seen from +z.
      sums[2] += static_cast<float>((a.x - b.x) * (a.y + b.y));
    } else {
      const double k = 10000.0;
      // The coordinates become doubles before the subtraction, so small differences keep their
      // digits. Both factors are scaled, which makes the sums 1e8 times larger without turning the
      // normal.
      sums[0] += ((double(a.y) - b.y) * k) * ((double(a.z) + b.z) * k);
      sums[1] += ((double(a.z) - b.z) * k) * ((double(a.x) + b.x) * k);
      sums[2] += ((double(a.x) - b.x) * k) * ((double(a.y) + b.y) * k);
    }
  }
}

// The coordinate pair left when the normal's dominant axis is dropped
// (x before y before z on equal magnitudes).
struct Plane2D {
  int u, v;
  // Dropping the axis with the largest component keeps the projected polygon from collapsing to a
  // line. A normal of (0, 0, 1) keeps x and y.
  explicit Plane2D(const float* normal) {
    const float ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
    if (ax >= ay && ax >= az) {
      u = 1;
      v = 2;
    } else if (ay >= az) {
      u = 0;
      v = 2;
    } else {
      u = 0;
      v = 1;
    }
  }
};

// Sums the triangles that join the last point to each edge not touching it; four points give
// (3,0,1) and (3,1,2). Each area is added as positive, so the sum is the polygon's area when it is
// convex and planar.
template <typename Point>
float fan_area(const Point* points, const std::int32_t* indices, int offset, int count) {
  auto at = [&](int i) -> const Point& {
    // Indices count from 1: with offset 0, index 1 is points[0].
    return indices ? points[indices[i] + offset - 1] : points[i];
  };
  if (count < 3) return 0.0f;
  const Point& last = at(count - 1);
  double area = 0.0;
  for (int i = 0; i + 2 < count; ++i) {
    const Point& a = at(i);
    const Point& b = at(i + 1);
    const float e1[3] = {a.x - last.x, a.y - last.y, a.z - last.z};
    const float e2[3] = {b.x - last.x, b.y - last.y, b.z - last.z};
    LdHVector c;
    cross_prod(e1, e2, &c);
    const float squared = c.x * c.x + c.y * c.y + c.z * c.z;
    // Half the length of the cross product is the triangle's area. The threshold leaves out
    // triangles smaller than about 0.0016.
    if (squared > 1e-5) area += 0.5 * std::sqrt(squared);
  }
  return static_cast<float>(area);
}

}  // namespace

// Writes a unit normal and returns 1, or writes (0, 0, 1) and returns 0 when the points give no
// direction, so normal is usable either way.
int makenormal(const LdHVector* points, std::int16_t count, float* normal) {
  double sums[3];
  newell_sums(points, count, false, sums);
  const bool tiny = sums[0] > -1e-4 && sums[0] < 1e-4 && sums[1] > -1e-4 && sums[1] < 1e-4 &&
                    sums[2] > -1e-4 && sums[2] < 1e-4;
  if (!tiny) {
    for (int i = 0; i < 3; ++i) normal[i] = static_cast<float>(sums[i]);
    if (LX_Normalize(normal) >= 0.0f) return 1;
  }
  // A square of side 0.001 has a plain sum of 0.000002, which counts as tiny; scaled, it becomes
  // 200 and can be normalised.
  newell_sums(points, count, true, sums);
  for (int i = 0; i < 3; ++i) normal[i] = static_cast<float>(sums[i]);
  if (LX_Normalize(normal) >= 0.0f) return 1;
  normal[0] = normal[1] = 0.0f;
  normal[2] = 1.0f;
  return 0;
}

// Works like makenormal but sums in float, and goes to the scaled pass only when normalising
// fails. The output is zeroed before the points are read, so normal must not be one of them.
int Lx_Compute_Normal(const LdVector* points, int count, LdVector* normal) {
  float* n = &normal->x;
  n[0] = n[1] = n[2] = 0.0f;
  for (int i = 0; i < count; ++i) {
    const LdVector& a = points[i];
    const LdVector& b = points[(i + 1) % count];
    n[0] += (a.y - b.y) * (a.z + b.z);
    n[1] += (a.z - b.z) * (a.x + b.x);
    n[2] += (a.x - b.x) * (a.y + b.y);
  }
  if (LX_Normalize(n) >= 0.0f) return 1;
  n[0] = n[1] = n[2] = 0.0f;
  for (int i = 0; i < count; ++i) {
    const LdVector& a = points[i];
    const LdVector& b = points[(i + 1) % count];
    n[0] += ((a.y - b.y) * 10000.0f) * ((a.z + b.z) * 10000.0f);
    n[1] += ((a.z - b.z) * 10000.0f) * ((a.x + b.x) * 10000.0f);
    n[2] += ((a.x - b.x) * 10000.0f) * ((a.y + b.y) * 10000.0f);
  }
  if (LX_Normalize(n) >= 0.0f) return 1;
  n[0] = n[1] = 0.0f;
  n[2] = 1.0f;
  return 0;
}

float compute_poly_area(const LdHVector* points, std::int16_t count) {
  return fan_area(points, nullptr, 0, count);
}

float Lx_Compute_Polygon_Area(const LdVector* points, int count) {
  // -1 tells too few points from a degenerate polygon, whose area is 0.
  if (count < 3) return -1.0f;
  return fan_area(points, nullptr, 0, count);
}

float compute_indexed_poly_area(const std::int32_t* indices, const LdVector* points, int count,
                                int offset) {
  return fan_area(points, indices, offset, count);
}

// Uses x and y only. The terms are signed, so notches subtract themselves: the L shape (0,0),
// (2,0), (2,1), (1,1), (1,2), (0,2) sums to 6 and has area 3. The absolute value makes the winding
// irrelevant.
float compute_2d_concave_poly_area(const LdHVector* points, std::int16_t count) {
  double twice = 0.0;
  for (int i = 0; i < count; ++i) {
    const LdHVector& a = points[i];
    const LdHVector& b = points[(i + 1) % count];
    twice += double(a.x) * b.y - double(b.x) * a.y;
  }
  return static_cast<float>(std::fabs(twice) * 0.5);
}

// Returns 0 when the corners turn both ways, which is the concave case. Otherwise it is -1 when no
// turn is negative and 1 when none is positive; points all on one line also give 1. The sign
// refers to the projected axes, so it depends on which axis was dropped.
int LX_Check_For_Polygon_Concavity(const LdHVector* points, std::int16_t count,
                                   const float* normal) {
  float made[3];
  if (!normal) {
    makenormal(points, count, made);
    normal = made;
  }
  const Plane2D plane(normal);
  bool positive = false, negative = false;
  for (int i = 0; i < count; ++i) {
    const float* c = &points[i].x;
    // Adding count before the modulo keeps the index from going negative: with four points, corner
    // 0 looks back to points 3 and 2.
    const float* b = &points[(i + count - 1) % count].x;
    const float* a = &points[(i + count - 2) % count].x;
    const float e1u = b[plane.u] - a[plane.u], e1v = b[plane.v] - a[plane.v];
    const float e2u = c[plane.u] - b[plane.u], e2v = c[plane.v] - b[plane.v];
    const float cross = e1u * e2v - e1v * e2u;
    if (cross > 0.0f) positive = true;
    if (cross < 0.0f) negative = true;
  }
  if (!positive) return 1;
  if (!negative) return -1;
  return 0;
}

// On entry *distance is the farthest ray parameter accepted; on a hit it becomes the parameter
// found, measured in lengths of dir. A return of 0 leaves *distance alone, but hit may already
// have been overwritten.
int LX_ComputePolygonIntersection(const LdVector* points, int count, const float* normal,
                                  const float* origin, const float* dir, float* distance,
                                  float* hit) {
  if (count < 3) return 0;
  const float* p0 = &points[0].x;
  const float d = normal[0] * dir[0] + normal[1] * dir[1] + normal[2] * dir[2];
  // A ray almost parallel to the plane counts as a miss, which also keeps the division below away
  // from zero.
  if (std::fabs(d) < 1e-6) return 0;
  const float n_origin = normal[0] * origin[0] + normal[1] * origin[1] + normal[2] * origin[2];
  const float n_p0 = normal[0] * p0[0] + normal[1] * p0[1] + normal[2] * p0[2];
  // Solves normal · (origin + t * dir) = normal · p0. From (0,0,5) along (0,0,-1) to the plane z =
  // 0, d is -1 and t is 5.
  const float t = -(n_origin - n_p0) / d;
  // Written as a range test so that a NaN parameter misses.
  if (!(t >= 0.0f && t <= *distance)) return 0;
  for (int i = 0; i < 3; ++i) hit[i] = origin[i] + t * dir[i];

  // Parity of the fan triangles around P0 that hold the hit point; the
  // projection onto two axes is made per vertex, so nothing is allocated.
  const Plane2D plane(normal);
  const float u0 = hit[plane.u] - p0[plane.u], v0 = hit[plane.v] - p0[plane.v];
  int crossings = 0;
  for (int i = 1; i + 1 < count; ++i) {
    const float* pi = &points[i].x;
    const float* pj = &points[i + 1].x;
    const float u1 = pi[plane.u] - p0[plane.u], v1 = pi[plane.v] - p0[plane.v];
    const float u2 = pj[plane.u] - p0[plane.u], v2 = pj[plane.v] - p0[plane.v];
    float alpha, beta;
    // Solves hit - P0 = alpha * (Pi - P0) + beta * (Pi+1 - P0) in the two kept axes. The general
    // form divides by u1, so u1 = 0 takes its own path; if u2 is 0 too, beta is infinite or NaN
    // and the range test skips the triangle.
    if (u1 == 0.0f) {
      beta = u0 / u2;
      if (!(beta >= 0.0f && beta <= 1.0f)) continue;
      alpha = (v0 - beta * v2) / v1;
    } else {
      beta = (v0 * u1 - u0 * v1) / (v2 * u1 - u2 * v1);
      if (!(beta >= 0.0f && beta <= 1.0f)) continue;
      alpha = (u0 - beta * u2) / u1;
    }
    // The diagonal P0-Pi+1 is shared with the next triangle, which owns
    // it; counting it twice would lose points on it (a square's centre).
    const bool owns_diagonal = i + 2 == count;
    // For the square (0,0), (2,0), (2,2), (0,2) and the hit (1,1), the first triangle gives alpha
    // 0 and is not counted; the second gives alpha 0.5 and beta 0 and is. One crossing is a hit.
    const bool alpha_in = owns_diagonal ? alpha >= 0.0f : alpha > 0.0f;
    if (alpha_in && alpha + beta <= 1.0f) ++crossings;
  }
  // In a concave polygon a point in a notch can lie under two fan triangles; the even count makes
  // it a miss.
  if ((crossings & 1) == 0) return 0;
  *distance = t;
  return 1;
}

int LX_BoundingBoxHitTest(const float* box_min, const float* box_max, const float* origin,
                          const float* dir, float* hit, float* distance) {
  float candidate[3];
  bool has_plane[3];
  bool inside = true;
  // Picks for each axis the face plane on the origin's side. An axis on which the origin already
  // lies within the box has none.
  for (int a = 0; a < 3; ++a) {
    has_plane[a] = true;
    if (origin[a] < box_min[a]) {
      candidate[a] = box_min[a];
    } else if (origin[a] > box_max[a]) {
      candidate[a] = box_max[a];
    } else {
      has_plane[a] = false;
      candidate[a] = 0.0f;
    }
    if (has_plane[a]) inside = false;
  }

  float bound = *distance;
  if (inside) {
    for (int a = 0; a < 3; ++a) hit[a] = origin[a];
    *distance = 0.0f;
    // With a bound of 0 the face tests accept only an origin lying on a face. One strictly inside
    // returns 0, though hit and *distance have been set.
    bound = 0.0f;
  } else {
    float param[3];
    for (int a = 0; a < 3; ++a)
      param[a] = (has_plane[a] && dir[a] != 0.0f) ? (candidate[a] - origin[a]) / dir[a] : -1.0f;
    // The ray is in the box only after passing the last candidate plane, so the largest parameter
    // marks the entry. For the box 0 to 1, origin (-1,-3,0.5) and dir (1,2,0), x gives 1 and y
    // gives 1.5; the entry is (0.5, 0, 0.5).
    int best = 0;
    for (int a = 1; a < 3; ++a)
      if (param[a] > param[best]) best = a;
    if (!(param[best] < 0.0f)) {
      float point[3];
      for (int a = 0; a < 3; ++a) {
        if (a == best) {
          // Taken from the box itself, so rounding cannot move the point off the face.
          point[a] = candidate[a];
        } else {
          point[a] = origin[a] + param[best] * dir[a];
          // Written as a range test so that a NaN coordinate misses.
          if (!(point[a] >= box_min[a] && point[a] <= box_max[a])) return 0;
        }
      }
      const float dx = point[0] - origin[0], dy = point[1] - origin[1], dz = point[2] - origin[2];
      float length = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (length < 0.001f) length = 0.0f;
      for (int a = 0; a < 3; ++a) hit[a] = point[a];
      *distance = length;
      return 1;
    }
  }

  // Face tests: an origin on or inside the box, or no plane ahead.
  const float* lo = box_min;
  const float* hi = box_max;
  const LdVector faces[6][4] = {
      {{lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]}, {hi[0], hi[1], hi[2]}, {lo[0], hi[1], hi[2]}},
      {{lo[0], hi[1], lo[2]}, {lo[0], hi[1], hi[2]}, {hi[0], hi[1], hi[2]}, {hi[0], hi[1], lo[2]}},
      {{hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]}, {hi[0], hi[1], hi[2]}, {hi[0], lo[1], hi[2]}},
      {{lo[0], lo[1], lo[2]}, {lo[0], lo[1], hi[2]}, {lo[0], hi[1], hi[2]}, {lo[0], hi[1], lo[2]}},
      {{lo[0], lo[1], lo[2]}, {lo[0], hi[1], lo[2]}, {hi[0], hi[1], lo[2]}, {hi[0], lo[1], lo[2]}},
      {{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], lo[1], hi[2]}, {lo[0], lo[1], hi[2]}},
  };
  // Each normal belongs to the face at the same index above, so the two tables must keep the same
  // order.
  const float normals[6][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}};
  for (int f = 0; f < 6; ++f) {
    // Set afresh for each face, because the call reads it as its limit.
    float face_distance = bound;
    float face_hit[3];
    if (LX_ComputePolygonIntersection(faces[f], 4, normals[f], origin, dir, &face_distance,
                                      face_hit)) {
      for (int a = 0; a < 3; ++a) hit[a] = face_hit[a];
      *distance = face_distance;
      return 1;
    }
  }
  return 0;
}
