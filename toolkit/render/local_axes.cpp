// The automatic local axes of an object: centred on its bounding box, drawn
// at 0.9 times its largest extent, along the global axes. Axes a client set
// (both validity flags on) are kept.
#include "toolkit/render/local_axes.h"

#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/render_params.h"

void LX_Compute_Local_Axes(Comm_Type* object, int force) {
  if (!object) return;
  LX_Object_Struct* o = LX_Object_Of(object);
  LdAxes* axes = o ? o->axes : nullptr;
  if (!axes || (!force && axes->axes_valid && axes->origin_valid)) return;
  Lx_Init_LdAxes_Structure(axes);
  float box[8];
  if (!LX_Object_Box(object, box) || box[0] == -3.4028235e38f) return;
  int widest = 0;
  float extent[3];
  for (int i = 0; i < 3; ++i) {
    axes->axes.m[3][i] = static_cast<float>((static_cast<double>(box[i]) + box[4 + i]) * 0.5);
    extent[i] = box[4 + i] - box[i];
    if (extent[i] > extent[widest]) widest = i;
  }
  axes->scale = extent[widest] * 0.5f * 1.8f;
  axes->axes_valid = 1;
  axes->origin_valid = 1;
}
