// Raster state of the z-buffer and painter's modes, shared by the flat
// scan converter (zbuffer.cpp) and the shaded triangle scanners and the
// painter's list (zbuffer_triangles.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

extern int zbuf_x_rez, zbuf_y_rez;
extern int num_zbuf_polys;
extern int zbuf_pixel_count;

// 1 while the frame depth-tests (mode 325); painter's mode writes every pixel.
bool zbuf_depth_tested();
// 1 in 16-bit depth mode (depths scaled by 65535), else floats scaled by 1.0e7.
bool zbuf_sixteen_bit();
// Depth test and write of pixel_colour at (x, y). strict: only a nearer
// depth passes (the triangle scanners); else ties pass (the flat path).
void zbuf_write_pixel(int x, int y, double depth, bool strict);
// Whether zbuf_write_pixel would keep the pixel (inside the raster and, in
// mode 325, nearer), without writing it: the scanners shade only those.
bool zbuf_pixel_passes(int x, int y, double depth, bool strict);
void Zbuf_Check_For_User_Abort();
void init_polyzbuffer();
// Frees the painter's records (close_zbuffer).
void free_painters_list();
// The oversampling factors in effect (1 when anti-aliasing is not active).
int zbuf_ox();
int zbuf_oy();
// Whether a name the scene holds for a file we write (a depth or shadow
// map): while a script runs, any file name, which the opening judges
// (write_fence.h); else one below the working folder by its form
// (LX_Is_Confined_Name).
bool zbuf_safe_output_name(const char* name);
