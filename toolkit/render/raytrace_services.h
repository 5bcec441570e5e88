// The renderer's seam into the ray tracer, which sits above it: a frame in
// ray-tracing mode is ray traced instead of rasterised. Filled by the
// ray-tracing library at start-up (toolkit/runtime/seam.h); it does not
// exist yet. Defaults: nothing is ray traced, and the frame ends without
// an image; shadow rays see the light (1), reflection rays are not made
// (alpha -1), refraction rays bring nothing, and a scanline sample's ray
// leaves the eye toward it.
#pragma once

struct Comm_Type;
struct LX_SubScanlines_Info;
struct LX_Light_Struct;
struct LX_Ray;
struct LX_Shade_Info;
struct LX_Scene;

struct LX_Render_Raytrace_Seam {
  // Ray traces the world, or the instance's subtree; 0 when nothing was done.
  int (*raytrace_world)(LX_SubScanlines_Info* display);
  int (*raytrace_subset_of_children)(Comm_Type* instance, LX_SubScanlines_Info* display);
  void (*end_raytracing_mode)();
  // Frees the frame's ray-tracing data (grids, records) that nothing reads
  // once the last row is traced; safe to run beside the output device's
  // flush. end_raytracing_mode frees whatever is left.
  void (*release_raytracing_data)();
  // The shader's rays (LX_RT_Trace_Shadow_Ray, LX_RT_Trace_Reflection_Ray,
  // LX_RT_Trace_Refraction_Ray). Shadow: the fraction of the light that
  // reaches the point of the parent's shade record. Reflection: the colour
  // into out, alpha -1 when no ray was made. Refraction: the colour into
  // out and the reflected and transmitted shares.
  float (*trace_shadow_ray)(LX_Light_Struct* light, LX_Ray* parent, LX_Scene* reserved);
  void (*trace_reflection_ray)(LX_Ray* parent, float weight, float* normal, float* out);
  void (*trace_refraction_ray)(LX_Ray* parent, float weight, float* normal, float* reflected, float* transmitted,
                               short flag, float* out);
  // LX_Scanline_Init_RayInfo: the primary ray of a scanline sample. The
  // default makes the eye ray toward the sample itself.
  void (*scanline_init_rayinfo)(LX_Ray* ray, LX_Shade_Info* shade);
};
extern LX_Render_Raytrace_Seam Lv_Render_Raytrace_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Render_Raytrace_Seam Lv_Render_Raytrace_Seam_Defaults;
