// The row shaders of the scanline modes: the Z-scanline A-buffer and the
// hidden-line raster, and the shadow-map depth pass.
#include "toolkit/render/shadowmap_creation.h"
#include "toolkit/render/zscan_show.h"
#include "toolkit/render/zscanline.h"

LX_Row_Shader Lv_Row_Shaders[3] = {{ShowInit, Show, ShowClose}, {LShowInit, LShow, LShowClose}, {ZShowInit, ZShow, ZShowClose}};
