// Materials: the shading of a model (shading model, colours, exponent,
// reflection, transparency, refraction, blur), its shaders and its 2D and
// 3D textures; the "MTRL" binary body, the ASCII "material" block and the
// ".mtr" element files.
#pragma once
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

struct DK_Udf;
struct DK_Constraint;
struct DK_Texture;
struct DK_Texture3D;

inline constexpr int DK_MATERIAL_FCURVES = 20;
inline constexpr int DK_MATERIAL_TYPES = 7;
extern const char* const DK_MaterialTypeName[DK_MATERIAL_TYPES];
enum {
  DK_MATERIAL_CONSTANT = 1, DK_MATERIAL_FLAT = 2, DK_MATERIAL_LAMBERT = 3, DK_MATERIAL_PHONG = 4,
  DK_MATERIAL_BLINN = 5, DK_MATERIAL_SHADOW = 6
};

struct DK_Material {
  char* name;
  char* prefix;
  int type;
  float ambient[3];
  float diffuse[3];
  float specular[3];
  float attenuation[3];  // animated only
  float exponent;
  float reflectivity;
  float reflection2;  // second value of the reflection animation entry
  float transparency;
  float transparency2;
  float refracIndex;
  float motionTransparency;  // animated only
  short nbTextures;          // the length of textures
  DK_Texture* textures;
  short nbTextures3D;  // the length of textures3D
  DK_Texture3D* textures3D;
  short glow;
  float coc;
  DK_Fcurve* fcurves[DK_MATERIAL_FCURVES];
  DK_ActFcurve activeFcurves[DK_MATERIAL_FCURVES];
  DK_Material* next;
  int staticBlur;
  float blurWidht;
  float blurDecay;
  float extra[50][8];  // carried only
  DK_Udf* mat_shader;
  DK_Udf* vol_shader;
  DK_Udf* shdw_shader;
  DK_Constraint* constraints;
  float schemX, schemY;
  short userFlag;
};

DK_Material* DK_materialAllocate();
// Frees the chain from *material on and clears the pointer.
void DK_materialDispose(DK_Material** material);

int DK_materialWriteBinary(DK_Stream* stream, const DK_Material* material, const DK_Prototype* prototype);
DK_Material* DK_materialReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
int DK_materialWriteAscii(DK_Stream* stream, const DK_Material* material, const char* indentation, int index);
// The block after its keyword "material".
DK_Material* DK_materialReadAscii(DK_Stream* stream);

// Mode 0 ASCII, 1 binary; 1 when base name + ".mtr" was written whole.
int DK_materialWriteFile(const char* baseName, const DK_Material* material, int mode);
DK_Material* DK_materialReadFile(const char* baseName);
int DK_fdmaterialWriteBinaryFile(DK_Stream* stream, const DK_Material* material);
DK_Material* DK_fdmaterialReadBinaryFile(DK_Stream* stream);
DK_Material* DK_materialReadStream(DK_Stream* stream);
int DK_materialWriteStream(DK_Stream* stream, const DK_Material* material, int mode);
