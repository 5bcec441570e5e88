// The hidden-line raster (render mode hiddenras): each row keeps the
// nearest polygon at every pixel and draws a line pixel wherever the owner
// changes against the row above, at the ends of the winning spans and
// along the image border where a polygon is cut off.
#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/render/output_device.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/render/zscan_show.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"

namespace {

std::vector<float> line_depth;
std::vector<Wat_Polygon*> line_owner;
std::vector<unsigned char> line_edge;
float line_colour[4], line_background[4];
int line_pending_row = 0;
bool line_clean = false;  // the row holds only background

void Clear_Line_Row(float* buffer) {
  if (line_clean || !buffer) return;
  for (int x = 0; x < wat_x_rez; ++x) std::copy(line_background, line_background + 4, buffer + x * 4);
  line_clean = true;
}

void Clear_Line_Buffers() {
  if (polyline) std::fill(polyline, polyline + wat_x_rez, nullptr);
}

}  // namespace

void LShowInit() {
  const LX_Scene* s = curr_scene;
  const int height = Lv_Rodi ? Lv_Rodi->image_height : wat_y_rez;
  const bool even = height % 2 == 0;
  line_pending_row = (s->field_rendering == 461 && even) || (s->field_rendering == 460 && !even) ? wat_y_rez - 2
                                                                                                    : wat_y_rez - 1;
  line_depth.assign(static_cast<std::size_t>(wat_x_rez), 1.0e7f);
  line_owner.assign(static_cast<std::size_t>(wat_x_rez), nullptr);
  line_edge.assign(static_cast<std::size_t>(wat_x_rez), 0);
  const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  const bool off = s->shading == 271;
  std::copy(off ? black : white, (off ? black : white) + 4, line_colour);
  std::copy(off ? white : black, (off ? white : black) + 4, line_background);
  line_clean = false;
  Clear_Line_Row(scanline);
  Clear_Line_Buffers();
}

void LGenRaster() {
  std::fill(line_owner.begin(), line_owner.end(), nullptr);
  std::fill(line_edge.begin(), line_edge.end(), 0);
  std::fill(line_depth.begin(), line_depth.end(), 1.0e7f);
  const bool perspective = Lv_Projection.projection != LX_PROJ_ORTHOGRAPHIC;
  for (const Segment* s = xsorted_1st_segment_ptr; s; s = s->next) {
    // The covered pixels trunc(left x) .. trunc(right x): a span's own
    // pixels, also those left of x = 1.
    if (!(std::isfinite(s->left.x) && std::isfinite(s->right.x))) continue;
    const int first = std::max(0, static_cast<int>(std::trunc(s->left.x)));
    const int last = std::min(static_cast<int>(std::trunc(s->right.x)), wat_x_rez - 1);
    if (last - first + 1 < 2) continue;
    const Wat_Polygon* p = s->polygon;
    const bool eye = (p->attribute_flags & 0x08) != 0;
    const bool rational = eye && (p->render_flags & 0x08) && perspective;
    const float left = eye ? s->left.eye[2] : s->left.depth, right = eye ? s->right.eye[2] : s->right.depth;
    float width = s->right.x - s->left.x;
    if (width == 0.0f) width = 1e-5f;
    const float increment = (right - left) / width;
    float value = left + (static_cast<float>(first) - s->left.x) * increment;
    for (int x = first; x <= last; ++x, value += increment) {
      const float v = rational ? (std::fabs(value) < 1e-5f ? 100000.0f : 1.0f / value) : value;
      if (v < line_depth[x]) {
        line_depth[x] = v;
        line_owner[x] = s->polygon;
        line_edge[x] = x == first || x == last ? 1 : 0;
      }
    }
  }
  for (int x = 0; x < wat_x_rez; ++x) {
    Wat_Polygon* o = line_owner[x];
    Wat_Polygon* p = polyline[x];
    const bool draw = (o && (x == 0 || x == wat_x_rez - 1)) || line_edge[x] || o != p ||
                      (o == p && p && line_pending_row == 0);
    std::copy(draw ? line_colour : line_background, (draw ? line_colour : line_background) + 4, scanline + x * 4);
    polyline[x] = o;
  }
  line_clean = false;
}

void process_last_line2(int next) {
  if (next == line_pending_row) return;
  const std::int16_t field = curr_scene->field_rendering;
  const int r = field == 271 ? line_pending_row : field == 461 ? (line_pending_row + 1) / 2 : line_pending_row / 2;
  DrawScanLine(r, line_pending_row, scanline);
  Clear_Line_Row(scanline);
  line_pending_row = next;
}

void LShow() {
  process_last_line2(y - 1);
  // Also a row without spans: the outline under a polygon is where its
  // owner gives way to nothing.
  LGenRaster();
}

int LShowClose() {
  process_last_line2(-1);
  line_depth = {};
  line_owner = {};
  line_edge = {};
  return 0;
}
