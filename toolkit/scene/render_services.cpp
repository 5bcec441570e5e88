// The scene database's render seam and its defaults for a program without
// the renderer (or without the parts of it still to be written).
#include "toolkit/scene/render_services.h"

#include "toolkit/runtime/seam.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/render_params.h"

namespace {

int delivery_not_in_build(LX_Prim_Node* primitive, LX_SendPolyData_Callback callback, void*, void*, Comm_Type*,
                          std::int32_t, std::int16_t, std::int16_t) {
  // With no callback or no primitive there is nothing to deliver, so this is success without a
  // report. Otherwise the caller gets 1 and can tell a failed delivery from an empty one.
  if (!callback || !primitive) return 0;
  LX_Report_Not_In_Build("Do_SendPolygonData()", "the renderer");
  return 1;
}

int no_pipeline() { return 0; }
void no_render_setup() {}

void no_face(void*) {}
void no_images_to_prepare(LX_Light_Struct*) {}
int no_images_to_read(const char*, LX_Shadowmap_Node*) { return 0; }
void rodi_as_it_is(void*, std::int32_t, std::int32_t, float) {}
void no_output_device() {}
int no_reflect_map(float*, float*) { return 0; }

void box_centred_axes(Comm_Type* object, int force) {
  LdAxes* axes = LX_Object_Of(object)->axes;
  // Both flags must be set for existing axes to stay; one alone still leads to a new calculation.
  if (!axes || (!force && axes->axes_valid && axes->origin_valid)) return;
  // Reset before the box is asked for: if there is no box, the object keeps identity axes with
  // both flags 0, and a later call tries again.
  Lx_Init_LdAxes_Structure(axes);
  float box[8];
  if (!LX_Object_Box(object, box)) return;
  float largest = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // Row 3 of the matrix holds the origin. A box from (0, 0, 0) to (2, 4, 6) gives (1, 2, 3) and
    // a scale of 0.9 * 6 = 5.4.
    axes->axes.m[3][i] = 0.5f * (box[i] + box[4 + i]);
    if (box[4 + i] - box[i] > largest) largest = box[4 + i] - box[i];
  }
  axes->scale = 0.9f * largest;
  axes->axes_valid = 1;
  axes->origin_valid = 1;
}

}  // namespace

extern constexpr LX_Scene_Render_Seam Lv_Scene_Render_Seam_Defaults = {
    .send_polygon_data = delivery_not_in_build,
    .close_pipeline = no_pipeline,
    .init_zscanline_arrays = no_render_setup,
    .init_cubical_envmap_routines = no_render_setup,
    .free_shadowmap_face = no_face,
    .setup_shadowmaps_for_rendering = no_images_to_prepare,
    .set_rodi = rodi_as_it_is,
    .close_output_device = no_output_device,
    .compute_local_axes = box_centred_axes,
    .reflect_map_plane = no_reflect_map,
    .read_shadowmap_images = no_images_to_read,
};

// A copy, so members can be replaced while the defaults stay intact for restoring.
LX_Scene_Render_Seam Lv_Scene_Render_Seam = Lv_Scene_Render_Seam_Defaults;
