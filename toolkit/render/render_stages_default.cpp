// The renderer's stages and rasterisers that are not written yet: the
// normal and tangent displays and the automatic-map and shadow-map creation ends. They draw nothing:
// polygons handed to them end here. The code of each replaces its
// part of this file.
#include <algorithm>

#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/runtime/seam.h"
#include "toolkit/scene/images_services.h"

namespace {

// Passes a polygon on to the next stage of the chain, if there is one.
int pass_on(LX_Poly_Pipeline_Info* polygon, int next) {
  if (next < 0 || next >= LX_PIPELINE_SLOTS || !post_processor[next]) return 0;
  return post_processor[next](polygon, next + 1);
}

}  // namespace

int show_normals_processor(LX_Poly_Pipeline_Info* polygon, int next) { return pass_on(polygon, next); }
int show_tangents_processor(LX_Poly_Pipeline_Info* polygon, int next) { return pass_on(polygon, next); }
void shutdown_post_processors() {}


void LX_End_AutoEnvMap_Creation() {}
int LX_Instance_Disabled_For_Current_Map(const Comm_Type*) { return 0; }
