// Texture calls of the toolkit API.
#pragma once

// Lx_Texture(name, items separated by Lt_CMDSEP, Lt_CMDEND): defines or
// changes a texture. Lt_IMAGE Lt_TEXTUREIMAGE, an image file type token
// and an image file name make an image texture; an empty list a default
// texture. 0, or 1 after a reported failure.
int Lx_Texture(const char* name, ...);
