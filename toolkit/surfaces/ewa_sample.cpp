// EWA_Filter: one sample of an image map filtered over its elliptical
// footprint. The footprint's quadratic form indexes the weight table, so
// the loop over texels needs no square root, division or kernel call.
#include <algorithm>
#include <cmath>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_image_info.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/ewa_filter.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mip_sampling.h"
#include "toolkit/surfaces/mipmaps.h"

namespace {

// Maps a circle of half the filter support around the screen sample to an ellipse in texel space,
// and averages the texels inside it with the weights from ewa_weights. EWA_Filter first refuses
// what it cannot handle, then derives the ellipse, moves to a smaller pyramid level while the
// ellipse is too wide, and scans its bounding box. The quadratic form is scaled so that its value
// is the table index. The table is brought up to date on entry if the setting has changed.
constexpr std::int16_t kEwaShadowMapPass = 487;
constexpr double kEwaBoxLimit = 32767.0;

// Returns 0 so that callers can refuse in one statement. For the non-bump kinds four colour values
// are written, grey included.
int ewa_refuse(std::int16_t kind, float* scalar, float* colour) {
  if (kind == LX_EWA_OUT_BUMP) {
    if (scalar) *scalar = 0.0f;
  } else if (colour) {
    colour[0] = colour[1] = colour[2] = 0.0f;
    colour[3] = 1.0f;
  }
  return 0;
}

// The number of values an output kind takes from four channel values.
void ewa_write(std::int16_t kind, const float* values, float* scalar, float* colour) {
  if (kind == LX_EWA_OUT_BUMP) {
    if (scalar) *scalar = values[0];
  } else if (kind == LX_EWA_OUT_GRAYSCALE) {
    colour[0] = values[0];
    colour[1] = values[1];
  } else {
    for (int c = 0; c < 4; ++c) colour[c] = values[c];
  }
}

// A box edge in texels: rounded by the caller, kept in the 16-bit range
// while still in double.
double ewa_box_edge(double v) { return std::clamp(v, -kEwaBoxLimit, kEwaBoxLimit); }

// The smaller levels the footprint needs; false once a level cannot be had.
bool ewa_lower_level(LX_Image_Node* node, int* level) {
  // Level numbers fall as the images shrink. *level changes only on success, so the caller can go
  // on with the level it has.
  const int wanted = *level - 1;
  if (wanted < node->lowest_level) {
    // A build that failed once is not tried again for later samples.
    if (node->build_failed) return false;
    if (!Compute_MIPmap(node, wanted) || wanted < node->lowest_level) return false;
  }
  *level = wanted;
  return true;
}

}  // namespace

int EWA_Filter(const LdTexture* texture, float u, float v, double w, const LdTextureGradients* gradients,
               std::int16_t kind, float* scalar, float* colour, const float mapping[4], std::int16_t interpolation) {
  if (curr_scene && curr_scene->render_level == kEwaShadowMapPass) return ewa_refuse(kind, scalar, colour);
  if (interpolation == LX_EWA_REFUSED_MODE) {
    if (!(curr_scene && curr_scene->quiet)) Lx_Report_Error(LX_WARNING, "ERR_EWA_BAD_POLY", "EWA_Filter()");
    return ewa_refuse(kind, scalar, colour);
  }
  // The negated test also turns away NaN.
  if (!(u >= -1.0f && u <= 2.0f && v >= -1.0f && v <= 2.0f)) return ewa_refuse(kind, scalar, colour);
  if (!texture || !gradients || !mapping) return ewa_refuse(kind, scalar, colour);
  LX_Image_Node* node = texture->image_info.image;
  if (!node || node->top_level < 0 || node->top_level >= LX_MIP_LEVELS || !node->level[node->top_level][0])
    return ewa_refuse(kind, scalar, colour);
  if (!ewa_weights || ewa_settings.built_for != ewa_settings.row) init_ewa_filter();

  const float* g = gradients->d;
  const float us = mapping[0], vs = mapping[1], uo = mapping[2], vo = mapping[3];
  const float k = ewa_settings.support * 0.5f;
  int level = node->top_level;
  float width = static_cast<float>(PyramidRows[level]) * node->u_scale;
  float height = static_cast<float>(PyramidRows[level]) * node->v_scale;
  const float cu = u * us, cv = v * vs;

  // Screen derivatives become texels per k pixels, k being the circle's radius.
  float ux = g[0] * (width * k) * us, vx = g[1] * (height * k) * vs;
  float uy = g[3] * (width * k) * us, vy = g[4] * (height * k) * vs;
  if (interpolation == LX_EWA_PERSPECTIVE) {
    // In this mode the gradients belong to u * w, v * w and w, so the quotient rule (U' * w - U *
    // w') / (w * w) recovers those of u and v.
    const float pu = static_cast<float>(cu * w), pv = static_cast<float>(cv * w);
    const float inv = static_cast<float>(1.0 / w);
    const double s = static_cast<double>(inv) * inv;
    ux = static_cast<float>((ux * w - static_cast<double>(pu * g[2] * (width * k))) * s);
    vx = static_cast<float>((vx * w - static_cast<double>(pv * g[2] * (height * k))) * s);
    uy = static_cast<float>((uy * w - static_cast<double>(pu * g[5] * (width * k))) * s);
    vy = static_cast<float>((vy * w - static_cast<double>(pv * g[5] * (height * k))) * s);
  }
  // The offset shifts only the centre; being constant, it has no part in the derivatives above.
  const float pu = cu - uo * us, pv = cv - vo * vs;

  // The ellipse is a*U*U + b*U*V + c*V*V = f. With ux = 10, vy = 4 and the others 0, a = 16, c =
  // 100 and f = 1600, so it reaches 10 texels along u and 4 along v.
  float a = vx * vx + vy * vy;
  float b = (ux * vx + uy * vy) * -2.0f;
  float c = ux * ux + uy * uy;
  // sqrt(c) and sqrt(a) are the half extents along u and v, so this floor keeps a magnified
  // footprint at least one texel, or k, to each side.
  const float least = std::max(k * k, 1.0f);
  if (!(a > least)) a = least;
  if (!(c > least)) c = least;
  float f = a * c - b * b * 0.25f;
  // A footprint with no area (or no number) has no ellipse to filter over.
  if (!(f > 0.0f) || !std::isfinite(f) || !std::isfinite(b)) return ewa_refuse(kind, scalar, colour);

  if (texture->image_info.pyramid) {
    const float theta = -0.5f * std::atan2(b, a - c);
    const float q = 0.5f * std::sqrt((a - c) * (a - c) + b * b);
    const float p = 0.5f * (a + c);
    // p - q and p + q are the eigenvalues of the form. For a = 16, c = 100, f = 1600 they are 16
    // and 100, giving semi-axes 10 and 4. The cap matters below: an infinite width would never
    // halve its way under 7.
    float major = std::min(std::sqrt(f / (p - q)), 1e20f);
    float minor = std::min(std::sqrt(f / (p + q)), 1e20f);
    if (!(major >= 0.0f)) major = 1e20f;
    bool changed = false;
    const float e = texture->image_info.ewa_clamp;
    // Limits the ellipse's elongation by fattening the minor axis. Axes 40 and 2 with a limit of 8
    // become 40 and 5; a limit of 0 turns this off.
    if (e != 0.0f && e < major / minor) {
      minor = major / e;
      changed = true;
    }
    // d is the minor diameter in texels. A minor axis of 10 gives 20, then 10, then 5: two levels
    // down, with the axis at 2.5.
    double d = std::trunc(2.0 * minor);
    if (d >= 7.0) {
      changed = true;
      while (d >= 7.0) {
        d = std::floor(d / 2.0);
        // Breaking before the halving keeps the axes in the units of the level still in use. At
        // level 0 the halving simply runs out.
        if (level > 0 && !ewa_lower_level(node, &level)) break;
        major *= 0.5f;
        minor *= 0.5f;
      }
      width = static_cast<float>(PyramidRows[level]) * node->u_scale;
      height = static_cast<float>(PyramidRows[level]) * node->v_scale;
    }
    if (level == 0) {
      // Level 0 is read as a single texel. Starting from the caller's colour leaves channels the
      // image lacks as they were.
      float values[4] = {colour ? colour[0] : 0.0f, colour ? colour[1] : 0.0f, colour ? colour[2] : 0.0f,
                         colour ? colour[3] : 0.0f};
      for (int ch = 0; ch < node->channels && ch < 4; ++ch)
        if (node->level[0][ch]) values[ch] = node->level[0][ch][0] / 255.0f;
      if (kind == LX_EWA_OUT_GRAYSCALE && node->channels < 2 && colour) values[1] = colour[1];
      ewa_write(kind, values, scalar, colour);
      return 1;
    }
    if (changed) {
      // Rebuilds the form from the altered axes, turned back by theta.
      const float cs = std::cos(theta), sn = std::sin(theta);
      a = major * major * cs * cs + minor * minor * sn * sn;
      b = (minor * minor - major * major) * std::sin(2.0f * theta);
      c = major * major * sn * sn + minor * minor * cs * cs;
      f = major * major * minor * minor;
      if (!(f > 0.0f) || !std::isfinite(f)) return ewa_refuse(kind, scalar, colour);
    }
  }

  // Scales the boundary value f to 4999, the last table index.
  const float scale = static_cast<float>(4999.0 / f);
  a *= scale;
  b *= scale;
  c *= scale;
  // Half extents of the bounding box. They differ from the plain axes whenever the ellipse is
  // tilted.
  const double hu = std::sqrt(4999.0 / (a - b * b * 0.25 / c));
  const double hv = std::sqrt(4999.0 / (c - b * b * 0.25 / a));
  const double uc = static_cast<double>(pu) * width, vc = static_cast<double>(pv) * height;
  if (!std::isfinite(hu) || !std::isfinite(hv) || !std::isfinite(uc) || !std::isfinite(vc))
    return ewa_refuse(kind, scalar, colour);
  double u0 = std::ceil(uc - hu), u1 = std::floor(uc + hu);
  double v0 = std::ceil(vc - hv), v1 = std::floor(vc + hv);
  // The box stays inside the coordinates a sample may have, -1 .. 2.
  u1 = std::min(u1, std::trunc((2.0 - uo) * us * width));
  v1 = std::min(v1, std::trunc((2.0 - vo) * vs * height));
  u0 = std::max(u0, std::trunc((-1.0 - uo) * us * width));
  v0 = std::max(v0, std::trunc((-1.0 - vo) * vs * height));
  // The edges are clamped while still double, since converting an out-of-range double to a 16-bit
  // integer is undefined.
  const auto iu0 = static_cast<std::int16_t>(ewa_box_edge(u0)), iu1 = static_cast<std::int16_t>(ewa_box_edge(u1));
  const auto iv0 = static_cast<std::int16_t>(ewa_box_edge(v0)), iv1 = static_cast<std::int16_t>(ewa_box_edge(v1));

  const int side = PyramidRows[level];
  const int channels = std::min<int>(node->channels, 4);
  const unsigned char* planes[4] = {};
  for (int ch = 0; ch < channels; ++ch) planes[ch] = node->level[level][ch];
  bool wanted[4] = {true, false, false, false};
  if (kind == LX_EWA_OUT_GRAYSCALE) {
    wanted[1] = channels >= 2;
  } else if (kind != LX_EWA_OUT_BUMP) {
    wanted[1] = channels >= 2;
    wanted[2] = channels >= 3;
    wanted[3] = channels == 4;
  }
  for (int ch = 0; ch < 4; ++ch) wanted[ch] = wanted[ch] && planes[ch];

  float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float weight_sum = 0.0f;
  const float ddq = 2.0f * a;
  for (int row = iv0; row <= iv1; ++row) {
    const float dv = static_cast<float>(row - vc);
    const float du = static_cast<float>(iu0 - uc);
    float qv = ((c * dv + b * du) * dv) + a * du * du;
    // Q is advanced by differences: dq is the step to the next column and itself grows by 2a. With
    // a = 50 and dv = 0, Q runs 0, 50, 200 from the centre. Each row starts afresh, so rounding
    // error does not build up over the box.
    float dq = a * (2.0f * du + 1.0f) + b * dv;
    // C++ remainders keep the sign, hence the second step: with side 64, row -3 becomes 61 and row
    // 70 becomes 6.
    const int plane_row = ((row % side) + side) % side;
    const std::size_t row_start = static_cast<std::size_t>(plane_row) * side;
    for (int col = iu0; col <= iu1; ++col) {
      // Keeps the index within the table's 5000 entries and skips box corners outside the ellipse.
      if (qv >= 0.0f && qv <= LX_EWA_BOUNDARY) {
        const float wt = ewa_weights[static_cast<int>(qv)];
        weight_sum = static_cast<float>(static_cast<double>(weight_sum) + wt);
        const std::size_t at = row_start + static_cast<std::size_t>(((col % side) + side) % side);
        for (int ch = 0; ch < 4; ++ch)
          if (wanted[ch])
            sums[ch] = static_cast<float>(sums[ch] + static_cast<double>(wt) * (planes[ch][at] / 255.0));
      }
      qv += dq;
      dq += ddq;
    }
  }

  float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (weight_sum != 0.0f) {
    // Kernels with negative lobes can push the average outside 0..1.
    for (int ch = 0; ch < 4; ++ch) values[ch] = std::clamp(sums[ch] / weight_sum, 0.0f, 1.0f);
    if (kind != LX_EWA_OUT_BUMP && kind != LX_EWA_OUT_GRAYSCALE && channels != 4) values[3] = 1.0f;
    ewa_write(kind, values, scalar, colour);
    return 1;
  }
  // No texel inside the ellipse: the top level's bilinear value.
  const LdTextureImageInfo& info = texture->image_info;
  // With wrapping on, 1.25 becomes 0.25 and -0.25 becomes 0.75.
  float bu = pu, bv = pv;
  if (info.wrap_u) bu -= std::trunc(bu);
  if (bu < 0.0f) bu += 1.0f;
  if (info.wrap_v) bv -= std::trunc(bv);
  if (bv < 0.0f) bv += 1.0f;
  float bilinear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  LevelVal(node, node->top_level, bu, bv, LX_FILTER_BILINEAR, &info, bilinear);
  ewa_write(kind, bilinear, scalar, colour);
  return 1;
}
