// What type of image a file holds: the one answer every reader, converter
// and writer takes. The file's first bytes decide (the signatures of the
// types the readers take and of those no reader here takes, such as PNG);
// only where they tell nothing (a Targa file has no signature, a file not
// found) does the name's extension.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Image_File_Kind {
  std::int16_t type = 0;         // LX_IMAGE_* (image_types.h) of a type the readers know; 0 when none
  const char* unread = nullptr;  // the name of a type no reader here takes ("PNG"); null otherwise
  bool by_bytes = false;         // the bytes said so (else the extension, or nothing)
};

// The kind of the file at `path` (a regular file is read; anything else, or
// a file not there, is known by the extension of `path`).
LX_Image_File_Kind LX_Image_File_Type(const std::string& path);
// The same from the first bytes of a file (at least 32 where the file has
// them), its whole size, and the name to fall back on.
LX_Image_File_Kind LX_Image_Bytes_Type(std::span<const unsigned char> head, std::uint64_t size,
                                       const std::string& name);
// The extension a file of that kind goes by (".jpg", ".png"); "" for none.
const char* LX_Image_Kind_Extension(const LX_Image_File_Kind& kind);
// The image-type token of the file at `path` (Lt_TIFF, Lt_JPEG, ...); null
// when it is of no type the readers know.
LdToken LX_Image_File_Token(const std::string& path);
// The image-type token a file name ending in `extension` (".tga", with its
// dot) goes by, by name alone; null when the extension names none.
LdToken LX_Image_Extension_Token(const std::string& extension);
// True when the file at `path` already holds an image of type `type` (an
// image-type token): a writer that wants that type takes it as it is.
bool LX_Image_File_Is(const std::string& path, LdToken type);
