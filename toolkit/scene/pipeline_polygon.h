// The pipeline polygon: the record through which every primitive renderer,
// polygon collection, texture projection and the rasteriser pass polygons
// (LX_Poly_Pipeline_Info), the direct-delivery record, the per-frame render
// state they read and the shared temporary arrays behind the record. They
// live below the geometry, surfaces and render libraries that fill and read
// them; the pipeline that runs polygons through its stages is the
// renderer's (toolkit/render/pipeline.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;

// Texture kinds of a pipeline polygon.
inline constexpr std::int16_t LX_TXTR_KIND_2D = 0x40;
inline constexpr std::int16_t LX_TXTR_KIND_3D = 0x80;

// The largest vertex count a pipeline polygon can carry.
inline constexpr std::int32_t LX_PIPE_MAX_VERTICES = 32767;

// One polygon, contour of a polygon with holes, or open polyline.
struct LX_Poly_Pipeline_Info {
  std::int16_t num_vertices;
  std::int16_t num_normals;  // 0, 1 for the whole polygon, or one per vertex
  std::int16_t num_colours;  // likewise
  float* facet_normal;       // three floats, or null: the pipeline computes it
  std::int16_t closed;       // 0: open polyline
  std::int16_t texture_kinds;
  std::int16_t has_texture_coords;
  std::int16_t has_tangents;
  std::int16_t selection;
  std::int16_t picked;
  std::int16_t hole;           // this contour is a hole of the one before
  std::int16_t more_contours;  // further contours of this polygon follow
  const char* surface_name;
  LdHVector* vertices;
  LdHVector* normals;
  LdHVector* colours;  // r, g, b, a
  LdHVector* utangents;
  LdHVector* vtangents;
  LdVector* textures;  // u, v, w
  std::uint8_t interpolation_flags;
  std::uint8_t shading_flags;
};

struct LX_SendPolyData_Info;
using LX_SendPolyData_Callback = void (*)(LX_SendPolyData_Info* info);

// The direct-delivery record handed to the callback.
struct LX_SendPolyData_Info {
  LX_SendPolyData_Callback callback;
  void* client_word1;
  void* client_word2;
  Comm_Type* instance;
  std::int32_t flags;
  std::int16_t scratch;  // cleared before every callback
  LX_Poly_Pipeline_Info* polygon;
  // Polygons refused on their way (a count that does not match the vertex
  // count); Do_SendPolygonData returns 1 when there were any.
  std::int32_t refused;
};

// Per-frame state of the renderer (kept beside the current scene; every
// field describes the frame or delivery running now).
struct LX_Render_State {
  std::int16_t pipeline_open;
  std::int16_t attributes_needed;   // normals and colours travel with polygons
  std::int16_t txtr_coords_needed;  // the frame may use texture coordinates
  std::int16_t txtr_coords_wanted;  // the current surface uses them
  std::int16_t active_textures;     // the current surface has active layers
  std::int16_t tangents_needed;
  std::int16_t world_space_data;    // polygons arrive in world coordinates
  std::int16_t surface_override;
  std::int16_t inside_view;         // the object box lies wholly in view
  std::int16_t outline;
  LX_RGBA outline_colour;
  Comm_Type* current_instance;
  LX_RGBA current_colour;  // red -1: none
  float current_opacity;
  LX_SendPolyData_Info* send_poly_data;  // direct delivery is active while set
  std::int16_t saved_fast_wireframe;
  // The switches of the frame a direct delivery runs in (the ray tracer
  // makes its meshes so), given back when the delivery ends.
  struct {
    std::int16_t attributes_needed, txtr_coords_needed, txtr_coords_wanted, tangents_needed, world_space_data;
    LX_RGBA current_colour;
    float current_opacity;
  } saved_switches;
};
extern LX_Render_State Lv_Render;

// Shared temporary arrays and their common capacity in elements.
extern LdHVector* temp_vertex_array;
extern LdHVector* temp_colour_array;
extern LdHVector* temp_normal_array;
extern LdHVector* temp_tangentu_array;
extern LdHVector* temp_tangentv_array;
extern LdHVector* temp_ndc_array;
extern LdVector* temp_texture_array;
extern std::int32_t* normals_loc;
extern std::int16_t (*temp_pixel_array)[2];
extern std::int32_t temp_array_size;
