// The free-form token stream of the kit's animation entries (actor data,
// clusters, lattices, dynamics, waves and the material entry): one token,
// number or quoted string at a time into process-wide buffers, and values,
// triples, vectors, positions, function curves and splines each written
// as static numbers or as curves.
#pragma once
#include <string>

#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_stream.h"

struct DK_Material;
struct DK_Spline;

// The current token (of any length); the empty string after the end.
extern std::string DK_animToken;
extern short DK_animSValue;
extern float DK_animFValue;
// Version of the animation file being read: at 2.02 or lower a key ends
// at its FLAG. The kit's own writer puts KEYTYPE after FLAG, so the start
// value is the release version.
extern float DK_animFileVersion;
// A line feed and three blanks per level; null before the first change.
extern char* DK_animIndentString;

// Start values of the state above (tests).
void DK_animReset();

int DK_in_animToken(DK_Stream* stream);
int DK_in_animSValue(DK_Stream* stream, short* value);
int DK_in_animSValue_na(DK_Stream* stream);
int DK_in_animFValue(DK_Stream* stream, float* value);
int DK_in_animFValue_na(DK_Stream* stream);
int DK_in_animLValue(DK_Stream* stream, int* value);
// A quoted string (at most 237 characters kept); null at the end or for ''.
char* DK_stringReadAsciiAnimation(DK_Stream* stream);

void DK_setIndentLength(int level);
void DK_incIndent(int delta);

int DK_vectorWriteAsciiAnimation(DK_Stream* stream, const float* vector);
int DK_hvectorWriteAsciiAnimation(DK_Stream* stream, const float* hvector);
int DK_vectorReadAsciiAnimation(DK_Stream* stream, float* vector);
int DK_hvectorReadAsciiAnimation(DK_Stream* stream, float* hvector);

int DK_valueWriteAsciiAnimation(DK_Stream* stream, float value, const DK_Fcurve* curve);
// Curves are written only when all three exist (a reader could not tell
// a missing one from the numbers that follow).
int DK_value3WriteAsciiAnimation(DK_Stream* stream, float x, float y, float z, const DK_Fcurve* cx,
                                 const DK_Fcurve* cy, const DK_Fcurve* cz);
int DK_valueReadAsciiAnimation(DK_Stream* stream, float* value, DK_Fcurve** curve, int readFirst);
int DK_value3ReadAsciiAnimation(DK_Stream* stream, float* x, float* y, float* z, DK_Fcurve** cx, DK_Fcurve** cy,
                                DK_Fcurve** cz);

int DK_positionWriteAsciiAnimation(DK_Stream* stream, const float* position, const DK_Fcurve* pathCurve,
                                   const DK_Spline* pathSpline, const char* constraintName, short constraintType,
                                   const DK_Fcurve* x, const DK_Fcurve* y, const DK_Fcurve* z,
                                   const char* pathModelName);
int DK_positionReadAsciiAnimation(DK_Stream* stream, float* position, DK_Fcurve** pathCurve, DK_Spline** pathSpline,
                                  char** constraintName, short* constraintType, DK_Fcurve** x, DK_Fcurve** y,
                                  DK_Fcurve** z, char** pathModelName);

int DK_materialWriteAsciiAnimation(DK_Stream* stream, const DK_Material* material);
int DK_materialReadAsciiAnimation(DK_Stream* stream, DK_Material* material);

int DK_fcurveWriteAsciiAnimation(DK_Stream* stream, const DK_Fcurve* curve);
// Starts at the current token "CURVE_TYPE"; with a slot its curve is
// replaced, without one the curve is read and dropped.
int DK_fcurveReadAsciiAnimation(DK_Stream* stream, DK_Fcurve** curve);
int DK_FcvkeyReadAsciiAnimation(DK_Stream* stream, DK_FcurveKey* key);

int DK_splineWriteAsciiAnimation(DK_Stream* stream, const DK_Spline* spline);
int DK_splineReadAsciiAnimation(DK_Stream* stream, DK_Spline* spline);
