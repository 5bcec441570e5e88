// Evaluation of function curves: interpolated and stepped.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_settings.h"

namespace {

// Evaluates a curve at a time, either interpolated or as a stepped whole number. DK_fcurveValue
// picks the path by curve type, and both evaluators first settle a time outside the keys by the
// extrapolation modes; a cycling curve folds the time back between its first and last key and
// carries on. The key search then gives the end of the interval, and the key before it gives the
// start and the interpolation mode. The search remembers in the curve itself whether the keys are
// in order, so that memory must be reset after edits in place.
void report(const char* message) {
  if (dk_verbose()) std::fputs(message, DK_option.stream);
}
constexpr const char* kPreMessage = "Error - fcurvePreValue: illegal extrapolation mode.\n";
constexpr const char* kPostMessage = "Error - fcurvePostValue: illegal extrapolation mode\n";

// Whole periods are taken off in double precision (a single-precision step
// stops changing t far from the keys). Before the first key: into
// [first, last); after the last key: into (first, last].
// The offset of t from the first key within one period, in [0, period):
// each fmod is exact, so far-off times keep their place in the cycle.
double phase(float t, float first, float period) {
  const double p = period;
  double m = std::fmod(std::fmod(static_cast<double>(t), p) - std::fmod(static_cast<double>(first), p), p);
  // fmod keeps the sign of its dividend, so an earlier time leaves a negative remainder. With t
  // -3, first 2 and period 10 it is -5, m becomes 5 and cycle_up returns 7.
  if (m < 0) m += p;
  return m;
}
float cycle_up(float t, float first, float period) {
  return static_cast<float>(first + phase(t, first, period));
}
float cycle_down(float t, float first, float last, float period) {
  // A whole number of periods lands on the last key, not the first: with keys from 2 to 12, t 22
  // gives 12 and t 25 gives 5.
  const double m = phase(t, first, period);
  return m == 0 ? last : static_cast<float>(first + m);
}

bool keys_in_order(const DK_Fcurve* c) {
  // Only a new array or count triggers another check. Equal times count as ordered.
  if (c->orderCheckedKeys != c->keys || c->orderCheckedCount != c->nbKeys) {
    bool ordered = true;
    for (int i = 1; i < c->nbKeys && ordered; ++i) ordered = c->keys[i].time >= c->keys[i - 1].time;
    c->orderCheckedKeys = c->keys;
    c->orderCheckedCount = c->nbKeys;
    c->keysInOrder = ordered ? 1 : 0;
  }
  return c->keysInOrder == 1;
}

// The first key from the second on whose time is t or later, as a walk
// from the second key finds it (by bisection when the keys are in order);
// the last key when none is (a NaN time).
int key_at_or_after(const DK_Fcurve* c, float t) {
  const int n = c->nbKeys;
  if (std::isnan(t)) return n - 1;
  if (keys_in_order(c)) {
    // Starting at the second key keeps the result at 1 or more, so the callers, which need at
    // least two keys here, can use key j - 1.
    const DK_FcurveKey* hit = std::lower_bound(c->keys + 1, c->keys + n, t,
                                               [](const DK_FcurveKey& k, float time) { return k.time < time; });
    return hit == c->keys + n ? n - 1 : static_cast<int>(hit - c->keys);
  }
  for (int j = 1; j < n; ++j)
    if (c->keys[j].time >= t) return j;
  return n - 1;
}

float interpolate(const DK_FcurveKey& ki, const DK_FcurveKey& kj, float t) {
  const float h = kj.time - ki.time;
  const float d = t - ki.time;
  switch (ki.interpolation) {
    case DK_FCV_CONSTANT: return ki.value;
    case DK_FCV_LINEAR: return ki.value + (kj.value - ki.value) * d / h;
    case DK_FCV_SPLINE: {
      const float inv = static_cast<float>(1.0 / static_cast<double>(h));
      const double dd = d, hh = h;
      const float s3x2 = static_cast<float>(2.0 * dd * dd * dd / (hh * hh * hh));
      const float s2x3 = static_cast<float>(3.0 * dd * dd / (hh * hh));
      const float d2 = d * d;
      const float d3 = d2 * d;
      // Cubic Hermite weights. Slopes are per unit of time, so their weights carry the interval
      // length: with h 2 and d 1, h00 and h01 are 0.5, h10 is 0.25 and h11 is -0.25.
      const float h00 = s3x2 - s2x3 + 1.0f;
      const float h01 = s2x3 - s3x2;
      const float h10 = d3 * inv * inv - 2.0f * d2 * inv + d;
      const float h11 = d3 * inv * inv - d2 * inv;
      return ki.value * h00 + kj.value * h01 + ki.rightSlope * h10 + kj.leftSlope * h11;
    }
    default: return 0.0f;
  }
}

bool linear_secant(const DK_Fcurve* c, const DK_FcurveKey& a, const DK_FcurveKey& b, float* slope) {
  const float dt = b.time - a.time;
  // On false *slope keeps the key tangent the caller put there.
  if (c->interpolation != DK_FCV_LINEAR || dt == 0.0f) return false;
  *slope = (b.value - a.value) / dt;
  return true;
}

int conv(float v, int mode) {
  if (mode == 1) return v > 0.0f ? 1 : 0;
  const double r = static_cast<double>(v) + 0.5;
  // NaN would pass both range tests below, and casting it or an out-of-range number to int is
  // undefined.
  if (std::isnan(r)) return 0;
  if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

}  // namespace

float DK_fcurveFloatValue(const DK_Fcurve* c, float t) {
  if (!c || c->nbKeys <= 0 || !c->keys) return 0.0f;
  const int n = c->nbKeys;
  const DK_FcurveKey& k0 = c->keys[0];
  const DK_FcurveKey& kn = c->keys[n - 1];
  // One key has no neighbour or period, so its value holds at any time, though an illegal mode
  // still reports and gives 0.
  if (n == 1) {
    if (t < k0.time && (c->preExtrapolation < 0 || c->preExtrapolation > 2)) return report(kPreMessage), 0.0f;
    if (t >= kn.time && (c->postExtrapolation < 0 || c->postExtrapolation > 2)) return report(kPostMessage), 0.0f;
    return k0.value;
  }
  const float period = kn.time - k0.time;
  if (t < k0.time) {
    switch (c->preExtrapolation) {
      case DK_EXTRAP_CONSTANT: return k0.value;
      case DK_EXTRAP_LINEAR: {
        float slope = k0.leftSlope;
        linear_secant(c, k0, c->keys[1], &slope);
        // Linear keys (0, 10) and (4, 20) give a slope of 2.5, so t -2 yields 5.
        return k0.value - (k0.time - t) * slope;
      }
      case DK_EXTRAP_CYCLE:
        if (!(period > 0.0f)) return k0.value;
        t = cycle_up(t, k0.time, period);
        break;
      default: report(kPreMessage); return 0.0f;
    }
  }
  if (t >= kn.time) {
    switch (c->postExtrapolation) {
      case DK_EXTRAP_CONSTANT: return kn.value;
      case DK_EXTRAP_LINEAR: {
        float slope = kn.rightSlope;
        linear_secant(c, c->keys[n - 2], kn, &slope);
        return kn.value + (t - kn.time) * slope;
      }
      case DK_EXTRAP_CYCLE:
        if (!(period > 0.0f)) return kn.value;
        if (t > kn.time) t = cycle_down(t, k0.time, kn.time, period);
        break;
      default: report(kPostMessage); return 0.0f;
    }
  }
  const int j = key_at_or_after(c, t);
  // An exact hit must return here: if the first two keys share this time, interpolation would
  // divide by zero.
  if (c->keys[j].time == t) return c->keys[j].value;
  return interpolate(c->keys[j - 1], c->keys[j], t);
}

int DK_fcurveIntegerValue(const DK_Fcurve* c, float t, int mode) {
  if (!c || c->nbKeys <= 0 || !c->keys) return 0;
  const int n = c->nbKeys;
  const DK_FcurveKey& k0 = c->keys[0];
  const DK_FcurveKey& kn = c->keys[n - 1];
  const float period = kn.time - k0.time;
  if (t < k0.time) {
    switch (c->preExtrapolation) {
      case DK_EXTRAP_CONSTANT:
      case DK_EXTRAP_LINEAR: return conv(k0.value, mode);
      case DK_EXTRAP_CYCLE:
        if (n == 1 || !(period > 0.0f)) return conv(k0.value, mode);
        t = cycle_up(t, k0.time, period);
        break;
      default: report(kPreMessage); return 0;
    }
  }
  if (t >= kn.time) {
    switch (c->postExtrapolation) {
      case DK_EXTRAP_CONSTANT:
      case DK_EXTRAP_LINEAR: return conv(kn.value, mode);
      case DK_EXTRAP_CYCLE:
        if (n == 1) return conv(k0.value, mode);
        if (!(period > 0.0f)) return conv(kn.value, mode);
        if (t > kn.time) t = cycle_down(t, k0.time, kn.time, period);
        break;
      default: report(kPostMessage); return 0;
    }
  }
  // With one key only a NaN time gets this far; the search would return 0 and keys[j - 1] would
  // lie before the array.
  if (n == 1) return conv(k0.value, mode);
  const int j = key_at_or_after(c, t);
  return conv(c->keys[j].time == t ? c->keys[j].value : c->keys[j - 1].value, mode);
}

float DK_fcurveValue(const DK_Fcurve* c, float t) {
  if (!c) return 0.0f;
  // Mode 1 makes these curves switches: 1 for a value above 0, otherwise 0.
  if (c->type >= DK_FCV_MDL_HID && c->type <= DK_FCV_MDL_ALGO) return static_cast<float>(DK_fcurveIntegerValue(c, t, 1));
  return DK_fcurveFloatValue(c, t);
}
