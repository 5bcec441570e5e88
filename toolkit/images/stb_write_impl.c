/* The stb_image_write encoders the image writers use (BMP), writing
 * through a callback into a stdio stream. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "toolkit/images/stb_write.h"

static void lx_stb_put(void* context, void* data, int size) {
  if (size > 0) fwrite(data, 1, (size_t)size, (FILE*)context);
}

int lx_stb_write_bmp(FILE* stream, int width, int height, int channels, const unsigned char* pixels) {
  return stbi_write_bmp_to_func(lx_stb_put, stream, width, height, channels, pixels);
}
