// Conversion of colours from the toolkit's colour models to RGB, and the
// small colour operations built on it (blend, scale, clamp, bytes, gamma).
#include <cmath>
#include <cstring>

#include "toolkit/runtime/api/lx_colour.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/surfaces/colour.h"

// Brings colours of several models into RGB. convert_colour takes the three inputs from the
// colour's own r, g and b, sends them to the routine for the model and ends in clamp_colour. The
// matrices give results on a scale of 255, which is why divide_255 or xyY_to_rgb divides
// afterwards. Conversion, clamping, blending and scaling leave the alpha of the destination as it
// stands.
const LX_Colour_Matrix Lv_YIQ_Matrix = {
    {1.0f, 0.9557f, 0.6199f}, {1.0f, -0.2716f, -0.6469f}, {1.0f, -1.1082f, 1.7051f}};
const LX_Colour_Matrix Lv_XYZ1_Matrix = {{2.8201044f, -1.0706693f, -0.55985606f},
                                         {-0.49730057f, 1.3793054f, 0.08572263f},
                                         {0.00486235f, -0.01348615f, 0.9263647f}};
const LX_Colour_Matrix Lv_XYZ2_Matrix = {{1.9710258f, -0.54946756f, -0.2974182f},
                                         {-0.9537091f, 1.9363185f, -0.02741821f},
                                         {0.06375501f, -0.12944199f, 0.9814408f}};
const LX_Colour_Matrix Lv_XYZ3_Matrix = {{3.4000597f, -1.6537037f, -0.53064513f},
                                         {-1.0535196f, 1.9651613f, 0.03320549f},
                                         {0.07332069f, -0.21421143f, 1.0509299f}};

namespace {

// Hue into 0..360 by the remainder, never by repeated steps of 360: a huge
// hue would otherwise loop for ever (1e30 - 360 is 1e30 in float).
float normal_hue(float h) {
  // fmod of an infinity is NaN, which would slip through the range tests below, so such a hue
  // counts as 0.
  if (!std::isfinite(h)) return 0.0f;
  // 765 gives 45; -30 stays -30 here and becomes 330 in the next step.
  h = std::fmod(h, 360.0f);
  if (h < 0.0f) h += 360.0f;
  if (h >= 360.0f) h -= 360.0f;  // a tiny negative remainder rounds up to 360
  return h;
}

double normal_hue(double h) {
  if (!std::isfinite(h)) return 0.0;
  h = std::fmod(h, 360.0);
  if (h < 0.0) h += 360.0;
  if (h >= 360.0) h -= 360.0;
  return h;
}

// Rises from m1 to m2 over the first 60 degrees, stays at m2 up to 180, falls back by 240 and is
// m1 for the rest. With m1 = 0 and m2 = 1, hues of 30 and 210 both give 0.5.
float hls_value(float m1, float m2, double hue) {
  const double x = normal_hue(hue);
  if (x < 60.0) return static_cast<float>(m1 + (m2 - m1) * x / 60.0);
  if (x < 180.0) return m2;
  if (x < 240.0) return static_cast<float>(m1 + (m2 - m1) * (240.0 - x) / 60.0);
  return m1;
}

float unit(float v) { return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v); }

void divide_255(LX_RGBA* c) {
  c->r /= 255.0f;
  c->g /= 255.0f;
  c->b /= 255.0f;
}

// Chromaticity x, y and luminance Y to XYZ, then through the matrix. With
// y = 0 the chromaticity names no colour: black rather than NaN, which the
// clamp would let through into the scene.
void xyY_to_rgb(float x, float y, float Y, LX_RGBA* c, const LX_Colour_Matrix& m) {
  if (y == 0.0f || !std::isfinite(y)) {
    c->r = c->g = c->b = 0.0f;
    return;
  }
  // For x = 0.3, y = 0.6 and Y = 120 this gives X = 60 and Z = 20.
  const double X = static_cast<double>(x) / y * Y;
  const double Z = (1.0 - x - y) * Y / y;
  double rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = (m[i][0] * X + m[i][1] * Y + m[i][2] * Z) / 255.0;
  // An infinite or NaN x or Y gets past the test of y and is caught here.
  if (!std::isfinite(rgb[0]) || !std::isfinite(rgb[1]) || !std::isfinite(rgb[2])) {
    c->r = c->g = c->b = 0.0f;
    return;
  }
  c->r = static_cast<float>(rgb[0]);
  c->g = static_cast<float>(rgb[1]);
  c->b = static_cast<float>(rgb[2]);
}

}  // namespace

// The inputs are copies, so out may be the colour they came from.
void xform_colour(float a, float b, float c, LX_RGBA* out, const LX_Colour_Matrix& m) {
  out->r = m[0][0] * a + m[0][1] * b + m[0][2] * c;
  out->g = m[1][0] * a + m[1][1] * b + m[1][2] * c;
  out->b = m[2][0] * a + m[2][1] * b + m[2][2] * c;
}

void hsv_to_rgb(float h, float s, float v, LX_RGBA* out) {
  if (s == 0.0f) {
    out->r = out->g = out->b = v;
    return;
  }
  const float hp = normal_hue(h) / 60.0f;
  int i = static_cast<int>(hp);
  if (i > 5) i = 5;
  // i is the 60-degree sector and f the position inside it. A hue of 90 with s = v = 1 gives i =
  // 1, f = 0.5 and q = 0.5, hence (0.5, 1, 0).
  const float f = hp - std::floor(hp);
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  switch (i) {
    case 0: *out = {v, t, p, out->a}; break;
    case 1: *out = {q, v, p, out->a}; break;
    case 2: *out = {p, v, t, out->a}; break;
    case 3: *out = {p, q, v, out->a}; break;
    case 4: *out = {t, p, v, out->a}; break;
    default: *out = {v, p, q, out->a}; break;
  }
}

void hls_to_rgb(float h, float s, float l, LX_RGBA* out) {
  if (s == 0.0f) {
    out->r = out->g = out->b = l;
    return;
  }
  // For s and l in 0..1, m2 is the highest component and m1 the lowest. With h = 120, s = 1 and l
  // = 0.5 they are 1 and 0, and the shifted hues 240, 120 and 0 give pure green.
  const float m2 = l <= 0.5f ? (1.0f + s) * l : (1.0f - s) * l + s;
  const float m1 = 2.0f * l - m2;
  // Into 0..360 first: for a huge hue h + 120 would round back to h.
  h = normal_hue(h);
  // The shifted hue may leave 0..360; hls_value wraps it again, so 300 + 120 is read as 60.
  out->r = hls_value(m1, m2, static_cast<double>(static_cast<float>(static_cast<double>(h) + 120.0)));
  out->g = hls_value(m1, m2, h);
  out->b = hls_value(m1, m2, static_cast<double>(static_cast<float>(static_cast<double>(h) - 120.0)));
}

int convert_colour(std::int16_t model, LX_RGBA* colour) {
  // Copied first, because the routines below write into the same colour.
  const float a = colour->r, b = colour->g, c = colour->b;
  switch (model) {
    case LX_MODEL_RGB:
      // One component above 1 turns the whole colour white after the report; a negative one is
      // left to clamp_colour.
      if (a > 1.0f || b > 1.0f || c > 1.0f) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_RANGE", "convert_colour()", static_cast<double>(a),
                        static_cast<double>(b), static_cast<double>(c));
        colour->r = colour->g = colour->b = 1.0f;
      }
      break;
    case LX_MODEL_HSV: hsv_to_rgb(a, b, c, colour); break;
    // The colour holds hue, lightness, saturation, but hls_to_rgb takes saturation second, so b
    // and c change places.
    case LX_MODEL_HLS: hls_to_rgb(a, c, b, colour); break;
    case LX_MODEL_CMY:
      // Each component is the complement of its input: (1, 0, 0) becomes (0, 1, 1).
      colour->r = 1.0f - unit(a);
      colour->g = 1.0f - unit(b);
      colour->b = 1.0f - unit(c);
      break;
    case LX_MODEL_XYZ1: xform_colour(a, b, c, colour, Lv_XYZ1_Matrix); divide_255(colour); break;
    case LX_MODEL_YIQ: xform_colour(a, b, c, colour, Lv_YIQ_Matrix); divide_255(colour); break;
    case LX_MODEL_XYZ2: xform_colour(a, b, c, colour, Lv_XYZ2_Matrix); divide_255(colour); break;
    case LX_MODEL_XYZ3: xform_colour(a, b, c, colour, Lv_XYZ3_Matrix); divide_255(colour); break;
    case LX_MODEL_XYY1: xyY_to_rgb(a, b, c, colour, Lv_XYZ1_Matrix); break;
    case LX_MODEL_XYY2: xyY_to_rgb(a, b, c, colour, Lv_XYZ2_Matrix); break;
    case LX_MODEL_XYY3: xyY_to_rgb(a, b, c, colour, Lv_XYZ3_Matrix); break;
    default: divide_255(colour); break;  // "rgb2" and any unknown code
  }
  clamp_colour(colour);
  return 0;
}

void clamp_colour(LX_RGBA* c) {
  float* v[3] = {&c->r, &c->g, &c->b};
  for (float* x : v) {
    if (*x > 1.0f) *x = 1.0f;
    if (*x < 0.0f) *x = 0.0f;
  }
}

void set_colour(LX_RGBA* c, float r, float g, float b) { *c = {r, g, b, 1.0f}; }

// f is held to 0..1: 0 gives c1, 1 gives c2, and 0.25 between 0.2 and 0.6 gives 0.3. Each
// component is read before it is written, so out may be c1 or c2.
void LX_Blend_Color(const LX_RGBA* c1, const LX_RGBA* c2, float f, LX_RGBA* out) {
  f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
  out->r = c1->r + (c2->r - c1->r) * f;
  out->g = c1->g + (c2->g - c1->g) * f;
  out->b = c1->b + (c2->b - c1->b) * f;
  clamp_colour(out);
}

// Works component by component, which lets scale_colour pass one colour as both source and target.
void scale_copy_colour(const LX_RGBA* src, LX_RGBA* dst, float f) {
  dst->r = src->r * f;
  dst->g = src->g * f;
  dst->b = src->b * f;
  clamp_colour(dst);
}

void scale_colour(LX_RGBA* c, float f) { scale_copy_colour(c, c, f); }

// The order is alpha, blue, green, red. Each cast keeps the low byte, so 256 becomes 0.
void set_char_colour(unsigned char bytes[4], int r, int g, int b) {
  bytes[0] = 255;
  bytes[1] = static_cast<unsigned char>(b);
  bytes[2] = static_cast<unsigned char>(g);
  bytes[3] = static_cast<unsigned char>(r);
}

namespace {

// Component times 255, truncated toward zero; the low byte is kept. Values
// outside the unsigned range would be undefined to convert, so they are cut
// to it first (a NaN gives 0).
unsigned char to_byte(float v) {
  // 0.5 gives 127 and 1.0 gives 255, but 2.0 gives 510, whose low byte is 254. Clamp first when a
  // component may exceed 1.
  double x = static_cast<double>(v) * 255.0;
  if (!(x > 0.0)) return 0;
  if (x >= 4294967295.0) x = 4294967295.0;
  return static_cast<unsigned char>(static_cast<std::uint32_t>(x) & 0xff);
}

}  // namespace

void colour_to_char(const LX_RGBA* c, unsigned char bytes[4]) {
  bytes[0] = to_byte(c->a);
  bytes[1] = to_byte(c->b);
  bytes[2] = to_byte(c->g);
  bytes[3] = to_byte(c->r);
}

// count is in RGB triples and gamma must not be 0. With gamma 2 an input of 0.25 becomes 0.5. out
// may be the same array as in.
void Lx_Gamma_Correct(const float* in, float* out, int count, float gamma) {
  const float e = static_cast<float>(1.0 / static_cast<double>(gamma));
  for (long i = 0; i < 3L * count; ++i) {
    const float c = in[i];
    // Zero bypasses pow, which would give infinity for it under a negative exponent.
    out[i] = c == 0.0f ? 0.0f : std::pow(c, e);
  }
}
