// The renderer's seam into the ray tracer, which sits above it: a frame in
// ray-tracing mode is ray traced instead of rasterised. Filled by the
// ray-tracing library at start-up (toolkit/runtime/seam.h); it does not
// exist yet. Defaults: nothing is ray traced, and the frame ends without
// an image.
#pragma once

struct Comm_Type;
struct LX_SubScanlines_Info;

struct LX_Render_Raytrace_Seam {
  // Ray traces the world, or the instance's subtree; 0 when nothing was done.
  int (*raytrace_world)(LX_SubScanlines_Info* display);
  int (*raytrace_subset_of_children)(Comm_Type* instance, LX_SubScanlines_Info* display);
  void (*end_raytracing_mode)();
};
extern LX_Render_Raytrace_Seam Lv_Render_Raytrace_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Render_Raytrace_Seam Lv_Render_Raytrace_Seam_Defaults;
