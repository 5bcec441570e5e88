// Stand-ins for the renderer's stages and rasterisers that are still to be
// written (weak: each one's own definition replaces it). They draw nothing:
// a frame opens, walks and closes, and its polygons end here.
#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/scene/stand_in.h"

namespace {

// Passes a polygon on to the next stage of the chain, if there is one.
int pass_on(LX_Poly_Pipeline_Info* polygon, int next) {
  if (next < 0 || next >= LX_PIPELINE_SLOTS || !post_processor[next]) return 0;
  return post_processor[next](polygon, next + 1);
}

}  // namespace

LX_STAND_IN int process_poly_arrays(LX_Poly_Pipeline_Info* polygon, int) {
  ++num_polygons_processed;
  if (polygon->num_vertices > max_polygon_vertices) max_polygon_vertices = polygon->num_vertices;
  return 0;
}

LX_STAND_IN int fast_wireframe_process_poly_arrays(LX_Poly_Pipeline_Info* polygon, int) {
  ++num_polygons_processed;
  if (polygon->num_vertices > max_polygon_vertices) max_polygon_vertices = polygon->num_vertices;
  return 0;
}

LX_STAND_IN int show_normals_processor(LX_Poly_Pipeline_Info* polygon, int next) { return pass_on(polygon, next); }
LX_STAND_IN int show_tangents_processor(LX_Poly_Pipeline_Info* polygon, int next) { return pass_on(polygon, next); }
LX_STAND_IN void shutdown_post_processors() {}

LX_STAND_IN void display_axes() {}
LX_STAND_IN void show_boundingbox(const float*) {}
LX_STAND_IN void display_local_axes(Comm_Type*) {}

// Without a clipper every box counts as partly in view.
LX_STAND_IN int clip_bounding_box(const float*) { return 1; }
LX_STAND_IN void SetUpCurrCameraClipping() {}
LX_STAND_IN void Shutdown_Clipper() {}

LX_STAND_IN void open_zbuffer() {}
LX_STAND_IN void close_zbuffer_pixel_buf() {}
LX_STAND_IN void close_zbuffer() {}
LX_STAND_IN void Shutdown_PolyZBuffer() {}
LX_STAND_IN int LX_Zbuffer_Is_Open() { return 0; }
LX_STAND_IN void Do_Painters_Zbuffer() {}
LX_STAND_IN void StartZScanline() {}
LX_STAND_IN void EndZScanline() {}
LX_STAND_IN void Finish_ZScanline() {}
LX_STAND_IN void Stop_ZScanline_Threads() {}

// Without the Z-scanline intake a deferred primitive is drawn at once.
LX_STAND_IN void Add_Primitive_To_Yenter_List(Comm_Type*, LX_Prim_Node* primitive, Surface_Type*, const float*,
                                              std::int16_t, std::int16_t, void (*render)(LX_Prim_Node*),
                                              const void*, const void*) {
  if (render) render(primitive);
}

LX_STAND_IN int raytrace_world(LX_SubScanlines_Info*) { return 0; }
LX_STAND_IN int raytrace_subset_of_children(Comm_Type*, LX_SubScanlines_Info*) { return 0; }
LX_STAND_IN void LX_End_RayTracing_Mode() {}

LX_STAND_IN void LX_End_Shadowmap_Creation() {}
LX_STAND_IN void LX_End_AutoEnvMap_Creation() {}
LX_STAND_IN int LX_Instance_Disabled_For_Current_Map(const Comm_Type*) { return 0; }
