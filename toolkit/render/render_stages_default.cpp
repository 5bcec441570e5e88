// The renderer's stages and rasterisers that are not written yet. They draw
// nothing: a frame opens, walks and closes, and its polygons end here. The
// code of each stage replaces its part of this file.
#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/runtime/seam.h"

namespace {

// Passes a polygon on to the next stage of the chain, if there is one.
int pass_on(LX_Poly_Pipeline_Info* polygon, int next) {
  if (next < 0 || next >= LX_PIPELINE_SLOTS || !post_processor[next]) return 0;
  return post_processor[next](polygon, next + 1);
}

}  // namespace

int process_poly_arrays(LX_Poly_Pipeline_Info* polygon, int) {
  ++num_polygons_processed;
  if (polygon->num_vertices > max_polygon_vertices) max_polygon_vertices = polygon->num_vertices;
  return 0;
}

int fast_wireframe_process_poly_arrays(LX_Poly_Pipeline_Info* polygon, int) {
  ++num_polygons_processed;
  if (polygon->num_vertices > max_polygon_vertices) max_polygon_vertices = polygon->num_vertices;
  return 0;
}

int show_normals_processor(LX_Poly_Pipeline_Info* polygon, int next) { return pass_on(polygon, next); }
int show_tangents_processor(LX_Poly_Pipeline_Info* polygon, int next) { return pass_on(polygon, next); }
void shutdown_post_processors() {}

void display_axes() {}
void show_boundingbox(const float*) {}
void display_local_axes(Comm_Type*) {}

// Without a clipper every box counts as partly in view.
int clip_bounding_box(const float*) { return 1; }

namespace {
int no_single_polygon_clipper(LdHVector*, int, int* whole) {
  LX_Report_Not_In_Build("ClipSinglePolygonVertices()", "the polygon clipper");
  *whole = 0;
  return 0;
}
}  // namespace

LX_Single_Polygon_Clipper ClipSinglePolygonVertices = no_single_polygon_clipper;
void SetUpCurrCameraClipping() {}
void Shutdown_Clipper() {}

void open_zbuffer() {}
void close_zbuffer_pixel_buf() {}
void close_zbuffer() {}
void Shutdown_PolyZBuffer() {}
int LX_Zbuffer_Is_Open() { return 0; }
void Do_Painters_Zbuffer() {}
void StartZScanline() {}
void EndZScanline() {}
void Finish_ZScanline() {}
void Stop_ZScanline_Threads() {}

// Without the Z-scanline intake a deferred primitive is drawn at once.
void Add_Primitive_To_Yenter_List(Comm_Type*, LX_Prim_Node* primitive, Surface_Type*, const float*,
                                              std::int16_t, std::int16_t, void (*render)(LX_Prim_Node*),
                                              const void*, const void*) {
  if (render) render(primitive);
}

void LX_End_Shadowmap_Creation() {}
void LX_End_AutoEnvMap_Creation() {}
int LX_Instance_Disabled_For_Current_Map(const Comm_Type*) { return 0; }
