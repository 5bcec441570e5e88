// The surface set-up of rendering: making a surface current for the
// primitives that follow.
#include "toolkit/render/custom_renderer.h"
#include "toolkit/render/display.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/surface_layers.h"

bool LX_Surface_Wants_Tangents(const Surface_Type* surface) {
  if (!surface || !curr_scene || !curr_scene->bump_mapping) return false;
  for (const LdSurfTxtr* l = surface->layers; l; l = l->next)
    if (l->enabled && l->texture && l->texture->enabled && (l->modulate & LX_MOD_BUMP) &&
        (l->multiplier[LX_LS_BUMPU] != 0.0f || l->multiplier[LX_LS_BUMPV] != 0.0f))
      return true;
  return false;
}

int check_surf_for_active_textures(const Surface_Type* surface) {
  // Every layer counts as enabled until layers carry their enabled words.
  return surface && surface->layers ? 1 : 0;
}

void setup_surface_variables(Surface_Type* surface) {
  LX_Scene* s = curr_scene;
  const std::int16_t mode = s->render_level;
  s->curr_surface = surface;
  Lv_Render.active_textures =
      static_cast<std::int16_t>(Lv_Render.txtr_coords_needed ? check_surf_for_active_textures(surface) : 0);
  // Direct delivery keeps the switches its caller asked for: an exporter
  // gets the same attributes for every polygon of a mesh, whatever its
  // per-polygon surfaces.
  if (!Lv_Render.send_poly_data) {
    Lv_Render.txtr_coords_wanted = 0;
    Lv_Render.tangents_needed = s->show_tangents && mode == LX_RENDER_WIREFRAME;
    if (surface && (surface->flags & LX_SURF_HAS_IMAGE_TEXTURE) && Lv_Render.active_textures) {
      Lv_Render.txtr_coords_wanted = 1;
      if (mode == LX_RENDER_CUSTOM && !udr_cbi.wants_tangents) Lv_Render.tangents_needed = 0;
      else if (!Lv_Render.tangents_needed && Lv_Render.attributes_needed && LX_Surface_Wants_Tangents(surface))
        Lv_Render.tangents_needed = 1;
    }
  }
  if (surface && !Lv_Render.surface_override) {
    Lv_Render.current_colour = surface->colour;
    Lv_Render.current_colour.a = surface->face_opacity;
    Lv_Render.current_opacity = surface->face_opacity;
    Lv_Render.outline = 0;
  }
}
