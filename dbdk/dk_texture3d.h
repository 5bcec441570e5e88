// 3D textures: the procedural solid patterns of a material (marble, wood,
// cloud) shaded with five colours, the "TX3D" binary body (with its older
// three-colour form), the ASCII "texture3D" block and ".t3D" files.
#pragma once
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

struct DK_Udf;
struct DK_Constraint;

inline constexpr int DK_TEXTURE3D_FCURVES = 45;
inline constexpr int DK_TEXTURE3D_TYPES = 3;
extern const char* const DK_Texture3DTypeName[DK_TEXTURE3D_TYPES];

struct DK_Texture3D {
  char* name;
  char* prefix;
  int type;
  float spacing;
  float taper;
  float strength;
  short nbIterations;
  float power;
  short mask;
  short effect;
  float blending;
  float colour[5][4];  // r, g, b, alpha
  float factor[3];     // positions of colours 1 to 3
  float scaling[3];
  float rotation[3];
  float translation[3];
  float ambient, diffuse, specular, reflect, transp, roughness;
  DK_Fcurve* fcurves[DK_TEXTURE3D_FCURVES];
  DK_ActFcurve activeFcurves[DK_TEXTURE3D_FCURVES];
  DK_Texture3D* next;
  DK_Udf* txt3d_shader;
  int displacement;
  DK_Constraint* constraints;
  float schemX, schemY;
  short userFlag;
};

DK_Texture3D* DK_texture3DAllocate();
// Frees the chain from *texture on and clears the pointer.
void DK_texture3DDispose(DK_Texture3D** texture);

int DK_texture3DWriteBinary(DK_Stream* stream, const DK_Texture3D* texture, const DK_Prototype* prototype);
DK_Texture3D* DK_texture3DReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
int DK_texture3DWriteAscii(DK_Stream* stream, const DK_Texture3D* texture, const char* indentation, int index);
// The block after its keyword "texture3D".
DK_Texture3D* DK_texture3DReadAscii(DK_Stream* stream);

// Mode 0 ASCII, 1 binary; 1 when base name + ".t3D" was written whole.
int DK_texture3DWriteFile(const char* baseName, const DK_Texture3D* texture, int mode);
DK_Texture3D* DK_texture3DReadFile(const char* baseName);
int DK_fdtexture3DWriteBinaryFile(DK_Stream* stream, const DK_Texture3D* texture);
DK_Texture3D* DK_fdtexture3DReadBinaryFile(DK_Stream* stream);
DK_Texture3D* DK_texture3DReadStream(DK_Stream* stream);
int DK_texture3DWriteStream(DK_Stream* stream, const DK_Texture3D* texture, int mode);
