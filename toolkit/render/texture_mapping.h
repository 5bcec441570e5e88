// Projective texture mapping: once per textured triangle or quadrilateral,
// the 3x3 map (Heckbert's quadrilateral mappings, on row vectors (x, y, 1))
// that carries a pixel's NDC position to its texture coordinates. The
// result is a code that travels with the polygon and the scene's
// texture_to_ndc and ndc_to_texture matrices.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

// Mapping codes.
inline constexpr std::int16_t LX_PMAP_AFFINE = 0;
inline constexpr std::int16_t LX_PMAP_PROJECTIVE = 16;
inline constexpr std::int16_t LX_PMAP_NONE = 32;
inline constexpr std::int16_t LX_PMAP_PERSPECTIVE_INTERPOLATION = 48;

// The mapping of the current polygon (meaningful while its code is 0 or 16).
extern LdMatrix texture_to_ndc, ndc_to_texture;

std::int16_t make_ndc2texture_matrix(const LdHVector* points, int count, const LdVector* texcoords,
                                     const LdMatrix* ctm);
// plane: eye-space normal x, y, z and a valid flag.
std::int16_t part2_make_ndc2texture_matrix(const LdHVector* eye_points, const LdHVector* ndc_points,
                                           const LdVector* texcoords, std::int16_t code, const float* plane);
std::int16_t pmap_param(const LdHVector* points, const LdVector* texcoords, LdMatrix* out);
std::int16_t compute_proj_mapping(const LdHVector* points, int count, const LdVector* texcoords, LdMatrix* out);
// quad: four corners of four floats (x and y used).
std::int16_t pmap_square_quad(const LdHVector* quad, LdMatrix* out);
std::int16_t pmap_quad_rect(float rx0, float ry0, float rx1, float ry1, const LdHVector* quad, LdMatrix* out);
std::int16_t pmap_quad_quad(const LdHVector* quad_a, int count, const LdHVector* quad_b, LdMatrix* out);
