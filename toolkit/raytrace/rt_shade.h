// Shading of ray-tracer hits: the hit becomes a shading sample handed to the
// renderer's shader; refraction geometry (Snell's law with Fresnel
// reflectance) and the medium a refracted ray travels in.
#pragma once
#include <cstdint>

#include "toolkit/raytrace/rt_types.h"

void LX_RT_Shade_Pixel(LX_Ray* ray, LX_RT_Hit_Record* hit, float* out);
int RefractVector(const float* incident, const float* normal, double eta, float* out, float* reflectance,
                  float* transmittance, std::int16_t fresnel);
LX_Medium* Determine_Next_Medium(LX_Medium* out, LX_Ray* ray);
void LX_RT_Compute_Shadow_Blockage(LX_Ray* shadow_ray, LX_RT_Hit_Record* hit);
Surface_Type* LX_RT_Compute_ShadowRay_Attentuation(LX_Ray* shadow_ray, Surface_Type** per_polygon,
                                                   Surface_Type* primitive_surface, std::int32_t triangle);
// The per-worker lists of shading buffers (one per ray depth).
void LX_RT_Alloc_Shade_Lists();
void LX_RT_Free_Shade_Lists();
// Storage for the medium of a refracted ray of that worker and depth.
const LX_Medium* LX_RT_Keep_Medium(int worker, int depth, const LX_Medium& medium);
