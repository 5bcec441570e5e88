// Records of shaders, textures, styles, transforms and strings.
#pragma once
#include <cstdint>

#include "metafile3d/reader/mf3d.h"

// LambertIllumination, PhongIllumination, TextureShader and HighlightStyle
// have no fields (MF3DEmptyObj, view_records.h).

struct MF3DShaderDataObj { MF3DObjHeader header; std::int32_t uBoundary; std::int32_t vBoundary; };
struct MF3DShaderTransformObj { MF3DObjHeader header; float matrix[4][4]; };
struct MF3DShaderUVTransformObj { MF3DObjHeader header; float matrix[3][3]; };

struct MF3DPixmapTextureObj {
  MF3DObjHeader header;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t rowBytes;
  std::uint32_t pixelSize;
  std::int32_t pixelType;
  std::int32_t bitOrder;
  std::int32_t byteOrder;
  unsigned char* image;  // rowBytes × height bytes
};

// Backfacing, Fill, Interpolation, Orientation, PickID, PickParts and
// ReceiveShadows styles: one 32-bit value.
struct MF3DStyleObj { MF3DObjHeader header; std::uint32_t value; };

struct MF3DSubdivisionStyleObj {
  MF3DObjHeader header;
  std::int32_t method;
  union {
    std::uint32_t count1;  // method 0 ("Constant")
    float size;            // any other method
  };
  std::uint32_t count2;  // method 0 only
};

struct MF3DMatrixTransformObj { MF3DObjHeader header; float matrix[4][4]; };
struct MF3DQuaternionTransformObj { MF3DObjHeader header; float quaternion[4]; };
struct MF3DRotateTransformObj { MF3DObjHeader header; std::int32_t axis; float angle; };
struct MF3DRotateAboutAxisTransformObj { MF3DObjHeader header; float origin[3]; float axis[3]; float angle; };
struct MF3DRotateAboutPointTransformObj { MF3DObjHeader header; std::int32_t axis; float angle; float point[3]; };
struct MF3DScaleTransformObj { MF3DObjHeader header; float scale[3]; };
struct MF3DTranslateTransformObj { MF3DObjHeader header; float translation[3]; };

// MacintoshPath, UnixPath and CString.
struct MF3DStringObj { MF3DObjHeader header; char* string; };
struct MF3DUnicodeObj {
  MF3DObjHeader header;
  std::uint32_t length;
  unsigned char* characters;  // null when length is 0
};
