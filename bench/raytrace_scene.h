// The ray-tracing benchmark scene: a square grid of tessellated spheres (576
// triangles each, one object instanced) on a floor, seen from above at an
// angle; written as POV-Ray mesh2 for the peer, and flattened to eye-space
// triangles for Embree.
#pragma once
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace rt_bench {

// Builds a test scene twice over: as toolkit objects in the global curr_scene, and as plain arrays
// in the returned Scene. make_scene passes the sphere and floor geometry through add_mesh, places
// the instances and sets the camera, while keeping the sphere mesh, the centres and the floor size
// for the caller. write_pov prints those arrays but takes the viewpoint from the active camera, so
// it has to run while the camera set by make_scene is still in place.
struct Scene {
  std::vector<LdVector> sphere_vertices;
  std::vector<int> sphere_triangles;  // 0-based
  std::vector<LdVector> positions;    // sphere centres
  // Half the edge of the square floor, which is centred on the origin; the camera distance is
  // scaled from it too.
  float floor_half = 0;
};

inline void quiet(LdErrorReport*) {}

// Makes an object from a vertex list and triangle corners counted from 0, three per triangle. v
// must not be empty, or the box keeps its inverted starting limits.
inline void add_mesh(const char* name, const std::vector<LdVector>& v, const std::vector<int>& t) {
  // The current object is set before the allocation and the new primitive is read from curr_prim
  // after it; both are then cleared so that later calls don't go on working on this mesh.
  curr_scene->curr_object = add_object(name);
  const auto n = static_cast<std::int32_t>(t.size() / 3);
  LX_IndexedPolygons_Struct* m =
      alloc_indexedpolygons(n, 3 * n, static_cast<std::int32_t>(v.size()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  LX_Prim_Node* prim = curr_scene->curr_prim;
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (std::size_t i = 0; i < v.size(); ++i) {
    m->vertices.values[i] = v[i];
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], (&v[i].x)[a]), hi[a] = std::max(hi[a], (&v[i].x)[a]);
  }
  for (std::int32_t p = 0; p < n; ++p) {
    m->vertices_per_polygon[p] = 3;
    // Toolkit indices count from 1, so the floor's second triangle 0, 2, 3 is stored as 1, 3, 4.
    for (int k = 0; k < 3; ++k) m->vertices.indices[3 * p + k] = t[3 * p + k] + 1;
  }
  update_indexedpolygon_poly_flags(m);
  // The box is computed once here and given to both the primitive and the object.
  set_prim_bb(prim, lo[0], lo[1], lo[2], 1, hi[0], hi[1], hi[2], 1);
  set_object_bb(name, lo, hi);
}

// A fresh scene of about `triangles` sphere triangles.
inline Scene make_scene(int triangles) {
  // The toolkit is started once per process; each call then flushes the structures, since every
  // scene uses the same names again ("sphere", "floor", "s0").
  static bool started = false;
  if (!started) {
    Lx_Initialize(nullptr, nullptr);
    started = true;
  }
  Lv_Error_Handler = quiet;
  Lx_Flush(Lt_STRUCTURES, Lt_CMDEND);
  curr_scene->quiet = 1;
  Scene s;
  // 24 steps around and 12 from pole to pole give 24 * 12 * 2 = 576 triangles over 25 * 13 = 325
  // vertices.
  const int nu = 24, nv = 12;
  // Both loops include their end value: the seam column is stored twice and each pole 25 times, so
  // the corner indices below need no wrap-around.
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      const double u = 2 * std::numbers::pi * i / nu, v = std::numbers::pi * j / nv;
      s.sphere_vertices.push_back(
          {float(std::sin(v) * std::cos(u)), float(std::cos(v)), float(std::sin(v) * std::sin(u))});
    }
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      // The first cell has a = 0, b = 1, c = 25, d = 26 and gives triangles 0, 1, 26 and 0, 26,
      // 25. In the rows at the poles one triangle of each cell has no area, yet it counts among
      // the 576.
      const int a = j * (nu + 1) + i, b = a + 1, c = a + nu + 1, d = c + 1;
      s.sphere_triangles.insert(s.sphere_triangles.end(), {a, b, d, a, d, c});
    }
  const int per = static_cast<int>(s.sphere_triangles.size() / 3);
  // Rounds down to whole spheres, but to no fewer than one: 1,000,000 triangles give 1736 spheres
  // (999,936 triangles) on a grid 42 wide.
  const int count = std::max(1, triangles / per);
  const int side = static_cast<int>(std::ceil(std::sqrt(double(count))));
  add_mesh("sphere", s.sphere_vertices, s.sphere_triangles);
  // The outermost sphere reaches 1.5 * side - 0.5 from the centre, so the floor extends 2.5 beyond
  // it at any grid size; for side 42 that is 65 against 62.5.
  s.floor_half = side * 1.5f + 2;
  const float f = s.floor_half;
  // At y = -1 the floor touches the undersides of the unit spheres, whose centres lie at y = 0.
  add_mesh("floor", {{-f, -1, -f}, {f, -1, -f}, {f, -1, f}, {-f, -1, f}}, {0, 1, 2, 0, 2, 3});
  Comm_Type* floor = add_instance("floor", "floor_i");
  Lx_Attach(Lt_INSTANCE, "floor_i", Lt_INSTANCE, "world", Lt_CMDEND);
  make_identity(floor->matrix);
  Lx_Surface("mirror", Lt_CMDEND);
  if (Surface_Type* mirror = lookup_surface("mirror")) {
    mirror->reflect = 0.5f;
    // The reference is taken before the instance stores its pointer to the surface.
    LX_Surface_Ref(mirror);
    LX_Instance_Of(floor)->surface = mirror;
  }
  for (int k = 0; k < count; ++k) {
    const std::string name = "s" + std::to_string(k);
    Comm_Type* c = add_instance("sphere", name.c_str());
    Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
    // Centres are 3 apart and the full grid is centred on the origin. With side 3, k = 5 is column
    // 2 of row 1, at x = 3, z = 0. The last rows may stay unfilled.
    const LdVector p{3.0f * (k % side) - 1.5f * (side - 1), 0, 3.0f * (k / side) - 1.5f * (side - 1)};
    make_identity(c->matrix);
    trans_matrix(c->matrix, p.x, p.y, p.z, 0);
    s.positions.push_back(p);
  }
  // The eye is 2 * f from the origin (1.2, 1.6 and 2 form a right triangle), so the view keeps its
  // proportions as the grid grows.
  const LdVector from{0, 1.2f * f, -1.6f * f}, at{0, 0, 0};
  const std::int32_t resolution[2] = {640, 480};
  Lx_Camera("default", Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDSEP, Lt_RESOLUTIONOVERRIDE, resolution,
            Lt_CMDEND);
  Surface_Type* d = LX_Default_Surface();
  // The same grey as the pigment written by write_pov; the two have to change together.
  d->colour = {0.8f, 0.8f, 0.8f, 1};
  return s;
}

// The same scene for POV-Ray: mesh2 declared once, one object per sphere,
// the camera of the same window (10 wide at distance 10), one light.
inline void write_pov(const Scene& s, const char* path) {
  // If the file can't be opened nothing is written, and the caller gets no sign of it.
  FILE* o = std::fopen(path, "w");
  if (!o) return;
  const Camera_Type* c = LX_Active_Camera();
  // A direction of 10 / 7.5 with a width of 4/3 makes the window as wide as it is distant, and 4:3
  // matches the 640 x 480 resolution.
  std::fprintf(o, "camera { perspective location <%g,%g,%g> look_at <0,0,0> right x*4/3 up y direction z*%g }\n",
               c->look_from.x, c->look_from.y, c->look_from.z, 10.0 / 7.5);
  std::fprintf(o, "light_source { <%g,%g,%g> color rgb 1 }\n", c->look_from.x, c->look_from.y * 2, c->look_from.z);
  std::fprintf(o, "#declare Ball = mesh2 { vertex_vectors { %zu", s.sphere_vertices.size());
  for (const LdVector& v : s.sphere_vertices) std::fprintf(o, ", <%g,%g,%g>", v.x, v.y, v.z);
  std::fprintf(o, " } face_indices { %zu", s.sphere_triangles.size() / 3);
  // These indices stay 0-based, unlike the ones add_mesh stores.
  for (std::size_t t = 0; t < s.sphere_triangles.size(); t += 3)
    std::fprintf(o, ", <%d,%d,%d>", s.sphere_triangles[t], s.sphere_triangles[t + 1], s.sphere_triangles[t + 2]);
  std::fprintf(o, " } }\n");
  for (const LdVector& p : s.positions)
    std::fprintf(o, "object { Ball translate <%g,%g,%g> pigment { rgb 0.8 } }\n", p.x, p.y, p.z);
  const float f = s.floor_half;
  // Five points for four corners: the first is repeated to close the outline.
  std::fprintf(o, "polygon { 5, <%g,-1,%g>, <%g,-1,%g>, <%g,-1,%g>, <%g,-1,%g>, <%g,-1,%g> pigment { rgb 0.8 } "
               "finish { reflection 0.5 } }\n", -f, -f, f, -f, f, f, -f, f, -f, -f);
  std::fclose(o);
}

}  // namespace rt_bench
