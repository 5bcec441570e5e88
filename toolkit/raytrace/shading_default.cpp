// Stand-in shading until the renderer's pixel shader lands: the diffuse
// colour lit by ambient light and by each enabled light as far as a traced
// shadow ray lets it through, plus traced mirror reflection and refraction.
// Textures change nothing; a shadow catcher is clear.
#include "toolkit/raytrace/shading_default.h"

#include <cmath>

#include "toolkit/raytrace/rt_trace.h"
#include "toolkit/raytrace/rt_types.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

// Turns one ray hit into output_colour in three steps. The lights are summed into lit and
// multiplied by the diffuse colour, then the traced reflection is blended in, then the traced
// refraction is laid under the result. The order matters because refraction scales a colour that
// already holds the reflection. The other two functions are the fixed answers for shadow catchers
// and textures.
void Shade_Pixel(LX_Shade_Info* shade, LX_Ray* ray) {
  ray->shade = shade;
  const Surface_Type* s = shade->surface;
  const float* n = shade->shading_normal;
  const float* base = shade->diffuse_colour;
  float lit[3] = {0, 0, 0};
  // A hit without a surface gets these defaults, and since both later blocks test s, it also gets
  // no reflection and no refraction.
  const float ambient = s ? s->ambient : 0.2f, diffuse = s ? s->diffuse : 0.8f;
  const LX_RT_Params& p = LX_RT_Parameters();
  for (Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
    const LX_Light_Struct* l = LX_Light_Of(node);
    if (!l || !l->enabled) continue;
    float c = l->intensity;
    if (l->type == Lt_AMBIENT) {
      for (int a = 0; a < 3; ++a) lit[a] += ambient * c * (&l->colour.r)[a];
      continue;
    }
    float L[3];
    if (l->type == Lt_DIRECTION) {
      L[0] = l->eye_direction.x, L[1] = l->eye_direction.y, L[2] = l->eye_direction.z;
    } else {
      for (int a = 0; a < 3; ++a) L[a] = (&l->eye_location.x)[a] - shade->point[a];
      const float len = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
      // A light exactly at the point has length 0: L then stays zero, nl becomes 0 and the light
      // is skipped below.
      if (len > 0) L[0] /= len, L[1] /= len, L[2] /= len;
    }
    float nl = n[0] * L[0] + n[1] * L[1] + n[2] * L[2];
    // Two-sided: a face seen from behind is lit from behind.
    const float nv = n[0] * ray->direction[0] + n[1] * ray->direction[1] + n[2] * ray->direction[2];
    if (nv > 0) nl = -nl;
    // Dropped before the shadow ray, so no ray is traced for a light that would add nothing.
    if (nl <= 0) continue;
    if (shade->shadows_wanted && p.trace_shadows) c *= LX_RT_Trace_Shadow_Ray(const_cast<LX_Light_Struct*>(l), ray, 0);
    for (int a = 0; a < 3; ++a) lit[a] += diffuse * nl * c * (&l->colour.r)[a];
  }
  // An empty light list would give black, so ambient stands in. A list holding just disabled
  // lights does not come here and stays black.
  if (!curr_scene->lights.head)
    for (float& v : lit) v += ambient;
  float out[4] = {base[0] * lit[0], base[1] * lit[1], base[2] * lit[2], 1};
  float nn[3] = {n[0], n[1], n[2]};
  const float nv = nn[0] * ray->direction[0] + nn[1] * ray->direction[1] + nn[2] * ray->direction[2];
  // The reflection ray takes this copy turned toward the viewer; the refraction ray below takes n
  // unturned.
  if (nv > 0) nn[0] = -nn[0], nn[1] = -nn[1], nn[2] = -nn[2];
  const float opacity = s ? s->face_opacity : 1.0f;
  if (s && s->reflect > 0 && p.trace_reflections) {
    shade->medium_transition = 0;
    float r[4];
    LX_RT_Trace_Reflection_Ray(ray, s->reflect, nn, r);
    // A negative fourth value leaves the colour alone. Otherwise a reflect of 0.25 keeps 0.75 of
    // the colour and adds 0.25 of r.
    if (r[3] >= 0)
      for (int a = 0; a < 3; ++a) out[a] = out[a] * (1 - s->reflect) + s->reflect * r[a];
  }
  if (s && opacity < 1 && p.trace_refraction) {
    float reflected = 0, transmitted = 0, t[4];
    LX_RT_Trace_Refraction_Ray(ray, 1 - opacity, n, &reflected, &transmitted, s->fresnel, t);
    shade->refraction_traced = 1;
    // With opacity 0.7 the ray is traced with weight 0.3, 0.7 of the colour so far is kept and t
    // is added scaled by transmitted.
    for (int a = 0; a < 3; ++a) out[a] = out[a] * opacity + transmitted * t[a];
  }
  for (int a = 0; a < 4; ++a) shade->output_colour[a] = out[a];
}

float Shade_Shadow_Catcher(LX_Shade_Info*, LX_Ray*) { return 0.0f; }

void ProcessTexture(Surface_Type*, LX_Txtr_Sample_Info*, LX_Txtr_Footprint*, const float*, const LdMatrix*, int) {}
