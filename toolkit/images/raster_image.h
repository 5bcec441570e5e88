// Raster images: headerless square pictures of 1 or 3 interleaved bytes per
// pixel, whose side follows from the file size alone.
#pragma once
#include <cstdint>

// The side and channel count of a raster file of `size` bytes: 3 channels
// when size is 3·side², else 1 when it is side²; false for any other size.
bool LX_Raster_Size(long long size, int* side, int* channels);
