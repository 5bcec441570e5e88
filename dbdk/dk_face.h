// Faces: planar regions bounded by an outline with holes, either splines
// (a spline face) or NURBS curves (the first the exterior); the binary face
// body and the ASCII "face" and "NURBS_face:" blocks.
#pragma once
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

struct DK_Spline;
struct DK_NurbsCrv;

enum { DK_FACE_NURBS = 0, DK_FACE_SPLINE = 1 };

struct DK_Face {
  DK_Spline* outline;  // spline face
  // Each array keeps its own length: a face read or built as one kind and
  // switched to the other never indexes past either.
  short nbHoles;
  DK_Spline** holes;
  short nbCurves;       // NURBS face: exterior included
  DK_NurbsCrv** curves;
  int flag;  // DK_FACE_SPLINE or DK_FACE_NURBS
};

DK_Face* DK_faceAllocate();
void DK_faceDispose(DK_Face** face);
int DK_faceWriteBinary(DK_Stream* stream, const DK_Face* face, const DK_Prototype* prototype);
DK_Face* DK_faceReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
int DK_faceWriteAscii(DK_Stream* stream, const DK_Face* face, const char* indentation);
// The block after "face" (a spline face) or after "NURBS_face:" (null when
// it hasn't the expected form).
DK_Face* DK_faceReadAscii(DK_Stream* stream);
DK_Face* DK_nurbsFaceReadAscii(DK_Stream* stream);
