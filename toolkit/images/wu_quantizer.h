// Xiaolin Wu's variance-minimising colour quantiser, with one process-wide
// state for the output devices that reduce a frame while it is produced:
// Init at the start of the frame, AddScanline/AddPixels for its pixels,
// DoQuant once or more at the end, Shutdown when the device closes.
#pragma once
#include <cstdint>

// Sets up for a frame of width x height pixels; ok = 1 on success, else 0
// after ERR_WU_MEM with everything freed. Call Shutdown before a second Init.
void LX_WuQuantize_Init(int width, int height, int* ok);

// Adds one row of width RGB float triples (0..1). With constant non-zero
// only the first pixel is counted, its cell standing for the whole row.
void LX_WuQuantize_AddScanline(const float* row, int width, int y, int constant);

// Adds one colour (an RGB float triple) once for a run of count pixels
// starting at (x, y) of an image width pixels wide.
void LX_WuQuantize_AddPixels(const float* colour, int width, int x, int y, int count);

// Builds a palette of up to count colours (count RGB float triples written
// to palette) and hands out the cell of every pixel and the palette index of
// every cell: pixel p takes palette entry tags[cell_map[p]]. A repeat of the
// last count answers at once without writing the palette.
void LX_WuQuantize_DoQuant(int count, float* palette, const std::uint16_t** cell_map, const std::int16_t** tags,
                           int* ok);

void LX_WuQuantize_Shutdown();
