// Pixel anti-aliasing: a pixel is the quadtree average of its lattice
// corners, refined where they differ by more than the threshold, or (debug
// value 4) the mean of Halton-placed samples until its variance is small.
#pragma once

// One sample: r, g, b, a; r = -1 marks a sample not traced yet.
struct LX_RT_Sample {
  float c[4];
};

int lx_rt_adaptive_pixel(int depth, LX_RT_Sample* grid, int c, float pw, float ph, float x, float y, int h,
                         float* out, int thread);
int lx_rt_stochastic_pixel(int depth, LX_RT_Sample* grid, int c, float pw, float ph, float x, float y, int h,
                           float* out, int thread);
void lx_rt_subset_adaptive_pixel(int depth, LX_RT_Sample* grid, int c, float pw, float ph, float x, float y, int h,
                                 float* out);
// Whether the corners of a square ask for subdivision at that depth.
bool lx_rt_wants_subdivision(const float* corners[4], int depth);
