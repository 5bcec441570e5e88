// The render functions of the primitive kinds, which tessellate a primitive
// into pipeline polygons (render_polygon): polygons and meshes in
// primitive_renderers.cpp; fractals, Bezier patches and swept cylinders,
// kinds this system does not contain, draw nothing
// (primitive_renderers_absent.cpp). They live here, above the
// geometry library, because they feed the pipeline; the tessellation itself
// belongs to the geometry library, which they call.
#pragma once

struct LX_Prim_Node;
struct LX_IndexedPolygons_Struct;

void render_userdefined_prim(LX_Prim_Node* primitive);
void render_fractal(LX_Prim_Node* primitive);
void render_polygon_data(LX_Prim_Node* primitive);
void render_bezier(LX_Prim_Node* primitive);
void render_sphere(LX_Prim_Node* primitive);
void render_disc(LX_Prim_Node* primitive);
void render_box(LX_Prim_Node* primitive);
void render_prism(LX_Prim_Node* primitive);
void render_patch(LX_Prim_Node* primitive);
void render_indexedpolygons(LX_Prim_Node* primitive);
void render_indexedpolygons_part2(LX_IndexedPolygons_Struct* mesh);
void render_revolve(LX_Prim_Node* primitive);
void render_gencyl(LX_Prim_Node* primitive);
void render_sweptcyl(LX_Prim_Node* primitive);
void render_superquadric(LX_Prim_Node* primitive);
void render_nurb_patch(LX_Prim_Node* primitive);
void render_cone(LX_Prim_Node* primitive);
void render_cylinder(LX_Prim_Node* primitive);
void render_rectangle(LX_Prim_Node* primitive);
