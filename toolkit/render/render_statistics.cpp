// Rendering statistics: the counters and timers of the last frame.
#include "toolkit/render/render_statistics.h"

#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_command.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/scene/scene_record.h"

// Copies the counters and clock readings that the renderer keeps in globals into the caller's
// record, and returns the scene's render level. With a null record it only returns the level. The
// globals describe the latest frame, so the call belongs after that frame has ended and before
// another starts.
int LX_Stuff_Rendering_Statistics(void* record) {
  const LX_Scene* s = curr_scene;
  const std::int16_t mode = s->render_level;
  if (!record) return mode;
  LdRenderStatistics& r = *static_cast<LdRenderStatistics*>(record);
  // Cleared first so that groups the mode does not fill read as zero instead of keeping the
  // caller's old values.
  r = {};
  // A float holds consecutive whole numbers exactly only up to 16777216, so larger counts are
  // rounded.
  r.polygons = static_cast<float>(num_polygons_processed);
  r.max_vertices = static_cast<float>(max_polygon_vertices);
  r.shaded_pixels = static_cast<float>(static_cast<std::int64_t>(Lv_Shaded_Pixel_Count));
  r.lines = mode == LX_RENDER_WIREFRAME ? static_cast<float>(num_lines_drawn) : 0.0f;
  r.frame_wall = static_cast<float>(frame_end_time.wall - frame_start_time.wall);
  r.frame_user = static_cast<float>(frame_end_time.user - frame_start_time.user);
  r.frame_system = static_cast<float>(frame_end_time.system - frame_start_time.system);
  const bool scanline = mode == LX_RENDER_HIDDENRAS || mode == LX_RENDER_ZSCANLINE || mode == LX_RENDER_SHADOWMAP;
  if (scanline || mode == LX_RENDER_RAYTRACE) {
    r.scanout_wall = static_cast<float>(scanout_end_time.wall - scanout_start_time.wall);
    r.scanout_user = static_cast<float>(scanout_end_time.user - scanout_start_time.user);
    r.scanout_system = static_cast<float>(scanout_end_time.system - scanout_start_time.system);
  }
  if (scanline) {
    int counts[4] = {0, 0, 0, 0};
    get_zscanline_statistics(&counts[0], &counts[1], &counts[2], &counts[3]);
    for (int i = 0; i < 4; ++i) r.scan_counts[i] = static_cast<float>(counts[i]);
  } else if (mode == LX_RENDER_RAYTRACE) {
    r.scan_counts[0] = static_cast<float>(num_polygons_processed);
  }
  r.peak_memory = static_cast<float>(s->memory_stats.peak);
  return mode;
}
