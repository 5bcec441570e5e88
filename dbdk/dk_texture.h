// 2D textures: a picture mapped onto a material (projection, repetition,
// cropping, modulation of the shading terms), the "TXMP" binary body, the
// ASCII "texture" block and the ".txt" element files.
#pragma once
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

struct DK_Udf;
struct DK_Constraint;

inline constexpr int DK_TEXTURE_FCURVES = 23;
inline constexpr int DK_TEXTURE_METHODS = 9;
inline constexpr int DK_TEXTURE_ANIMS = 3;
extern const char* const DK_TextureMethodName[DK_TEXTURE_METHODS];
extern const char* const DK_TextureAnimName[DK_TEXTURE_ANIMS];
enum { DK_TEXTURE_ALPHA = 1, DK_TEXTURE_INTENSITY = 2 };

struct DK_Texture {
  char* name;  // the picture
  char* glbname;
  char* prefix;
  int anim;
  int method;
  short repeat[2];
  float scaling[2];
  float offset[2];
  short pixelInterp;
  float ambient;
  float diffuse;
  float specular;
  float reflect;
  float transp;
  float roughness;
  float reflMap;
  float rotation;
  short uvswap;
  short uAlternate;
  short vAlternate;
  short mask;
  short effect;
  float blending;
  short cropping;
  short crop[4];  // c1, c2, c3, c4; both file forms give c1, c3, c2, c4
  union {         // carried only
    float extraA[3];
    float supportSize[3];
  };
  union {
    float extraB[3];
    float supportCentre[3];
  };
  float txtsup_rot[3];
  float txtsup_trans[3];
  float txtsup_scal[3];
  float matrix[4][4];
  short option35;
  DK_Fcurve* fcurves[DK_TEXTURE_FCURVES];
  DK_ActFcurve activeFcurves[DK_TEXTURE_FCURVES];
  DK_Texture* next;
  DK_Udf* txt2d_shader;
  int displacement;
  DK_Constraint* constraints;
  float schemX, schemY;
  short userFlag;
};

DK_Texture* DK_textureAllocate();
// Frees the chain from *texture on and clears the pointer.
void DK_textureDispose(DK_Texture** texture);

int DK_textureWriteBinary(DK_Stream* stream, const DK_Texture* texture, const DK_Prototype* prototype);
DK_Texture* DK_textureReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
int DK_textureWriteAscii(DK_Stream* stream, const DK_Texture* texture, const char* indentation, int index);
// The block after its keyword "texture".
DK_Texture* DK_textureReadAscii(DK_Stream* stream);

// Mode 0 ASCII, 1 binary; 1 when base name + ".txt" was written whole.
int DK_textureWriteFile(const char* baseName, const DK_Texture* texture, int mode);
DK_Texture* DK_textureReadFile(const char* baseName);
int DK_fdtextureWriteBinaryFile(DK_Stream* stream, const DK_Texture* texture);
DK_Texture* DK_fdtextureReadBinaryFile(DK_Stream* stream);
// Either form from a stream (what the file calls use); null for damage.
DK_Texture* DK_textureReadStream(DK_Stream* stream);
int DK_textureWriteStream(DK_Stream* stream, const DK_Texture* texture, int mode);
