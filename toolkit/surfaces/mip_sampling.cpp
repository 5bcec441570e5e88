// Bilinear and nearest reads of one MIP level inside an image's crop
// window, building a missing smaller level on demand.
#include "toolkit/surfaces/mip_sampling.h"

#include <algorithm>
#include <cmath>

#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_image_info.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mipmaps.h"
#include "toolkit/surfaces/snapshot.h"

namespace {

// While the scene's render level equals this, LevelVal reads single texels and Sample_MIPmap stays
// on the top level.
constexpr std::int16_t kShadowMapPass = 487;

// Clamps as a double before the cast, because casting an out-of-range double to an integer is
// undefined. A NaN or infinity gives lo, and lo must not exceed hi.
std::int32_t mip_trunc(double v, std::int32_t lo, std::int32_t hi) {
  if (!std::isfinite(v)) return lo;
  return static_cast<std::int32_t>(std::clamp(std::trunc(v), static_cast<double>(lo), static_cast<double>(hi)));
}

// One axis of the taps: texel centres sit at integer + 0.5; the window runs
// from texel lo to texel hi of a level `size` texels across.
void mip_axis_taps(double p, std::int32_t size, double origin, double extent, bool wrap, std::int16_t* first,
               std::int16_t* second, float* first_weight, float* second_weight) {
  // A narrow image can truncate to no columns at a small level: u_scale 0.25 at side 2 gives 0.5,
  // so 0. Without this exit the clamps below would get an upper bound of -1.
  if (size <= 0) {
    *first = *second = 0;
    *first_weight = 1.0f;
    *second_weight = 0.0f;
    return;
  }
  const std::int32_t lo = mip_trunc(origin * size, 0, size - 1);
  // The small offset keeps a window that ends on a texel boundary from taking in the next texel:
  // size 8, origin 0.25 and extent 0.5 give texels 2 to 5, not 6.
  const std::int32_t hi = std::max(lo, mip_trunc((origin + extent) * size - 1e-4, 0, size - 1));
  const double width = hi - lo + 1;
  if (!std::isfinite(p)) p = lo;
  // Beyond the window's far side: back by whole window widths.
  if (p >= hi + 1) p = lo + std::fmod(p - lo, width);
  double w1;
  std::int32_t i1, i2;
  if (p < lo) {
    i1 = wrap ? hi : lo;
    i2 = lo;
    w1 = std::clamp(lo - p, 0.0, 1.0);
  } else {
    const auto i = static_cast<std::int32_t>(std::clamp(std::trunc(p), static_cast<double>(lo), static_cast<double>(hi)));
    i1 = i;
    // The first tap is the texel that contains p, the second its nearer neighbour. With p = 2.75,
    // texel 2 weighs 0.75 and texel 3 weighs 0.25. At the window's edge the neighbour is the
    // opposite edge when wrapping, else the same texel again, which repeats the border.
    if (p - i >= 0.5) {
      w1 = i + 1.5 - p;
      i2 = i == hi ? (wrap ? lo : i) : i + 1;
    } else {
      w1 = p - i + 0.5;
      i2 = i == lo ? (wrap ? hi : i) : i - 1;
    }
    w1 = std::clamp(w1, 0.0, 1.0);
  }
  *first = static_cast<std::int16_t>(i1);
  *second = static_cast<std::int16_t>(i2);
  *first_weight = static_cast<float>(w1);
  *second_weight = 1.0f - *first_weight;
}

}  // namespace

// Here x and y are fractions of the stored square, already scaled by u_scale and v_scale, while
// the window is in fractions of the image. That is why the position is multiplied by n but the
// window by columns and rows.
void lx_mip_bilinear_taps(LX_MIP_Taps* taps, const LX_Image_Node* node, int level, float x, float y,
                          const LdTextureImageInfo* info) {
  const std::int32_t n = PyramidRows[std::clamp(level, 0, LX_MIP_LEVELS - 1)];
  // Keeps x = 1 inside the last texel: at side 8 it gives 7.9999, where 8 would be carried round
  // to the window's first texel.
  const double px = std::max(0.0, static_cast<double>(n) * x - 1e-4);
  const double py = std::max(0.0, static_cast<double>(n) * y - 1e-4);
  const std::int32_t columns = mip_trunc(static_cast<double>(node->u_scale) * n, 0, n);
  const std::int32_t rows = mip_trunc(static_cast<double>(node->v_scale) * n, 0, n);
  mip_axis_taps(px, columns, info->window_u, info->window_width, info->wrap_u != 0, &taps->column1, &taps->column2,
            &taps->column1_weight, &taps->column2_weight);
  mip_axis_taps(py, rows, info->window_v, info->window_height, info->wrap_v != 0, &taps->row1, &taps->row2,
            &taps->row1_weight, &taps->row2_weight);
}

// Writes just the channels the node has a plane for. The other entries of out, or all of them when
// the top level has no data, keep the caller's values.
void LevelVal(LX_Image_Node* node, int level, float x, float y, std::int16_t filter,
              const LdTextureImageInfo* info, float* out) {
  if (!node || node->top_level < 0 || node->top_level >= LX_MIP_LEVELS || !node->level[node->top_level][0]) return;
  level = std::clamp(level, 0, static_cast<int>(node->top_level));
  // The build may lower lowest_level, so it is tested again. If the level is still absent, the
  // smallest one present is read instead.
  if (level < node->lowest_level) {
    if (!node->build_failed) Compute_MIPmap(node, level);
    if (level < node->lowest_level) level = node->lowest_level;
  }
  LX_MIP_Taps t;
  lx_mip_bilinear_taps(&t, node, level, x, y, info);
  // Taken after the level is final, since it is the row stride of that level's planes: the side of
  // the whole square, not the image's column count.
  const std::int32_t n = PyramidRows[level];
  const bool nearest = filter == LX_FILTER_POINTSAMPLE ||
                       (curr_scene && (curr_scene->fast_preview || curr_scene->render_level == kShadowMapPass));
  const auto at = [n](const unsigned char* plane, int column, int row) {
    return static_cast<float>(plane[static_cast<std::size_t>(row) * n + column]);
  };
  for (int c = 0; c < node->channels && c < 4; ++c) {
    const unsigned char* plane = node->level[level][c];
    if (!plane) continue;
    // The first taps alone are enough here, as they name the texel the point falls in.
    if (nearest) {
      out[c] = at(plane, t.column1, t.row1) / 255.0f;
      continue;
    }
    out[c] = (at(plane, t.column1, t.row1) * t.column1_weight * t.row1_weight +
              at(plane, t.column1, t.row2) * t.column1_weight * t.row2_weight +
              at(plane, t.column2, t.row2) * t.column2_weight * t.row2_weight +
              at(plane, t.column2, t.row1) * t.column2_weight * t.row1_weight) /
             255.0f;
  }
}

namespace {

bool mip_preview_or_shadow_pass() {
  return curr_scene && (curr_scene->fast_preview || curr_scene->render_level == kShadowMapPass);
}

// u wrapped into 0..1 when the map wraps; a negative u gets + 1 either way.
float mip_wrap(float u, bool wrap) {
  // Truncation keeps the sign, so the next step is needed too: -1.25 becomes -0.25, then 0.75.
  if (wrap) u -= std::trunc(u);
  if (u < 0.0f) u += 1.0f;
  return u;
}

// The stamp is a 64 x 64 palette image: block 2 holds one index per pixel and block 1 the RGB
// triples, so index 5 reads bytes 15 to 17. Both reads are checked against the block sizes, and a
// failure returns 0 with out untouched.
int mip_stamp_sample(const LX_Image_Node* node, float u, float v, float* out) {
  const LdSnapShotImage* stamp = node->postage_stamp;
  if (!stamp || !stamp->complete || !stamp->block[1] || !stamp->block[2]) return 0;
  const int side = 64;
  const int column = std::clamp(static_cast<int>(std::trunc(u * side - 1e-4f)), 0, side - 1);
  const int row = std::clamp(static_cast<int>(std::trunc(v * side - 1e-4f)), 0, side - 1);
  const std::int64_t at = static_cast<std::int64_t>(row) * side + column;
  if (at >= stamp->size[2]) return 0;
  const std::int64_t entry = static_cast<std::int64_t>(stamp->block[2][at]) * 3;
  if (entry + 2 >= stamp->size[1]) return 0;
  for (int c = 0; c < 3; ++c) out[c] = stamp->block[1][entry + c] / 255.0f;
  out[3] = 1.0f;
  return 1;
}

}  // namespace

// Returns 0 when there is nothing to sample. After a 1 from the pyramid, entries of out beyond the
// node's channels are still the caller's, so they need values beforehand.
int Sample_MIPmap(const LdTextureImageInfo* info, float u, float v, float size, float* out, int use_stamp) {
  if (!info || !std::isfinite(u) || !std::isfinite(v)) return 0;
  LX_Image_Node* node = info->image;
  if (!node) return 0;
  const std::int16_t filter =
      curr_scene && curr_scene->texture_filter_override != 489 ? curr_scene->texture_filter_override : info->filter;
  u = mip_wrap(u, info->wrap_u != 0);
  v = mip_wrap(v, info->wrap_v != 0);
  // Comes before the plane check, so a stamp can answer for a node whose pyramid is not loaded.
  if (use_stamp) return mip_stamp_sample(node, u, v, out);
  if (node->top_level < 0 || node->top_level >= LX_MIP_LEVELS || !node->level[node->top_level][0]) return 0;
  // The crop comes first, then the image's share of the square: u = 0.5 in a window 0.5 wide from
  // 0.25 is 0.5, and a u_scale of 0.75 makes it 0.375.
  const float x = (info->window_width * u + info->window_u) * node->u_scale;
  const float y = (info->window_height * v + info->window_v) * node->v_scale;
  float s = size * info->window_extent;
  if (info->mipmap_blur != 0.0f) s *= info->mipmap_blur;
  if (!std::isfinite(s)) s = 0.0f;
  const int top = node->top_level;
  if (s < 1e-5f || filter == LX_FILTER_POINTSAMPLE || filter == LX_FILTER_BILINEAR || mip_preview_or_shadow_pass()) {
    LevelVal(node, top, x, y, filter, info, out);
    return 1;
  }
  if (s >= 1.0f) {
    // The whole image's mean: the 1 x 1 level, or the smallest one built.
    if (node->lowest_level > 0 && !node->build_failed) Compute_MIPmap(node, 0);
    const int level = node->lowest_level;
    for (int c = 0; c < node->channels && c < 4; ++c)
      if (node->level[level][c]) out[c] = node->level[level][c][0] / 255.0f;
    return 1;
  }
  // The level side at which one texel spans the footprint: s = 0.1 at full scale wants 10 texels.
  // The smaller scale is used, so the shorter axis decides and gets the finer level.
  const float wanted = 1.0f / (s * std::min(node->u_scale, node->v_scale));
  // Negated so that a NaN also ends here, on the top level.
  if (!(wanted < static_cast<float>(PyramidRows[top]))) {
    LevelVal(node, top, x, y, filter, info, out);
    return 1;
  }
  // Ends as the largest level whose side is at most wanted, but below top so that h + 1 exists.
  // Wanted 10 gives sides 8 and 16.
  int h = 0;
  while (h + 1 < top && PyramidRows[h + 1] <= wanted) ++h;
  const float nh = static_cast<float>(PyramidRows[h]), n = static_cast<float>(PyramidRows[h + 1]);
  const float c = 1.0f / (n - nh);
  // Close to either side, one level is read instead of two: wanted 8.2 scores 0.975 and takes side
  // 8 alone.
  if ((n - wanted) * c >= 0.95f) {
    LevelVal(node, h, x, y, filter, info, out);
    return 1;
  }
  if ((wanted - nh) * c >= 0.95f) {
    LevelVal(node, h + 1, x, y, filter, info, out);
    return 1;
  }
  // Zeroed because LevelVal may leave entries unwritten.
  float fine[4] = {0, 0, 0, 0}, coarse[4] = {0, 0, 0, 0};
  LevelVal(node, h + 1, x, y, filter, info, fine);
  LevelVal(node, h, x, y, filter, info, coarse);
  // The weights sum to one: wanted 10 between 8 and 16 takes 0.25 of the fine level and 0.75 of
  // the coarse.
  for (int ch = 0; ch < node->channels && ch < 4; ++ch) out[ch] = (fine[ch] * (wanted - nh) + coarse[ch] * (n - wanted)) * c;
  return 1;
}
