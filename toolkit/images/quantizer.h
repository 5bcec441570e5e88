// Colour quantisation of true-colour pixels to a palette for the
// colour-mapped writers (Wu's quantiser on a private state, so it never
// disturbs a frame the output devices are quantising).
#pragma once
#include <cstddef>

// Chooses at most max_colours colours (1..256) for `pixels` pixels of
// `rgba` (4 bytes a pixel), writing them to palette (3 bytes a colour) and
// each pixel's colour number to indices. The number of colours chosen, or
// 0 after a report.
int LX_Quantize_Image(const unsigned char* rgba, std::size_t pixels, int max_colours, unsigned char* palette,
                      unsigned char* indices);
