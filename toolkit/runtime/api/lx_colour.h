// Colour calls of the toolkit API: gamma correction of RGB arrays, and the
// ordered-dither tables and evenly spaced colormaps of output devices that
// show a fixed number of shades per channel.
#pragma once
#include <cstdint>

// Raises each component of count RGB triples to 1/gamma (0 stays 0); in and
// out may be the same array.
void Lx_Gamma_Correct(const float* in, float* out, int count, float gamma);

// One channel's dither set: a 16 x 16 threshold matrix reached through 16
// row pointers, and the value and remainder tables of 256 bytes each.
using LdDitherMatrix = unsigned char**;

// Makes the dither sets for r, g and b shades per channel (channels with the
// same count share one set); *ok = 1 when all were made.
int Lx_SetupDitherMatrices(int r, int g, int b, LdDitherMatrix* red_matrix, LdDitherMatrix* green_matrix,
                           LdDitherMatrix* blue_matrix, unsigned char** red_values,
                           unsigned char** red_remainders, unsigned char** green_values,
                           unsigned char** green_remainders, unsigned char** blue_values,
                           unsigned char** blue_remainders, int* ok);
// Frees every set made by Lx_SetupDitherMatrices exactly once and clears
// the pointers.
int Lx_FreeDitherMatrices(LdDitherMatrix* red_matrix, LdDitherMatrix* green_matrix, LdDitherMatrix* blue_matrix,
                          unsigned char** red_values, unsigned char** red_remainders,
                          unsigned char** green_values, unsigned char** green_remainders,
                          unsigned char** blue_values, unsigned char** blue_remainders);
// Fills colormap (RGB float triples) with a grey ramp of r entries (grey
// non-zero) or the r x g x b colour cube, entry k + b(j + g i).
int Lx_Compute_Colormap(int grey, int r, int g, int b, float* colormap);
