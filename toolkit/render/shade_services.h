// What the shader asks of the renderer parts around it: shadow maps, the
// atmosphere, the shadow catcher, cubical environment maps and the
// environment and reflection lookups (SampleShadow in shadow_lookup.cpp,
// the cubical lookup in cube_envmap_lookup.cpp).
#pragma once
#include <cstdint>

struct LX_Shadowmap_Node;
struct LX_Txtr_Sample_Info;
struct LX_Shade_Info;
struct LX_Ray;
struct Surface_Type;
struct LdTextureImageInfo;
struct LdTexture;

// The visibility (0..1) of the light through one of its shadow maps at the
// sample; *ambient_attenuation gets the map's ambient attenuation.
float SampleShadow(LX_Shadowmap_Node* map, LX_Txtr_Sample_Info* sample, float* ambient_attenuation);
// Mist and fog over the colour (four floats, in place) of a sample at that
// distance from the eye; point is the eye-space sample (unused for the
// background, not_background 0). (atmosphere.cpp)
void Compute_Atmospheric_Effects(int x, int y, float distance, const float* point, float* colour, int not_background);
// The scene's or the surface's solarize colour map over r, g and b.
void solarize_colour(float* colour, const Surface_Type* surface);
// The opacity of a shadow-catcher sample: black through the record's
// outputs, alpha the shadow's density (shadow_catcher.cpp).
float Shade_Shadow_Catcher(LX_Shade_Info* shade, LX_Ray* ray);
// Looks count world-space directions (the corners of a footprint, in
// order) up in the six faces: 1 sampled, 0 nothing (no direction), -1 a
// face it needs has no usable image.
int Sample_Cubical_Environment_Map(LdTextureImageInfo* faces, int count, float (*directions)[3], float* out);

// The environment lookups of the shader (env_lookups.cpp): 1 sampled,
// 0 outside the map, -1 no usable image. perturbation is the bump offset
// of the normal; corners come from the sample's corner points and normals.
void lx_reflect_corner(const LX_Ray* ray, const float* point, const float* normal, float* out,
                       const float* perturbation);
int lx_sample_chrome(Surface_Type* surface, LX_Txtr_Sample_Info* sample, float* out, const float* perturbation,
                     const LX_Ray* ray);
// The four corners' u around a spherical map: corners on both sides of the
// seam at u = 0 are brought to one side (u + 1) where that is the shorter way.
void lx_unwrap_spherical_u(float* u);
int lx_sample_spherical_env_map(Surface_Type* surface, LX_Txtr_Sample_Info* sample, float* out,
                                const float* perturbation, const LX_Ray* ray);
int lx_sample_cubical_env_map(LdTextureImageInfo* faces, LX_Txtr_Sample_Info* sample, float* out,
                              const float* perturbation, const LX_Ray* ray);
// Whether samples of the surface look up an environment or reflection
// map (and so need the eye points and normals of their footprint's
// corners); never for a shadow catcher.
bool LX_Surface_Has_Environment(const Surface_Type* surface);
int Sample_Environment_Map(LdTexture* texture, float* const corners[4], float* out);
int Sample_Reflection_Map(Surface_Type* surface, int x, int row, LdTextureImageInfo* info, float size_u, float size_v,
                          float* out);
