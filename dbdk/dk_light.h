// Lights of a scene: the record, its defaults, the list disposal and the
// tagged chunk of a light element file.
#pragma once
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_stream.h"

struct DK_Spline;
struct DK_Constraint;
struct DK_Udf;

enum { DK_LIGHT_CURVES = 24 };
// Curve slots of a light.
enum {
  DK_LIG_COL_R = 0,
  DK_LIG_COL_G,
  DK_LIG_COL_B,
  DK_LIG_CONE,
  DK_LIG_SPREAD,
  DK_LIG_DECAY,
  DK_LIG_START,
  DK_LIG_END,
  DK_LIG_SHADOW,
  DK_LIG_POS,
  DK_LIG_INT,
  DK_LIG_POSX,
  DK_LIG_POSY,
  DK_LIG_POSZ,
  DK_LIG_INTX,
  DK_LIG_INTY,
  DK_LIG_INTZ,
  DK_LIG_HID,
  DK_LIG_AROT_X,
  DK_LIG_AROT_Y,
  DK_LIG_AROT_Z,
  DK_LIG_ASCL_X,
  DK_LIG_ASCL_Y,
  DK_LIG_ASCL_Z
};
enum { DK_LIGHT_POINT = 1, DK_LIGHT_SPOT = 2, DK_LIGHT_INFINITE = 3, DK_LIGHT_SUN = 4 };

// What a type-4 (sun) light carries besides the others; only binary
// chunks fill it.
struct DK_LightSunData {
  char* text;
  int word1;
  int word2;
  short word3;
  int word4;
};

struct DK_Light {
  char* name;
  char* prefix;  // no light format carries it
  int type;
  float position[3];
  float colour[3];
  float falloffStart;
  float falloffEnd;
  float shadowFactor;
  // The position and interest groups (the four names are the related
  // models of the scene description).
  char* positionConstraintName;
  short positionConstraintType;
  char* interestConstraintName;
  short interestConstraintType;
  DK_Spline* positionPath;
  DK_Spline* interestPath;
  char* positionPathModel;
  char* interestPathModel;
  float interest[3];
  float cone;    // radians, spot lights
  float spread;  // radians, spot lights
  int shadowType;
  int shadowMapResolution;
  int shadowFilterSize;
  int shadowFilterStep;
  float shadowFadeStart;
  float shadowFadeRate;
  // Carried by the scene's element dictionary, not by the chunk.
  short wireColour;
  int lineType;
  short selection;
  int spare;
  float schemPosX, schemPosY;
  float intSchemPosX, intSchemPosY;
  short userFlag;
  short intUserFlag;
  DK_Constraint* constraints;
  DK_Fcurve* fcv[DK_LIGHT_CURVES];
  DK_ActFcurve active_fcv[DK_LIGHT_CURVES];
  int flags[2];  // two 16-bit words on file (tag 23)
  DK_LightSunData* sunData;
  DK_Udf* shader;
  DK_Light* next;
  int areaLight;
  int areaType;  // 0 four corners, 1 one value, 2 a point and a value
  int areaUSamples;
  int areaVSamples;
  float areaGeometry[12];
  int areaLocal;
  float areaScale[3];
  float areaRotation[3];
  int areaSelected;
  float areaMatrix[4][4];
};

DK_Light* DK_lightAllocate();
// Frees the light and every light chained after it; clears the pointer.
void DK_lightDispose(DK_Light** light);

// The chunk (tags 9 and 10 for spot lights only; the shader and area tags
// when SI_versionOutput is above 2.65). 0 for a null light.
int DK_lightBinaryWrite(DK_Stream* stream, const DK_Light* light);
// A new light at *light filled from a chunk (tags in any order; the end of
// the stream ends it too). 1; when no light can be allocated the chunk is
// read and dropped and *light is null.
int DK_lightBinaryRead(DK_Stream* stream, DK_Light** light);
