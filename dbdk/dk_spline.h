// Splines: the record and its keys, the name tables of spline types and
// Bezier settings, the binary spline body (with its older point list), the
// ASCII "spline" block (which also carries a face's holes), the ".spl"
// files, and the regrouping of an expanded Bezier point list into keys.
#pragma once
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

enum { DK_SPLINE_LINEAR = 0, DK_SPLINE_BEZIER = 1, DK_SPLINE_BSPLINE = 2, DK_SPLINE_CARDINAL = 3 };
enum { DK_SPLINE_KEY_SELECTED = 1 };

inline constexpr int DK_SPLINE_TYPES = 4;
inline constexpr int DK_BEZ_CONSTRAINTS = 6;
inline constexpr int DK_BEZ_SEGMENTS = 3;
extern const char* const DK_SplineTypeName[DK_SPLINE_TYPES];
extern const char* const DK_BezConstraintName[DK_BEZ_CONSTRAINTS];
extern const char* const DK_BezSegmentName[DK_BEZ_SEGMENTS];

struct DK_SplineKey {
  float previous[3];
  float position[3];
  float next[3];
  short constraint;
  short segment;
  short flag;
};

struct DK_Spline {
  char* name;
  short phantom;
  short close;
  int type;
  short nbKeys;
  DK_SplineKey* keys;  // nbKeys entries; null when nbKeys is 0
  float tension;
  short step;
  short constraint;  // spline-level Bezier settings: ASCII only
  short segment;
  int lineType;      // display attributes: no file form carries them
  short wireColour;
  short selected;
  short keyFrameFlag;
  DK_Spline* next;   // the chain is owned by its first spline
};

DK_Spline* DK_splineAllocate();
// Frees the chain from *spline on and clears the pointer.
void DK_splineDispose(DK_Spline** spline);
// n keys (n taken as 16-bit) with their defaults; null for none.
DK_SplineKey* DK_splineKeyAllocate(int n);
int DK_splineGetTypeByName(const char* name);

int DK_splineWriteBinary(DK_Stream* stream, const DK_Spline* spline, const DK_Prototype* prototype);
DK_Spline* DK_splineReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
// The "BEZR" body of binary ".spl" files (read only): a Bezier spline.
DK_Spline* DK_splineReadBezierBinary(DK_Stream* stream, const DK_Prototype* prototype);
int DK_splineWriteAscii(DK_Stream* stream, const DK_Spline* spline, const char* indentation);
// Reads the block after "spline" or "face". With a count and an array
// the block's holes are appended to them; without, they are dropped.
DK_Spline* DK_splineReadAscii(DK_Stream* stream, short* nbHoles, DK_Spline*** holes);

DK_Spline* DK_splineReadFile(const char* baseName);
// Mode 0 ASCII, 1 binary; 1 when base name + ".spl" was written whole.
int DK_splineWriteFile(const char* baseName, const DK_Spline* spline, int mode);
// The same two forms from and into a stream (what the file calls use).
DK_Spline* DK_splineReadStream(DK_Stream* stream);
int DK_splineWriteStream(DK_Stream* stream, const DK_Spline* spline, int mode);

void DK_splineShrinkBezier(DK_Spline* spline);
