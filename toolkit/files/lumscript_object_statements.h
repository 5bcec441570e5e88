// The actions of Lumscript's object definitions: the definition bracket and
// its transforms, surfaces and primitives (boxes, cones, discs, rectangles,
// spheres, superquadrics, polygons in both forms, indexed polygons in both
// forms, patches, surfaces of revolution) with their defaults and checks.
#pragma once
#include <cstdint>

void ls_define_begin();  // the object's name in the object-name register
void ls_define_end();
void ls_define_translate();  // the triple register
void ls_define_scale();
void ls_define_rotate(float axis, float angle);
void ls_define_rotate3d(float angle);  // points 1 and 2
void ls_define_surface();              // name in the path register
// After every primitive: a pending transform becomes its matrix.
void ls_primitive_done();
void ls_not_built_primitive(float code, bool lookahead_read);

// The parameters of the primitive being parsed.
enum class Prim_Field {
  radius1, radius2, width, length, height, angle, closed, capped, up_axis, mode, usub, vsub, face_select, model
};
void ls_prim_reset(std::int16_t kind);
void ls_prim_set(Prim_Field field, float value);
void ls_prim_vertex();  // point 1
void ls_prim_urange(float a, float b);
void ls_prim_vrange(float a, float b);
void ls_box(std::int16_t kind);
void ls_cylcone(std::int16_t kind);
void ls_disc();
void ls_rectangle();
void ls_sphere();
void ls_superquadric();
void ls_line();

// Polygons: the parenthesised and the blank form share these.
void ls_polygon_begin();
void ls_polygon_vertex(float x, float y, float z);
void ls_polygon_colour();  // the colour register
void ls_polygon_rgb(float r, float g, float b);
void ls_polygon_normal(float x, float y, float z);
void ls_polygon_tangents(const float* u, const float* v);
void ls_polygon_texture(float u, float v, float w);
void ls_polygon_end();

// Indexed polygons.
enum class IP_Count { polygons, indices, vertices, normals, colours, textures, utangents, vtangents, opacities, offset };
void ls_ip_begin();
void ls_ip_count(IP_Count which, float value);
void ls_ip_shared(std::int32_t bit);
void ls_ip_calcnormals(float enabled, float angle);
void ls_ip_clockwise(float on);
void ls_ip_boundingbox();  // points 1 and 2
void ls_ip_create();
void ls_ip_kind(std::int16_t array_code);
void ls_ip_point(float x, float y, float z);
void ls_ip_smoothing(float n);
void ls_ip_index(float value);
void ls_ip_surface();  // name in the path register
void ls_ip_vertex_polygon_end(float declared);
void ls_ip_list_end();
void ls_ip_end();

// Patches and surfaces of revolution.
void ls_patch_begin();
void ls_patch_count(bool u, float value);
void ls_basis_begin();
void ls_basis_type(float type);
void ls_basis_bias(float bias);
void ls_basis_tension(float tension);
void ls_patch_basis(bool u);
void ls_patch_subdiv(bool u, float value);
void ls_patch_create();
void ls_patch_vertex(float x, float y, float z);
void ls_patch_end();
// NURB patches: the settings (counts 0 u, 1 v; orders 2 u, 3 v;
// subdivisions 4 u, 5 v; switches 0 rational, 1 reverse normals; ranges 0
// u, 1 v), then the patch is made before its knots (kind 0 u, 1 v), its
// texture corners and its control points (3 or 4 values in the point
// register).
void ls_nurb_begin();
void ls_nurb_count(int which, float value);
void ls_nurb_switch(int which, float on);
void ls_nurb_range(int which, float lo, float hi);
void ls_nurb_create();
void ls_nurb_knot(int which, float value);
void ls_nurb_texture_value(float value);
void ls_nurb_texture_end();
void ls_nurb_point(int values);
void ls_nurb_end();
void ls_revolve_begin();
void ls_revolve_centered(float on);
void ls_revolve_angle(float angle);
void ls_revolve_start();
void ls_revolve_basis(float type, float tension);
void ls_revolve_point(float x, float y);
void ls_revolve_end();

// Generalised cylinders: the settings, the start, each section's entries
// (checked against the section they stand in) and the count checks.
void ls_gencyl_begin();
void ls_gencyl_capped(float on);
void ls_gencyl_twist(float angle);
void ls_gencyl_offset(float x, float y);
void ls_gencyl_start();
void ls_gencyl_section(float token);
void ls_gencyl_basis(float type, float tension);
void ls_gencyl_number(float value);
void ls_gencyl_point(int dimensions, float x, float y, float z);
void ls_gencyl_colour();
void ls_gencyl_end();
