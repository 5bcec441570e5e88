// Ray casting: the nearest-hit and shadow traces through the hierarchy and
// its grids, and the primary, shadow, reflection and refraction rays.
#pragma once
#include <cstdint>

#include "toolkit/raytrace/rt_types.h"

// A fixed ceiling on the depth of the ray tree, whatever MAXSPAWNEDRAYS
// says: facing mirrors must not exhaust the stack.
inline constexpr int LX_RT_MAX_RAY_DEPTH = 64;

int LX_RT_Init_ABVHstack();
void LX_RT_Free_ABVHstack();
// Capacity of a worker's pending-node queue (0 when there is none).
int LX_RT_ABVHstack_Capacity(int worker);
int LX_RT_Trace_Ray(LX_Ray* ray, LX_RT_Hit_Record* hit);
int LX_RT_Trace_Ray2(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Light_Struct* light);
void LX_RT_Trace_Primary_Ray(float x, float y, float span_x, float span_y, float* out, int thread);
float LX_RT_Trace_Shadow_Ray(LX_Light_Struct* light, LX_Ray* parent, int reserved);
void LX_RT_Trace_Reflection_Ray(LX_Ray* parent, float weight, const float* normal, float* out);
void LX_RT_Trace_Refraction_Ray(LX_Ray* parent, float weight, const float* normal, float* out_reflected,
                                float* out_transmitted, std::int16_t flag, float* out);
// Max spawned rays as used: the parameter under the fixed ceiling.
int LX_RT_Max_Spawned_Rays();
