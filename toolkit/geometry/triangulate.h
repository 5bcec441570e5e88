// The toolkit's own polygon triangulator: one planar polygon of one or more
// closed contours is broken into triangles in the coordinate plane where it
// is widest, by a fan, by recursive splitting at the leftmost vertex, or by
// a sweep that cuts it into trapezoids (several contours, crossing edges).
// One polygon at a time; the state is process-wide.
#pragma once
#include <cstdint>

// A corner of a sweep triangle: an input vertex (new_point 0, `first` its
// user data) or a new point on the edge from `first` (upper end) to
// `second` (lower end), blended with the weights w1 + w2 = 1.
struct LX_DoreTriang_Corner {
  int new_point;
  void* first;
  void* second;
  float w1;
  float w2;
  float position[3];  // x, y, z
};

using LX_DoreTriang_Triangle_Callback = void (*)(void* client, void* a, void* b, void* c);
using LX_DoreTriang_Corner_Callback = void (*)(void* client, const LX_DoreTriang_Corner* a,
                                               const LX_DoreTriang_Corner* b, const LX_DoreTriang_Corner* c);

// Methods of LX_DoreTriang_triangulate_polygon; a polygon of several
// contours always takes the sweep.
inline constexpr int LX_TRIANG_FAN = 0;
inline constexpr int LX_TRIANG_SPLIT = 1;
inline constexpr int LX_TRIANG_SWEEP = 2;

// Building a polygon: initialize, create_polygon, then per contour
// create_contour, its vertices (the first not repeated at the end) and
// close_contour; then close_polygon and triangulate_polygon.
void LX_DoreTriang_initialize();
void LX_DoreTriang_create_polygon();
void LX_DoreTriang_create_contour();
void LX_DoreTriang_create_contour_vertex(void* user_data, float x, float y, float z);
void LX_DoreTriang_close_contour();
void LX_DoreTriang_close_polygon();
// 0 when triangulated (possibly into no triangle); 1 when refused: all
// vertices on one line, no orientation found, or a sweep that could not
// order its edges.
int LX_DoreTriang_triangulate_polygon(int method, LX_DoreTriang_Triangle_Callback triangle,
                                      LX_DoreTriang_Corner_Callback corner_triangle, void* client);

// Diagnostic print of the splitting method's pending sub-polygons.
void LX_DoreTriang_stack_print();
