/* JPEG decoding through libjpeg-turbo, confined to C: the error manager
 * jumps back to the setjmp of the running call, and no C++ frame lies in
 * between. Data that ends before the image does is an error here, where
 * libjpeg itself would only warn and pad the image with grey. */
#include "toolkit/images/jpeg_decode.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>
#include <jerror.h>

struct lx_jpeg {
  struct jpeg_decompress_struct info;
  struct jpeg_error_mgr error;
  jmp_buf escape;
  const unsigned char* data;
  size_t size;
  int created;
  int started;
};

static void lx_jpeg_error_exit(j_common_ptr info) {
  struct lx_jpeg* d = (struct lx_jpeg*)info->client_data;
  longjmp(d->escape, 1);
}

static void lx_jpeg_emit_message(j_common_ptr info, int level) {
  struct lx_jpeg* d = (struct lx_jpeg*)info->client_data;
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) longjmp(d->escape, 1);
}

static void lx_jpeg_output_message(j_common_ptr info) { (void)info; }

struct lx_jpeg* lx_jpeg_create(const unsigned char* data, size_t size) {
  /* volatile: the pointer is used again after a jump back here. */
  struct lx_jpeg* volatile d = (struct lx_jpeg*)calloc(1, sizeof(struct lx_jpeg));
  if (!d) return NULL;
  d->data = data;
  d->size = size;
  d->info.err = jpeg_std_error(&d->error);
  d->error.error_exit = lx_jpeg_error_exit;
  d->error.emit_message = lx_jpeg_emit_message;
  d->error.output_message = lx_jpeg_output_message;
  d->info.client_data = d;
  if (setjmp(d->escape)) {
    free(d);
    return NULL;
  }
  jpeg_create_decompress(&d->info);
  d->created = 1;
  return d;
}

int lx_jpeg_read_header(struct lx_jpeg* d, int* width, int* height, int* components) {
  if (setjmp(d->escape)) return 0;
  if (d->size == 0 || d->size > (size_t)0xffffffffu) return 0;
  jpeg_mem_src(&d->info, d->data, (unsigned long)d->size);
  if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK) return 0;
  switch (d->info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      d->info.out_color_space = JCS_GRAYSCALE;
      *components = 1;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      d->info.out_color_space = JCS_CMYK;
      *components = 4;
      break;
    default:
      d->info.out_color_space = JCS_RGB;
      *components = 3;
      break;
  }
  *width = (int)d->info.image_width;
  *height = (int)d->info.image_height;
  return 1;
}

int lx_jpeg_start(struct lx_jpeg* d) {
  if (setjmp(d->escape)) return 0;
  if (!jpeg_start_decompress(&d->info)) return 0;
  d->started = 1;
  return 1;
}

int lx_jpeg_read_row(struct lx_jpeg* d, unsigned char* row) {
  JSAMPROW rows[1];
  rows[0] = row;
  if (setjmp(d->escape)) return 0;
  if (d->info.output_scanline >= d->info.output_height) return 0;
  return jpeg_read_scanlines(&d->info, rows, 1) == 1;
}

int lx_jpeg_finish(struct lx_jpeg* d) {
  if (setjmp(d->escape)) return 0;
  return jpeg_finish_decompress(&d->info) ? 1 : 0;
}

void lx_jpeg_destroy(struct lx_jpeg* d) {
  if (!d) return;
  if (d->created) jpeg_destroy_decompress(&d->info);
  free(d);
}
