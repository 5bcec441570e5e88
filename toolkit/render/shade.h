// The renderer's shader and texture processing: the records a caller hands
// a surface sample over in (`LX_Shade_Info`, `LX_Txtr_Sample_Info`, the
// texture footprint `LX_Txtr_Footprint`), the ray record every sample comes
// with, `Shade_Pixel` (the lighting model) and `ProcessTexture` (the texture
// layers). The Z-scanline renderer, the vertex shading of the other
// rasterisers and the ray tracer above all shade through these.
#pragma once
#include <atomic>
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Surface_Type;
struct Comm_Type;
struct Texture_Params;
struct LX_Medium;
struct LX_RT_PrimNode_Info;
struct LX_Shade_Info;

// A ray. The shader reads its origin, direction and kind and points its
// shade record at the sample it shades; the ray tracer fills the rest.
struct LX_Ray {
  float origin[3];     // eye space
  float direction[3];  // unit
  std::int16_t depth;  // 1 for a primary ray
  std::int16_t thread_index;
  std::int16_t kind;  // 0 primary (also scanline rays), 1 reflection, 2 refraction, 3 shadow
  float contribution;
  std::int32_t id;
  LX_Ray* parent;
  LX_Shade_Info* shade;  // the sample rays spawned by this one leave from
  float segment_length;
  LX_Medium* medium;
  std::int16_t footprint_mode;  // 0 none, 1 cone, 2 auxiliary rays
  float accumulated_length;
  float spread;
  float* auxiliary_ray1;  // origin and direction, 6 floats
  float* auxiliary_ray2;
};

inline constexpr std::int16_t LX_RAY_PRIMARY = 0;
inline constexpr std::int16_t LX_RAY_REFLECTION = 1;
inline constexpr std::int16_t LX_RAY_REFRACTION = 2;
inline constexpr std::int16_t LX_RAY_SHADOW = 3;

// The texture sample: per-sample colours and coefficients that the texture
// layers change. Colours are r, g, b, alpha; points and normals x, y, z, w.
struct LX_Txtr_Sample_Info {
  std::int32_t worker;  // the worker owning the record (0 for the scanline renderer)
  float* point;         // where solid textures are evaluated
  float* diffuse;
  float* ambient;
  float* luminous;
  float* specular;
  float* normal;  // shading normal; bump mapping changes it in place
  float face_opacity;
  float reflect_opacity;
  float luminous_coeff;
  float ambient_coeff;
  float diffuse_coeff;
  float specular_coeff;
  float reflect_coeff;
  float* utangent;  // may be null
  float* vtangent;  // may be null
  float* corner_points[4];  // footprint corners in eye space: lower line left, right; upper line left, right
  float* corner_normals[4];
  std::int16_t texture_kinds;  // 0x40 texture coordinates, 0x80 solid textures
  std::int16_t texture_mode;   // the pipeline's texture-coordinate code (0, 16, 32, 48)
};

inline constexpr std::int16_t LX_TXTR_KIND_COORDS = 0x40;
inline constexpr std::int16_t LX_TXTR_KIND_SOLID = 0x80;

// The texture-space footprint of a sample: four corners (u, v, w), or with
// corners[0] null a centre and a size.
struct LX_Txtr_Footprint {
  float* corners[4];
  float centre_u;
  float centre_v;
  float size;
};

// One surface sample to shade, and where its colour goes.
struct LX_Shade_Info {
  float* point;             // eye space
  float* geometric_normal;  // may be null
  float* shading_normal;    // unit; never written by the shader
  LX_Ray* ray;
  Surface_Type* surface;
  Comm_Type* instance;
  LX_Txtr_Sample_Info* texture_sample;  // may be null: the surface's coefficients hold
  float* diffuse;
  float* ambient;
  float* luminous;
  float* specular;
  std::int16_t combined_output;  // 1: output; 0: diffuse_output and specular_output
  float* output;
  float* diffuse_output;
  float* specular_output;
  float edge_factor;
  std::int16_t pixel_x;
  std::int16_t pixel_y;
  std::int16_t shadows_wanted;
  std::int16_t envmaps_wanted;
  // The frame's texture-coordinates switch as its pipeline opened: the
  // environment terms need it. Passed in, not read from the pipeline, whose
  // switches a mesh made by direct delivery changes while other ray-tracing
  // workers shade.
  std::int16_t frame_textures;
  std::int16_t refraction_traced;
  std::int32_t origin_triangle;  // INT_MAX for scanline samples
  LX_RT_PrimNode_Info* origin_primitive;
  std::int16_t medium_transition;  // +1 entered, -1 left, 0 none
};

// Samples shaded since the pipeline opened (the rendering statistics).
// Every shading thread adds on a cache line of its own: one shared counter
// was written by every worker of a ray-traced frame at every hit. Reading
// it sums the lines; setting it is for between frames.
class LX_Shaded_Pixel_Counter {
 public:
  void add() noexcept;
  operator std::int64_t() const noexcept;
  LX_Shaded_Pixel_Counter& operator=(std::int64_t value) noexcept;

 private:
  struct alignas(64) Line {
    std::atomic<std::int64_t> n{0};
  };
  Line lines_[16];
};
extern LX_Shaded_Pixel_Counter Lv_Shaded_Pixel_Count;

// Shades one sample into the output slots of shade.
void Shade_Pixel(LX_Shade_Info* shade, LX_Ray* ray);

// Applies the surface's texture layers to the sample. derivatives may be
// null (no elliptical filter then); opacity_only 1 touches only the
// opacities (shadow passes and shadow rays).
void ProcessTexture(Surface_Type* surface, LX_Txtr_Sample_Info* sample, LX_Txtr_Footprint* footprint,
                    Texture_Params* derivatives, LdMatrix* solid_matrix, short opacity_only);

// Vertex shading (flat and Gouraud) is declared with the other stages in
// render_stages.h (ShadePolygon); this folds a shaded vertex's separate
// outputs into its colour when transparency is on.
void lx_merge_transparent_shade(LX_Shade_Info* shade, Surface_Type* surface);
