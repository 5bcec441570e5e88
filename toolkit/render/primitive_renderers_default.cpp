// The render functions of the primitive kinds whose tessellation is not
// written yet: they draw nothing. Each kind's renderer replaces its line
// here.
#include "toolkit/render/primitive_renderers.h"

void render_fractal(LX_Prim_Node*) {}
void render_bezier(LX_Prim_Node*) {}
void render_sweptcyl(LX_Prim_Node*) {}
