// The per-frame preparation of the surfaces' environment and reflection
// maps: which maps are in use, the spherical maps' view matrices and the
// reflection maps' inverse image sizes.
#include <cstdlib>

#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/surface_blocks.h"

namespace {

bool any_face_image(const LX_CubicalEnvMap_Params* m) {
  for (const LdTextureImageInfo& face : m->faces)
    if (face.image) return true;
  return false;
}

}  // namespace

void setup_env_map_matrices() {
  std::int32_t w = Lv_Rodi ? Lv_Rodi->image_width : 0;
  std::int32_t h = Lv_Rodi ? Lv_Rodi->image_height : 0;
  if (curr_scene->field_rendering != 271) h /= 2;
  // Without an image size a reflection map has nothing to be sampled in;
  // it stays out of use rather than carry infinite inverse sizes.
  const bool sized = w > 0 && h > 0;

  for (Surface_Type* s = curr_scene->surfaces; s; s = s->next) {
    if (LX_CubicalEnvMap_Params* m = s->cubical_map) {
      m->in_use = 0;
      if (m->enabled && m->reflect_coeff > 1e-6f && (m->automatic || any_face_image(m))) m->in_use = 1;
    }
    if (LX_SphEnvMap_Params* m = s->spherical_map) {
      m->in_use = 0;
      const LdTexture* t = m->texture;
      if (t && t->enabled && t->kind == LX_TEXTURE_IMAGE && m->enabled && m->reflect_coeff > 0.0f) {
        m->in_use = 1;
        if (!m->view) m->view = static_cast<LdMatrix*>(LX_Alloc_Mem("setup_env_map_matrices()", 0, 0, sizeof(LdMatrix)));
        *m->view = curr_scene->eye_to_world;
        if (m->rotated && m->rotation) matrix_mult(m->view, m->rotation);
      }
    }
    if (LX_ReflectMap_Params* m = s->reflection_map) {
      m->in_use = 0;
      if (sized && m->enabled && m->reflect_coeff > 0.0f && (m->automatic || m->image.image)) {
        m->in_use = 1;
        m->inverse_width = static_cast<float>(1.0 / static_cast<double>(w));
        m->inverse_height = static_cast<float>(1.0 / static_cast<double>(h));
      }
    }
  }
}
