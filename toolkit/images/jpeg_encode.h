/* The C side of the JPEG writer: libjpeg's fatal errors jump, and every
 * such jump starts and ends inside these functions. After a failure the
 * encoder is only fit to be destroyed. */
#pragma once
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

struct lx_jpeg_out;

/* An encoder of RGB rows into stream at quality 1..100; null on failure,
 * with libjpeg's message in error (256 bytes). */
struct lx_jpeg_out* lx_jpeg_encode_begin(FILE* stream, int width, int height, int quality, char* error);
/* One row of width RGB pixels; 1 or 0. */
int lx_jpeg_encode_row(struct lx_jpeg_out* encoder, const unsigned char* rgb);
/* After the last row; 1 or 0. */
int lx_jpeg_encode_finish(struct lx_jpeg_out* encoder);
/* The message of the last failure. */
const char* lx_jpeg_encode_error(const struct lx_jpeg_out* encoder);
void lx_jpeg_encode_destroy(struct lx_jpeg_out* encoder);

#ifdef __cplusplus
}
#endif
