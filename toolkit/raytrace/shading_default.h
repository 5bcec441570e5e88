// Stand-ins for the renderer's pixel shading records and calls
// (LX_Shade_Info, LX_Txtr_Sample_Info, LX_Txtr_Footprint, Shade_Pixel,
// ProcessTexture, Shade_Shadow_Catcher) until the renderer's shading lands;
// the ray tracer fills and calls them by these names.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

// Carries the data between the ray tracer and the shading calls. The records hold mostly pointers,
// so what a shading call writes through them lands in the caller's own arrays, which must outlive
// the call. Shade_Pixel takes its hit from LX_Shade_Info and leaves its result there too.
struct Comm_Type;
struct Surface_Type;
struct LX_Ray;
struct LX_RT_PrimNode_Info;

struct LX_Txtr_Sample_Info {
  std::int32_t worker;
  float* point;
  float* diffuse_colour;
  float* ambient_colour;
  float* luminous_colour;
  float* specular_colour;
  float* normal;
  float face_opacity;
  float reflect_opacity;
  float luminous, ambient, diffuse, specular, reflect;
  float* u_tangent;
  float* v_tangent;
  float* corner_points[4];
  float* corner_normals[4];
  std::int16_t texture_kinds;
  std::int16_t texture_coordinate_mode;
};

struct LX_Txtr_Footprint {
  std::int16_t corners;
  float centre[3];
  float size;
};

// Shade_Pixel accepts a null surface, but reads shading_normal and diffuse_colour and writes
// output_colour without a test.
struct LX_Shade_Info {
  float* point;
  float* geometric_normal;
  float* shading_normal;
  LX_Ray* ray;
  Surface_Type* surface;
  Comm_Type* instance;
  LX_Txtr_Sample_Info* texture_sample;
  float* diffuse_colour;
  float* ambient_colour;
  float* luminous_colour;
  float* specular_colour;
  std::int16_t combined_output;
  // Needs room for four floats.
  float* output_colour;
  float* diffuse_output;
  float* specular_output;
  float edge_factor;
  std::int16_t pixel_x;
  std::int16_t pixel_y;
  // Zero keeps Shade_Pixel from tracing shadow rays.
  std::int16_t shadows_wanted;
  std::int16_t environment_wanted;
  // Shade_Pixel sets this to 1 after a refraction ray and does not clear it, so a reused record
  // keeps the old value.
  std::int16_t refraction_traced;
  std::int32_t origin_triangle;
  LX_RT_PrimNode_Info* origin_primitive;
  std::int16_t medium_transition;
};

void Shade_Pixel(LX_Shade_Info* shade, LX_Ray* ray);
float Shade_Shadow_Catcher(LX_Shade_Info* shade, LX_Ray* ray);
void ProcessTexture(Surface_Type* surface, LX_Txtr_Sample_Info* sample, LX_Txtr_Footprint* footprint,
                    const float* derivatives, const LdMatrix* from_eye, int mode);
