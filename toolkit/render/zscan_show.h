// The Z-scanline renderer's row shader (an A-buffer: pixel spans sorted by
// depth at each pixel, composited front to back with 32-column coverage
// masks) and row output (field rendering, fast preview's 3 x 3 blocks,
// anti-aliasing's averaged rows and columns); and the hidden-line row
// raster of mode hiddenras. Both sit in Lv_Row_Shaders (zscanline.h).
#pragma once
#include <cstdint>

// coverage_masks_1d[k]: the columns right of an edge k/32 of a pixel in
// (bit 31 the leftmost column); 0 for k = 32.
extern const std::uint32_t coverage_masks_1d[33];

void ShowInit();
// The frame row held for output (the first row a frame shades after ShowInit).
int LX_ZScanline_Pending_Row();
void Show();
int ShowClose();
void Stop_ZScanline_Threads();
void Output_ZScanline_Row(int next);
void Accumulate_Oversampled_Row();
void Clear_ZScanline_Row(float* buffer);

void LShowInit();
void LShow();
int LShowClose();
void LGenRaster();
void process_last_line2(int next);
