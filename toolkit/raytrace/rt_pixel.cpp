// Adaptive and stochastic pixel sampling of the ray-traced frame.
#include "toolkit/raytrace/rt_pixel.h"

#include <algorithm>
#include <cmath>

#include "toolkit/raytrace/rt_sampling.h"
#include "toolkit/raytrace/rt_stats.h"
#include "toolkit/raytrace/rt_trace.h"
#include "toolkit/raytrace/rt_types.h"
#include "toolkit/scene/scene_record.h"

namespace {

bool untraced(const LX_RT_Sample& s) { return s.c[0] == -1.0f; }

// A lattice point reached from the pixels on either side of an edge comes
// out a few ulps apart; workers race for those points, so the ray must not
// depend on which pixel traced it: it starts from the nearest lattice point.
float on_lattice(float v, float step) {
  if (!(step > 0)) return v;
  const float q = v / step;
  // With step 0.25, v = 0.7500001 rounds to lattice index 3 and comes back as 0.75; quotients that
  // are not finite, or reach 1e9, keep v as it is.
  return std::isfinite(q) && std::fabs(q) < 1e9f ? static_cast<float>(LX_RT_Round(q)) * step : v;
}

void mean4(const float* a[4], float* out) {
  for (int k = 0; k < 4; ++k) out[k] = (a[0][k] + a[1][k] + a[2][k] + a[3][k]) / 4;
}

// Records the depth reached and says whether to split (preview, alpha and
// threshold tests).
bool split(const float* corners[4], int depth, int h) {
  // At depth h this returns before the statistics, so max_aa_depth reaches h - 1 at most. Squares
  // that get past here are recorded even when they are not split.
  if (depth >= h) return false;
  LX_RT_Stats& st = rt_stats();
  if (depth > st.max_aa_depth) st.max_aa_depth = static_cast<std::int16_t>(depth);
  if (curr_scene && curr_scene->fast_preview) return false;
  return lx_rt_wants_subdivision(corners, depth);
}

}  // namespace

// Compares each channel's spread over the four corners with a limit that doubles at every depth
// and, for colours, rises as mean alpha falls. For threshold 0.1, depth 1 and alpha 0.5, K is 0.2:
// a split needs red above 0.4, green at 0.3, blue at 0.6 or alpha at 0.2.
bool lx_rt_wants_subdivision(const float* corners[4], int depth) {
  const float threshold = LX_RT_Parameters().aa_threshold;
  const float alpha = (corners[0][3] + corners[1][3] + corners[2][3] + corners[3][3]) / 4;
  // Nearly transparent squares stop here, which also keeps the divisions by alpha below away from
  // zero.
  if (alpha < 0.005f || threshold > 0.98f) return false;
  const float K = threshold * static_cast<float>(1 << depth);
  float lo[4], hi[4];
  for (int k = 0; k < 4; ++k) {
    lo[k] = std::min({corners[0][k], corners[1][k], corners[2][k], corners[3][k]});
    hi[k] = std::max({corners[0][k], corners[1][k], corners[2][k], corners[3][k]});
  }
  const float red = hi[0] - lo[0];
  if (red > K / alpha) return true;
  const double Kd = K, ad = alpha;
  return double(hi[1]) - lo[1] >= 0.75 * Kd / ad || double(hi[2]) - lo[2] >= 1.5 * Kd / ad ||
         double(hi[3]) - lo[3] >= Kd;
}

// Returns the primary rays traced by this call and the calls below it. Traced samples stay in the
// grid, so a corner shared by several squares costs one ray; fresh samples must come in with r =
// -1. c - 1 must halve evenly down to depth h, as 4 does for c = 5, h = 2.
int lx_rt_adaptive_pixel(int depth, LX_RT_Sample* grid, int c, float pw, float ph, float x, float y, int h,
                         float* out, int thread) {
  const int A = (c - 1) >> depth;
  const float sx = A * pw / (c - 1), sy = A * ph / (c - 1);
  LX_RT_Sample* corner[4] = {grid, grid + A, grid + A * c + A, grid + A * c};
  const float ux = pw / (c - 1), uy = ph / (c - 1);
  const float left = on_lattice(x, ux), right = on_lattice(x + sx, ux);
  const float top = on_lattice(y, uy), bottom = on_lattice(y - sy, uy);
  const float cx[4] = {left, right, right, left}, cy[4] = {top, top, bottom, bottom};
  int rays = 0;
  for (int k = 0; k < 4; ++k)
    if (untraced(*corner[k])) {
      LX_RT_Trace_Primary_Ray(cx[k], cy[k], sx, sy, corner[k]->c, thread);
      ++rays;
    }
  const float* cs[4] = {corner[0]->c, corner[1]->c, corner[2]->c, corner[3]->c};
  mean4(cs, out);
  if (!split(cs, depth, h)) return rays;
  const int half = A / 2;
  const float hx = sx / 2, hy = sy / 2;
  float q[4][4];
  rays += lx_rt_adaptive_pixel(depth + 1, grid, c, pw, ph, x, y, h, q[0], thread);
  rays += lx_rt_adaptive_pixel(depth + 1, grid + half, c, pw, ph, x + hx, y, h, q[1], thread);
  rays += lx_rt_adaptive_pixel(depth + 1, grid + half * c, c, pw, ph, x, y - hy, h, q[2], thread);
  rays += lx_rt_adaptive_pixel(depth + 1, grid + half * c + half, c, pw, ph, x + hx, y - hy, h, q[3], thread);
  const float* qs[4] = {q[0], q[1], q[2], q[3]};
  // Replaces the corner mean above. After one split the outer corners weigh 1/16 each, the edge
  // midpoints 2/16 and the centre 4/16, being shared by one, two and four quadrants.
  mean4(qs, out);
  return rays;
}

// Needs the four corners traced before the call: it traces just the points its quadrants add, on
// worker 0, so each level leaves the next one's corners ready.
void lx_rt_subset_adaptive_pixel(int depth, LX_RT_Sample* grid, int c, float pw, float ph, float x, float y, int h,
                                 float* out) {
  const int A = (c - 1) >> depth;
  const float* cs[4] = {grid[0].c, grid[A].c, grid[A * c + A].c, grid[A * c].c};
  mean4(cs, out);
  if (!split(cs, depth, h)) return;
  const int s = A / 2;
  const float sx = s * pw / (c - 1), sy = s * ph / (c - 1);
  struct Mid {
    int r, k;
  } mids[5] = {{0, s}, {s, 0}, {s, s}, {s, 2 * s}, {2 * s, s}};
  // For c = 5 at depth 0 these are samples 2, 10, 12, 14 and 22; one already traced for a
  // neighbouring square is kept.
  for (const Mid& m : mids) {
    LX_RT_Sample& sample = grid[m.r * c + m.k];
    if (sample.c[0] < 0)
      LX_RT_Trace_Primary_Ray(x + m.k * pw / (c - 1), y - m.r * ph / (c - 1), sx, sy, sample.c, 0);
  }
  float q[4][4];
  lx_rt_subset_adaptive_pixel(depth + 1, grid, c, pw, ph, x, y, h, q[0]);
  lx_rt_subset_adaptive_pixel(depth + 1, grid + s, c, pw, ph, x + sx, y, h, q[1]);
  lx_rt_subset_adaptive_pixel(depth + 1, grid + s * c, c, pw, ph, x, y - sy, h, q[2]);
  lx_rt_subset_adaptive_pixel(depth + 1, grid + s * c + s, c, pw, ph, x + sx, y - sy, h, q[3]);
  const float* qs[4] = {q[0], q[1], q[2], q[3]};
  mean4(qs, out);
}

int lx_rt_stochastic_pixel(int depth, LX_RT_Sample* grid, int c, float pw, float ph, float x, float y, int,
                           float* out, int thread) {
  const float threshold = LX_RT_Parameters().aa_threshold * static_cast<float>(1 << depth);
  // Limit for the variance of the mean, growing fourfold per depth: a threshold of 0.1 gives 0.005
  // at depth 0.
  const double T = double(threshold) * threshold / 2;
  const int A = (c - 1) >> depth;
  const float sx = A * pw / (c - 1), sy = A * ph / (c - 1);
  LX_RT_Sample* corner[4] = {grid, grid + A, grid + A * c + A, grid + A * c};
  const float ux = pw / (c - 1), uy = ph / (c - 1);
  const float left = on_lattice(x, ux), right = on_lattice(x + sx, ux);
  const float top = on_lattice(y, uy), bottom = on_lattice(y - sy, uy);
  const float cx[4] = {left, right, right, left}, cy[4] = {top, top, bottom, bottom};
  int t = 0;
  for (int k = 0; k < 4; ++k)
    if (untraced(*corner[k])) {
      LX_RT_Trace_Primary_Ray(cx[k], cy[k], sx, sy, corner[k]->c, thread);
      ++t;
    }
  double sum[4] = {0, 0, 0, 0}, sq[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k)
    for (int ch = 0; ch < 4; ++ch) sum[ch] += corner[k]->c[ch], sq[ch] += double(corner[k]->c[ch]) * corner[k]->c[ch];
  int n = 4;
  // Each channel's mean square less its squared mean, weighted, then divided by n, so more samples
  // tend to shrink it. Corners with red 0, 0, 1, 1 and other channels equal give 0.25 / 4 =
  // 0.0625.
  auto variance = [&] {
    double v[4];
    for (int ch = 0; ch < 4; ++ch) v[ch] = sq[ch] / n - (sum[ch] / n) * (sum[ch] / n);
    return (v[0] + 0.75 * v[1] + 1.5 * v[2] + v[3]) / n;
  };
  // The minimum sample count comes from outside: finite, at most c², and
  // never past the Halton rows.
  float wanted = Lv_RT_Debug_Values[4];
  // std::clamp would pass a NaN through, and converting that to int is undefined.
  if (!std::isfinite(wanted)) wanted = 0;
  const int cap = c * c;
  const int minimum = static_cast<int>(std::clamp(wanted, 0.0f, static_cast<float>(cap)));
  // t counts rays traced here, not corners found ready, so with a minimum of 1 or more a pixel
  // whose corners are all traced still takes Halton samples.
  if (t >= minimum && (variance() <= T || t >= cap)) {
    for (int ch = 0; ch < 4; ++ch) out[ch] = static_cast<float>(sum[ch] / 4);
    return t;
  }
  for (int i = 0; t < minimum || (variance() > T && t < cap); ++i) {
    const int j = i % LX_RT_HALTON_LENGTH;
    float s[4];
    LX_RT_Trace_Primary_Ray(x + Lv_Halton_Sequence[j] * pw, y - Lv_Halton_Sequence[LX_RT_HALTON_LENGTH + j] * ph, pw,
                            ph, s, thread);
    for (int ch = 0; ch < 4; ++ch) sum[ch] += s[ch], sq[ch] += double(s[ch]) * s[ch];
    ++n;
    ++t;
  }
  for (int ch = 0; ch < 4; ++ch) out[ch] = static_cast<float>(sum[ch] / n);
  return t;
}
