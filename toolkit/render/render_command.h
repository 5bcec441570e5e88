// The render and flush commands (Lx_Render, Lx_Flush): the sub-scanline
// record they hand the display functions, and the table of functions
// Lx_Render calls for its work, which starts out holding the renderer's
// own (tests put recorders in its place).
#pragma once
#include <cstdint>

// Rendering in bands of scanlines; a null record renders full frames.
struct LX_SubScanlines_Info {
  std::int16_t active;                // 1
  std::int16_t start;                 // first scanline, 0
  std::int16_t end;                   // last scanline, -1: the last of the image
  std::int16_t height;                // band height, 1
  std::int16_t delta;                 // step, 0
  std::int16_t output_rendered_only;  // 1
};

struct LX_Render_Steps {
  int (*create_all_shadowmaps)();
  int (*create_all_automatic_environment_maps)();
  int (*display_children)(LX_SubScanlines_Info* display);
  int (*display_subset_of_children)(const char* name, LX_SubScanlines_Info* display);
  int (*display_selected)(LX_SubScanlines_Info* display);
  int (*display_pick_changed_instances)();
  int (*display_area)(float aspect, const float* rectangle, LX_SubScanlines_Info* display, std::int16_t selected);
  int (*stuff_rendering_statistics)(void* record);
  void (*evaluate_scene)();
};
extern LX_Render_Steps Lv_Render_Steps;
extern const LX_Render_Steps Lv_Render_Steps_Defaults;

// The map builders and the statistics of a rendering.
int LX_Create_All_Shadowmaps();
int LX_Create_All_Automatic_Environment_Maps();
int LX_Stuff_Rendering_Statistics(void* record);
// Frees the images of the automatic maps of the named instance, or of all
// for null; 0, or 1 after a report.
int LX_Flush_Instance_CubEnvMaps(const char* instance);
int LX_Flush_Instance_ReflectMaps(const char* instance);
