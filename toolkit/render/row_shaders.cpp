// The row shaders of the scanline modes: the Z-scanline A-buffer and the
// hidden-line raster. The shadow-map pass keeps no rows until its depth
// arrays exist.
#include "toolkit/render/zscan_show.h"
#include "toolkit/render/zscanline.h"

namespace {
int no_close() { return 0; }
}  // namespace

LX_Row_Shader Lv_Row_Shaders[3] = {{ShowInit, Show, ShowClose}, {LShowInit, LShow, LShowClose}, {nullptr, nullptr, no_close}};
