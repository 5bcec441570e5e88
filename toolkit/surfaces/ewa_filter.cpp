// The EWA filter's setting and weight table: the kernel and window choice
// made by the script command, the table of kernel weights by squared
// distance built before rendering, and the listing of the setting.
#include "toolkit/surfaces/ewa_filter.h"

#include <cmath>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/text_output.h"

// Keeps one process-wide filter setting and turns it into a table of kernel weights indexed by
// scaled squared distance. change_ewa_filter stores kernel, support, parameters and window and
// marks the table stale; init_ewa_filter then refills it, one ewa_kernel_weight call per entry.
// The Mitchell and Kaiser constants must be in the setting before that fill, since the weight code
// reads them from there. Calls to init_ewa_filter between changes cost only a comparison.
LX_EWA_Settings ewa_settings = {7, LX_EWA_GAUSSIAN, 3.0f, 0.5f, 0.0f, 0, {}, {}, -1};
float* ewa_weights = nullptr;

namespace {

constexpr double kEwaPi = 3.14159265358979323846;

// The scan stops at the row with code -1, so asking for -1 itself also yields -1.
int ewa_kernel_row(std::int16_t code) {
  for (int row = 0; ewa_kernels[row].code != -1; ++row)
    if (ewa_kernels[row].code == code) return row;
  return -1;
}

// The window code of a script number: its integer part, -1 for what no
// window code can be.
int ewa_window_code(float value) {
  // The range test comes before the conversion because casting NaN or a huge float to int is
  // undefined. 5.9 gives 5.
  if (!std::isfinite(value) || value < -32768.0f || value > 32767.0f) return -1;
  return static_cast<int>(std::trunc(value));
}

// Weight of table entry i, where c is half the support and gs the gaussian's exponent factor (0
// for other kernels).
float ewa_kernel_weight(const LX_EWA_Settings& s, int i, float c, float gs) {
  const LX_EWA_Kernel& k = ewa_kernels[s.row];
  const float ic2 = static_cast<float>(i) * (c * c);
  // Distance in pixels: 0 at entry 0 and c at entry 4999, growing with the square root of i.
  const float r = static_cast<float>(std::sqrt(static_cast<double>(ic2) / 4999.0));
  // Stretches the kernel's own width to the chosen support. A cubic B-spline has width 4; with
  // support 8 the last entry has r = 4 and x = 2, just where the spline ends.
  const float x = r * k.support / s.support;
  const float* p = s.mitchell;
  double weight = 0.0;
  switch (s.code) {
    case 402: weight = x < 0.5f ? 1.0 : 0.0; break;
    case 466: weight = x < 1.0f ? 1.0f - x : 0.0f; break;
    case 467:
      if (x < 0.5f)
        weight = 0.75f - x * x;
      else if (x < 1.5f)
        weight = 0.5f * (x - 1.5f) * (x - 1.5f);
      break;
    case 468:
      if (x < 1.0f)
        weight = (x * x * (3.0f * x - 6.0f) + 4.0f) / 6.0f;
      else if (x < 2.0f)
        weight = (2.0f - x) * (2.0f - x) * (2.0f - x) / 6.0f;
      break;
    case 469:
      if (x < 1.0f)
        weight = (x * x * (3.0f * x - 5.0f) + 2.0f) * 0.5f;
      else if (x < 2.0f)
        weight = ((x * (5.0f - x) - 8.0f) * x + 4.0f) * 0.5f;
      break;
    case LX_EWA_MITCHELL:
      if (x < 1.0f)
        weight = x * x * (p[1] + x * p[2]) + p[0];
      else if (x < 2.0f)
        weight = ((x * p[6] + p[5]) * x + p[4]) * x + p[3];
      break;
    case LX_EWA_SINC: {
      const double a = static_cast<double>(s.parameter) * kEwaPi * r;
      // Sinc and Bessel use r rather than x, so the support cuts them off without stretching them.
      // The centre is given its limit to avoid 0 / 0.
      weight = (i == 0 || a == 0.0) ? 1.0 : std::sin(a) / a;
      break;
    }
    case LX_EWA_BESSEL: {
      const double a = static_cast<double>(s.parameter) * kEwaPi * r;
      weight = r == 0.0f ? 0.7853982f : ::j1(a) / (2.0 * r);
      break;
    }
    // gs * ic2 equals -r * r / (2 * sigma * sigma). With support 3 and sigma 0.5 the last entry
    // has r = 1.5, exponent -4.5 and weight about 0.011.
    case LX_EWA_GAUSSIAN: weight = ic2 == 0.0f ? 1.0 : std::exp(static_cast<double>(gs * ic2)); break;
    default: LX_Default_Reached("init_ewa_filter()"); return 0.0f;
  }
  if (s.window && (s.code == LX_EWA_SINC || s.code == LX_EWA_BESSEL || s.code == LX_EWA_GAUSSIAN))
    weight *= filter_window(s.window, static_cast<double>(r / c));
  // A parameter of 0 or a huge one must not leave NaN in the table.
  return std::isfinite(weight) ? static_cast<float>(weight) : 0.0f;
}

}  // namespace

// Sums the power series of I0, whose k-th term is (x * x / 4)^k / (k!)^2. For x = 2 that is 1 + 1
// + 0.25 + 0.028 + ..., about 2.28; for x = 0 the loop is skipped and the result is 1.
float bessel_i0(double x) {
  const float a = static_cast<float>(x * x * 0.25);
  float sum = 1.0f, term = a;
  // The terms of a finite argument peak and then fall below the limit; the
  // count guards against arguments whose terms overflow.
  for (int k = 2; term > 1e-7f && k < 100000; ++k) {
    sum += term;
    if (!std::isfinite(sum)) return sum;
    term = term * (a / static_cast<float>(k * k));
  }
  return sum;
}

float filter_window(std::int16_t window, double t) {
  // Written as a negated range test so that NaN also yields 0.
  if (!(t >= 0.0 && t <= 1.0)) return 0.0f;
  switch (window) {
    case 1: return t < 1.0 ? static_cast<float>(1.0 - t) : 0.0f;
    case 2: return static_cast<float>(0.5 + 0.5 * std::cos(kEwaPi * t));
    case 3: return static_cast<float>(0.54 + 0.46 * std::cos(kEwaPi * t));
    case 4: return static_cast<float>(0.42 + 0.5 * std::cos(kEwaPi * t) + 0.08 * std::cos(2.0 * kEwaPi * t));
    // I0(alpha * sqrt(1 - t * t)) / I0(alpha): 1 at the centre, 1 / I0(alpha) at the edge. Both
    // constants come from the global setting, so kaiser_init must have filled it.
    case 5: return bessel_i0(ewa_settings.kaiser[0] * std::sqrt(1.0 - t * t)) * ewa_settings.kaiser[1];
    case 6: return t == 0.0 ? 1.0f : static_cast<float>(std::sin(kEwaPi * t) / (kEwaPi * t));
    default: LX_Default_Reached("filter_window()"); return 0.0f;
  }
}

// p[0..2] are the constant, square and cube factors for x below 1, p[3..6] the full cubic for
// 1..2. With b = c = 1/3 both pieces give about 0.056 at x = 1, so they join without a step.
void mitchell_init(double b, double c, float p[7]) {
  p[0] = static_cast<float>((6.0 - 2.0 * b) / 6.0);
  p[1] = static_cast<float>((12.0 * b - 18.0 + 6.0 * c) / 6.0);
  p[2] = static_cast<float>((12.0 - 9.0 * b - 6.0 * c) / 6.0);
  p[3] = static_cast<float>((8.0 * b + 24.0 * c) / 6.0);
  p[4] = static_cast<float>((-12.0 * b - 48.0 * c) / 6.0);
  p[5] = static_cast<float>((6.0 * b + 30.0 * c) / 6.0);
  p[6] = static_cast<float>((-b - 6.0 * c) / 6.0);
}

float kaiser_init(double alpha, float constants[2]) {
  constants[0] = static_cast<float>(alpha);
  const float i0 = bessel_i0(alpha);
  constants[1] = static_cast<float>(1.0 / static_cast<double>(i0));
  return i0;
}

// count tells how many of support, parameter, third and wa were given; the rest take the kernel's
// defaults.
void change_ewa_filter(std::int16_t, std::int16_t kernel_code, std::int16_t count, float support,
                       float parameter, float third, float wa) {
  LX_EWA_Settings& s = ewa_settings;
  int row = ewa_kernel_row(kernel_code);
  if (row < 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NO_KERNEL", "change_ewa_filter()", static_cast<int>(kernel_code));
    // The defaults are box's, so is the code: the table build knows box.
    row = 0;
    kernel_code = ewa_kernels[0].code;
  }
  const LX_EWA_Kernel& k = ewa_kernels[row];
  s.row = static_cast<std::int16_t>(row);
  s.code = kernel_code;
  s.window = 0;
  // Whatever changes below, the weight table is built afresh before use.
  s.built_for = -1;
  if (count < 1) {
    s.support = k.support;
  } else if (support > 0.0f && std::isfinite(support)) {
    s.support = support;
  } else {
    // The support already in the setting stays in force.
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILT_SUP_POS", "change_ewa_filter()", static_cast<int>(kernel_code));
  }
  // For Mitchell the third number is C, not a window code, so this branch must return before the
  // window handling.
  if (kernel_code == LX_EWA_MITCHELL) {
    const float b = count < 2 ? k.parameter : parameter;
    const float c = count > 2 ? third : k.second;
    s.parameter = b;
    s.second = c;
    mitchell_init(b, c, s.mitchell);
    return;
  }
  s.parameter = count < 2 ? k.parameter : parameter;
  if (count < 3) return;
  const int window = ewa_window_code(third);
  if (window < 0 || window > 6) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILT_BAD_WIN", "change_ewa_filter()", static_cast<int>(kernel_code));
    return;
  }
  // Kernel and parameters are already stored by now; a refused window leaves the kernel in use
  // without one.
  if (!k.windowable) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILT_FIR_WIN", "change_ewa_filter()", static_cast<int>(kernel_code));
    return;
  }
  s.window = static_cast<std::int16_t>(window);
  if (window == LX_EWA_KAISER_WINDOW) {
    const float alpha = count >= 4 ? wa : 6.5f;
    s.second = alpha;
    kaiser_init(alpha, s.kaiser);
  }
}

void default_ewa_filter() {
  change_ewa_filter(457, LX_EWA_GAUSSIAN, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  // Fills both constant arrays although the gaussian uses neither, so they hold valid values from
  // the start.
  mitchell_init(1.0 / 3.0, 1.0 / 3.0, ewa_settings.mitchell);
  kaiser_init(6.5, ewa_settings.kaiser);
}

void init_ewa_filter() {
  LX_EWA_Settings& s = ewa_settings;
  if (!ewa_weights) {
    ewa_weights = static_cast<float*>(
        LX_Alloc_Mem("init_ewa_filter()", 0, 0, static_cast<std::int64_t>(LX_EWA_TABLE_SIZE) * sizeof(float)));
    s.built_for = -1;
  }
  // built_for holds the row the table was made for. change_ewa_filter sets it to -1, which matches
  // no row, so new parameters for the same kernel also force a rebuild.
  if (s.built_for == s.row) return;
  s.built_for = s.row;
  const float c = s.support * 0.5f;
  // 9998 is 2 * 4999: it joins the 2 of the gaussian's exponent with the table's index scale.
  const float gs = s.code == LX_EWA_GAUSSIAN
                       ? static_cast<float>(-1.0 / (static_cast<double>(s.parameter) * 9998.0 * s.parameter))
                       : 0.0f;
  for (int i = 0; i < LX_EWA_TABLE_SIZE; ++i) ewa_weights[i] = ewa_kernel_weight(s, i, c, gs);
}

void print_window_name(std::int16_t window) {
  if (window >= 1 && window <= 6) more_printf("%s", ewa_windows[window - 1].name);
}

void print_ewa_filter_options() {
  const LX_EWA_Settings& s = ewa_settings;
  more_printf("\n\tFilter options: ");
  more_printf("\n\t\tEWA filter:");
  more_printf("\n\t\t\tKernel = %s", ewa_kernels[s.row].name);
  more_printf("\n\t\t\tSupport = %g pixels", static_cast<double>(s.support));
  if (s.code == LX_EWA_SINC || s.code == LX_EWA_BESSEL)
    more_printf("\n\t\t\tOmega factor = %g", static_cast<double>(s.parameter));
  else if (s.code == LX_EWA_GAUSSIAN)
    more_printf("\n\t\t\tSigma = %g", static_cast<double>(s.parameter));
  else if (s.code == LX_EWA_MITCHELL)
    more_printf("\n\t\t\tB = %g, C = %g", static_cast<double>(s.parameter), static_cast<double>(s.second));
  if (s.window) {
    more_printf("\n\t\t\tWindow = ");
    print_window_name(s.window);
    // second holds alpha only under the Kaiser window; for Mitchell the same field is C.
    if (s.window == LX_EWA_KAISER_WINDOW) more_printf(", Wa = %g", static_cast<double>(s.second));
  }
}
