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

void LX_End_Shadowmap_Creation() {}
