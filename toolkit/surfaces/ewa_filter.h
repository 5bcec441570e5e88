// The elliptical weighted-average texture filter: its kernel and window
// tables, the one process-wide filter setting, the weight table indexed by
// the footprint's quadratic form, and EWA_Filter, which sums the texels of
// an image map inside a sample's elliptical footprint.
#pragma once
#include <cstdint>

struct LdTexture;

// One kernel: token code, keyword, display name, whether a window may be
// laid over it, and its default support and parameters.
struct LX_EWA_Kernel {
  std::int16_t code;
  const char* keyword;
  const char* name;
  std::int16_t windowable;
  float support;
  float parameter;
  float second;
};
inline constexpr LX_EWA_Kernel ewa_kernels[] = {
    {402, "box", "Box", 0, 1.0f, 0.0f, 0.0f},
    {466, "tent", "Tent (triangle)", 0, 2.0f, 0.0f, 0.0f},
    {467, "quadratic", "Quadratic B-Spline", 0, 3.0f, 0.0f, 0.0f},
    {468, "cubic", "Cubic B-Spline", 0, 4.0f, 0.0f, 0.0f},
    {469, "catrom", "Catmull-Rom spline", 0, 4.0f, 0.0f, 0.0f},
    {470, "sinc", "Sinc", 1, 8.0f, 1.0f, 0.0f},
    {471, "bessel", "Bessel", 1, 6.4766f, 1.0f, 0.0f},
    {472, "gaussian", "Gaussian", 1, 3.0f, 0.5f, 0.0f},
    {473, "mitchell", "Mitchell", 0, 4.0f, static_cast<float>(1.0 / 3.0), static_cast<float>(1.0 / 3.0)},
    {-1, "", "", 0, 0.0f, 0.0f, 0.0f},
};
inline constexpr int LX_EWA_KERNEL_COUNT = 9;

struct LX_EWA_Window {
  std::int16_t code;
  const char* name;
};
// Window code w (1..6) is row w - 1; code 0 means no window.
inline constexpr LX_EWA_Window ewa_windows[] = {
    {1, "Bartlett"}, {2, "Hanning"}, {3, "Hamming"}, {4, "Blackman"}, {5, "Kaiser"}, {6, "Lanczos"}, {-1, ""},
};

inline constexpr std::int16_t LX_EWA_BOX = 402;
inline constexpr std::int16_t LX_EWA_SINC = 470;
inline constexpr std::int16_t LX_EWA_BESSEL = 471;
inline constexpr std::int16_t LX_EWA_GAUSSIAN = 472;
inline constexpr std::int16_t LX_EWA_MITCHELL = 473;
inline constexpr std::int16_t LX_EWA_KAISER_WINDOW = 5;
inline constexpr int LX_EWA_TABLE_SIZE = 5000;
inline constexpr float LX_EWA_BOUNDARY = 4999.0f;

struct LX_EWA_Settings {
  std::int16_t row;   // of ewa_kernels
  std::int16_t code;  // kernel token code
  float support;      // footprint diameter in screen pixels
  float parameter;    // omega (sinc, bessel), sigma (gaussian), B (mitchell)
  float second;       // C (mitchell), or the Kaiser window's alpha
  std::int16_t window;
  float mitchell[7];
  float kaiser[2];  // alpha, 1 / I0(alpha)
  // Set when the weight table matches the setting; any change clears it.
  std::int32_t built_for;
};
extern LX_EWA_Settings ewa_settings;
// The weight table: entry i is the kernel at screen distance
// (support / 2)·sqrt(i / 4999); null until the first init_ewa_filter.
extern float* ewa_weights;

// The start-up setting: gaussian with its defaults, no window.
void default_ewa_filter();
// Sets kernel, support, parameters and window from the first `count` of
// the four numbers (reporting what it cannot take). filter_code is "ewa".
void change_ewa_filter(std::int16_t filter_code, std::int16_t kernel_code, std::int16_t count, float support,
                       float parameter, float third, float wa);
// Makes the weight table, or rebuilds it after the setting changed.
void init_ewa_filter();
float filter_window(std::int16_t window, double t);
float bessel_i0(double x);
void mitchell_init(double b, double c, float coefficients[7]);
float kaiser_init(double alpha, float constants[2]);
void print_ewa_filter_options();
void print_window_name(std::int16_t window);

// The changes per screen pixel along x of u, v and the depth term, then
// the same along y.
struct LdTextureGradients {
  float d[6];
};

// Output kinds of EWA_Filter: one value, grey and alpha, or r, g, b, a.
inline constexpr std::int16_t LX_EWA_OUT_BUMP = 270;
inline constexpr std::int16_t LX_EWA_OUT_GRAYSCALE = 454;
inline constexpr std::int16_t LX_EWA_OUT_COLOR = 327;
// Texture-interpolation modes of the polygon being shaded.
inline constexpr std::int16_t LX_EWA_PERSPECTIVE = 16;
inline constexpr std::int16_t LX_EWA_REFUSED_MODE = 32;

// Filters the texture's image at (u, v) over the footprint the gradients
// give. mapping is the layer's u scale, v scale, u offset and v offset;
// interpolation the polygon's mode (0, 16, 32 or 48). 1 with the outputs
// filled; 0 when refused (scalar 0, or colour (0, 0, 0, 1)), after which
// the renderer samples the MIP pyramid itself.
int EWA_Filter(const LdTexture* texture, float u, float v, double w, const LdTextureGradients* gradients,
               std::int16_t output_kind, float* scalar, float* colour, const float mapping[4],
               std::int16_t interpolation);
