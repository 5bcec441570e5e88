// The renderer's ray-tracing seam and its defaults until the ray tracer
// exists: no_raytracing_end is ray traced.
#include "toolkit/render/raytrace_services.h"

namespace {

int nothing_traced(LX_SubScanlines_Info*) { return 0; }
int no_subtree_traced(Comm_Type*, LX_SubScanlines_Info*) { return 0; }
void no_raytracing_end() {}

}  // namespace

extern constexpr LX_Render_Raytrace_Seam Lv_Render_Raytrace_Seam_Defaults = {
    .raytrace_world = nothing_traced,
    .raytrace_subset_of_children = no_subtree_traced,
    .end_raytracing_mode = no_raytracing_end,
};

LX_Render_Raytrace_Seam Lv_Render_Raytrace_Seam = Lv_Render_Raytrace_Seam_Defaults;
