// The view-volume clipper: plane set-up from the camera, the bounding-box
// test and Sutherland-Hodgman clipping of polygons with their attributes.
#include "toolkit/render/clipper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/render/lines.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/scene_record.h"

namespace {

constexpr int kInitialCapacity = 256;

// One set of work buffers: positions, normals, colours, u and v tangents
// (four floats a vertex) and texture coordinates (three).
struct Work_Set {
  std::vector<LdHVector> positions, normals, colours, utangents, vtangents;
  std::vector<LdVector> textures;
  void grow(std::size_t n) {
    for (auto* v : {&positions, &normals, &colours, &utangents, &vtangents})
      if (v->size() < n) v->resize(n);
    if (textures.size() < n) textures.resize(n);
  }
  void release() { *this = Work_Set{}; }
};

struct Clipper_State {
  std::int16_t perspective = 1;
  float planes[2][7][4] = {};  // [0] orthographic, [1] perspective
  bool mirror = false;
  Work_Set sets[2];
  std::int32_t capacity = 0;
};
Clipper_State clipper;

int active_planes() { return clipper.mirror ? 7 : 6; }
const float* plane(int i) { return clipper.planes[clipper.perspective ? 1 : 0][i]; }

float distance(const float* p, const LdHVector& v) { return p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3]; }

void ensure_capacity(std::int32_t n) {
  if (clipper.capacity >= n) return;
  for (Work_Set& s : clipper.sets) s.grow(static_cast<std::size_t>(n));
  clipper.capacity = n;
}

// The arrays a pass reads or writes.
struct Arrays {
  LdHVector *positions, *normals, *colours, *utangents, *vtangents;
  LdVector* textures;
};

Arrays arrays_of(Work_Set& s) {
  return {s.positions.data(), s.normals.data(), s.colours.data(), s.utangents.data(), s.vtangents.data(),
          s.textures.data()};
}

struct Carried {
  bool normals, colours, textures, tangents;
};

LdHVector lerp4(const LdHVector& a, const LdHVector& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// A direction at the cut: normalised, or the whole tuple of the end farther
// from the plane when it degenerates.
LdHVector cut_direction(const LdHVector& prev, const LdHVector& cur, float t, float dp, float dc) {
  LdHVector v = lerp4(prev, cur, t);
  if (LX_Normalize(&v.x) == -1.0f) return std::fabs(dc) >= std::fabs(dp) ? cur : prev;
  return v;
}

// One Sutherland-Hodgman pass of n vertices against the plane p from src
// into dst; the count written.
int clip_pass(const float* p, const Arrays& src, const Arrays& dst, int n, const Carried& c) {
  int out = 0;
  int prev = n - 1;
  float dp = distance(p, src.positions[prev]);
  const auto copy = [&](int i) {
    dst.positions[out] = src.positions[i];
    if (c.normals) dst.normals[out] = src.normals[i];
    if (c.colours) dst.colours[out] = src.colours[i];
    if (c.textures) dst.textures[out] = src.textures[i];
    if (c.tangents) dst.utangents[out] = src.utangents[i], dst.vtangents[out] = src.vtangents[i];
    ++out;
  };
  const auto cut = [&](int a, int b, float da, float db) {
    const float t = da / (da - db);
    LdHVector q = lerp4(src.positions[a], src.positions[b], t);
    q.w = 1.0f;
    dst.positions[out] = q;
    if (c.normals) dst.normals[out] = cut_direction(src.normals[a], src.normals[b], t, da, db);
    if (c.colours) dst.colours[out] = lerp4(src.colours[a], src.colours[b], t);
    if (c.textures) {
      const LdVector &ta = src.textures[a], &tb = src.textures[b];
      dst.textures[out] = {ta.x + (tb.x - ta.x) * t, ta.y + (tb.y - ta.y) * t, ta.z + (tb.z - ta.z) * t};
    }
    if (c.tangents) {
      dst.utangents[out] = cut_direction(src.utangents[a], src.utangents[b], t, da, db);
      dst.vtangents[out] = cut_direction(src.vtangents[a], src.vtangents[b], t, da, db);
    }
    ++out;
  };
  for (int cur = 0; cur < n; ++cur) {
    const float dc = distance(p, src.positions[cur]);
    const bool in_prev = dp >= 0.0f, in_cur = dc >= 0.0f;
    if (in_prev && in_cur) {
      copy(cur);
    } else if (in_prev) {
      cut(prev, cur, dp, dc);
    } else if (in_cur) {
      cut(prev, cur, dp, dc);
      copy(cur);
    }
    prev = cur, dp = dc;
  }
  return out;
}

// What the pass over plane p would do: 1 all inside, -1 all outside, 0 cut.
int classify(const float* p, const LdHVector* points, int n) {
  int inside = 0;
  for (int i = 0; i < n; ++i)
    if (distance(p, points[i]) >= 0.0f) ++inside;
  return inside == n ? 1 : inside == 0 ? -1 : 0;
}

// Clips n points through the active planes into the work buffers; the
// count left, the result in *result (src itself when nothing was cut).
int clip_all(const Arrays& polygon, int n, const Carried& c, Arrays* result, bool* whole) {
  Arrays src = polygon;
  int next_set = 0;
  *whole = true;
  for (int i = 0; i < active_planes() && n > 0; ++i) {
    const float* p = plane(i);
    const int k = classify(p, src.positions, n);
    if (k == 1) continue;
    *whole = false;
    if (k == -1) {
      n = 0;
      break;
    }
    // A pass at most doubles the count; the work buffers grow to it, and
    // the set being read keeps its contents when it grows.
    ensure_capacity(std::max<std::int32_t>(2 * n, n + 7));
    if (src.positions != polygon.positions) src = arrays_of(clipper.sets[1 - next_set]);
    const Arrays dst = arrays_of(clipper.sets[next_set]);
    n = clip_pass(p, src, dst, n, c);
    src = dst;
    next_set = 1 - next_set;
  }
  *result = src;
  return n;
}

}  // namespace

void SetUpClipping(int perspective, float d, float window_width, float window_height, float hither, float yon,
                   int allocate) {
  const float hw = 0.5f * window_width, hh = 0.5f * window_height;
  clipper.perspective = static_cast<std::int16_t>(perspective ? 1 : 0);
  const float persp[6][4] = {{d, 0, hw, 0}, {-d, 0, hw, 0}, {0, d, hh, 0}, {0, -d, hh, 0}, {0, 0, 1, -hither},
                             {0, 0, -1, yon}};
  const float ortho[6][4] = {{1, 0, 0, hw}, {-1, 0, 0, hw}, {0, 1, 0, hh}, {0, -1, 0, hh}, {0, 0, 1, -hither},
                             {0, 0, -1, yon}};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j) clipper.planes[0][i][j] = ortho[i][j], clipper.planes[1][i][j] = persp[i][j];
  if (allocate) ensure_capacity(kInitialCapacity);
}

void LX_Clip_Set_Mirror(const float* point, const float* normal) {
  if (!point || !normal || !curr_scene) {
    clipper.mirror = false;
    return;
  }
  const LdHVector p{point[0], point[1], point[2], 1.0f};
  LdHVector pe;
  xform_tuple(&p, &pe, &curr_scene->world_to_eye);
  float n[3];
  norm_xform_tuple(normal, n, &curr_scene->eye_to_world);
  LX_Normalize(n);
  float m[4] = {n[0], n[1], n[2], -(pe.x * n[0] + pe.y * n[1] + pe.z * n[2])};
  if (m[3] > 0.0f)
    for (float& v : m) v = -v;
  for (int set = 0; set < 2; ++set)
    for (int j = 0; j < 4; ++j) clipper.planes[set][6][j] = m[j];
  clipper.mirror = true;
}

void SetUpCurrCameraClipping() {
  const Camera_Type* c = LX_Active_Camera();
  if (!c) return;
  SetUpClipping(c->projection == LX_PROJ_PERSPECTIVE, c->window_distance, c->window_width * Lv_Projection.window_fit_x,
                c->window_height * Lv_Projection.window_fit_y, c->hither, c->yon, 1);
}

void Shutdown_Clipper() {
  for (Work_Set& s : clipper.sets) s.release();
  clipper.capacity = 0;
}

std::int32_t LX_Clipper_Capacity() { return clipper.capacity; }

int clip_bounding_box(const float* box) {
  if (!box) return 1;
  LdHVector corners[8];
  get_bb_values(box, corners);
  for (LdHVector& c : corners) c.w = 1.0f;
  ToEyeSpace(corners, nullptr, nullptr, nullptr, 8, 0, 0);
  int holding = 0;
  for (int i = 0; i < active_planes(); ++i) {
    int inside = 0;
    for (const LdHVector& c : corners)
      if (distance(plane(i), c) >= 0.0f) ++inside;
    if (inside == 0) return 0;
    if (inside == 8) ++holding;
  }
  if (holding == active_planes()) return 6;
  return holding < 1 ? 1 : holding > 5 ? 5 : holding;
}

int ClipPolygon(int positions_only, LX_Poly_Pipeline_Info* r, std::int16_t* vertex_count, std::int16_t* normal_count,
                std::int16_t* colour_count, int texcoord_count) {
  const int n = *vertex_count;
  if (n < 1 || !r->vertices) {
    *vertex_count = 0;
    return 0;
  }
  Carried c{};
  if (!positions_only) {
    c.normals = r->normals && normal_count && *normal_count == n && n > 1;
    c.colours = r->colours && colour_count && *colour_count == n && n > 1;
    c.textures = r->textures && texcoord_count && Lv_Render.txtr_coords_needed && Lv_Render.txtr_coords_wanted;
    c.tangents = r->utangents && r->vtangents && r->has_tangents && Lv_Render.tangents_needed;
  }
  const Arrays own{r->vertices, r->normals, r->colours, r->utangents, r->vtangents, r->textures};
  Arrays result{};
  bool whole = true;
  const int left = clip_all(own, n, c, &result, &whole);
  *vertex_count = static_cast<std::int16_t>(left);
  if (whole) return 1;
  if (left == 0) return 0;
  // The counts are 16-bit: a result beyond them cannot travel on.
  if (left > LX_PIPE_MAX_VERTICES) {
    *vertex_count = 0;
    return 0;
  }
  r->vertices = result.positions;
  if (c.normals) r->normals = result.normals, *normal_count = static_cast<std::int16_t>(left);
  if (c.colours) r->colours = result.colours, *colour_count = static_cast<std::int16_t>(left);
  if (c.textures) r->textures = result.textures;
  if (c.tangents) r->utangents = result.utangents, r->vtangents = result.vtangents;
  return 0;
}

namespace {

// Positions alone, for picking and the box of a deferred primitive: the
// count left (the caller's array has room for count + 6 points; a result
// that would not fit is dropped).
int single_polygon_clipper(LdHVector* points, int count, int* whole) {
  *whole = 0;
  if (!points || count < 1) return 0;
  const Arrays own{points, nullptr, nullptr, nullptr, nullptr, nullptr};
  Arrays result{};
  bool uncut = true;
  const int left = clip_all(own, count, Carried{}, &result, &uncut);
  if (uncut) {
    *whole = 1;
    return count;
  }
  if (left > count + 6) return 0;
  for (int i = 0; i < left; ++i) points[i] = result.positions[i];
  return left;
}

}  // namespace

LX_Single_Polygon_Clipper ClipSinglePolygonVertices = single_polygon_clipper;
