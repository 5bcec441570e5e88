/* The C side of the JPEG reader. libjpeg reports a fatal error by a
 * non-local jump; every such jump starts and ends inside these C functions,
 * so it never crosses a C++ frame. After a failure the decoder is only fit
 * to be destroyed. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct lx_jpeg;

/* A decoder over bytes the caller keeps alive; null when out of memory. */
struct lx_jpeg* lx_jpeg_create(const unsigned char* data, size_t size);
/* Reads the header: 1 with the sizes and the components of the rows that
 * lx_jpeg_read_row will deliver (1 grey, 3 RGB, 4 inverted CMYK), else 0. */
int lx_jpeg_read_header(struct lx_jpeg* decoder, int* width, int* height, int* components);
/* Starts decompression (allocating what it needs); 1 or 0. */
int lx_jpeg_start(struct lx_jpeg* decoder);
/* The next row of interleaved components; 1 or 0 (also when the data ends
 * before the image does). */
int lx_jpeg_read_row(struct lx_jpeg* decoder, unsigned char* row);
/* After the last row: reads on to the end-of-image marker; 1, or 0 when
 * the data ends first. */
int lx_jpeg_finish(struct lx_jpeg* decoder);
void lx_jpeg_destroy(struct lx_jpeg* decoder);

#ifdef __cplusplus
}
#endif
