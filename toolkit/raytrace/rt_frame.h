// The ray-traced frame: lattice samples on pixel corners shared between
// neighbouring pixels and rows, rows computed by up to ten workers without a
// hand-over per row and sent to the output device one at a time, in order.
#pragma once
#include <atomic>
#include <cstdint>

#include "toolkit/raytrace/rt_pixel.h"

struct Comm_Type;
struct LX_SubScanlines_Info;
struct LX_RT_Rows;

// A line of its own per worker: what a worker reads for every pixel is not
// on a line another worker writes.
struct alignas(64) LX_RT_Worker_Info {
  int index;
  std::int16_t thread;
  int first_cell;
  std::atomic<int> running;
  std::atomic<int> row_done;
  int cells_per_row;
  int lattice_side;
  LX_RT_Rows* rows;  // the pass's rows in flight, shared
  int traced_rows;   // rows of the pass a worker thread traces (0: the frame loop's own worker)
  LX_RT_Sample* grid;
  std::int16_t aa_depth;
  float row_x0, row_top;
  float pixel_width, pixel_height;
  std::intptr_t handle;
};

extern LX_RT_Worker_Info Lv_RT_Workers[10];

int raytrace_world(LX_SubScanlines_Info* request);
int raytrace_subset_of_children_T(Comm_Type* instance, LX_SubScanlines_Info* request);
int raytrace_subset_of_children(Comm_Type* instance, LX_SubScanlines_Info* request);
void worker_thread_compute_scanline(void* worker);
void copy_colour(float* dst, const float* src);

// What a frame pass traces: n pixels per row and R rows, c lattice points
// along a pixel side (h levels of subdivision).
struct LX_RT_Frame_Size {
  int W, H, n, R, h, c;
};
LX_RT_Frame_Size LX_RT_Frame_Sizes(int width, int height, bool preview, int max_aa_recursion);
// The first cell of worker m of `workers` on rows of n pixels.
int LX_RT_First_Cell(int m, int n, int workers);
// The rows a pass keeps in flight (its ring) for `traced` rows.
int LX_RT_Ring_Rows(int workers, int traced);
