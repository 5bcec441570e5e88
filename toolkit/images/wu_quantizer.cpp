// The Wu quantiser's process-wide state for frames reduced while they are
// produced: the per-pixel cell map, the histogram and the tag table.
#include "toolkit/images/wu_quantizer.h"

#include <cmath>

#include "toolkit/images/wu_cube.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/scene_access.h"

namespace {

// Gathers a frame's colours while it is produced, then makes a palette from them. Init sizes the
// one shared state, AddScanline and AddPixels count colours and note each pixel's cell, and
// DoQuant sums the histogram, cuts it into boxes and gives each box a palette entry. Once the
// histogram is summed, further pixels are ignored until Shutdown and a new Init. The cell map and
// tags handed to callers stay owned here.
struct Wu_Frame {
  bool ready = false;
  bool cumulative = false;
  int height = 0;
  std::int64_t pixels = 0;
  // Cells go up to 35936, which fits 16 bits only when unsigned.
  std::uint16_t* cell_map = nullptr;
  std::int16_t* tags = nullptr;
  // The colour count of the last palette made, or -1 for none.
  int last_count = -1;
  wu_cube::Moments moments;
};

Wu_Frame& frame() {
  static Wu_Frame f;
  return f;
}

// A 0..1 component to 8 bits; anything out of range (NaN included) is
// clamped rather than converted, which would be undefined.
inline unsigned wu_channel(float c) {
  const double v = static_cast<double>(c) * 255.0;
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  // Drops the fraction: 0.5 becomes 127.5, then 127, which cell_of puts in cell 16 of its axis.
  return static_cast<unsigned>(v);
}

inline int wu_colour_cell(const float* rgb, unsigned* r, unsigned* g, unsigned* b) {
  *r = wu_channel(rgb[0]);
  *g = wu_channel(rgb[1]);
  *b = wu_channel(rgb[2]);
  return wu_cube::cell_of(*r, *g, *b);
}

// Whether the pixels [x, x + count) of row y of an image width wide lie in
// the cell map.
bool wu_run_fits(int width, int x, int y, int count) {
  const Wu_Frame& f = frame();
  if (y < 0 || y >= f.height || width < 0 || x < 0 || count < 0 || static_cast<std::int64_t>(x) + count > width)
    return false;
  // The whole row must end within the map: in a 4 x 3 frame (12 entries), row 2 ends at 2 * 4 + 4
  // = 12.
  return static_cast<std::int64_t>(y) * width + width <= f.pixels;
}

}  // namespace

void LX_WuQuantize_Init(int width, int height, int* ok) {
  Wu_Frame& f = frame();
  f.ready = false;
  f.cumulative = false;
  f.last_count = -1;
  f.height = height;
  f.pixels = width > 0 && height > 0 ? static_cast<std::int64_t>(width) * height : 0;
  f.cell_map = static_cast<std::uint16_t*>(Lx_Alloc_Memory(0, 1, (f.pixels > 0 ? f.pixels : 1) * 2));
  if (!f.cell_map || !f.moments.allocate()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WU_MEM", "LX_WuQuantize_Init()");
    LX_WuQuantize_Shutdown();
    *ok = 0;
    return;
  }
  f.ready = true;
  *ok = 1;
}

void LX_WuQuantize_AddScanline(const float* row, int width, int y, int constant) {
  Wu_Frame& f = frame();
  // Once the tables hold running sums, adding a pixel would raise a single cell and not the sums
  // beyond it.
  if (!f.ready || f.cumulative) return;
  if (!wu_run_fits(width, 0, y, width)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WU_SL", "LX_WuQuantize_AddScanline()", y, f.height - 1);
    return;
  }
  std::uint16_t* map = f.cell_map + static_cast<std::int64_t>(y) * width;
  unsigned r, g, b;
  if (constant) {
    // A row of no pixels passes the check above, and its first pixel must not be read.
    if (width == 0) return;
    const int cell = wu_colour_cell(row, &r, &g, &b);
    f.moments.add(cell, r, g, b);
    for (int x = 0; x < width; ++x) map[x] = static_cast<std::uint16_t>(cell);
    return;
  }
  for (int x = 0; x < width; ++x) {
    const int cell = wu_colour_cell(row + x * 3, &r, &g, &b);
    f.moments.add(cell, r, g, b);
    map[x] = static_cast<std::uint16_t>(cell);
  }
}

void LX_WuQuantize_AddPixels(const float* colour, int width, int x, int y, int count) {
  Wu_Frame& f = frame();
  if (!f.ready || f.cumulative) return;
  if (!wu_run_fits(width, x, y, count)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WU_SL", "LX_WuQuantize_AddPixels()", y, f.height - 1);
    return;
  }
  unsigned r, g, b;
  const int cell = wu_colour_cell(colour, &r, &g, &b);
  // A run of 500 pixels weighs as much in the palette as a run of 1.
  f.moments.add(cell, r, g, b);
  std::uint16_t* map = f.cell_map + static_cast<std::int64_t>(y) * width + x;
  for (int i = 0; i < count; ++i) map[i] = static_cast<std::uint16_t>(cell);
}

void LX_WuQuantize_DoQuant(int count, float* palette, const std::uint16_t** cell_map, const std::int16_t** tags,
                           int* ok) {
  Wu_Frame& f = frame();
  *ok = 0;
  if (!f.ready) return;
  if (count < 2 || count > 65535) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WU_NUMCOL", "LX_WuQuantize_DoQuant()", count);
    count = 2;
  }
  if (count == f.last_count) {
    *cell_map = f.cell_map;
    *tags = f.tags;
    *ok = 1;
    return;
  }
  const bool quiet = LX_Scene_Quiet();
  if (!quiet) Lx_Report_Error(LX_INFO, "INFO_WU3", "LX_WuQuantize_DoQuant()", count);
  // The summing is done once; a later call with another count cuts the same tables again.
  if (!f.cumulative) {
    f.moments.accumulate();
    f.cumulative = true;
    if (!quiet) Lx_Report_Error(LX_INFO, "INFO_WU1", "LX_WuQuantize_DoQuant()");
  }
  auto* boxes = static_cast<wu_cube::Box*>(Lx_Alloc_Memory(0, 1, std::int64_t{count} * sizeof(wu_cube::Box)));
  auto* variances = static_cast<double*>(Lx_Alloc_Memory(0, 1, std::int64_t{count} * sizeof(double)));
  // Kept between calls, so a new count rewrites the same table that earlier callers were handed.
  if (!f.tags) f.tags = static_cast<std::int16_t*>(Lx_Alloc_Memory(0, 1, wu_cube::kCells * 2));
  // Stopping here leaves the old tags and last_count untouched, so a repeat of the last good count
  // still works.
  if (!boxes || !variances || !f.tags) {
    if (boxes) Lx_Free_Memory(boxes);
    if (variances) Lx_Free_Memory(variances);
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WU_MEM", "LX_WuQuantize_DoQuant()");
    *cell_map = nullptr;
    *tags = nullptr;
    return;
  }
  const int made = f.moments.partition(boxes, variances, count);
  Lx_Free_Memory(variances);
  if (!quiet) Lx_Report_Error(LX_INFO, "INFO_WU2", "LX_WuQuantize_DoQuant()", made);
  for (int i = 0; i < wu_cube::kCells; ++i) f.tags[i] = 0;
  // Entries beyond the boxes made stay black.
  for (int i = 0; i < count * 3; ++i) palette[i] = 0;
  for (int k = 0; k < made; ++k) {
    // At most 32^3 boxes exist, so every index fits the 16-bit tags.
    wu_cube::Moments::mark(boxes[k], static_cast<std::int16_t>(k), f.tags);
    const std::int64_t w = f.moments.weight(boxes[k]);
    // A cut leaves pixels in both halves, so this happens only when no pixel was added; entry 0
    // then stays black.
    if (w == 0) continue;
    std::int64_t rgb[3];
    f.moments.sums(boxes[k], rgb);
    // Takes the mean and scales it to 0..1 in one factor: reds 255 and 0 give 255 / (2 * 255) =
    // 0.5.
    const float scale = static_cast<float>(1.0 / (static_cast<double>(w) * 255.0));
    for (int c = 0; c < 3; ++c) palette[k * 3 + c] = static_cast<float>(rgb[c]) * scale;
  }
  Lx_Free_Memory(boxes);
  *cell_map = f.cell_map;
  *tags = f.tags;
  *ok = 1;
  f.last_count = count;
}

// Also cleans up after a failed Init. Pointers are nulled once freed, so a second call frees
// nothing twice; the map and tags handed out by DoQuant end here.
void LX_WuQuantize_Shutdown() {
  Wu_Frame& f = frame();
  if (f.tags) Lx_Free_Memory(f.tags);
  if (f.cell_map) Lx_Free_Memory(f.cell_map);
  f.tags = nullptr;
  f.cell_map = nullptr;
  f.moments.release();
  f.ready = false;
  f.cumulative = false;
  f.last_count = -1;
}
