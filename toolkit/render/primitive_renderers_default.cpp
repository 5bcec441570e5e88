// The render functions of the primitive kinds whose tessellation is not
// written yet: they draw nothing. Each kind's renderer replaces its line
// here.
#include "toolkit/render/primitive_renderers.h"

void render_userdefined_prim(LX_Prim_Node*) {}
void render_fractal(LX_Prim_Node*) {}
void render_bezier(LX_Prim_Node*) {}
void render_sphere(LX_Prim_Node*) {}
void render_disc(LX_Prim_Node*) {}
void render_box(LX_Prim_Node*) {}
void render_prism(LX_Prim_Node*) {}
void render_patch(LX_Prim_Node*) {}
void render_revolve(LX_Prim_Node*) {}
void render_gencyl(LX_Prim_Node*) {}
void render_sweptcyl(LX_Prim_Node*) {}
void render_superquadric(LX_Prim_Node*) {}
void render_nurb_patch(LX_Prim_Node*) {}
void render_cone(LX_Prim_Node*) {}
void render_cylinder(LX_Prim_Node*) {}
void render_rectangle(LX_Prim_Node*) {}
