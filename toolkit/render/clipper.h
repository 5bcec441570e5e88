// The view-volume clipper: six planes of the camera's frustum (or box, for
// an orthographic camera) and, while a planar reflection is rendered, a
// seventh plane, the mirror. It cuts polygons in eye space carrying their
// attributes along, and classifies bounding boxes (clip_bounding_box,
// SetUpCurrCameraClipping and Shutdown_Clipper are in render_stages.h).
//
// The clipper never writes into a polygon's own arrays: its passes go back
// and forth between two sets of buffers it owns, which grow with the
// polygon, and a cut polygon's record is pointed at the result. The result
// stays valid until the next clip or Shutdown_Clipper.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Poly_Pipeline_Info;

// Full window width and height (already scaled by the window fit); a
// point is inside a plane (a, b, c, d) when a x + b y + c z + d >= 0.
void SetUpClipping(int perspective, float distance, float window_width, float window_height, float hither, float yon,
                   int allocate);
// The mirror plane of a planar reflection, from a world-space point and
// normal (carried to eye space with the current camera); the eye's side is
// clipped away. Null clears it.
void LX_Clip_Set_Mirror(const float* point, const float* normal);

// Clips the polygon against the active planes. On return *vertex_count is
// the count left (0: nothing), and the normal and colour counts equal it
// when those were carried. Attributes are carried unless positions_only:
// normals and colours given per vertex, texture coordinates when the frame
// wants them and texcoord_count is non-zero, tangents when wanted and
// present. 1 when nothing was cut away (the record is untouched), else 0.
int ClipPolygon(int positions_only, LX_Poly_Pipeline_Info* polygon, std::int16_t* vertex_count,
                std::int16_t* normal_count, std::int16_t* colour_count, int texcoord_count);

// The vertices each clipper buffer holds now (0 while none exist).
std::int32_t LX_Clipper_Capacity();
