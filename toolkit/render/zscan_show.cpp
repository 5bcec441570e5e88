// The Z-scanline row shader: each span covering a pixel becomes a pixel
// span; at every pixel the live pixel spans are sorted nearest first and
// composited front to back through 32-column coverage masks, each shaded
// once per pixel (Shade_Pixel with texturing when smooth, else the
// interpolated colour). Finished rows leave one row behind.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/raytrace_services.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/render/zscan_show.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/runtime/threads.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_blocks.h"

namespace {

// A shift by 32 on a 32-bit value is undefined, so k of 32 or more is answered separately. Bit 31
// is the leftmost column: all_masks(8) is 0x00FFFFFF, which leaves out the eight leftmost columns.
constexpr std::uint32_t all_masks(int k) { return k >= 32 ? 0u : 0xFFFFFFFFu >> k; }

}  // namespace

// Entry k holds the columns to the right of boundary k, and its complement holds those to the
// left. There are 33 entries because 32 columns have 33 boundaries, 0 and 32 included.
const std::uint32_t coverage_masks_1d[33] = {
    all_masks(0),  all_masks(1),  all_masks(2),  all_masks(3),  all_masks(4),  all_masks(5),  all_masks(6),
    all_masks(7),  all_masks(8),  all_masks(9),  all_masks(10), all_masks(11), all_masks(12), all_masks(13),
    all_masks(14), all_masks(15), all_masks(16), all_masks(17), all_masks(18), all_masks(19), all_masks(20),
    all_masks(21), all_masks(22), all_masks(23), all_masks(24), all_masks(25), all_masks(26), all_masks(27),
    all_masks(28), all_masks(29), all_masks(30), all_masks(31), all_masks(32)};

namespace {

// The running state of one span along one row. Values come with a per-pixel increment and are
// valid at last_x, the last pixel where the span was shaded, not the last one it crossed. The
// sample member points into this same record, so a record must not be copied or moved while in
// use.
struct PixelSeg {
  Segment* span;
  PixelSeg* next;
  // False until the first pixel where the span is visible, so a span that stays hidden never pays
  // for setup.
  bool set_up;
  float depth;
  int last_x, start_x, end_x;
  bool shaded_here;
  std::uint32_t mask;
  float coverage;
  float colour_out[4], highlight_out[4];
  float opacity;
  // The first two place a pixel centre on the row's centre line: (x + centre_offset) *
  // inverse_width is the fraction of the way from the left edge to the right one.
  float centre_offset, inverse_width, depth_left, depth_increment;
  bool smooth, textured, receives_shadows, needs_corners;
  float colour[4], dcolour[4];
  float normal[3], dnormal[3], eye[3], deye[3], utangent[3], dutangent[3], vtangent[3], dvtangent[3];
  // [0] lower line, [1] upper line: the value at the pixel and per pixel.
  float tex_line[2][3], dtex_line[2][3];
  float eye_line[2][3], deye_line[2][3];
  float nrm_line[2][3], dnrm_line[2][3];
  float tex_corner[4][4], eye_corner[4][4], nrm_corner[4][4];
  // What the shader reads.
  float base[4], ambient[4], luminous[4], specular[4], shading_normal[4], geometric_normal[4], point[4];
  LX_Txtr_Sample_Info sample;
};

// State that outlives a single Show call. pending_row is the row whose pixels sit in scanline and
// are not yet output. The accum fields cover the group of sample rows being averaged into one
// frame row, and a blank flag may be true only while its buffer is all zero.
struct Row_State {
  int pending_row = 0;
  int row_min_x = 9999, row_max_x = -1;
  int accum_count = 0, accum_min_x = 0, accum_max_x = -1;
  int row_width = 0;
  bool scanline_blank = true, outline_blank = true;
  int workers = 0;
};
Row_State rs;

// The pool owns the records, and the free list only borrows their addresses. Holding each through
// unique_ptr keeps those addresses fixed when the vector grows.
std::vector<std::unique_ptr<PixelSeg>> pixel_seg_pool;  // records of this frame
std::vector<PixelSeg*> pixel_seg_free;

PixelSeg* Alloc_PixelSeg() {
  if (pixel_seg_free.empty()) {
    pixel_seg_pool.push_back(std::make_unique<PixelSeg>());
    pixel_seg_free.push_back(pixel_seg_pool.back().get());
  }
  PixelSeg* p = pixel_seg_free.back();
  pixel_seg_free.pop_back();
  // A reused record still holds its last span's values. Zeroing matters beyond tidiness:
  // increments that setup leaves alone must be zero for Step_PixelSeg_Values.
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  // The texture-sample record points into the record's own storage.
  LX_Txtr_Sample_Info& t = p->sample;
  for (int k = 0; k < 4; ++k) {
    t.corner_points[k] = p->eye_corner[k];
    t.corner_normals[k] = p->nrm_corner[k];
    p->eye_corner[k][3] = 1.0f;
  }
  // Zero is a real pixel position, so a negative value marks a record that has not been shaded
  // yet.
  p->last_x = -1;
  return p;
}
void Free_PixelSeg(PixelSeg* p) { pixel_seg_free.push_back(p); }

// Samples per output pixel across, with fy the same for rows. The floor of 1 keeps the divisions
// by these factors valid when the scene holds zero.
int fx() { return curr_scene->antialias && !curr_scene->fast_preview ? std::max<int>(1, curr_scene->antialias_x) : 1; }
int fy() { return curr_scene->antialias && !curr_scene->fast_preview ? std::max<int>(1, curr_scene->antialias_y) : 1; }

// True when eye values were stored divided by z. Such values vary linearly across the screen, so
// they are interpolated first and divided back per pixel.
bool rational_perspective(const Wat_Polygon* p) {
  return (p->render_flags & 0x08) && Lv_Projection.projection != LX_PROJ_ORTHOGRAPHIC;
}
// Values near zero, of either sign, give a large positive number instead of infinity.
float reciprocal(float v) { return std::fabs(v) < 1e-5f ? 100000.0f : 1.0f / v; }

// An eye value as a point: rational values hold (x/z, y/z, 1/z).
void eye_point_of(const Wat_Polygon* p, const float* v, float* out) {
  if (rational_perspective(p)) {
    const float w = reciprocal(v[2]);
    out[0] = v[0] * w, out[1] = v[1] * w, out[2] = w;
  } else {
    out[0] = v[0], out[1] = v[1], out[2] = v[2];
  }
}
void texture_corner_of(const Wat_Polygon* p, const float* v, float* out) {
  const int mode = p->render_flags & 0x30;
  // In these two modes the first two components are multiplied back, while the third is passed on
  // still as the reciprocal.
  if (mode == 16 || mode == 48) {
    const float w = reciprocal(v[2]);
    out[0] = v[0] * w, out[1] = v[1] * w, out[2] = v[2];
  } else {
    out[0] = v[0], out[1] = v[1], out[2] = v[2];
  }
}
void normal_corner_of(const float* v, float* out) {
  out[0] = v[0], out[1] = v[1], out[2] = v[2];
  const float l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  // A zero normal stays zero instead of turning into NaN.
  if (l > 0.0f)
    for (int i = 0; i < 3; ++i) out[i] /= l;
}

bool has_eye(const Wat_Polygon* p) { return (p->attribute_flags & 0x08) != 0; }
bool has_texture(const Wat_Polygon* p) { return (p->attribute_flags & 0x02) != 0; }
// Depends on ps->textured, so Init_PixelSeg_Values must decide that field before anything calls
// this.
bool image_textured(const PixelSeg* ps) {
  const Wat_Polygon* p = ps->span->polygon;
  return ps->textured && has_texture(p) && p->surface && (p->surface->flags & LX_SURF_HAS_IMAGE_TEXTURE);
}

// A value on a line at pixel x and its increment, from edge values a (left)
// and b (right) at x positions xa and xb.
void on_line(const float* a, const float* b, float xa, float xb, float x, float* value, float* inc, int n) {
  float width = xb - xa;
  if (width == 0.0f) width = 1e-5f;
  const float g = 1.0f / width, d = x - xa;
  for (int i = 0; i < n; ++i) {
    inc[i] = (b[i] - a[i]) * g;
    value[i] = a[i] + d * inc[i];
  }
}
// Lower and upper lines of a value carried by the edges.
void set_lines(const Segment* s, const float* left, const float* dleft, const float* right, const float* dright, int x,
               float (*line)[3], float (*dline)[3]) {
  on_line(left, right, s->left.x, s->right.x, static_cast<float>(x), line[0], dline[0], 3);
  float l1[3], r1[3];
  for (int i = 0; i < 3; ++i) l1[i] = left[i] - dleft[i], r1[i] = right[i] - dright[i];
  on_line(l1, r1, s->left.x - s->left.dx, s->right.x - s->right.dx, static_cast<float>(x), line[1], dline[1], 3);
}
// A value at the pixel centre on the row's centre line.
void at_centre(const PixelSeg* ps, const float* left, const float* dleft, const float* right, const float* dright,
               int x, float* value, float* inc) {
  for (int i = 0; i < 3; ++i) {
    const float l = left[i] - dleft[i] * 0.5f, r = right[i] - dright[i] * 0.5f;
    inc[i] = (r - l) * ps->inverse_width;
    value[i] = l + (static_cast<float>(x) + ps->centre_offset) * inc[i];
  }
}

// Fills the two corners on one side of the pixel: slot 0 with step 0 gives corners 0 and 2 on the
// left, slot 1 with step 1 gives corners 1 and 3 on the right. The step looks ahead to the next
// pixel without moving the stored lines.
void corners_from_lines(PixelSeg* ps, int slot, float step) {
  const Wat_Polygon* p = ps->span->polygon;
  for (int line = 0; line < 2; ++line) {
    const int k = line * 2 + slot;
    float v[3];
    if (image_textured(ps)) {
      for (int i = 0; i < 3; ++i) v[i] = ps->tex_line[line][i] + step * ps->dtex_line[line][i];
      texture_corner_of(p, v, ps->tex_corner[k]);
    }
    if (ps->needs_corners && has_eye(p)) {
      for (int i = 0; i < 3; ++i) v[i] = ps->eye_line[line][i] + step * ps->deye_line[line][i];
      eye_point_of(p, v, ps->eye_corner[k]);
      ps->eye_corner[k][3] = 1.0f;
      // A flat polygon has one normal for all corners, so it is read from the left edge without
      // interpolation.
      if (p->render_flags & 0x04) {
        normal_corner_of(ps->span->left.normal, ps->nrm_corner[k]);
      } else {
        for (int i = 0; i < 3; ++i) v[i] = ps->nrm_line[line][i] + step * ps->dnrm_line[line][i];
        normal_corner_of(v, ps->nrm_corner[k]);
      }
    }
  }
}

// Only Gouraud colours are limited here. Alpha is capped at 1 but not raised to 0.
void clamp_gouraud(float* c) {
  if (curr_scene->shading != LX_CODE_GOURAUD) return;
  for (int i = 0; i < 3; ++i) c[i] = std::clamp(c[i], 0.0f, 1.0f);
  c[3] = std::min(c[3], 1.0f);
}

// Works out all values at x directly from the edges, so it can run at whatever pixel the span
// first shows. Later pixels go through Step_PixelSeg_Values.
void Init_PixelSeg_Values(PixelSeg* ps, int x) {
  const LX_Scene* s = curr_scene;
  const Segment* sp = ps->span;
  const Wat_Polygon* p = sp->polygon;
  const Surface_Type* surf = p->surface;
  const bool catcher = surf && (surf->flags & LX_SURF_SHADOW_CATCHER);
  // Smooth implies a surface, which is why shade_smooth can use the surface pointer without
  // testing it.
  ps->smooth = s->shading == LX_CODE_SMOOTH && surf &&
               (surf->shading_override == LX_CODE_SMOOTH || surf->shading_override == LX_CODE_DISABLED);
  // Shadow catchers are never textured, and a polygon must also carry a texture kind in its own
  // render flags.
  ps->textured = Lv_Render.txtr_coords_needed && surf && !catcher &&
                 (surf->flags & (LX_SURF_HAS_IMAGE_TEXTURE | LX_SURF_HAS_PROC_TEXTURE)) && (p->render_flags & 0xC0);
  ps->receives_shadows = false;
  if (s->shadows && ps->smooth && p->instance && p->instance->payload) {
    const LX_Instance_Struct* i = LX_Instance_Of(p->instance);
    ps->receives_shadows = i->attributes && (i->attributes->flags & 2);
  }
  // Real corner points and normals cost two more interpolated lines each, so they are kept only
  // for surfaces with an environment.
  ps->needs_corners = LX_Surface_Has_Environment(surf);
  if (ps->smooth) {
    if (image_textured(ps)) set_lines(sp, sp->left.texture, sp->left.dtexture, sp->right.texture,
                                      sp->right.dtexture, x, ps->tex_line, ps->dtex_line);
    if (p->attribute_flags & 0x04) {
      if (p->render_flags & 0x04) {
        std::copy(sp->left.normal, sp->left.normal + 3, ps->normal);
        std::fill(ps->dnormal, ps->dnormal + 3, 0.0f);
      } else {
        at_centre(ps, sp->left.normal, sp->left.dnormal, sp->right.normal, sp->right.dnormal, x, ps->normal,
                  ps->dnormal);
      }
    }
    if (has_eye(p)) at_centre(ps, sp->left.eye, sp->left.deye, sp->right.eye, sp->right.deye, x, ps->eye, ps->deye);
    if (p->attribute_flags & 0x10)
      at_centre(ps, sp->left.utangent, sp->left.dutangent, sp->right.utangent, sp->right.dutangent, x, ps->utangent,
                ps->dutangent);
    if (p->attribute_flags & 0x20)
      at_centre(ps, sp->left.vtangent, sp->left.dvtangent, sp->right.vtangent, sp->right.dvtangent, x, ps->vtangent,
                ps->dvtangent);
    if (ps->needs_corners && has_eye(p)) {
      set_lines(sp, sp->left.eye, sp->left.deye, sp->right.eye, sp->right.deye, x, ps->eye_line, ps->deye_line);
      if (p->attribute_flags & 0x04)
        set_lines(sp, sp->left.normal, sp->left.dnormal, sp->right.normal, sp->right.dnormal, x, ps->nrm_line,
                  ps->dnrm_line);
    }
    // Only the left corners are made here; shade_smooth adds the right ones just before they are
    // used.
    corners_from_lines(ps, 0, 0.0f);
  }
  if (p->render_flags & 0x02) {
    std::copy(sp->left.colour, sp->left.colour + 4, ps->colour);
    std::fill(ps->dcolour, ps->dcolour + 4, 0.0f);
  } else {
    on_line(sp->left.colour, sp->right.colour, sp->left.x, sp->right.x, static_cast<float>(x), ps->colour, ps->dcolour,
            4);
  }
  // Without colours of its own the polygon takes the surface colour, or white with no surface.
  // Alpha is left alone because a separate attribute bit governs it.
  if (!(p->attribute_flags & 0x01)) {
    const LX_RGBA c = surf ? surf->colour : LX_RGBA{1, 1, 1, 1};
    ps->colour[0] = c.r, ps->colour[1] = c.g, ps->colour[2] = c.b;
    ps->dcolour[0] = ps->dcolour[1] = ps->dcolour[2] = 0.0f;
  }
  // No alpha on the edges means opaque.
  if (!(p->attribute_flags & 0x40)) ps->colour[3] = 1.0f, ps->dcolour[3] = 0.0f;
  clamp_gouraud(ps->colour);
  ps->set_up = true;
  ps->shaded_here = false;
}

void add_steps(float* v, const float* d, float n, int count) {
  for (int i = 0; i < count; ++i) v[i] += d[i] * n;
}

void Step_PixelSeg_Values(PixelSeg* ps, int x) {
  const Wat_Polygon* p = ps->span->polygon;
  // May be more than 1: a span hidden behind others is not advanced, and catches up in one step
  // when it shows again. The caller must therefore set last_x only after this call.
  const float n = static_cast<float>(x - ps->last_x);
  if (!(p->render_flags & 0x02)) add_steps(ps->colour, ps->dcolour, n, 4);
  else add_steps(ps->colour + 3, ps->dcolour + 3, n, 1);
  clamp_gouraud(ps->colour);
  if (!ps->smooth) return;
  if (!(p->render_flags & 0x04)) add_steps(ps->normal, ps->dnormal, n, 3);
  add_steps(ps->eye, ps->deye, n, 3);
  add_steps(ps->utangent, ps->dutangent, n, 3);
  add_steps(ps->vtangent, ps->dvtangent, n, 3);
  // Lines that were never set up have zero increments, so stepping them changes nothing and needs
  // no test.
  for (int line = 0; line < 2; ++line) {
    add_steps(ps->tex_line[line], ps->dtex_line[line], n, 3);
    add_steps(ps->eye_line[line], ps->deye_line[line], n, 3);
    add_steps(ps->nrm_line[line], ps->dnrm_line[line], n, 3);
  }
  corners_from_lines(ps, 0, 0.0f);
}

// One ray shared by all smooth shading and refilled for each shaded pixel, so two pixels cannot be
// shaded at the same time.
LX_Ray shade_ray;

// Gathers the interpolated values, runs texturing, then shades. The texture sample and the shade
// record point at the same arrays in ps, so whatever texturing writes there is what shading reads.
void shade_smooth(PixelSeg* ps, int x) {
  const LX_Scene* s = curr_scene;
  Segment* sp = ps->span;
  Wat_Polygon* p = sp->polygon;
  Surface_Type* surf = p->surface;
  const bool catcher = surf->flags & LX_SURF_SHADOW_CATCHER;
  corners_from_lines(ps, 1, 1.0f);
  // Eye point.
  if (has_eye(p)) eye_point_of(p, ps->eye, ps->point);
  ps->point[3] = 1.0f;
  // Colours for the shader.
  std::copy(ps->colour, ps->colour + 4, ps->base);
  // A surface without its own colour for a component uses the interpolated base colour, so base
  // must be filled before these calls.
  const auto own_or_base = [&](std::uint16_t flag, const LX_RGBA& own, float* slot) {
    if (surf->flags & flag) slot[0] = own.r, slot[1] = own.g, slot[2] = own.b, slot[3] = own.a;
    else std::copy(ps->base, ps->base + 4, slot);
  };
  own_or_base(LX_SURF_AMBIENT_COLOUR, surf->ambient_colour, ps->ambient);
  own_or_base(LX_SURF_LUMINOUS_COLOUR, surf->luminous_colour, ps->luminous);
  own_or_base(LX_SURF_SPECULAR_COLOUR, surf->specular_colour, ps->specular);
  // Normals.
  std::copy(ps->normal, ps->normal + 3, ps->geometric_normal);
  std::copy(ps->normal, ps->normal + 3, ps->shading_normal);
  // Interpolation shortens normals, so the shading normal is brought back to unit length. A flat
  // normal is used as given, and the geometric normal keeps its interpolated length.
  if (!(p->render_flags & 0x04)) normal_corner_of(ps->normal, ps->shading_normal);
  ps->shading_normal[3] = ps->geometric_normal[3] = 0.0f;
  LX_Txtr_Sample_Info& t = ps->sample;
  t.worker = 0;
  t.point = ps->point;
  t.diffuse = ps->base, t.ambient = ps->ambient, t.luminous = ps->luminous, t.specular = ps->specular;
  t.normal = ps->shading_normal;
  t.face_opacity = ps->colour[3];
  t.reflect_opacity = surf->reflect_opacity;
  t.luminous_coeff = surf->luminous, t.ambient_coeff = surf->ambient, t.diffuse_coeff = surf->diffuse;
  t.specular_coeff = surf->specular, t.reflect_coeff = surf->reflect;
  // Tangents are passed only as a pair; a polygon with just one of them counts as having none.
  const bool tangents = ps->textured && (p->attribute_flags & 0x30) == 0x30;
  t.utangent = tangents ? ps->utangent : nullptr;
  t.vtangent = tangents ? ps->vtangent : nullptr;
  // Without separate corners all four point at the pixel's own point and normal, so readers of the
  // corner pointers need no special case.
  if (!(ps->needs_corners && has_eye(p)))
    for (int k = 0; k < 4; ++k) t.corner_points[k] = ps->point, t.corner_normals[k] = ps->shading_normal;
  else
    for (int k = 0; k < 4; ++k) t.corner_points[k] = ps->eye_corner[k], t.corner_normals[k] = ps->nrm_corner[k];
  ps->opacity = ps->colour[3];
  if (!catcher) {
    if (ps->textured) {
      t.texture_kinds = static_cast<std::int16_t>(p->render_flags & 0xC0);
      t.texture_mode = static_cast<std::int16_t>(p->render_flags & 0x30);
      LX_Txtr_Footprint footprint{};
      for (int k = 0; k < 4; ++k) footprint.corners[k] = ps->tex_corner[k];
      // A span with only procedural texture has no texture corners worked out, and the null first
      // corner says so.
      if (!image_textured(ps)) footprint.corners[0] = nullptr;
      ProcessTexture(surf, &t, &footprint, p->texture, p->solid_matrix, 0);
    }
    // face_opacity was seeded with the interpolated alpha, so an untextured span comes out
    // unchanged.
    ps->opacity = t.face_opacity;
  }
  LX_Shade_Info shade{};
  shade.point = ps->point;
  shade.geometric_normal = ps->geometric_normal;
  shade.shading_normal = ps->shading_normal;
  shade.surface = surf;
  shade.instance = p->instance;
  shade.texture_sample = &t;
  shade.diffuse = ps->base, shade.ambient = ps->ambient, shade.luminous = ps->luminous, shade.specular = ps->specular;
  // With transparency the highlight is kept apart from the diffuse colour, because compositing
  // scales only the latter by opacity.
  if (s->transparency) {
    shade.combined_output = 0;
    shade.diffuse_output = ps->colour_out;
    shade.specular_output = ps->highlight_out;
  } else {
    shade.combined_output = 1;
    shade.output = ps->colour_out;
  }
  // Sample positions become output pixel positions: with two samples across, x = 7 belongs to
  // pixel 3.
  shade.pixel_x = static_cast<std::int16_t>(x / fx());
  shade.pixel_y = static_cast<std::int16_t>(rs.pending_row / fy());
  shade.shadows_wanted = ps->receives_shadows;
  shade.envmaps_wanted = ps->needs_corners;
  shade.frame_textures = Lv_Render.txtr_coords_needed;
  shade.origin_triangle = INT_MAX;
  Lv_Render_Raytrace_Seam.scanline_init_rayinfo(&shade_ray, &shade);
  // Slides the point along the ray onto the polygon's exact plane. For a plane at z = 5 with
  // normal (0,0,1), a point at z = 4 and direction (0,0,1), J and k are both 1 and the point lands
  // on z = 5. Rays nearly parallel to the plane are left alone, as k would explode. shade.point
  // refers to the same array, so the shader sees the moved point.
  if (s->rt_params && s->rt_params->scan_plus_rt) {
    const float* n = p->plane_normal;
    const float* d = shade_ray.direction;
    const float J = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
    if (std::fabs(J) > 0.001f) {
      const float k = (n[0] * (p->plane_point[0] - ps->point[0]) + n[1] * (p->plane_point[1] - ps->point[1]) +
                       n[2] * (p->plane_point[2] - ps->point[2])) /
                      J;
      for (int i = 0; i < 3; ++i) ps->point[i] += d[i] * k;
    }
  }
  if (catcher) {
    ps->opacity = Shade_Shadow_Catcher(&shade, &shade_ray);
  } else {
    Shade_Pixel(&shade, &shade_ray);
    // Full opacity stops the spans behind from being blended in on top of the refracted result.
    if (shade.refraction_traced) ps->opacity = 1.0f;
  }
  // Blends from edge_opacity at factor 0 to the normal opacity at factor 1: 0.2 and 1.0 at factor
  // 0.5 give 0.6.
  if (surf->edge_enabled) ps->opacity = surf->edge_opacity + (ps->opacity - surf->edge_opacity) * shade.edge_factor;
}

// Only the first and last pixels of a span can be partly covered. A span from 10.25 to 10.75 gets
// left mask 0x00FFFFFF and right mask 0xFFFFFF00, so mask 0x00FFFF00 and coverage 0.5. The mask
// rounds to the nearest column, while coverage keeps the exact width.
void coverage_of(PixelSeg* ps, int x) {
  const Segment* sp = ps->span;
  const bool start = x == ps->start_x, end = x == ps->end_x;
  if (!start && !end) {
    ps->mask = 0xFFFFFFFFu, ps->coverage = 1.0f;
    return;
  }
  const auto index = [](float f) { return std::clamp(static_cast<int>(std::trunc(f * 32.0f + 0.5f)), 0, 32); };
  const float d = sp->left.x - static_cast<float>(x), e = sp->right.x - static_cast<float>(x);
  const std::uint32_t left_mask = coverage_masks_1d[index(d)], right_mask = ~coverage_masks_1d[index(e)];
  if (start && end) ps->mask = left_mask & right_mask, ps->coverage = e - d;
  else if (start) ps->mask = left_mask, ps->coverage = 1.0f - d;
  else ps->mask = right_mask, ps->coverage = e;
}


// Composites the list from ps onward into the open columns b, with c as the most coverage this
// call may claim. It returns 1 if it wrote out and 0 if out was left untouched. Results are
// already multiplied by coverage and, with transparency, by opacity, so callers can add them.
int Shade_PixelSeg_List(int x, std::uint32_t b, float c, PixelSeg* ps, float* out, bool top) {
  const LX_Scene* s = curr_scene;
  if (!ps->shaded_here) coverage_of(ps, x);
  // Too thin to matter: the span is passed over and the next one gets the same columns and limit.
  if (ps->mask == 0 || ps->coverage <= 0.0039f)
    return ps->next ? Shade_PixelSeg_List(x, b, c, ps->next, out, false) : 0;
  // Splits the open columns in two: E misses this span and goes on to those behind, while b
  // narrows to the part it covers.
  const std::uint32_t E = b & ~ps->mask;
  b &= ps->mask;
  if ((b == 0 && !ps->next) || (b == 0 && E == 0)) return 0;
  // The nearest span uses its exact coverage; deeper ones count columns, limited by c. If the
  // front covers 0.76 its mask has 24 columns, and the other 8 would count as 0.25. The limit of
  // 0.24 keeps the total at 1.
  const float o = top ? std::min(ps->coverage, 1.0f) : std::min(static_cast<float>(std::popcount(b)) / 32.0f, c);
  const bool transparency = s->transparency != 0;
  float front[4] = {0, 0, 0, 0};
  float* F = ps->next ? front : out;
  bool have_front = false;
  if (b != 0 || E == 0) {
    // A span can be reached twice at one pixel, once behind a transparent span and once beside it.
    // The second visit reuses the shaded result with its own columns.
    if (!ps->shaded_here) {
      if (ps->last_x < 0 || !ps->set_up) Init_PixelSeg_Values(ps, x);
      else Step_PixelSeg_Values(ps, x);
      ps->last_x = x;
      if (ps->smooth) shade_smooth(ps, x);
      else ps->opacity = ps->colour[3];
      ps->shaded_here = true;
    }
    float accumulated;
    if (!ps->next || b != 0) {
      have_front = b != 0 || !ps->next;
      const float* colour = ps->smooth ? ps->colour_out : ps->colour;
      // The highlight is scaled by coverage alone, so a nearly clear surface still shows it in
      // full. Tiny contributions are dropped.
      if (transparency && ps->smooth) {
        const float* H = ps->highlight_out;
        if (H[3] * o > 0.01f) {
          for (int i = 0; i < 3; ++i) F[i] = H[i] * o;
          F[3] = H[3] * o;
        } else {
          std::fill(F, F + 4, 0.0f);
        }
        if (ps->opacity * o > 0.01f) {
          for (int i = 0; i < 3; ++i) F[i] += colour[i] * ps->opacity * o;
          F[3] += ps->opacity * o;
        }
        // Colour plus highlight may not exceed the share of the pixel this span covers.
        for (int i = 0; i < 4; ++i) F[i] = std::min(F[i], o);
        accumulated = std::min(ps->opacity + H[3], 1.0f);
      } else {
        if (o > 0.01f) {
          for (int i = 0; i < 3; ++i) F[i] = colour[i] * o;
          F[3] = transparency ? ps->opacity * o : o;
        } else {
          std::fill(F, F + 4, 0.0f);
        }
        accumulated = ps->opacity;
      }
      if (!ps->next) return 1;
      // Looks behind only where something could still show through. With half coverage and opacity
      // 0.6 the front alpha is 0.3; an opaque span behind returns 0.5, k is 0.4, and the total is
      // 0.5, exactly the coverage.
      if (b != 0 && transparency && accumulated < 0.98f) {
        float behind[4] = {0, 0, 0, 0};
        if (Shade_PixelSeg_List(x, b, o, ps->next, behind, false)) {
          const float G = behind[3], A = F[3];
          float k = 1.0f - accumulated;
          // Keeps alpha from passing 1 by taking only as much from behind as still fits.
          if (G * k + A > 1.0f) k = G <= 0.01f ? 0.0f : (1.0f - A) / G;
          if (k > 0.01f) {
            for (int i = 0; i < 3; ++i) F[i] += behind[i] * k;
            F[3] = A + G * k;
          }
        }
      }
    }
  }
  float rest[4] = {0, 0, 0, 0};
  bool have_rest = false;
  // The columns beside this span go to the rest of the list, which may claim only the coverage
  // left over.
  if (E != 0 && ps->next) have_rest = Shade_PixelSeg_List(x, E, 1.0f - o, ps->next, rest, false) != 0;
  int result = 1;
  if (have_front && b != 0 && have_rest) {
    // Both parts lie side by side, so they are added. If rounding takes alpha past 1, the rest is
    // scaled down to fill just the gap.
    if (F[3] + rest[3] > 1.0f) {
      const float t = rest[3] <= 0.01f ? 0.0f : (1.0f - F[3]) / rest[3];
      for (int i = 0; i < 3; ++i) out[i] = F[i] + (t > 0.01f ? rest[i] * t : 0.0f);
      out[3] = 1.0f;
    } else {
      for (int i = 0; i < 4; ++i) out[i] = F[i] + rest[i];
    }
  } else if (have_front && b != 0) {
    if (F != out) std::copy(F, F + 4, out);
  } else if (have_rest) {
    std::copy(rest, rest + 4, out);
  } else {
    result = 0;
  }
  // Only the outermost call clamps, since inner results are still going to be combined.
  if (result && top)
    for (int i = 0; i < 4; ++i) out[i] = std::clamp(out[i], 0.0f, 1.0f);
  return result;
}

// Preview interpolates the edge depths directly. Otherwise the depth is taken on the row's centre
// line and, for rational values, inverted only after interpolation. A negative result keeps the
// span's previous depth.
float pixel_depth(PixelSeg* ps, int x) {
  const Wat_Polygon* p = ps->span->polygon;
  if (curr_scene->fast_preview) {
    const Segment* sp = ps->span;
    float w = sp->right.x - sp->left.x;
    if (w == 0.0f) w = 1e-5f;
    return sp->left.depth + (static_cast<float>(x) - sp->left.x) * (sp->right.depth - sp->left.depth) / w;
  }
  const float v = ps->depth_left + (static_cast<float>(x) + ps->centre_offset) * ps->depth_increment;
  if (v < 0.0f) return ps->depth;
  return rational_perspective(p) ? reciprocal(v) : v;
}

// The first pass does not stop at the first disorder, because it also stores the depths the second
// pass compares. Depths 5, 2, 9 are then taken as 9, 5, 2 and pushed to the front in turn, giving
// 2, 5, 9.
PixelSeg* Sort_PixelSegs_By_Depth(PixelSeg* list, int x) {
  bool sorted = true;
  float previous = -INFINITY;
  for (PixelSeg* ps = list; ps; ps = ps->next) {
    ps->depth = pixel_depth(ps, x);
    if (!(ps->depth > previous)) sorted = false;
    previous = ps->depth;
  }
  if (sorted) return list;
  // Repeatedly the deepest to the front: the new list runs nearest first.
  PixelSeg* result = nullptr;
  while (list) {
    PixelSeg **deepest = &list, **at = &list;
    for (; *at; at = &(*at)->next)
      if ((*at)->depth > (*deepest)->depth) deepest = at;
    PixelSeg* d = *deepest;
    *deepest = d->next;
    d->next = result;
    result = d;
  }
  return result;
}

// Sweeps one row from left to right, keeping a list of the spans that cover the current pixel. The
// span list must be ordered by left.ix, since activation stops at the first span that starts
// later.
void Show_Row_Slice(int first, int last) {
  Segment* next_span = xsorted_1st_segment_ptr;
  PixelSeg* active = nullptr;
  int x = first;
  while ((next_span || active) && x <= last) {
    // The test is "at or before x", so spans that begin left of the first pixel are picked up too.
    for (; next_span && next_span->left.ix <= x; next_span = next_span->next) {
      PixelSeg* ps = Alloc_PixelSeg();
      const Segment* sp = next_span;
      ps->span = next_span;
      ps->start_x = sp->left.ix, ps->end_x = sp->right.ix;
      // Edge positions half a step back, on the row's centre line, where shading and depth are
      // measured.
      const float lc = sp->left.x - sp->left.dx * 0.5f, rc = sp->right.x - sp->right.dx * 0.5f;
      ps->centre_offset = 0.5f - lc;
      ps->inverse_width = rc - lc == 0.0f ? 100000.0f : 1.0f / (rc - lc);
      const bool eye = has_eye(sp->polygon);
      // The eye z is preferred for depth where the polygon carries it; otherwise the edges' own
      // depth is used.
      const float lv = eye ? sp->left.eye[2] : sp->left.depth, ldv = eye ? sp->left.deye[2] : sp->left.ddepth;
      const float rv = eye ? sp->right.eye[2] : sp->right.depth, rdv = eye ? sp->right.deye[2] : sp->right.ddepth;
      float dl = lv - ldv * 0.5f;
      // Half a step past the edge can turn the value negative; the edge's unshifted value is used
      // then.
      if (dl < 0.0f) dl = lv;
      ps->depth_left = dl;
      ps->depth_increment = (rv - rdv * 0.5f - dl) * ps->inverse_width;
      // A starting depth that pixel_depth falls back on if its interpolated value is negative.
      ps->depth = rational_perspective(sp->polygon) && !curr_scene->fast_preview ? reciprocal(dl) : dl;
      ps->next = active;
      active = ps;
    }
    if (active) {
      if (active->next) active = Sort_PixelSegs_By_Depth(active, x);
      else active->depth = pixel_depth(active, x);
      // Clears the once-per-pixel mark, so each live span is shaded afresh at this x.
      for (PixelSeg* ps = active; ps; ps = ps->next) ps->shaded_here = false;
      rs.row_min_x = std::min(rs.row_min_x, x);
      rs.row_max_x = std::max(rs.row_max_x, x);
      // Positions outside the row are still swept, so spans start and end correctly, but nothing
      // is written there.
      if (x >= 0 && x < rs.row_width) {
        float* out = scanline + static_cast<std::size_t>(x) * 4;
        if (Shade_PixelSeg_List(x, 0xFFFFFFFFu, 1.0f, active, out, true)) rs.scanline_blank = false;
      }
      // Spans retire after shading, so the pixel at end_x is still drawn. Walking the links
      // themselves lets a record be removed without tracking its predecessor.
      for (PixelSeg** at = &active; *at;) {
        if ((*at)->end_x <= x) {
          PixelSeg* done = *at;
          *at = done->next;
          Free_PixelSeg(done);
        } else {
          at = &(*at)->next;
        }
      }
    }
    ++x;
    // With nothing live, jumps over the gap to the next span's start.
    if (!active && next_span) x = std::max(x, static_cast<int>(next_span->left.ix));
  }
  // Spans reaching beyond the last pixel are still live here and must go back to the free list.
  while (active) {
    PixelSeg* done = active;
    active = done->next;
    Free_PixelSeg(done);
  }
}

// The flag saves clearing a row that is already zero, so code that writes into a buffer has to
// reset its flag.
void clear_row(float* buffer, bool& blank) {
  if (blank || !buffer) return;
  std::fill(buffer, buffer + static_cast<std::size_t>(rs.row_width) * 4, 0.0f);
  blank = true;
}

int image_height() { return Lv_Rodi ? Lv_Rodi->image_height : wat_y_rez; }
int image_width() { return Lv_Rodi ? Lv_Rodi->image_width : wat_x_rez; }

int field_row(int row) {
  const std::int16_t field = curr_scene->field_rendering;
  if (field == 271 || curr_scene->fast_preview) return row;
  // The two fields round differently: row 5 goes to field row 3 for 461 and to 2 otherwise.
  return field == 461 ? (row + 1) / 2 : row / 2;
}

// Each preview row is drawn as three image rows. The top one also fills any rows left over: with
// 33 preview rows and a height of 100, row 32 covers image rows 99 down to 96.
void preview_rows(int r, const float* pixels) {
  const int height = image_height();
  const int extra = rs.pending_row + 1 == wat_y_rez && height > 3 * wat_y_rez ? height - 3 * wat_y_rez : 0;
  for (int k = 2 + extra; k >= 0; --k)
    if (3 * r + k < height) DrawScanLine(3 * r + k, 3 * r + k, pixels);
}

}  // namespace

void Clear_ZScanline_Row(float* buffer) {
  if (buffer == scanline) clear_row(buffer, rs.scanline_blank);
  else if (buffer == wat_outline) clear_row(buffer, rs.outline_blank);
}

void Stop_ZScanline_Threads() { rs.workers = 0; }

int LX_ZScanline_Pending_Row() { return rs.pending_row; }

// Must run before the first Show. Rows are worked from the top down, so the first pending row is
// the highest one.
void ShowInit() {
  const LX_Scene* s = curr_scene;
  const int height = image_height();
  const bool even = height % 2 == 0;
  const bool starts_low = !s->fast_preview && ((s->field_rendering == 461 && even) || (s->field_rendering == 460 && !even));
  rs = Row_State{};
  // For a field that skips the top row, the start moves down one whole frame row. With 200 sample
  // rows, two per frame row, that is row 197 instead of 199.
  rs.pending_row = starts_low ? (s->antialias ? wat_y_rez - fy() - 1 : wat_y_rez - 2) : wat_y_rez - 1;
  rs.row_width = s->fast_preview ? 3 * wat_x_rez + 1 : wat_x_rez;
  // Marking both rows as used forces a real clear, whatever the buffers held before. row_width
  // must be set first, as it gives the length to clear.
  rs.scanline_blank = rs.outline_blank = false;
  Clear_ZScanline_Row(scanline);
  Clear_ZScanline_Row(wat_outline);
  Stop_ZScanline_Threads();
  Lv_Multithreading_Enabled = 0;
}

// Finished pixels leave scanline before this row's are written, so the output call has to come
// first. A row without spans stays blank.
void Show() {
  Output_ZScanline_Row(y - 1);
  if (!xsorted_1st_segment_ptr) return;
  rs.row_min_x = 9999, rs.row_max_x = -1;
  Lv_Multithreading_Enabled = 0;
  const Segment* first = xsorted_1st_segment_ptr;
  // The first span gives the left limit because the list is sorted by x, but a span anywhere in
  // the list may reach furthest right.
  int lo = std::min<int>(first->left.ix, first->right.ix), hi = -1;
  for (const Segment* sp = first; sp; sp = sp->next) hi = std::max({hi, static_cast<int>(sp->left.ix), static_cast<int>(sp->right.ix)});
  Show_Row_Slice(lo, hi);
}

// No row has number -1, so this pushes out the last pending row. The records are freed only
// afterwards.
int ShowClose() {
  Output_ZScanline_Row(-1);
  pixel_seg_free.clear();
  pixel_seg_pool.clear();
  return 0;
}

// Adds the pending sample row into wat_outline and, once sy rows are in, averages and draws them
// as one frame row.
void Accumulate_Oversampled_Row() {
  const int sx = fx(), sy = fy();
  const int lo = std::max(rs.row_min_x, 0), hi = std::min(rs.row_max_x, rs.row_width - 1);
  if (rs.accum_count == 0) rs.accum_min_x = lo, rs.accum_max_x = hi;
  else rs.accum_min_x = std::min(rs.accum_min_x, lo), rs.accum_max_x = std::max(rs.accum_max_x, hi);
  // Blank rows count as well: they contribute zero but still belong to the average.
  ++rs.accum_count;
  if (!rs.scanline_blank) {
    for (int x = lo; x <= hi; ++x)
      for (int i = 0; i < 4; ++i) wat_outline[x * 4 + i] += scanline[x * 4 + i];
    rs.outline_blank = false;
  }
  if (rs.accum_count < sy) return;
  if (!rs.outline_blank) {
    if (sy > 1)
      for (int x = std::max(rs.accum_min_x, 0); x <= rs.accum_max_x; ++x)
        for (int i = 0; i < 4; ++i) wat_outline[x * 4 + i] /= static_cast<float>(sy);
    // Averages in place: pixel 3 with two samples comes from columns 6 and 7. Reading is never
    // behind writing, so no source column is lost.
    if (sx > 1) {
      const int n = rs.row_width / sx;
      for (int x = 0; x < n; ++x)
        for (int i = 0; i < 4; ++i) {
          float sum = 0.0f;
          for (int k = 0; k < sx; ++k) sum += wat_outline[(x * sx + k) * 4 + i];
          wat_outline[x * 4 + i] = sum / static_cast<float>(sx);
        }
    }
  }
  // The frame row keeps its place in the whole frame (the background is
  // taken there); only the output row is the field's.
  const int t = rs.pending_row / sy;
  const int out = curr_scene->field_rendering != 271 ? t / 2 : t;
  if (!rs.outline_blank) {
    DrawScanLine(out, t, wat_outline);
    // The averaged columns sit at the start; the whole row is cleared.
    std::fill(wat_outline, wat_outline + static_cast<std::size_t>(rs.row_width) * 4, 0.0f);
    rs.outline_blank = true;
  } else {
    DrawScanLine(out, t, nullptr);
  }
  rs.accum_count = 0;
}

// Sends out the pending row and makes next the new one. Calling it again for the same row does
// nothing, so a row cannot be output twice.
void Output_ZScanline_Row(int next) {
  if (next == rs.pending_row) return;
  const LX_Scene* s = curr_scene;
  if (s->antialias && !s->fast_preview) {
    Accumulate_Oversampled_Row();
  } else {
    const int r = field_row(rs.pending_row);
    // Blank rows are still drawn, with null for the pixels, so that every pending row reaches the
    // output.
    if (rs.scanline_blank) {
      if (s->fast_preview) preview_rows(r, nullptr);
      else DrawScanLine(r, rs.pending_row, nullptr);
    } else if (s->fast_preview) {
      const int width = std::min(image_width(), 3 * wat_x_rez + 2);
      // Triples each pixel in place, working from right to left so that no source is overwritten
      // before it is read. With two pixels, pixel 1 fills columns 3 to 5 before pixel 0 fills 0 to
      // 2.
      for (int j = wat_x_rez - 1; j >= 0; --j)
        for (int k = 2; k >= 0; --k)
          for (int i = 0; i < 4; ++i) scanline[(3 * j + k) * 4 + i] = scanline[j * 4 + i];
      // Columns left over at the right edge repeat the last pixel.
      for (int x = 3 * wat_x_rez; x < width; ++x)
        for (int i = 0; i < 4; ++i) scanline[x * 4 + i] = scanline[(3 * wat_x_rez - 1) * 4 + i];
      preview_rows(r, scanline);
    } else {
      DrawScanLine(r, rs.pending_row, scanline);
    }
  }
  if (!rs.scanline_blank) {
    // Preview rows were enlarged past row_width.
    const std::size_t n = s->fast_preview ? static_cast<std::size_t>(3 * wat_x_rez + 2) : rs.row_width;
    std::fill(scanline, scanline + n * 4, 0.0f);
    rs.scanline_blank = true;
  }
  // Changed last, because the output steps above still read the old row number.
  rs.pending_row = next;
}
