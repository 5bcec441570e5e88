// Patches: spline surfaces over a grid of control points, with a spline
// type, closure, tension, step and end settings per direction, their
// tessellation settings and one tag per point; the binary patch body and
// the ASCII "patch" block.
#pragma once
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

struct DK_Patch {
  int utype;
  int vtype;
  short upoint;
  short vpoint;
  short uclose;
  short vclose;
  float utension;
  float vtension;
  short ustep;
  short vstep;
  short ucurve;
  short vcurve;
  short ubottom;
  short vbottom;
  short utop;
  short vtop;
  short field16;  // binary field 16 only
  float (*controlPoints)[3];  // upoint × vpoint, point (i, j) at i × vpoint + j
  short* taggedPoints;        // one per point, or null
  int viewDep;
  float spacial;
  float curv_u;
  float curv_v;
  short recMin;
  short recMax;
  int recursion;
  short approx_type;
};

DK_Patch* DK_patchAllocate();
void DK_patchDispose(DK_Patch** patch);
// A zeroed u × v array of points; null for none.
float (*DK_patchAllocatePoints(int u, int v))[3];
int DK_patchWriteBinary(DK_Stream* stream, const DK_Patch* patch, const DK_Prototype* prototype);
DK_Patch* DK_patchReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
int DK_patchWriteAscii(DK_Stream* stream, const DK_Patch* patch, const char* indentation);
// The block after "patch".
DK_Patch* DK_patchReadAscii(DK_Stream* stream);
