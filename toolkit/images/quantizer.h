// Colour quantisation of true-colour pixels to a palette. The quantiser is
// not in this build yet: quantizer_default.cpp answers for it until it
// comes, reporting that it is not available.
#pragma once
#include <cstddef>

// Chooses at most max_colours colours (1..256) for `pixels` pixels of
// `rgba` (4 bytes a pixel), writing them to palette (3 bytes a colour) and
// each pixel's colour number to indices. The number of colours chosen, or
// 0 after a report.
int LX_Quantize_Image(const unsigned char* rgba, std::size_t pixels, int max_colours, unsigned char* palette,
                      unsigned char* indices);
