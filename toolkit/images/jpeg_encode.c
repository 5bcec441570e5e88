/* libjpeg compression with its error jumps kept inside C frames. */
#include "toolkit/images/jpeg_encode.h"

#include <jpeglib.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

/* Compresses RGB rows into an open stream, with the libjpeg state, the jump target and the last
   error text held together in one heap object. Begin sets it up, then come one call per row,
   finish, and destroy. Each call that enters libjpeg sets the jump target anew, because jumping
   into a function that has already returned is undefined. */
struct lx_jpeg_out {
  struct jpeg_compress_struct info;
  struct jpeg_error_mgr errors;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int created;
};

static void lx_jpeg_out_fail(j_common_ptr info) {
  /* The text is formatted before the jump, while libjpeg's error details are at hand, and stays
     readable until the encoder is destroyed. */
  struct lx_jpeg_out* e = (struct lx_jpeg_out*)info->client_data;
  (*info->err->format_message)(info, e->message);
  longjmp(e->jump, 1);
}

static void lx_jpeg_out_silent(j_common_ptr info, int level) {
  (void)info;
  (void)level;
}

struct lx_jpeg_out* lx_jpeg_encode_begin(FILE* stream, int width, int height, int quality, char* error) {
  struct lx_jpeg_out* e = (struct lx_jpeg_out*)calloc(1, sizeof *e);
  if (!e) {
    strcpy(error, "out of memory");
    return NULL;
  }
  e->info.err = jpeg_std_error(&e->errors);
  e->errors.error_exit = lx_jpeg_out_fail;
  e->errors.emit_message = lx_jpeg_out_silent;
  e->info.client_data = e;
  if (setjmp(e->jump)) {
    /* The message is copied out first, since destroying the encoder frees it. */
    strncpy(error, e->message, 255);
    error[255] = '\0';
    lx_jpeg_encode_destroy(e);
    return NULL;
  }
  jpeg_create_compress(&e->info);
  e->created = 1;
  jpeg_stdio_dest(&e->info, stream);
  e->info.image_width = (JDIMENSION)width;
  e->info.image_height = (JDIMENSION)height;
  e->info.input_components = 3;
  e->info.in_color_space = JCS_RGB;
  /* The defaults depend on the input colour space, so that is set before; quality follows, since
     the defaults would overwrite it. */
  jpeg_set_defaults(&e->info);
  jpeg_set_quality(&e->info, quality, TRUE);
  jpeg_start_compress(&e->info, TRUE);
  return e;
}

int lx_jpeg_encode_row(struct lx_jpeg_out* e, const unsigned char* rgb) {
  if (setjmp(e->jump)) return 0;
  JSAMPROW row = (JSAMPROW)rgb;
  return jpeg_write_scanlines(&e->info, &row, 1) == 1;
}

int lx_jpeg_encode_finish(struct lx_jpeg_out* e) {
  if (setjmp(e->jump)) return 0;
  jpeg_finish_compress(&e->info);
  return 1;
}

const char* lx_jpeg_encode_error(const struct lx_jpeg_out* e) { return e->message; }

void lx_jpeg_encode_destroy(struct lx_jpeg_out* e) {
  if (!e) return;
  if (e->created) jpeg_destroy_compress(&e->info);
  free(e);
}
