// The render pipeline: render modes, the stage chain of render_polygon,
// opening and closing a frame, and direct polygon delivery to a client
// callback (Do_SendPolygonData), which is how exporters and polygon
// collection receive any primitive as polygons. The polygon record every
// primitive renderer fills, the per-frame state and the shared temporary
// arrays behind it are the scene database's (toolkit/scene/pipeline_polygon.h),
// below the libraries that fill and read them.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/pipeline_polygon.h"

struct Comm_Type;
struct LX_Prim_Node;
struct Surface_Type;

// Render modes: token codes of the scene's render level.
inline constexpr std::int16_t LX_RENDER_ZBUFFER = 325;
inline constexpr std::int16_t LX_RENDER_WIREFRAME = 409;
inline constexpr std::int16_t LX_RENDER_HIDDENRAS = 412;
inline constexpr std::int16_t LX_RENDER_ZSCANLINE = 413;
inline constexpr std::int16_t LX_RENDER_IRISPIPE = 475;
inline constexpr std::int16_t LX_RENDER_SHADOWMAP = 487;
inline constexpr std::int16_t LX_RENDER_PAINTERS = 511;
inline constexpr std::int16_t LX_RENDER_CUSTOM = 687;
inline constexpr std::int16_t LX_RENDER_RAYTRACE = 808;

// Output-device tokens of the scene.
inline constexpr std::int16_t LX_DEVICE_USERDEFINED = 263;
inline constexpr std::int16_t LX_DEVICE_DEBUG = 318;
inline constexpr std::int16_t LX_DEVICE_POSTSCRIPT = 319;
inline constexpr std::int16_t LX_DEVICE_POLYFILE = 334;
inline constexpr std::int16_t LX_DEVICE_RASTER = 424;
inline constexpr std::int16_t LX_DEVICE_DXFLINES = 605;
inline constexpr std::int16_t LX_DEVICE_CUBICALENVMAP = 637;

// Eye set-up modes handed to open_pipeline.
inline constexpr std::int16_t LX_EYE_DISPLAY = 285;
// Through the hierarchy, as a camera attached to an instance is placed.
inline constexpr std::int16_t LX_EYE_SHOW = LX_PLACE_HIERARCHY;

// Globals of the pipeline.
extern std::int16_t pipeline_clipping_on;
extern std::int16_t shaded_render_mode;
extern std::int16_t render_pass_number;
extern std::int16_t drawing_bounding_box;
extern std::int16_t max_polygon_vertices;
extern std::int32_t num_polygons_processed;
extern std::int32_t num_lines_drawn;
extern std::int32_t interrupt_poll_count;

// Frame timing (CPU seconds and wall-clock seconds).
struct LX_Render_Times {
  double user, system;
  long wall;
};
extern LX_Render_Times frame_start_time, frame_end_time, scanout_start_time, scanout_end_time;

// A stage of the chain: the polygon and the slot of the next stage.
using LX_Pipeline_Stage = int (*)(LX_Poly_Pipeline_Info* polygon, int next);
inline constexpr int LX_PIPELINE_SLOTS = 7;
extern LX_Pipeline_Stage post_processor[LX_PIPELINE_SLOTS];

// Opens the pipeline for the scene's render mode: 1 open, 0 when the output
// device could not be opened or the mode has no renderer installed (the
// pipeline is then closed again).
int open_pipeline(std::int16_t eye_token);
// Ends a pass: 1 when the custom renderer wants another pass (walk again and
// close again), 0 when the frame is finished or the pipeline was not open.
int close_pipeline();
// Closes the pipeline as a fatal report does: the frame not written (its
// old file stays) and the device closed. For a shortage that leaves a
// render as std::bad_alloc, which runs no report's recovery.
void LX_Abandon_Frame();
void open_pipeline_common_init();
void close_pipeline_common_deinit();

void init_poly_pipeline_info(LX_Poly_Pipeline_Info* record, std::int16_t use_shared);
// Grows the shared arrays to twice the larger count: 0 when they were large
// enough, 1 when they were reallocated (re-initialise the record then), -1
// when a count exceeds LX_PIPE_MAX_VERTICES (reported; send nothing).
int check_pipe_length(std::int32_t vertices, std::int32_t normals);
// Runs one polygon through the stage chain; non-zero when it was refused.
int render_polygon(LX_Poly_Pipeline_Info* record);

// Delivers every polygon of one primitive, in primitive space, to the
// callback. 0, or 1 when the delivery could not start or some polygon was
// refused on the way (reported).
int Do_SendPolygonData(LX_Prim_Node* primitive, LX_SendPolyData_Callback callback, void* client_word1,
                       void* client_word2, Comm_Type* instance, std::int32_t flags, std::int16_t want_textures,
                       std::int16_t want_tangents);
// Do_SendPolygonData for an exporter: a NURB patch mesh made for this
// delivery alone is dropped afterwards (the collection holds its copy), so
// an export never keeps every patch's mesh at once. A mesh made before, as
// by Lt_CREATENURBMESH, stays.
int LX_Export_SendPolygonData(LX_Prim_Node* primitive, LX_SendPolyData_Callback callback, void* client_word1,
                              void* client_word2, Comm_Type* instance, std::int32_t flags, std::int16_t want_textures,
                              std::int16_t want_tangents);
int Start_SendPolyDataDirectlyToHost(LX_SendPolyData_Callback callback, void* client_word1, void* client_word2,
                                     Comm_Type* instance, std::int32_t flags, std::int16_t want_textures,
                                     std::int16_t want_tangents);
void End_SendPolyDataDirectlyToHost();
int SendPolyDataDirectlyToHost(LX_Poly_Pipeline_Info* record, int next);

// The render mode of the current scene.
std::int16_t LX_Render_Mode();
