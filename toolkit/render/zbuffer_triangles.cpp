// The shaded paths of the z-buffer family: triangle ordering, the colour
// (flat and Gouraud) and smooth (per-pixel shaded) triangle scanners, the
// z-buffer polygon intake and the painter's list, sorted far to near and
// drawn with the same scanners.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/polygon_stage.h"
#include "toolkit/render/raytrace_services.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/render/zbuffer.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// One polygon as the scanners read it: NDC vertices, eye-space vertices
// (rational when `rational`), colours and normals (one or one per vertex).
struct PolyView {
  const LdHVector* ndc;
  const LdHVector* eye;
  const LdHVector* colours;
  int num_colours;
  const LdHVector* normals;
  int num_normals;
  int count;
  bool rational;
  Surface_Type* surface;
  Comm_Type* instance;
  // Texture coordinates as the scanners interpolate them (u/z, v/z, 1/z
  // for perspective-correct codes), or null; the texture kinds and code.
  const LdHVector* textures = nullptr;
  std::int16_t kinds = 0, code = 0;
  // Eye-space u and v tangents, one per vertex, for bump maps; or null.
  const LdHVector* utangents = nullptr;
  const LdHVector* vtangents = nullptr;
  // The texture derivatives of the EWA filter and the eye-to-primitive
  // matrix of solid textures, or null.
  Texture_Params* derivatives = nullptr;
  LdMatrix* solid_matrix = nullptr;
  // The surface looks up environment or reflection maps: each pixel then
  // gets the eye points and normals of its footprint's corners.
  bool environment = false;
};

// Raster x, y, scaled depth and the attributes the scanners interpolate:
// colour (4), eye point (3), normal (3), then only where the polygon has
// them texture coordinates (3) and u and v tangents (3 each).
constexpr int kEye = 4;
constexpr int kNormal = 7;
constexpr int kTex = 10;
constexpr int kUTangent = 13;
constexpr int kVTangent = 16;
constexpr int kAttrs = 19;
int attribute_count(const PolyView& p) { return p.utangents ? kAttrs : p.textures ? kUTangent : kTex; }
struct TriVertex {
  double x, y, z;
  float a[kAttrs];
};

std::vector<TriVertex> polyzbuffer_verts;

// A value linear over the triangle: v(x, y) = v0 + (x - x0) dx + (y - y0) dy.
struct Linear {
  double v0 = 0, dx = 0, dy = 0;
};
struct TrianglePlanes {
  double x0, y0;
  Linear z, a[kAttrs];
};

TrianglePlanes planes_of(const TriVertex& p, const TriVertex& q, const TriVertex& r, int count) {
  TrianglePlanes t{};
  t.x0 = p.x, t.y0 = p.y;
  const double ux = q.x - p.x, uy = q.y - p.y, vx = r.x - p.x, vy = r.y - p.y;
  const double det = ux * vy - vx * uy;
  const auto fit = [&](double a, double b, double c) {
    Linear l{a, 0, 0};
    if (det != 0.0) {
      const double du = b - a, dv = c - a;
      l.dx = (du * vy - dv * uy) / det;
      l.dy = (dv * ux - du * vx) / det;
    } else {
      // A row or column triangle: values run along its longer extent.
      const double ex = std::max({p.x, q.x, r.x}) - std::min({p.x, q.x, r.x});
      const double ey = std::max({p.y, q.y, r.y}) - std::min({p.y, q.y, r.y});
      const TriVertex* far = &q;
      if (std::hypot(r.x - p.x, r.y - p.y) > std::hypot(q.x - p.x, q.y - p.y)) far = &r;
      const double f = far == &q ? b : c;
      if (ex >= ey && far->x != p.x) l.dx = (f - a) / (far->x - p.x);
      else if (far->y != p.y) l.dy = (f - a) / (far->y - p.y);
    }
    return l;
  };
  t.z = fit(p.z, q.z, r.z);
  for (int k = 0; k < count; ++k) t.a[k] = fit(p.a[k], q.a[k], r.a[k]);
  return t;
}

double value(const TrianglePlanes& t, const Linear& l, double x, double y) {
  return l.v0 + (x - t.x0) * l.dx + (y - t.y0) * l.dy;
}

double edge_x(const TriVertex& a, const TriVertex& b, double y) {
  const double dy = b.y - a.y;
  return dy == 0.0 ? a.x : a.x + (y - a.y) * (b.x - a.x) / dy;
}

int itrunc(double v) { return static_cast<int>(v); }

bool smooth_shading(std::int16_t shading) { return shading == LX_SHADE_SMOOTH; }

bool textured(const PolyView& p) {
  const Surface_Type* surf = p.surface;
  return Lv_Render.txtr_coords_needed && surf && !(surf->flags & LX_SURF_SHADOW_CATCHER) &&
         (surf->flags & (LX_SURF_HAS_IMAGE_TEXTURE | LX_SURF_HAS_PROC_TEXTURE)) && (p.kinds & 0xC0);
}

// Texture coordinates at a raster point, divided back for the
// perspective-correct codes.
void texture_at(const PolyView& p, const TrianglePlanes& t, double x, double y, float* out) {
  float v[3];
  for (int k = 0; k < 3; ++k) v[k] = static_cast<float>(value(t, t.a[kTex + k], x, y));
  const int mode = p.code & 0x30;
  if (mode == 16 || mode == 48) {
    const float w = std::fabs(v[2]) < 1e-5f ? 100000.0f : 1.0f / v[2];
    out[0] = v[0] * w, out[1] = v[1] * w, out[2] = v[2];
  } else {
    out[0] = v[0], out[1] = v[1], out[2] = v[2];
  }
  out[3] = 1.0f;
}

// A vector of three attributes at a raster point.
void vector_at(const TrianglePlanes& t, int first, double x, double y, float* out) {
  for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(value(t, t.a[first + k], x, y));
}

// The eye point and unit normal at a raster point.
void point_and_normal_at(const PolyView& p, const TrianglePlanes& t, double x, double y, float* point, float* normal) {
  vector_at(t, kEye, x, y, point);
  vector_at(t, kNormal, x, y, normal);
  point[3] = 1.0f, normal[3] = 0.0f;
  if (LX_Normalize(normal) == 0.0f) normal[0] = 0, normal[1] = 1, normal[2] = 0;
  if (p.rational && Lv_Projection.projection != LX_PROJ_ORTHOGRAPHIC && point[2] != 0.0f) {
    const float c = point[2];
    point[0] /= c, point[1] /= c, point[2] = 1.0f / c;
  }
}

// Shades one pixel of a smooth triangle into pixel_colour.
void shade_sample(const PolyView& p, const TrianglePlanes& t, int x, int y) {
  // The point the pixel shows is where its depth was tested: shaded half a
  // pixel on, its shadow and highlights would sit half a pixel off it.
  const double cx = x, cy = y;
  float colour[4], point[4], normal[4];
  for (int k = 0; k < 4; ++k) colour[k] = static_cast<float>(value(t, t.a[k], cx, cy));
  point_and_normal_at(p, t, cx, cy, point, normal);
  // Bump maps tilt the shading normal only: which side faces the eye, and
  // how far the normal was tilted, go by the surface's own.
  float geometric[4];
  std::memcpy(geometric, normal, sizeof normal);
  Surface_Type* surf = p.surface;
  float ambient[4], luminous[4], specular[4];
  const auto own = [&](float* out, std::uint16_t flag, const LX_RGBA& c) {
    if (surf && (surf->flags & flag)) out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
    else std::memcpy(out, colour, sizeof colour);
  };
  own(ambient, LX_SURF_AMBIENT_COLOUR, surf ? surf->ambient_colour : LX_RGBA{});
  own(luminous, LX_SURF_LUMINOUS_COLOUR, surf ? surf->luminous_colour : LX_RGBA{});
  own(specular, LX_SURF_SPECULAR_COLOUR, surf ? surf->specular_colour : LX_RGBA{});
  float out[4] = {0, 0, 0, 1};
  // The sample record carries the point and normal to the shadow lookup;
  // its coefficients are the surface's own.
  LX_Txtr_Sample_Info sample{};
  if (surf) {
    sample.point = point;
    sample.diffuse = colour, sample.ambient = ambient, sample.luminous = luminous, sample.specular = specular;
    sample.normal = normal;
    sample.face_opacity = surf->face_opacity;
    sample.reflect_opacity = surf->reflect_opacity;
    sample.luminous_coeff = surf->luminous, sample.ambient_coeff = surf->ambient, sample.diffuse_coeff = surf->diffuse;
    sample.specular_coeff = surf->specular, sample.reflect_coeff = surf->reflect;
    for (int k = 0; k < 4; ++k) sample.corner_points[k] = point, sample.corner_normals[k] = normal;
  }
  // The footprint of environment lookups: the centres of this pixel, the
  // next one in the row and the same two in the next row.
  float corner_point[3][4], corner_normal[3][4];
  if (surf && p.environment)
    for (int k = 1; k < 4; ++k) {
      point_and_normal_at(p, t, cx + (k & 1), cy + (k >> 1), corner_point[k - 1], corner_normal[k - 1]);
      sample.corner_points[k] = corner_point[k - 1], sample.corner_normals[k] = corner_normal[k - 1];
    }
  float utangent[4] = {0, 0, 0, 0}, vtangent[4] = {0, 0, 0, 0};
  if (surf && textured(p)) {
    sample.texture_kinds = static_cast<std::int16_t>(p.kinds & 0xC0);
    sample.texture_mode = static_cast<std::int16_t>(p.code & 0x30);
    // The footprint: texture coordinates at the pixel's four corners
    // (lower left, lower right, upper left, upper right).
    float corner[4][4];
    LX_Txtr_Footprint footprint{};
    for (int k = 0; k < 4; ++k) {
      texture_at(p, t, x + (k & 1), y + (k >> 1), corner[k]);
      footprint.corners[k] = corner[k];
    }
    if (!(p.kinds & 0x40)) footprint.corners[0] = nullptr;
    if (p.utangents) {
      vector_at(t, kUTangent, cx, cy, utangent);
      vector_at(t, kVTangent, cx, cy, vtangent);
      sample.utangent = utangent, sample.vtangent = vtangent;
    }
    ProcessTexture(surf, &sample, &footprint, p.derivatives, p.solid_matrix, 0);
  }
  LX_Shade_Info shade{};
  shade.texture_sample = surf ? &sample : nullptr;
  shade.point = point;
  shade.geometric_normal = geometric;
  shade.shading_normal = normal;
  shade.surface = surf;
  shade.instance = p.instance;
  shade.diffuse = colour, shade.ambient = ambient, shade.luminous = luminous, shade.specular = specular;
  shade.combined_output = 1;
  shade.output = out;
  shade.pixel_x = static_cast<std::int16_t>(x / zbuf_ox());
  shade.pixel_y = static_cast<std::int16_t>(y / zbuf_oy());
  shade.shadows_wanted = 0;
  shade.envmaps_wanted = p.environment ? 1 : 0;
  shade.frame_textures = Lv_Render.txtr_coords_needed;
  if (curr_scene->shadows && p.instance && p.instance->payload) {
    const LX_Instance_Struct* i = LX_Instance_Of(p.instance);
    shade.shadows_wanted = i->attributes && (i->attributes->flags & 2) ? 1 : 0;
  }
  shade.origin_triangle = INT_MAX;
  LX_Ray ray{};
  Lv_Render_Raytrace_Seam.scanline_init_rayinfo(&ray, &shade);
  Shade_Pixel(&shade, &ray);
  pixel_colour = {out[0], out[1], out[2], 1.0f};
}

void put(const PolyView& p, const TrianglePlanes& t, int x, int y, std::int16_t shading) {
  const double z = value(t, t.z, x, y);
  if (smooth_shading(shading)) {
    // Shade only what the depth test keeps: hidden surfaces drawn later
    // (the ground behind the sphere, its far side) cost no shading.
    if (!zbuf_pixel_passes(x, y, z, true)) return;
    shade_sample(p, t, x, y);
  } else if (shading == LX_SHADE_GOURAUD) {
    const double cx = x + 0.5, cy = y + 0.5;
    float c[3];
    for (int k = 0; k < 3; ++k) c[k] = std::clamp(static_cast<float>(value(t, t.a[k], cx, cy)), 0.0f, 1.0f);
    pixel_colour = {c[0], c[1], c[2], 1.0f};
  } else {
    const LdHVector c = p.colours && p.num_colours > 0 ? p.colours[0] : LdHVector{1, 1, 1, 1};
    pixel_colour = {c.x, c.y, c.z, c.w};
  }
  zbuf_write_pixel(x, y, z, true);
}

void count_pixels(int n) {
  zbuf_pixel_count += n;
  if (zbuf_pixel_count > 500) {
    Zbuf_Check_For_User_Abort();
    zbuf_pixel_count = 0;
  }
}

void row_span(const PolyView& p, const TrianglePlanes& t, double lx, double rx, int y, std::int16_t shading) {
  const int xl = itrunc(lx), xr = itrunc(rx);
  if (xl == xr) {
    put(p, t, xl, y, shading);
    if (smooth_shading(shading)) count_pixels(1);
    return;
  }
  const int start = itrunc(lx + 0.5);
  if (start > xr) return;
  if (xr > start) count_pixels(xr - start + 1);
  for (int x = start; x <= xr; ++x) put(p, t, x, y, shading);
}

// Orders the triangle so that it is scanned upward from its lowest vertex
// with the edge low-left on the left, and scans it.
void OrderTriangle(const PolyView& p, const TriVertex* v, int i, int j, int k, std::int16_t shading) {
  if (shading == LX_SHADE_DISABLED) shading = curr_scene->shading;
  if (shading != LX_SHADE_OFF && shading != LX_SHADE_FLAT && shading != LX_SHADE_GOURAUD && shading != LX_SHADE_SMOOTH) {
    LX_Default_Reached("OrderTriangle()");
    return;
  }
  const TriVertex *a = &v[i], *b = &v[j], *c = &v[k];
  const auto ix = [](const TriVertex* q) { return itrunc(q->x); };
  const auto iy = [](const TriVertex* q) { return itrunc(q->y); };
  const bool one_row = iy(a) == iy(b) && iy(b) == iy(c);
  const bool one_column = ix(a) == ix(b) && ix(b) == ix(c);
  if (one_row && one_column) return;
  const TrianglePlanes t = planes_of(*a, *b, *c, attribute_count(p));
  if (one_row) {
    const TriVertex* lo = a;
    const TriVertex* hi = a;
    for (const TriVertex* q : {b, c}) {
      if (q->x < lo->x) lo = q;
      if (q->x > hi->x) hi = q;
    }
    row_span(p, t, lo->x, hi->x, iy(a), shading);
    return;
  }
  if (one_column) {
    double ylo = std::min({a->y, b->y, c->y}), yhi = std::max({a->y, b->y, c->y});
    for (int y = itrunc(ylo + 0.999); y <= itrunc(yhi); ++y) row_span(p, t, a->x, a->x, y, shading);
    return;
  }
  const TriVertex* low = a;
  if (iy(b) < iy(low)) low = b;
  if (iy(c) < iy(low)) low = c;
  const TriVertex* left = low == a ? b : a;
  const TriVertex* right = low == c ? b : (low == b ? c : c);
  if (low == a) left = b, right = c;
  else if (low == b) left = a, right = c;
  else left = a, right = b;
  if (iy(right) < iy(left)) std::swap(left, right);
  if ((left->x - low->x) * (right->y - low->y) - (right->x - low->x) * (left->y - low->y) > 0) std::swap(left, right);
  const int first = itrunc(low->y + 0.999);
  const int middle = itrunc(std::min(left->y, right->y));
  const int top = itrunc(std::max(left->y, right->y));
  const bool left_ends = left->y < right->y;
  const bool left_flat = iy(low) == iy(left), right_flat = iy(low) == iy(right);
  for (int y = first; y <= top; ++y) {
    const bool upper = y > middle;
    double lx, rx;
    if ((upper || left_flat) && left_ends) lx = edge_x(*left, *right, y);
    else lx = edge_x(*low, *left, y);
    if ((upper || right_flat) && !left_ends) rx = edge_x(*right, *left, y);
    else rx = edge_x(*low, *right, y);
    row_span(p, t, lx, rx, y, shading);
  }
}

// Converts the polygon's vertices into the raster work array and fans
// its triangles from the last vertex.
void draw_polygon(const PolyView& p) {
  const int n = p.count;
  if (polyzbuffer_verts.size() < static_cast<std::size_t>(n)) polyzbuffer_verts.resize(static_cast<std::size_t>(n) + 128);
  const double scale = zbuf_sixteen_bit() ? 65535.0 : 1.0e7;
  for (int k = 0; k < n; ++k) {
    TriVertex& t = polyzbuffer_verts[k];
    t.x = std::min(p.ndc[k].x, 1.0f) * (zbuf_x_rez - 1.0);
    t.y = std::min(p.ndc[k].y, 1.0f) * (zbuf_y_rez - 1.0);
    t.z = p.ndc[k].z * scale;
    const LdHVector c = p.colours && p.num_colours > 0 ? p.colours[p.num_colours > k ? k : 0] : LdHVector{1, 1, 1, 1};
    const LdHVector nv = p.normals && p.num_normals > 0 ? p.normals[p.num_normals > k ? k : 0] : LdHVector{0, 0, 1, 0};
    const LdHVector e = p.eye ? p.eye[k] : LdHVector{0, 0, 0, 1};
    const LdHVector tx = p.textures ? p.textures[k] : LdHVector{0, 0, 1, 0};
    const LdHVector ut = p.utangents ? p.utangents[k] : LdHVector{}, vt = p.vtangents ? p.vtangents[k] : LdHVector{};
    const float a[kAttrs] = {c.x,  c.y,  c.z,  c.w,  e.x,  e.y,  e.z,  nv.x, nv.y, nv.z,
                             tx.x, tx.y, tx.z, ut.x, ut.y, ut.z, vt.x, vt.y, vt.z};
    std::memcpy(t.a, a, sizeof a);
  }
  const std::int16_t surface_shading = p.surface ? p.surface->shading_override : LX_SHADE_DISABLED;
  for (int i = 0; i + 2 < n; ++i) OrderTriangle(p, polyzbuffer_verts.data(), i, i + 1, n - 1, surface_shading);
}

// Eye-space vertices of the polygon, rational from the plane when it is valid.
void eye_vertices(const LX_Poly_Pipeline_Info* r, const LdHVector* ndc, int n, const Poly_Plane* plane,
                  std::vector<LdHVector>& eye) {
  eye.resize(static_cast<std::size_t>(n));
  const float values[4] = {plane->a, plane->b, plane->c, plane->d};
  for (int k = 0; k < n; ++k) {
    eye[k].w = 1.0f;
    if (plane->valid) make_eyevert_rational(ndc[k].x, ndc[k].y, &r->vertices[k], &eye[k].x, &eye[k].y, &eye[k].z, values, 1);
    else eye[k].x = r->vertices[k].x, eye[k].y = r->vertices[k].y, eye[k].z = r->vertices[k].z;
  }
}

// Texture coordinates of the polygon as the scanners interpolate them;
// empty without any.
void texture_vertices(const LX_Poly_Pipeline_Info* r, const LdHVector* ndc, int n, std::int16_t kinds,
                      std::int16_t code, std::vector<LdHVector>& out) {
  out.clear();
  if (!Lv_Render.txtr_coords_needed || !(kinds & 0x40) || !r->has_texture_coords || !r->textures) return;
  out.resize(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const LdVector t{r->textures[k].x, r->textures[k].y, r->textures[k].z};
    make_texture_rational(ndc[k].x, ndc[k].y, r->vertices[k].z, &out[k].x, &out[k].y, &out[k].z, &t, code);
    out[k].w = 1.0f;
  }
}

// The polygon's arrays as the scanners take them, reused from polygon to
// polygon so that none allocates once they have grown.
struct Scratch {
  std::vector<LdHVector> ndc, eye, colours, normals, textures, utangents, vtangents;
};
Scratch scratch;

// The z-buffer's own derivatives block (one polygon is drawn at a time).
Texture_Params zbuf_texture_params;

// The polygon's u and v tangents when it carries them for bump maps.
bool has_tangents(const LX_Poly_Pipeline_Info* r) {
  return (r->interpolation_flags & 0x30) == 0x30 && r->has_tangents && r->utangents && r->vtangents;
}

// Painter's storage. Every stored contour (chunk) keeps, in flat blocks of
// floats, only what the scanners read: NDC x, y, z per vertex; eye x, y, z
// per vertex, or only the polygon's plane when the eye points follow from
// it; then its colours (r, g, b, a), normals (x, y, z), texture
// coordinates (u, v, w) and u and v tangents (x, y, z each). A million
// triangles then take about a third of the memory of one set of vectors
// per polygon, and freeing is a few blocks.
class FloatBlocks {
 public:
  float* take(std::size_t n) {
    if (n > kBlock) return blocks_.emplace_back(std::make_unique_for_overwrite<float[]>(n)).get();
    if (n > left_) {
      current_ = blocks_.emplace_back(std::make_unique_for_overwrite<float[]>(kBlock)).get();
      left_ = kBlock;
    }
    float* out = current_;
    current_ += n, left_ -= n;
    return out;
  }
  void clear() {
    std::vector<std::unique_ptr<float[]>>().swap(blocks_);
    current_ = nullptr, left_ = 0;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 18;  // 1 MB
  std::vector<std::unique_ptr<float[]>> blocks_;
  float* current_ = nullptr;
  std::size_t left_ = 0;
};

// A contour's floats, its vertex count, how many colours and normals it
// has (0 none, 1 one, 2 one per vertex) and the record's next contour.
struct Chunk {
  const float* data = nullptr;
  int count = 0;
  int next = -1;  // index into painter_holes, or -1
  std::uint8_t colours = 0, normals = 0;
  bool textures = false;
  bool tangents = false;
  bool eye_from_plane = false;  // the eye points follow from NDC x, y and the stored plane
  int colour_count() const { return colours == 2 ? count : colours; }
  int normal_count() const { return normals == 2 ? count : normals; }
};
// The first contour lives in the record; holes are chained in
// painter_holes. The surface and instance, the same for long runs of
// polygons, with the eye-to-primitive matrix of their solid textures, are
// an index into painter_owners. A polygon drawn flat (shading off for the
// scene or its surface when stored) has its colour at `extra` in
// painter_flat_colours; any other its EWA derivatives there in
// painter_params, or -1 (one index keeps the record at 48 bytes).
struct PainterRecord {
  float mean_depth = 0;
  int owner = 0;
  int extra = -1;
  int last_hole = -1;
  std::int16_t kinds = 0, code = 0;
  bool rational = false;
  bool flat = false;
  Chunk first;
};
static_assert(sizeof(PainterRecord) <= 48, "a painter's record stays at 48 bytes");
struct Owner {
  Surface_Type* surface;
  Comm_Type* instance;
  LdMatrix* solid_matrix;
};
// A deque: no copy of every record each time the list grows.
std::deque<PainterRecord> painters;
std::vector<Chunk> painter_holes;
std::vector<Owner> painter_owners;
std::vector<LX_RGBA> painter_flat_colours;
std::vector<Texture_Params> painter_params;
FloatBlocks painter_floats;

int owner_index(Surface_Type* surface, Comm_Type* instance, LdMatrix* solid_matrix) {
  if (painter_owners.empty() || painter_owners.back().surface != surface ||
      painter_owners.back().instance != instance || painter_owners.back().solid_matrix != solid_matrix)
    painter_owners.push_back({surface, instance, solid_matrix});
  return static_cast<int>(painter_owners.size()) - 1;
}

std::uint8_t how_many(int count, int n) { return count <= 0 ? 0 : count == 1 || n == 1 ? 1 : 2; }

bool all_equal(const LdHVector* v, int n) {
  for (int k = 1; k < n; ++k)
    if (std::memcmp(&v[k], &v[0], sizeof v[0]) != 0) return false;
  return true;
}

// Whether make_eyevert_rational makes every eye point from the plane
// alone (it falls back on the eye vertex for an edge-on plane).
bool eye_follows_plane(const Poly_Plane* plane) {
  if (!plane->valid) return false;
  return Lv_Projection.projection != LX_PROJ_ORTHOGRAPHIC ? plane->d != 0.0f : std::fabs(plane->c) > 1e-4f;
}

void store_chunk(PainterRecord& rec, const LdHVector* ndc, const std::vector<LdHVector>& eye, const Poly_Plane* plane,
                 const LdHVector* colours, int nc, const LdHVector* normals, int nn,
                 const std::vector<LdHVector>& textures, const LdHVector* utangents, const LdHVector* vtangents,
                 int n) {
  // Per-vertex colours that are all the same (a surface's colour) are kept
  // once: the scanners then read that one for every vertex.
  if (nc > 1 && all_equal(colours, nc)) nc = 1;
  Chunk c;
  c.count = n;
  c.colours = how_many(nc, n), c.normals = how_many(nn, n);
  // A partial list (fewer than n) reads its first entry past its end, as
  // the scanners do.
  const int given_colours = nc, given_normals = nn;
  nc = c.colour_count(), nn = c.normal_count();
  c.textures = !textures.empty();
  c.tangents = utangents && vtangents;
  c.eye_from_plane = eye_follows_plane(plane);
  const int eye_floats = c.eye_from_plane ? 4 : 3 * n;
  float* d = painter_floats.take(static_cast<std::size_t>(3 * n + eye_floats + 4 * nc + 3 * nn + (c.textures ? 3 * n : 0) +
                                                          (c.tangents ? 6 * n : 0)));
  c.data = d;
  for (int k = 0; k < n; ++k) *d++ = ndc[k].x, *d++ = ndc[k].y, *d++ = ndc[k].z;
  if (c.eye_from_plane) {
    *d++ = plane->a, *d++ = plane->b, *d++ = plane->c, *d++ = plane->d;
  } else {
    for (int k = 0; k < n; ++k) *d++ = eye[k].x, *d++ = eye[k].y, *d++ = eye[k].z;
  }
  for (int k = 0; k < nc; ++k) {
    const LdHVector& v = colours[k < given_colours ? k : 0];
    *d++ = v.x, *d++ = v.y, *d++ = v.z, *d++ = v.w;
  }
  for (int k = 0; k < nn; ++k) {
    const LdHVector& v = normals[k < given_normals ? k : 0];
    *d++ = v.x, *d++ = v.y, *d++ = v.z;
  }
  if (c.textures)
    for (int k = 0; k < n; ++k) *d++ = textures[k].x, *d++ = textures[k].y, *d++ = textures[k].z;
  if (c.tangents)
    for (const LdHVector* t : {utangents, vtangents})
      for (int k = 0; k < n; ++k) *d++ = t[k].x, *d++ = t[k].y, *d++ = t[k].z;
  if (!rec.first.data) {
    rec.first = c;
    return;
  }
  const int index = static_cast<int>(painter_holes.size());
  painter_holes.push_back(c);
  Chunk& before = rec.last_hole >= 0 ? painter_holes[static_cast<std::size_t>(rec.last_hole)] : rec.first;
  before.next = index;
  rec.last_hole = index;
}

// The record's contours in order.
template <typename Visit>
void for_each_chunk(const PainterRecord& rec, Visit visit) {
  if (!rec.first.data) return;
  visit(rec.first);
  for (int i = rec.first.next; i >= 0; i = painter_holes[static_cast<std::size_t>(i)].next)
    visit(painter_holes[static_cast<std::size_t>(i)]);
}

// Unpacks a stored contour into the scratch arrays.
void load_chunk(const Chunk& c) {
  const std::size_t n = static_cast<std::size_t>(c.count);
  scratch.ndc.resize(n), scratch.eye.resize(n);
  scratch.colours.resize(static_cast<std::size_t>(c.colour_count()));
  scratch.normals.resize(static_cast<std::size_t>(c.normal_count()));
  scratch.textures.resize(c.textures ? n : 0);
  scratch.utangents.resize(c.tangents ? n : 0), scratch.vtangents.resize(c.tangents ? n : 0);
  const float* d = c.data;
  for (std::size_t k = 0; k < n; ++k, d += 3) scratch.ndc[k] = {d[0], d[1], d[2], 1.0f};
  if (c.eye_from_plane) {
    // The same computation as when the polygon was stored, so the same points.
    const LdHVector unused{};
    for (std::size_t k = 0; k < n; ++k) {
      LdHVector& e = scratch.eye[k];
      make_eyevert_rational(scratch.ndc[k].x, scratch.ndc[k].y, &unused, &e.x, &e.y, &e.z, d, 1);
      e.w = 1.0f;
    }
    d += 4;
  } else {
    for (std::size_t k = 0; k < n; ++k, d += 3) scratch.eye[k] = {d[0], d[1], d[2], 1.0f};
  }
  for (LdHVector& v : scratch.colours) v = {d[0], d[1], d[2], d[3]}, d += 4;
  for (LdHVector& v : scratch.normals) v = {d[0], d[1], d[2], 0.0f}, d += 3;
  for (LdHVector& v : scratch.textures) v = {d[0], d[1], d[2], 1.0f}, d += 3;
  for (LdHVector& v : scratch.utangents) v = {d[0], d[1], d[2], 0.0f}, d += 3;
  for (LdHVector& v : scratch.vtangents) v = {d[0], d[1], d[2], 0.0f}, d += 3;
}

}  // namespace

void init_polyzbuffer() { polyzbuffer_verts.clear(); }
void Shutdown_PolyZBuffer() { std::vector<TriVertex>().swap(polyzbuffer_verts); }
void free_painters_list() {
  std::deque<PainterRecord>().swap(painters);
  std::vector<Chunk>().swap(painter_holes);
  std::vector<Owner>().swap(painter_owners);
  std::vector<LX_RGBA>().swap(painter_flat_colours);
  std::vector<Texture_Params>().swap(painter_params);
  painter_floats.clear();
}

void PolyZBuffer(LX_Poly_Pipeline_Info* r, const LdHVector* ndc, int n, Surface_Type* surface, std::int16_t kinds,
                 std::int16_t code, const Poly_Plane* plane) {
  if (!LX_Zbuffer_Is_Open() || n < 3) return;
  ++num_zbuf_polys;
  if (plane->valid) r->shading_flags |= 0x08;
  eye_vertices(r, ndc, n, plane, scratch.eye);
  const bool one_colour = (r->shading_flags & 0x02) != 0;
  texture_vertices(r, ndc, n, kinds, code, scratch.textures);
  PolyView p{ndc, scratch.eye.data(), r->colours, one_colour ? std::min<int>(r->num_colours, 1) : r->num_colours,
             r->normals, r->num_normals, n, plane->valid != 0, surface, Lv_Render.current_instance,
             scratch.textures.empty() ? nullptr : scratch.textures.data(), kinds, code};
  if (kinds) {
    Texture_Params* params = texture_params_wanted(surface, code) ? &zbuf_texture_params : nullptr;
    p.solid_matrix = setup_texture_params(params, surface, code, zbuf_x_rez, zbuf_y_rez, 1);
    p.derivatives = params;
    if (p.textures && has_tangents(r)) p.utangents = r->utangents, p.vtangents = r->vtangents;
  }
  p.environment = LX_Surface_Has_Environment(surface);
  draw_polygon(p);
}

void Poly_Painters_Zbuffer(LX_Poly_Pipeline_Info* r, const LdHVector* ndc, int n, Surface_Type* surface,
                           std::int16_t kinds, std::int16_t code, const Poly_Plane* plane) {
  if (!LX_Zbuffer_Is_Open() || n < 3) return;
  if (!r->hole || painters.empty()) {
    painters.emplace_back();
    ++num_zbuf_polys;
    PainterRecord& rec = painters.back();
    rec.rational = plane->valid != 0;
    rec.kinds = kinds, rec.code = code;
    const std::int16_t surface_shading = surface ? surface->shading_override : LX_SHADE_DISABLED;
    LdMatrix* solid_matrix = nullptr;
    if (curr_scene->shading == LX_SHADE_OFF || surface_shading == LX_SHADE_OFF) {
      rec.flat = true;
      rec.extra = static_cast<int>(painter_flat_colours.size());
      if (r->num_colours > 0 && r->colours)
        painter_flat_colours.push_back({r->colours[0].x, r->colours[0].y, r->colours[0].z, r->colours[0].w});
      else
        painter_flat_colours.push_back(Lv_Render.current_colour.r >= 0 ? Lv_Render.current_colour : LX_RGBA{1, 1, 1, 1});
    } else if (kinds) {
      Texture_Params* params = nullptr;
      if (texture_params_wanted(surface, code)) {
        rec.extra = static_cast<int>(painter_params.size());
        params = &painter_params.emplace_back();
      }
      solid_matrix = setup_texture_params(params, surface, code, zbuf_x_rez, zbuf_y_rez, 1);
    }
    rec.owner = owner_index(surface, Lv_Render.current_instance, solid_matrix);
  }
  PainterRecord& rec = painters.back();
  eye_vertices(r, ndc, n, plane, scratch.eye);
  texture_vertices(r, ndc, n, kinds, code, scratch.textures);
  int nc = (r->shading_flags & 0x02) ? std::min<int>(r->num_colours, 1) : r->num_colours;
  nc = r->colours ? std::clamp(nc, 0, n) : 0;
  const int nn = r->normals ? std::clamp<int>(r->num_normals, 0, n) : 0;
  const bool tangents = !scratch.textures.empty() && has_tangents(r);
  store_chunk(rec, ndc, scratch.eye, plane, r->colours, nc, r->normals, nn, scratch.textures,
              tangents ? r->utangents : nullptr, tangents ? r->vtangents : nullptr, n);
}

void Do_Painters_Zbuffer() {
  if (painters.empty() || !LX_Zbuffer_Is_Open()) return;
  LX_Scene* s = curr_scene;
  if (!s->quiet) Lx_Report_Error(LX_INFO, "INFO_PAINTER_ZSORT", "PolyZBuffer()");
  for (PainterRecord& rec : painters) {
    double sum = 0;
    int count = 0;
    for_each_chunk(rec, [&](const Chunk& c) {
      for (int k = 0; k < c.count; ++k) sum += c.data[3 * k + 2];
      count += c.count;
    });
    rec.mean_depth = count ? static_cast<float>(sum / count) : 0.0f;
  }
  std::vector<const PainterRecord*> order;
  order.reserve(painters.size());
  for (const PainterRecord& rec : painters) order.push_back(&rec);
  std::sort(order.begin(), order.end(), [](const PainterRecord* a, const PainterRecord* b) { return a->mean_depth < b->mean_depth; });
  if (!s->quiet) Lx_Report_Error(LX_INFO, "INFO_BEGIN_PAINTERS", "PolyZBuffer()", static_cast<int>(order.size()));
  Comm_Type* saved = Lv_Render.current_instance;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const PainterRecord& rec = **it;
    const Owner& owner = painter_owners[static_cast<std::size_t>(rec.owner)];
    Lv_Render.current_instance = owner.instance;
    for_each_chunk(rec, [&](const Chunk& c) {
      load_chunk(c);
      const int n = c.count;
      if (rec.flat) {
        ScanOutPoly(scratch.ndc.data(), &painter_flat_colours[static_cast<std::size_t>(rec.extra)], n);
        return;
      }
      PolyView p{scratch.ndc.data(), scratch.eye.data(), scratch.colours.data(), c.colour_count(),
                 scratch.normals.data(), c.normal_count(), n, rec.rational, owner.surface, owner.instance,
                 c.textures ? scratch.textures.data() : nullptr, rec.kinds, rec.code};
      if (c.tangents) p.utangents = scratch.utangents.data(), p.vtangents = scratch.vtangents.data();
      if (rec.extra >= 0) p.derivatives = &painter_params[static_cast<std::size_t>(rec.extra)];
      p.solid_matrix = owner.solid_matrix;
      p.environment = LX_Surface_Has_Environment(owner.surface);
      draw_polygon(p);
    });
  }
  Lv_Render.current_instance = saved;
}
