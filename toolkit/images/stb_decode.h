/* The C side of the stb_image readers: decoding from a byte span through
 * callbacks that notice an image cut short. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct lx_stb_source {
  const unsigned char* data;
  size_t size;
  size_t position;
  int overrun; /* a read or skip went past the last byte */
};

/* 1 with the sizes and the file's component count, else 0; decodes nothing. */
int lx_stb_info(struct lx_stb_source* source, int* width, int* height, int* components);
/* The image as interleaved 8-bit pixels of `channels` components, or null
 * when it does not decode or was cut short; free with lx_stb_free. */
unsigned char* lx_stb_load(struct lx_stb_source* source, int channels, int* width, int* height);
void lx_stb_free(unsigned char* pixels);
/* 1 when the last load failed for want of memory. */
int lx_stb_out_of_memory(void);

#ifdef __cplusplus
}
#endif
