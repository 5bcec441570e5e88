// The shadow lookup: a percentage-closer filter over a light's shadow-map
// faces (jittered samples in a square footprint around the point's texel,
// each compared with the stored midpoint depth plus a bias), and the
// per-frame preparation of the faces' eye-to-image matrices.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "toolkit/render/pipeline.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/render/shadowmap_face.h"
#include "toolkit/render/shadowmap_file.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"

namespace {

// Answers how much of a light reaches an eye-space point by comparing its depth from the light
// with depths stored in the map's faces. Setup_Shadowmaps_For_Rendering has to run first for the
// current eye-to-world matrix, since it fills the eye_to_image matrices that the lookup reads.
// SampleShadow then walks the maps and their faces, and face_visibility projects the point into
// one face, tries to decide from whole tiles and otherwise counts shadowed samples. The jitter
// table is constant and the position in it is local to a lookup, so lookups share no changing
// state.
constexpr int kJitterSize = 512;

// Jitter and bias noise over (-1, 1), mean near 0: a fixed sequence, so that
// a frame renders the same every time.
constexpr std::array<float, kJitterSize> make_jitter_table() {
  std::array<float, kJitterSize> t{};
  std::uint32_t s = 0x2545F491u;
  for (int i = 0; i < kJitterSize; ++i) {
    s = s * 1664525u + 1013904223u;
    // The upper 24 bits of s are scaled to -1 up to just under 1: 0xC00000 / 8388608 is 1.5, which
    // gives 0.5.
    t[static_cast<std::size_t>(i)] = static_cast<float>((s >> 8) & 0xFFFFFF) / 8388608.0f - 1.0f;
  }
  t[0] = -0.648392f, t[1] = -0.689932f, t[2] = 0.731353f, t[3] = -0.141810f;
  return t;
}
constexpr std::array<float, kJitterSize> kJitter = make_jitter_table();

// Where a lookup starts in the table: a hash of the point looked up, so that
// a point gets the same samples whichever ray-tracing worker asks for it and
// whatever lookups came before.
std::uint16_t jitter_start(const float* point) {
  std::uint32_t h = 2166136261u;
  for (int k = 0; k < 3; ++k) {
    std::uint32_t bits;
    std::memcpy(&bits, &point[k], sizeof bits);
    h = (h ^ bits) * 16777619u;
  }
  // Multiplying carries bits only upwards, and the modulo keeps the low nine. Without folding high
  // bits down, coordinates such as 1.0 and 2.0, whose low bits are zero, would give the same
  // start.
  h ^= h >> 15;
  return static_cast<std::uint16_t>(h % kJitterSize);
}

float next_jitter(std::uint16_t& at) {
  at = static_cast<std::uint16_t>((at + 1) % kJitterSize);
  return kJitter[at];
}

// Row vector d times the 3 x 3 part of m.
void sm_direction_times(const float* d, const LdMatrix& m, float* out) {
  float r[3];
  for (int j = 0; j < 3; ++j) r[j] = d[0] * m.m[0][j] + d[1] * m.m[1][j] + d[2] * m.m[2][j];
  out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

float sm_column(const float* p, const LdMatrix& m, int c) {
  return p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
}

struct Lookup_Params {
  float attenuation, res_factor, bias0, bias1, min_size;
  int samples, min_samples;
  bool random_bias;
  float bias_range;
};

Lookup_Params lookup_params_of(const LX_Shadowmap_Node* node) {
  const LX_Shadowmap_Common_Params& p = node->use_global_values ? curr_scene->shadowmap : node->params;
  Lookup_Params l{p.attenuation, p.res_factor, p.bias0, p.bias1, p.min_size, std::max<int>(1, p.num_samples),
                  std::max<int>(1, p.min_samples), false, 0.0f};
  // Random bias needs both limits above 0.00001; otherwise the samples are compared without bias,
  // though the whole-tile test still adds bias1.
  l.random_bias = p.bias0 > 0.00001f && p.bias1 > 0.00001f;
  l.bias_range = p.bias1 - p.bias0;
  if (curr_scene->fast_preview) {
    l.samples = std::min(l.samples, 8);
    l.res_factor = std::min(l.res_factor, 1.0f);
  }
  return l;
}

// Samples along one axis of a footprint 2h texels wide. A small footprint gets about one per
// texel: h 1 with 16 samples gives 2. A larger one shares the budget: h 4 with 6 samples gives 2
// rows of 3. min_samples applies per axis, samples caps it, and the result is at least 1, so
// callers can divide by it.
int axis_samples(float h, int samples, int min_samples, bool first_axis) {
  if (h < 0.0001f) return 1;
  int n;
  if (4.0f * h * h < static_cast<float>(samples)) {
    n = static_cast<int>(2.0f * h + 0.5f);
  } else {
    const int ny = std::max(1, static_cast<int>(std::sqrt(static_cast<float>(samples)) + 0.5f));
    n = first_axis ? static_cast<int>(static_cast<float>(samples) / static_cast<float>(ny) + 0.5f) : ny;
  }
  return std::min(std::max(n, min_samples), samples);
}

enum class Face_Answer { None, Whole, Partial };

// The visibility one face gives the point, or None when the face does not decide.
Face_Answer face_visibility(const LX_Shadowmap_Face& f, const float* point, const Lookup_Params& lp,
                            float* visibility) {
  const LdMatrix& m = f.eye_to_image;
  // Column 3 holds light-space depth, put there by Setup_Shadowmaps_For_Rendering, not the
  // projection's w; the perspective case therefore builds its own divisor from z. The negated test
  // below also turns away NaN.
  const float z = sm_column(point, m, 3);
  if (!(z >= 0.01f)) return Face_Answer::None;
  float x = sm_column(point, m, 0), y = sm_column(point, m, 1);
  if (f.projection == LX_SM_PERSPECTIVE) {
    const float k = f.light_to_image.m[2][2];
    if (k == 0.0f) return Face_Answer::None;
    const float s = 1.0f / (z * k);
    x *= s, y *= s;
  }
  if (!std::isfinite(x) || !std::isfinite(y)) return Face_Answer::None;
  // Half the footprint's width in texels: a face 1024 wide with res_factor 1 gives 4, and widths
  // under 512 count as 1 before scaling.
  const float h = std::max(static_cast<float>(std::max(1, f.width / 256)) * lp.res_factor, lp.min_size * 0.5f);
  // Far outside the image the texel range is not representable; such a point is outside the written area.
  if (std::fabs(x) > 1.0e6f || std::fabs(y) > 1.0e6f) return Face_Answer::None;
  int x0 = static_cast<int>(std::floor(x - h)), x1 = static_cast<int>(std::ceil(x + h));
  int y0 = static_cast<int>(std::floor(y - h)), y1 = static_cast<int>(std::ceil(y + h));
  if (f.max_x < x0 || x1 < f.min_x || f.max_y < y0 || y1 < f.min_y) return Face_Answer::None;
  const int nx = axis_samples(h, lp.samples, lp.min_samples, true);
  const int ny = axis_samples(h, lp.samples, lp.min_samples, false);
  const float sx = 2.0f * h / static_cast<float>(nx), sy = 2.0f * h / static_cast<float>(ny);
  // Half a cell, used both to centre a sample and to limit its jitter. With h 4 and nx 4 the first
  // centre is x - 3 and stays between x - 4 and x - 2.
  const float jx = sx / 2.0f, jy = sy / 2.0f;
  bool partial = false;
  // Clipping narrows only the tile search; the sampling grid below still covers the full
  // footprint.
  if (x0 < f.min_x) x0 = f.min_x, partial = true;
  if (x1 > f.max_x) x1 = f.max_x, partial = true;
  if (y0 < f.min_y) y0 = f.min_y, partial = true;
  if (y1 > f.max_y) y1 = f.max_y, partial = true;
  const Face_Answer kind = partial ? Face_Answer::Partial : Face_Answer::Whole;
  // Tiles that decide the whole footprint at once.
  bool any_fine = false, all_behind = true;
  for (int ty = y0 / LX_SM_TILE_H; ty <= y1 / LX_SM_TILE_H && ty < f.tile_rows; ++ty)
    for (int tx = x0 / LX_SM_TILE_W; tx <= x1 / LX_SM_TILE_W && tx < f.tile_cols; ++tx) {
      const int k = f.tile_index(tx, ty);
      const bool fine = f.fine[static_cast<std::size_t>(k)] != nullptr;
      any_fine = any_fine || fine;
      const float c = f.coarse[static_cast<std::size_t>(k)];
      // Adds bias1, the top of the bias range, so that a tile counts as fully in front only when
      // the randomly biased samples would agree.
      if (!fine || !(c < LX_SM_EMPTY) || !(z > c + lp.bias1)) all_behind = false;
    }
  if (!any_fine) {
    *visibility = 1.0f;
    return kind;
  }
  if (all_behind) {
    *visibility = 0.0f;
    return kind;
  }
  int shadowed = 0;
  const bool jitter = !(jx == 0.0f && jy == 0.0f);
  std::uint16_t at = jitter_start(point);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      float px = x - h + jx + static_cast<float>(i) * sx, py = y - h + jy + static_cast<float>(j) * sy;
      if (jitter) {
        px += next_jitter(at) * jx;
        py += next_jitter(at) * jy;
      }
      const int tx = static_cast<int>(px), ty = static_cast<int>(py);
      // Maps the jitter to 0..1 across the range: bias0 0.2, bias1 0.4 and jitter 0.5 give 0.35.
      // Drawing before the bounds test keeps the sequence in step when a sample is skipped.
      const float b = lp.random_bias ? lp.bias0 + (next_jitter(at) + 1.0f) * 0.5f * lp.bias_range : 0.0f;
      // The casts truncate towards zero, so -0.5 would pass as texel 0 without the sign tests.
      // Skipped samples still count as lit: 4 dark out of 16 give 0.75.
      if (px < 0.0f || py < 0.0f || tx < f.min_x || tx > f.max_x || ty < f.min_y || ty > f.max_y || tx >= f.width ||
          ty >= f.height)
        continue;
      const int k = f.tile_index(tx / LX_SM_TILE_W, ty / LX_SM_TILE_H);
      const float c = f.coarse[static_cast<std::size_t>(k)];
      const float* fine = f.fine[static_cast<std::size_t>(k)].get();
      const float stored = fine ? fine[(ty % LX_SM_TILE_H) * LX_SM_TILE_W + tx % LX_SM_TILE_W] : LX_SM_EMPTY;
      // The comparisons are strict, so without bias a point at exactly the stored depth stays lit.
      const bool dark = lp.random_bias ? (z - b > c || (fine && stored + b < z)) : (c < z || (fine && stored < z));
      if (dark) ++shadowed;
    }
  *visibility = 1.0f - static_cast<float>(shadowed) / static_cast<float>(nx * ny);
  return kind;
}

}  // namespace

float SampleShadow(LX_Shadowmap_Node* map, LX_Txtr_Sample_Info* sample, float* ambient_attenuation) {
  float attenuation = 1.0f, best = 1.0f;
  if (ambient_attenuation) *ambient_attenuation = attenuation;
  if (!sample || !sample->point) return 1.0f;
  const bool edge_on_test = (curr_scene->shadowmap.fix_flags & 4) && sample->normal;
  float world_normal[3] = {0, 0, 0};
  if (edge_on_test) sm_direction_times(sample->normal, curr_scene->eye_to_world, world_normal);
  for (LX_Shadowmap_Node* node = map; node; node = node->next) {
    if (!node->generated || !node->enabled) continue;
    const Lookup_Params lp = lookup_params_of(node);
    for (int i = 0; i < LX_SHADOWMAP_FACES; ++i) {
      const LX_Shadowmap_Face* f = LX_Shadowmap_Face_Of(node, i);
      if (!f || f->coarse.empty()) continue;
      if (edge_on_test) {
        float n[3];
        sm_direction_times(world_normal, f->world_to_light, n);
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // In light space this means the normal is within about 3 degrees of square to the light's
        // axis. Such a surface is taken as fully shadowed, which ends the whole lookup; the length
        // test keeps a zero normal from being divided.
        if (len > 0.0f && std::fabs(n[2] / len) < 0.05f) {
          if (ambient_attenuation) *ambient_attenuation = 0.0f;
          return 0.0f;
        }
      }
      float v = 1.0f;
      const Face_Answer a = face_visibility(*f, sample->point, lp, &v);
      // A face holding the whole footprint settles the answer, even over a darker partial one
      // found earlier. Partial answers only compete for the darkest value, which brings its own
      // map's attenuation along.
      if (a == Face_Answer::Whole) {
        if (ambient_attenuation) *ambient_attenuation = lp.attenuation;
        return v;
      }
      if (a == Face_Answer::Partial && v < best) {
        best = v;
        attenuation = lp.attenuation;
      }
    }
  }
  if (ambient_attenuation) *ambient_attenuation = attenuation;
  return best;
}

void Setup_Shadowmaps_For_Rendering(LX_Light_Struct* light) {
  if (!light) return;
  const bool depth_pass = curr_scene->render_level == LX_RENDER_SHADOWMAP;
  for (LX_Shadowmap_Node* n = light->shadow_maps; n; n = n->next) {
    // Files are read on first need, but not during a depth pass. load_failed keeps a bad file from
    // being tried again at every call.
    if (!depth_pass && !n->generated && !n->load_failed && n->file_name && !Read_Shadowmap_Images(n->file_name, n))
      n->load_failed = 1;
    if (!n->generated || !n->enabled) continue;
    for (int i = 0; i < LX_SHADOWMAP_FACES; ++i) {
      LX_Shadowmap_Face* f = LX_Shadowmap_Face_Of(n, i);
      if (!f) continue;
      LdMatrix eye_to_light;
      matrix_mult_2(&curr_scene->eye_to_world, &f->world_to_light, &eye_to_light);
      matrix_mult_2(&eye_to_light, &f->light_to_image, &f->eye_to_image);
      // Must follow the multiplication, which fills column 3 with the projection's own values;
      // face_visibility expects the light-space z there to compare with stored depths.
      for (int r = 0; r < 4; ++r) f->eye_to_image.m[r][3] = eye_to_light.m[r][2];
    }
  }
}
