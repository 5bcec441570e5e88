// The last stage of the polygon pipeline (process_poly_arrays and its
// fast-wireframe variant, in render_stages.h): attribute checks, eye space,
// the edge-on test, clipping, vertex shading, projection, face culling and
// the hand-off to the rasteriser of the render mode; and the outline drawer
// of the wireframe paths.
#pragma once
#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Poly_Pipeline_Info;
struct Surface_Type;

// The output selector of the debug device (318): -999 traces every polygon
// to standard output, -888 appends it to "debug.log"; anything else traces
// nothing.
extern float Lv_Debug_Device_Selector;

// Culling and shading codes of the scene and the instances.
inline constexpr std::int16_t LX_CULL_OFF = 271;
inline constexpr std::int16_t LX_CULL_FRONT = 370;
inline constexpr std::int16_t LX_CULL_BACK = 371;
inline constexpr std::int16_t LX_SHADE_OFF = 271;
inline constexpr std::int16_t LX_SHADE_FLAT = 374;
inline constexpr std::int16_t LX_SHADE_GOURAUD = 375;
inline constexpr std::int16_t LX_SHADE_SMOOTH = 376;
inline constexpr std::int16_t LX_SHADE_DISABLED = 489;

// Draws the outline of the polygon whose NDC vertices are in temp_ndc_array.
void draw_polygon_outline(int count, int closed, const LX_Poly_Pipeline_Info* record);
// The same for NDC vertices anywhere.
void draw_ndc_outline(const LdHVector* ndc, int count, int closed, const LX_Poly_Pipeline_Info* record);
std::uint8_t compute_interpolation_flags(const LX_Poly_Pipeline_Info* record, const Surface_Type* surface,
                                         std::int16_t kinds);
void print_pipeline_data(FILE* stream, const LX_Poly_Pipeline_Info* record, int vertices, int normals, int colours,
                         int texture);
// The culling that holds for the current instance: FRONT, BACK or OFF.
std::int16_t LX_Culling_Mode();
// 1 when face culling drops a polygon of these NDC vertices, under the
// current instance's culling or the given mode.
int LX_Cull_Polygon(const LdHVector* ndc, int count);
int LX_Cull_Polygon(const LdHVector* ndc, int count, std::int16_t mode);
// One polygon or contour of n (at least 2) vertices on the fast-wireframe
// road, counted in the statistics: in custom mode sent to the custom
// renderer in world space (colour 0 = `none` when it has no colour);
// otherwise carried to eye space by `to_eye`, clipped, projected and
// culled in `culling`, then drawn by `draw` with its NDC points and
// `context`. 0 when it went on, 1 when culled or clipped away; `caller`
// names the reporter of points that do not project.
using LX_Fast_Wire_Draw = void (*)(const LX_Poly_Pipeline_Info* record, const LdHVector* ndc, int count,
                                   const void* context);
int LX_Fast_Wireframe_Polygon(LX_Poly_Pipeline_Info* record, int n, const LdMatrix* to_eye, const LX_RGBA& none,
                              std::int16_t culling, const char* caller, LX_Fast_Wire_Draw draw, const void* context);
// Whether outlines are clipped against the image edge by edge (the line
// clipping option, when the view volume does not clip).
bool LX_Lines_Clipped_To_Image();
// NDC points as pixel positions of the render image, rows from the bottom,
// in a buffer of the stage that the next call reuses.
std::int16_t (*LX_Ndc_To_Pixels(const LdHVector* ndc, int count))[2];
