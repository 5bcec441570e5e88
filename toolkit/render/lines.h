// The wireframe side of the renderer: bounding-box corners and faces,
// polylines to the output device or its drivers, Bresenham lines with
// optional dashes and Liang-Barsky clipping of a segment against the image.
// Axes and boxes themselves (display_axes, show_boundingbox,
// display_local_axes) are declared in render_stages.h.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"

struct LX_Poly_Pipeline_Info;
struct LX_Output_Driver_Struct;

// The six faces of a box, four corners each as get_bb_values numbers them
// (render_params.h), wound alike seen from outside.
extern const int bb_warp[6][4];

// The clip state of the current clip_line.
extern float clip_t0, clip_t1;
// Clips the segment between two NDC points (x, y in 0..1) against the image
// with one pixel of margin, moving the points: 1 when it lies wholly
// outside, else 0.
int clip_line(float* p0, float* p1, int width, int height);
// One Liang-Barsky edge test on the clip state: 1 rejects.
int clip_edge(float p, float q);

// Delivers a polyline of pixel positions (y counted from the bottom) to the
// device; record gives the selection and picked words, or is null.
void draw_polylines(std::int16_t (*pixels)[2], int count, int closed, const LX_Poly_Pipeline_Info* record);
// The same polyline straight to one driver's DrawPolygon, rows turned to
// count from the top unless the driver counts from the bottom.
void draw_polyline_to_driver(LX_Output_Driver_Struct* driver, std::int16_t (*pixels)[2], int count, int closed,
                             const LX_Poly_Pipeline_Info* record);
void bres_draw_line(int x0, int y0, int x1, int y1);
// Draws the line from an eye-space point to another through the pipeline.
void render_axis_line(const LdHVector* from, const LdHVector* to);

// Bresenham's line from (x0, y0) to (x1, y1), plotting through plot(x, y):
// dashed with the scene's line style, whose last three positions are always
// plotted so that the end of a dashed line shows.
template <typename Plot>
void bres_line(int x0, int y0, int x1, int y1, Plot&& plot) {
  const int dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
  const int sx = x1 > x0 ? 1 : x1 < x0 ? -1 : 0, sy = y1 > y0 ? 1 : y1 < y0 ? -1 : 0;
  if (dx == 0 && dy == 0) {
    plot(x0, y0);
    return;
  }
  const bool steep = dx < dy;
  const int n = steep ? dy : dx, v = 2 * (steep ? dx : dy);
  int err = v - n;
  const int dash = curr_scene && curr_scene->dashed_lines && curr_scene->pixels_per_dash > 0
                       ? curr_scene->pixels_per_dash
                       : 0;
  int ring[3][2] = {{x1, y1}, {x1, y1}, {x1, y1}};
  int ring_at = 0, run = 0;
  bool pen = true;
  int x = x0, y = y0;
  for (int i = 0; i <= n; ++i) {
    if (!dash) {
      plot(x, y);
    } else {
      if (pen) plot(x, y);
      ring[ring_at][0] = x, ring[ring_at][1] = y;
      ring_at = (ring_at + 1) % 3;
      if (++run == dash) pen = !pen, run = 0;
    }
    if (steep) y += sy;
    else x += sx;
    while (err >= 0) {
      err -= 2 * n;
      if (steep) x += sx;
      else y += sy;
    }
    err += v;
  }
  if (dash)
    for (const auto& p : ring) plot(p[0], p[1]);
}
