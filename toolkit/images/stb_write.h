/* The stb_image_write encoders the image writers use, compiled in C
 * (stb_write_impl.c) with their output going to a stdio stream. */
#pragma once
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes a BMP of 3 (RGB) or 4 (RGBA) interleaved channels, top row first;
 * 1 on success, 0 on failure. */
int lx_stb_write_bmp(FILE* stream, int width, int height, int channels, const unsigned char* pixels);

#ifdef __cplusplus
}
#endif
