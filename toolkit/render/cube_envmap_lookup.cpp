// The filtered lookup of a cubical environment map: the directions of a
// pixel's footprint are put on the unit cube (half-size 0.5), the outline
// they make is followed across the cube edges, and every face it touches is
// sampled once at the outline's mean with the outline's size; several faces
// are weighted by the square of their footprint. The work arrays are the
// call's own: ray-tracing workers look maps up at the same time.
#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/render/cube_envmap.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_image_info.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mip_sampling.h"
#include "toolkit/surfaces/texture_images.h"

namespace {

// Turns a pixel's bundle of directions into one filtered colour from six face images.
// Sample_Cubical_Environment_Map puts each direction on the cube, adds a point where the outline
// steps from one face to another, and marks the faces met; the edge table supplies those points.
// Each marked face is then measured in its own (s, t) square and sampled, its image being loaded
// on demand. The result is 0 for unusable input, -1 when an image cannot be used and 1 otherwise,
// and the colour starts out black.
struct Edge {
  // The bits of the two faces that share the edge, or'ed: 1 | 2 = 3 for +z and +x. With p0 the
  // midpoint and u the unit direction, p0 + s u covers the edge for s in -0.5 .. 0.5.
  int bits;
  float p0[3];
  float u[3];
};
constexpr Edge kEdges[12] = {
    {3, {0.5f, 0, 0.5f}, {0, 1, 0}},     {5, {0, 0.5f, 0.5f}, {1, 0, 0}},    {6, {0.5f, 0.5f, 0}, {0, 0, 1}},
    {9, {-0.5f, 0, 0.5f}, {0, 1, 0}},    {12, {-0.5f, 0.5f, 0}, {0, 0, 1}},  {17, {0, -0.5f, 0.5f}, {1, 0, 0}},
    {18, {0.5f, -0.5f, 0}, {0, 0, 1}},   {24, {-0.5f, -0.5f, 0}, {0, 0, 1}}, {34, {0.5f, 0, -0.5f}, {0, 1, 0}},
    {36, {0, 0.5f, -0.5f}, {1, 0, 0}},   {40, {-0.5f, 0, -0.5f}, {0, 1, 0}}, {48, {0, -0.5f, -0.5f}, {1, 0, 0}},
};

// Null for equal or opposite faces, whose combined bits (1 | 32 = 33, say) are not in the table.
const Edge* edge_between(int a, int b) {
  for (const Edge& e : kEdges)
    if (e.bits == (a | b)) return &e;
  return nullptr;
}

struct Point3 {
  float v[3];
};

// Intersects the edge with the plane through the cube's centre and both directions, whose normal n
// is a x b. For a = (0, 0.2, 1), b = (1, 0.6, 0) and edge 3, n = (-0.6, 1, -0.2), nu = 1, np =
// -0.4, so s = 0.4 and the point is (0.5, 0.4, 0.5). A plane parallel to the edge gives its
// midpoint; the clamp keeps the point on the edge.
void cube_edge_crossing(const float* a, const float* b, const Edge& e, Point3* out) {
  const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const float nu = n[0] * e.u[0] + n[1] * e.u[1] + n[2] * e.u[2];
  const float np = n[0] * e.p0[0] + n[1] * e.p0[1] + n[2] * e.p0[2];
  float s = nu != 0.0f ? -np / nu : 0.0f;
  s = std::clamp(s, -0.5f, 0.5f);
  for (int k = 0; k < 3; ++k) out->v[k] = e.p0[k] + s * e.u[k];
}

}  // namespace

int LX_Cube_Face_Bit_Index(int bit) {
  switch (bit) {
    case 1: return 0;
    case 32: return 1;
    case 8: return 2;
    case 2: return 3;
    case 4: return 4;
    case 16: return 5;
    default: return -1;
  }
}

int cube_face_of_direction(const float* d, float* point) {
  const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
  // Written as a negated comparison so that NaN is refused too; point is left unwritten on this
  // return.
  if (!(ax + ay + az > 0.0f) || !std::isfinite(ax + ay + az)) return 0;
  // The largest coordinate decides; ties (edges and corners) go to z, then y.
  int bit;
  float m;
  if (az >= ax && az >= ay) {
    bit = d[2] > 0.0f ? 1 : 32, m = az;
  } else if (ay >= ax) {
    bit = d[1] > 0.0f ? 4 : 16, m = ay;
  } else {
    bit = d[0] > 0.0f ? 2 : 8, m = ax;
  }
  // Scales the deciding coordinate to 0.5 in size: (2, -4, 1) gives k = 0.125, the point (0.25,
  // -0.5, 0.125) and bit 16.
  const float k = 0.5f / m;
  for (int i = 0; i < 3; ++i) point[i] = d[i] * k;
  return bit;
}

void cube_face_coordinates(int face, const float* p, float* s, float* t) {
  float a = 0.0f, b = 0.0f;
  switch (face) {
    case 0: a = 0.5f - p[0], b = 0.5f + p[1]; break;
    case 1: a = 0.5f + p[0], b = 0.5f + p[1]; break;
    case 2: a = 0.5f - p[2], b = 0.5f + p[1]; break;
    case 3: a = 0.5f + p[2], b = 0.5f + p[1]; break;
    case 4: a = 0.5f + p[0], b = 0.5f + p[2]; break;
    default: a = 0.5f + p[0], b = 0.5f - p[2]; break;
  }
  *s = std::clamp(a, 0.0f, 0.999999f);
  *t = std::clamp(b, 0.0f, 0.999999f);
}

int Sample_Cubical_Environment_Map(LdTextureImageInfo* faces, int count, float (*directions)[3], float* out) {
  static const char* const caller = "Sample_Cubical_Environment_Map()";
  out[0] = out[1] = out[2] = 0.0f;
  if (!faces || count < 1 || !directions) return 0;
  std::vector<Point3> points;
  points.reserve(static_cast<std::size_t>(count) * 4 + 1);
  int marked = 0;
  // Starting from the last direction closes the outline: the first step of the loop joins it to
  // direction 0.
  const float* prev = directions[count - 1];
  Point3 p{};
  int prev_face = cube_face_of_direction(prev, p.v);
  if (!prev_face) return 0;
  points.push_back(p);
  for (int i = 0; i < count; ++i) {
    const float* d = directions[i];
    const int face = cube_face_of_direction(d, p.v);
    if (!face) return 0;
    if (face != prev_face) {
      Point3 x{};
      if (const Edge* e = edge_between(prev_face, face)) {
        cube_edge_crossing(prev, d, *e, &x);
        points.push_back(x);
      } else {
        // Opposite faces: go round through the face of the two directions' mean.
        float mid[3] = {prev[0] + d[0], prev[1] + d[1], prev[2] + d[2]};
        const float len = std::sqrt(mid[0] * mid[0] + mid[1] * mid[1] + mid[2] * mid[2]);
        Point3 mp{};
        // Directions that cancel out have no usable mean, so mid_face is 0 and the outline gets no
        // point between them.
        const int mid_face = len > 1e-12f ? cube_face_of_direction(mid, mp.v) : 0;
        if (mid_face) {
          for (float& c : mid) c /= len;
          if (const Edge* e = edge_between(prev_face, mid_face)) {
            cube_edge_crossing(prev, mid, *e, &x);
            points.push_back(x);
          }
          points.push_back(mp);
          marked |= mid_face;
          if (const Edge* e = edge_between(mid_face, face)) {
            cube_edge_crossing(mid, d, *e, &x);
            points.push_back(x);
          }
        }
      }
    }
    points.push_back(p);
    marked |= face;
    prev = d;
    prev_face = face;
  }
  marked |= prev_face;
  const LX_Scene* s = curr_scene;
  const bool single = marked == 1 || marked == 2 || marked == 4 || marked == 8 || marked == 16 || marked == 32;
  float sum[3] = {0, 0, 0}, weights = 0.0f;
  for (int bit = 1; bit <= 32; bit <<= 1) {
    if (!(marked & bit)) continue;
    const int f = LX_Cube_Face_Bit_Index(bit);
    // A copy, so that the scene's filter override below does not change the caller's record.
    LdTextureImageInfo info = faces[f];
    LX_Image_Node* node = info.image;
    if (!node) continue;
    if (s && s->texture_filter_override != 489) info.filter = s->texture_filter_override;
    float smin = 1, smax = 0, tmin = 1, tmax = 0, sm = 0, tm = 0;
    for (const Point3& q : points) {
      float a, b;
      cube_face_coordinates(f, q.v, &a, &b);
      smin = std::min(smin, a), smax = std::max(smax, a), tmin = std::min(tmin, b), tmax = std::max(tmax, b);
      sm += a, tm += b;
    }
    sm /= static_cast<float>(points.size());
    tm /= static_cast<float>(points.size());
    // The footprint is the longer side of the outline's box: s over 0.2 .. 0.3 and t over 0.5 ..
    // 0.52 give 0.1.
    const float c = single && info.filter == 452 ? 0.0f : std::max(smax - smin, tmax - tmin);
    if (!single && c < 1e-6f) continue;
    bool stamp = false;
    if (s && s->use_postage_stamps && !node->error) {
      if (node->postage_stamp) {
        stamp = true;
      } else if (!node->loaded) {
        Lx_Report_Error(LX_WARNING, "ERR_NO_STAMP", caller, node->file_name ? node->file_name : "");
      }
    }
    if (!stamp) {
      if (!node->loaded && !node->error) Load_Texture_Image(&faces[f], 0);
      // One unusable image ends the whole lookup; out is still black, since the sums reach it only
      // at the end.
      if (!node->loaded || !faces[f].usable) return -1;
    }
    float colour[4] = {0, 0, 0, 1};
    if (!Sample_MIPmap(&info, sm, tm, c, colour, stamp)) continue;
    if (!stamp && node->channels < 3) colour[1] = colour[2] = colour[0];
    if (single) {
      for (int k = 0; k < 3; ++k) out[k] = colour[k];
      return 1;
    }
    // Footprints of 0.3 and 0.1 weigh 0.09 and 0.01, so the first face gives 90 percent of the
    // colour.
    const float w = c * c;
    for (int k = 0; k < 3; ++k) sum[k] += colour[k] * w;
    weights += w;
  }
  if (weights > 1e-10f)
    for (int k = 0; k < 3; ++k) out[k] = sum[k] / weights;
  return 1;
}
