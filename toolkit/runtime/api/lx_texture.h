// Texture calls of the toolkit API.
#pragma once
#include <cstdint>

// Lx_Texture(name, kind, token, values..., Lt_CMDSEP, ..., Lt_CMDEND):
// defines or changes a texture. kind is Lt_IMAGE (an image map; a new one
// needs Lt_TEXTUREIMAGE, an image file type token and a file name) or
// Lt_PROCEDURAL (a new one needs Lt_NAME and a procedural's name). A call
// that fails while its list is read leaves the texture as it was. 0, or 1
// after a reported failure. An image map's Lt_FROM and a folder say where
// the file name was read (the folder of the file that names it), which
// the name is found from; without it the name is the caller's own, taken
// from the current folder.
int Lx_Texture(const char* name, ...);

// What Lt_IMAGEINFO of Lx_Inquire_Texture answers.
struct LdTextureImageDesc {
  std::int16_t width;
  std::int16_t height;
  std::int16_t side;           // of the power-of-two square the image is stored in
  std::int16_t channels;       // a synthesised alpha channel included
  std::int16_t not_available;  // 1: nothing could be reported
  unsigned char* planes[4];    // red, green, blue, alpha of the top level; null where absent
};

// Lx_Inquire_Texture(name, LdToken* kind, token, result address(es)...,
// Lt_CMDSEP, ..., Lt_CMDEND): kind receives Lt_IMAGE or Lt_PROCEDURAL
// (Lt_NOTFOUND for an unknown texture), then each token is answered through
// the caller's addresses. 0, or 1 after a reported failure.
int Lx_Inquire_Texture(const char* name, ...);
