/* The stb_image decoders the image layer uses, and only those: Targa, BMP,
 * GIF, PSD and Softimage PIC. No stdio: every image comes through the
 * reader's callbacks. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_PSD
#define STBI_ONLY_PIC
#define STBI_NO_THREAD_LOCALS
/* The toolkit's image sizes are 16-bit. */
#define STBI_MAX_DIMENSIONS 65535
#include <stb/stb_image.h>

#include "toolkit/images/stb_decode.h"

#include <string.h>

/* The callbacks see a read asked for after the last byte, or a skip past
 * it: the image is cut short. */
static int lx_stb_read(void* user, char* data, int size) {
  struct lx_stb_source* s = (struct lx_stb_source*)user;
  size_t left = s->size - s->position;
  size_t n = size < 0 ? 0 : (size_t)size;
  if (n > left) n = left;
  if (n == 0 && size > 0) s->overrun = 1;
  for (size_t i = 0; i < n; ++i) data[i] = (char)s->data[s->position + i];
  s->position += n;
  return (int)n;
}

static void lx_stb_skip(void* user, int n) {
  struct lx_stb_source* s = (struct lx_stb_source*)user;
  if (n < 0) {
    size_t back = (size_t)(-(long)n);
    s->position = back > s->position ? 0 : s->position - back;
    return;
  }
  size_t left = s->size - s->position;
  if ((size_t)n > left) {
    s->overrun = 1;
    s->position = s->size;
    return;
  }
  s->position += (size_t)n;
}

static int lx_stb_eof(void* user) {
  struct lx_stb_source* s = (struct lx_stb_source*)user;
  return s->position >= s->size;
}

static const stbi_io_callbacks lx_stb_callbacks = {lx_stb_read, lx_stb_skip, lx_stb_eof};

int lx_stb_info(struct lx_stb_source* source, int* width, int* height, int* components) {
  source->position = 0;
  source->overrun = 0;
  return stbi_info_from_callbacks(&lx_stb_callbacks, source, width, height, components);
}

unsigned char* lx_stb_load(struct lx_stb_source* source, int channels, int* width, int* height) {
  int components = 0;
  source->position = 0;
  source->overrun = 0;
  unsigned char* pixels = stbi_load_from_callbacks(&lx_stb_callbacks, source, width, height, &components, channels);
  if (pixels && source->overrun) {
    stbi_image_free(pixels);
    return 0;
  }
  return pixels;
}

void lx_stb_free(unsigned char* pixels) { stbi_image_free(pixels); }

int lx_stb_out_of_memory(void) {
  const char* reason = stbi_failure_reason();
  return reason && strcmp(reason, "outofmem") == 0;
}
