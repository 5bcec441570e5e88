// Internal vector kernel of the toolkit: three-float vector arithmetic with
// tolerant normalisation, polygon normals and areas, ray tests against a
// polygon and a box, integer powers, the pseudo-random numbers and CRC-16.
// A "vector" argument is three floats (an LdVector, the first three of an
// LdHVector, or float[3]); results may overwrite an argument.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_math.h"

void vecscale(const float* v, float s, float* out);
void vecadd(const float* a, const float* b, float* out);
void vecsub(const float* a, const float* b, float* out);
void veczero(float* v);
void reflect_point(float* v);
// Normalises v in place and returns its length; a vector too short to
// normalise becomes an axis (returning the magnitude) or (0, 1, 0) and -1.
float LX_Normalize(float* v);
// out = normalised p - q; on a negative length out becomes (1, 0, 0).
float direction(const float* p, const float* q, float* out);
// out = a x b, w = 1.
void cross_prod(const float* a, const float* b, LdHVector* out);
// Components strictly inside (-0.01, 0.01) become exactly 0.
void clamp_vector(float* v);
std::int16_t sign(std::int16_t n);
float compute_power(float x, std::int16_t n);

// Newell normal of a polygon; 0 with (0, 0, 1) when degenerate, else 1.
int makenormal(const LdHVector* points, std::int16_t count, float* normal);
// Fan areas around the last point.
float compute_poly_area(const LdHVector* points, std::int16_t count);
// points[indices[i] + offset - 1] for i < count; the caller checks the indices.
float compute_indexed_poly_area(const std::int32_t* indices, const LdVector* points, int count,
                                int offset);
float compute_2d_concave_poly_area(const LdHVector* points, std::int16_t count);
// 1 or -1 when convex (by the turning sense), 0 when concave.
int LX_Check_For_Polygon_Concavity(const LdHVector* points, std::int16_t count,
                                   const float* normal);
// 1 when the ray meets the polygon within *distance (then updated), else 0.
int LX_ComputePolygonIntersection(const LdVector* points, int count, const float* normal,
                                  const float* origin, const float* dir, float* distance,
                                  float* hit);
int LX_BoundingBoxHitTest(const float* box_min, const float* box_max, const float* origin,
                          const float* dir, float* hit, float* distance);

// Pseudo-random numbers: three 16-bit seeds, kept per scene.
struct LX_Random_Seeds {
  std::uint16_t s1, s2, s3;
};
void Reset_Random_Seeds(LX_Random_Seeds* seeds);
// Steps the seeds and returns the next value in [0, 1).
float LX_Random_Next(LX_Random_Seeds* seeds);
// The current scene's seeds, never null: asked of the scene database
// through its seam (scene_access.h); without a scene one process-wide record.
LX_Random_Seeds* LX_Scene_Random_Seeds();
float Lumora_Random();
