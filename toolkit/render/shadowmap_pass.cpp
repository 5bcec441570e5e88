// The shadow-map depth pass: per image row, the nearest caster depth and
// the next receiver depth behind it go into a strip of 32 rows; a finished
// strip drops isolated texels and is filed as tiles of 16 x 32 texels, each
// written tile with its largest depth as its coarse depth.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/render/shadowmap_creation.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shadowmap_face.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_layers.h"

LX_Shadowmap_Creation Lv_Shadowmap_Creation;

namespace {

struct Pass {
  bool open = false;
  LX_Shadowmap_Face* face = nullptr;
  int row_width = 0;                // tile columns x 16
  std::vector<float> strip;         // 32 rows of row_width
  std::vector<unsigned char> dirty;  // per strip row
  bool strip_clean = true;
  std::vector<float> second;        // receiver depths of the row
  int last_row = 0;
  int min_tile_x = 1 << 30, max_tile_x = -1;
  bool any_tile = false;
};
Pass sm_pass;

float* sm_strip_row(int r) { return sm_pass.strip.data() + static_cast<std::size_t>(r) * sm_pass.row_width; }

std::int16_t instance_flags(const Wat_Polygon* p) {
  if (!p->instance || !p->instance->payload) return 3;
  const LX_Instance_Attributes* a = LX_Instance_Of(p->instance)->attributes;
  return a ? a->flags : 3;
}

// Whether the segment's surface has a texture layer that changes opacity
// and the polygon carries what it needs: then a cut-out texture casts and
// receives only where it is not wholly transparent.
bool opacity_textured(const Wat_Polygon* p) {
  const Surface_Type* surf = p->surface;
  if (!Lv_Render.txtr_coords_needed || !surf || !(surf->flags & LX_SURF_HAS_IMAGE_TEXTURE) ||
      !(p->attribute_flags & 0x02) || !(p->render_flags & 0xC0))
    return false;
  for (const LdSurfTxtr* l = surf->layers; l; l = l->next)
    if (l->modulate & (LX_MOD_FACE_OPACITY | LX_MOD_REFLECT_OPACITY)) return true;
  return false;
}

// A value carried by the segment's edges, at raster x along the row.
void along_row(const Segment* s, const float* left, const float* right, float x, float* out) {
  const float width = s->right.x - s->left.x;
  const float t = width != 0.0f ? (x - s->left.x) / width : 0.0f;
  for (int i = 0; i < 3; ++i) out[i] = left[i] + t * (right[i] - left[i]);
}

// The surface's opacity at pixel x after its opacity layers; the footprint
// is the texture coordinates at the pixel and at the next one in the row.
float layer_opacity(const Segment* s, int x) {
  const Wat_Polygon* p = s->polygon;
  Surface_Type* surf = p->surface;
  const int mode = p->render_flags & 0x30;
  float corner[2][4];
  for (int k = 0; k < 2; ++k) {
    along_row(s, s->left.texture, s->right.texture, static_cast<float>(x + k), corner[k]);
    if (mode == 16 || mode == 48) {
      const float w = std::fabs(corner[k][2]) < 1e-5f ? 100000.0f : 1.0f / corner[k][2];
      corner[k][0] *= w, corner[k][1] *= w;
    }
    corner[k][3] = 1.0f;
  }
  float point[4] = {0, 0, 0, 1}, normal[4] = {0, 0, 1, 0}, colours[4][4] = {};
  if (p->attribute_flags & 0x08) {
    along_row(s, s->left.eye, s->right.eye, static_cast<float>(x) + 0.5f, point);
    if ((p->render_flags & 0x08) && Lv_Projection.projection != LX_PROJ_ORTHOGRAPHIC) {
      const float w = std::fabs(point[2]) < 1e-5f ? 100000.0f : 1.0f / point[2];
      point[0] *= w, point[1] *= w, point[2] = w;
    }
  }
  LX_Txtr_Sample_Info t{};
  t.point = point, t.normal = normal;
  t.diffuse = colours[0], t.ambient = colours[1], t.luminous = colours[2], t.specular = colours[3];
  t.face_opacity = 1.0f;
  t.reflect_opacity = surf->reflect_opacity;
  for (int k = 0; k < 4; ++k) t.corner_points[k] = point, t.corner_normals[k] = normal;
  t.texture_kinds = static_cast<std::int16_t>(p->render_flags & 0xC0);
  t.texture_mode = static_cast<std::int16_t>(mode);
  LX_Txtr_Footprint footprint{};
  footprint.corners[0] = footprint.corners[2] = corner[0];
  footprint.corners[1] = footprint.corners[3] = corner[1];
  ProcessTexture(surf, &t, &footprint, p->texture, p->solid_matrix, 1);
  return t.face_opacity;
}

// The depth of a segment at each pixel centre it covers, on the row's
// line. (Half a row up, where an edge enters the row, a nearly level edge
// would reach far past its end vertex and draw a streak of false depth.)
template <typename Put>
void for_covered_pixels(const Segment* s, Put put) {
  const float lx = s->left.x, rx = s->right.x;
  if (!std::isfinite(lx) || !std::isfinite(rx) || !(rx > lx)) return;
  // A pixel belongs to the segment when its centre lies inside, however
  // narrow the segment: the spans of a finely cut surface then leave no
  // texel between them unwritten (a light streak across the umbra).
  const int first = std::max(0, static_cast<int>(std::ceil(lx - 0.5f)));
  const int last = std::min(static_cast<int>(std::ceil(rx - 0.5f)) - 1, wat_x_rez - 1);
  if (last < first) return;
  const Wat_Polygon* p = s->polygon;
  const bool eye = (p->attribute_flags & 0x08) != 0;
  const bool rational = eye && (p->render_flags & 0x08) && Lv_Projection.projection != LX_PROJ_ORTHOGRAPHIC;
  const float dl = eye ? s->left.eye[2] : s->left.depth;
  const float dr = eye ? s->right.eye[2] : s->right.depth;
  const float slope = (dr - dl) / (rx - lx);
  const bool cut_out = opacity_textured(p);
  for (int x = first; x <= last; ++x) {
    if (cut_out && !(layer_opacity(s, x) > 0.0f)) continue;
    const float v = dl + (static_cast<float>(x) + 0.5f - lx) * slope;
    const float d = rational ? (std::fabs(v) < 1e-5f ? 100000.0f : 1.0f / v) : v;
    if (std::isfinite(d)) put(x, d);
  }
}

bool sm_catcher(const Wat_Polygon* p) { return p->surface && (p->surface->flags & LX_SURF_SHADOW_CATCHER); }

void Z_Scanout_Segments(int image_row) {
  if (!sm_pass.open || image_row < 0 || image_row >= sm_pass.face->height) return;
  const int sr = image_row % LX_SM_TILE_H;
  float* near = sm_strip_row(sr);
  std::fill(sm_pass.second.begin(), sm_pass.second.end(), LX_SM_EMPTY);
  const LX_Shadowmap_Common_Params& global = curr_scene->shadowmap;
  for (const Segment* s = xsorted_1st_segment_ptr; s; s = s->next) {
    if (sm_catcher(s->polygon) || !(instance_flags(s->polygon) & 1)) continue;
    for_covered_pixels(s, [&](int x, float d) { near[x] = std::min(near[x], d); });
  }
  const bool separate = (global.fix_flags & 2) != 0;
  for (const Segment* s = xsorted_1st_segment_ptr; s; s = s->next) {
    if (sm_catcher(s->polygon) || !(instance_flags(s->polygon) & 2)) continue;
    for_covered_pixels(s, [&](int x, float d) {
      if (d > near[x] && d < sm_pass.second[static_cast<std::size_t>(x)] &&
          (!separate || d - near[x] > global.fix2_delta_z))
        sm_pass.second[static_cast<std::size_t>(x)] = d;
    });
  }
  bool kept = false;
  for (int x = 0; x < sm_pass.row_width; ++x) {
    const float b = sm_pass.second[static_cast<std::size_t>(x)];
    if (near[x] >= LX_SM_EMPTY || b >= LX_SM_EMPTY) {
      near[x] = LX_SM_EMPTY;
    } else {
      near[x] = (near[x] + b) * 0.5f;
      kept = true;
    }
  }
  if (!kept) return;
  LX_Shadowmap_Face& f = *sm_pass.face;
  f.min_y = static_cast<std::int16_t>(std::min<int>(f.min_y, image_row));
  f.max_y = static_cast<std::int16_t>(std::max<int>(f.max_y, image_row));
  sm_pass.dirty[static_cast<std::size_t>(sr)] = 1;
  sm_pass.strip_clean = false;
}

bool sm_empty(float v) { return v >= LX_SM_EMPTY; }

void file_strip(int tile_row) {
  LX_Shadowmap_Face& f = *sm_pass.face;
  if (tile_row < 0 || tile_row >= f.tile_rows) return;
  const int w = sm_pass.row_width;
  std::vector<float> largest(static_cast<std::size_t>(f.tile_cols), -LX_SM_EMPTY);
  std::vector<unsigned char> written(static_cast<std::size_t>(f.tile_cols), 0);
  for (int r = 0; r < LX_SM_TILE_H; ++r) {
    if (!sm_pass.dirty[static_cast<std::size_t>(r)]) continue;
    float* row = sm_strip_row(r);
    const float* above = r > 0 ? sm_strip_row(r - 1) : nullptr;
    const float* below = r < LX_SM_TILE_H - 1 ? sm_strip_row(r + 1) : nullptr;
    for (int x = 0; x < w; ++x) {
      if (sm_empty(row[x])) continue;
      const bool alone = (x == 0 || sm_empty(row[x - 1])) && (x == w - 1 || sm_empty(row[x + 1])) &&
                         (!above || sm_empty(above[x])) && (!below || sm_empty(below[x]));
      if (alone) row[x] = LX_SM_EMPTY;
    }
    for (int x = 0; x < w; ++x) {
      const int tx = x / LX_SM_TILE_W;
      float& big = largest[static_cast<std::size_t>(tx)];
      big = std::max(big, row[x]);
      if (sm_empty(row[x])) continue;
      written[static_cast<std::size_t>(tx)] = 1;
      f.max_depth = std::max(f.max_depth, row[x]);
      f.min_depth = std::min(f.min_depth, row[x]);
    }
  }
  for (int tx = 0; tx < f.tile_cols; ++tx) {
    if (!written[static_cast<std::size_t>(tx)]) continue;
    sm_pass.any_tile = true;
    sm_pass.min_tile_x = std::min(sm_pass.min_tile_x, tx);
    sm_pass.max_tile_x = std::max(sm_pass.max_tile_x, tx);
    const std::size_t k = static_cast<std::size_t>(f.tile_index(tx, tile_row));
    f.coarse[k] = largest[static_cast<std::size_t>(tx)];
    auto tile = std::make_unique<float[]>(LX_SM_TILE_TEXELS);
    for (int r = 0; r < LX_SM_TILE_H; ++r)
      std::memcpy(tile.get() + r * LX_SM_TILE_W, sm_strip_row(r) + tx * LX_SM_TILE_W, sizeof(float) * LX_SM_TILE_W);
    f.fine[k] = std::move(tile);
  }
  for (int r = 0; r < LX_SM_TILE_H; ++r) {
    if (!sm_pass.dirty[static_cast<std::size_t>(r)]) continue;
    std::fill(sm_strip_row(r), sm_strip_row(r) + w, LX_SM_EMPTY);
    sm_pass.dirty[static_cast<std::size_t>(r)] = 0;
  }
  sm_pass.strip_clean = true;
}

void Zprocess_last_line(int row) {
  if (!sm_pass.open || row == sm_pass.last_row) return;
  if (row < 0 || row % LX_SM_TILE_H == LX_SM_TILE_H - 1) {
    const int h = sm_pass.face->height;
    if (LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_PROGRESS, h - sm_pass.last_row, h, nullptr))
      Lx_Report_Error(LX_FATAL, "FATAL_USER_ABORT", "Zprocess_last_line()");
    if (!sm_pass.strip_clean) file_strip(sm_pass.last_row / LX_SM_TILE_H);
  }
  sm_pass.last_row = row;
}

void release_pass() {
  sm_pass.strip.clear();
  sm_pass.strip.shrink_to_fit();
  sm_pass.second.clear();
  sm_pass.second.shrink_to_fit();
  sm_pass.dirty.clear();
  sm_pass.open = false;
  sm_pass.face = nullptr;
}

}  // namespace

void Z_Shadow_Alloc() {
  LX_Shadowmap_Creation& c = Lv_Shadowmap_Creation;
  c.aborted = false;
  if (!c.node) return;  // a shadowmap frame outside a creation keeps nothing
  if (sm_pass.open) Lx_Report_Error(LX_FATAL, "FATAL_SM_SHADOW_BUF_INIT", "Z_Shadow_Alloc()");
  LX_Shadowmap_Face* f = LX_Replace_Shadowmap_Face(c.node, c.face_index);
  if (!f) return;
  const int w = std::clamp(wat_x_rez, 1, LX_SM_MAX_RESOLUTION), h = std::clamp(wat_y_rez, 1, LX_SM_MAX_RESOLUTION);
  f->width = static_cast<std::int16_t>(w), f->height = static_cast<std::int16_t>(h);
  f->tile_cols = static_cast<std::int16_t>((w + LX_SM_TILE_W - 1) / LX_SM_TILE_W);
  f->tile_rows = static_cast<std::int16_t>((h + LX_SM_TILE_H - 1) / LX_SM_TILE_H);
  Alloc_Shadowmap_Arrays(f);
  sm_pass.face = f;
  sm_pass.row_width = f->tile_cols * LX_SM_TILE_W;
  sm_pass.strip.assign(static_cast<std::size_t>(sm_pass.row_width) * LX_SM_TILE_H, LX_SM_EMPTY);
  sm_pass.dirty.assign(LX_SM_TILE_H, 0);
  sm_pass.strip_clean = true;
  sm_pass.second.assign(static_cast<std::size_t>(sm_pass.row_width), LX_SM_EMPTY);
  sm_pass.min_tile_x = 1 << 30, sm_pass.max_tile_x = -1;
  sm_pass.any_tile = false;
  sm_pass.open = true;
}

void ZShowInit() {
  LX_Scene* s = curr_scene;
  if (s->antialias) {
    s->antialias = 0;
    Lx_Report_Error(LX_WARNING, "ERR_SM_AA_TURNED_OFF", "ZShowInit()");
  }
  if (s->field_rendering != 271) {
    s->field_rendering = 271;
    Lx_Report_Error(LX_WARNING, "ERR_SM_FIELD_TURNED_OFF", "ZShowInit()");
  }
  sm_pass.last_row = wat_y_rez - 1;
}

void ZShow() {
  Zprocess_last_line(y - 1);
  Z_Scanout_Segments(y - 1);
}

int ZShowClose() {
  if (!sm_pass.open) return 0;
  Zprocess_last_line(-1);
  LX_Shadowmap_Creation& c = Lv_Shadowmap_Creation;
  LX_Shadowmap_Face* f = sm_pass.face;
  if (!sm_pass.any_tile) {
    LX_Free_Shadowmap_Face(c.node->faces[c.face_index]);
    c.node->faces[c.face_index] = nullptr;
    c.node->generated = 0;
  } else {
    LX_Scene* s = curr_scene;
    // The pass took texel x's depth at the pixel centre x + 0.5 and row
    // r's on the row line r: scaled by the width and the height, with half
    // a row added (column 2 is the homogeneous weight in both projections),
    // a point's truncated image position names the nearest depth taken.
    f->light_to_image = s->eye_to_ndc;
    for (int r = 0; r < 4; ++r) {
      f->light_to_image.m[r][0] *= static_cast<float>(f->width);
      f->light_to_image.m[r][1] = f->light_to_image.m[r][1] * static_cast<float>(f->height) +
                                  0.5f * f->light_to_image.m[r][2];
    }
    f->world_to_light = s->world_to_eye;
    f->projection = Lv_Projection.projection == LX_PROJ_ORTHOGRAPHIC ? LX_SM_ORTHOGRAPHIC : LX_SM_PERSPECTIVE;
    f->min_x = static_cast<std::int16_t>(sm_pass.min_tile_x * LX_SM_TILE_W);
    f->max_x = static_cast<std::int16_t>(sm_pass.max_tile_x * LX_SM_TILE_W + LX_SM_TILE_W - 1);
    c.node->generated = 1;
  }
  release_pass();
  return 0;
}

void Z_Shadow_Dealloc() {
  const bool was_open = sm_pass.open;
  release_pass();
  LX_Shadowmap_Creation& c = Lv_Shadowmap_Creation;
  if (Lv_Doing_Abort && c.node && (was_open || c.in_progress)) {
    Free_All_Shadowmap_Arrays(c.node);
    c.aborted = true;
  }
}
