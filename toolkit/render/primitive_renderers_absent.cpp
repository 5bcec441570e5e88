// The render functions of fractals, Bezier patches and swept cylinders.
// The toolkit keeps these primitive kinds in its interface, but this system
// does not contain them (no command makes one), so their renderers take the
// primitive and draw nothing.
#include "toolkit/render/primitive_renderers.h"

void render_fractal(LX_Prim_Node*) {}
void render_bezier(LX_Prim_Node*) {}
void render_sweptcyl(LX_Prim_Node*) {}
